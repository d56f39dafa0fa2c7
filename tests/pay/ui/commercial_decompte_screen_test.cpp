/*
 * Runs the commercial statements screen and its model through loading, searching, reloading,
 * paying and PDF export, with the server calls replaced by coroutines that the tests answer by
 * hand. A screen calls its `Deps` functions, each call is queued as an `Appel`, and the test
 * answers or fails it when it chooses, which makes every order of arrival reproducible. After an
 * answer the tests wait for `chargement()` to fall, because statements are prepared on the thread
 * pool before they show. Widgets are found by object name, so renaming one breaks the tests that
 * look for it. Cards are built a page at a time: counts over a whole team need `toutDerouler`
 * first.
 */
#include "pay/ui/commercial_decompte_screen.h"
#include "pay/state/decomptes_commerciaux_model.h"

#include "base/clock.h"
#include "base/completion.h"
#include "base/errors.h"
#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "pay/ui/payer_commercial_sheet.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/local/document_server.h"
#include "platform/settings/app_settings.h"
#include "session/auth_controller.h"
#include "session/tenant_controller.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/pdf_read_back.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/zerya_search_field.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QSemaphore>
#include <QThreadPool>
#include <QToolButton>

using namespace zerya;
using models::DecompteCommercial;
using models::ResultatDecomptes;
using ui::CommercialDecompteScreen;
using pay::DecomptesCommerciauxModel;

namespace {

using Paires = std::initializer_list<std::pair<QString, double>>;

// Inserts one by one, so that the keys keep the order of the braces; the order of currencies is
// part of what several tests compare.
OrderedMap<QString, double> carte(Paires paires)
{
    OrderedMap<QString, double> out;
    for (const auto& [cle, valeur] : paires)
        out.insert(cle, valeur);
    return out;
}

// Derives the parts of a statement from what is due: the CDF amount becomes the transport, the USD
// amount the fixed pay, and another currency feeds neither. With {{"USD", 300}, {"CDF", 45000}},
// fixeMontant is 300 and transportTotal 45000. Keys of what is paid join a part and a currency, as
// in "transport|CDF".
DecompteCommercial agent(const QString& uid, const QString& nom, Paires duPaires = {}, Paires payePaires = {})
{
    models::MontantsParDevise du = carte(duPaires);
    OrderedMap<QString, double> paye = carte(payePaires);
    DecompteCommercial d;
    d.uid = uid;
    d.nom = nom;
    d.jours = 5;
    d.visites = 12;
    d.demos = 2;
    d.ventes = 3;
    d.visitesJour = 3;
    d.ventesMois = 10;
    d.du = std::move(du);
    d.paye = std::move(paye);
    // Read from `d.du`, since the local `du` has been moved from by now.
    d.transportTotal = d.du.value(QStringLiteral("CDF"), 0);
    d.transportDevise = QStringLiteral("CDF");
    d.fixeMontant = d.du.value(QStringLiteral("USD"), 0);
    // Two fixed days whatever is due: 4 visits for 3 asked pays 2500, 1 for 3 pays nothing. Tests
    // that need other days replace the list.
    d.transportDetail = {{QStringLiteral("2026-01-05"), 4, 3, 2500}, {QStringLiteral("2026-01-06"), 1, 3, 0}};
    return d;
}

// One call of the statements function, answered when the test says so.
struct Appel {
    QString du;
    QString au;
    std::shared_ptr<Completion> fin = std::make_shared<Completion>();
    ResultatDecomptes resultat;
    // To fail a call, set this and then finish `fin`; `repondre` is for answers only.
    std::exception_ptr echec;

    // The result is stored before `fin` is finished, because finishing lets the waiting coroutine
    // go on and read it.
    void repondre(ResultatDecomptes r)
    {
        resultat = std::move(r);
        fin->finish();
    }
};

// Holds the call by shared pointer in the coroutine's frame, so it stays valid however long the
// wait lasts. A failure wins over a result, and a call finished with neither gives an empty list
// of agents.
QCoro::Task<ResultatDecomptes> attendreAppel(std::shared_ptr<Appel> appel)
{
    co_await Completion::wait(appel->fin);
    if (appel->echec)
        std::rethrow_exception(appel->echec);
    co_return appel->resultat;
}

// Ends without suspending, so the long periods never delay a test. It knows only agent "a1": three
// periods asked give him three entries, and nobody else any.
QCoro::Task<models::ResultatPerformances> performanceDe(QString periode)
{
    models::ResultatPerformances r;
    r.libelle = periode;
    models::PerformanceCommercial p;
    p.uid = QStringLiteral("a1");
    p.ventes = 7;
    r.agents << p;
    co_return r;
}

class CommercialDecompteScreenTest : public ::testing::Test {
protected:
    // The theme and the clock are in place before a screen is built, as a screen takes its opening
    // period from the clock. `Clock` is handed the address of a member, which the destructor has
    // to take back.
    CommercialDecompteScreenTest()
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        Clock::setCurrent(&horloge);
    }
    // Calls already answered are finished once more here, so `finish()` must bear being called
    // twice. Events are drained while the fixture's members and its clock still stand, since the
    // coroutines let go here may use them.
    ~CommercialDecompteScreenTest() override
    {
        // A call the test left unanswered ends here, so that its wait does not outlive the test.
        for (const auto& appel : appels)
            appel->fin->finish();
        test::drainEvents();
        Clock::setCurrent(nullptr);
    }

    // Every user gets a cash city, so that "Payer" depends here on the role and on `payeur` alone.
    static models::AppUser utilisateur(const QString& role, bool payeur = false)
    {
        models::AppUser u(QStringLiteral("me"), QStringLiteral("Moi"), {}, QStringLiteral("t1"), role);
        u.canCommercialPay = payeur;
        u.cashCities = {QStringLiteral("Goma")};
        return u;
    }

    // Builds a shown screen whose statements calls land in `appels` in the order they are made.
    // The first is already there when this returns, without a turn of the event loop. Two screens
    // of one test share the list, so the second one's first call comes after those of the first.
    // The functions capture the fixture, which is why screens are kept as locals of the test.
    std::unique_ptr<CommercialDecompteScreen> ecran(std::optional<models::AppUser> user)
    {
        CommercialDecompteScreen::Deps deps;
        deps.user = std::move(user);
        deps.decompte = [this](QString du, QString au) {
            auto appel = std::make_shared<Appel>();
            appel->du = du;
            appel->au = au;
            appels << appel;
            return attendreAppel(appel);
        };
        deps.performance = [this](QString periode) {
            // Noted before the period is moved into the call on the next line.
            perfsDemandees << periode;
            return performanceDe(std::move(periode));
        };
        auto e = std::make_unique<CommercialDecompteScreen>(std::move(deps));
        e->resize(900, 800);
        e->show();
        return e;
    }

    template<class W>
    static QList<W*> tous(QWidget* parent, const char* name)
    {
        return parent->findChildren<W*>(QString::fromLatin1(name));
    }
    template<class W>
    static W* child(QWidget* parent, const char* name)
    {
        return parent->findChild<W*>(QString::fromLatin1(name));
    }
    static qsizetype montrees(QWidget* e)
    {
        const QList<QWidget*> cartes = tous<QWidget>(e, "decompteCarte");
        // `isVisibleTo` asks whether the card is hidden within the screen, not whether it is in
        // view: a card scrolled out of sight counts, one hidden by the search does not.
        return std::count_if(cartes.begin(), cartes.end(), [e](QWidget* c) { return c->isVisibleTo(e); });
    }
    // Scrolls down until every card is shown: they come a page at a time.
    static void toutDerouler(QWidget* e)
    {
        auto* zone = child<QScrollArea>(e, "decompteCartes");
        // -1 is a count no screen can have, so at least one pass is made even with no card at all.
        // The loop ends on the first pass that shows no further card.
        qsizetype avant = -1;
        while (avant != montrees(e)) {
            avant = montrees(e);
            zone->verticalScrollBar()->setValue(zone->verticalScrollBar()->maximum());
            test::drainEvents();
        }
    }
    static void taper(QWidget* e, const QString& texte)
    {
        QLineEdit* champ = child<ui::ZeryaSearchField>(e, "decompteRecherche")->lineEdit();
        // As typed: the field reports edits, not programmatic changes.
        champ->setText(texte);
        emit champ->textEdited(texte);
        test::drainEvents();
    }
    // The names of the cards shown, top to bottom as laid out.
    static QList<QString> noms(QWidget* e)
    {
        // `findChildren` follows the order of creation, which differs from the layout once a
        // search has built a later card first; hence the sort by height. Positions above the
        // scrolled view are negative and still sort rightly.
        QList<std::pair<int, QString>> places;
        for (QLabel* l : tous<QLabel>(e, "decompteNom"))
            if (l->isVisibleTo(e))
                places.append({l->mapTo(e, QPoint()).y(), l->text()});
        std::sort(places.begin(), places.end());
        QList<QString> out;
        for (const auto& [y, nom] : places)
            out << nom;
        return out;
    }
    // The card of an agent, by the name it shows.
    static QWidget* carteDe(QWidget* e, const QString& nom)
    {
        // Hidden cards are found as well, and an agent whose card is not built yet gives null. The
        // card is taken to be the label's direct parent: putting the name inside another widget
        // would change what `carteVue` reads.
        for (QLabel* l : tous<QLabel>(e, "decompteNom"))
            if (l->text() == nom)
                return l->parentWidget();
        return nullptr;
    }

    VirtualClock horloge{QDateTime(QDate(2026, 1, 7), QTime(10, 0))}; // a Wednesday
    // In the order asked, so an index names a call: [0] is the first screen's opening load, [1]
    // the next load or the next screen's.
    QList<std::shared_ptr<Appel>> appels;
    QList<QString> perfsDemandees;
};

} // namespace

TEST(CommercialDecomptePeriode, TheWeekSoFarFromItsMonday)
{
    struct Cas {
        QDate aujourdhui;
        QDate lundi;
    };
    const Cas cas[] = {
        {QDate(2026, 1, 5), QDate(2026, 1, 5)},   // a Monday: that day alone
        {QDate(2026, 1, 11), QDate(2026, 1, 5)},  // a Sunday: six days earlier
        {QDate(2026, 1, 7), QDate(2026, 1, 5)},   // a Wednesday
        {QDate(2026, 3, 1), QDate(2026, 2, 23)},  // across a month
    };
    for (const Cas& c : cas) {
        // The period stops at the day itself and not at the week's end. From Sunday 1 March 2026
        // it goes back six days, to 23 February.
        const auto [du, au] = CommercialDecompteScreen::periodeParDefaut(c.aujourdhui);
        EXPECT_EQ(du, c.lundi) << c.aujourdhui.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(au, c.aujourdhui);
    }
    EXPECT_EQ(CommercialDecompteScreen::textePeriode(QDate(2026, 1, 5), QDate(2026, 1, 7)), "05/01 → 07/01");
}

TEST(CommercialDecompteTextes, TheBasisLineAndTheReadableDay)
{
    DecompteCommercial d = agent("a", "A");
    // The helper leaves `sourceObjectifs` and `calendrier` unset, which gives the default wording
    // for both: the commercials' own pay settings and Monday to Friday.
    EXPECT_EQ(DecomptesCommerciauxModel::surQuoi(d),
              "3 visites/jour · 10 ventes/mois (traitement des commerciaux) — lundi-vendredi par défaut, fériés "
              "déduits");
    // With both bars at zero the sentence says that none is set instead of printing zeros; the
    // source and the calendar are worded on their own and change with the two fields below.
    d.visitesJour = 0;
    d.ventesMois = 0;
    d.sourceObjectifs = "cibles";
    d.calendrier = "agent";
    EXPECT_EQ(DecomptesCommerciauxModel::surQuoi(d),
              "Aucune barre posée (Objectifs de l'équipe) — jours propres à cet agent, fériés déduits");
    EXPECT_EQ(DecomptesCommerciauxModel::comptes(d), "5 jour(s) ouvré(s) · 12 visite(s) · 2 démo(s) · 3 vente(s)");
    EXPECT_EQ(DecomptesCommerciauxModel::jourLisible("2025-02-05"), "mer 05/02");
    // Day and month are printed as they were written, without padding, and a text that does not
    // split into a date comes back untouched.
    EXPECT_EQ(DecomptesCommerciauxModel::jourLisible("2025-2-5"), "mer 5/2");
    EXPECT_EQ(DecomptesCommerciauxModel::jourLisible("20250205"), "20250205");
}

// The cash desk hands out what is left, not what was due: payments made
// are not paid twice.
TEST(CommercialDecompteModele, TheTotalsAddWhatIsLeftPerCurrency)
{
    DecomptesCommerciauxModel modele;
    // Checks the model's consistency at each signal it emits and aborts on the first breach, so
    // the searches below also test the row changes. Declared after the model, it is destroyed
    // before it.
    QAbstractItemModelTester tester(&modele, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QList<DecompteCommercial> liste;
    // Left in USD: Alice 100 − 40 = 60 and Bruno 20.1, so 80.1. Alice's CDF and Chantal's EUR are
    // paid in full, and a currency with nothing left has no key at all rather than a zero.
    liste << agent("a1", "Alice", {{"USD", 100}, {"CDF", 45000}}, {{"fixe|USD", 40}, {"transport|CDF", 45000}})
          << agent("a2", "Bruno", {{"USD", 20.1}}) << agent("a3", "Chantal", {{"EUR", 5}}, {{"fixe|EUR", 5}});
    modele.setDecomptes(liste);
    const models::MontantsParDevise totaux = modele.totaux();
    EXPECT_EQ(totaux.keys(), QList<QString>{"USD"});
    EXPECT_DOUBLE_EQ(totaux.value("USD"), 80.1);

    // The search drops the spaces around the text and ignores case.
    modele.setRecherche("  BRU ");
    EXPECT_EQ(modele.rowCount(), 1);
    EXPECT_EQ(modele.decompte(0).nom, "Bruno");
    EXPECT_DOUBLE_EQ(modele.totaux().value("USD"), 80.1); // whatever the search
    modele.setRecherche({});
    EXPECT_EQ(modele.rowCount(), 3);
}

// Thousands of statements are worked out by several threads: joined in the
// statements' order, currencies in the order they first appear, sums in
// cents whatever the cut.
TEST(CommercialDecompteModele, AWholeWorkspaceKeepsItsOrderTextsAndTotals)
{
    constexpr int kAgents = 2600;
    QList<DecompteCommercial> liste;
    for (int i = 0; i < kAgents; ++i) {
        DecompteCommercial d = agent(QStringLiteral("a%1").arg(i), QStringLiteral("Agent %1").arg(i, 4, 10, QLatin1Char('0')),
                                     {{"CDF", 0.1}});
        // A different count in each row makes each text different, so two rows exchanged while
        // joining would be noticed.
        d.visites = i;
        // Odd rows only: 1 300 agents at 1.15 make the 1 495 USD expected below.
        if (i % 2)
            d.du.insert("USD", 1.15);
        // EUR appears in the last statement alone, so it must be the last key even if the thread
        // holding that statement ends first.
        if (i == kAgents - 1)
            d.du.insert("EUR", 5);
        // One in four is settled in CDF, 650 of 2 600, which leaves 1 950 at 0.1.
        if (i % 4 == 0)
            d.paye.insert("transport|CDF", 0.1);
        liste << d;
    }
    DecomptesCommerciauxModel modele;
    // `preparer` does the heavy part and `setLot` hands its result to the model.
    modele.setLot(DecomptesCommerciauxModel::preparer(liste));

    EXPECT_EQ(modele.totaux().keys(), (QList<QString>{"CDF", "USD", "EUR"}));
    // Compared exactly: adding 0.1 as a double 1 950 times drifts, whereas 1 950 × 10 cents is 19
    // 500 cents, so 195.
    EXPECT_EQ(modele.totaux().value("CDF"), 195); // 0.1 × 1 950 agents not yet paid, exactly
    EXPECT_EQ(modele.totaux().value("USD"), 1495);
    EXPECT_EQ(modele.totaux().value("EUR"), 5);
    ASSERT_EQ(modele.rowCount(), kAgents);
    for (int row = 0; row < kAgents; ++row) {
        ASSERT_EQ(modele.decompte(row).uid, liste.at(row).uid);
        ASSERT_EQ(modele.comptesDe(row), DecomptesCommerciauxModel::comptes(liste.at(row)));
        ASSERT_EQ(modele.baseDe(row), DecomptesCommerciauxModel::surQuoi(liste.at(row)));
    }
    // The search reads every thread's names.
    modele.setRecherche("AGENT 25");
    ASSERT_EQ(modele.rowCount(), 100);
    EXPECT_EQ(modele.decompte(0).uid, "a2500");
    EXPECT_EQ(modele.decompte(99).uid, "a2599");
}

TEST_F(CommercialDecompteScreenTest, OpensOnTheWeekSoFarOnTheClock)
{
    auto e = ecran(utilisateur("tenant_admin"));
    EXPECT_EQ(e->du(), QDate(2026, 1, 5));
    EXPECT_EQ(e->au(), QDate(2026, 1, 7));
    ASSERT_EQ(appels.size(), 1);
    EXPECT_EQ(appels[0]->du, "2026-01-05");
    EXPECT_EQ(appels[0]->au, "2026-01-07");
    EXPECT_TRUE(e->chargement());
    EXPECT_EQ(child<QPushButton>(e.get(), "decomptePeriode")->text(), "05/01 → 07/01");
    // No recalculation can be asked from the button while a load is out.
    EXPECT_FALSE(child<QToolButton>(e.get(), "decompteRecalculer")->isEnabled());
}

// Two loads in flight: the one started last is what shows, whichever ends last.
TEST_F(CommercialDecompteScreenTest, AnEarlierLoadEndingLastIsDropped)
{
    auto e = ecran(utilisateur("tenant_admin"));
    // The opening load is still unanswered: choosing a period does not wait for it and sends a
    // second call.
    e->choisirPeriode(QDate(2025, 12, 1), QDate(2025, 12, 31));
    ASSERT_EQ(appels.size(), 2);
    EXPECT_EQ(appels[1]->du, "2025-12-01");

    ResultatDecomptes decembre;
    decembre.agents << agent("a2", "Bruno", {{"USD", 20}});
    appels[1]->repondre(decembre);
    ASSERT_TRUE(test::waitUntil([&] { return !e->chargement(); }));

    ResultatDecomptes semaine;
    semaine.agents << agent("a1", "Alice", {{"USD", 100}});
    // Only the outdated answer is partial, so a flag leaking from it would show even though its
    // cards did not.
    semaine.partiel = true;
    appels[0]->repondre(semaine);
    // Loading is over already, so there is no state to wait for; the late answer is just given
    // time to do harm.
    test::drainEvents();
    EXPECT_EQ(noms(e.get()), QList<QString>{"Bruno"});
    EXPECT_FALSE(e->partiel());
    EXPECT_EQ(child<QLabel>(e.get(), "decompteTotal_USD")->text(), "20 USD");
}

namespace {

// Every thread of the pool held until it goes: work handed to the pool
// meanwhile waits.
class PoolTenu {
public:
    PoolTenu()
    {
        // Each task reports that it has started and then blocks until the destructor lets it go.
        // With 8 threads, 8 tasks start and the constructor takes 8 tokens, so it returns only
        // once the whole pool is occupied.
        for (int i = 0; i < m_fils; ++i)
            QThreadPool::globalInstance()->start([this] {
                m_partis.release();
                m_liberes.acquire();
            });
        m_partis.acquire(m_fils);
    }
    ~PoolTenu() { m_liberes.release(m_fils); }

private:
    // Read once, so that as many tokens are released at the end as tasks were started.
    const int m_fils = QThreadPool::globalInstance()->maxThreadCount();
    QSemaphore m_partis;
    QSemaphore m_liberes;
};

} // namespace

// The statements answered are prepared off the UI thread: a load started
// meanwhile still wins.
TEST_F(CommercialDecompteScreenTest, ALoadStartedWhileTheAnswerIsPreparedWins)
{
    auto e = ecran(utilisateur("tenant_admin"));
    ResultatDecomptes semaine;
    semaine.agents << agent("a1", "Alice", {{"USD", 100}});
    {
        // Lives in a block of its own: the pool is held until the second load has started, then
        // let go at the closing brace.
        const PoolTenu tenu;
        appels[0]->repondre(semaine);
        QCoreApplication::processEvents(); // the answer in, its preparation waiting for the pool
        e->charger();
    }
    // First the pool has to finish the outdated preparation, then the events have to bring its
    // result to the screen. Without both, the checks below could pass merely because it had not
    // arrived yet.
    QThreadPool::globalInstance()->waitForDone();
    test::drainEvents();
    EXPECT_TRUE(e->chargement());
    EXPECT_TRUE(e->modele()->decomptes().isEmpty());

    ResultatDecomptes apres;
    apres.agents << agent("a2", "Bruno", {{"USD", 20}});
    appels[1]->repondre(apres);
    ASSERT_TRUE(test::waitUntil([&] { return !e->chargement(); }));
    EXPECT_EQ(noms(e.get()), QList<QString>{"Bruno"});
}

TEST_F(CommercialDecompteScreenTest, AFailedLoadShowsWhyAndKeepsThePreviousStatements)
{
    auto e = ecran(utilisateur("tenant_admin"));
    ResultatDecomptes r;
    r.agents << agent("a1", "Alice", {{"USD", 100}});
    appels[0]->repondre(r);
    ASSERT_TRUE(test::waitUntil([&] { return !e->chargement(); }));
    e->charger();
    // The code in brackets is dropped from what the user reads, leaving "Hors ligne".
    appels[1]->echec = std::make_exception_ptr(std::runtime_error("[cloud_firestore/unavailable] Hors ligne"));
    appels[1]->fin->finish();
    ASSERT_TRUE(test::waitUntil([&] { return !e->chargement(); }));
    EXPECT_EQ(e->erreur(), "Hors ligne");
    // The earlier statements stay in the model although the failure takes the place of the totals
    // on the screen.
    EXPECT_EQ(e->modele()->decomptes().size(), 1);
    QWidget* panne = child<QWidget>(e.get(), "decomptePanne");
    ASSERT_TRUE(panne);
    EXPECT_TRUE(panne->isVisibleTo(e.get()));
    EXPECT_FALSE(child<QWidget>(e.get(), "decompteTotal")->isVisibleTo(e.get()));
}

namespace {

// The team most screen tests load, and they refer to it by index. Left in USD: 300 + 120.5 + 10 =
// 430.5, Daniel being settled. Left in CDF: 45000 − 20000 + 10000 = 35000. Four agents still have
// something to receive: Alice, Bruno, Esther and Fabrice.
ResultatDecomptes equipe()
{
    ResultatDecomptes r;
    r.agents << agent("a1", "Alice", {{"USD", 300}, {"CDF", 45000}}, {{"transport|CDF", 20000}})
             << agent("a2", "Bruno", {{"USD", 120.5}}) << agent("a3", "Chantal")
             << agent("a4", "Daniel", {{"USD", 50}}, {{"fixe|USD", 50}}) << agent("a5", "Esther", {{"CDF", 10000}})
             << agent("a6", "Fabrice", {{"USD", 10}});
    // Chantal has nothing due and no day of transport either; the helper would have given her two.
    r.agents[2].transportDetail.clear();
    return r;
}

} // namespace

TEST_F(CommercialDecompteScreenTest, AnAdministratorSeesTheSettingsTheDerogationsAndPays)
{
    auto e = ecran(utilisateur("tenant_admin"));
    ResultatDecomptes r = equipe();
    r.partiel = true;
    appels[0]->repondre(r);
    ASSERT_TRUE(test::waitUntil([&] { return !e->chargement(); }));
    QWidget* w = e.get();
    test::shootWidget(w, QStringLiteral("commercial-decompte-admin"));
    // Needed before counting: cards below the first page may not exist yet.
    toutDerouler(w);
    EXPECT_TRUE(child<QToolButton>(w, "decompteReglages"));
    EXPECT_TRUE(child<QToolButton>(w, "decomptePdf")->isEnabled());
    EXPECT_EQ(tous<QToolButton>(w, "decompteDerogation").size(), 6);
    // Paid in full (Daniel) or nothing due (Chantal): no "Payer".
    EXPECT_EQ(tous<QPushButton>(w, "decomptePayer").size(), 4);
    EXPECT_EQ(tous<QLabel>(w, "decompteRien").size(), 1);
    EXPECT_TRUE(child<QWidget>(w, "decomptePartiel")->isVisibleTo(w));
    EXPECT_TRUE(child<ui::ZeryaSearchField>(w, "decompteRecherche")->isVisibleTo(w));
    EXPECT_EQ(child<QLabel>(w, "decompteTotal_USD")->text(), "430,50 USD");
    EXPECT_EQ(child<QLabel>(w, "decompteTotal_CDF")->text(), "35 000 CDF");
    EXPECT_EQ(child<QLabel>(w, "decompteTotalAgents")->text(), "6 agent(s)");
    // One entry for each of the three long periods, which come from their own calls and not from
    // the statements.
    EXPECT_EQ(e->performances().value("a1").size(), 3);

    // The search narrows the cards, not the totals.
    taper(w, "  ALI");
    EXPECT_EQ(noms(w), QList<QString>{"Alice"});
    EXPECT_EQ(child<QLabel>(w, "decompteTotal_USD")->text(), "430,50 USD");
    // The message quotes the text as typed, its trailing space included, although matching ignores
    // such spaces.
    taper(w, "Zoé ");
    EXPECT_EQ(child<QLabel>(w, "decompteAucun")->text(), "Aucun agent ne correspond à « Zoé  ».");
}

TEST_F(CommercialDecompteScreenTest, APayerSeesPaymentsButNoSettings)
{
    // The right to pay is enough for the "Payer" buttons without the administrator's role; the
    // settings and derogations do not come with it.
    auto e = ecran(utilisateur("agent", true));
    appels[0]->repondre(equipe());
    ASSERT_TRUE(test::waitUntil([&] { return !e->chargement(); }));
    QWidget* w = e.get();
    test::shootWidget(w, QStringLiteral("commercial-decompte-payeur"));
    toutDerouler(w);
    EXPECT_FALSE(child<QToolButton>(w, "decompteReglages"));
    EXPECT_TRUE(tous<QToolButton>(w, "decompteDerogation").isEmpty());
    EXPECT_EQ(tous<QPushButton>(w, "decomptePayer").size(), 4);

    auto sansDroit = ecran(utilisateur("agent", false));
    // The first screen is still alive and has used call 0, so this one's opening load is call 1.
    appels[1]->repondre(equipe());
    ASSERT_TRUE(test::waitUntil([&] { return !sansDroit->chargement(); }));
    toutDerouler(sansDroit.get());
    EXPECT_EQ(tous<QWidget>(sansDroit.get(), "decompteCarte").size(), 6);
    EXPECT_TRUE(tous<QPushButton>(sansDroit.get(), "decomptePayer").isEmpty());
}

TEST_F(CommercialDecompteScreenTest, NoAgentShowsTheEmptyViewAndNoTotal)
{
    auto e = ecran(utilisateur("tenant_admin"));
    // A successful answer with no agent is not a failure: it has its own view, and there is
    // nothing to export.
    appels[0]->repondre({});
    ASSERT_TRUE(test::waitUntil([&] { return !e->chargement(); }));
    EXPECT_TRUE(child<QWidget>(e.get(), "decompteVide")->isVisibleTo(e.get()));
    EXPECT_FALSE(child<QWidget>(e.get(), "decompteTotal")->isVisibleTo(e.get()));
    EXPECT_FALSE(child<QToolButton>(e.get(), "decomptePdf")->isEnabled());
}

TEST_F(CommercialDecompteScreenTest, TheTransportDayByDayMutesTheDaysThatPayNothing)
{
    auto e = ecran(utilisateur("tenant_admin"));
    ResultatDecomptes r;
    r.agents << agent("a1", "Alice", {{"CDF", 2500}});
    appels[0]->repondre(r);
    ASSERT_TRUE(test::waitUntil([&] { return !e->chargement(); }));
    child<QPushButton>(e.get(), "decompteJoursBouton")->click();
    QWidget* jours = nullptr;
    // The day by day opens in a window of its own, so it is looked for among the top-level windows
    // rather than under the screen.
    ASSERT_TRUE(test::waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (!jours && top->isVisible())
                jours = top->findChild<QWidget*>(QStringLiteral("decompteJours"));
        return jours != nullptr;
    }));
    const QList<QLabel*> montants = tous<QLabel>(jours, "decompteJourMontant");
    ASSERT_EQ(montants.size(), 2);
    // The helper's two days: 4 visits for 3 asked pays 2500, while 1 for 3 pays nothing and shows
    // a dash instead of a zero. Only the dash carries a style sheet.
    EXPECT_EQ(montants[0]->text(), "2 500 CDF");
    EXPECT_EQ(montants[1]->text(), "—");
    EXPECT_TRUE(montants[1]->styleSheet().contains("color"));
    EXPECT_TRUE(montants[0]->styleSheet().isEmpty());
    EXPECT_EQ(tous<QLabel>(jours, "decompteJourCompte")[0]->text(), "4 / 3");
    EXPECT_EQ(child<QLabel>(jours, "decompteJoursTotal")->text(), "2 500 CDF");
    // The widget found is inside the window, so it is the window that has to be closed.
    jours->window()->close();
    test::drainEvents();
}

namespace {

// The statement PDF of every agent, shown through the document viewer.
class CommercialDecompteExportTest : public CommercialDecompteScreenTest {
protected:
    // The viewer is replaced by a coroutine that notes the path and ends at once, so an export
    // opens no document and the test can read the written file back.
    CommercialDecompteExportTest()
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings());
        services::setPdfViewer([this](QObject*, QString chemin, QString, QString) -> QCoro::Task<void> {
            pdfs << chemin;
            co_return;
        });
    }
    // Runs before the base destructor. Events are drained first, while the viewer and the cloud
    // services are still installed, so that an export ending late finds them.
    ~CommercialDecompteExportTest() override
    {
        test::drainEvents();
        services::setPdfViewer({});
        cloud::resetCloudApp();
    }

    test::CloudFixture cloud;
    QStringList pdfs;
};

} // namespace

TEST_F(CommercialDecompteExportTest, ThePdfListsEveryAgentWhateverTheSearch)
{
    auto e = ecran(utilisateur("tenant_admin"));
    appels[0]->repondre(equipe());
    ASSERT_TRUE(test::waitUntil([&] { return !e->chargement(); }));
    // Narrows the cards to one before exporting; the PDF must still hold Fabrice, whose card is
    // hidden, and the search must still stand afterwards.
    taper(e.get(), "Alice");
    child<QToolButton>(e.get(), "decomptePdf")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !pdfs.isEmpty(); }));
    // The file is named after the period shown, here the opening one from Monday to the clock's
    // day.
    EXPECT_TRUE(pdfs.first().endsWith("Traitement-commerciaux-2026-01-05_2026-01-07.pdf")) << pdfs.first().toStdString();
    const QString texte = test::PdfReadBack(test::PdfReadBack::FromFile{}, pdfs.first()).flat();
    EXPECT_TRUE(texte.contains("Fabrice"));
    EXPECT_TRUE(texte.contains("Alice"));
    EXPECT_FALSE(e->chargement());
    EXPECT_EQ(noms(e.get()), QList<QString>{"Alice"});
}

// Without a name in the invoice settings the statement names the business
// by the workspace's name.
TEST_F(CommercialDecompteExportTest, ThePdfNamesTheBusinessByTheWorkspacesName)
{
    const QList<cloud::Write> nom{{cloud::WriteKind::Merge, "tenants/t1", {{"displayName", "Kivu Négoce"}}}};
    cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(nom); });
    state::TenantController espace;
    espace.load(QStringLiteral("t1"));
    // The controller learns the name asynchronously. Waiting here makes sure that the screen is
    // given a workspace whose name is known.
    ASSERT_TRUE(test::waitUntil([&] { return espace.tenant() && espace.tenant()->displayName == "Kivu Négoce"; }));
    // Built by hand because `ecran()` sets no context. The screen is declared after the controller
    // it points to, and so goes first.
    CommercialDecompteScreen::Deps deps;
    deps.user = utilisateur("tenant_admin");
    deps.context.tenant = &espace;
    deps.decompte = [this](QString, QString) {
        auto appel = std::make_shared<Appel>();
        appels << appel;
        return attendreAppel(appel);
    };
    deps.performance = &performanceDe;
    CommercialDecompteScreen e(std::move(deps));
    e.show();
    appels[0]->repondre(equipe());
    ASSERT_TRUE(test::waitUntil([&] { return !e.chargement(); }));
    child<QToolButton>(&e, "decomptePdf")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !pdfs.isEmpty(); }));
    EXPECT_TRUE(test::PdfReadBack(test::PdfReadBack::FromFile{}, pdfs.first()).has("Kivu Négoce"));
}

namespace {

// The payment sheet from the statements screen, with the session's user.
class CommercialDecomptePaiementTest : public CommercialDecompteScreenTest {
protected:
    // The session controller exists before the sign-in and learns of the user from it. The wait
    // matters: a test copies `auth->user()` into the screen as soon as it starts.
    CommercialDecomptePaiementTest()
    {
        admin = cloud.createUser(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings());
        state::AuthController::Deps deps;
        deps.auth = cloud.auth();
        deps.documents = cloud.documents();
        auto documents = cloud.documents();
        // The store is captured by value, so the function does not depend on a local of this
        // constructor.
        deps.followDocument = [documents](const QString& path) { return documents->watchDocument(path, false); };
        auth = std::make_unique<state::AuthController>(deps);
        cloud.device.signIn(admin);
        EXPECT_TRUE(test::waitUntil([&] { return auth->user() && auth->user()->uid == admin.uid; }));
    }
    // Taken down from the user inwards: the sheets first, then the session they work with, then
    // what is still queued, and last the installed services.
    ~CommercialDecomptePaiementTest() override
    {
        host.closeSheets();
        auth.reset();
        test::drainEvents();
        cloud::resetCloudApp();
    }

    test::CloudFixture cloud;
    test::TestUser admin;
    std::unique_ptr<state::AuthController> auth;
    test::SheetHost host;
};

} // namespace

// Made a cashier since the screen opened, the administrator pays at once;
// the payment settles the period shown.
TEST_F(CommercialDecomptePaiementTest, PaysWithTheCashDeskGivenMeanwhileForThePeriodShown)
{
    CommercialDecompteScreen::Deps deps;
    // A copy taken while the user has no cash city. The live session passed in the next line is
    // where the desk given later can be seen.
    deps.user = auth->user(); // no cash desk yet
    deps.context.auth = auth.get();
    deps.decompte = [this](QString du, QString au) {
        auto appel = std::make_shared<Appel>();
        appel->du = du;
        appel->au = au;
        appels << appel;
        return attendreAppel(appel);
    };
    deps.performance = &performanceDe;
    // Placed inside the host's widget, so that the host can find the sheet the screen opens.
    CommercialDecompteScreen e(std::move(deps), &host.host);
    e.resize(900, 800);
    e.show();
    ResultatDecomptes r;
    r.agents << agent("a1", "Alice", {{"CDF", 45000}}, {{"transport|CDF", 20000}});
    appels[0]->repondre(r);
    ASSERT_TRUE(test::waitUntil([&] { return !e.chargement(); }));

    // As the branches' settings name a cashier.
    test::await(cloud.documents()->doc("tenants/t1/users/" + admin.uid).set({{"cashCities", QVariantList{"Goma"}}}, true));
    // The desk is written to the user's document and reaches the session through the watch on it.
    // Clicking earlier could open the sheet for a user without a cash desk.
    ASSERT_TRUE(test::waitUntil([&] { return auth->user() && !auth->user()->cashCities.isEmpty(); }));

    child<QPushButton>(&e, "decomptePayer")->click();
    auto* sheet = host.openedSheet<ui::PayerCommercialSheet>();
    ASSERT_TRUE(sheet);
    // The notice about a missing cash desk is absent, so the sheet used the session's user and not
    // the copy made at opening.
    EXPECT_FALSE(child<QWidget>(sheet, "payerSansCaisse"));
    child<QPushButton>(sheet, "payerEnregistrer")->click();
    ASSERT_TRUE(test::waitUntil([&] { return appels.size() == 2; })); // paid: the statements load again
    const QList<cloud::DocumentSnapshot> ecrites =
        test::await(cloud.documents()->collection("tenants/t1/cashEntries").get(cloud::Source::Server)).docs;
    ASSERT_EQ(ecrites.size(), 1);
    const QVariantMap d = ecrites.first().data;
    EXPECT_EQ(d.value("city"), "Goma");
    // What is left and not what is due: 45000 − 20000 already paid for transport.
    EXPECT_DOUBLE_EQ(d.value("amountOut").toDouble(), 25000);
    EXPECT_EQ(d.value("paieDu"), "2026-01-05");
    EXPECT_EQ(d.value("paieAu"), "2026-01-07");
}

// A keystroke shows and hides the cards already built and leaves the band's
// labels as they are; the cards stay in the statements' order whichever was
// built first.
TEST_F(CommercialDecompteScreenTest, TheSearchShowsAndHidesTheCardsItBuilt)
{
    auto e = ecran(utilisateur("tenant_admin"));
    appels[0]->repondre(equipe());
    ASSERT_TRUE(test::waitUntil([&] { return !e->chargement(); }));
    QWidget* w = e.get();
    // A QPointer turns null when its widget is deleted, so a card rebuilt at the same address
    // could not pass for the one kept.
    const QPointer<QWidget> alice = carteDe(w, "Alice");
    const QPointer<QLabel> usd = child<QLabel>(w, "decompteTotal_USD");
    const QPointer<QLabel> agents = child<QLabel>(w, "decompteTotalAgents");
    ASSERT_TRUE(alice && usd && agents);

    // Fabrice's card is built before Esther's: laid out after it all the same.
    taper(w, "fab");
    EXPECT_EQ(noms(w), QList<QString>{"Fabrice"});
    // Matches anywhere in the name: Bruno and Esther are the two without an "a".
    taper(w, "a");
    toutDerouler(w);
    EXPECT_EQ(noms(w), (QList<QString>{"Alice", "Chantal", "Daniel", "Fabrice"}));
    taper(w, "");
    toutDerouler(w);
    EXPECT_EQ(noms(w), (QList<QString>{"Alice", "Bruno", "Chantal", "Daniel", "Esther", "Fabrice"}));
    EXPECT_EQ(tous<QWidget>(w, "decompteCarte").size(), 6); // none built twice

    EXPECT_EQ(carteDe(w, "Alice"), alice.data());
    EXPECT_EQ(child<QLabel>(w, "decompteTotal_USD"), usd.data());
    EXPECT_EQ(child<QLabel>(w, "decompteTotalAgents"), agents.data());
    EXPECT_EQ(usd->text(), "430,50 USD");
    EXPECT_EQ(agents->text(), "6 agent(s)");
}

// A reload keeps the card of a statement that did not change, in the new
// order; a changed statement of the same parts is shown by the agent's card,
// and the band follows the new totals and currencies.
TEST_F(CommercialDecompteScreenTest, AReloadKeepsTheCardsOfItsAgentsInTheNewOrder)
{
    auto e = ecran(utilisateur("tenant_admin"));
    appels[0]->repondre(equipe());
    ASSERT_TRUE(test::waitUntil([&] { return !e->chargement(); }));
    QWidget* w = e.get();
    toutDerouler(w);
    const QPointer<QWidget> alice = carteDe(w, "Alice");
    const QPointer<QWidget> bruno = carteDe(w, "Bruno");

    ResultatDecomptes r = equipe();
    // Reversed and without Chantal, so the reload has to reorder kept cards and drop one at the
    // same time.
    std::reverse(r.agents.begin(), r.agents.end());
    r.agents.removeIf([](const DecompteCommercial& d) { return d.nom == "Chantal"; });
    // The reference is taken after the removal, which moves the elements that follow.
    DecompteCommercial& brunoNouveau = *std::find_if(r.agents.begin(), r.agents.end(),
                                                     [](const DecompteCommercial& d) { return d.nom == "Bruno"; });
    brunoNouveau.visites = 40;
    // Only what is due is replaced; `fixeMontant` keeps the 120.5 that the helper took from the
    // former USD amount.
    brunoNouveau.du = carte({{"EUR", 7}});
    e->charger();
    ASSERT_EQ(appels.size(), 2);
    appels[1]->repondre(r);
    ASSERT_TRUE(test::waitUntil([&] { return !e->chargement(); }));
    toutDerouler(w);

    EXPECT_EQ(noms(w), (QList<QString>{"Fabrice", "Esther", "Daniel", "Bruno", "Alice"}));
    EXPECT_EQ(tous<QWidget>(w, "decompteCarte").size(), 5);
    EXPECT_EQ(carteDe(w, "Alice"), alice.data());
    // Lets deferred deletions happen, so that the pointer checked next would be null if the card
    // had been given up.
    test::drainEvents();
    EXPECT_TRUE(alice);
    // Same parts, other figures: his card shows them in place.
    EXPECT_EQ(carteDe(w, "Bruno"), bruno.data());
    EXPECT_TRUE(child<QLabel>(carteDe(w, "Bruno"), "decompteComptes")->text().contains("40 visite(s)"));
    // Alice 300 + Fabrice 10: Bruno's 120.5 has given way to 7 EUR, and Daniel remains settled.
    EXPECT_EQ(child<QLabel>(w, "decompteTotal_USD")->text(), "310 USD");
    EXPECT_EQ(child<QLabel>(w, "decompteTotal_EUR")->text(), "7 EUR");
    EXPECT_EQ(child<QLabel>(w, "decompteTotalAgents")->text(), "5 agent(s)");
}

// A workspace of many agents: the first page of cards in the statements'
// order and the band over all of them; a search and its erasing leave the
// screen as a fresh load shows it.
TEST_F(CommercialDecompteScreenTest, ASearchErasedShowsWhatAFreshLoadShows)
{
    ResultatDecomptes r;
    for (int i = 0; i < 1200; ++i)
        r.agents << agent(QStringLiteral("a%1").arg(i), QStringLiteral("Agent %1").arg(i, 4, 10, QLatin1Char('0')),
                          {{"USD", 1.25}});
    // Opens a screen and answers its load, which is the last call in the list whichever screen
    // comes before it.
    const auto charge = [&] {
        auto e = ecran(utilisateur("tenant_admin"));
        appels.last()->repondre(r);
        EXPECT_TRUE(test::waitUntil([&] { return !e->chargement(); }));
        test::drainEvents();
        return e;
    };
    auto e = charge();
    QWidget* w = e.get();
    // The first page only, since nothing has been scrolled. Its size is left open: the names just
    // have to be the first ones of the statements.
    const QList<QString> premiere = noms(w);
    ASSERT_GE(premiere.size(), 1);
    for (int i = 0; i < premiere.size(); ++i)
        EXPECT_EQ(premiere.at(i), r.agents.at(i).nom);
    // 1 200 agents at 1.25, of whom a page alone has cards: the band does not depend on what is
    // built.
    EXPECT_EQ(child<QLabel>(w, "decompteTotal_USD")->text(), "1 500 USD");
    EXPECT_EQ(child<QLabel>(w, "decompteTotalAgents")->text(), "1200 agent(s)");

    // Finds "Agent 0110" to "Agent 0119", ten cards far beyond the first page, which the search
    // has to build.
    taper(w, "agent 011");
    toutDerouler(w);
    QList<QString> attendus;
    for (int i = 110; i < 120; ++i)
        attendus << QStringLiteral("Agent %1").arg(i, 4, 10, QLatin1Char('0'));
    EXPECT_EQ(noms(w), attendus);
    taper(w, "");

    auto fraiche = charge();
    // Scrolling during the search must leave no trace: once it is erased the screen is back to a
    // first page, as if just loaded.
    EXPECT_EQ(noms(w), noms(fraiche.get()));
    EXPECT_EQ(noms(w), premiere);
    EXPECT_EQ(child<QLabel>(w, "decompteTotal_USD")->text(), child<QLabel>(fraiche.get(), "decompteTotal_USD")->text());
    EXPECT_EQ(child<QLabel>(w, "decompteTotalAgents")->text(), "1200 agent(s)");
}

// The long periods go out with the first statements and are kept: a
// reload asks for the statements alone.
TEST_F(CommercialDecompteScreenTest, TheLongPeriodsAreAskedOnceWithTheFirstStatements)
{
    auto e = ecran(utilisateur("tenant_admin"));
    // The three calls are out before any statement is answered, so the long periods do not wait
    // for them.
    EXPECT_EQ(perfsDemandees, (QList<QString>{"trimestre", "semestre", "annee"}));
    appels[0]->repondre(equipe());
    ASSERT_TRUE(test::waitUntil([&] { return !e->chargement(); }));
    EXPECT_EQ(e->performances().value("a1").size(), 3);
    e->charger();
    appels[1]->repondre(equipe());
    ASSERT_TRUE(test::waitUntil([&] { return !e->chargement(); }));
    EXPECT_EQ(perfsDemandees.size(), 3);
    EXPECT_EQ(e->performances().value("a1").size(), 3);
}

namespace {

// What a card shows: its texts, bars and buttons as laid out, in the order
// they were made.
QStringList carteVue(QWidget* carte)
{
    QStringList out;
    // Hidden parts are skipped, so a rewritten card may keep one that a fresh card never made. A
    // label's style sheet is part of the text compared, which catches a muted colour left behind.
    // Widgets other than labels, bars and buttons are passed over.
    for (QWidget* w : carte->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(carte))
            continue;
        if (auto* l = qobject_cast<QLabel*>(w))
            out << w->objectName() + QLatin1Char('=') + l->text() + QLatin1Char('|') + l->styleSheet();
        else if (auto* b = qobject_cast<QProgressBar*>(w))
            out << w->objectName() + QLatin1Char('=') + QString::number(b->value());
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            out << w->objectName() + QLatin1Char('=') + b->text();
    }
    return out;
}

} // namespace

// Another period over cards already built: whether a card is rewritten in
// place or made anew, it shows what a card made for the new statement shows,
// and its buttons act on the new statement.
TEST_F(CommercialDecompteScreenTest, ACardShowingAnotherStatementShowsWhatAFreshCardShows)
{
    ResultatDecomptes avant = equipe();
    // Gives Alice each part that a card can show here: a capped fixed pay with its goal, a
    // commission and an amount collected. She has the same parts afterwards, which is the
    // condition for rewriting her card in place.
    avant.agents[0].fixePlafond = 300;
    avant.agents[0].fixeObjectif = 10;
    avant.agents[0].commissionTotal = 12.5;
    avant.agents[0].commissionDetail = {{12.5, QStringLiteral("Tablette"), 1}};
    avant.agents[0].encaisse.insert(QStringLiteral("USD"), 40);
    // Starts as a copy, so the two periods differ only by the changes listed below.
    ResultatDecomptes apres = avant;
    QList<DecompteCommercial>& a = apres.agents;
    // Alice: every figure of the same parts changes.
    a[0].visites = 30;
    a[0].transportTotal = 37500;
    a[0].transportDetail = {{QStringLiteral("2026-01-12"), 5, 3, 2500}};
    a[0].fixeMontant = 150;
    a[0].fixeFait = 4;
    a[0].commissionTotal = 25;
    a[0].commissionDetail = {{25, QStringLiteral("Tablette"), 2}};
    // The 150 of fixed pay and the 25 of commission make 175 USD; 37500 CDF less the 5000 paid
    // leaves 32500, the amounts looked for in her total further down.
    a[0].du = carte({{"USD", 175}, {"CDF", 37500}});
    a[0].paye = carte({{"transport|CDF", 5000}});
    a[0].encaisse = carte({{"USD", 80}, {"CDF", 100}});
    // Bruno: now partly paid, a line more.
    a[1].paye = carte({{"fixe|USD", 20}});
    // Chantal: something due now, and a day of transport.
    a[2].du = carte({{"CDF", 2500}});
    a[2].transportTotal = 2500;
    a[2].transportDetail = {{QStringLiteral("2026-01-12"), 4, 3, 2500}};
    // Daniel: no longer settled.
    a[3].du = carte({{"USD", 80}});
    // Esther: now settled, no "Payer"; and renamed.
    a[4].paye = carte({{"transport|CDF", 10000}});
    a[4].nom = QStringLiteral("Esther M.");
    // Fabrice: nothing due any more.
    a[5].du = {};

    auto e = ecran(utilisateur("tenant_admin"));
    appels[0]->repondre(avant);
    ASSERT_TRUE(test::waitUntil([&] { return !e->chargement(); }));
    toutDerouler(e.get());
    const QPointer<QWidget> alice = carteDe(e.get(), "Alice");
    e->charger();
    appels[1]->repondre(apres);
    ASSERT_TRUE(test::waitUntil([&] { return !e->chargement(); }));
    toutDerouler(e.get());
    test::drainEvents();

    // A second screen that has never shown the former period serves as the reference.
    auto fraiche = ecran(utilisateur("tenant_admin"));
    appels[2]->repondre(apres);
    ASSERT_TRUE(test::waitUntil([&] { return !fraiche->chargement(); }));
    toutDerouler(fraiche.get());

    // Stops the test here if the names differ; otherwise `carteDe` could give null for a name that
    // only one of the screens shows, and `carteVue` would follow it.
    ASSERT_EQ(noms(e.get()), noms(fraiche.get()));
    for (const QString& nom : noms(fraiche.get())) {
        const QStringList attendu = carteVue(carteDe(fraiche.get(), nom));
        EXPECT_EQ(carteVue(carteDe(e.get(), nom)), attendu) << nom.toStdString();
        // Makes sure that something was compared: two empty lists would be equal too.
        EXPECT_TRUE(attendu.contains(QStringLiteral("decompteNom=") + nom + QLatin1Char('|')));
    }
    EXPECT_EQ(carteDe(e.get(), "Alice"), alice.data()) << "the same parts: rewritten in place";
    EXPECT_EQ(carteVue(carteDe(e.get(), "Alice")).filter("totalResteMontants=175 USD  ·  32 500 CDF|").size(), 1)
        << carteVue(carteDe(e.get(), "Alice")).join(u'\n').toStdString();

    // The day by day of the card rewritten in place is of the new period.
    child<QPushButton>(carteDe(e.get(), "Alice"), "decompteJoursBouton")->click();
    QWidget* jours = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (!jours && top->isVisible())
                jours = top->findChild<QWidget*>(QStringLiteral("decompteJours"));
        return jours != nullptr;
    }));
    // The statement's own transport total, not a sum of the days listed: there is only one, of 2
    // 500 CDF.
    EXPECT_EQ(child<QLabel>(jours, "decompteJoursTotal")->text(), "37 500 CDF");
    const QList<QLabel*> montants = tous<QLabel>(jours, "decompteJourMontant");
    ASSERT_EQ(montants.size(), 1);
    EXPECT_EQ(montants[0]->text(), "2 500 CDF");
    jours->window()->close();
    test::drainEvents();
}

namespace {

// A team of 30 in two currencies, each with his long periods.
ResultatDecomptes grandeEquipe()
{
    ResultatDecomptes r;
    for (int i = 0; i < 30; ++i) {
        // Agent i is due 10.25 + i USD and 0, 2500 or 5000 CDF in turn, and every fourth has
        // received 5 USD. Neighbours therefore always differ, and a card given to the wrong agent
        // shows.
        DecompteCommercial d = agent(QStringLiteral("g%1").arg(i), QStringLiteral("Agent %1").arg(i, 2, 10, QLatin1Char('0')),
                                     {{"USD", 10.25 + i}, {"CDF", 2500.0 * (i % 3)}});
        if (i % 4 == 0)
            d.paye.insert("fixe|USD", 5);
        r.agents << d;
    }
    return r;
}

// Cuts a run out of the team's performances: `debut` is an index, and a `limite` of 0 means up to
// the end. With 30 agents, (25, 0) gives indices 25 to 29 and (25, 2) gives 25 and 26. Sales and
// level follow the index in the whole team and not in the run, so runs joined together equal one
// whole answer.
models::ResultatPerformances perfsDe(const QString& periode, int debut, int limite)
{
    models::ResultatPerformances r;
    r.libelle = periode;
    const QList<DecompteCommercial> agents = grandeEquipe().agents;
    for (int i = debut; i < agents.size() && (limite == 0 || i < debut + limite); ++i) {
        models::PerformanceCommercial p;
        p.uid = agents.at(i).uid;
        p.ventes = i;
        p.niveau = i % 2 ? QStringLiteral("atteint") : QStringLiteral("limite");
        r.agents << p;
    }
    return r;
}

QCoro::Task<models::ResultatPerformances> perfsTout(QString periode)
{
    co_return perfsDe(periode, 0, 0);
}

// The screen asking the team a run at a time, each call answered when the test says so.
class CommercialDecompteTranchesTest : public CommercialDecompteScreenTest {
protected:
    struct Tranche {
        int debut = 0;
        int limite = 0;
        // The same object as in `appels`, so the fixture's destructor also finishes the runs left
        // unanswered.
        std::shared_ptr<Appel> appel;
    };

    std::unique_ptr<CommercialDecompteScreen> ecranParTranches()
    {
        CommercialDecompteScreen::Deps deps;
        deps.user = utilisateur("tenant_admin");
        // Fills the functions by run in place of the whole ones, which is how the screen comes to
        // ask for its team in several calls.
        deps.decompteTranche = [this](QString du, QString au, int debut, int limite) {
            auto appel = std::make_shared<Appel>();
            appel->du = du;
            appel->au = au;
            appels << appel;
            tranches << Tranche{debut, limite, appel};
            return attendreAppel(appel);
        };
        deps.performanceTranche = [this](QString periode, int debut, int limite) {
            perfsTranches << QStringLiteral("%1 %2 %3").arg(periode).arg(debut).arg(limite);
            // The values go in as parameters, which the coroutine copies into its frame; captures
            // would vanish with this temporary lambda.
            return [](QString p, int d, int l) -> QCoro::Task<models::ResultatPerformances> {
                co_return perfsDe(p, d, l);
            }(std::move(periode), debut, limite);
        };
        auto e = std::make_unique<CommercialDecompteScreen>(std::move(deps));
        e->resize(900, 800);
        e->show();
        return e;
    }
    // The same team's screen fed whole answers.
    std::unique_ptr<CommercialDecompteScreen> ecranEntier(const ResultatDecomptes& r)
    {
        CommercialDecompteScreen::Deps deps;
        deps.user = utilisateur("tenant_admin");
        // Answers without suspending and adds nothing to `appels`, so the indices of the screen
        // under test stay as they were.
        deps.decompte = [r](QString, QString) -> QCoro::Task<ResultatDecomptes> { co_return r; };
        deps.performance = &perfsTout;
        auto e = std::make_unique<CommercialDecompteScreen>(std::move(deps));
        e->resize(900, 800);
        e->show();
        EXPECT_TRUE(test::waitUntil([&] { return !e->chargement(); }));
        return e;
    }
    // A run of `r` as the server answers it.
    static ResultatDecomptes run(const ResultatDecomptes& r, int debut, int limite)
    {
        ResultatDecomptes out;
        // For `mid`, a length of -1 means up to the end, whereas the calls use 0 for that.
        out.agents = r.agents.mid(debut, limite == 0 ? -1 : limite);
        out.partiel = r.partiel;
        // The size of the whole team whatever the run. Of the three fields set here, it is the
        // only one that tells how many agents are still to be asked for.
        out.total = r.agents.size();
        return out;
    }
    // What the screen shows once loaded: every card, the band.
    static QStringList vue(QWidget* e)
    {
        // Scrolls first, so that all the cards exist; the screen is left at the bottom, which
        // matters to a test that also checks the position.
        toutDerouler(e);
        QStringList out;
        for (const QString& nom : noms(e))
            out << carteVue(carteDe(e, nom));
        for (QLabel* l : e->findChild<QWidget*>(QStringLiteral("decompteTotal"))->findChildren<QLabel*>())
            if (l->isVisibleTo(e))
                out << l->objectName() + QLatin1Char('=') + l->text();
        return out;
    }

    QList<Tranche> tranches;
    QStringList perfsTranches;
};

} // namespace

// The first agents' cards show while the others are worked out, with
// nothing that needs them all (totals, search, PDF); once they are in, the
// screen shows what one whole answer shows, the first cards where they were.
TEST_F(CommercialDecompteTranchesTest, TheFirstCardsShowFirstAndTheScreenEndsAsAWholeAnswerShowsIt)
{
    const ResultatDecomptes tout = grandeEquipe();
    auto e = ecranParTranches();
    QWidget* w = e.get();
    // Has to stay below the 30 agents of the team, or no second call would be made.
    const int premiers = CommercialDecompteScreen::kLusDabord;
    ASSERT_EQ(tranches.size(), 1);
    EXPECT_EQ(tranches[0].debut, 0);
    EXPECT_EQ(tranches[0].limite, premiers);
    // The long periods are cut like the statements, with the same bounds, and asked for alongside
    // them.
    EXPECT_EQ(perfsTranches, (QStringList{QStringLiteral("trimestre 0 %1").arg(premiers),
                                          QStringLiteral("semestre 0 %1").arg(premiers),
                                          QStringLiteral("annee 0 %1").arg(premiers)}));
    tranches[0].appel->repondre(run(tout, 0, premiers));
    ASSERT_TRUE(test::waitUntil([&] { return montrees(w) > 0; }));
    // Cards are up but the load is not over: this flag falls only when the whole team is in.
    EXPECT_TRUE(e->chargement());
    EXPECT_EQ(noms(w).first(), "Agent 00");
    EXPECT_FALSE(child<QWidget>(w, "decompteTotal")->isVisibleTo(w));
    EXPECT_FALSE(child<QWidget>(w, "decompteRecherche")->isVisibleTo(w));
    EXPECT_FALSE(child<QToolButton>(w, "decomptePdf")->isEnabled());
    EXPECT_FALSE(child<QToolButton>(w, "decompteRecalculer")->isEnabled());
    EXPECT_EQ(e->performances().value("g0").size(), 3);
    test::shootWidget(w, QStringLiteral("commercial-decompte-premiers"));
    // Scrolled to the last of the first cards while the others come.
    toutDerouler(w);
    EXPECT_EQ(montrees(w), premiers);
    auto* barre = child<QScrollArea>(w, "decompteCartes")->verticalScrollBar();
    const int defile = barre->value();
    // A position of zero would make the later comparison worthless, since a view reset to the top
    // would pass as well.
    EXPECT_GT(defile, 0);
    const QPointer<QWidget> premiere = carteDe(w, "Agent 00");
    ASSERT_TRUE(test::waitUntil([&] { return tranches.size() == 2; }));
    EXPECT_EQ(tranches[1].debut, premiers);
    EXPECT_EQ(tranches[1].limite, 0);
    // Skips the three calls of the first run.
    EXPECT_EQ(perfsTranches.mid(3), (QStringList{QStringLiteral("trimestre %1 0").arg(premiers),
                                                 QStringLiteral("semestre %1 0").arg(premiers),
                                                 QStringLiteral("annee %1 0").arg(premiers)}));

    tranches[1].appel->repondre(run(tout, premiers, 0));
    ASSERT_TRUE(test::waitUntil([&] { return !e->chargement(); }));
    // Where it was, and the next cards follow.
    EXPECT_EQ(barre->value(), defile);
    ASSERT_TRUE(test::waitUntil([&] { return montrees(w) > premiers; }));
    EXPECT_EQ(carteDe(w, "Agent 00"), premiere.data());
    EXPECT_TRUE(child<QWidget>(w, "decompteRecherche")->isVisibleTo(w));
    EXPECT_TRUE(child<QToolButton>(w, "decomptePdf")->isEnabled());
    EXPECT_EQ(e->modele()->decomptes(), tout.agents);
    EXPECT_EQ(e->performances().value("g29").size(), 3);

    auto entier = ecranEntier(tout);
    const QStringList attendu = vue(entier.get());
    // Guards the comparison that follows: a reference screen that failed to load could give a list
    // without its band.
    EXPECT_TRUE(attendu.contains("decompteTotalAgents=30 agent(s)")) << attendu.join(u'\n').toStdString();
    EXPECT_EQ(vue(w), attendu);
    EXPECT_EQ(e->performances(), entier->performances());

    // A reload asks the statements again a run at a time, the long periods no more.
    e->charger();
    ASSERT_EQ(tranches.size(), 3);
    tranches[2].appel->repondre(run(tout, 0, premiers));
    ASSERT_TRUE(test::waitUntil([&] { return tranches.size() == 4; }));
    tranches[3].appel->repondre(run(tout, premiers, 0));
    ASSERT_TRUE(test::waitUntil([&] { return !e->chargement(); }));
    // Still three periods times two runs, all from the first load.
    EXPECT_EQ(perfsTranches.size(), 6);
    EXPECT_EQ(vue(w), attendu);
}

// The others failing: the failure shows, not the first cards alone as if
// they were all. The team changing between the two calls: its whole answer
// is asked, and shown.
TEST_F(CommercialDecompteTranchesTest, TheOthersFailingOrTheTeamChangingMeanwhile)
{
    const ResultatDecomptes tout = grandeEquipe();
    const int premiers = CommercialDecompteScreen::kLusDabord;
    {
        // The first screen lives in this block and is gone before `tranches` is cleared, so the
        // second case can count its runs from 0 again.
        auto e = ecranParTranches();
        tranches[0].appel->repondre(run(tout, 0, premiers));
        ASSERT_TRUE(test::waitUntil([&] { return tranches.size() == 2; }));
        tranches[1].appel->echec = std::make_exception_ptr(UserFacingError(QStringLiteral("Serveur injoignable.")));
        tranches[1].appel->fin->finish();
        ASSERT_TRUE(test::waitUntil([&] { return !e->chargement(); }));
        EXPECT_FALSE(e->erreur().isEmpty());
        EXPECT_TRUE(child<QWidget>(e.get(), "decomptePanne")->isVisibleTo(e.get()));
        // The first run did succeed, yet its cards are taken away: left in place they would pass
        // for the full team.
        EXPECT_EQ(montrees(e.get()), 0);
        EXPECT_FALSE(child<QWidget>(e.get(), "decompteTotal")->isVisibleTo(e.get()));
    }
    tranches.clear();
    ResultatDecomptes plus = tout;
    // Put at index 3, the newcomer pushes those after him down by one. If the first run covers
    // more than three agents, joining the old start to the new end would list the last agent of
    // that run twice and leave the newcomer out.
    plus.agents.insert(3, agent("n1", "Agent 02 bis", {{"EUR", 4}}));
    auto e = ecranParTranches();
    tranches[0].appel->repondre(run(tout, 0, premiers));
    ASSERT_TRUE(test::waitUntil([&] { return tranches.size() == 2; }));
    tranches[1].appel->repondre(run(plus, premiers, 0));
    ASSERT_TRUE(test::waitUntil([&] { return tranches.size() == 3; }));
    // From 0 without a limit: the whole team in a single call, which no later change can split.
    EXPECT_EQ(tranches[2].debut, 0);
    EXPECT_EQ(tranches[2].limite, 0);
    tranches[2].appel->repondre(plus);
    ASSERT_TRUE(test::waitUntil([&] { return !e->chargement(); }));
    EXPECT_EQ(e->modele()->decomptes(), plus.agents);
    EXPECT_TRUE(carteDe(e.get(), "Agent 02 bis"));
    // Only the newcomer is due EUR, so this label proves that he is counted in the band.
    EXPECT_EQ(child<QLabel>(e.get(), "decompteTotal_EUR")->text(), "4 EUR");
}

// A team of more than a call's run: the others come in runs asked at once,
// joined in their order.
TEST_F(CommercialDecompteTranchesTest, TheOthersComeInRunsJoinedInTheirOrder)
{
    ResultatDecomptes tout;
    // Sized to need three calls: the first run, one full run, and 30 agents for a last one without
    // a limit.
    const int taille = CommercialDecompteScreen::kLusDabord + CommercialDecompteScreen::kLusParAppel + 30;
    for (int i = 0; i < taille; ++i)
        tout.agents << agent(QStringLiteral("t%1").arg(i), QStringLiteral("Agent %1").arg(i, 4, 10, QLatin1Char('0')),
                             {{"USD", 1.25}});
    tout.partiel = false;
    auto e = ecranParTranches();
    tranches[0].appel->repondre(run(tout, 0, CommercialDecompteScreen::kLusDabord));
    // Both remaining runs go out before either is answered.
    ASSERT_TRUE(test::waitUntil([&] { return tranches.size() == 3; }));
    EXPECT_EQ(tranches[1].debut, CommercialDecompteScreen::kLusDabord);
    EXPECT_EQ(tranches[1].limite, CommercialDecompteScreen::kLusParAppel);
    EXPECT_EQ(tranches[2].debut, CommercialDecompteScreen::kLusDabord + CommercialDecompteScreen::kLusParAppel);
    EXPECT_EQ(tranches[2].limite, 0);
    // The last answered first; one of them bounded.
    ResultatDecomptes dernier = run(tout, tranches[2].debut, 0);
    // One bounded run is enough to make the whole result partial, though the other two are not.
    dernier.partiel = true;
    tranches[2].appel->repondre(dernier);
    test::drainEvents();
    // The end is in but the middle is missing, so nothing can be joined yet.
    EXPECT_TRUE(e->chargement());
    tranches[1].appel->repondre(run(tout, tranches[1].debut, tranches[1].limite));
    ASSERT_TRUE(test::waitUntil([&] { return !e->chargement(); }));
    EXPECT_EQ(e->modele()->decomptes(), tout.agents);
    EXPECT_TRUE(e->partiel());
    // 1 042 agents at 1.25. The text is fixed while the team's size comes from the screen's two
    // constants, so it holds as long as they add up to 1 012; changing either means changing this
    // amount.
    EXPECT_EQ(child<QLabel>(e.get(), "decompteTotal_USD")->text(), "1 302,50 USD");
    EXPECT_EQ(child<QLabel>(e.get(), "decompteTotalAgents")->text(), QStringLiteral("%1 agent(s)").arg(taille));
}
