// The statements of 300 and 3 000 sales agents in three currencies (about
// fifty pages for 300: the summary table, then one detail box per agent with
// its pay items, payments and collections), built as the statements screen
// builds them: described, laid out and painted off the UI thread.
// Counters: pages, build_ms (wall, what the user waits), ui_cpu_ms (what the
// UI thread spent meanwhile). Goal: under 1 s for 300 agents.
// Run: decompte_pdf_bench --benchmark_filter=BM_DecomptesAgents

#include "pay/services/decompte_pdf.h"

#include "bench/thread_cpu.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QPdfDocument>

#include <qcoro/qcorotask.h>

using namespace zerya;

namespace {

QList<models::DecompteCommercial> decompteBenchAgents(int agents)
{
    QList<models::DecompteCommercial> out;
    for (int i = 0; i < agents; ++i) {
        models::DecompteCommercial d;
        d.uid = QStringLiteral("u%1").arg(i);
        d.nom = QStringLiteral("Agent commercial n° %1 — Kasongo").arg(i + 1);
        d.jours = 22;
        d.visites = 60 + i % 40;
        d.demos = 10 + i % 7;
        d.ventes = 12 + i % 20;
        d.visitesJour = 4;
        d.ventesMois = 30;
        d.transportTotal = 3000.0 * (15 + i % 7);
        d.transportPlafond = 66000;
        d.transportMontantJour = 3000;
        d.transportCondition = QStringLiteral("prorata");
        d.fixeMontant = 150 + i % 150;
        d.fixePlafond = 300;
        d.fixeCondition = i % 2 ? QStringLiteral("integrale") : QStringLiteral("moitie");
        d.fixeObjectif = 30;
        d.fixeFait = d.ventes;
        d.commissionTotal = 12.5 * (i % 9);
        d.commissionDevise = QStringLiteral("EUR");
        d.commissionDetail = {{12.5 * (i % 5), QStringLiteral("Tablette A8"), i % 5},
                              {12.5 * (i % 4), QStringLiteral("Téléphone X2"), i % 4}};
        d.du.insert(QStringLiteral("CDF"), d.transportTotal);
        d.du.insert(QStringLiteral("USD"), d.fixeMontant);
        if (d.commissionTotal > 0)
            d.du.insert(QStringLiteral("EUR"), d.commissionTotal);
        if (i % 3 == 0)
            d.paye.insert(QStringLiteral("fixe|USD"), 100);
        d.encaisse.insert(QStringLiteral("USD"), 500 + i);
        out << d;
    }
    return out;
}

void BM_DecomptesAgents(benchmark::State& state)
{
    const QList<models::DecompteCommercial> agents = decompteBenchAgents(int(state.range(0)));
    models::InvoiceSettings reglages;
    reglages.companyName = QStringLiteral("Kivu Négoce");
    reglages.address = QStringLiteral("12 avenue du Lac, Goma");
    QByteArray pdf;
    double totalMs = 0;
    double uiMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = bench::threadCpuMs();
        pdf = QCoro::waitFor(services::DecomptePdf::build(agents, QDate(2025, 3, 1), QDate(2025, 3, 31), false,
                                                          reglages));
        uiMs += bench::threadCpuMs() - cpu;
        totalMs += double(timer.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(pdf);
    }
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buffer);
    state.counters["pages"] = doc.pageCount();
    state.counters["build_ms"] = totalMs / double(state.iterations());
    state.counters["ui_cpu_ms"] = uiMs / double(state.iterations());
}
BENCHMARK(BM_DecomptesAgents)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

} // namespace
