// The HR screen's "Manuel" tab over a manual of 300 articles (parts, long
// rules with sub-points, a table every fifth article): normalising the
// articles, ordering them, counting their days, one keystroke in the tab's
// search until its list is laid out again, and a new list of the 300
// articles from the tab's stream until the tab has shown it.
// Counters: ui_cpu_ms, the UI thread's CPU time per step; paint_ms, the tab
// drawn once more after the keystroke; first_ms, the first keystroke on the
// list; rows, the articles the tab shows;
// store_ms, the same new list with no tab listening (the store's own share:
// the write, the query and its decoding); tab_ms, what the tab adds to it.
// Goal: under 16 ms of UI-thread time each.

#include "bench/thread_cpu.h"
#include "hr/data/rh_repository.h"
#include "hr/models/manuel_normalisation.h"
#include "hr/ui/articles_manuel_model.h"
#include "hr/ui/onglet_manuel.h"
#include "platform/cloud/document_store.h"
#include "tests/fixtures/cloud_fixture.h"
#include "widgets/controls/zerya_search_field.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>

#include <memory>

using namespace zerya;

namespace {

constexpr int kManuelOngletBenchArticles = 300;
const QString kManuelOngletBenchChemin = QStringLiteral("tenants/t1/rhManuel");

// Article n as typed by someone, before normalising: loose dashes, sub-points
// and bullets of several shapes, some trailing blanks.
models::ArticleProcedure manuelOngletBenchArticle(int i)
{
    models::ArticleProcedure a;
    a.id = QStringLiteral("a%1").arg(i, 3, 10, QLatin1Char('0'));
    a.section = QStringLiteral("TITRE %1 - %2").arg(i / 15 + 1).arg(
        i % 2 ? QStringLiteral("RÉGIME DISCIPLINAIRE ET SANCTIONS") : QStringLiteral("HORAIRES, CONGÉS ET ABSENCES"));
    a.titre = QStringLiteral("%1%2 : %3")
                  .arg(i + 1)
                  .arg(i % 23 == 0 ? QStringLiteral(" bis") : QString())
                  .arg(i % 3 ? QStringLiteral("Horaires et présence à l'agence") : QStringLiteral("Congés payés"));
    QStringList lignes;
    lignes << QStringLiteral("Chaque agent respecte les horaires affichés à l'entrée de son agence et prévient son "
                             "responsable avant toute absence, par écrit ou par message WhatsApp.  ")
           << QString()
           << QString();
    if (i % 5 == 0) {
        lignes << QStringLiteral("- Faute : Retard — Sanction : Avertissement — Délai : 24 h")
               << QStringLiteral("* Faute : Absence — Sanction : Blâme — Délai : 48 h")
               << QStringLiteral("• Faute : Récidive — Sanction : Mise à pied — Délai : 72 h")
               << QStringLiteral("• Faute : Vol — Sanction : Renvoi — Délai : immédiat");
    } else {
        for (int s = 1; s <= 4; ++s)
            lignes << QStringLiteral("%1.%2 - Règle %2. Un retard de plus de quinze minutes est signalé au "
                                     "responsable, qui le note au registre de présence de la semaine ; trois "
                                     "retards dans le mois valent un avertissement écrit remis en main propre, "
                                     "et le salaire du jour peut être retenu selon la grille en vigueur.")
                          .arg(i + 1)
                          .arg(s)
                   << QString();
    }
    a.corps = lignes.join(QLatin1Char('\n'));
    a.numero = i + 1;
    a.ordre = (i * 7) % kManuelOngletBenchArticles;
    a.reformuleParIA = i % 11 == 0;
    return a;
}

QList<models::ArticleProcedure> manuelOngletBenchArticles()
{
    QList<models::ArticleProcedure> out;
    for (int i = 0; i < kManuelOngletBenchArticles; ++i)
        out << manuelOngletBenchArticle(i);
    return out;
}

QList<models::ArticleProcedure> manuelOngletBenchNormalises()
{
    QList<models::ArticleProcedure> out;
    const QList<int> numeros;
    for (const models::ArticleProcedure& a : manuelOngletBenchArticles())
        out << models::normaliserArticle(a, numeros);
    return out;
}

void manuelOngletBenchSettle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

struct ManuelOngletBenchWorld {
    test::CloudFixture cloud;
    std::unique_ptr<ui::OngletManuel> onglet;
    int tour = 0;

    ManuelOngletBenchWorld()
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        for (const models::ArticleProcedure& a : manuelOngletBenchNormalises())
            test::await(cloud.documents()->doc(kManuelOngletBenchChemin + QLatin1Char('/') + a.id).set(a.toMap()));
        ui::RhOnglet o{repo(), std::nullopt, {}, cloud.documents(), data::CallableClient(QString(), nullptr)};
        onglet = std::make_unique<ui::OngletManuel>(std::move(o));
        onglet->resize(1200, 900);
        onglet->show();
        while (onglet->articles().size() < kManuelOngletBenchArticles || !onglet->modele()->plie())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        manuelOngletBenchSettle();
    }

    data::RhRepository repo() const
    {
        return data::RhRepository(QStringLiteral("t1"), cloud.documents(), data::CallableClient(QString(), nullptr));
    }

    // One article's title changed in the store: the stream gives the 300
    // articles again. Returns once `recu` says the list arrived.
    template<class Recu>
    void changer(Recu recu)
    {
        ++tour;
        models::ArticleProcedure a = manuelOngletBenchNormalises().at(tour % kManuelOngletBenchArticles);
        const QString titre = a.titre + QStringLiteral(" (révision %1)").arg(tour);
        const QString chemin = kManuelOngletBenchChemin + QLatin1Char('/') + a.id;
        const QVariantMap champs{{QStringLiteral("titre"), titre}};
        auto ecrit = cloud.documents()->doc(chemin).set(champs, true);
        while (!recu(titre))
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        manuelOngletBenchSettle();
        test::await(std::move(ecrit));
    }

    static bool contientTitre(const QList<models::ArticleProcedure>& articles, const QString& titre)
    {
        for (const models::ArticleProcedure& a : articles)
            if (a.titre == titre)
                return true;
        return false;
    }

    int lignes() const
    {
        if (const auto* vue = onglet->findChild<QAbstractItemView*>(QStringLiteral("manuelArticles")))
            return vue->model()->rowCount();
        return int(onglet->findChildren<QWidget*>(QStringLiteral("manuelArticle")).size());
    }
};

ManuelOngletBenchWorld& manuelOngletBenchWorld()
{
    // Left to the end of the process: its widgets would outlive the application.
    static auto* world = new ManuelOngletBenchWorld;
    return *world;
}

void BM_ManuelNormaliser(benchmark::State& state)
{
    const QList<models::ArticleProcedure> articles = manuelOngletBenchArticles();
    const QList<int> numeros;
    double cpu = 0;
    for (auto _ : state) {
        const double start = bench::threadCpuMs();
        QList<models::ArticleProcedure> out;
        out.reserve(articles.size());
        for (const models::ArticleProcedure& a : articles)
            out << models::normaliserArticle(a, numeros);
        cpu += bench::threadCpuMs() - start;
        benchmark::DoNotOptimize(out.constData());
    }
    state.counters["articles"] = double(articles.size());
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ManuelNormaliser)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_ManuelOrdre(benchmark::State& state)
{
    const QList<models::ArticleProcedure> articles = manuelOngletBenchNormalises();
    double cpu = 0;
    for (auto _ : state) {
        const double start = bench::threadCpuMs();
        const QStringList ordre = models::ordreDuManuel(articles);
        cpu += bench::threadCpuMs() - start;
        benchmark::DoNotOptimize(ordre.constData());
    }
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ManuelOrdre)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_ManuelJours(benchmark::State& state)
{
    const QList<models::ArticleProcedure> articles = manuelOngletBenchNormalises();
    double cpu = 0;
    int jours = 0;
    for (auto _ : state) {
        const double start = bench::threadCpuMs();
        jours = 0;
        for (const models::ArticleProcedure& a : articles)
            jours += a.envois();
        cpu += bench::threadCpuMs() - start;
        benchmark::DoNotOptimize(jours);
    }
    state.counters["jours"] = double(jours);
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ManuelJours)->Unit(benchmark::kMillisecond)->Iterations(40);

// After "cong", "e" keeps the articles on paid leave (a third of them, and
// the others' parts): one keystroke per step, typed then erased.
void BM_ManuelRechercheFrappe(benchmark::State& state)
{
    ManuelOngletBenchWorld& w = manuelOngletBenchWorld();
    QLineEdit* champ = w.onglet->findChild<ui::ZeryaSearchField*>(QStringLiteral("manuelRecherche"))->lineEdit();
    champ->setFocus();
    // The first keystroke once the list's texts are folded (off the UI thread).
    double premiere = 0;
    for (const QChar c : QStringLiteral("cong")) {
        const double start = bench::threadCpuMs();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(champ, &press);
        manuelOngletBenchSettle();
        if (premiere == 0)
            premiere = bench::threadCpuMs() - start;
    }
    bool tape = false;
    double cpu = 0;
    double paint = 0;
    int rows = 0;
    for (auto _ : state) {
        const double start = bench::threadCpuMs();
        QKeyEvent press(QEvent::KeyPress, tape ? Qt::Key_Backspace : Qt::Key_E, Qt::NoModifier,
                        tape ? QString() : QStringLiteral("e"));
        QCoreApplication::sendEvent(champ, &press);
        manuelOngletBenchSettle();
        cpu += bench::threadCpuMs() - start;
        const double avant = bench::threadCpuMs();
        const QPixmap dessin = w.onglet->grab();
        benchmark::DoNotOptimize(dessin.cacheKey());
        paint += bench::threadCpuMs() - avant;
        tape = !tape;
        if (tape)
            rows = w.lignes();
    }
    // The next benchmarks see the whole manual.
    champ->clear();
    manuelOngletBenchSettle();
    state.counters["rows"] = double(rows);
    state.counters["first_ms"] = premiere;
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["paint_ms"] = benchmark::Counter(paint, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ManuelRechercheFrappe)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_ManuelNouvelleListe(benchmark::State& state)
{
    ManuelOngletBenchWorld& w = manuelOngletBenchWorld();
    // The store's share: the same writes, seen by a bare listener.
    double store = 0;
    {
        w.onglet->hide();
        QList<models::ArticleProcedure> vus;
        Subscription seul = w.repo().watchManuel().listen([&vus](const QList<models::ArticleProcedure>& a) { vus = a; },
                                                          [](std::exception_ptr) {});
        manuelOngletBenchSettle();
        w.onglet.reset();
        w.changer([&vus](const QString&) { return !vus.isEmpty(); });
        for (int i = 0; i < 20; ++i) {
            const double start = bench::threadCpuMs();
            w.changer([&vus](const QString& titre) { return ManuelOngletBenchWorld::contientTitre(vus, titre); });
            store += bench::threadCpuMs() - start;
        }
        store /= 20;
        ui::RhOnglet o{w.repo(), std::nullopt, {}, w.cloud.documents(), data::CallableClient(QString(), nullptr)};
        w.onglet = std::make_unique<ui::OngletManuel>(std::move(o));
        w.onglet->resize(1200, 900);
        w.onglet->show();
        while (w.onglet->articles().size() < kManuelOngletBenchArticles)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        manuelOngletBenchSettle();
    }
    double cpu = 0;
    for (auto _ : state) {
        const double start = bench::threadCpuMs();
        w.changer([&w](const QString& titre) { return ManuelOngletBenchWorld::contientTitre(w.onglet->articles(), titre); });
        cpu += bench::threadCpuMs() - start;
    }
    state.counters["rows"] = double(w.lignes());
    state.counters["store_ms"] = store;
    state.counters["tab_ms"] = cpu / double(state.iterations()) - store;
    state.counters["ui_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ManuelNouvelleListe)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
