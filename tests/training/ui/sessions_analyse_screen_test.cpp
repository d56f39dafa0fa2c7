/*
 * Tests SessionsAnalyseScreen, which turns sessions, enrolments and expenses into figures, a chart
 * and a table. The fixture writes those documents as the signed-in administrator, opens the screen
 * on the same backend, and the tests wait until the data has been delivered. They then work the
 * selectors for currency, measure, chart form and session, and compare the analysis with what the
 * widgets show. Amounts in different currencies must never be added together, and the expected
 * figures follow from the data laid down in peupler.
 */
#include "training/ui/sessions_analyse_screen.h"

#include "common/theme/zerya_theme.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/widget_shots.h"

#include <gtest/gtest.h>

#include <QAreaSeries>
#include <QChart>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QLineSeries>
#include <QListWidget>
#include <QPieSeries>
#include <QStackedBarSeries>
#include <QBarSet>
#include <QCategoryAxis>

using namespace zerya;
using models::Inscription;
using models::SessionFormation;
using models::StatutInscription;
using ui::SessionsAnalyseScreen;

namespace {

// The helpers write through the client's own document service and wait for each write. The screen
// is opened separately, so a test decides which data is there beforehand and which arrives while
// it is showing.
class SessionsAnalyseScreenTest : public ::testing::Test {
protected:
    SessionsAnalyseScreenTest() : admin(cloud.signInAs(QStringLiteral("tenant_admin")))
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
    }

    // The screen goes first, then the events it left behind are run while the cloud they may refer
    // to still exists.
    ~SessionsAnalyseScreenTest() override
    {
        screen.reset();
        test::drainEvents();
    }

    // Sets the fields the analysis depends on and leaves the rest of the session at its defaults.
    // A capacity of 0 means that no number of places is set.
    void session(const QString& id, const QString& titre, const QString& devise, qint64 capacite,
                 const QString& debut)
    {
        SessionFormation s;
        s.titre = titre;
        s.devise = devise;
        s.capacite = capacite;
        s.debut = debut;
        test::await(cloud.documents()->doc(QStringLiteral("tenants/t1/sessions/") + id).set(s.toMap()));
    }

    void inscrit(const QString& sessionId, const QString& phone, double convenu, double paye, const QString& devise,
                 StatutInscription statut = StatutInscription::inscrit, const QString& source = "manuel")
    {
        Inscription i;
        i.sessionId = sessionId;
        i.nom = QStringLiteral("Stagiaire ") + phone;
        i.phone = phone;
        i.montantConvenu = convenu;
        i.montantPaye = paye;
        i.devise = devise;
        i.statut = statut;
        i.source = source;
        // The document is named from the session and the phone, so a second call with the same
        // pair overwrites the first enrolment. Each trainee in a session therefore needs a
        // different number.
        test::await(cloud.documents()
                        ->doc(QStringLiteral("tenants/t1/inscriptions/") + Inscription::identifiant(sessionId, phone))
                        .set(i.toMap()));
    }

    void depense(const QString& id, const QString& sessionId, double montant, const QString& devise)
    {
        models::DepenseFormation d;
        d.sessionId = sessionId;
        d.libelle = QStringLiteral("Salle");
        d.montant = montant;
        d.devise = devise;
        d.date = QStringLiteral("2026-03-01");
        test::await(cloud.documents()->doc(QStringLiteral("tenants/t1/formationDepenses/") + id).set(d.toMap()));
    }

    // Returns without waiting for data, unlike a test's own waitUntil; nothing should be read from
    // the analysis before charge() is true.
    void ouvrir()
    {
        SessionsAnalyseScreen::Deps deps;
        deps.user = models::AppUser(admin.uid, QStringLiteral("Patron"), admin.email, QStringLiteral("t1"),
                                    QStringLiteral("tenant_admin"));
        deps.documents = cloud.documents();
        screen = std::make_unique<SessionsAnalyseScreen>(std::move(deps));
        screen->resize(1000, 900);
        screen->show();
    }

    // The pictures show the drawing at rest, not its animation's first frame.
    void photo(const QString& nom)
    {
        if (QChart* chart = screen->graphique()->chart())
            chart->setAnimationOptions(QChart::NoAnimation);
        test::shootWidget(screen.get(), nom);
    }

    // Waits until the shown analysis holds these rows.
    bool attendreLignes(int n)
    {
        // Both parts are needed: the row count could match an analysis that is not loaded yet, for
        // instance when n is 0.
        return test::waitUntil([&] { return screen->charge() && screen->analyse().lignes.size() == n; });
    }

    // In dollars, s1 collects 500 + 200 = 700 and spends 150, while s2 collects 100 and spends
    // 400. In francs, s3 collects 30000 and spends 5000, and s1 collects 20000. So s1 appears
    // under both currencies, and s2 is the one session that loses money.
    void peupler()
    {
        session("s1", "Couture avancée", "USD", 10, "2026-03-01");
        session("s2", "Pâtisserie", "USD", 20, "2026-02-01");
        session("s3", "Informatique", "CDF", 0, "2026-01-01");
        inscrit("s1", "243990000001", 500, 500, "USD", StatutInscription::inscrit, "web");
        inscrit("s1", "243990000002", 500, 200, "USD");
        inscrit("s2", "243990000003", 300, 100, "USD", StatutInscription::abandonne);
        inscrit("s3", "243990000004", 90000, 30000, "CDF");
        // Francs paid on a dollar session: never added to its dollars.
        inscrit("s1", "243990000005", 20000, 20000, "CDF");
        depense("d1", "s1", 150, "USD");
        depense("d2", "s2", 400, "USD");
        depense("d3", "s3", 5000, "CDF");
    }

    // The cloud must be declared before admin, whose initialiser signs in through it, and before
    // the screen, which has to be destroyed first.
    test::CloudFixture cloud;
    test::TestUser admin;
    std::unique_ptr<SessionsAnalyseScreen> screen;
};

} // namespace

TEST_F(SessionsAnalyseScreenTest, NoSessionSaysSo)
{
    ouvrir();
    ASSERT_TRUE(test::waitUntil([&] { return screen->charge(); }));
    auto* vide = screen->findChild<QLabel*>(QStringLiteral("sessionsAnalyseVide"));
    ASSERT_NE(vide, nullptr);
    EXPECT_TRUE(vide->isVisible());
    EXPECT_EQ(vide->text(), "Aucune promotion à analyser pour l’instant.");
    test::shootWidget(screen.get(), QStringLiteral("sessions_analyse_vide"));
}

// One long path through the selectors, where each step starts from the choices left by the step
// before. Moving a block changes what the following ones see.
TEST_F(SessionsAnalyseScreenTest, ShowsOneCurrencyAtATime)
{
    peupler();
    ouvrir();
    // CDF first in text order: its session, and the dollar session for its
    // francs. The expenses come by a read of their own: waited for too.
    ASSERT_TRUE(test::waitUntil([&] {
        return screen->charge() && screen->analyse().lignes.size() == 2 && screen->tableau()->rowCount() == 2 &&
               screen->analyse().lignes[0].encaisse == 30000 && screen->analyse().lignes[1].encaisse == 20000 &&
               screen->analyse().lignes[0].depense == 5000;
    }));
    EXPECT_TRUE(screen->devises()->isVisible());
    EXPECT_EQ(screen->devises()->labels(), QStringList({"CDF", "USD"}));
    // Nothing has been chosen yet, so the first currency of the list is the one selected.
    EXPECT_EQ(screen->devises()->current(), "CDF");

    screen->devises()->choose(QStringLiteral("USD"));
    // No wait here: choosing a currency recomputes the analysis from data already delivered before
    // the call returns.
    ASSERT_EQ(screen->analyse().lignes.size(), 2);
    // Informatique is missing because it has neither income nor expenses in dollars.
    EXPECT_EQ(screen->promotions()->labels(), QStringList({"Toutes", "Couture avancée", "Pâtisserie"}));
    // Sorted by margin: 700 − 150, then 100 − 400.
    EXPECT_EQ(screen->tableau()->data(screen->tableau()->index(0, 0), Qt::DisplayRole).toString(), "Couture avancée");
    EXPECT_EQ(screen->tableau()->data(screen->tableau()->index(0, 4), Qt::DisplayRole).toString(), "550 USD");
    EXPECT_EQ(screen->tableau()->data(screen->tableau()->index(1, 4), Qt::DisplayRole).toString(), "-300 USD");
    // 700 from the first session and 100 from the second; the abandoned trainee's payment still
    // counts as collected.
    EXPECT_EQ(screen->syntheseValeurs()[0]->text(), "800 USD");
    // The margin is 800 − 550 = 250, which is 31 % of 800. What is due is 1000 − 700 = 300 from
    // s1; the 200 left unpaid by the abandoned trainee is not claimed. The 4 trainees include that
    // one, and also the one who paid s1 in francs, because heads are counted whatever the
    // currency.
    EXPECT_EQ(screen->syntheseLigne()->text(),
              "2 promotions · 4 inscrits · 31 % de marge · reste 300 USD à encaisser");
    EXPECT_TRUE(screen->lecture()->isVisible());
    // 550 out of 700 collected is 78.6 %, rounded to 79.
    EXPECT_EQ(screen->phrases().first(),
              "« Couture avancée » est la plus rentable : 550 USD de marge (79 % de ce qui est entré).");

    // Bars: the loss drawn red, below the axis.
    ASSERT_NE(screen->graphique()->chart(), nullptr);
    auto* barres = qobject_cast<QStackedBarSeries*>(screen->graphique()->chart()->series().value(0));
    ASSERT_NE(barres, nullptr);
    ASSERT_EQ(barres->count(), 2);
    // The second bar set holds the losses and the second position is Pâtisserie, so 100 − 400 =
    // −300 is found there.
    EXPECT_EQ(barres->barSets()[1]->at(1), -300);
    EXPECT_EQ(barres->barSets()[1]->color(), QColor("#E4322B"));
    photo(QStringLiteral("sessions_analyse_barres"));
    auto* defile = screen->findChild<QScrollArea*>(QStringLiteral("sessionsAnalyseDefile"));
    ASSERT_NE(defile, nullptr);
    defile->verticalScrollBar()->setValue(defile->verticalScrollBar()->maximum());
    photo(QStringLiteral("sessions_analyse_tableau"));
    // Back to the top, so that the next pictures show the chart and not the table.
    defile->verticalScrollBar()->setValue(0);

    // The pie leaves the loss out.
    screen->formes()->choose(QStringLiteral("secteurs"));
    ASSERT_NE(screen->graphique()->pie(), nullptr);
    // The three live lists may come again meanwhile: wait for the drawing.
    EXPECT_TRUE(test::waitUntil([&] {
        return screen->graphique()->pie() && screen->graphique()->pie()->count() == 1
               && screen->graphique()->legende()->count() == 1;
    }));
    photo(QStringLiteral("sessions_analyse_secteurs"));

    // A percentage is not a pie.
    screen->mesures()->choose(QStringLiteral("abandon"));
    // The pie form is still selected, but the chart gives way to a message naming the measure.
    EXPECT_EQ(screen->graphique()->pie(), nullptr);
    EXPECT_TRUE(screen->graphique()->message().contains("« Abandon % »"));

    // A session chosen narrows every card to it, and stays when the currency changes.
    screen->formes()->choose(QStringLiteral("aires"));
    screen->mesures()->choose(QStringLiteral("remplissage"));
    // Sessions are chosen by identifier, although the selector shows their titles.
    screen->promotions()->choose(QStringLiteral("s2"));
    ASSERT_EQ(screen->analyse().lignes.size(), 1);
    // The single trainee of s2 abandoned, so nothing is due and the last part of the line
    // disappears. The margin is −300 for 100 collected, hence −300 %.
    EXPECT_TRUE(test::waitUntil(
        [&] { return screen->syntheseLigne()->text() == "1 promotion · 1 inscrit · -300 % de marge"; }))
        << screen->syntheseLigne()->text().toStdString();
    photo(QStringLiteral("sessions_analyse_aires"));
    // The area's line goes with the area, the area with the chart.
    int aires = 0;
    for (QAbstractSeries* serie : screen->graphique()->chart()->series()) {
        auto* aire = qobject_cast<QAreaSeries*>(serie);
        if (!aire)
            continue;
        ++aires;
        EXPECT_EQ(aire->upperSeries()->parent(), aire);
    }
    EXPECT_EQ(aires, 1);
    screen->devises()->choose(QStringLiteral("CDF"));
    // s2 is still the chosen session and has no francs, so nothing remains. The screen must then
    // hide its reading, empty the table and put a message in place of the chart.
    EXPECT_TRUE(screen->analyse().lignes.isEmpty());
    EXPECT_FALSE(screen->lecture()->isVisible());
    EXPECT_EQ(screen->tableau()->rowCount(), 0);
    EXPECT_FALSE(screen->graphique()->message().isEmpty());
}

TEST_F(SessionsAnalyseScreenTest, SingleCurrencyWithoutCapacity)
{
    session("s1", "Cuisine", "USD", 0, "2026-03-01");
    inscrit("s1", "243990000001", 100, 50, "USD");
    ouvrir();
    // The session alone already gives a row, so the wait also asks for the enrolment to be
    // counted.
    ASSERT_TRUE(test::waitUntil([&] {
        return screen->charge() && screen->analyse().lignes.size() == 1 && screen->analyse().lignes[0].inscrits == 1;
    }));
    EXPECT_FALSE(screen->devises()->isVisible());
    screen->mesures()->choose(QStringLiteral("remplissage"));
    // Without a capacity there is no fill rate to compute. The chart explains this with the
    // measure's own text, and the table shows a dash and not 0 %.
    EXPECT_EQ(screen->graphique()->message(), models::texteSansPoint(models::MesureAnalyse::remplissage));
    EXPECT_EQ(screen->tableau()->data(screen->tableau()->index(0, 6), Qt::DisplayRole).toString(), "—");

    // A later delivery redraws: a second session appears.
    session("s2", "Cuisine du monde entier", "USD", 5, "2026-04-01");
    // The new session has no enrolment or expense and still gets a row.
    ASSERT_TRUE(attendreLignes(2));
    screen->mesures()->choose(QStringLiteral("marge"));
    ASSERT_NE(screen->graphique()->chart(), nullptr);
    auto* x = qobject_cast<QCategoryAxis*>(screen->graphique()->chart()->axes(Qt::Horizontal).value(0));
    ASSERT_NE(x, nullptr);
    QStringList titres;
    // Zero-width spaces are invisible but would make the comparison fail, so they are taken out.
    // The longer title is cut to nine characters and an ellipsis, ten in all, while "Cuisine" fits
    // as it is.
    for (const QString& t : x->categoriesLabels())
        titres << QString(t).remove(QChar(0x200B));
    EXPECT_EQ(titres, QStringList({"Cuisine", "Cuisine d…"}));
}
