// The clients to call back with 300 clients waiting and 200 handoffs
// resolved: a new list received, timed until the screen is laid out again,
// in each view; and one keystroke in the search until its rows are laid out.
// Counters: ui_cpu_ms, the UI thread's CPU time per step; cards, the cards
// drawn. Goal: under 16 ms of UI-thread time each.

#include "agent/ui/handoffs_screen.h"
#include "bench/thread_cpu.h"
#include "widgets/controls/zerya_search_field.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <memory>

using namespace zerya;

namespace {

// Feeds prepared lists of handoffs to one HandoffsScreen and measures the thread's CPU time until
// it has drawn them. handoffsBenchList makes the lists, and HandoffsBenchWorld holds them with the
// two streams the screen listens to. A step pushes a list into one stream, waits for the screen's
// changed signal, then runs the pending events; the keystroke benchmark sends key events to the
// search field instead. The three benchmarks share one world, so what one leaves behind is seen by
// the next, and each calls view() before it measures.
constexpr int kHandoffsBenchWaiting = 300;
constexpr int kHandoffsBenchResolved = 200;

// variante changes the contents but not the ids: entry 0 reads "Veut 0 sacs" or "Veut 1 sacs", and
// entry 1, which has no detail, is 37 or 38 hours old. Two variants thus stand for the same
// clients updated, with a new age on each row.
QList<models::AiHandoff> handoffsBenchList(int count, bool resolved, int variante)
{
    const QStringList villes{QStringLiteral("Kolwezi"), QStringLiteral("Likasi"), QStringLiteral("Lubumbashi"),
                             QStringLiteral("Gombe"), QString()};
    const QDateTime now = QDateTime::currentDateTime();
    QList<models::AiHandoff> out;
    for (int i = 0; i < count; ++i) {
        models::AiHandoff h;
        h.id = QStringLiteral("h%1").arg(i);
        h.conversationId = QStringLiteral("c%1").arg(i);
        h.type = i % 4 == 0 ? QStringLiteral("commande") : QStringLiteral("attente");
        h.status = resolved ? QStringLiteral("resolved") : QStringLiteral("pending");
        // The moduli differ from field to field, so the gaps fall in many combinations: entry 0
        // has no name but a company and an email, while entry 14 has none of the three.
        h.contactName = i % 7 == 0 ? QString() : QStringLiteral("Client %1 Mbuyi").arg(i);
        h.entreprise = i % 3 == 0 ? QStringLiteral("Quincaillerie %1").arg(i % 17) : QString();
        h.email = i % 5 == 0 ? QStringLiteral("client%1@exemple.cd").arg(i) : QString();
        // Padded to seven digits, so entry 12 gets 243810000012 and all numbers have the same
        // length.
        h.phone = QStringLiteral("24381%1").arg(i, 7, 10, QLatin1Char('0'));
        h.city = villes.at(i % villes.size());
        h.motif = QStringLiteral("Demande un humain");
        h.detail = i % 2 == 0 ? QStringLiteral("Veut %1 sacs de ciment livrés à domicile avant vendredi").arg(i + variante)
                              : QString();
        h.rappels = i % 3;
        // Ages run from 0 to 119 hours and are not in list order: entry 3 is 111 hours old, entry
        // 4 is 148 % 120 = 28. They repeat every 120 entries, so equal dates occur too.
        h.createdAt = now.addSecs(-qint64((i * 37 + variante) % 120) * 3600);
        h.resolvedByName = resolved ? QStringLiteral("Jo") : QString();
        h.hasHandoffDoc = i % 6 != 0;
        out << h;
    }
    return out;
}

// The source callback captures this, so a world must stay at one address for as long as its screen
// lives.
struct HandoffsBenchWorld {
    StreamController<QList<models::AiHandoff>> waiting;
    StreamController<QList<models::AiHandoff>> resolved;
    // First index: 0 for waiting, 1 for resolved; second index: the variant. Built once here so
    // that making the strings is not part of a measured step.
    QList<models::AiHandoff> lists[2][2] = {
        {handoffsBenchList(kHandoffsBenchWaiting, false, 0), handoffsBenchList(kHandoffsBenchWaiting, false, 1)},
        {handoffsBenchList(kHandoffsBenchResolved, true, 0), handoffsBenchList(kHandoffsBenchResolved, true, 1)}};
    int next = 0;
    std::unique_ptr<ui::HandoffsScreen> screen;

    HandoffsBenchWorld()
    {
        ui::HandoffsScreen::Deps deps;
        deps.user = models::AppUser(QStringLiteral("u1"), QStringLiteral("Awa"), QStringLiteral("awa@op.test"),
                                    QStringLiteral("t1"), QStringLiteral("tenant_admin"));
        // The two dates are ignored: whatever period the screen asks for, it gets the whole list.
        deps.source = [this](bool r, std::optional<QDateTime>, std::optional<QDateTime>) {
            return r ? resolved.stream() : waiting.stream();
        };
        screen = std::make_unique<ui::HandoffsScreen>(std::move(deps));
        screen->resize(1200, 900);
        screen->show();
        settle();
    }

    void settle()
    {
        // Several passes, because handling one event can schedule more work, such as a layout
        // after a list change, that a single pass may leave pending.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Sends the other list of the view and lets the screen lay it out.
    void apply(bool inResolved)
    {
        // Consecutive calls in one view alternate the variants, so the screen has changed rows to
        // lay out at each step.
        next = 1 - next;
        bool drawn = false;
        // Connected before the list is sent: a signal emitted during add() itself would otherwise
        // be missed and the loop below would go on waiting.
        const QMetaObject::Connection c =
            QObject::connect(screen.get(), &ui::HandoffsScreen::changed, [&drawn] { drawn = true; });
        (inResolved ? resolved : waiting).add(lists[inResolved ? 1 : 0][next]);
        // Sleeps between events, so waiting adds next to nothing to the CPU time measured around
        // this call.
        while (!drawn)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // The slot writes to a local variable by reference, so it must be gone before this
        // function returns.
        QObject::disconnect(c);
        settle();
    }

    void view(bool inResolved)
    {
        // The second condition covers the first use, when the view may already be the right one
        // although no list has been sent.
        if (screen->resolvedView() != inResolved || !screen->lines()) {
            screen->setResolvedView(inResolved);
            apply(inResolved);
        }
    }

    // Counts by object name at any depth, hidden cards included.
    int cards() const { return int(screen->findChildren<QWidget*>(QStringLiteral("handoffCard")).size()); }
};

// Built at the first call and not during static initialisation, since widgets need the application
// object to exist.
HandoffsBenchWorld& handoffsBenchWorld()
{
    // Left to the end of the process: its widgets would outlive the application.
    static auto* world = new HandoffsBenchWorld;
    return *world;
}

void handoffsBenchBuild(benchmark::State& state, bool inResolved)
{
    HandoffsBenchWorld& w = handoffsBenchWorld();
    // Outside the loop, so that switching views and the first fill are not counted.
    w.view(inResolved);
    double cpu = 0;
    for (auto _ : state) {
        const double start = bench::threadCpuMs();
        w.apply(inResolved);
        cpu += bench::threadCpuMs() - start;
    }
    state.counters["cards"] = double(w.cards());
    // cpu is a sum; kAvgIterations divides it by the number of steps, so 200 ms over 20 steps is
    // shown as 10.
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

void BM_HandoffsBuildWaiting(benchmark::State& state)
{
    handoffsBenchBuild(state, false);
}
BENCHMARK(BM_HandoffsBuildWaiting)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_HandoffsBuildResolved(benchmark::State& state)
{
    handoffsBenchBuild(state, true);
}
BENCHMARK(BM_HandoffsBuildResolved)->Unit(benchmark::kMillisecond)->Iterations(20);

// Typing "k" into the search (Kolwezi, Lubumbashi and more keep it), then erasing it.
void BM_HandoffsSearchKeystroke(benchmark::State& state)
{
    HandoffsBenchWorld& w = handoffsBenchWorld();
    w.view(false);
    // Found by object name, so a new name in the screen has to be carried over here.
    QLineEdit* field = w.screen->findChild<ui::ZeryaSearchField*>(QStringLiteral("handoffsSearch"))->lineEdit();
    field->setFocus();
    bool typed = false;
    double cpu = 0;
    for (auto _ : state) {
        const double start = bench::threadCpuMs();
        // Odd steps type the letter and even steps erase it, so the average mixes narrowing the
        // list with restoring it.
        QKeyEvent press(QEvent::KeyPress, typed ? Qt::Key_Backspace : Qt::Key_K, Qt::NoModifier,
                        typed ? QString() : QStringLiteral("k"));
        QCoreApplication::sendEvent(field, &press);
        w.settle();
        cpu += bench::threadCpuMs() - start;
        typed = !typed;
    }
    state.counters["cards"] = double(w.cards());
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
// An even count ends on an erased field: the cards counter then describes the unfiltered list, and
// no search text is left for a later use of the shared screen.
BENCHMARK(BM_HandoffsSearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace
