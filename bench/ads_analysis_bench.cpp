// The ad profitability analysis over 1 000 ad lines in three currencies:
// applying a report (its measures, totals, order, reading, chart entries,
// the ad chips and the detail table), timed from the load's start to the
// screen laid out again, then painted; and one keystroke in the detail
// table's filter until its rows are laid out. Counters: ui_cpu_ms, the UI
// thread's CPU time per step; settle_ms, of it, the events after the report
// is applied (layout and the frame's paint); paint_ms, the screen drawn once
// more after the step; rows, the table's rows. Goal: under 16 ms of
// UI-thread time each.

#include "ads/ui/ads_analysis_screen.h"
#include "ads/ui/ads_detail_table.h"
#include "bench/thread_cpu.h"
#include "widgets/controls/zerya_search_field.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>

#include <memory>

using namespace zerya;

namespace {

constexpr int kAdsBenchLignes = 1000;

data::AdPerformance adsBenchReport(int variante)
{
    const QStringList devises{QStringLiteral("USD"), QStringLiteral("CDF"), QStringLiteral("EUR")};
    const QStringList villes{QStringLiteral("Gombe"), QStringLiteral("Limete"), QStringLiteral("Boutique centrale"),
                             QStringLiteral("Lubumbashi"), QString()};
    data::AdPerformance out;
    for (int i = 0; i < kAdsBenchLignes; ++i) {
        models::AdPerf l;
        l.sourceId = QStringLiteral("1202%1").arg(i, 8, 10, QLatin1Char('0'));
        l.nom = QStringLiteral("Annonce %1 — promo %2").arg(i).arg(i % 37);
        l.titre = QStringLiteral("Écrivez-nous sur WhatsApp");
        l.city = villes.at(i % villes.size());
        l.declaree = i % 4 != 0;
        const QString d = devises.at(i % 3);
        const double k = (i * 7919 + variante * 104729) % 1000;
        l.depense.insert(d, l.declaree ? 10 + k : 0);
        l.ca.insert(d, 3 * k + 5);
        l.marge.insert(d, k - 200);
        l.encaisse.insert(d, 2 * k);
        l.restantDu.insert(d, k / 2);
        if (i % 50 == 0)
            l.investissement.insert(d, 500);
        l.contacts = 1 + (i * 13) % 40;
        l.contactsRoutes = l.contacts - (i % 5);
        l.ventes = (i * 7) % 12;
        l.enAttente = i % 9 == 0 ? 1 : 0;
        l.margeInconnue = i % 11 == 0 ? 1 : 0;
        out.lignes << l;
    }
    return out;
}

QCoro::Task<data::AdPerformance> adsBenchServe(data::AdPerformance report)
{
    co_return report;
}

struct AdsBenchWorld {
    data::AdPerformance reports[2] = {adsBenchReport(0), adsBenchReport(1)};
    int next = 0;
    double settleMs = 0; // the UI thread's time after the reports were applied
    std::unique_ptr<ui::AdsAnalysisScreen> screen;

    AdsBenchWorld()
    {
        ui::AdsAnalysisScreen::Deps deps;
        deps.user = models::AppUser(QStringLiteral("u1"), QStringLiteral("Awa"), QStringLiteral("awa@op.test"),
                                    QStringLiteral("op"), QStringLiteral("tenant_admin"));
        deps.loader = [this](QDateTime, QDateTime, bool) { return adsBenchServe(reports[next]); };
        screen = std::make_unique<ui::AdsAnalysisScreen>(std::move(deps));
        screen->resize(1200, 900);
        screen->show();
        apply();
    }

    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Loads the other report and lets the screen lay it out.
    void apply()
    {
        next = 1 - next;
        bool loaded = false;
        const QMetaObject::Connection c = QObject::connect(screen->controller(), &state::AdsAnalysisController::loaded,
                                                           [&loaded] { loaded = true; });
        screen->controller()->charger();
        while (!loaded)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QObject::disconnect(c);
        const double t0 = bench::threadCpuMs();
        settle();
        settleMs += bench::threadCpuMs() - t0;
    }
};

AdsBenchWorld& adsBenchWorld()
{
    // Left to the end of the process: its widgets would outlive the application.
    static auto* world = new AdsBenchWorld;
    return *world;
}

void BM_AdsAnalysisApplyReport(benchmark::State& state)
{
    AdsBenchWorld& w = adsBenchWorld();
    w.settleMs = 0;
    double cpu = 0;
    double paint = 0;
    for (auto _ : state) {
        const double start = bench::threadCpuMs();
        w.apply();
        cpu += bench::threadCpuMs() - start;
        const double before = bench::threadCpuMs();
        const QPixmap drawn = w.screen->grab();
        benchmark::DoNotOptimize(drawn.cacheKey());
        paint += bench::threadCpuMs() - before;
    }
    state.counters["rows"] = double(w.screen->table()->model()->rowCount());
    state.counters["settle_ms"] = w.settleMs / double(state.iterations());
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["paint_ms"] = benchmark::Counter(paint, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AdsAnalysisApplyReport)->Unit(benchmark::kMillisecond)->Iterations(20);

// Typing "g" into the filter (about a fifth of the rows keep it), then erasing it, one keystroke per step.
void BM_AdsAnalysisFilterKeystroke(benchmark::State& state)
{
    AdsBenchWorld& w = adsBenchWorld();
    QLineEdit* field = w.screen->table()->filterField()->lineEdit();
    field->setFocus();
    bool typed = false;
    double cpu = 0;
    int rows = 0;
    for (auto _ : state) {
        const double start = bench::threadCpuMs();
        QKeyEvent press(QEvent::KeyPress, typed ? Qt::Key_Backspace : Qt::Key_G, Qt::NoModifier,
                        typed ? QString() : QStringLiteral("g"));
        QCoreApplication::sendEvent(field, &press);
        w.settle();
        cpu += bench::threadCpuMs() - start;
        typed = !typed;
        if (typed)
            rows = w.screen->table()->model()->rowCount();
    }
    state.counters["rows_typed"] = double(rows);
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AdsAnalysisFilterKeystroke)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace
