// The profit screen over a year of 10 000 operations in three currencies
// and 2 000 expenses: the read handed to the screen until its figures are
// laid out (the aggregation runs on the thread pool), and a 50-page profit
// report built. Counters: ui_cpu_ms, the UI thread's CPU time per load
// (goal: under 16 ms); pages. Goal for the report: under 1 s.

#include "bench/background_build.h"
#include "bench/thread_cpu.h"
#include "dashboard/services/profit_report_pdf.h"
#include "dashboard/ui/profit_screen.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>

using namespace zerya;

namespace {

const QStringList& profitBenchDevises()
{
    static const QStringList all{QStringLiteral("USD"), QStringLiteral("CDF"), QStringLiteral("EUR")};
    return all;
}

ui::ProfitLu profitBenchYear()
{
    ui::ProfitLu lu;
    const QDateTime start(QDate(2025, 1, 1), QTime(8, 0));
    for (int i = 0; i < 10000; ++i) {
        models::FieldOperation op;
        op.kind = i % 10 == 0 ? models::OperationKind::invoice : models::OperationKind::sale;
        op.city = i % 2 ? QStringLiteral("Goma") : QStringLiteral("Bukavu");
        op.createdAt = start.addSecs(qint64(i) * 3150).toUTC();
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
    for (int i = 0; i < 2000; ++i) {
        models::CashEntry e;
        e.kind = models::CashKind::depense;
        e.amountOut = 25 + i % 50;
        e.deviseOut = profitBenchDevises().at(i % 3);
        e.category = i % 7 == 0 ? QStringLiteral("Groupe") : QStringLiteral("Loyer");
        e.at = start.addSecs(qint64(i) * 15700).toUTC();
        lu.depenses << e;
    }
    lu.natures = {{QStringLiteral("Groupe"), QStringLiteral("investissement")}};
    lu.succursales = QList<models::City>();
    return lu;
}

struct ProfitBenchWorld {
    ui::ProfitLu annee = profitBenchYear();
    std::unique_ptr<ui::ProfitScreen> screen;

    ProfitBenchWorld()
    {
        ui::ProfitScreen::Deps deps;
        deps.user = models::AppUser(QStringLiteral("u1"), QStringLiteral("Awa"), QStringLiteral("awa@op.test"),
                                    QStringLiteral("t1"), QStringLiteral("tenant_admin"));
        deps.lire = [this](QString, ui::ProfitDemande) -> QCoro::Task<ui::ProfitLu> {
            ui::ProfitLu copie = annee; // a member named in co_return would be moved from
            co_return copie;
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

ProfitBenchWorld& profitBenchWorld()
{
    // Left to the end of the process: its widgets would outlive the application.
    static auto* world = new ProfitBenchWorld;
    return *world;
}

// A load: the year's records handed over, aggregated away, then shown.
void BM_ProfitScreenApply(benchmark::State& state)
{
    ProfitBenchWorld& w = profitBenchWorld();
    double cpu = 0;
    for (auto _ : state) {
        const double start = bench::threadCpuMs();
        w.screen->charger();
        w.waitLoaded();
        cpu += bench::threadCpuMs() - start;
    }
    state.counters["days"] = double(w.screen->jours().size());
    if (w.screen->errorText())
        state.SkipWithError(w.screen->errorText()->toStdString().c_str());
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ProfitScreenApply)->Unit(benchmark::kMillisecond)->Iterations(20);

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
