// The profit screen over a year of 10 000 and 100 000 operations in three
// currencies and one expense for five operations: the read handed to the
// screen until its figures are laid out (the aggregation runs on the thread
// pool), and a 50-page profit report built. Counters: wall_ms, what the user
// waits per load; ui_cpu_ms, the UI thread's CPU time per load (goal: under
// 16 ms); pages. Goal for the report: under 1 s.
// Run: profit_bench --benchmark_filter=BM_Profit

#include "bench/background_build.h"
#include "bench/thread_cpu.h"
#include "dashboard/services/profit_report_pdf.h"
#include "dashboard/ui/profit_screen.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <map>
#include <memory>
#include <optional>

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
