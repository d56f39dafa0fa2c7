// The debtors list of 10 000 and 100 000 clients who still owe, as the
// workspace's server answers it (a loopback functions host, its reply
// written once): the screen opened to the first card painted, and one
// search keystroke over 100 000 clients that keeps 1 111 of them, narrowing
// the search before it or holding none before it.
// Counters: ui_cpu_ms, the UI thread's CPU time per step; wall_ms; drawn,
// the cards given a widget. Goals: under 100 ms to the first paint, under
// 16 ms of UI-thread time for a keystroke.

#include "bench/first_paint.h"
#include "bench/thread_cpu.h"
#include "debts/ui/debts_screen.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPushButton>

#include <map>
#include <memory>

using namespace zerya;

namespace {

QVariantMap debtsBenchClient(int i)
{
    const QString id = QStringLiteral("243%1").arg(i, 9, 10, QLatin1Char('0'));
    const double reste = 5 + i % 300;
    const QString devise = i % 3 == 0 ? QStringLiteral("CDF") : QStringLiteral("USD");
    return {{QStringLiteral("conversationId"), id},
            {QStringLiteral("entreprise"), QStringLiteral("Client débiteur %1").arg(i)},
            {QStringLiteral("contactName"), QStringLiteral("Contact %1").arg(i % 977)},
            {QStringLiteral("phone"), id},
            {QStringLiteral("city"), i % 2 ? QStringLiteral("Kinshasa") : QStringLiteral("Goma")},
            {QStringLiteral("factures"),
             QVariantList{QVariantMap{{QStringLiteral("id"), QStringLiteral("op-%1").arg(i)},
                                      {QStringLiteral("invoiceNumber"), QStringLiteral("FA-%1").arg(i)},
                                      {QStringLiteral("createdAt"), qint64(1766000000000) - qint64(i) * 60000},
                                      {QStringLiteral("reste"), QVariantMap{{devise, reste}}}}}},
            {QStringLiteral("du"), QVariantMap{{devise, reste + 10}}},
            {QStringLiteral("paye"), QVariantMap{{devise, 10.0}}},
            {QStringLiteral("reste"), QVariantMap{{devise, reste}}}};
}

// The server's whole reply, written once per size.
QByteArray debtsBenchReply(int n)
{
    QVariantList clients;
    clients.reserve(n);
    for (int i = 0; i < n; ++i)
        clients << debtsBenchClient(i);
    const QVariantMap totaux{{QStringLiteral("du"), QVariantMap{{QStringLiteral("USD"), 1.0}}},
                             {QStringLiteral("paye"), QVariantMap{{QStringLiteral("USD"), 1.0}}},
                             {QStringLiteral("reste"), QVariantMap{{QStringLiteral("USD"), 1.0}}}};
    const QVariantMap result{{QStringLiteral("clients"), clients}, {QStringLiteral("totaux"), totaux}};
    return QJsonDocument::fromVariant(QVariantMap{{QStringLiteral("result"), result}}).toJson(QJsonDocument::Compact);
}

// Asks for the reply as it is: the loopback host would otherwise compress
// tens of megabytes at every call, seconds that no screen spends.
class DebtsBenchNetwork : public QNetworkAccessManager {
protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* body) override
    {
        QNetworkRequest plain(request);
        plain.setRawHeader("Accept-Encoding", "identity");
        return QNetworkAccessManager::createRequest(op, plain, body);
    }
};

struct DebtsBenchWorld {
    test::FakeFunctionsServer server;
    mutable DebtsBenchNetwork network;

    explicit DebtsBenchWorld(int n)
    {
        const QByteArray body = debtsBenchReply(n);
        server.on(QStringLiteral("listDebts"),
                  [body](const auto&) { return test::FakeFunctionsServer::Reply::raw(200, body); });
    }

    std::unique_ptr<ui::DebtsScreen> open() const
    {
        models::AppUser user;
        user.uid = QStringLiteral("u1");
        user.tenantId = QStringLiteral("bench");
        user.role = QStringLiteral("tenant_admin");
        user.canManageDebts = true;
        ui::DebtsScreen::Deps deps;
        deps.user = user;
        deps.client = data::CallableClient(server.url(), nullptr, &network);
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

// From the screen's creation to its first card painted.
void BM_DebtsFirstPaint(benchmark::State& state)
{
    DebtsBenchWorld& world = debtsBenchWorld(int(state.range(0)));
    bench::timeFirstPaints(
        state, [&world] { return world.open(); }, debtsBenchPainted,
        [&state](const ui::DebtsScreen& screen) { state.counters["drawn"] = screen.drawnCards(); });
}
BENCHMARK(BM_DebtsFirstPaint)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

// One keystroke: "client débiteur 12" keeps 1 111 of 100 000 clients.
void BM_DebtsSearchKeystroke(benchmark::State& state)
{
    DebtsBenchWorld& world = debtsBenchWorld(int(state.range(0)));
    std::unique_ptr<ui::DebtsScreen> screen = world.open();
    while (!debtsBenchPainted(*screen))
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    auto* search = screen->findChild<QLineEdit*>(QStringLiteral("debtsSearch"));
    search->setText(QStringLiteral("client débiteur 1"));
    test::drainEvents();
    double cpu = 0;
    for (auto _ : state) {
        const double start = bench::threadCpuMs();
        search->setText(QStringLiteral("client débiteur 12"));
        cpu += bench::threadCpuMs() - start;
        state.PauseTiming();
        state.counters["rows"] = double(screen->filtres().size());
        state.counters["drawn"] = double(screen->drawnCards());
        search->setText(QStringLiteral("client débiteur 1"));
        test::drainEvents();
        state.ResumeTiming();
    }
    state.counters["ui_cpu_ms"] = cpu / double(state.iterations());
    screen.reset();
    test::drainEvents();
}
BENCHMARK(BM_DebtsSearchKeystroke)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// A search that holds none of those before it: every client is looked at.
void BM_DebtsSearchFreshQuery(benchmark::State& state)
{
    DebtsBenchWorld& world = debtsBenchWorld(int(state.range(0)));
    std::unique_ptr<ui::DebtsScreen> screen = world.open();
    while (!debtsBenchPainted(*screen))
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    auto* search = screen->findChild<QLineEdit*>(QStringLiteral("debtsSearch"));
    double cpu = 0;
    int n = 0;
    for (auto _ : state) {
        // "débiteur 50", "débiteur 51"…: 1 111 clients each.
        const QString query = QStringLiteral("débiteur %1").arg(50 + n++);
        const double start = bench::threadCpuMs();
        search->setText(query);
        cpu += bench::threadCpuMs() - start;
        state.PauseTiming();
        state.counters["rows"] = double(screen->filtres().size());
        state.counters["drawn"] = double(screen->drawnCards());
        test::drainEvents();
        state.ResumeTiming();
    }
    state.counters["ui_cpu_ms"] = cpu / double(state.iterations());
    screen.reset();
    test::drainEvents();
}
BENCHMARK(BM_DebtsSearchFreshQuery)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
