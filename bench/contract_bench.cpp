// A contract of ten pages in all (nine of text under the company header,
// then the signature page): titles, numbered and bulleted articles, bold and
// italic runs, three families and three sizes. compose() lays it out twice,
// the second pass knowing the page total for "page n sur N". Counters:
// pages, compose_ms. Goal: under 250 ms.

#include "contracts/services/contract_fonts.h"
#include "contracts/services/contract_pdf.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPdfDocument>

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

services::ContractPdfInput contractBenchInput()
{
    services::ContractPdfInput in;
    in.contract.number = QStringLiteral("CT1766140200");
    in.contract.clientName = QStringLiteral("Établissements Kabila");
    in.deltaJson = contractBenchDelta(kContractBenchArticles);
    in.invoice.companyName = QStringLiteral("Kivu Négoce");
    in.invoice.address = QStringLiteral("12 avenue du Lac, Goma");
    in.settings.signatoryName = QStringLiteral("Awa Mbuyi");
    in.withHeader = true;
    return in;
}

void BM_Contract10Pages(benchmark::State& state)
{
    services::loadContractFonts();
    const services::ContractPdfInput input = contractBenchInput();
    QByteArray pdf;
    double totalMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        pdf = services::ContractPdf::compose(input);
        totalMs += double(timer.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(pdf);
    }
    QPdfDocument doc(nullptr);
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::ReadOnly);
    doc.load(&buffer);
    state.counters["pages"] = doc.pageCount();
    state.counters["compose_ms"] = totalMs / double(state.iterations());
}
BENCHMARK(BM_Contract10Pages)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
