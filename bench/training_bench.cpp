// The sessions list over 300 sessions, 3 000 enrolments and 2 000 expenses
// in two currencies: the summary per currency alone, a new enrolment list
// received until the list is laid out again (its summary and first page of
// cards), and one keystroke in its search.
// The enrolments' step takes the list's size as its argument: 3 000 is the
// live read's cap, 10 000 and 100 000 show how the step grows with the list.
// Counters: ui_cpu_ms, the UI thread's CPU time per step, and wall_ms beside
// it for the enrolments (their sums are made on the thread pool); cards, the
// cards drawn; currencies, the summary's blocks. Goal: under 16 ms of UI-thread
// time each.

#include "bench/thread_cpu.h"
#include "common/theme/zerya_theme.h"
#include "training/data/formation_repository.h"
#include "training/ui/sessions_screen.h"
#include "widgets/controls/zerya_search_field.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>

#include <memory>

using namespace zerya;

namespace {

constexpr int kTrainingBenchSessions = 300;
constexpr int kTrainingBenchInscriptions = 3000;
constexpr int kTrainingBenchDepenses = 2000;

QString trainingBenchDevise(int i)
{
    return i % 4 == 0 ? QStringLiteral("CDF") : QStringLiteral("USD");
}

QList<models::SessionFormation> trainingBenchSessions()
{
    const models::StatutSession statuts[] = {models::StatutSession::ouverte, models::StatutSession::enCours,
                                             models::StatutSession::brouillon, models::StatutSession::terminee,
                                             models::StatutSession::ouverte, models::StatutSession::annulee};
    QList<models::SessionFormation> out;
    for (int i = 0; i < kTrainingBenchSessions; ++i) {
        models::SessionFormation s;
        s.id = QStringLiteral("s%1").arg(i, 3, 10, QLatin1Char('0'));
        s.titre = QStringLiteral("Promotion de couture n° %1").arg(kTrainingBenchSessions - i);
        s.formateur = i % 3 ? QStringLiteral("Hélène Kabeya") : QStringLiteral("Joseph Mwamba");
        s.ville = i % 2 ? QStringLiteral("Goma") : QStringLiteral("Bukavu");
        s.statut = statuts[i % 6];
        s.mode = i % 5 ? models::ModeFormation::session : models::ModeFormation::continu;
        s.debut = QStringLiteral("2026-%1-01").arg(12 - i % 12, 2, 10, QLatin1Char('0'));
        s.fin = i % 2 ? QStringLiteral("2026-12-20") : QString();
        s.horaires = {{QStringLiteral("lundi"), QStringLiteral("08:00"), QStringLiteral("10:00")},
                      {QStringLiteral("jeudi"), QStringLiteral("18:00"), QStringLiteral("20:00")}};
        s.capacite = i % 3 ? 20 : 0;
        s.inscrits = 10;
        s.devise = trainingBenchDevise(i);
        out << s;
    }
    return out;
}

QList<models::Inscription> trainingBenchInscriptions(int tour, int count = kTrainingBenchInscriptions)
{
    QList<models::Inscription> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        models::Inscription e;
        const int session = i % kTrainingBenchSessions;
        e.id = QStringLiteral("i%1").arg(i);
        e.sessionId = QStringLiteral("s%1").arg(session, 3, 10, QLatin1Char('0'));
        e.nom = QStringLiteral("Élève %1").arg(i);
        e.statut = models::kStatutsInscription[i % 4];
        e.devise = trainingBenchDevise(session);
        e.montantConvenu = e.devise == QLatin1String("CDF") ? 150000 : 300;
        e.montantPaye = (i + tour) % 3 == 0 ? e.montantConvenu : e.montantConvenu / 2 + 0.5;
        out << e;
    }
    return out;
}

QList<models::DepenseFormation> trainingBenchDepenses()
{
    QList<models::DepenseFormation> out;
    for (int i = 0; i < kTrainingBenchDepenses; ++i) {
        models::DepenseFormation d;
        const int session = i % kTrainingBenchSessions;
        d.id = QStringLiteral("d%1").arg(i);
        d.sessionId = QStringLiteral("s%1").arg(session, 3, 10, QLatin1Char('0'));
        d.libelle = QStringLiteral("Tissus et fils");
        d.devise = trainingBenchDevise(session);
        d.montant = d.devise == QLatin1String("CDF") ? 25000 : 12.25;
        out << d;
    }
    return out;
}

struct TrainingBenchWorld {
    QList<models::SessionFormation> sessions = trainingBenchSessions();
    QList<models::Inscription> inscriptions[2] = {trainingBenchInscriptions(0), trainingBenchInscriptions(1)};
    QList<models::DepenseFormation> depenses = trainingBenchDepenses();
    std::unique_ptr<ui::SessionsScreen> screen;

    TrainingBenchWorld()
    {
        // The application's look, its style sheet included.
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        // No workspace: nothing is read, the lists are handed in.
        screen = std::make_unique<ui::SessionsScreen>(ui::SessionsScreen::Deps{});
        screen->resize(1200, 900);
        screen->show();
        settle();
        screen->recevoirSessions(sessions);
        recevoir([&] { screen->recevoirDepenses(depenses); });
        recevoir([&] { screen->recevoirInscriptions(inscriptions[0]); });
    }

    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Hands a list in and waits for the list drawn with its sums (they are
    // made on the thread pool), then for the layout.
    template<class F>
    void recevoir(F step)
    {
        bool built = false;
        const QMetaObject::Connection c =
            QObject::connect(screen.get(), &ui::SessionsScreen::listeConstruite, [&built] { built = true; });
        step();
        while (!built)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QObject::disconnect(c);
        settle();
    }
    int cards() const { return int(screen->findChildren<QWidget*>(QStringLiteral("sessionsCarte")).size()); }
};

TrainingBenchWorld& trainingBenchWorld()
{
    // Left to the end of the process: its widgets would outlive the application.
    static auto* world = new TrainingBenchWorld;
    return *world;
}

// The summary's sums per currency over every enrolment and expense.
void BM_SessionsSummaryPerCurrency(benchmark::State& state)
{
    const TrainingBenchWorld& w = trainingBenchWorld();
    double cpu = 0;
    models::BilanSession total;
    for (auto _ : state) {
        const double start = bench::threadCpuMs();
        total = data::FormationRepository::bilan(w.inscriptions[0], w.depenses);
        benchmark::DoNotOptimize(total);
        cpu += bench::threadCpuMs() - start;
    }
    state.counters["currencies"] = double(total.parDevise.size());
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SessionsSummaryPerCurrency)->Unit(benchmark::kMillisecond)->Iterations(50);

// A payment somewhere: the whole enrolment list comes again, summed per
// currency and per session, and the summary and the cards drawn show it.
void BM_SessionsEnrolmentsReceived(benchmark::State& state)
{
    TrainingBenchWorld& w = trainingBenchWorld();
    const int count = int(state.range(0));
    const QList<models::Inscription> lists[2] = {trainingBenchInscriptions(0, count),
                                                 trainingBenchInscriptions(1, count)};
    w.recevoir([&] { w.screen->recevoirInscriptions(lists[0]); });
    int tour = 0;
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        tour = 1 - tour;
        QElapsedTimer timer;
        timer.start();
        const double start = bench::threadCpuMs();
        w.recevoir([&] { w.screen->recevoirInscriptions(lists[tour]); });
        cpu += bench::threadCpuMs() - start;
        wall += double(timer.nsecsElapsed()) / 1e6;
    }
    // The other steps run with the usual list.
    w.recevoir([&] { w.screen->recevoirInscriptions(w.inscriptions[0]); });
    state.counters["enrolments"] = double(count);
    state.counters["cards"] = double(w.cards());
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["wall_ms"] = benchmark::Counter(wall, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SessionsEnrolmentsReceived)
    ->Arg(kTrainingBenchInscriptions)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// Typing "9" into the search, then erasing it.
void BM_SessionsSearchKeystroke(benchmark::State& state)
{
    TrainingBenchWorld& w = trainingBenchWorld();
    QLineEdit* field = w.screen->findChild<ui::ZeryaSearchField*>(QStringLiteral("sessionsRecherche"))->lineEdit();
    field->setFocus();
    bool typed = false;
    double cpu = 0;
    for (auto _ : state) {
        const double start = bench::threadCpuMs();
        QKeyEvent press(QEvent::KeyPress, typed ? Qt::Key_Backspace : Qt::Key_9, Qt::NoModifier,
                        typed ? QString() : QStringLiteral("9"));
        QCoreApplication::sendEvent(field, &press);
        w.settle();
        cpu += bench::threadCpuMs() - start;
        typed = !typed;
    }
    state.counters["cards"] = double(w.cards());
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SessionsSearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace
