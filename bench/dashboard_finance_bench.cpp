// The dashboard's finance block over a year of 10 000 and 100 000 operations
// in three currencies (USD, CDF, EUR), one in five still owing money: applying a
// new list of the year, from the snapshot handed to the block until its
// figures, chart, tables and debtors are laid out; and changing the chart's
// series. Counters: wall_ms, what the user waits per step (the aggregation
// on the thread pool included); ui_cpu_ms, the UI thread's CPU time per step
// (the aggregation is not counted); paint_ms, the
// block drawn once more; debtors, the debtors table's rows. Goal: under 16 ms
// of UI-thread time per step. settle_ms: of it, the events after the
// figures are in (layout, the frame's paint, what was replaced deleted).
//
// The block reads no cash-book entry: a year's expenses are not among its
// inputs, so the year here holds operations only.
//
// Those two steps hand the block a whole year: the device's own working-out,
// which a year past the live read's cap now takes only where the server
// keeps no figures.
//
// The first paint reads the year from the embedded store as the dashboard
// does (its live query, and the workspace's server's figures kept by day):
// from the block's creation to its first figures painted (wall_ms,
// ui_cpu_ms), to the figures of the whole year when the first snapshot was
// capped (whole_wall_ms; with the server, the first page of the debtors in).
// BM_FinanceFirstPaintOnDevice is the same without the server: the year read
// whole and worked out on the device.
// BM_FinanceServer*: with the block open on the store and the server, a sale
// paid in full recorded until the block shows the year with it; a series
// chosen; a period chosen (a call to the server each time); the debtors
// table's end scrolled to until their next page is in (a few iterations:
// there are that many pages).
// book_read_ms: the server's first reading of the workspace's operations
// for these figures, done once as it starts (the debts' book's reading is
// let finish before any step is timed, as at a dashboard opened later).
// Run: dashboard_finance_bench --benchmark_filter=BM_Finance

#include "bench/first_paint.h"
#include "bench/thread_cpu.h"
#include "dashboard/ui/finance_section.h"
#include "operations/data/operation_repository.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/local/document_server.h"
#include "platform/settings/app_settings.h"
#include "server/embedded_server.h"
#include "tests/fixtures/cloud_fixture.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTableView>

#include <map>
#include <memory>

using namespace zerya;

namespace {

// One operation in this many still owes money.
constexpr int kDfbDebtorEvery = 5;

data::OperationsLues dfbYear(int operations, int variante)
{
    const int year = QDate::currentDate().year();
    const QStringList devises{QStringLiteral("USD"), QStringLiteral("CDF"), QStringLiteral("EUR")};
    const QDateTime start(QDate(year, 1, 1), QTime(0, 0));
    data::OperationsLues out;
    out.operations.reserve(operations);
    // A year whatever the size: the operations closer together as there are more.
    const qint64 step = qint64(365) * 86400 / operations;
    for (int i = operations - 1; i >= 0; --i) { // newest first
        models::FieldOperation op;
        op.id = QStringLiteral("op%1").arg(i);
        op.kind = models::OperationKind(i % 3);
        op.createdAt = start.addSecs(qint64(i) * step);
        op.idSuc = QStringLiteral("Suc %1").arg(i % 12);
        op.contactName = QStringLiteral("Client %1").arg(i % 700);
        op.phone = QStringLiteral("+24381%1").arg(i, 7, 10, QLatin1Char('0'));
        const QString d = devises.at((i + variante) % 3);
        op.devise = d;
        for (int l = 0; l < 2; ++l) {
            models::OperationLine line;
            line.name = QStringLiteral("Produit %1").arg((i * 7 + l * 13 + variante) % 120);
            line.devise = d;
            line.pv = 5 + (i * 31 + l) % 200;
            line.qte = 1 + (i + l) % 4;
            op.lines << line;
        }
        double total = 0;
        for (const models::OperationLine& line : op.lines)
            total += line.pv * double(line.qte);
        models::OperationPayment pay;
        pay.devise = d;
        pay.amount = i % kDfbDebtorEvery == 0 ? total / 2 : total;
        op.payments << pay;
        if (i % 10 == 0)
            op.dueDate = op.createdAt.addDays(30);
        out.operations << op;
    }
    return out;
}

struct DfbWorld {
    test::CloudFixture cloud;
    data::OperationsLues years[2];
    int next = 0;
    double settleMs = 0; // of the UI thread's time, the events after the figures are shown (layout, paint)
    double wallMs = 0;   // what the user waited for the steps timed since it was last cleared
    std::unique_ptr<QScrollArea> area;
    dashboard::FinanceSection* section = nullptr;

    explicit DfbWorld(int operations)
        : years{dfbYear(operations, 0), dfbYear(operations, 1)}
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
        area = std::make_unique<QScrollArea>();
        area->setWidgetResizable(true);
        const int year = QDate::currentDate().year();
        section = new dashboard::FinanceSection(QStringLiteral("t1"), QDateTime(QDate(year, 1, 1), QTime(0, 0)),
                                                QDateTime(QDate(year, 12, 31), QTime(23, 59, 59)), nullptr,
                                                cloud.documents());
        area->setWidget(section);
        area->resize(1400, 900);
        area->show();
        // The empty store's own first snapshot, before the bench's lists.
        while (!section->hasSnapshot())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        apply();
    }

    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        // What a step replaced is deleted on the UI thread too.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs `step` and waits for the figures it asks for; the UI thread's CPU time.
    template<class F>
    double timed(F step)
    {
        bool done = false;
        const QMetaObject::Connection c = QObject::connect(section, &dashboard::FinanceSection::figuresChanged,
                                                           [&done] { done = true; });
        QElapsedTimer clock;
        clock.start();
        const double start = bench::threadCpuMs();
        step();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QObject::disconnect(c);
        const double figures = bench::threadCpuMs();
        settle();
        settleMs += bench::threadCpuMs() - figures;
        wallMs += double(clock.nsecsElapsed()) / 1e6;
        return bench::threadCpuMs() - start;
    }

    double apply()
    {
        next = 1 - next;
        return timed([this] { section->apply(years[next]); });
    }
};

// One world per size, left to the end of the process: its widgets would
// outlive the application. Only the last size asked for stays shown.
DfbWorld& dfbWorld(int operations)
{
    static auto* worlds = new std::map<int, std::unique_ptr<DfbWorld>>;
    for (auto& [size, other] : *worlds)
        if (size != operations)
            other->area->hide();
    std::unique_ptr<DfbWorld>& world = (*worlds)[operations];
    if (!world)
        world = std::make_unique<DfbWorld>(operations);
    world->area->show();
    world->settle();
    return *world;
}

double dfbPaint(DfbWorld& w)
{
    const double before = bench::threadCpuMs();
    const QPixmap drawn = w.area->grab();
    benchmark::DoNotOptimize(drawn.cacheKey());
    return bench::threadCpuMs() - before;
}

void BM_FinanceApplyYear(benchmark::State& state)
{
    DfbWorld& w = dfbWorld(int(state.range(0)));
    w.settleMs = 0;
    w.wallMs = 0;
    double cpu = 0;
    double paint = 0;
    for (auto _ : state) {
        cpu += w.apply();
        paint += dfbPaint(w);
    }
    const auto* debtors = w.section->findChild<QTableView*>(QStringLiteral("financeDebtors"));
    state.counters["settle_ms"] = w.settleMs / double(state.iterations());
    state.counters["wall_ms"] = w.wallMs / double(state.iterations());
    state.counters["debtors"] = debtors ? double(debtors->model()->rowCount()) : 0;
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["paint_ms"] = benchmark::Counter(paint, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FinanceApplyYear)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_FinanceChangeSerie(benchmark::State& state)
{
    DfbWorld& w = dfbWorld(int(state.range(0)));
    w.settleMs = 0;
    w.wallMs = 0;
    bool produit = false;
    double cpu = 0;
    for (auto _ : state) {
        produit = !produit;
        cpu += w.timed([&] {
            w.section->setSerie(produit ? dashboard::finance::Serie::produit : dashboard::finance::Serie::creances);
        });
    }
    state.counters["settle_ms"] = w.settleMs / double(state.iterations());
    state.counters["wall_ms"] = w.wallMs / double(state.iterations());
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FinanceChangeSerie)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(20);

// An operation as a sale records it in the store.
QVariantMap dfbStored(const models::FieldOperation& op)
{
    QVariantList lines;
    for (const models::OperationLine& line : op.lines)
        lines << line.toMap();
    QVariantList payments;
    for (const models::OperationPayment& pay : op.payments)
        payments << QVariantMap{{"amount", pay.amount}, {"devise", pay.devise}, {"at", op.createdAt}};
    QVariantMap out{{"kind", models::toText(op.kind)}, {"createdAt", op.createdAt}, {"idSuc", op.idSuc},
                    {"contactName", op.contactName}, {"phone", op.phone}, {"devise", op.devise},
                    {"lines", lines}, {"payments", payments}};
    if (op.dueDate)
        out.insert("dueDate", *op.dueDate);
    return out;
}

// The year written into the embedded store, the workspace's server started
// on it, then the block opened on them.
struct DfbStoreWorld {
    test::CloudFixture cloud;
    std::unique_ptr<server::EmbeddedServer> server;
    qsizetype yearCount = 0; // the operations of the year the last block counted
    qsizetype debtors = 0;   // of the year, as written
    double bookReadMs = 0;
    int written = 0;
    std::unique_ptr<QScrollArea> kept; // the block the steps are timed on

    explicit DfbStoreWorld(int operations)
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        QList<cloud::Write> writes;
        writes.reserve(operations);
        for (const models::FieldOperation& op : dfbYear(operations, 0).operations) {
            writes << cloud::Write{cloud::WriteKind::Set, QStringLiteral("tenants/t1/operations/") + op.id, dfbStored(op)};
            debtors += op.remainingByCurrency().isEmpty() ? 0 : 1;
        }
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commitUnbounded(writes); });
        server = server::EmbeddedServer::start(cloud.backend);
        // The server reads the operations once as it starts, before anyone
        // opens the dashboard: the first call waits for the rest of it. The
        // debts' book reads them too, in slices between the requests: it is
        // done before the dashboard is timed.
        const data::CallableClient client(server->url(), cloud.auth());
        QElapsedTimer clock;
        clock.start();
        const int year = QDate::currentDate().year();
        const qint64 from = QDateTime(QDate(year, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
        test::await(client.call(QStringLiteral("chiffresFinance"),
                                {{"de", from}, {"a", from}, {"periodeDebut", from}, {"periodeFin", from}}));
        bookReadMs = double(clock.nsecsElapsed()) / 1e6;
        test::await(client.call(QStringLiteral("listDebts"), {{"limite", 1}}));
        // The store's first query of the year after the server's reading.
        test::await(data::OperationRepository(QStringLiteral("t1"), cloud.documents())
                        .fetchPeriod(QDateTime(QDate(year, 12, 1), QTime(0, 0)),
                                     QDateTime(QDate(year, 12, 31), QTime(23, 59, 59))));
    }

    std::unique_ptr<QScrollArea> open(bool withServer = true)
    {
        auto area = std::make_unique<QScrollArea>();
        area->setWidgetResizable(true);
        const int year = QDate::currentDate().year();
        area->setWidget(new dashboard::FinanceSection(
            QStringLiteral("t1"), QDateTime(QDate(year, 1, 1), QTime(0, 0)),
            QDateTime(QDate(year, 12, 31), QTime(23, 59, 59)), nullptr, cloud.documents(),
            withServer ? data::CallableClient(server->url(), cloud.auth()) : data::CallableClient()));
        area->resize(1400, 900);
        area->show();
        return area;
    }

    dashboard::FinanceSection* section() const { return static_cast<dashboard::FinanceSection*>(kept->widget()); }
    qsizetype debtorRows() const
    {
        return section()->findChild<QTableView*>(QStringLiteral("financeDebtors"))->model()->rowCount();
    }

    // The block the steps are timed on, its whole year in.
    void openKept()
    {
        if (kept)
            return;
        kept = open();
        while (!(section()->hasSnapshot() && !section()->capped()))
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
};

DfbStoreWorld& dfbStoreWorld(int operations)
{
    // Left to the end of the process, as the other worlds.
    static auto* worlds = new std::map<int, std::unique_ptr<DfbStoreWorld>>;
    for (auto& [size, other] : *worlds)
        if (size != operations && other->kept)
            other->kept->hide();
    std::unique_ptr<DfbStoreWorld>& world = (*worlds)[operations];
    if (!world)
        world = std::make_unique<DfbStoreWorld>(operations);
    return *world;
}

void dfbFirstPaint(benchmark::State& state, bool withServer)
{
    const int operations = int(state.range(0));
    DfbWorld& shown = dfbWorld(operations); // the other blocks hidden
    shown.area->hide();
    DfbStoreWorld& w = dfbStoreWorld(operations);
    if (w.kept)
        w.kept->hide();
    // Figures with the year's operations in, and the whole year once the first were capped.
    QHash<const QScrollArea*, int> changes;
    QSet<const QScrollArea*> wholeIn;
    QElapsedTimer clock;
    double whole = 0;
    double shownDebtors = 0;
    int capped = 0;
    bench::timeFirstPaints(
        state,
        [&] {
            clock.start();
            auto area = w.open(withServer);
            auto* section = static_cast<dashboard::FinanceSection*>(area->widget());
            QObject::connect(section, &dashboard::FinanceSection::figuresChanged, area.get(),
                             [&changes, &wholeIn, a = area.get(), section] {
                                 if (section->hasSnapshot() && section->figures().yearCount > 0) {
                                     ++changes[a];
                                     if (!section->capped())
                                         wholeIn.insert(a);
                                 }
                             });
            return area;
        },
        [&changes](const QScrollArea& area) { return changes.value(&area) > 0; },
        [&](const QScrollArea& area) {
            const auto* section = static_cast<const dashboard::FinanceSection*>(area.widget());
            capped += section->capped() ? 1 : 0;
            while (!wholeIn.contains(&area))
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            whole += double(clock.nsecsElapsed()) / 1e6;
            shownDebtors += double(section->findChild<QTableView*>(QStringLiteral("financeDebtors"))->model()->rowCount());
            w.yearCount = section->figures().yearCount;
            changes.remove(&area);
            wholeIn.remove(&area);
        });
    state.counters["whole_wall_ms"] = whole / double(state.iterations());
    state.counters["debtors_shown"] = shownDebtors / double(state.iterations());
    state.counters["debtors"] = double(w.debtors);
    state.counters["capped"] = double(capped) / double(state.iterations());
    state.counters["year_count"] = double(w.yearCount);
    state.counters["book_read_ms"] = w.bookReadMs;
}

void BM_FinanceFirstPaint(benchmark::State& state)
{
    dfbFirstPaint(state, true);
}
BENCHMARK(BM_FinanceFirstPaint)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FinanceFirstPaintOnDevice(benchmark::State& state)
{
    dfbFirstPaint(state, false);
}
BENCHMARK(BM_FinanceFirstPaintOnDevice)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Runs `step` on the kept block and waits until `shown` says its figures are in:
// wall and UI thread CPU per step.
template<class Step, class Shown>
void dfbServerSteps(benchmark::State& state, DfbStoreWorld& w, Step step, Shown shown)
{
    w.openKept();
    w.kept->show();
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        // The block laid out as it shows, before the step.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        bool changed = false;
        const QMetaObject::Connection c = QObject::connect(w.section(), &dashboard::FinanceSection::figuresChanged,
                                                           [&changed] { changed = true; });
        QElapsedTimer clock;
        clock.start();
        const double start = bench::threadCpuMs();
        step();
        while (!(changed && shown()))
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        w.kept->repaint();
        cpu += bench::threadCpuMs() - start;
        wall += double(clock.nsecsElapsed()) / 1e6;
        QObject::disconnect(c);
    }
    state.counters["ui_cpu_ms"] = cpu / double(state.iterations());
    state.counters["wall_ms"] = wall / double(state.iterations());
}

void BM_FinanceServerNewSale(benchmark::State& state)
{
    DfbStoreWorld& w = dfbStoreWorld(int(state.range(0)));
    w.openKept();
    qsizetype expected = 0;
    dfbServerSteps(
        state, w,
        [&] {
            // A sale paid in full today, as the sale function records it.
            models::FieldOperation op = dfbYear(10, 0).operations.last();
            op.id = QStringLiteral("late%1").arg(++w.written);
            op.createdAt = QDateTime::currentDateTime().addSecs(-60);
            op.payments.first().amount = op.totalsByCurrency().value(op.devise);
            expected = w.section()->figures().yearCount + 1;
            const QString path = QStringLiteral("tenants/t1/operations/") + op.id;
            w.cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
                b.documents().commit({cloud::Write{cloud::WriteKind::Set, path, dfbStored(op)}});
            });
        },
        [&] { return w.section()->figures().yearCount == expected && !w.section()->capped(); });
}
BENCHMARK(BM_FinanceServerNewSale)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FinanceServerChangeSerie(benchmark::State& state)
{
    DfbStoreWorld& w = dfbStoreWorld(int(state.range(0)));
    bool produit = false;
    dfbServerSteps(
        state, w,
        [&] {
            produit = !produit;
            w.section()->setSerie(produit ? dashboard::finance::Serie::produit : dashboard::finance::Serie::creances);
        },
        [] { return true; });
}
BENCHMARK(BM_FinanceServerChangeSerie)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_FinanceServerChangePeriod(benchmark::State& state)
{
    DfbStoreWorld& w = dfbStoreWorld(int(state.range(0)));
    const int year = QDate::currentDate().year();
    bool april = false;
    dfbServerSteps(
        state, w,
        [&] {
            april = !april;
            w.section()->setPeriod(QDateTime(QDate(year, april ? 4 : 1, 1), QTime(0, 0)),
                                   QDateTime(QDate(year, april ? 4 : 12, april ? 30 : 31), QTime(23, 59, 59)));
        },
        [] { return true; });
}
BENCHMARK(BM_FinanceServerChangePeriod)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_FinanceServerDebtorsScroll(benchmark::State& state)
{
    DfbStoreWorld& w = dfbStoreWorld(int(state.range(0)));
    w.openKept();
    auto* bar = w.kept->verticalScrollBar();
    qsizetype before = 0;
    dfbServerSteps(
        state, w,
        [&] {
            before = w.debtorRows();
            bar->setValue(bar->maximum());
        },
        [&] { return w.debtorRows() > before; });
    state.counters["debtors_shown"] = double(w.debtorRows());
    bar->setValue(0);
}
BENCHMARK(BM_FinanceServerDebtorsScroll)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
