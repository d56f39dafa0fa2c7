// The collections list over 500, 10 000 and 100 000 operations (a year at
// 100 000) in two currencies, 8 branches and a queue of 20 rows: loading a
// snapshot into the list model to its first paint, and one step each (a
// chip with a search, a keystroke, a period change, a new operation
// arriving), the model recomputed and the first screenful of rows painted.
// Its counter ui_cpu_ms is the UI thread's CPU time per step (model_ms: of
// it, the model's); at the first paint, complete_ms is the wall time until
// every operation is counted and rest_ui_ms the UI time that took. Goals:
// under 16 per step, under 100 to the first paint.
//
// Then the screen itself through its repository, over 10 000 and 100 000
// operations of a year written to the embedded backend
// (BM_OperationsScreenOnStore*): opened on its last 30 days to its first
// rows, the figures of the whole period behind the capped list, a chip, a
// keystroke, the whole year asked, and a sale written on another device
// until its row is in. wall_ms is what the user waits, ui_cpu_ms the UI
// thread's share, ui_longest_ms its longest stretch between two waits (what
// a frame may have waited) over the steps; figures_wall_ms the wait until the counts and totals
// cover the whole period; first_ever_wall_ms the workspace's very first
// opening, which builds the store's date index.

#include "base/clock.h"
#include "bench/thread_cpu.h"
#include "operations/ui/collections/operations_list_model.h"
#include "operations/ui/collections/operations_screen.h"
#include "platform/cloud/local/document_server.h"
#include "tests/fixtures/cloud_fixture.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListView>
#include <QSet>
#include <QStyledItemDelegate>

#include <time.h>

#include <map>
#include <memory>

using namespace zerya;

namespace {

models::FieldOperation opsBenchOperation(int i, const QDateTime& now)
{
    {
        models::FieldOperation op;
        op.id = QStringLiteral("op%1").arg(i);
        op.kind = static_cast<models::OperationKind>(i % 3);
        op.city = QStringLiteral("Succursale %1").arg(i % 8);
        op.contactName = QStringLiteral("Client numéro %1").arg(i);
        op.client.entreprise = i % 4 == 0 ? QStringLiteral("Entreprise %1").arg(i) : QString();
        op.phone = QStringLiteral("24381%1").arg(i, 7, 10, QChar('0'));
        op.invoiceNumber = QStringLiteral("F%1").arg(1700000000 + i);
        op.userName = QStringLiteral("Agent %1").arg(i % 12);
        op.paymentModeLabel = QStringLiteral("Cash");
        op.createdAt = now.addSecs(-300 * i);
        op.devise = i % 5 == 0 ? QStringLiteral("CDF") : QStringLiteral("USD");
        for (int l = 0; l < 3; ++l) {
            models::OperationLine line;
            line.productId = QStringLiteral("p%1").arg((i + l) % 40);
            line.name = QStringLiteral("Produit %1").arg((i + l) % 40);
            line.devise = op.devise;
            line.pv = 10 + l;
            line.qte = 1 + l;
            op.lines << line;
        }
        op.due = 68;
        op.paid = i % 3 == 2 ? 20 : 68;
        if (i % 7 == 0)
            op.dueDate = now.addDays(-1);
        return op;
    }
}

QList<models::FieldOperation> opsBenchOperations(int count)
{
    QList<models::FieldOperation> out;
    out.reserve(count);
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < count; ++i)
        out << opsBenchOperation(i, now);
    return out;
}

QList<models::ArgentEnFile> opsBenchQueue()
{
    QList<models::ArgentEnFile> out;
    for (int i = 0; i < 20; ++i) {
        models::ArgentEnFile row;
        row.kind = i % 2 ? QStringLiteral("register_payment") : QStringLiteral("register_operation");
        row.amount = 5;
        row.devise = QStringLiteral("USD");
        row.at = QDateTime::currentDateTime().addSecs(-i);
        row.status = QStringLiteral("pending");
        row.payload = {{QStringLiteral("operationId"), QStringLiteral("op%1").arg(i)},
                       {QStringLiteral("kind"), QStringLiteral("sale")}};
        out << row;
    }
    return out;
}

// A list view over the model, as the screen shows it, painting its first rows.
struct OpsBenchList {
    operations::OperationsListModel model;
    QListView view;

    OpsBenchList()
    {
        model.setPeriode(QDateTime::currentDateTime().addDays(-366), QDateTime::currentDateTime().addDays(1));
        model.setFile(opsBenchQueue());
        view.setModel(&model);
        view.setUniformItemSizes(true);
        view.resize(900, 700);
        view.show();
    }

    // The period delivered and every fact drawn, before a step is timed.
    void charger(QList<models::FieldOperation> ops)
    {
        model.setOperations(std::move(ops));
        while (!model.complet())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
};

void opsBenchSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(500)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

void BM_OperationsScreenLoad(benchmark::State& state)
{
    const QList<models::FieldOperation> ops = opsBenchOperations(static_cast<int>(state.range(0)));
    double cpu = 0;
    double restUi = 0;
    double complete = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<OpsBenchList>();
        state.ResumeTiming();
        QElapsedTimer wall;
        wall.start();
        const double before = bench::threadCpuMs();
        list->model.setOperations(ops);
        list->view.grab();
        cpu += bench::threadCpuMs() - before;
        state.PauseTiming();
        // The rest of the facts, drawn on the thread pool, then placed in one
        // step (the UI thread's CPU time only: waiting costs it none).
        const double placing = bench::threadCpuMs();
        while (!list->model.complet())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        complete += static_cast<double>(wall.elapsed());
        list->view.grab();
        restUi += bench::threadCpuMs() - placing;
        list.reset();
        state.ResumeTiming();
    }
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    // Wall time until every operation is counted, and the UI time of the repaint then.
    state.counters["complete_ms"] = benchmark::Counter(complete, benchmark::Counter::kAvgIterations);
    state.counters["rest_ui_ms"] = benchmark::Counter(restUi, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OperationsScreenLoad)->Apply(opsBenchSizes)->Iterations(5);

// A step's UI-thread time: the model's change, then the view redrawn.
struct OpsBenchStepTimes {
    double cpu = 0;
    double modelMs = 0;

    template<class Change>
    void time(OpsBenchList& list, Change change)
    {
        const double before = bench::threadCpuMs();
        change();
        const double mid = bench::threadCpuMs();
        list.view.grab();
        cpu += bench::threadCpuMs() - before;
        modelMs += mid - before;
    }

    void report(benchmark::State& state) const
    {
        state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
        state.counters["model_ms"] = benchmark::Counter(modelMs, benchmark::Counter::kAvgIterations);
    }
};

void BM_OperationsScreenFilterChange(benchmark::State& state)
{
    OpsBenchList list;
    list.charger(opsBenchOperations(static_cast<int>(state.range(0))));
    const QStringList kinds{QStringLiteral("impaye"), QStringLiteral("tout"), QStringLiteral("sale"),
                            QStringLiteral("crm")};
    int step = 0;
    OpsBenchStepTimes times;
    for (auto _ : state) {
        operations::OperationsFiltres f = list.model.filtres();
        f.kind = kinds.at(step % kinds.size());
        f.recherche = step % 2 ? QStringLiteral("produit 1") : QString();
        ++step;
        times.time(list, [&] { list.model.setFiltres(f); });
    }
    times.report(state);
}
BENCHMARK(BM_OperationsScreenFilterChange)->Apply(opsBenchSizes)->Iterations(20);

// "Client numéro 9" typed one character at a time, from the empty field.
void BM_OperationsScreenKeystroke(benchmark::State& state)
{
    OpsBenchList list;
    list.charger(opsBenchOperations(static_cast<int>(state.range(0))));
    const QString term = QStringLiteral("Client numéro 9");
    int typed = 0;
    OpsBenchStepTimes times;
    for (auto _ : state) {
        operations::OperationsFiltres f = list.model.filtres();
        typed = typed % term.size() + 1;
        f.recherche = term.left(typed);
        times.time(list, [&] { list.model.setFiltres(f); });
    }
    times.report(state);
}
BENCHMARK(BM_OperationsScreenKeystroke)->Apply(opsBenchSizes)->Iterations(30);

void BM_OperationsScreenPeriodChange(benchmark::State& state)
{
    OpsBenchList list;
    list.charger(opsBenchOperations(static_cast<int>(state.range(0))));
    int step = 0;
    OpsBenchStepTimes times;
    for (auto _ : state) {
        const QDateTime now = QDateTime::currentDateTime();
        ++step;
        times.time(list, [&] { list.model.setPeriode(now.addDays(-366 + step % 2), now.addDays(1)); });
    }
    times.report(state);
}
BENCHMARK(BM_OperationsScreenPeriodChange)->Apply(opsBenchSizes)->Iterations(20);

// The live read delivers the period again with one new operation on top,
// naming it as the one changed.
void BM_OperationsScreenNewOperation(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    QList<models::FieldOperation> ops = opsBenchOperations(count);
    OpsBenchList list;
    list.charger(ops);
    const QDateTime now = QDateTime::currentDateTime();
    int added = 0;
    OpsBenchStepTimes times;
    for (auto _ : state) {
        state.PauseTiming();
        models::FieldOperation op = opsBenchOperation(count + added, now.addSecs(300 * (count + 2 * added + 1)));
        op.id = QStringLiteral("new%1").arg(added++);
        ops.prepend(op);
        QSet<QString> changees{op.id};
        state.ResumeTiming();
        times.time(list, [&] { list.model.setOperations(ops, std::move(changees)); });
    }
    times.report(state);
}
BENCHMARK(BM_OperationsScreenNewOperation)->Apply(opsBenchSizes)->Iterations(10);

const QString kOpsStoreTenant = QStringLiteral("bench");

// The stored form of the operation the list bench makes, at `at`.
QVariantMap opsStoreDocument(int i, const QDateTime& at)
{
    const models::FieldOperation op = opsBenchOperation(i, at);
    QVariantList lines;
    for (const models::OperationLine& line : op.lines)
        lines << line.toMap();
    QVariantMap doc{{QStringLiteral("kind"), models::toText(op.kind)},
                    {QStringLiteral("city"), op.city},
                    {QStringLiteral("contactName"), op.contactName},
                    {QStringLiteral("client"), QVariantMap{{QStringLiteral("entreprise"), op.client.entreprise}}},
                    {QStringLiteral("phone"), op.phone},
                    {QStringLiteral("invoiceNumber"), op.invoiceNumber},
                    {QStringLiteral("userName"), op.userName},
                    {QStringLiteral("paymentModeLabel"), op.paymentModeLabel},
                    {QStringLiteral("createdAt"), at.toUTC()},
                    {QStringLiteral("devise"), op.devise},
                    {QStringLiteral("lines"), lines},
                    {QStringLiteral("due"), op.due},
                    {QStringLiteral("paid"), op.paid}};
    if (op.dueDate)
        doc.insert(QStringLiteral("dueDate"), at.addDays(-1).toUTC());
    return doc;
}

// A year of operations ending now in the embedded backend, and the
// collections screen of an administrator opened on them, as the program
// makes it.
struct OpsStoredWorld {
    test::CloudFixture cloud;
    std::unique_ptr<test::CloudDevice> other; // the device that sells meanwhile
    StreamController<QList<models::ArgentEnFile>> queue;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<ui::OperationsScreen> screen;
    QDateTime end;
    int sold = 0;
    double firstEverMs = 0; // the workspace's first opening, its date index built

    explicit OpsStoredWorld(int count)
    {
        const test::TestUser admin = cloud.signInAs(QStringLiteral("tenant_admin"), kOpsStoreTenant);
        other = cloud.addDevice();
        other->signIn(admin);
        const QString base = QStringLiteral("tenants/") + kOpsStoreTenant + QLatin1Char('/');
        end = zerya::now();
        const qint64 step = qint64(365) * 86400 / count;
        QList<cloud::Write> writes;
        writes.reserve(count + 8);
        for (int i = 0; i < count; ++i)
            writes << cloud::Write{cloud::WriteKind::Set, base + QStringLiteral("operations/op%1").arg(i),
                                   opsStoreDocument(i, end.addSecs(-step * i - 60))};
        for (int c = 0; c < 8; ++c)
            writes << cloud::Write{cloud::WriteKind::Set, base + QStringLiteral("cities/c%1").arg(c),
                                   QVariantMap{{QStringLiteral("name"), QStringLiteral("Succursale %1").arg(c)}}};
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commitUnbounded(writes); });
        host = std::make_unique<QWidget>();
        host->resize(1200, 900);
        host->show();
        // The store builds its date index at the first query by date, once
        // per workspace: a workspace in use has it. That first opening apart.
        QElapsedTimer timer;
        timer.start();
        {
            const std::unique_ptr<ui::OperationsScreen> premier = open();
            await([&] { return ready(*premier, true); });
        }
        firstEverMs = double(timer.nsecsElapsed()) / 1e6;
        test::drainEvents();
    }

    std::unique_ptr<ui::OperationsScreen> open()
    {
        ui::OperationsScreen::Deps deps;
        deps.user = models::AppUser(QStringLiteral("u1"), QStringLiteral("Awa"), QStringLiteral("awa@op.test"),
                                    kOpsStoreTenant, QStringLiteral("tenant_admin"));
        deps.user->canViewOperations = true;
        deps.documents = cloud.documents();
        deps.file = [this](const QString&) { return queue.stream(); };
        auto opened = std::make_unique<ui::OperationsScreen>(std::move(deps), host.get());
        opened->resize(1200, 900);
        opened->show();
        return opened;
    }

    // The list's first rows in; with `figures`, the whole period counted too.
    bool ready(const ui::OperationsScreen& s, bool figures) const
    {
        if (!s.loaded() || s.model().rowCount() == 0 || !s.model().complet())
            return false;
        return !figures || !s.tronque() || (s.wholeReady() && s.figures().complet());
    }

    // The UI thread's longest stretch of work between two waits, since it
    // was last reset: what a frame may have waited.
    static inline double longest = 0;

    // Runs the events until `until` holds.
    template<class Until>
    static void await(Until until)
    {
        while (!until()) {
            const double before = bench::threadCpuMs();
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            longest = std::max(longest, bench::threadCpuMs() - before);
        }
    }

    void sell()
    {
        const QString id = QStringLiteral("vendu%1").arg(sold);
        other->documents->doc(QStringLiteral("tenants/") + kOpsStoreTenant + QStringLiteral("/operations/") + id)
            .set(opsStoreDocument(sold++, zerya::now()));
    }
};

OpsStoredWorld& opsStoredWorld(int count)
{
    // Left to the end of the process: its widgets would outlive the application.
    static auto* worlds = new std::map<int, std::unique_ptr<OpsStoredWorld>>;
    std::unique_ptr<OpsStoredWorld>& world = (*worlds)[count];
    if (!world)
        world = std::make_unique<OpsStoredWorld>(count);
    return *world;
}

void opsStoreSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

struct OpsStoreTimes {
    double wall = 0;
    double cpu = 0;
    double figures = 0;
    double longest = 0;

    void report(benchmark::State& state) const
    {
        const double n = double(state.iterations());
        state.counters["wall_ms"] = wall / n;
        state.counters["ui_cpu_ms"] = cpu / n;
        if (longest > 0)
            state.counters["ui_longest_ms"] = longest;
        if (figures > 0)
            state.counters["figures_wall_ms"] = figures / n;
    }
};

void BM_OperationsScreenOnStoreFirstPaint(benchmark::State& state)
{
    OpsStoredWorld& world = opsStoredWorld(static_cast<int>(state.range(0)));
    OpsStoreTimes times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = bench::threadCpuMs();
        std::unique_ptr<ui::OperationsScreen> screen = world.open();
        OpsStoredWorld::await([&] { return world.ready(*screen, false); });
        screen->repaint();
        times.wall += double(timer.nsecsElapsed()) / 1e6;
        times.cpu += bench::threadCpuMs() - cpu;
        if (qEnvironmentVariableIsSet("ZERYA_BENCH_EACH"))
            qInfo("first paint %.1f ms", double(timer.nsecsElapsed()) / 1e6);
        OpsStoredWorld::await([&] { return world.ready(*screen, true); });
        times.figures += double(timer.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        screen.reset();
        test::drainEvents();
        state.ResumeTiming();
    }
    times.report(state);
    state.counters["first_ever_wall_ms"] = world.firstEverMs;
}
BENCHMARK(BM_OperationsScreenOnStoreFirstPaint)->Apply(opsStoreSizes)->Iterations(5);

// A step on the opened screen, from the user's gesture until the screen is
// ready again and repainted.
template<class Step, class Ready>
void opsStoreSteps(benchmark::State& state, Step step, Ready readyAfter)
{
    OpsStoredWorld& world = opsStoredWorld(static_cast<int>(state.range(0)));
    std::unique_ptr<ui::OperationsScreen> screen = world.open();
    OpsStoredWorld::await([&] { return world.ready(*screen, true); });
    OpsStoreTimes times;
    int i = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = bench::threadCpuMs();
        step(world, *screen, i);
        OpsStoredWorld::longest = bench::threadCpuMs() - cpu;
        OpsStoredWorld::await([&] { return readyAfter(world, *screen, i); });
        const double beforePaint = bench::threadCpuMs();
        screen->repaint();
        OpsStoredWorld::longest = std::max(OpsStoredWorld::longest, bench::threadCpuMs() - beforePaint);
        times.longest = std::max(times.longest, OpsStoredWorld::longest);
        times.wall += double(timer.nsecsElapsed()) / 1e6;
        times.cpu += bench::threadCpuMs() - cpu;
        if (qEnvironmentVariableIsSet("ZERYA_BENCH_EACH"))
            qInfo("step %d: wall %.1f ms, UI %.1f ms", i, double(timer.nsecsElapsed()) / 1e6,
                  bench::threadCpuMs() - cpu);
        ++i;
    }
    times.report(state);
    screen.reset();
    test::drainEvents();
}

bool opsStoreSettled(OpsStoredWorld& world, const ui::OperationsScreen& screen, int)
{
    return world.ready(screen, true);
}

void BM_OperationsScreenOnStoreChip(benchmark::State& state)
{
    const QStringList kinds{QStringLiteral("impaye"), QStringLiteral("tout"), QStringLiteral("sale"),
                            QStringLiteral("tout")};
    opsStoreSteps(
        state, [&](OpsStoredWorld&, ui::OperationsScreen& s, int i) { s.setKind(kinds.at(i % kinds.size())); },
        opsStoreSettled);
}
BENCHMARK(BM_OperationsScreenOnStoreChip)->Apply(opsStoreSizes)->Iterations(20);

// "Client numéro 9" typed one character at a time, from the empty field.
void BM_OperationsScreenOnStoreKeystroke(benchmark::State& state)
{
    const QString term = QStringLiteral("Client numéro 9");
    opsStoreSteps(
        state, [&](OpsStoredWorld&, ui::OperationsScreen& s, int i) { s.setSearch(term.left(i % term.size() + 1)); },
        opsStoreSettled);
}
BENCHMARK(BM_OperationsScreenOnStoreKeystroke)->Apply(opsStoreSizes)->Iterations(30);

// The whole year asked, then the last 30 days again: each until the list and
// its figures are in.
void BM_OperationsScreenOnStorePeriod(benchmark::State& state)
{
    opsStoreSteps(
        state,
        [](OpsStoredWorld& world, ui::OperationsScreen& s, int i) {
            const QDateTime now = zerya::now();
            s.setRange(i % 2 ? now.addDays(-30) : world.end.addDays(-366), now);
        },
        opsStoreSettled);
}
BENCHMARK(BM_OperationsScreenOnStorePeriod)->Apply(opsStoreSizes)->Iterations(6);

// A sale written on another device until its row is in the open list.
void BM_OperationsScreenOnStoreNewSale(benchmark::State& state)
{
    opsStoreSteps(
        state, [](OpsStoredWorld& world, ui::OperationsScreen&, int) { world.sell(); },
        [](OpsStoredWorld& world, const ui::OperationsScreen& s, int) {
            if (!world.ready(s, true) || s.model().rowCount() == 0)
                return false;
            return s.model().shownAt(0).id == QStringLiteral("vendu%1").arg(world.sold - 1);
        });
}
BENCHMARK(BM_OperationsScreenOnStoreNewSale)->Apply(opsStoreSizes)->Iterations(10);

} // namespace
