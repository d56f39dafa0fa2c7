// The users list over 500 accounts: the rows read from their documents,
// filtered, handed to the model, laid out and drawn; then one search
// keystroke (filter, rows replaced, laid out, drawn). Counter: ui_cpu_ms,
// the UI thread's CPU time per step. Goal: under 16 for each.

#include "bench/thread_cpu.h"
#include "users/ui/users_screen.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QListView>

#include <memory>

using namespace zerya;

namespace {

// Pairs of account id and document, as UserRow::fromDoc() takes them. The ids run from u0 upwards,
// so none equals "moi", the signed-in user of the bench list.
QList<QPair<QString, QVariantMap>> usersBenchDocs(int count)
{
    static const char* roles[] = {"agent", "commercial", "technicien", "tenant_admin", "presence"};
    QList<QPair<QString, QVariantMap>> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        QVariantMap d{
            {"displayName", QStringLiteral("Agent numéro %1").arg(i)},
            {"email", QStringLiteral("agent%1@boutique.cd").arg(i)},
            {"role", QString::fromLatin1(roles[i % 5])},
            {"civility", i % 2 ? "m" : "mme"},
            {"inboxMineFirst", i % 4 == 0},
            {"canRegisterSale", i % 3 == 0},
            {"tabs", QVariantList{"chat", "clients"}},
        };
        out << qMakePair(QStringLiteral("u%1").arg(i), d);
    }
    return out;
}

// The view must stay declared before the model: members are initialised in declaration order, and
// the model's initialiser already needs view.get().
struct UsersBenchList {
    std::unique_ptr<QListView> view = std::make_unique<QListView>();
    ui::UsersListModel* model = new ui::UsersListModel(view.get());
    models::AppUser me{QStringLiteral("moi"), QStringLiteral("Moi"), QStringLiteral("moi@boutique.cd"),
                       QStringLiteral("t1"), QStringLiteral("tenant_admin")};

    UsersBenchList()
    {
        // With uniform sizes the view measures one item and reuses its size, so the layout doesn't
        // ask the delegate about each of the rows.
        view->setUniformItemSizes(true);
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view->setModel(model);
        view->setItemDelegate(new ui::UsersRowDelegate(view.get()));
        view->resize(700, 800);
        view->show();
        QCoreApplication::processEvents();
    }
    // One full refresh: filter, replace the rows, then lay out and paint immediately instead of
    // leaving both to the event loop, so a clock read after this call covers them.
    void apply(const QList<models::UserRow>& docs, const QString& query)
    {
        model->setRows(ui::usersVisibles(docs, me, query), me.uid);
        view->doItemsLayout();
        view->viewport()->repaint();
    }
};

void BM_UsersList500(benchmark::State& state)
{
    const auto docs = usersBenchDocs(500);
    double cpu = 0;
    double readMs = 0;
    for (auto _ : state) {
        UsersBenchList list;
        const double start = bench::threadCpuMs();
        QList<models::UserRow> rows;
        rows.reserve(docs.size());
        for (const auto& [uid, data] : docs)
            rows << models::UserRow::fromDoc(uid, data);
        // Splits the step in two: read_ms covers turning documents into rows and is also contained
        // in ui_cpu_ms, so the two counters must not be added.
        const double read = bench::threadCpuMs();
        list.apply(rows, {});
        readMs += read - start;
        cpu += bench::threadCpuMs() - start;
        // The model is expected to report one row more than the 500 accounts. The check comes
        // after the last clock reading and costs the step nothing.
        if (list.model->rowCount() != 501)
            state.SkipWithError("rows missing");
    }
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["read_ms"] = benchmark::Counter(readMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_UsersList500)->Unit(benchmark::kMillisecond);

void BM_UsersSearchKeystroke(benchmark::State& state)
{
    // The documents are read once, before the loop: a keystroke filters rows already in memory, so
    // only apply() is timed.
    QList<models::UserRow> rows;
    for (const auto& [uid, data] : usersBenchDocs(500))
        rows << models::UserRow::fromDoc(uid, data);
    UsersBenchList list;
    // A first unfiltered pass, so the first timed keystroke replaces a list already drawn.
    list.apply(rows, {});
    double cpu = 0;
    int i = 0;
    for (auto _ : state) {
        // The two queries alternate so that the result changes at each step, starting with
        // agent12. That text begins 11 of the e-mails (12 and 120 to 129), while agent1 begins 111
        // (1, 10 to 19, 100 to 199).
        const QString query = (i++ % 2) ? QStringLiteral("agent1") : QStringLiteral("agent12");
        const double start = bench::threadCpuMs();
        list.apply(rows, query);
        cpu += bench::threadCpuMs() - start;
    }
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_UsersSearchKeystroke)->Unit(benchmark::kMillisecond);

} // namespace
