// The dashboard's finance block over a year of 10 000 operations in three
// currencies (USD, CDF, EUR), 2 000 of them still owing money: applying a
// new list of the year, from the snapshot handed to the block until its
// figures, chart, tables and debtors are laid out; and changing the chart's
// series. Counters: ui_cpu_ms, the UI thread's CPU time per step (the
// aggregation runs on the thread pool and is not counted); paint_ms, the
// block drawn once more; debtors, the debtors table's rows. Goal: under 16 ms
// of UI-thread time per step. settle_ms: of it, the events after the
// figures are in (layout, the frame's paint, what was replaced deleted).
//
// The block reads no cash-book entry: a year's expenses are not among its
// inputs, so the year here holds operations only.

#include "bench/thread_cpu.h"
#include "dashboard/ui/finance_section.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QPixmap>
#include <QScrollArea>
#include <QTableView>

#include <memory>

using namespace zerya;

namespace {

constexpr int kDfbOperations = 10000;
constexpr int kDfbDebtors = 2000;

data::OperationsLues dfbYear(int variante)
{
    const int year = QDate::currentDate().year();
    const QStringList devises{QStringLiteral("USD"), QStringLiteral("CDF"), QStringLiteral("EUR")};
    const QDateTime start(QDate(year, 1, 1), QTime(0, 0));
    data::OperationsLues out;
    out.operations.reserve(kDfbOperations);
    for (int i = kDfbOperations - 1; i >= 0; --i) { // newest first
        models::FieldOperation op;
        op.id = QStringLiteral("op%1").arg(i);
        op.kind = models::OperationKind(i % 3);
        op.createdAt = start.addSecs(qint64(i) * 3100);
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
        pay.amount = i % (kDfbOperations / kDfbDebtors) == 0 ? total / 2 : total;
        op.payments << pay;
        if (i % 10 == 0)
            op.dueDate = op.createdAt.addDays(30);
        out.operations << op;
    }
    return out;
}

struct DfbWorld {
    test::CloudFixture cloud;
    data::OperationsLues years[2] = {dfbYear(0), dfbYear(1)};
    int next = 0;
    double settleMs = 0; // of the UI thread's time, the events after the figures are shown (layout, paint)
    std::unique_ptr<QScrollArea> area;
    dashboard::FinanceSection* section = nullptr;

    DfbWorld()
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
        const double start = bench::threadCpuMs();
        step();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QObject::disconnect(c);
        const double figures = bench::threadCpuMs();
        settle();
        settleMs += bench::threadCpuMs() - figures;
        return bench::threadCpuMs() - start;
    }

    double apply()
    {
        next = 1 - next;
        return timed([this] { section->apply(years[next]); });
    }
};

DfbWorld& dfbWorld()
{
    // Left to the end of the process: its widgets would outlive the application.
    static auto* world = new DfbWorld;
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
    DfbWorld& w = dfbWorld();
    w.settleMs = 0;
    double cpu = 0;
    double paint = 0;
    for (auto _ : state) {
        cpu += w.apply();
        paint += dfbPaint(w);
    }
    const auto* debtors = w.section->findChild<QTableView*>(QStringLiteral("financeDebtors"));
    state.counters["settle_ms"] = w.settleMs / double(state.iterations());
    state.counters["debtors"] = debtors ? double(debtors->model()->rowCount()) : 0;
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["paint_ms"] = benchmark::Counter(paint, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FinanceApplyYear)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_FinanceChangeSerie(benchmark::State& state)
{
    DfbWorld& w = dfbWorld();
    w.settleMs = 0;
    bool produit = false;
    double cpu = 0;
    for (auto _ : state) {
        produit = !produit;
        cpu += w.timed([&] {
            w.section->setSerie(produit ? dashboard::finance::Serie::produit : dashboard::finance::Serie::creances);
        });
    }
    state.counters["settle_ms"] = w.settleMs / double(state.iterations());
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FinanceChangeSerie)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
