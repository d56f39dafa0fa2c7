// The stock screen of a branch of 10 000 and 100 000 products, its levels read
// live from the embedded backend in memory and 300 moves still queued on the
// device: the levels model (the levels with the queued moves merged in, the
// search applied), a live value of the queue as the tab redraws its list, one
// search keystroke (after a search that kept nothing, and while typing), a
// level changed on the server reaching the open tab, and the tab opened to
// its first paint with data (the first page reads its own levels; the whole
// branch follows). Then the stock report of 2 000 products over three
// branches: the rows and the document composed on the UI thread, the PDF
// built on the thread pool.
// Counters: ui_cpu_ms, the UI thread's CPU time per step; wall_ms, the time
// the user waits; all_ms, until the whole branch is in; pages; drawn, the
// rows given a widget.
// Goals: under 16 ms of UI-thread time for the levels steps, under 100 ms of
// wall time to the first paint, flat from 10 000 to 100 000; under 1 s for
// the report.
// Run: stock_bench --benchmark_filter=BM_StockLevels

#include "bench/first_paint.h"
#include "bench/thread_cpu.h"
#include "common/models/argent_en_file.h"
#include "common/models/catalog_item.h"
#include "platform/cloud/local/document_server.h"
#include "stock/data/stock_repository.h"
#include "stock/services/stock_report.h"
#include "stock/ui/stock_levels_tab.h"
#include "stock/ui/stock_tabs_parts.h"
#include "store/daos/outbox_dao.h"
#include "tests/fixtures/cloud_fixture.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPdfDocument>

#include <map>
#include <memory>

#include <time.h>

using namespace zerya;

namespace {

constexpr int kStockBenchLevels = 5000;
constexpr int kStockBenchQueued = 300;
constexpr int kStockBenchReportProducts = 2000;
const QString kStockBenchTenant = QStringLiteral("bench");
const QString kStockBenchCity = QStringLiteral("kin");

QString stockBenchProductId(int i)
{
    return QStringLiteral("p%1").arg(i, 5, 10, QLatin1Char('0'));
}

QString stockBenchProductName(int i)
{
    return QStringLiteral("Article de stock n°%1 — lot %2").arg(i).arg(i % 37);
}

QList<models::CatalogItem> stockBenchProducts(int n)
{
    QList<models::CatalogItem> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        models::CatalogItem p;
        p.id = stockBenchProductId(i);
        p.name = stockBenchProductName(i);
        p.nature = QStringLiteral("produit");
        p.devise = i % 4 == 0 ? QStringLiteral("CDF") : QStringLiteral("USD");
        p.pa = 2.5 + i % 40;
        p.pv = 4.0 + i % 55;
        p.active = true;
        out << p;
    }
    return out;
}

QVariantMap stockBenchLevel(int i, const QString& cityId)
{
    const double init = 50 + i % 30;
    const double in = i % 17;
    const double out = i % 23;
    return {{QStringLiteral("cityId"), cityId},
            {QStringLiteral("cityName"), cityId.toUpper()},
            {QStringLiteral("productId"), stockBenchProductId(i)},
            {QStringLiteral("productName"), stockBenchProductName(i)},
            {QStringLiteral("devise"), i % 4 == 0 ? QStringLiteral("CDF") : QStringLiteral("USD")},
            {QStringLiteral("qteInit"), init},
            {QStringLiteral("entrees"), in},
            {QStringLiteral("sorties"), out},
            {QStringLiteral("qte"), init + in - out}};
}

models::ArgentEnFile stockBenchQueuedMove(int i, int levels = kStockBenchLevels)
{
    models::ArgentEnFile q;
    q.localId = QStringLiteral("m%1").arg(i);
    q.tenantId = kStockBenchTenant;
    q.kind = db::outbox_kind::registerStockMoves;
    q.uniqueKey = QStringLiteral("mu-%1").arg(i);
    q.status = QStringLiteral("pending");
    q.cityId = kStockBenchCity;
    q.stockType = i % 5 == 0 ? QStringLiteral("inventaire") : i % 2 ? QStringLiteral("sortie") : QStringLiteral("entree");
    for (int k = 0; k < 3; ++k)
        q.quantities.insert(stockBenchProductId((i * 17 + k * 101) % levels), 1 + k);
    return q;
}

// A search that matches no product: the tab then draws no row, yet its
// model still walks the levels, the queue and the catalogue.
const QString kStockBenchNoMatch = QStringLiteral("zzz-aucun");
// "Article de stock n°12…": 111 products of 10 000, 1 111 of 100 000.
const QString kStockBenchQuery = QStringLiteral("article de stock n°12");

// The branch's levels written on the backend, the tab listening to them and
// to a queue the benchmark feeds.
struct StockBenchWorld {
    test::CloudFixture cloud;
    StreamController<QList<models::ArgentEnFile>> queue;
    QList<models::ArgentEnFile> queued;
    std::unique_ptr<ui::StockLevelsTab> tab;
    int levels = 0;

    explicit StockBenchWorld(int n = kStockBenchLevels) : levels(n)
    {
        cloud.signInAs(QStringLiteral("tenant_admin"), kStockBenchTenant);
        QList<cloud::Write> writes;
        for (int i = 0; i < n; ++i)
            writes << cloud::Write{cloud::WriteKind::Set,
                                   QStringLiteral("tenants/bench/stockLevels/%1_%2").arg(kStockBenchCity, stockBenchProductId(i)),
                                   stockBenchLevel(i, kStockBenchCity)};
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commitUnbounded(writes); });
        // The store indexes a field the first time a query filters on it; a
        // store whose tab was opened before has the index of the page reads.
        test::await(data::StockRepository(kStockBenchTenant, cloud.documents())
                        .fetchLevelsOf(kStockBenchCity, {stockBenchProductId(0)}));
        for (int i = 0; i < kStockBenchQueued; ++i)
            queued << stockBenchQueuedMove(i, n);

        const Stream<QList<models::ArgentEnFile>> file = queue.stream();
        tab = std::make_unique<ui::StockLevelsTab>(
            data::StockRepository(kStockBenchTenant, cloud.documents()), [file] { return file; },
            ui::StockLevelsTab::OpenHandler{});
        tab->resize(1000, 800);
        tab->show();
        // Product 0 alone until its level and its queued count are in: the
        // levels come in one answer.
        tab->setQuery(QStringLiteral("article de stock n°0 —"));
        tab->setBranch(kStockBenchCity);
        queue.add(queued);
        tab->setProducts(stockBenchProducts(n), false);
        test::waitUntil([&] {
            const QList<ui::StockLevelsTab::Row> rows = tab->rows();
            return rows.size() == 1 && rows.first().level.has_value() && rows.first().shown != rows.first().stored;
        });
        tab->setQuery(kStockBenchNoMatch);
        test::drainEvents();
    }
};

// One world per size, built once and left to the end of the process: its
// widgets would outlive the application at exit.
StockBenchWorld& stockBenchWorld(int n = kStockBenchLevels)
{
    static auto* worlds = new std::map<int, std::unique_ptr<StockBenchWorld>>;
    std::unique_ptr<StockBenchWorld>& world = (*worlds)[n];
    if (!world)
        world = std::make_unique<StockBenchWorld>(n);
    return *world;
}

// The levels model: the levels keyed, the 300 queued moves merged, the
// catalogue walked with the search (one that keeps nothing).
void BM_StockLevelsModel(benchmark::State& state)
{
    StockBenchWorld& world = stockBenchWorld(int(state.range(0)));
    double cpu = 0;
    for (auto _ : state) {
        const double start = bench::threadCpuMs();
        const QList<ui::StockLevelsTab::Row> rows = world.tab->rows();
        cpu += bench::threadCpuMs() - start;
        benchmark::DoNotOptimize(rows.size());
    }
    state.counters["ui_cpu_ms"] = cpu / double(state.iterations());
}
BENCHMARK(BM_StockLevelsModel)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// A 301st move queued on the device while a search shows its rows: the tab
// merges it and redraws; timed from the queue's value to the tab's redraw.
void BM_StockLevelsQueuedMoveRedraw(benchmark::State& state)
{
    StockBenchWorld& world = stockBenchWorld(int(state.range(0)));
    world.tab->setQuery(kStockBenchQuery);
    test::drainEvents();
    double cpu = 0;
    int n = 0;
    for (auto _ : state) {
        QList<models::ArgentEnFile> rows = world.queued;
        rows << stockBenchQueuedMove(kStockBenchQueued + n++, world.levels);
        bool redrawn = false;
        const QMetaObject::Connection c =
            QObject::connect(world.tab.get(), &ui::StockLevelsTab::redrawn, [&redrawn] { redrawn = true; });
        const double start = bench::threadCpuMs();
        world.queue.add(rows);
        while (!redrawn)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        cpu += bench::threadCpuMs() - start;
        QObject::disconnect(c);
        state.PauseTiming();
        test::drainEvents(); // the rows of the last redraw are deleted
        state.ResumeTiming();
    }
    state.counters["rows"] = double(world.tab->rows().size());
    state.counters["drawn"] = double(world.tab->drawnRows());
    state.counters["ui_cpu_ms"] = cpu / double(state.iterations());
    world.tab->setQuery(kStockBenchNoMatch);
    test::drainEvents();
}
BENCHMARK(BM_StockLevelsQueuedMoveRedraw)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

// The keystroke that gives kStockBenchQuery, typed over `from`; the tab is
// left on a search that matches nothing.
void stockBenchKeystrokeFrom(benchmark::State& state, const QString& from)
{
    StockBenchWorld& world = stockBenchWorld(int(state.range(0)));
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        world.tab->setQuery(from);
        test::drainEvents();
        state.ResumeTiming();
        const double start = bench::threadCpuMs();
        world.tab->setQuery(kStockBenchQuery);
        cpu += bench::threadCpuMs() - start;
        state.PauseTiming();
        state.counters["rows"] = double(world.tab->rows().size());
        state.counters["drawn"] = double(world.tab->drawnRows());
        test::drainEvents();
        state.ResumeTiming();
    }
    state.counters["ui_cpu_ms"] = cpu / double(state.iterations());
    world.tab->setQuery(kStockBenchNoMatch);
    test::drainEvents();
}

// One search keystroke that narrows the list to 111 (1 111) rows, typed
// after a search that matched nothing: every row of the page is new.
void BM_StockLevelsSearchKeystroke(benchmark::State& state)
{
    stockBenchKeystrokeFrom(state, kStockBenchNoMatch);
}
BENCHMARK(BM_StockLevelsSearchKeystroke)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

// One keystroke while typing: "…n°1" (1 111 or 11 111 rows) narrowed to
// "…n°12", the rows of the page before filled again.
void BM_StockLevelsNarrowingKeystroke(benchmark::State& state)
{
    stockBenchKeystrokeFrom(state, kStockBenchQuery.chopped(1));
}
BENCHMARK(BM_StockLevelsNarrowingKeystroke)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

// A level changed on the server while the tab shows its row: from the
// commit handed to the backend to the row filled again. Only the changed
// document reaches the tab.
void BM_StockLevelsChangedLevel(benchmark::State& state)
{
    StockBenchWorld& world = stockBenchWorld(int(state.range(0)));
    world.tab->setQuery(QStringLiteral("article de stock n°0 —"));
    test::drainEvents();
    const QString path = QStringLiteral("tenants/bench/stockLevels/%1_%2").arg(kStockBenchCity, stockBenchProductId(0));
    double cpu = 0;
    double wall = 0;
    int n = 0;
    for (auto _ : state) {
        // More entered: the row's "Entrées" changes whatever the queue says of its quantity.
        QVariantMap level = stockBenchLevel(0, kStockBenchCity);
        const double in = 1000 + ++n;
        level.insert(QStringLiteral("entrees"), in);
        level.insert(QStringLiteral("qte"), level.value(QStringLiteral("qteInit")).toDouble() + in);
        const QList<cloud::Write> writes{cloud::Write{cloud::WriteKind::Set, path, level}};
        const QString expected = ui::stockQte(in);
        const auto shown = [&world, &expected] {
            const QWidget* row = world.tab->findChild<QWidget*>(QStringLiteral("stockRow"));
            const QLabel* entrees = row ? row->findChild<QLabel*>(QStringLiteral("stockRowEntrees")) : nullptr;
            return entrees && entrees->text() == expected;
        };
        QElapsedTimer timer;
        timer.start();
        const double start = bench::threadCpuMs();
        world.cloud.backend->post([writes](cloud::local::LocalBackend& b) { b.documents().commit(writes); },
                                  [](std::exception_ptr) {});
        while (!shown())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        cpu += bench::threadCpuMs() - start;
        wall += double(timer.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        test::drainEvents();
        state.ResumeTiming();
    }
    state.counters["ui_cpu_ms"] = cpu / double(state.iterations());
    state.counters["wall_ms"] = wall / double(state.iterations());
    world.tab->setQuery(kStockBenchNoMatch);
    test::drainEvents();
}
BENCHMARK(BM_StockLevelsChangedLevel)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

// The tab opened on the whole branch, no search: from its creation to its
// first paint with the levels and the queue in. The list is drawn page by
// page and the first page reads its levels before the whole branch is
// asked, so the rows drawn stay those of one page; all_ms is when the whole
// branch is in.
void BM_StockLevelsFirstPaint(benchmark::State& state)
{
    StockBenchWorld& world = stockBenchWorld(int(state.range(0)));
    const QList<models::CatalogItem> products = stockBenchProducts(world.levels);
    QElapsedTimer opened;
    double all = 0;
    bench::timeFirstPaints(
        state,
        [&world, &products, &opened] {
            opened.start();
            const Stream<QList<models::ArgentEnFile>> file = world.queue.stream();
            auto tab = std::make_unique<ui::StockLevelsTab>(
                data::StockRepository(kStockBenchTenant, world.cloud.documents()), [file] { return file; },
                ui::StockLevelsTab::OpenHandler{});
            tab->resize(1000, 800);
            tab->setBranch(kStockBenchCity);
            tab->setProducts(products, false);
            world.queue.add(world.queued);
            tab->show();
            return tab;
        },
        [](const ui::StockLevelsTab& tab) {
            const QWidget* row = tab.findChild<QWidget*>(QStringLiteral("stockRow"));
            return row && row->property("hasLevel").toBool();
        },
        [&state, &opened, &all](const ui::StockLevelsTab& tab) {
            state.counters["drawn"] = tab.drawnRows();
            while (!tab.hasAllLevels())
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            all += double(opened.nsecsElapsed()) / 1e6;
        });
    state.counters["all_ms"] = all / double(state.iterations());
}
BENCHMARK(BM_StockLevelsFirstPaint)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The report of every branch: 2 000 products in three branches, merged by
// product into 2 000 rows; an administrator's columns.
void BM_StockReport2000Products(benchmark::State& state)
{
    const QStringList villes{QStringLiteral("kin"), QStringLiteral("lubumbashi"), QStringLiteral("goma")};
    QList<models::StockLevel> levels;
    for (int i = 0; i < kStockBenchReportProducts; ++i)
        for (const QString& ville : villes)
            levels << models::StockLevel::fromMap(stockBenchLevel(i, ville));
    const QList<models::CatalogItem> products = stockBenchProducts(kStockBenchReportProducts);
    QHash<QString, models::CatalogItem> byId;
    for (const models::CatalogItem& p : products)
        byId.insert(p.id, p);
    const stock::PrixDe pa = [&byId](const QString& id) { return byId.value(id).pa; };
    const stock::PrixDe pv = [&byId](const QString& id) { return byId.value(id).pv; };
    const QDateTime now(QDate(2026, 12, 19), QTime(10, 30));

    QByteArray pdf;
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double start = bench::threadCpuMs();
        const QList<stock::StockReportRow> rows = stock::buildStockReport(levels, pa, pv);
        documents::PdfDocument doc = stock::stockReportDocument(rows, true, QStringLiteral("Toutes les succursales"), now);
        QCoro::Task<QByteArray> building = documents::buildInBackground(std::move(doc));
        cpu += bench::threadCpuMs() - start;
        pdf = test::await(std::move(building), -1);
        wall += double(timer.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(pdf);
    }
    QPdfDocument read(nullptr);
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::ReadOnly);
    read.load(&buffer);
    state.counters["pages"] = read.pageCount();
    state.counters["ui_cpu_ms"] = cpu / double(state.iterations());
    state.counters["wall_ms"] = wall / double(state.iterations());
    state.counters["kB"] = double(pdf.size()) / 1024.0;
}
BENCHMARK(BM_StockReport2000Products)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
