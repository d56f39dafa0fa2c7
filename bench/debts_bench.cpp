// The debtors list of 10 000 and 100 000 clients who still owe, as the
// workspace's server computes it: the embedded server over the embedded
// store, one open invoice per client written straight into it. The screen
// opened to the first card painted (the server keeps its debtors' book as
// invoices are written and answers the first page from it; after_start_wall_ms
// is the first screen opened right after the server started, which reads
// the book first, after_start_ui_cpu_ms its UI thread's time), and one search
// keystroke over 100 000 clients that keeps 1 111 of them, to its answer.
// The searches are timed once the server has read its other books of the
// operations and the conversations, which it reads a slice at a time after
// it started: a request waits for the slice under way, which is the
// start's cost (after_start_wall_ms), not a keystroke's.
// Counters: ui_cpu_ms, the UI thread's CPU time per step; wall_ms; drawn,
// the cards given a widget; rows, the clients the search shows.
// Goals: under 100 ms to the first paint, under 16 ms of UI-thread time for
// a keystroke.
// Run: debts_bench --benchmark_filter=BM_Debts

#include "bench/first_paint.h"
#include "bench/server_books.h"
#include "bench/thread_cpu.h"
#include "common/cloud/callable_client.h"
#include "debts/ui/debts_screen.h"
#include "platform/cloud/local/document_server.h"
#include "server/embedded_server.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>

#include <map>
#include <memory>

using namespace zerya;

namespace {

// Client i: a conversation and its open invoice, 10 of it paid.
void debtsBenchSeed(QList<cloud::Write>& writes, int i)
{
    const QString id = QStringLiteral("243%1").arg(i, 9, 10, QLatin1Char('0'));
    const double pv = 15 + i % 300;
    const QString devise = i % 3 == 0 ? QStringLiteral("CDF") : QStringLiteral("USD");
    const QString city = i % 2 ? QStringLiteral("Kinshasa") : QStringLiteral("Goma");
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(qint64(1766000000000) - qint64(i) * 60000, Qt::UTC);
    writes << cloud::Write{cloud::WriteKind::Set, QStringLiteral("tenants/bench/conversations/") + id,
                           {{"contactName", QStringLiteral("Contact %1").arg(i % 977)},
                            {"phone", id},
                            {"city", city},
                            {"business", QVariantMap{{"entreprise", QStringLiteral("Client débiteur %1").arg(i)}}}}};
    writes << cloud::Write{
        cloud::WriteKind::Set, QStringLiteral("tenants/bench/operations/op-%1").arg(i),
        {{"kind", "invoice"}, {"conversationId", id}, {"phone", id}, {"city", city}, {"devise", devise},
         {"invoiceNumber", QStringLiteral("FA-%1").arg(i)}, {"createdAt", at},
         {"lines", QVariantList{QVariantMap{{"name", "Ciment"}, {"pv", pv}, {"qte", 1}, {"devise", devise}}}},
         {"payments", QVariantList{QVariantMap{{"amount", 10.0}, {"devise", devise}, {"at", at}}}}}};
}

struct DebtsBenchWorld {
    test::CloudFixture cloud;
    std::unique_ptr<server::EmbeddedServer> server;

    // The first screen opened after the server started, to its first card:
    // the server may still be reading its debtors' book then.
    std::optional<double> afterStartMs;
    double afterStartUiMs = 0;

    // The workspace's year on disk first, then the server, as the program starts.
    explicit DebtsBenchWorld(int n)
    {
        cloud.signInAs(QStringLiteral("tenant_admin"), QStringLiteral("bench"));
        QList<cloud::Write> writes;
        writes.reserve(2 * n);
        for (int i = 0; i < n; ++i)
            debtsBenchSeed(writes, i);
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commitUnbounded(writes); });
        server::ServerOptions options;
        server = server::EmbeddedServer::start(cloud.backend, options);
    }

    // Each of the server's books read whole by a first request, once.
    void settle()
    {
        if (settled)
            return;
        settled = true;
        bench::readServerBooks(data::CallableClient(server->url(), cloud.auth()), 1766000000000, "debts_bench");
    }
    bool settled = false;

    std::unique_ptr<ui::DebtsScreen> open() const
    {
        models::AppUser user;
        user.uid = QStringLiteral("u1");
        user.tenantId = QStringLiteral("bench");
        user.role = QStringLiteral("tenant_admin");
        user.canManageDebts = true;
        ui::DebtsScreen::Deps deps;
        deps.user = user;
        deps.client = data::CallableClient(server->url(), cloud.auth());
        auto screen = std::make_unique<ui::DebtsScreen>(deps);
        screen->resize(1200, 900);
        screen->show();
        return screen;
    }
};

// One world per size, left to the end of the process.
DebtsBenchWorld& debtsBenchWorld(int n)
{
    static auto* worlds = new std::map<int, std::unique_ptr<DebtsBenchWorld>>;
    std::unique_ptr<DebtsBenchWorld>& world = (*worlds)[n];
    if (!world)
        world = std::make_unique<DebtsBenchWorld>(n);
    return *world;
}

bool debtsBenchPainted(const ui::DebtsScreen& screen)
{
    return !screen.loading() && screen.findChild<QPushButton*>(QStringLiteral("debtorCard"));
}

// The server's answer to the search in, its cards drawn.
void debtsBenchAnswered(const ui::DebtsScreen& screen)
{
    while (screen.fetching())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
}

// From the screen's creation to its first card painted.
void BM_DebtsFirstPaint(benchmark::State& state)
{
    DebtsBenchWorld& world = debtsBenchWorld(int(state.range(0)));
    if (!world.afterStartMs) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = bench::threadCpuMs();
        const auto screen = world.open();
        while (!debtsBenchPainted(*screen))
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        world.afterStartMs = double(timer.nsecsElapsed()) / 1e6;
        world.afterStartUiMs = bench::threadCpuMs() - cpu;
    }
    bench::timeFirstPaints(
        state, [&world] { return world.open(); }, debtsBenchPainted,
        [&state](const ui::DebtsScreen& screen) { state.counters["drawn"] = screen.drawnCards(); });
    state.counters["after_start_wall_ms"] = *world.afterStartMs;
    state.counters["after_start_ui_cpu_ms"] = world.afterStartUiMs;
}
BENCHMARK(BM_DebtsFirstPaint)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

// One keystroke: "client débiteur 12" keeps 111 of 10 000, 1 111 of 100 000
// clients; the server answers its first page.
void BM_DebtsSearchKeystroke(benchmark::State& state)
{
    DebtsBenchWorld& world = debtsBenchWorld(int(state.range(0)));
    world.settle();
    std::unique_ptr<ui::DebtsScreen> screen = world.open();
    while (!debtsBenchPainted(*screen))
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    auto* search = screen->findChild<QLineEdit*>(QStringLiteral("debtsSearch"));
    search->setText(QStringLiteral("client débiteur 1"));
    debtsBenchAnswered(*screen);
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double start = bench::threadCpuMs();
        search->setText(QStringLiteral("client débiteur 12"));
        debtsBenchAnswered(*screen);
        cpu += bench::threadCpuMs() - start;
        wall += double(timer.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        state.counters["rows"] = double(screen->filtres().size());
        state.counters["drawn"] = double(screen->drawnCards());
        search->setText(QStringLiteral("client débiteur 1"));
        debtsBenchAnswered(*screen);
        state.ResumeTiming();
    }
    state.counters["ui_cpu_ms"] = cpu / double(state.iterations());
    state.counters["wall_ms"] = wall / double(state.iterations());
    screen.reset();
    test::drainEvents();
}
BENCHMARK(BM_DebtsSearchKeystroke)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// A search that holds none of those before it: every client is looked at.
void BM_DebtsSearchFreshQuery(benchmark::State& state)
{
    DebtsBenchWorld& world = debtsBenchWorld(int(state.range(0)));
    world.settle();
    std::unique_ptr<ui::DebtsScreen> screen = world.open();
    while (!debtsBenchPainted(*screen))
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    auto* search = screen->findChild<QLineEdit*>(QStringLiteral("debtsSearch"));
    double cpu = 0;
    double wall = 0;
    int n = 0;
    for (auto _ : state) {
        // "débiteur 50", "débiteur 51"…: 1 111 clients each.
        const QString query = QStringLiteral("débiteur %1").arg(50 + n++);
        QElapsedTimer timer;
        timer.start();
        const double start = bench::threadCpuMs();
        search->setText(query);
        debtsBenchAnswered(*screen);
        cpu += bench::threadCpuMs() - start;
        wall += double(timer.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        state.counters["rows"] = double(screen->filtres().size());
        state.counters["drawn"] = double(screen->drawnCards());
        state.ResumeTiming();
    }
    state.counters["ui_cpu_ms"] = cpu / double(state.iterations());
    state.counters["wall_ms"] = wall / double(state.iterations());
    screen.reset();
    test::drainEvents();
}
BENCHMARK(BM_DebtsSearchFreshQuery)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
