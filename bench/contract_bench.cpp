// A contract of ten pages in all (nine of text under the company header,
// then the signature page): titles, numbered and bulleted articles, bold and
// italic runs, three families and three sizes, the company's logo and the
// stamp in the workspace's storage of the embedded backend. Timed as the
// generator and the template preview ask it: ContractPdf::build awaited, from
// the request to the PDF's bytes (the logo and the stamp downloaded, as for
// the session's first contract, then the document laid out and painted off
// the UI thread). Counters: wall_ms, what the user waits; ui_cpu_ms, the UI
// thread's CPU time meanwhile; pages. Goal: under 250 ms.
// Run: contract_bench --benchmark_filter=BM_Contract10Pages

#include "bench/background_build.h"
#include "bench/thread_cpu.h"
#include "common/cloud/storage_media.h"
#include "common/documents/logo_cache.h"
#include "contracts/services/contract_fonts.h"
#include "contracts/services/contract_pdf.h"
#include "platform/cloud/cloud_app.h"
#include "tests/fixtures/cloud_fixture.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>

#include <qcoro/qcorotask.h>

using namespace zerya;

namespace {

// Articles of the body; at this count the document makes ten pages.
constexpr int kContractBenchArticles = 52;

QJsonObject contractBenchRun(const QString& text, const QJsonObject& attributes = {})
{
    QJsonObject op{{QStringLiteral("insert"), text}};
    if (!attributes.isEmpty())
        op.insert(QStringLiteral("attributes"), attributes);
    return op;
}

QString contractBenchDelta(int articles)
{
    const QStringList familles{QStringLiteral("Roboto"), QStringLiteral("Open Sans"), QStringLiteral("Lato")};
    const QStringList tailles{QStringLiteral("small"), QStringLiteral("normal"), QStringLiteral("large")};
    QJsonArray ops;
    ops << contractBenchRun(QStringLiteral("Contrat de prestation de services"))
        << contractBenchRun(QStringLiteral("\n"), {{QStringLiteral("header"), 1}, {QStringLiteral("align"), QStringLiteral("center")}});
    for (int i = 0; i < articles; ++i) {
        ops << contractBenchRun(QStringLiteral("Article %1 — Obligations des parties").arg(i + 1))
            << contractBenchRun(QStringLiteral("\n"), {{QStringLiteral("header"), 2}});
        ops << contractBenchRun(QStringLiteral("Le prestataire s'engage à livrer le service convenu dans les délais "
                                               "fixés à l'annexe, "),
                                {{QStringLiteral("font"), familles.at(i % familles.size())},
                                 {QStringLiteral("size"), tailles.at(i % tailles.size())}})
            << contractBenchRun(QStringLiteral("sans frais supplémentaires"), {{QStringLiteral("bold"), true}})
            << contractBenchRun(QStringLiteral(", et le client à régler chaque facture à son échéance. Tout retard "
                                               "donne lieu à une relance écrite, "))
            << contractBenchRun(QStringLiteral("puis à la suspension du service"), {{QStringLiteral("italic"), true}})
            << contractBenchRun(QStringLiteral(" après quinze jours."));
        ops << contractBenchRun(QStringLiteral("\n"), {{QStringLiteral("align"), QStringLiteral("justify")}});
        const QString list = i % 2 ? QStringLiteral("ordered") : QStringLiteral("bullet");
        for (int k = 0; k < 3; ++k)
            ops << contractBenchRun(QStringLiteral("Point %1.%2 : livraison, réception et réserves éventuelles.").arg(i + 1).arg(k + 1))
                << contractBenchRun(QStringLiteral("\n"), {{QStringLiteral("list"), list}});
    }
    return QString::fromUtf8(QJsonDocument(ops).toJson(QJsonDocument::Compact));
}

// A picture as a phone or a scanner gives it: a gradient, not one flat colour.
QByteArray contractBenchPng(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, color);
    gradient.setColorAt(1, color.lighter(180));
    painter.setBrush(gradient);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRect(0, 0, width, height));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The workspace's storage, holding the logo and the stamp, kept to the end
// of the process as the cloud connection is.
struct ContractBenchWorld {
    test::CloudFixture cloud;
    QString logoUrl;
    QString stampUrl;

    ContractBenchWorld()
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), {});
        logoUrl = QCoro::waitFor(services::uploadConfigMedia(contractBenchPng(400, 400, QColor(0x1E, 0x88, 0xE5)),
                                                             QStringLiteral("logo.png"), QStringLiteral("logos"),
                                                             QStringLiteral("image/png"), QStringLiteral("t1")));
        stampUrl = QCoro::waitFor(services::uploadConfigMedia(contractBenchPng(600, 300, QColor(0x28, 0x35, 0x93)),
                                                              QStringLiteral("cachet.png"), QStringLiteral("cachets"),
                                                              QStringLiteral("image/png"), QStringLiteral("t1")));
    }
};

void BM_Contract10Pages(benchmark::State& state)
{
    services::loadContractFonts();
    static auto* world = new ContractBenchWorld;
    models::Contract contract;
    contract.number = QStringLiteral("CT1766140200");
    contract.clientName = QStringLiteral("Établissements Kabila");
    const QString delta = contractBenchDelta(kContractBenchArticles);
    models::InvoiceSettings invoice;
    invoice.companyName = QStringLiteral("Kivu Négoce");
    invoice.address = QStringLiteral("12 avenue du Lac, Goma");
    invoice.logoUrl = world->logoUrl;
    models::ContractSettings settings;
    settings.signatoryName = QStringLiteral("Awa Mbuyi");
    settings.stampUrl = world->stampUrl;
    // A picture that does not come would leave it out of the timing unseen.
    if (!QCoro::waitFor(documents::fetchLogo(world->logoUrl)) ||
        !QCoro::waitFor(documents::fetchLogo(world->stampUrl))) {
        state.SkipWithError("logo ou cachet introuvable dans le stockage");
        return;
    }

    QByteArray pdf;
    double wallMs = 0;
    double uiMs = 0;
    for (auto _ : state) {
        documents::clearLogoCache();
        QElapsedTimer timer;
        timer.start();
        const double uiStart = bench::threadCpuMs();
        pdf = QCoro::waitFor(services::ContractPdf::build(contract, delta, invoice, settings, true));
        uiMs += bench::threadCpuMs() - uiStart;
        wallMs += double(timer.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(pdf);
    }
    state.counters["pages"] = bench::pdfPageCount(pdf);
    state.counters["wall_ms"] = wallMs / double(state.iterations());
    state.counters["ui_cpu_ms"] = uiMs / double(state.iterations());
}
BENCHMARK(BM_Contract10Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
