// The statements screen over 300 and 3 000 sales agents in three currencies:
// the screen opened through its own repository over the embedded server to
// its first page painted (the server computes the first agents' statements,
// then the others'); then, with
// the function's answer at hand, the list model's texts and totals (worked
// out on the pool) and their handing to the model, a load received until the
// screen is laid out again (its first page of cards), the same for
// statements that all changed (another period: every card built anew), and
// one keystroke in the search.
// Counters: ui_cpu_ms, the UI thread's CPU time per step; wall_ms, the time
// the user waits; cards, the cards shown. Goal: under 16 ms of UI-thread
// time each.
// Run: decompte_screen_bench --benchmark_filter=BM_Decompte

#include "base/clock.h"
#include "bench/first_paint.h"
#include "bench/thread_cpu.h"
#include "pay/state/decomptes_commerciaux_model.h"
#include "pay/ui/commercial_decompte_screen.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/local/document_server.h"
#include "platform/settings/app_settings.h"
#include "server/embedded_server.h"
#include "tests/fixtures/cloud_fixture.h"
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

// The cards the screen shows.
int decompteBenchCards(const QWidget& screen)
{
    int shown = 0;
    for (QWidget* c : screen.findChildren<QWidget*>(QStringLiteral("decompteCarte")))
        shown += c->isVisibleTo(&screen) ? 1 : 0;
    return shown;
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

    int cards() const { return decompteBenchCards(*screen); }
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

// The workspace as the server reads it: the house scheme, the agents, and
// this week's activity of each (a visit and a sale today, a payment of the
// fixed salary for one agent in four).
QList<cloud::Write> decompteBenchSeed(int agents)
{
    QList<cloud::Write> writes;
    const QString base = QStringLiteral("tenants/t1/");
    writes << cloud::Write{cloud::WriteKind::Set, base + QStringLiteral("automations/commercial"),
                           {{"salaireFixe", 300},
                            {"salaireDevise", "USD"},
                            {"transportJour", 2500},
                            {"transportDevise", "CDF"},
                            {"transportBase", "visites"},
                            {"produits", QVariantList{QVariantMap{{"productId", "p1"}, {"nom", "Tablette"},
                                                                  {"commission", 12.5}}}},
                            {"commissionDevise", "USD"},
                            {"objectifs", QVariantMap{{"visitesJour", 1}, {"ventesMois", 10}}}}};
    const QDateTime tantot = zerya::now().addSecs(-60);
    for (int i = 0; i < agents; ++i) {
        const QString uid = QStringLiteral("a%1").arg(i, 5, 10, QLatin1Char('0'));
        writes << cloud::Write{cloud::WriteKind::Set, base + QStringLiteral("users/") + uid,
                               {{"displayName", QStringLiteral("Agent %1 Kabila").arg(i)},
                                {"email", uid + QStringLiteral("@op.test")},
                                {"role", "commercial"}}};
        writes << cloud::Write{cloud::WriteKind::Set, base + QStringLiteral("conversations/v") + uid,
                               {{"phone", "243"}, {"createdBy", uid}, {"createdAt", tantot}}};
        const QVariantList lignes{
            QVariantMap{{"productId", "p1"}, {"name", "Tablette"}, {"qte", 1 + i % 3}, {"pv", 10}, {"devise", "USD"}}};
        const QVariantList paiements{QVariantMap{{"amount", 10}, {"devise", "USD"}, {"at", tantot}}};
        writes << cloud::Write{cloud::WriteKind::Set, base + QStringLiteral("operations/o") + uid,
                               {{"kind", "sale"},
                                {"userUid", uid},
                                {"lines", lignes},
                                {"payments", paiements},
                                {"createdAt", tantot}}};
        if (i % 4 == 0)
            writes << cloud::Write{cloud::WriteKind::Set, base + QStringLiteral("cashEntries/e") + uid,
                                   {{"kind", "depense"},
                                    {"city", "Goma"},
                                    {"paieUid", uid},
                                    {"paieNature", "fixe"},
                                    {"amountOut", 100},
                                    {"deviseOut", "USD"},
                                    {"at", tantot}}};
    }
    return writes;
}

struct DecompteServerWorld {
    test::CloudFixture cloud;
    std::unique_ptr<server::EmbeddedServer> server;

    explicit DecompteServerWorld(int n)
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        const QList<cloud::Write> writes = decompteBenchSeed(n);
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commitUnbounded(writes); });
        server = server::EmbeddedServer::start(cloud.backend, server::ServerOptions{});
        install();
    }
    // The process's connection is this world's: the screen's repository uses it.
    void install() const
    {
        settings::AppSettings settings;
        settings.functionsHost = server->url();
        cloud::installCloudApp(cloud.services(), settings);
    }

    // As the statements screen opens: its own repository, an administrator.
    static std::unique_ptr<ui::CommercialDecompteScreen> open()
    {
        ui::CommercialDecompteScreen::Deps deps;
        deps.user = models::AppUser(QStringLiteral("u1"), QStringLiteral("Awa"), QStringLiteral("awa@op.test"),
                                    QStringLiteral("t1"), QStringLiteral("tenant_admin"));
        auto screen = std::make_unique<ui::CommercialDecompteScreen>(std::move(deps));
        screen->resize(1200, 900);
        screen->show();
        return screen;
    }
};

// Left to the end of the process, like the screens' worlds.
DecompteServerWorld& decompteServerWorld(int n)
{
    static auto* worlds = new std::map<int, std::unique_ptr<DecompteServerWorld>>;
    std::unique_ptr<DecompteServerWorld>& world = (*worlds)[n];
    if (!world)
        world = std::make_unique<DecompteServerWorld>(n);
    world->install();
    return *world;
}

// From the screen's creation to its first page of cards painted: the
// server's statements and long periods of the first agents, the answer
// decoded, the cards. complete_ms: until every agent's statement is in (the
// totals shown).
void BM_DecompteScreenFromServer(benchmark::State& state)
{
    const int n = int(state.range(0));
    decompteServerWorld(n);
    int cards = 0;
    double complete = 0;
    QElapsedTimer opened;
    bench::timeFirstPaints(
        state,
        [&opened] {
            opened.start();
            return DecompteServerWorld::open();
        },
        [](const ui::CommercialDecompteScreen& screen) {
            return !screen.erreur().isEmpty() || decompteBenchCards(screen) > 0;
        },
        [&state, &cards, &complete, &opened, n](const ui::CommercialDecompteScreen& screen) {
            cards = decompteBenchCards(screen);
            while (screen.chargement())
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            complete += double(opened.nsecsElapsed()) / 1e6;
            if (!screen.erreur().isEmpty())
                state.SkipWithError(screen.erreur().toStdString().c_str());
            else if (screen.modele()->decomptes().size() != n || screen.partiel())
                state.SkipWithError("not every agent's statement");
        });
    state.counters["cards"] = cards;
    state.counters["complete_ms"] = complete / double(state.iterations());
}
BENCHMARK(BM_DecompteScreenFromServer)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The rows' texts and the totals, worked out on the pool (wall_ms, several
// threads), then handed to the model on the UI thread (ui_cpu_ms).
void BM_DecompteModelAndTotals(benchmark::State& state)
{
    const QList<models::DecompteCommercial> agents = decompteBenchAgents(int(state.range(0)));
    pay::DecomptesCommerciauxModel model;
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        pay::DecomptesCommerciauxModel::Lot lot = pay::DecomptesCommerciauxModel::preparer(agents);
        wall += double(clock.nsecsElapsed()) / 1e6;
        const double start = bench::threadCpuMs();
        model.setLot(std::move(lot));
        benchmark::DoNotOptimize(model.totaux().size());
        cpu += bench::threadCpuMs() - start;
    }
    state.counters["currencies"] = double(model.totaux().size());
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["wall_ms"] = benchmark::Counter(wall, benchmark::Counter::kAvgIterations);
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
