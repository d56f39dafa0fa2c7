// The month's payroll statement of 300 and 3 000 workers in two currencies
// with eight pay item columns, built as its screen builds it: read, sorted,
// laid out and painted off the UI thread.
// Counters: pages, build_ms (wall, what the user waits), ui_cpu_ms (what the
// UI thread spent meanwhile). Goal: under 1 s for 300 workers.
// Run: etat_paie_bench --benchmark_filter=BM_EtatDePaie

#include "attendance/services/etat_paie_pdf.h"

#include "bench/thread_cpu.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QPdfDocument>

#include <qcoro/qcorotask.h>

using namespace zerya;

namespace {

// Sets both the column list and the loop that fills each worker's items; the two are joined by the
// ids r0 to r7.
constexpr int kEtatBenchColonnes = 8;

QVariantMap etatBenchEtat(int travailleurs)
{
    QVariantList colonnes;
    for (int c = 0; c < kEtatBenchColonnes; ++c)
        colonnes << QVariantMap{{"id", QStringLiteral("r%1").arg(c)},
                                {"nom", QStringLiteral("Rubrique de paie n° %1").arg(c + 1)}};
    QVariantList lignes;
    double brutUsd = 0, brutCdf = 0;
    for (int i = 0; i < travailleurs; ++i) {
        // One worker in three is paid in CDF, starting with index 0. Bases run from 350,000 to
        // 399,000 in CDF and from 250 to 449 in USD.
        const bool cdf = i % 3 == 0;
        const double base = cdf ? 350000 + 1000 * (i % 50) : 250 + i % 200;
        QVariantMap rubriques;
        // Leaves gaps in the grid: worker 0 lacks r0, r3 and r6, worker 1 lacks r2 and r5. Worker
        // 1, with base 251, gets 251 * 0.01 * 1 + 0.25 = 2.76 under r0.
        for (int c = 0; c < kEtatBenchColonnes; ++c)
            if ((i + c) % 3 != 0)
                rubriques.insert(QStringLiteral("r%1").arg(c), base * 0.01 * (c + 1) + 0.25);
        const double brut = base * 1.2;
        (cdf ? brutCdf : brutUsd) += brut;
        // Names are numbered downwards, so rows arrive out of name order and sorting has work to
        // do. Worker 5: base 255, gross 306, net 275.4, advance 25.5, leaving 249.9 to pay.
        lignes << QVariantMap{{"nom", QStringLiteral("Travailleur %1 Mwamba Kabeya").arg(travailleurs - i)},
                              {"posteNom", i % 4 ? QStringLiteral("Agent de sécurité et d'accueil") : QString()},
                              {"devise", cdf ? "CDF" : "USD"},
                              {"base", base},
                              {"brut", brut},
                              {"rubriques", rubriques},
                              {"net", brut * 0.9},
                              {"avances", i % 5 ? 0.0 : base * 0.1},
                              {"resteAPayer", brut * 0.9 - (i % 5 ? 0.0 : base * 0.1)},
                              {"retardMin", i % 90}};
    }
    // (n + 2) / 3 rounds up, matching the count of indexes divisible by three: 300 workers give
    // 100 in CDF and 200 in USD. It must change along with the currency rule above.
    const QVariantMap totaux{
        {"CDF", QVariantMap{{"effectif", (travailleurs + 2) / 3}, {"brut", brutCdf}, {"net", brutCdf * 0.9},
                            {"avances", 1000}, {"resteAPayer", brutCdf * 0.9 - 1000}}},
        {"USD", QVariantMap{{"effectif", travailleurs - (travailleurs + 2) / 3}, {"brut", brutUsd},
                            {"net", brutUsd * 0.9}, {"avances", 10}, {"resteAPayer", brutUsd * 0.9 - 10}}}};
    return {{"colonnes", colonnes}, {"lignes", lignes}, {"totaux", totaux}};
}

void BM_EtatDePaie(benchmark::State& state)
{
    const QVariantMap etat = etatBenchEtat(static_cast<int>(state.range(0)));
    models::InvoiceSettings reglages;
    reglages.companyName = QStringLiteral("Kivu Négoce");
    // Declared outside the loop so that the last build's bytes remain for the page count.
    QByteArray pdf;
    double totalMs = 0;
    double uiMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = bench::threadCpuMs();
        // waitFor() runs an event loop until the task ends, so the wall time covers work done on
        // other threads, while the CPU reading covers this thread only.
        pdf = QCoro::waitFor(services::EtatPaiePdf::build(2025, etat, 3, reglages));
        uiMs += bench::threadCpuMs() - cpu;
        totalMs += double(timer.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(pdf);
    }
    // The buffer reads pdf in place without a copy, so pdf must stay alive and unchanged while doc
    // uses it. Loading comes after the loop and is not timed.
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buffer);
    state.counters["pages"] = doc.pageCount();
    // No iteration count is fixed for this benchmark, so the sums are divided by the number of
    // rounds the library chose to run.
    state.counters["build_ms"] = totalMs / double(state.iterations());
    state.counters["ui_cpu_ms"] = uiMs / double(state.iterations());
}
BENCHMARK(BM_EtatDePaie)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

} // namespace
