// The collections list over 500, 10 000 and 100 000 operations (a year at
// 100 000) in two currencies, 8 branches and a queue of 20 rows: loading a
// snapshot into the list model to its first paint, and one step each (a
// chip with a search, a keystroke, a period change, a new operation
// arriving), the model recomputed and the first screenful of rows painted.
// Its counter ui_cpu_ms is the UI thread's CPU time per step (model_ms: of
// it, the model's); at the first paint, complete_ms is the wall time until
// every operation is counted and rest_ui_ms the UI time that took. Goals:
// under 16 per step, under 100 to the first paint.

#include "bench/thread_cpu.h"
#include "operations/ui/collections/operations_list_model.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListView>
#include <QSet>
#include <QStyledItemDelegate>

#include <time.h>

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
        model.attendreComplet();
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

} // namespace
