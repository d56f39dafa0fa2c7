// The sales charts over a year of 10 000 or 100 000 operations (the size
// argument; sales, invoices and a few demos) of three lines each in three
// currencies (USD, CDF, EUR), over 8 branches and 120 products in 10
// categories, in the embedded store with the workspace's embedded server,
// which keeps the year's monthly cells: a year's load, from the choice of
// the year until both cards are laid out (the server's cells decoded and
// summed on the thread pool); a change of branch, of product and of month
// (the first argument), each until the cards are laid out again; and the
// whole aggregation alone, from the operations and from their cells.
// Counters: ui_cpu_ms, the UI thread's CPU time per step, wall_ms the whole
// wait beside it (the load's spinner is drawn all along); first_wall_ms and
// first_ui_cpu_ms, the section's first load, the server's cells of the year
// not worked out yet; paint_ms, the section drawn once more. Goals: under
// 16 ms of UI-thread time per step, a first paint under 100 ms.

#include "bench/server_books.h"
#include "bench/thread_cpu.h"
#include "dashboard/models/sales_charts.h"
#include "dashboard/ui/sales_charts_section.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/local/document_server.h"
#include "platform/settings/app_settings.h"
#include "server/embedded_server.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTimer>

#include <map>
#include <memory>

using namespace zerya;

namespace {

constexpr int kScbOperations = 10000;
// A year's span in seconds, the operations spread evenly over it.
constexpr qint64 kScbYearSecs = 31'500'000;
const QStringList kScbDevises{QStringLiteral("USD"), QStringLiteral("CDF"), QStringLiteral("EUR")};

QVariantMap scbOpData(int i, int year, int count)
{
    const QDateTime start(QDate(year, 1, 1), QTime(0, 0));
    QVariantList lines;
    for (int l = 0; l < 3; ++l) {
        const int product = (i * 7 + l * 13) % 120;
        lines << QVariantMap{{"productId", QStringLiteral("p%1").arg(product)},
                             {"name", QStringLiteral("Produit %1").arg(product)},
                             {"idCategorie", QStringLiteral("c%1").arg(product % 10)},
                             {"devise", kScbDevises.at((i + l) % 3)},
                             {"pv", 5.25 + (i * 31 + l) % 200},
                             {"qte", 1 + (i + l) % 4}};
    }
    return {{"kind", i % 20 == 0 ? "demo" : (i % 3 ? "sale" : "invoice")},
            {"city", QStringLiteral("Succursale %1").arg(i % 8)},
            {"createdAt", start.addSecs(qint64(i) * (kScbYearSecs / count)).toUTC()},
            {"devise", kScbDevises.at(i % 3)},
            {"lines", lines}};
}

QList<cloud::DocumentSnapshot> scbYear(int year, int count)
{
    QList<cloud::DocumentSnapshot> docs;
    docs.reserve(count);
    for (int i = 0; i < count; ++i) {
        cloud::DocumentSnapshot doc;
        doc.id = QStringLiteral("op%1").arg(i);
        doc.exists = true;
        doc.data = scbOpData(i, year, count);
        docs << doc;
    }
    return docs;
}

struct ScbWorld {
    test::CloudFixture cloud;
    std::unique_ptr<server::EmbeddedServer> server;
    std::unique_ptr<ui::SalesChartsSection> section;
    int year = QDate::currentDate().year();
    double firstWallMs = 0;
    double firstUiCpuMs = 0;

    explicit ScbWorld(int count)
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
        QList<cloud::Write> writes;
        for (int b = 0; b < 8; ++b)
            writes << cloud::Write{cloud::WriteKind::Set, QStringLiteral("tenants/t1/cities/b%1").arg(b),
                                   {{"name", QStringLiteral("Succursale %1").arg(b)}}};
        for (int c = 0; c < 10; ++c)
            writes << cloud::Write{cloud::WriteKind::Set, QStringLiteral("tenants/t1/categories/c%1").arg(c),
                                   {{"name", QStringLiteral("Famille %1").arg(c)}, {"ordre", c}}};
        for (int p = 0; p < 120; ++p)
            writes << cloud::Write{cloud::WriteKind::Set, QStringLiteral("tenants/t1/catalog/p%1").arg(p),
                                   {{"name", QStringLiteral("Produit %1").arg(p)},
                                    {"idCategorie", QStringLiteral("c%1").arg(p % 10)},
                                    {"categoryName", QStringLiteral("Famille %1").arg(p % 10)}}};
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(writes); });

        // Both years in the embedded store: the section reads them page after page, as it does.
        for (const int y : {year, year - 1}) {
            const QList<cloud::DocumentSnapshot> docs = scbYear(y, count);
            for (qsizetype first = 0; first < docs.size(); first += cloud::kMaxBatchWrites) {
                QList<cloud::Write> batch;
                for (qsizetype i = first; i < std::min<qsizetype>(first + cloud::kMaxBatchWrites, docs.size()); ++i)
                    batch << cloud::Write{cloud::WriteKind::Set,
                                          QStringLiteral("tenants/t1/operations/y%1-%2").arg(y).arg(docs.at(i).id),
                                          docs.at(i).data};
                cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(batch); });
            }
        }
        // A workspace in use has had its operations asked by date: their
        // index is on the disk before the server starts.
        cloud.backend->runSync([](cloud::local::LocalBackend& b) {
            cloud::QuerySpec spec;
            spec.collectionPath = QStringLiteral("tenants/t1/operations");
            spec.orders = {cloud::Ordering{QStringLiteral("createdAt"), false}};
            spec.limit = 1;
            b.documents().query(spec);
        });
        server = server::EmbeddedServer::start(cloud.backend, server::ServerOptions{});
        ui::SalesChartsSection::Deps deps;
        deps.documents = cloud.documents();
        deps.functions = data::CallableClient(server->url(), cloud.auth());
        QElapsedTimer first;
        first.start();
        const double firstCpu = bench::threadCpuMs();
        section = std::make_unique<ui::SalesChartsSection>(QStringLiteral("t1"), deps);
        section->resize(1400, 900);
        section->show();
        // A first load that never ends says so rather than waiting on: at
        // 100 000 operations on a busy machine one was seen to stop with both
        // threads idle.
        QTimer tick;
        tick.start(1000);
        QElapsedTimer waited;
        waited.start();
        while (section->isLoading() || section->isComputing() || section->figures().trend.isEmpty()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            if (waited.elapsed() > 300'000)
                qFatal("sales_charts_bench: the first load of %d operations did not end (loading %d, computing %d, "
                       "%lld operations)",
                       count, int(section->isLoading()), int(section->isComputing()),
                       qlonglong(section->cellules().size()));
        }
        settle();
        firstWallMs = double(first.nsecsElapsed()) / 1e6;
        firstUiCpuMs = bench::threadCpuMs() - firstCpu;
        // The server's other books of the operations read them too after
        // the start, a slice at a time: each is read whole by its first
        // request, so that the steps below time a server that has read them.
        bench::readServerBooks(data::CallableClient(server->url(), cloud.auth()),
                               QDateTime(QDate(year, 1, 1), QTime(0, 0)).toMSecsSinceEpoch(), "sales_charts_bench");
        settle();
    }

    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        // What a step replaced is deleted on the UI thread too.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The previous step's series animations (150 ms) run out before the
    // next step is timed: their frames are theirs, not the step's.
    void idle()
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    template<class F>
    double timed(F step)
    {
        idle();
        const double start = bench::threadCpuMs();
        step();
        settle();
        return bench::threadCpuMs() - start;
    }

    // Runs `step` and waits for the figures it asks for, laid out.
    template<class F>
    double timedFigures(F step)
    {
        bool done = false;
        const QMetaObject::Connection c = QObject::connect(section.get(), &ui::SalesChartsSection::figuresChanged,
                                                           [&done] { done = true; });
        const double cpu = timed([&] {
            step();
            while (!done)
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        });
        QObject::disconnect(c);
        return cpu;
    }

    double paint()
    {
        const double before = bench::threadCpuMs();
        const QPixmap drawn = section->grab();
        benchmark::DoNotOptimize(drawn.cacheKey());
        return bench::threadCpuMs() - before;
    }
};

// One world per size, made when a step first asks for it.
ScbWorld& scbWorld(int count)
{
    // Left to the end of the process: their widgets would outlive the application.
    static std::map<int, ScbWorld*> worlds;
    ScbWorld*& world = worlds[count];
    if (!world)
        world = new ScbWorld(count);
    return *world;
}

void BM_SalesChartsLoadYear(benchmark::State& state)
{
    ScbWorld& w = scbWorld(int(state.range(0)));
    double cpu = 0;
    double wall = 0;
    double paint = 0;
    bool previous = false;
    for (auto _ : state) {
        previous = !previous;
        QElapsedTimer timer;
        cpu += w.timed([&] {
            timer.start();
            bool done = false;
            const QMetaObject::Connection c = QObject::connect(
                w.section.get(), &ui::SalesChartsSection::loadFinished, [&done] { done = true; });
            w.section->chooseYear(previous ? w.year - 1 : w.year);
            while (!done || w.section->isComputing())
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            QObject::disconnect(c);
        });
        wall += double(timer.nsecsElapsed()) / 1e6;
        paint += w.paint();
    }
    state.counters["cellules"] = double(w.section->cellules().size());
    state.counters["first_wall_ms"] = w.firstWallMs;
    state.counters["first_ui_cpu_ms"] = w.firstUiCpuMs;
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["wall_ms"] = benchmark::Counter(wall, benchmark::Counter::kAvgIterations);
    state.counters["paint_ms"] = benchmark::Counter(paint, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SalesChartsLoadYear)->Arg(kScbOperations)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SalesChartsLoadYear)->Arg(10 * kScbOperations)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_SalesChartsChoice(benchmark::State& state)
{
    ScbWorld& w = scbWorld(int(state.range(1)));
    const int kind = int(state.range(0));
    int n = 0;
    double cpu = 0;
    for (auto _ : state) {
        ++n;
        cpu += w.timedFigures([&] {
            if (kind == 0)
                w.section->chooseBranch(n % 2 ? QStringLiteral("Succursale 3") : QString());
            else if (kind == 1)
                w.section->chooseProduct(n % 2 ? std::optional<models::ProduitFiltre>(
                                                     models::ProduitFiltre{QStringLiteral("p7"), QStringLiteral("Produit 7")})
                                               : std::nullopt);
            else
                w.section->chooseMonth(n % 12 + 1);
        });
    }
    state.SetLabel(kind == 0 ? "branch" : (kind == 1 ? "product" : "month"));
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SalesChartsChoice)
    ->ArgsProduct({{0, 1, 2}, {kScbOperations, 10 * kScbOperations}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

void BM_SalesFiguresAlone(benchmark::State& state)
{
    QList<models::FieldOperation> ops;
    const QList<cloud::DocumentSnapshot> docs = scbYear(QDate::currentDate().year(), int(state.range(0)));
    for (const auto& d : docs) {
        models::FieldOperation op = models::FieldOperation::fromMap(d.id, d.data);
        if (op.kind != models::OperationKind::demo)
            ops << op;
    }
    QHash<QString, QString> names;
    for (int c = 0; c < 10; ++c)
        names.insert(QStringLiteral("c%1").arg(c), QStringLiteral("Famille %1").arg(c));
    const models::CatalogueIndex catalogue;
    models::SalesChoices choices;
    choices.month = 6;
    const models::CellulesVentes cellules = models::cellulesDe(ops);
    const bool fromCells = state.range(1) != 0;
    for (auto _ : state) {
        if (fromCells)
            benchmark::DoNotOptimize(models::salesFigures(cellules, choices, names, catalogue));
        else
            benchmark::DoNotOptimize(models::salesFigures(ops, choices, names, catalogue));
    }
    state.SetLabel(fromCells ? "cells" : "operations");
}
BENCHMARK(BM_SalesFiguresAlone)
    ->ArgsProduct({{kScbOperations, 10 * kScbOperations}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace
