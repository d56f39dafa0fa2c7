// The usage screen over a reading of 20 000 files in 10 pieces: the reading
// rebuilt (pieces parsed and the files prepared off the UI thread, then the
// build shown and drawn), then one search keystroke with a tier open (filter,
// counts, tiers and indicators computed again, its 60 rows replaced, drawn).
// Counters: ui_cpu_ms, the UI thread's CPU time per step; wall_ms, the time
// until the step is on screen. Goal: a keystroke under 16 ms of UI thread.

#include "bench/thread_cpu.h"
#include "clientbase/data/mrr_repository.h"
#include "clientbase/ui/parc/parc_usage_screen.h"
#include "clientbase/ui/parc/parc_usage_rows.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListView>

#include <memory>

using namespace zerya;

namespace {

// Must divide evenly by kPubMorceaux: each piece holds the truncated quotient (20 000 / 10 = 2
// 000), and the reading benchmark reports an error when the screen's total differs from this
// constant.
constexpr int kPubFiches = 20'000;
constexpr int kPubMorceaux = 10;

QList<QVariantMap> pubMorceaux()
{
    const QDateTime now = QDateTime::currentDateTime();
    QList<QVariantMap> morceaux;
    const int parMorceau = kPubFiches / kPubMorceaux;
    for (int m = 0; m < kPubMorceaux; ++m) {
        QVariantList fiches;
        fiches.reserve(parMorceau);
        for (int k = 0; k < parMorceau; ++k) {
            // Numbered across pieces, so ids never repeat: piece 3, position 5 gives 6005.
            const int i = m * parMorceau + k;
            // The remainders mix the cases: every fourth record has no idm, every third no email,
            // so record 12 lacks both. The end dates run from 30 days ago to 29 days ahead.
            QVariantMap f{{"id", QStringLiteral("conv%1").arg(i)},
                          {"idm", i % 4 ? QStringLiteral("DOS-%1").arg(i) : QString()},
                          {"nom", QStringLiteral("Établissements Commerce %1 SARL").arg(i)},
                          {"phone", QStringLiteral("24381%1").arg(1000000 + i)},
                          {"email", i % 3 ? QStringLiteral("client%1@exemple.cd").arg(i) : QString()},
                          {"fin", now.addDays(i % 60 - 30).date().toString(Qt::ISODate)},
                          {"montant", 25},
                          {"creation", now.addDays(-(i % 900) - 10).toString(Qt::ISODate)}};
            // Every eleventh record has no "vente" key at all, rather than an empty value. Record
            // 46 gets a sale 1 day and 46 seconds ago (46 % 45 = 1).
            if (i % 11)
                f["vente"] = now.addSecs(-qint64(i % 45) * 86400 - (i % 86400)).toString(Qt::ISODate);
            // Another divisor than for the sale, so the gaps rarely fall together: record 143
            // lacks both keys, record 13 only this one.
            if (i % 13)
                f["activite"] = now.addSecs(-qint64(i % 40) * 86400 - (i % 7200)).toString(Qt::ISODate);
            fiches << f;
        }
        morceaux << QVariantMap{{"fiches", fiches}};
    }
    return morceaux;
}

QVariantMap pubTete()
{
    // The piece count has to match the list from pubMorceaux: past its end, the reader in pubLire
    // would return an empty map, not a missing piece.
    return {{"morceaux", kPubMorceaux},
            {"releveA", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
            {"dosraClients", kPubFiches + 300}};
}

template<class T>
T pubAttendre(QCoro::Task<T> task)
{
    // Waits in the event loop, not spinning: the wait costs the UI thread nothing.
    std::optional<T> out;
    QEventLoop boucle;
    QCoro::connect(std::move(task), QCoreApplication::instance(), [&out, &boucle](T v) {
        out = std::move(v);
        boucle.quit();
    });
    // A task that finished inside connect has already called quit, which a loop not yet running
    // ignores; exec would then never return.
    if (!out)
        boucle.exec();
    return std::move(*out);
}

struct PubEcran {
    std::unique_ptr<ui::ParcUsageScreen> screen;

    PubEcran()
    {
        // No user: the bench hands the readings in itself.
        screen = std::make_unique<ui::ParcUsageScreen>(ui::ParcUsageScreen::Deps{});
        screen->resize(900, 1000);
        screen->show();
        QCoreApplication::processEvents();
    }
    // Until the build of the last reading handed in is shown.
    void recevoir(models::ParcSnapshot snapshot)
    {
        QEventLoop boucle;
        // Connected before the snapshot is handed over, so the signal can't be missed. It ends the
        // wait; the task's own completion is ignored.
        const QMetaObject::Connection fin =
            QObject::connect(screen.get(), &ui::ParcUsageScreen::construit, &boucle, &QEventLoop::quit);
        QCoro::connect(screen->recevoir(std::move(snapshot)), screen.get(), [] {});
        boucle.exec();
        QObject::disconnect(fin);
        dessiner();
    }
    void dessiner()
    {
        // Layout and paint are forced here; left to the event loop, their cost could fall outside
        // the measured step.
        screen->vueLignes()->doItemsLayout();
        screen->repaint();
    }
};

models::ParcSnapshot pubLire(const QList<QVariantMap>& morceaux)
{
    // The list is captured by reference and must outlive the read. It does, because pubAttendre
    // returns only once the task is done.
    data::MrrRepository::LecteurMorceau lecteur = [&morceaux](int i) -> QCoro::Task<std::optional<QVariantMap>> {
        co_return morceaux.value(i);
    };
    return pubAttendre(data::MrrRepository::lireMorceaux(pubTete(), std::move(lecteur)));
}

void BM_ParcUsageReading20000(benchmark::State& state)
{
    const QList<QVariantMap> morceaux = pubMorceaux();
    PubEcran ecran;
    double cpu = 0;
    double mur = 0;
    double lecture = 0;
    for (auto _ : state) {
        QElapsedTimer horloge;
        horloge.start();
        const double debut = bench::threadCpuMs();
        models::ParcSnapshot lu = pubLire(morceaux);
        // Splits the step: with readings of 100, 130 and 190 ms, 30 go to the read and 90 to the
        // whole. Work on other threads shows only in the wall time.
        const double milieu = bench::threadCpuMs();
        ecran.recevoir(std::move(lu));
        const double fin = bench::threadCpuMs();
        cpu += fin - debut;
        lecture += milieu - debut;
        mur += double(horloge.nsecsElapsed()) / 1e6;
        if (ecran.screen->vue().total != kPubFiches)
            state.SkipWithError("files missing");
    }
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["wall_ms"] = benchmark::Counter(mur, benchmark::Counter::kAvgIterations);
    state.counters["read_ui_cpu_ms"] = benchmark::Counter(lecture, benchmark::Counter::kAvgIterations);
}
// Real time, since the UI thread sleeps while other threads work.
BENCHMARK(BM_ParcUsageReading20000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_ParcUsageKeystroke20000(benchmark::State& state)
{
    PubEcran ecran;
    ecran.recevoir(pubLire(pubMorceaux()));
    ecran.screen->basculerPalier(QStringLiteral("a14"));
    ecran.dessiner();
    // Each entry differs from the one before, also on wrapping round, so the search text changes
    // at every step. The 40 iterations go through the eight entries five times.
    const QStringList frappes{QStringLiteral("c"), QStringLiteral("co"), QStringLiteral("com"),
                              QStringLiteral("comm"), QStringLiteral("2438"), QStringLiteral("sarl"),
                              QStringLiteral("exemple.cd"), QString()};
    double cpu = 0;
    int i = 0;
    int lignes = 0;
    for (auto _ : state) {
        const double debut = bench::threadCpuMs();
        ecran.screen->setRecherche(frappes[i++ % frappes.size()]);
        ecran.dessiner();
        cpu += bench::threadCpuMs() - debut;
        lignes = ecran.screen->lignes()->rowCount();
    }
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    // Not an average but the count after the final iteration, which uses the last entry (39 % 8 =
    // 7).
    state.counters["rows"] = lignes;
}
BENCHMARK(BM_ParcUsageKeystroke20000)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace
