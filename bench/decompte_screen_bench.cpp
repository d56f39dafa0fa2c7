// The statements screen over 300 and 3 000 sales agents in three currencies: the list
// model and its totals alone, a load received until the screen is laid out
// again (its first page of cards), the same for statements that all changed
// (another period: every card built anew), and one keystroke in the search.
// Counters: ui_cpu_ms, the UI thread's CPU time per step; wall_ms, the time
// the user waits; cards, the cards shown. Goal: under 16 ms of UI-thread
// time each.
// Run: decompte_screen_bench --benchmark_filter=BM_Decompte

#include "bench/thread_cpu.h"
#include "pay/ui/commercial_decompte_screen.h"
#include "pay/ui/decomptes_commerciaux_model.h"
#include "widgets/controls/zerya_search_field.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QElapsedTimer>
#include <QLineEdit>

#include <map>
#include <memory>

using namespace zerya;

namespace {

QList<models::DecompteCommercial> decompteBenchAgents(int n)
{
    const QStringList devises{QStringLiteral("USD"), QStringLiteral("CDF"), QStringLiteral("EUR")};
    QList<models::DecompteCommercial> out;
    for (int i = 0; i < n; ++i) {
        models::DecompteCommercial d;
        d.uid = QStringLiteral("a%1").arg(i);
        d.nom = QStringLiteral("Agent %1 Kabila").arg(i);
        d.jours = 5;
        d.visites = 10 + i % 7;
        d.ventes = i % 5;
        d.visitesJour = 3;
        d.ventesMois = 10;
        d.transportDevise = QStringLiteral("CDF");
        d.transportTotal = 2500.0 * (i % 6);
        d.fixeDevise = devises.at(i % 3);
        d.fixeMontant = 300 + i;
        d.commissionDevise = QStringLiteral("USD");
        d.commissionTotal = 12.5 * (i % 4);
        for (int j = 0; j < 5; ++j)
            d.transportDetail << models::JourneeTransport{QStringLiteral("2026-01-0%1").arg(j + 5), 3, 3, 2500};
        if (d.transportTotal > 0)
            d.du.insert(QStringLiteral("CDF"), d.transportTotal);
        d.du.insert(d.fixeDevise, d.fixeMontant);
        d.du.insert(QStringLiteral("USD"), d.du.value(QStringLiteral("USD"), 0) + d.commissionTotal);
        if (i % 4 == 0)
            d.paye.insert(models::DecompteCommercial::clePaye(models::kPosteFixe, d.fixeDevise), 100);
        out << d;
    }
    return out;
}

QCoro::Task<models::ResultatDecomptes> decompteBenchLoad(QList<models::DecompteCommercial> agents)
{
    models::ResultatDecomptes r;
    r.agents = std::move(agents);
    co_return r;
}

QCoro::Task<models::ResultatPerformances> decompteBenchPerf(QString periode, int n)
{
    models::ResultatPerformances r;
    r.libelle = periode;
    for (int i = 0; i < n; ++i) {
        models::PerformanceCommercial p;
        p.uid = QStringLiteral("a%1").arg(i);
        p.ventes = i % 40;
        p.taux = i % 120;
        p.niveau = QStringLiteral("atteint");
        r.agents << p;
    }
    co_return r;
}

struct DecompteBenchWorld {
    QList<models::DecompteCommercial> agents;
    std::unique_ptr<ui::CommercialDecompteScreen> screen;

    explicit DecompteBenchWorld(int n)
        : agents(decompteBenchAgents(n))
    {
        ui::CommercialDecompteScreen::Deps deps;
        deps.user = models::AppUser(QStringLiteral("u1"), QStringLiteral("Awa"), QStringLiteral("awa@op.test"),
                                    QStringLiteral("t1"), QStringLiteral("tenant_admin"));
        deps.decompte = [this](QString, QString) { return decompteBenchLoad(agents); };
        deps.performance = [n](QString periode) { return decompteBenchPerf(std::move(periode), n); };
        screen = std::make_unique<ui::CommercialDecompteScreen>(std::move(deps));
        screen->resize(1200, 900);
        screen->show();
        waitLoaded();
    }

    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    void waitLoaded()
    {
        while (screen->chargement())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        settle();
    }

    int cards() const
    {
        int shown = 0;
        for (QWidget* c : screen->findChildren<QWidget*>(QStringLiteral("decompteCarte")))
            shown += c->isVisibleTo(screen.get()) ? 1 : 0;
        return shown;
    }
};

// One world per size, left to the end of the process: its widgets would
// outlive the application. Only the last size asked for stays shown.
DecompteBenchWorld& decompteBenchWorld(int n)
{
    static auto* worlds = new std::map<int, std::unique_ptr<DecompteBenchWorld>>;
    for (auto& [size, other] : *worlds)
        if (size != n)
            other->screen->hide();
    std::unique_ptr<DecompteBenchWorld>& world = (*worlds)[n];
    if (!world)
        world = std::make_unique<DecompteBenchWorld>(n);
    world->screen->show();
    world->settle();
    return *world;
}

// The rows, their texts and the totals worked out for a load.
void BM_DecompteModelAndTotals(benchmark::State& state)
{
    const QList<models::DecompteCommercial> agents = decompteBenchAgents(int(state.range(0)));
    ui::DecomptesCommerciauxModel model;
    double cpu = 0;
    for (auto _ : state) {
        const double start = bench::threadCpuMs();
        model.setDecomptes(agents);
        benchmark::DoNotOptimize(model.totaux().size());
        cpu += bench::threadCpuMs() - start;
    }
    state.counters["currencies"] = double(model.totaux().size());
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DecompteModelAndTotals)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(50);

// "Recalculer": the statements received, the band and the first page of cards laid out.
void BM_DecompteScreenLoad(benchmark::State& state)
{
    DecompteBenchWorld& w = decompteBenchWorld(int(state.range(0)));
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const double start = bench::threadCpuMs();
        w.screen->charger();
        w.waitLoaded();
        cpu += bench::threadCpuMs() - start;
        wall += double(clock.nsecsElapsed()) / 1e6;
    }
    state.counters["cards"] = double(w.cards());
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["wall_ms"] = benchmark::Counter(wall, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DecompteScreenLoad)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(20);

// Another period: every statement differs from the one its card shows.
void BM_DecompteScreenNewStatements(benchmark::State& state)
{
    DecompteBenchWorld& w = decompteBenchWorld(int(state.range(0)));
    const QList<models::DecompteCommercial> first = w.agents;
    double cpu = 0;
    double wall = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (models::DecompteCommercial& d : w.agents)
            d.visites = 10 + round;
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        const double start = bench::threadCpuMs();
        w.screen->charger();
        w.waitLoaded();
        cpu += bench::threadCpuMs() - start;
        wall += double(clock.nsecsElapsed()) / 1e6;
    }
    w.agents = first;
    w.screen->charger();
    w.waitLoaded();
    state.counters["cards"] = double(w.cards());
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["wall_ms"] = benchmark::Counter(wall, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DecompteScreenNewStatements)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(20);

// Typing "7" into the search, then erasing it.
void BM_DecompteSearchKeystroke(benchmark::State& state)
{
    DecompteBenchWorld& w = decompteBenchWorld(int(state.range(0)));
    QLineEdit* field = w.screen->findChild<ui::ZeryaSearchField*>(QStringLiteral("decompteRecherche"))->lineEdit();
    field->setFocus();
    bool typed = false;
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const double start = bench::threadCpuMs();
        QKeyEvent press(QEvent::KeyPress, typed ? Qt::Key_Backspace : Qt::Key_7, Qt::NoModifier,
                        typed ? QString() : QStringLiteral("7"));
        QCoreApplication::sendEvent(field, &press);
        w.settle();
        cpu += bench::threadCpuMs() - start;
        wall += double(clock.nsecsElapsed()) / 1e6;
        typed = !typed;
    }
    state.counters["cards"] = double(w.cards());
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["wall_ms"] = benchmark::Counter(wall, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DecompteSearchKeystroke)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace
