// The subscribers module over 5 000 subscribers on 12 plans and 50 000
// payments of the last year, read live from the embedded backend in memory,
// the workspace's server answering the list's pages and the dashboard's
// figures as in the program: on the dashboard, a period change (this month, about 4 000 payments; this
// year, about 48 000) timed from the choice to the redraw with the period's
// money, and one keystroke in its per-plan search; on the list of every
// subscriber, one search keystroke until its rows are drawn and its first
// paint (the list is drawn page by page), also over 10 000 and 100 000
// subscribers; the dashboard's first paint over 10 000 and 100 000.
// Counters: ui_cpu_ms, the UI thread's CPU time over the whole step;
// wall_ms; payments; drawn, the rows given a widget; after_start_wall_ms,
// the first screen after the server started, which may wait for the
// server's first reading of the workspace. Goal: under 16 ms of
// UI-thread time each, the sums off the UI thread, the first paint under
// 100 ms.

#include "base/clock.h"
#include "bench/first_paint.h"
#include "bench/thread_cpu.h"
#include "common/models/app_user.h"
#include "platform/cloud/local/document_server.h"
#include "server/embedded_server.h"
#include "subscribers/data/abonnement_paths.h"
#include "subscribers/data/abonnement_repository.h"
#include "subscribers/ui/abonnements_screen.h"
#include "subscribers/ui/abonnes_list_screen.h"
#include "tests/fixtures/cloud_fixture.h"
#include "widgets/controls/zerya_search_field.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>

#include <map>
#include <memory>

#include <time.h>

using namespace zerya;

namespace {

constexpr int kSubsBenchAbonnes = 5000;
constexpr int kSubsBenchPaiements = 50000;
constexpr int kSubsBenchFormules = 12;
const QString kSubsBenchTenant = QStringLiteral("bench");
// One subscriber by their number, of 5 000 as of 100 000.
const QString kSubsBenchOne = QStringLiteral("243810004999");

QString subsBenchId(int i)
{
    return QStringLiteral("243810%1").arg(i, 6, 10, QLatin1Char('0'));
}

struct SubsBenchWorld {
    test::CloudFixture cloud;
    // The workspace's server, as the program starts it: the list's pages and
    // the dashboard's figures are its answers.
    std::unique_ptr<server::EmbeddedServer> server;
    std::optional<data::AbonnementRepository> repo;
    std::unique_ptr<ui::AbonnementsScreen> dashboard;
    std::unique_ptr<ui::AbonnesListScreen> list;
    // The first list / dashboard opened after the server started, to its
    // first paint: the server may still be reading its books then.
    std::optional<double> listAfterStartMs;
    std::optional<double> dashboardAfterStartMs;

    int abonnes = 0;

    explicit SubsBenchWorld(int n) : abonnes(n)
    {
        cloud.signInAs(QStringLiteral("tenant_admin"), kSubsBenchTenant);
        models::AppUser user;
        user.uid = QStringLiteral("u1");
        user.tenantId = kSubsBenchTenant;
        user.role = QStringLiteral("tenant_admin");
        user.canSubscription = true;

        const QDateTime now = zerya::now().toLocalTime();
        const QStringList devises{QStringLiteral("USD"), QStringLiteral("CDF")};
        const QStringList villes{QStringLiteral("Kinshasa"), QStringLiteral("Goma"), QStringLiteral("Lubumbashi")};
        QList<cloud::Write> writes;
        for (int f = 0; f < kSubsBenchFormules; ++f) {
            models::FormuleAbo formule;
            formule.nom = QStringLiteral("Formule %1").arg(f + 1);
            formule.periodicite = f % 3 == 0 ? models::Periodicite::semaine : models::Periodicite::mois;
            formule.montantFixe = 5 + f * 2.5;
            formule.devise = devises.at(f % 2);
            writes << cloud::Write{cloud::WriteKind::Set,
                                   cloudpath::aboFormules(kSubsBenchTenant) + QStringLiteral("/f%1").arg(f),
                                   formule.toMap()};
        }
        for (int i = 0; i < n; ++i) {
            models::Abonne a;
            a.nom = QStringLiteral("Client abonné %1").arg(i);
            a.telephone = subsBenchId(i);
            a.email = i % 3 == 0 ? QStringLiteral("client%1@exemple.cd").arg(i) : QString();
            a.formuleId = QStringLiteral("f%1").arg(i % kSubsBenchFormules);
            a.ville = villes.at(i % villes.size());
            a.devise = devises.at((i % kSubsBenchFormules) % 2);
            a.debut = now.addDays(-(30 + i % 330));
            QVariantMap doc = a.toMap();
            doc.insert(QStringLiteral("totalPaye"), 10.0 * (i % 40));
            doc.insert(QStringLiteral("totalPresta"), 0.0);
            doc.insert(QStringLiteral("dernierPaiementAt"), now.addDays(-(i % 60)));
            writes << cloud::Write{cloud::WriteKind::Set, cloudpath::abonnes(kSubsBenchTenant) + QLatin1Char('/') + subsBenchId(i),
                                   doc};
        }
        for (int i = 0; i < kSubsBenchPaiements; ++i) {
            const int abonne = (i * 7919) % n;
            models::PaiementAbo p;
            p.abonneId = subsBenchId(abonne);
            p.abonneNom = QStringLiteral("Client abonné %1").arg(abonne);
            p.montant = 5 + i % 20;
            p.devise = devises.at((abonne % kSubsBenchFormules) % 2);
            // Spread over the last 360 days, newest first.
            p.at = now.addSecs(-qint64(i) * 360 * 86400 / kSubsBenchPaiements);
            p.mode = QStringLiteral("Cash");
            p.agentId = QStringLiteral("u1");
            p.agentNom = QStringLiteral("Awa");
            p.ville = villes.at(abonne % villes.size());
            writes << cloud::Write{cloud::WriteKind::Set,
                                   cloudpath::aboPaiements(kSubsBenchTenant) + QStringLiteral("/p%1").arg(i), p.toMap()};
        }
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commitUnbounded(writes); });
        server = server::EmbeddedServer::start(cloud.backend, server::ServerOptions{});
        repo.emplace(kSubsBenchTenant, user, cloud.documents(), data::CallableClient(server->url(), cloud.auth()));
    }

    ui::AbonnementsScreen& openDashboard()
    {
        if (!dashboard) {
            dashboard = std::make_unique<ui::AbonnementsScreen>(*repo, state::AppContext{}, false, std::function<void()>{});
            dashboard->resize(1200, 900);
            dashboard->show();
            test::waitUntil([&] { return !dashboard->chargement() && dashboard->chiffresAffiches().abonnes == abonnes; });
            test::drainEvents();
        }
        return *dashboard;
    }

    ui::AbonnesListScreen& openList()
    {
        if (!list) {
            list = std::make_unique<ui::AbonnesListScreen>(*repo, ui::abo::FiltreAbonnes::tous, state::AppContext{}, true,
                                                           std::function<void()>{});
            list->resize(1200, 900);
            list->show();
            // One subscriber until the list is read.
            list->setRecherche(kSubsBenchOne);
            test::waitUntil([&] { return list->nombreLignes() == 1; });
            test::drainEvents();
        }
        return *list;
    }
};

// One world per size, left to the end of the process: its widgets would
// outlive the application at exit.
SubsBenchWorld& subsBenchWorld(int n = kSubsBenchAbonnes)
{
    static auto* worlds = new std::map<int, std::unique_ptr<SubsBenchWorld>>;
    std::unique_ptr<SubsBenchWorld>& world = (*worlds)[n];
    if (!world)
        world = std::make_unique<SubsBenchWorld>(n);
    return *world;
}

// Chooses the period and runs the loop until its money is shown.
void subsBenchChoose(ui::AbonnementsScreen& screen, const QString& valeur)
{
    bool loaded = false;
    const QMetaObject::Connection c =
        QObject::connect(&screen, &ui::AbonnementsScreen::argentCharge, [&loaded] { loaded = true; });
    screen.choisirPeriode(valeur);
    while (!loaded)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QObject::disconnect(c);
}

// Arg 0: from last month to this month; 1: from last month to this year.
void BM_SubscribersPeriodChange(benchmark::State& state)
{
    ui::AbonnementsScreen& screen = subsBenchWorld().openDashboard();
    const QString target = state.range(0) == 0 ? QStringLiteral("mois") : QStringLiteral("annee");
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        subsBenchChoose(screen, QStringLiteral("precedent"));
        test::drainEvents();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        const double start = bench::threadCpuMs();
        subsBenchChoose(screen, target);
        cpu += bench::threadCpuMs() - start;
        wall += double(timer.nsecsElapsed()) / 1e6;
    }
    state.counters["payments"] = double(screen.paiements().size());
    state.counters["ui_cpu_ms"] = cpu / double(state.iterations());
    state.counters["wall_ms"] = wall / double(state.iterations());
}
BENCHMARK(BM_SubscribersPeriodChange)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// One keystroke in the dashboard's per-plan search ("Formule 1" keeps four
// plans), over this year's payments.
void BM_SubscribersDashboardSearchKeystroke(benchmark::State& state)
{
    ui::AbonnementsScreen& screen = subsBenchWorld().openDashboard();
    subsBenchChoose(screen, QStringLiteral("annee"));
    auto* field = screen.findChild<ui::ZeryaSearchField*>(QStringLiteral("abonnementsTableauRecherche"));
    if (!field) {
        state.SkipWithError("no per-plan search");
        return;
    }
    double cpu = 0;
    for (auto _ : state) {
        const double start = bench::threadCpuMs();
        // As typed: the field answers edits, not texts set.
        field->lineEdit()->setText(QStringLiteral("Formule 1"));
        emit field->lineEdit()->textEdited(field->lineEdit()->text());
        cpu += bench::threadCpuMs() - start;
        state.PauseTiming();
        field->lineEdit()->setText(QString());
        emit field->lineEdit()->textEdited(QString());
        test::drainEvents();
        state.ResumeTiming();
    }
    state.counters["ui_cpu_ms"] = cpu / double(state.iterations());
}
BENCHMARK(BM_SubscribersDashboardSearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(3);

// One keystroke in the list of every subscriber, from one row to the 111
// (of 5 000) or 1 111 (of 100 000) that "abonné 12" keeps, timed until its
// rows are drawn.
void BM_SubscribersListSearchKeystroke(benchmark::State& state)
{
    ui::AbonnesListScreen& screen = subsBenchWorld(int(state.range(0))).openList();
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double start = bench::threadCpuMs();
        screen.setRecherche(QStringLiteral("abonné 12"));
        while (screen.nombreLignes() == 1)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        cpu += bench::threadCpuMs() - start;
        wall += double(timer.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        state.counters["rows"] = double(screen.nombreLignes());
        state.counters["drawn"] = double(screen.lignesDessinees());
        screen.setRecherche(kSubsBenchOne);
        test::waitUntil([&] { return screen.nombreLignes() == 1; });
        test::drainEvents();
        state.ResumeTiming();
    }
    state.counters["ui_cpu_ms"] = cpu / double(state.iterations());
    state.counters["wall_ms"] = wall / double(state.iterations());
}
BENCHMARK(BM_SubscribersListSearchKeystroke)->Arg(kSubsBenchAbonnes)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The list of every subscriber opened with no search: from its creation to
// its first paint. The list is drawn page by page, so the rows drawn stay
// those of one page.
void BM_SubscribersListFirstPaint(benchmark::State& state)
{
    SubsBenchWorld& world = subsBenchWorld(int(state.range(0)));
    const auto open = [&world] {
        auto list = std::make_unique<ui::AbonnesListScreen>(*world.repo, ui::abo::FiltreAbonnes::tous,
                                                            state::AppContext{}, true, std::function<void()>{});
        list->resize(1200, 900);
        list->show();
        return list;
    };
    const auto painted = [](const ui::AbonnesListScreen& list) { return list.lignesDessinees() != 0; };
    if (!world.listAfterStartMs) {
        QElapsedTimer timer;
        timer.start();
        const auto first = open();
        while (!painted(*first))
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        world.listAfterStartMs = double(timer.nsecsElapsed()) / 1e6;
    }
    bench::timeFirstPaints(state, open, painted, [&state](const ui::AbonnesListScreen& list) {
        state.counters["rows"] = double(list.nombreLignes());
        state.counters["drawn"] = double(list.lignesDessinees());
    });
    state.counters["after_start_wall_ms"] = *world.listAfterStartMs;
}
BENCHMARK(BM_SubscribersListFirstPaint)->Arg(kSubsBenchAbonnes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The dashboard opened: from its creation to its first paint with every
// subscriber counted and this month's money in.
void BM_SubscribersDashboardFirstPaint(benchmark::State& state)
{
    SubsBenchWorld& world = subsBenchWorld(int(state.range(0)));
    const QString compte = QString::number(world.abonnes);
    const auto open = [&world] {
        auto dashboard =
            std::make_unique<ui::AbonnementsScreen>(*world.repo, state::AppContext{}, false, std::function<void()>{});
        dashboard->resize(1200, 900);
        dashboard->show();
        return dashboard;
    };
    const auto painted = [&compte](const ui::AbonnementsScreen& dashboard) {
        const auto* abonnes = dashboard.findChild<QLabel*>(QStringLiteral("abonnementsTuileAbonnesValeur"));
        return !dashboard.chargement() && abonnes && abonnes->isVisible() && abonnes->text() == compte;
    };
    // The first dashboard after the server started (it may still be
    // reading its subscribers and payments then), apart.
    if (!world.dashboardAfterStartMs) {
        QElapsedTimer timer;
        timer.start();
        const auto first = open();
        while (!painted(*first))
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        world.dashboardAfterStartMs = double(timer.nsecsElapsed()) / 1e6;
    }
    bench::timeFirstPaints(state, open, painted, [&state](const ui::AbonnementsScreen& dashboard) {
        state.counters["payments"] = double(dashboard.paiements().size());
    });
    state.counters["after_start_wall_ms"] = *world.dashboardAfterStartMs;
}
BENCHMARK(BM_SubscribersDashboardFirstPaint)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
