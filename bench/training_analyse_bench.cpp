// The sessions analysis over the read caps: 300 sessions in two currencies,
// 3 000 enrolments and 2 000 expenses, joined into the rows of one currency,
// sorted by the measure, summed and read, and the chart's points taken.
// Counter: ui_cpu_ms, the UI thread's CPU time per analysis. Goal: under
// 16 ms of UI-thread time.

#include "bench/thread_cpu.h"
#include "training/models/analyse_sessions.h"

#include <benchmark/benchmark.h>

using namespace zerya;

namespace {

// The sessions are filled first because the enrolments and expenses copy their id and currency
// from them. A line therefore always carries the currency of its session.
struct TrainingAnalyseBenchData {
    QList<models::SessionFormation> sessions;
    QList<models::Inscription> inscriptions;
    QList<models::DepenseFormation> depenses;

    TrainingAnalyseBenchData()
    {
        const QStringList devises{QStringLiteral("USD"), QStringLiteral("CDF")};
        for (int i = 0; i < 300; ++i) {
            models::SessionFormation s;
            s.id = QStringLiteral("session%1").arg(i);
            s.titre = QStringLiteral("Promotion %1 — couture et stylisme").arg(i);
            // One session in five is in CDF: 60 of the 300, which leaves 240 in USD, the currency
            // the benchmark asks for.
            s.devise = devises.at(i % 5 == 0 ? 1 : 0);
            s.capacite = i % 7 == 0 ? 0 : 10 + i % 30;
            sessions << s;
        }
        for (int i = 0; i < 3000; ++i) {
            models::Inscription in;
            // 7919 leaves 119 modulo 300, which shares no factor with 300, so the enrolments jump
            // about (sessions 0, 119, 238, 57) yet each session gets exactly ten. The largest
            // product, 2999 * 7919, still fits an int.
            const int s = (i * 7919) % 300;
            in.sessionId = sessions[s].id;
            in.devise = sessions[s].devise;
            in.statut = models::kStatutsInscription[i % 4];
            in.montantConvenu = 100 + (i % 9) * 25;
            // Paid and agreed amounts vary independently, so paid can exceed agreed: i = 9 gives
            // 100 agreed and 117 paid.
            in.montantPaye = (i * 13) % 250;
            in.source = i % 3 == 0 ? QStringLiteral("web") : QStringLiteral("manuel");
            inscriptions << in;
        }
        for (int i = 0; i < 2000; ++i) {
            models::DepenseFormation d;
            // The same scattering with a remainder of 29: 200 sessions get seven expenses and 100
            // get six.
            const int s = (i * 104729) % 300;
            d.sessionId = sessions[s].id;
            d.devise = sessions[s].devise;
            d.montant = 20 + (i % 17) * 15.5;
            depenses << d;
        }
    }
};

void BM_TrainingAnalyseRows(benchmark::State& state)
{
    // Built on the first call and kept, outside the timed loop.
    static const TrainingAnalyseBenchData data;
    const models::MesureAnalyse mesures[] = {models::MesureAnalyse::marge, models::MesureAnalyse::remplissage};
    double cpu = 0;
    int tour = 0;
    qsizetype lignes = 0;
    for (auto _ : state) {
        const double debut = bench::threadCpuMs();
        // The measure alternates, so the 50 iterations sort 25 times by each. The three calls
        // below all work on the rows this one returns.
        const models::AnalyseSessions a = models::analyserSessions(
            data.sessions, data.inscriptions, data.depenses, QStringLiteral("USD"), QString(), mesures[tour++ % 2]);
        const models::SyntheseAnalyse s = models::syntheseAnalyse(a.lignes, a.devise);
        const QStringList phrases = models::lectureAnalyse(a.lignes, a.devise);
        const QList<models::PointAnalyse> points = models::pointsAnalyse(a.lignes, models::MesureAnalyse::marge);
        cpu += bench::threadCpuMs() - debut;
        lignes = a.lignes.size();
        // The results are marked as used after the clock is read, so the calls can't be optimised
        // away and the marking isn't counted.
        benchmark::DoNotOptimize(s.marge);
        benchmark::DoNotOptimize(phrases.size());
        benchmark::DoNotOptimize(points.size());
    }
    state.counters["rows"] = double(lignes);
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TrainingAnalyseRows)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
