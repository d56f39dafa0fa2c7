// The profit screen over a year of 10 000 and 100 000 operations in three
// currencies and one expense for five operations. Through the program's own
// path, the records stored in the embedded backend: the screen opened to its
// first paint with this month's figures, and a change of period to the
// whole year, each with the workspace's server summing the days (arg 1) and
// with the device reading and summing the period itself, as it does without
// a server (arg 0). Then the year's records handed to the screen from
// memory until its figures are laid out, and a 50-page profit report built.
// Counters: wall_ms, what the user waits per step; ui_cpu_ms, the UI
// thread's CPU time per step; days; after_start_wall_ms, the first screen
// opened while the server, just started, reads its books (after_start_ui_cpu_ms,
// its UI thread's time). Goals: first paint under 100 ms, a
// change of period under 16 ms of UI thread, the report under 1 s.
// Run: profit_bench --benchmark_filter=BM_Profit

#include "base/clock.h"
#include "bench/background_build.h"
#include "bench/first_paint.h"
#include "bench/thread_cpu.h"
#include "dashboard/services/profit_report_pdf.h"
#include "dashboard/ui/profit_screen.h"
#include "platform/cloud/local/document_server.h"
#include "server/embedded_server.h"
#include "tests/fixtures/cloud_fixture.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <map>
#include <memory>
#include <optional>

#include <malloc.h>

using namespace zerya;

namespace {

const QStringList& profitBenchDevises()
{
    static const QStringList all{QStringLiteral("USD"), QStringLiteral("CDF"), QStringLiteral("EUR")};
    return all;
}

ui::ProfitLu profitBenchYear(int operations)
{
    ui::ProfitLu lu;
    const QDateTime start(QDate(2025, 1, 1), QTime(8, 0));
    // A year whatever the size: the records closer together as there are more.
    const qint64 step = qint64(365) * 86400 / operations;
    lu.operations.reserve(operations);
    for (int i = 0; i < operations; ++i) {
        models::FieldOperation op;
        op.kind = i % 10 == 0 ? models::OperationKind::invoice : models::OperationKind::sale;
        op.city = i % 2 ? QStringLiteral("Goma") : QStringLiteral("Bukavu");
        op.createdAt = start.addSecs(qint64(i) * step).toUTC();
        for (int l = 0; l < 3; ++l) {
            models::OperationLine line;
            line.devise = profitBenchDevises().at((i + l) % 3);
            line.pa = 4 + l;
            line.pv = 10 + l;
            line.qte = 1 + i % 4;
            op.lines << line;
        }
        lu.operations << op;
    }
    const int depenses = operations / 5;
    lu.depenses.reserve(depenses);
    for (int i = 0; i < depenses; ++i) {
        models::CashEntry e;
        e.kind = models::CashKind::depense;
        e.amountOut = 25 + i % 50;
        e.deviseOut = profitBenchDevises().at(i % 3);
        e.category = i % 7 == 0 ? QStringLiteral("Groupe") : QStringLiteral("Loyer");
        e.at = start.addSecs(qint64(i) * step * 5).toUTC();
        lu.depenses << e;
    }
    lu.natures = {{QStringLiteral("Groupe"), QStringLiteral("investissement")}};
    lu.succursales = QList<models::City>();
    return lu;
}

struct ProfitBenchWorld {
    ui::ProfitLu annee;
    // The next read's answer, copied before the step is timed: the copy of a
    // year is the bench's, not the screen's.
    std::optional<ui::ProfitLu> prete;
    std::unique_ptr<ui::ProfitScreen> screen;

    explicit ProfitBenchWorld(int operations)
        : annee(profitBenchYear(operations))
    {
        ui::ProfitScreen::Deps deps;
        deps.user = models::AppUser(QStringLiteral("u1"), QStringLiteral("Awa"), QStringLiteral("awa@op.test"),
                                    QStringLiteral("t1"), QStringLiteral("tenant_admin"));
        deps.lire = [this](QString, ui::ProfitDemande) -> QCoro::Task<ui::ProfitLu> {
            ui::ProfitLu lu = prete ? std::move(*prete) : annee; // a member named in co_return would be moved from
            prete.reset();
            co_return lu;
        };
        screen = std::make_unique<ui::ProfitScreen>(std::move(deps));
        screen->resize(1200, 900);
        screen->show();
        waitLoaded();
    }
    void waitLoaded()
    {
        do
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        while (screen->isLoading());
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        // What a load replaced is deleted on the UI thread too.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// One world per size, left to the end of the process: its widgets would
// outlive the application.
ProfitBenchWorld& profitBenchWorld(int operations)
{
    static auto* worlds = new std::map<int, std::unique_ptr<ProfitBenchWorld>>;
    std::unique_ptr<ProfitBenchWorld>& world = (*worlds)[operations];
    if (!world)
        world = std::make_unique<ProfitBenchWorld>(operations);
    return *world;
}

const QString kProfitBenchTenant = QStringLiteral("bench");

// The year ending today, as the program stores it: operations and expenses
// written to the backend, then the workspace's server started.
struct ProfitStoredWorld {
    test::CloudFixture cloud;
    std::unique_ptr<server::EmbeddedServer> server;
    ui::DateRange annee;
    double afterStartMs = 0;
    double afterStartUiMs = 0;

    explicit ProfitStoredWorld(int operations)
    {
        cloud.signInAs(QStringLiteral("tenant_admin"), kProfitBenchTenant);
        const QString base = QStringLiteral("tenants/") + kProfitBenchTenant + QLatin1Char('/');
        const QDateTime end = zerya::now().toUTC();
        const QDateTime start = end.addDays(-365);
        const QDate first = start.toLocalTime().date();
        annee = {QDateTime(first, QTime(0, 0)), QDateTime(end.toLocalTime().date(), QTime(0, 0))};
        const qint64 step = qint64(365) * 86400 / operations;
        QList<cloud::Write> writes;
        writes.reserve(operations + operations / 5 + 4);
        for (int i = 0; i < operations; ++i) {
            QVariantList lines;
            for (int l = 0; l < 3; ++l)
                lines << QVariantMap{{QStringLiteral("name"), QStringLiteral("Article %1").arg(l)},
                                     {QStringLiteral("pa"), 4.0 + l},
                                     {QStringLiteral("pv"), 10.0 + l},
                                     {QStringLiteral("qte"), 1 + i % 4},
                                     {QStringLiteral("devise"), profitBenchDevises().at((i + l) % 3)}};
            const QVariantMap op{
                {QStringLiteral("kind"), i % 10 == 0 ? QStringLiteral("invoice") : QStringLiteral("sale")},
                {QStringLiteral("city"), i % 2 ? QStringLiteral("Goma") : QStringLiteral("Bukavu")},
                {QStringLiteral("lines"), lines},
                {QStringLiteral("createdAt"), start.addSecs(qint64(i) * step)}};
            writes << cloud::Write{cloud::WriteKind::Set, base + QStringLiteral("operations/o%1").arg(i), op};
        }
        for (int i = 0; i < operations / 5; ++i) {
            const QVariantMap e{{QStringLiteral("kind"), QStringLiteral("depense")},
                                {QStringLiteral("city"), i % 2 ? QStringLiteral("Goma") : QStringLiteral("Bukavu")},
                                {QStringLiteral("amountOut"), 25.0 + i % 50},
                                {QStringLiteral("deviseOut"), profitBenchDevises().at(i % 3)},
                                {QStringLiteral("category"), i % 7 == 0 ? QStringLiteral("Groupe") : QStringLiteral("Loyer")},
                                {QStringLiteral("motif"), QStringLiteral("Dépense %1").arg(i)},
                                {QStringLiteral("at"), start.addSecs(qint64(i) * step * 5)}};
            writes << cloud::Write{cloud::WriteKind::Set, base + QStringLiteral("cashEntries/e%1").arg(i), e};
        }
        writes << cloud::Write{cloud::WriteKind::Set, base + QStringLiteral("expenseCategories/k1"),
                               QVariantMap{{QStringLiteral("name"), QStringLiteral("Groupe")},
                                           {QStringLiteral("nature"), QStringLiteral("investissement")}}};
        writes << cloud::Write{cloud::WriteKind::Set, base + QStringLiteral("cities/c1"),
                               QVariantMap{{QStringLiteral("name"), QStringLiteral("Goma")}}};
        writes << cloud::Write{cloud::WriteKind::Set, base + QStringLiteral("cities/c2"),
                               QVariantMap{{QStringLiteral("name"), QStringLiteral("Bukavu")}}};
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commitUnbounded(writes); });
        server = server::EmbeddedServer::start(cloud.backend, server::ServerOptions{});
        // The first screen after the start: the server may still be reading its books then.
        QElapsedTimer timer;
        timer.start();
        const double cpu = bench::threadCpuMs();
        {
            const std::unique_ptr<ui::ProfitScreen> premier = open(true);
            while (premier->isLoading())
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        afterStartMs = double(timer.nsecsElapsed()) / 1e6;
        afterStartUiMs = bench::threadCpuMs() - cpu;
        // The debtors' book reads the same operations after the start: the
        // steps below time a server that has read its books.
        test::await(data::CallableClient(server->url(), cloud.auth()).call(QStringLiteral("listDebts"), {}));
        test::drainEvents();
        // The setup's garbage given back: the heap a user's program would have.
        malloc_trim(0);
    }

    // serveur: the workspace's server sums the days; else the device reads the period.
    std::unique_ptr<ui::ProfitScreen> open(bool serveur) const
    {
        ui::ProfitScreen::Deps deps;
        deps.user = models::AppUser(QStringLiteral("u1"), QStringLiteral("Awa"), QStringLiteral("awa@op.test"),
                                    kProfitBenchTenant, QStringLiteral("tenant_admin"));
        deps.documents = cloud.documents();
        deps.functions = serveur ? data::CallableClient(server->url(), cloud.auth()) : data::CallableClient(QString(), nullptr);
        deps.pickRange = [range = annee](QWidget*, std::optional<ui::DateRange>) -> QCoro::Task<std::optional<ui::DateRange>> {
            co_return range;
        };
        auto screen = std::make_unique<ui::ProfitScreen>(std::move(deps));
        screen->resize(1200, 900);
        screen->show();
        return screen;
    }
};

ProfitStoredWorld& profitStoredWorld(int operations)
{
    static auto* worlds = new std::map<int, std::unique_ptr<ProfitStoredWorld>>;
    std::unique_ptr<ProfitStoredWorld>& world = (*worlds)[operations];
    if (!world)
        world = std::make_unique<ProfitStoredWorld>(operations);
    return *world;
}

bool profitBenchPainted(const ui::ProfitScreen& screen)
{
    return !screen.isLoading() && (!screen.jours().isEmpty() || screen.errorText());
}

void profitBenchWait(const ui::ProfitScreen& screen)
{
    while (!profitBenchPainted(screen))
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// From the screen's creation to this month's figures and first days painted.
void BM_ProfitFirstPaint(benchmark::State& state)
{
    ProfitStoredWorld& world = profitStoredWorld(int(state.range(0)));
    const bool serveur = state.range(1) != 0;
    bench::timeFirstPaints(
        state, [&world, serveur] { return world.open(serveur); }, profitBenchPainted,
        [&state](const ui::ProfitScreen& screen) {
            state.counters["days"] = double(screen.jours().size());
            if (screen.errorText())
                qFatal("%s", qPrintable(*screen.errorText()));
        });
    state.counters["after_start_wall_ms"] = world.afterStartMs;
    state.counters["after_start_ui_cpu_ms"] = world.afterStartUiMs;
}
BENCHMARK(BM_ProfitFirstPaint)
    ->ArgsProduct({{10000, 100000}, {1, 0}})
    ->ArgNames({"ops", "server"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// On the open screen, from this month to the whole year: from the choice to its figures painted.
void BM_ProfitPeriodChange(benchmark::State& state)
{
    ProfitStoredWorld& world = profitStoredWorld(int(state.range(0)));
    const bool serveur = state.range(1) != 0;
    const std::unique_ptr<ui::ProfitScreen> screen = world.open(serveur);
    profitBenchWait(*screen);
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        screen->choisirPeriode(dashboard::profit::Periode::mois);
        profitBenchWait(*screen);
        test::drainEvents();
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        const double start = bench::threadCpuMs();
        QCoro::Task<void> choix = screen->choisirPlage();
        profitBenchWait(*screen);
        screen->repaint();
        cpu += bench::threadCpuMs() - start;
        wall += double(clock.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        test::await(std::move(choix));
        state.ResumeTiming();
    }
    state.counters["days"] = double(screen->jours().size());
    if (screen->errorText())
        state.SkipWithError(screen->errorText()->toStdString().c_str());
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["wall_ms"] = benchmark::Counter(wall, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ProfitPeriodChange)
    ->ArgsProduct({{10000, 100000}, {1, 0}})
    ->ArgNames({"ops", "server"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// A load: the year's records handed over, aggregated away, then shown.
void BM_ProfitScreenApply(benchmark::State& state)
{
    ProfitBenchWorld& w = profitBenchWorld(int(state.range(0)));
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.prete = w.annee;
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        const double start = bench::threadCpuMs();
        w.screen->charger();
        w.waitLoaded();
        cpu += bench::threadCpuMs() - start;
        wall += double(clock.nsecsElapsed()) / 1e6;
    }
    state.counters["days"] = double(w.screen->jours().size());
    if (w.screen->errorText())
        state.SkipWithError(w.screen->errorText()->toStdString().c_str());
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["wall_ms"] = benchmark::Counter(wall, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ProfitScreenApply)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(20);

// The document of 2 600 day rows (about 50 pages), laid out and painted.
void BM_ProfitReport50Pages(benchmark::State& state)
{
    QList<dashboard::LigneProfit> rows;
    const QDateTime first(QDate(2020, 1, 1), QTime(0, 0));
    for (int i = 0; i < 2600; ++i)
        rows << dashboard::LigneProfit{first.addDays(i / 3), profitBenchDevises().at(i % 3), 1234.5 + i, 600, 80.25,
                                       i % 5 == 0 ? 150.0 : 0.0, i % 4 == 0 ? 12.0 : 0.0};
    models::InvoiceSettings settings;
    settings.companyName = QStringLiteral("Kivu Energie");
    QByteArray pdf;
    for (auto _ : state) {
        const documents::PdfDocument doc =
            dashboard::profitReportDocument(std::nullopt, rows, QStringLiteral("Toutes les succursales"),
                                            QStringLiteral("Du 1 janv. 2020 au 11 mai 2022"), settings, false);
        pdf = doc.build();
        benchmark::DoNotOptimize(pdf.size());
    }
    state.counters["pages"] = double(bench::pdfPageCount(pdf));
}
BENCHMARK(BM_ProfitReport50Pages)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
