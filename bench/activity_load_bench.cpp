// The activity screen's first load of a busy month on the embedded backend:
// a cashier who keeps the stock of his branch, 2 000 operations of the
// month in three currencies, 500 cash entries of today, 300 stock levels
// with 300 agents' allocations, and workspace targets for the three periods.
//
// Each block is timed apart from its reads. apply_ms: the UI thread's CPU
// time of the block's redraw with its data (from the moment it empties its
// layout to its signal); settle_ms: the events after it (layout, deletions);
// paint_ms: the window's frame drawn once, the block scrolled to the top
// of the list (the targets: their column drawn whole); ui_cpu_ms: the three together, the
// figure to keep under 16 ms. BM_ActivityFirstLoad opens the whole screen
// each time and times every block's redraw inside the real load (the
// `_max` counters keep the worst one, the first load with cold caches
// included); load_ui_ms is all the UI thread did from the screen's creation
// to the end of its loads (the reads' decoding included), wall_ms the same
// by the wall clock; operations_shown: the agent's query keeps the newest
// 1 500, so the collections' own benchmark hands them the whole month. The
// first load runs twice: its sales results counted here from the embedded
// backend's documents (/0), and measured by the fake functions server (/1);
// then over a month of 8 300 operations, a year of 100 000's (/0/8300).

#include "activity/ui/cash_section.h"
#include "activity/ui/collections_section.h"
#include "activity/ui/my_performance_screen.h"
#include "activity/ui/period_targets_block.h"
#include "activity/ui/stock_section.h"
#include "cash/data/cash_repository.h"
#include "bench/thread_cpu.h"
#include "common/theme/zerya_theme.h"
#include "operations/data/operation_repository.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/local/document_server.h"
#include "platform/cloud/local/local_backend.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <memory>

using namespace zerya;

namespace {

constexpr int albOperations = 2000;
constexpr int albCashEntries = 500;
constexpr int albLevels = 300;
constexpr int albAgents = 5;
constexpr int albSharesPerAgent = 60;
constexpr int albProducts = 12;

const QString albTenant = QStringLiteral("t1");
const QString albUid = QStringLiteral("u1");
const QString albCashCity = QStringLiteral("Kinshasa");
const QString albCityId = QStringLiteral("kin");

void albWaitFor(const std::function<bool()>& condition)
{
    while (!condition())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void albAwait(QCoro::Task<void> task)
{
    bool done = false;
    QObject context;
    QCoro::connect(std::move(task), &context, [&done] { done = true; });
    albWaitFor([&done] { return done; });
}

// The events a redraw left behind: layout requests, then the widgets it replaced.
double albSettle()
{
    const double start = bench::threadCpuMs();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return bench::threadCpuMs() - start;
}

double albPaint(QWidget* w)
{
    const double start = bench::threadCpuMs();
    const QPixmap drawn = w->grab();
    benchmark::DoNotOptimize(drawn.cacheKey());
    return bench::threadCpuMs() - start;
}

// The frame the user sees with the block at the top of the list.
double albFrame(QWidget* window, QWidget* block)
{
    if (auto* list = window->findChild<QScrollArea*>(QStringLiteral("activityList"))) {
        list->verticalScrollBar()->setValue(block->mapTo(list->widget(), QPoint(0, 0)).y());
        albSettle();
    }
    return albPaint(window);
}

// One block's redraws: each empties the block's layout first (the block
// loses a child at once), or, for a block that keeps its widgets, hides its
// spinner first (`spinner`), and ends on the block's signal.
class AlbRedraws : public QObject {
public:
    explicit AlbRedraws(QObject* block, QObject* spinner = nullptr) : m_spinner(spinner)
    {
        block->installEventFilter(this);
        if (spinner)
            spinner->installEventFilter(this);
    }

    // The redraw ended; it counts when it showed data.
    void ended(bool counted)
    {
        if (m_start >= 0 && counted) {
            last = bench::threadCpuMs() - m_start;
            total += last;
            worst = std::max(worst, last);
            ++count;
        }
        m_start = -1;
    }
    void reset()
    {
        last = total = worst = 0;
        count = 0;
        m_start = -1;
    }
    double mean() const { return count ? total / count : 0; }

    double last = 0;
    double total = 0;
    double worst = 0;
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type starts = watched == m_spinner ? QEvent::Hide : QEvent::ChildRemoved;
        if (event->type() == starts && m_start < 0)
            m_start = bench::threadCpuMs();
        return false;
    }

private:
    QObject* m_spinner = nullptr;
    double m_start = -1;
};

class AlbStore {
public:
    explicit AlbStore(test::CloudFixture& cloud) : m_cloud(cloud) {}
    ~AlbStore() { flush(); }

    void put(const QString& path, const QVariantMap& data)
    {
        m_writes << cloud::Write{cloud::WriteKind::Set, QStringLiteral("tenants/%1/").arg(albTenant) + path, data};
        if (m_writes.size() >= 400)
            flush();
    }
    void flush()
    {
        if (m_writes.isEmpty())
            return;
        const QList<cloud::Write> writes = std::exchange(m_writes, {});
        m_cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commitUnbounded(writes); });
    }

private:
    test::CloudFixture& m_cloud;
    QList<cloud::Write> m_writes;
};

void albSeed(test::CloudFixture& cloud, int operations)
{
    AlbStore store(cloud);
    const QStringList devises{QStringLiteral("USD"), QStringLiteral("CDF"), QStringLiteral("EUR")};
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime monthStart(QDate(now.date().year(), now.date().month(), 1), QTime(0, 0));
    const QDateTime dayStart(now.date(), QTime(0, 0));

    // The month's operations, spread from the 1st to a minute ago.
    const qint64 monthSpan = std::max<qint64>(monthStart.secsTo(now) - 60, operations);
    for (int i = 0; i < operations; ++i) {
        const QString devise = devises.at(i % 3);
        QVariantList lines;
        double total = 0;
        for (int l = 0; l < 1 + i % 3; ++l) {
            const int p = (i * 5 + l * 7) % albProducts;
            models::OperationLine line;
            line.productId = QStringLiteral("p%1").arg(p);
            line.name = QStringLiteral("Produit %1").arg(p);
            line.nature = p == albProducts - 1 ? QStringLiteral("service") : QStringLiteral("produit");
            line.devise = devise;
            line.pv = 5 + (i * 31 + l) % 200;
            line.qte = 1 + (i + l) % 4;
            total += line.pv * double(line.qte);
            lines << line.toMap();
        }
        const QDateTime at = monthStart.addSecs(monthSpan * i / operations);
        const double paid = i % 4 == 0 ? total / 2 : total;
        store.put(QStringLiteral("operations/op%1").arg(i),
                  {{"userUid", albUid},
                   {"userName", "Awa Mbuyi"},
                   {"kind", i % 5 == 0 ? "demo" : "vente"},
                   {"city", albCashCity},
                   {"contactName", QStringLiteral("Client %1").arg(i % 400)},
                   {"phone", QStringLiteral("+24381%1").arg(i, 7, 10, QLatin1Char('0'))},
                   {"devise", devise},
                   {"createdAt", at.toUTC()},
                   {"lines", lines},
                   {"payments", QVariantList{QVariantMap{{"amount", paid}, {"devise", devise}, {"at", at.toUTC()}}}}});
    }

    // Today's cash of the branch, from midnight to a minute ago.
    const qint64 daySpan = std::max<qint64>(dayStart.secsTo(now) - 60, albCashEntries);
    for (int i = 0; i < albCashEntries; ++i) {
        const QString devise = devises.at(i % 3);
        const bool income = i % 4 != 0;
        const double amount = 10 + (i * 17) % 900;
        store.put(QStringLiteral("cashEntries/c%1").arg(i), {{"kind", income ? "entree" : "depense"},
                                                             {"city", albCashCity},
                                                             {"amountIn", income ? amount : 0.0},
                                                             {"deviseIn", income ? devise : QString()},
                                                             {"amountOut", income ? 0.0 : amount},
                                                             {"deviseOut", income ? QString() : devise},
                                                             {"mode", 1 + i % 3},
                                                             {"byUid", albUid},
                                                             {"at", dayStart.addSecs(daySpan * i / albCashEntries).toUTC()}});
    }

    // The branch's levels, and five agents (the cashier among them) holding
    // sixty products each.
    for (int i = 0; i < albLevels; ++i)
        store.put(QStringLiteral("stockLevels/kin_s%1").arg(i), {{"cityId", albCityId},
                                                                 {"productId", QStringLiteral("s%1").arg(i)},
                                                                 {"productName", QStringLiteral("Article %1").arg(i)},
                                                                 {"qte", 50 + i % 40}});
    for (int a = 0; a < albAgents; ++a) {
        const QString uid = a == 0 ? albUid : QStringLiteral("agent%1").arg(a);
        for (int k = 0; k < albSharesPerAgent; ++k) {
            const int product = (a * albSharesPerAgent + k) % albLevels;
            store.put(QStringLiteral("stockAgents/kin_%1_s%2").arg(uid).arg(product),
                      {{"cityId", albCityId},
                       {"uid", uid},
                       {"userName", a == 0 ? QStringLiteral("Awa Mbuyi") : QStringLiteral("Agent %1").arg(a)},
                       {"productId", QStringLiteral("s%1").arg(product)},
                       {"productName", QStringLiteral("Article %1").arg(product)},
                       {"qte", 1 + k % 6}});
        }
    }
    // And the cashier's own sales stock, for the collections' "Reste en stock".
    for (int p = 0; p < albProducts; ++p)
        store.put(QStringLiteral("stockAgents/kin_%1_p%2").arg(albUid).arg(p),
                  {{"cityId", albCityId},
                   {"uid", albUid},
                   {"userName", "Awa Mbuyi"},
                   {"productId", QStringLiteral("p%1").arg(p)},
                   {"productName", QStringLiteral("Produit %1").arg(p)},
                   {"qte", 3 + p}});

    store.put(QStringLiteral("automations/targets"),
              {{"jour", QVariantMap{{"visites", 8}, {"demos", 3}, {"ventes", 4}}},
               {"semaine", QVariantMap{{"visites", 40}, {"demos", 15}, {"ventes", 20}}},
               {"mois", QVariantMap{{"visites", 160}, {"demos", 60}, {"ventes", 80}}}});
}

models::AppUser albCashier()
{
    models::AppUser user(albUid, QStringLiteral("Awa Mbuyi"), QStringLiteral("awa@example.test"), albTenant,
                         QStringLiteral("agent"));
    user.cashCities = {albCashCity};
    user.cityId = albCityId;
    user.canManageStock = true;
    return user;
}

// The cloud's measure of each range asked: the cashier's counts and takings.
test::FakeFunctionsServer::Reply albSalesResults(const test::FakeFunctionsServer::Request& request)
{
    QVariantMap results;
    int n = 0;
    for (const QVariant& range : request.data.toMap().value(QStringLiteral("ranges")).toList()) {
        ++n;
        const QVariantMap entry{{"uid", albUid},
                                {"name", "Awa Mbuyi"},
                                {"counts", QVariantMap{{"visites", 40 * n}, {"demos", 12 * n}, {"ventes", 30 * n}}},
                                {"encaisse", QVariantMap{{"USD", 1250.5 * n}, {"CDF", 90000.0 * n}}}};
        results.insert(range.toMap().value(QStringLiteral("key")).toString(), QVariantList{entry});
    }
    return test::FakeFunctionsServer::Reply::ok(QVariantMap{{"results", results}});
}

struct AlbWorld {
    test::CloudFixture cloud;
    test::FakeFunctionsServer functions;
    std::unique_ptr<QWidget> window;
    QVBoxLayout* windowLayout = nullptr;
    int operations;

    explicit AlbWorld(int operations = albOperations)
        : operations(operations)
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
        functions.on(QStringLiteral("salesResults"), albSalesResults);
        albSeed(cloud, operations);
        window = std::make_unique<QWidget>();
        windowLayout = new QVBoxLayout(window.get());
        windowLayout->setContentsMargins(0, 0, 0, 0);
        window->resize(1400, 900);
        window->show();
    }
};

// One world per month's size, left to the end of the process: its widgets
// would outlive the application.
AlbWorld& albWorld(int operations = albOperations)
{
    static auto* worlds = new std::map<int, std::unique_ptr<AlbWorld>>;
    std::unique_ptr<AlbWorld>& world = (*worlds)[operations];
    if (!world)
        world = std::make_unique<AlbWorld>(operations);
    return *world;
}

struct AlbFirstLoad {
    ui::MyPerformanceScreen* screen = nullptr;
    double loadUi = 0;
    double wall = 0;
    double settle = 0;
    double paint = 0;
    AlbRedraws* operations = nullptr;
    AlbRedraws* targets = nullptr;
    AlbRedraws* cash = nullptr;
    AlbRedraws* stock = nullptr;
};

// Opens the screen and waits for all its blocks; the timers are parented
// to the screen's blocks and live as long as they do.
AlbFirstLoad albOpen(AlbWorld& w, bool measuredByTheCloud = false)
{
    AlbFirstLoad out;
    ui::MyPerformanceScreen::Deps deps;
    deps.signedIn = albCashier();
    deps.documents = w.cloud.documents();
    if (measuredByTheCloud)
        deps.client = data::CallableClient(w.functions.url(), nullptr);
    const double start = bench::threadCpuMs();
    QElapsedTimer wall;
    wall.start();
    // The constructor starts the load; its first replies arrive through the
    // event loop, after the timers below are in place.
    auto* screen = new ui::MyPerformanceScreen(std::move(deps), w.window.get());
    out.screen = screen;
    ui::CollectionsSection* collections = screen->collections();
    ui::CashSection* cash = screen->cashSection();
    ui::StockSection* stock = screen->stockSection();
    auto* targetsBox = screen->findChild<QWidget*>(QStringLiteral("activityTargets"));
    if (!collections || !cash || !stock || !targetsBox)
        qFatal("activity_load_bench: the cash and stock sections are missing");
    out.operations = new AlbRedraws(collections);
    out.operations->setParent(collections);
    out.targets = new AlbRedraws(targetsBox);
    out.targets->setParent(targetsBox);
    // The cash block keeps its widgets: its redraw starts as its spinner goes.
    out.cash = new AlbRedraws(cash, cash->findChild<QWidget*>(QStringLiteral("activitySectionLoader")));
    out.cash->setParent(cash);
    out.stock = new AlbRedraws(stock);
    out.stock->setParent(stock);
    AlbRedraws* ops = out.operations;
    AlbRedraws* tg = out.targets;
    AlbRedraws* cs = out.cash;
    AlbRedraws* st = out.stock;
    QObject::connect(collections, &ui::CollectionsSection::changed, ops,
                     [ops, collections] { ops->ended(!collections->enChargement() && !collections->echec()); });
    QObject::connect(screen, &ui::MyPerformanceScreen::redrawn, tg,
                     [tg, screen] { tg->ended(!screen->targetsLoading() && !screen->targetsFailed()); });
    QObject::connect(cash, &ui::CashSection::changed, cs,
                     [cs, cash] { cs->ended(!cash->enChargement() && !cash->echec()); });
    QObject::connect(stock, &ui::StockSection::changed, st,
                     [st, stock] { st->ended(!stock->enChargement() && !stock->echec()); });
    bool loaded = false;
    QObject::connect(screen, &ui::MyPerformanceScreen::loaded, screen, [&loaded] { loaded = true; });
    w.windowLayout->addWidget(screen);
    screen->show();
    albWaitFor([&loaded] { return loaded; });
    out.loadUi = bench::threadCpuMs() - start;
    out.wall = double(wall.elapsed());
    out.settle = albSettle();
    out.paint = albPaint(w.window.get());
    // The agent's query keeps the newest of a month busier than its cap.
    const qsizetype shown = std::min<qsizetype>(w.operations, data::OperationRepository::kAgentLimit);
    if (screen->operations().size() != shown || cash->entreesDuJour().size() != albCashEntries
        || stock->levels().size() != albLevels || screen->targetsFailed() || !screen->targets().isActive())
        qFatal("activity_load_bench: the month was not read whole (%lld operations, %lld entries, %lld levels)",
               qlonglong(screen->operations().size()), qlonglong(cash->entreesDuJour().size()),
               qlonglong(stock->levels().size()));
    return out;
}

AlbFirstLoad& albLoaded()
{
    static AlbFirstLoad loaded = albOpen(albWorld());
    return loaded;
}

// The whole month as the collections would get it without the query's cap.
const QList<models::FieldOperation>& albMonth()
{
    static const QList<models::FieldOperation> month = [] {
        const data::OperationRepository repo(albTenant, albWorld().cloud.documents());
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime monthStart(QDate(now.date().year(), now.date().month(), 1), QTime(0, 0));
        std::optional<data::OperationsLues> read;
        QObject context;
        QCoro::connect(repo.fetchPeriod(monthStart, now), &context,
                       [&read](const data::OperationsLues& got) { read = got; });
        albWaitFor([&read] { return read.has_value(); });
        QList<models::FieldOperation> newestFirst = read->operations;
        std::reverse(newestFirst.begin(), newestFirst.end());
        if (newestFirst.size() != albOperations)
            qFatal("activity_load_bench: %lld operations in the month", qlonglong(newestFirst.size()));
        return newestFirst;
    }();
    return month;
}

void albCounters(benchmark::State& state, double apply, double settle, double paint)
{
    const auto avg = [](double v) { return benchmark::Counter(v, benchmark::Counter::kAvgIterations); };
    state.counters["apply_ms"] = avg(apply);
    state.counters["settle_ms"] = avg(settle);
    state.counters["paint_ms"] = avg(paint);
    state.counters["ui_cpu_ms"] = avg(apply + settle + paint);
}

void BM_ActivityFirstLoad(benchmark::State& state)
{
    AlbWorld& w = albWorld(static_cast<int>(state.range(1)));
    double loadUi = 0, wall = 0, settle = 0, paint = 0;
    double ops = 0, targets = 0, cash = 0, stock = 0;
    double opsMax = 0, targetsMax = 0, cashMax = 0, stockMax = 0;
    double shown = 0;
    const bool measuredByTheCloud = state.range(0) == 1;
    const int callsBefore = w.functions.callCount(QStringLiteral("salesResults"));
    for (auto _ : state) {
        AlbFirstLoad l = albOpen(w, measuredByTheCloud);
        loadUi += l.loadUi;
        wall += l.wall;
        settle += l.settle;
        paint += l.paint;
        ops += l.operations->mean();
        targets += l.targets->mean();
        cash += l.cash->mean();
        stock += l.stock->mean();
        opsMax = std::max(opsMax, l.operations->worst);
        targetsMax = std::max(targetsMax, l.targets->worst);
        cashMax = std::max(cashMax, l.cash->worst);
        stockMax = std::max(stockMax, l.stock->worst);
        shown = double(l.screen->operations().size());
        delete l.screen;
        albSettle();
    }
    const auto avg = [](double v) { return benchmark::Counter(v, benchmark::Counter::kAvgIterations); };
    state.counters["load_ui_ms"] = avg(loadUi);
    state.counters["wall_ms"] = avg(wall);
    state.counters["settle_ms"] = avg(settle);
    state.counters["paint_ms"] = avg(paint);
    state.counters["ops_apply_ms"] = avg(ops);
    state.counters["targets_apply_ms"] = avg(targets);
    state.counters["cash_apply_ms"] = avg(cash);
    state.counters["stock_apply_ms"] = avg(stock);
    state.counters["ops_apply_max"] = opsMax;
    state.counters["targets_apply_max"] = targetsMax;
    state.counters["cash_apply_max"] = cashMax;
    state.counters["stock_apply_max"] = stockMax;
    state.counters["operations_shown"] = shown;
    if (measuredByTheCloud && w.functions.callCount(QStringLiteral("salesResults")) == callsBefore)
        qFatal("activity_load_bench: the fake functions server was never asked");
    state.SetLabel(measuredByTheCloud ? "fake functions server" : "embedded backend");
}
// Args: measured by the embedded backend (0) or the fake functions server
// (1); the month's operations: a busy month, and a month of a year of
// 100 000.
BENCHMARK(BM_ActivityFirstLoad)
    ->Args({0, albOperations})
    ->Args({1, albOperations})
    ->Args({0, 8300})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The operations block handed to the collections: 2 000 operations summed
// per product and drawn.
void BM_ActivityCollectionsApply(benchmark::State& state)
{
    AlbFirstLoad& l = albLoaded();
    ui::CollectionsSection* section = l.screen->collections();
    const QList<models::FieldOperation> operations = albMonth();
    const ui::StockLeft stock = section->stockLeft();
    double apply = 0, settle = 0, paint = 0;
    for (auto _ : state) {
        const double start = bench::threadCpuMs();
        section->appliquer(operations, stock, false, false);
        apply += bench::threadCpuMs() - start;
        settle += albSettle();
        paint += albFrame(albWorld().window.get(), section);
    }
    albCounters(state, apply, settle, paint);
    state.counters["operations"] = double(operations.size());
    state.counters["widgets"] = double(section->findChildren<QWidget*>().size());
}
BENCHMARK(BM_ActivityCollectionsApply)->Unit(benchmark::kMillisecond)->Iterations(20);

// Today's cash read again, one entry more or less than the last time (the
// entry written or deleted before the step, untimed); apply_ms is its
// redraw with the 500 entries, from the spinner's leaving to the block's
// signal. load_ui_ms is all the reload did on the UI thread (the block's
// loading state, the reads' own share, the redraw); reads_ui_ms the same two
// reads through the repository alone.
void BM_ActivityCashApply(benchmark::State& state)
{
    AlbWorld& w = albWorld();
    AlbFirstLoad& l = albLoaded();
    ui::CashSection* section = l.screen->cashSection();
    const data::CashRepository repo(albTenant, w.cloud.documents());
    const QString extra = QStringLiteral("tenants/%1/cashEntries/albExtra").arg(albTenant);
    double apply = 0, settle = 0, paint = 0, whole = 0, reads = 0;
    int n = 0;
    for (auto _ : state) {
        const bool more = ++n % 2 == 1;
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime at = std::max(QDateTime(now.date(), QTime(0, 0)), now.addSecs(-30));
        const QList<cloud::Write> change{
            more ? cloud::Write{cloud::WriteKind::Set, extra,
                                {{"kind", "entree"},
                                 {"city", albCashCity},
                                 {"amountIn", 12.5},
                                 {"deviseIn", "USD"},
                                 {"amountOut", 0.0},
                                 {"deviseOut", QString()},
                                 {"mode", 1},
                                 {"byUid", albUid},
                                 {"at", at.toUTC()}}}
                 : cloud::Write{cloud::WriteKind::Delete, extra, {}}};
        w.cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commitUnbounded(change); });

        l.cash->reset();
        const double start = bench::threadCpuMs();
        albAwait(section->charger());
        const double reload = bench::threadCpuMs() - start;
        if (section->entreesDuJour().size() != albCashEntries + (more ? 1 : 0))
            qFatal("activity_load_bench: the day's cash was not read again");
        apply += l.cash->last;
        settle += albSettle();
        paint += albFrame(w.window.get(), section);

        // The reads alone, as the block makes them.
        const QDateTime end = QDateTime::currentDateTime();
        const QDateTime dayStart(end.date(), QTime(0, 0));
        const double readStart = bench::threadCpuMs();
        albAwait([](data::CashRepository r, QDateTime from, QDateTime to) -> QCoro::Task<void> {
            QCoro::Task<data::OpeningBalance> opening = r.openingBalance(from, albCashCity);
            QCoro::Task<data::CashPeriod> period = r.fetchEntries(albCashCity, from, to);
            co_await std::move(opening);
            co_await std::move(period);
        }(repo, dayStart, end));
        const double read = bench::threadCpuMs() - readStart;
        whole += reload;
        reads += read;
    }
    w.cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
        b.documents().commitUnbounded({cloud::Write{cloud::WriteKind::Delete, extra, {}}});
    });
    albCounters(state, apply, settle, paint);
    const auto avg = [](double v) { return benchmark::Counter(v, benchmark::Counter::kAvgIterations); };
    state.counters["load_ui_ms"] = avg(whole);
    state.counters["reads_ui_ms"] = avg(reads);
    state.counters["widgets"] = double(section->findChildren<QWidget*>().size());
}
BENCHMARK(BM_ActivityCashApply)->Unit(benchmark::kMillisecond)->Iterations(20);

// The branch's 300 levels and their allocations read again; only the table's
// redraw is apply_ms.
void BM_ActivityStockApply(benchmark::State& state)
{
    AlbFirstLoad& l = albLoaded();
    ui::StockSection* section = l.screen->stockSection();
    double apply = 0, settle = 0, paint = 0, whole = 0;
    for (auto _ : state) {
        l.stock->reset();
        const double start = bench::threadCpuMs();
        albAwait(section->charger());
        whole += bench::threadCpuMs() - start;
        apply += l.stock->last;
        settle += albSettle();
        paint += albFrame(albWorld().window.get(), section);
    }
    albCounters(state, apply, settle, paint);
    state.counters["load_ui_ms"] = benchmark::Counter(whole, benchmark::Counter::kAvgIterations);
    state.counters["rows"] = double(section->levels().size());
    state.counters["widgets"] = double(section->findChildren<QWidget*>().size());
}
BENCHMARK(BM_ActivityStockApply)->Unit(benchmark::kMillisecond)->Iterations(20);

// The targets of the day, week and month drawn from the loaded results, as
// the screen draws them, in a column of the screen's width.
void BM_ActivityTargetsApply(benchmark::State& state)
{
    AlbFirstLoad& l = albLoaded();
    const ui::MyPerformanceScreen* screen = l.screen;
    auto* column = new QWidget(albWorld().window.get(), Qt::Window);
    column->resize(theme::kReadableWidth, 900);
    auto* lay = new QVBoxLayout(column);
    column->show();
    double apply = 0, settle = 0, paint = 0;
    for (auto _ : state) {
        for (QWidget* old : column->findChildren<ui::PeriodTargetsBlock*>(Qt::FindDirectChildrenOnly))
            old->deleteLater();
        const double start = bench::threadCpuMs();
        const QDateTime now = QDateTime::currentDateTime();
        for (const models::TargetPeriod p : models::kTargetPeriods) {
            const std::optional<models::SalesResult> result =
                screen->results().contains(p) ? std::optional(screen->results().value(p)) : std::nullopt;
            lay->addWidget(new ui::PeriodTargetsBlock(p, screen->targets(), screen->indicators(), result,
                                                      screen->reglages(), now, column));
        }
        apply += bench::threadCpuMs() - start;
        settle += albSettle();
        paint += albPaint(column);
    }
    albCounters(state, apply, settle, paint);
    state.counters["widgets"] = double(column->findChildren<QWidget*>().size());
    delete column;
}
BENCHMARK(BM_ActivityTargetsApply)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
