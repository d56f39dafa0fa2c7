// The mailbox's folder list: one snapshot of 5 000 received messages applied
// to its model, laid out and drawn; then one search keystroke over a window
// of 500 (filter, rows replaced, laid out, drawn). Counter: ui_cpu_ms, the
// UI thread's CPU time per step. Goal: under 16 for each.

#include "bench/thread_cpu.h"
#include "mail/models/email_message.h"
#include "mail/ui/email/email_inbox_list.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QListView>

#include <memory>

using namespace zerya;

namespace {

// Content follows from the index alone, so two calls with the same count differ only in their
// dates, which hang on the current time. Senders repeat after 400: a window of 500 has two
// messages from clients 0 to 99.
QList<models::EmailMessage> emailBenchMessages(int count)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<models::EmailMessage> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        models::EmailMessage m;
        m.id = QStringLiteral("m%1").arg(i);
        m.from = QStringLiteral("client%1@exemple.cd").arg(i % 400);
        m.fromName = QStringLiteral("Client numéro %1").arg(i % 400);
        m.to = QStringLiteral("contact@boutique.cd");
        // One subject in seven starts with Facture: in 500 messages, indexes 0, 7, up to 497 give
        // 72. The search benchmark relies on them, as no other field filled here contains its
        // query.
        m.subject = i % 7 == 0 ? QStringLiteral("Facture n°%1 — relance").arg(i) : QStringLiteral("Commande %1").arg(i);
        m.snippet = QStringLiteral("Bonjour, je vous écris au sujet de la livraison prévue la semaine prochaine.");
        // Newest first, two minutes apart: message 4999 lies 599,880 seconds, just under seven
        // days, before message 0.
        m.date = now.addSecs(-120 * i);
        m.read = i % 3 != 0;
        if (i % 5 == 0) {
            m.attachments = 1;
            models::EmailAttachment a;
            a.name = QStringLiteral("piece%1.pdf").arg(i);
            a.contentType = QStringLiteral("application/pdf");
            m.attachmentsList << a;
        }
        out << m;
    }
    return out;
}

struct EmailBenchList {
    std::unique_ptr<QListView> view = std::make_unique<QListView>();
    // Members initialize in declaration order, so view has to stay above model, whose initializer
    // already calls view.get().
    ui::EmailListModel* model = new ui::EmailListModel(ui::EmailFolderKind::Inbox, view.get());

    EmailBenchList()
    {
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view->setModel(model);
        view->setItemDelegate(new ui::EmailRowDelegate(view.get()));
        view->resize(700, 800);
        view->show();
        // Handles the pending show and resize events now, so that their cost stays out of the
        // first measured apply().
        QCoreApplication::processEvents();
    }
    // As the folder list applies a snapshot: rows replaced, laid out, drawn.
    void apply(QList<models::EmailMessage> rows, bool more)
    {
        model->setRows(std::move(rows), more, QDateTime::currentDateTimeUtc());
        // Layout and paint are forced to run at once. Left to Qt's delayed layout and update(),
        // they would wait for the event loop and fall after the caller's second CPU reading.
        view->doItemsLayout();
        view->viewport()->repaint();
    }
};

void BM_EmailInboxSnapshot5000(benchmark::State& state)
{
    const QList<models::EmailMessage> snapshot = emailBenchMessages(5000);
    double cpu = 0;
    for (auto _ : state) {
        // A new list each round makes the snapshot land in an empty model. Building the list stays
        // out of ui_cpu_ms but counts in the library's own time.
        EmailBenchList list;
        const double start = bench::threadCpuMs();
        list.apply(snapshot, true);
        cpu += bench::threadCpuMs() - start;
        if (list.model->messageCount() != 5000)
            state.SkipWithError("rows missing");
    }
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EmailInboxSnapshot5000)->Unit(benchmark::kMillisecond)->Iterations(5);

// One keystroke: the query grows from "factur" to "facture".
void BM_EmailInboxSearchKeystroke500(benchmark::State& state)
{
    const QList<models::EmailMessage> window = emailBenchMessages(500);
    EmailBenchList list;
    list.apply(ui::emailrows::filtered(window, QStringLiteral("factur")), false);
    double cpu = 0;
    for (auto _ : state) {
        const double start = bench::threadCpuMs();
        // The filter runs while the argument is evaluated, so its cost lies between the two CPU
        // readings, together with replacing, laying out and painting the rows.
        list.apply(ui::emailrows::filtered(window, QStringLiteral("facture")), false);
        cpu += bench::threadCpuMs() - start;
        if (list.model->messageCount() == 0)
            state.SkipWithError("nothing matched");
    }
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EmailInboxSearchKeystroke500)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
