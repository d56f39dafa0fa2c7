/*
 * Tests SessionsScreen, the list of training sessions with its money summary, search, filter and
 * buttons leading to other screens. Documents are committed straight into the embedded server, so
 * to the screen they are changes made elsewhere, and the tests wait for them to show. Cards are
 * read through their contenu() and the summary through labels found by object name. Requests to
 * open a page are caught by a hook and only recorded. Many tests rewrite a document while the
 * screen is open, to check what is updated, kept or drawn again.
 */
#include "training/ui/sessions_screen.h"

#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/local/document_server.h"
#include "session/section_registry.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/zerya_app_bar.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

using namespace zerya;
using models::ModeFormation;
using models::SessionFormation;
using models::StatutSession;
using ui::SessionsScreen;

namespace {

// Workspace "t1" with its administrator signed in; documents are laid down
// by the server, pages opened by name are only noted.
class SessionsScreenTest : public ::testing::Test {
protected:
    // The page opener is a hook outside the fixture. It notes the name and parameters of the page
    // asked for and returns null, so no other screen is built.
    SessionsScreenTest()
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        admin = cloud.signInAs(QStringLiteral("tenant_admin"));
        ui::setPageOpener([this](const QString& ecran, const ui::ScreenArgs& args, QWidget*) -> QWidget* {
            ouvertes << ecran;
            parametres << args.params;
            return nullptr;
        });
    }
    ~SessionsScreenTest() override
    {
        // The hook captures this, so it has to be removed before the fixture goes away. The screen
        // has no parent and is deleted here, while the cloud it reads from still exists.
        ui::setPageOpener({});
        delete screen;
    }

    // Takes a path inside workspace t1 and sets the whole document, so a second call with the same
    // path replaces the first. The values go in as given, with no model in between, which lets a
    // test store a document the screen cannot read.
    void poser(const QString& chemin, const QVariantMap& data)
    {
        const QList<cloud::Write> writes{cloud::Write{cloud::WriteKind::Set, QStringLiteral("tenants/t1/") + chemin, data}};
        // The lambda holds writes by reference, so the commit must have run before this function
        // returns.
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
    }
    // The title and status arguments win over entries of the same name in plus. The start is only
    // a default: a test that cares about the order gives its own.
    void session(const QString& id, const QString& titre, const QString& statut = QStringLiteral("ouverte"),
                 QVariantMap plus = {})
    {
        plus.insert(QStringLiteral("titre"), titre);
        plus.insert(QStringLiteral("statut"), statut);
        if (!plus.contains(QStringLiteral("debut")))
            plus.insert(QStringLiteral("debut"), QStringLiteral("2026-03-02"));
        poser(QStringLiteral("sessions/") + id, plus);
    }
    void inscription(const QString& id, const QString& sessionId, const QString& statut, double convenu, double paye,
                     const QString& devise = QStringLiteral("USD"))
    {
        // The identifier also serves as the trainee's name. Calling again with the same one and
        // another amount is how the tests make a payment arrive.
        poser(QStringLiteral("inscriptions/") + id, {{"sessionId", sessionId},
                                                     {"nom", id},
                                                     {"statut", statut},
                                                     {"montantConvenu", convenu},
                                                     {"montantPaye", paye},
                                                     {"devise", devise}});
    }
    void depense(const QString& id, const QString& sessionId, double montant,
                 const QString& devise = QStringLiteral("USD"))
    {
        poser(QStringLiteral("formationDepenses/") + id,
              {{"sessionId", sessionId}, {"libelle", id}, {"montant", montant}, {"devise", devise}});
    }

    SessionsScreen* ouvrir()
    {
        SessionsScreen::Deps deps;
        deps.user = models::AppUser(admin.uid, QStringLiteral("Awa"), admin.email, QStringLiteral("t1"),
                                    QStringLiteral("tenant_admin"));
        deps.documents = cloud.documents();
        screen = new SessionsScreen(std::move(deps));
        screen->resize(900, 1400);
        screen->show();
        // Waits for the list itself. The money comes from other collections and may follow later,
        // so tests that read amounts wait for those separately.
        EXPECT_TRUE(test::waitUntil([&] { return !screen->chargement(); }));
        test::drainEvents();
        return screen;
    }

    template<class W>
    W* enfant(const QString& nom) const
    {
        W* w = screen->findChild<W*>(nom);
        EXPECT_NE(w, nullptr) << nom.toStdString();
        return w;
    }
    // Empty while the label is missing: waits poll it before the figures are in.
    QString texte(const QString& nom) const
    {
        const QLabel* l = screen->findChild<QLabel*>(nom);
        return l ? l->text() : QString();
    }
    // Returns just the cards drawn so far, which in a long list is fewer than the sessions
    // counted.
    QList<ui::CarteSessionVue*> cartes() const
    {
        return screen->findChildren<ui::CarteSessionVue*>(QStringLiteral("sessionsCarte"));
    }
    // A missing card is a failure at once, even inside a wait that would have found it a moment
    // later. Use this only when the card must already be drawn. The null it returns is accepted by
    // pastilles, textes and places.
    ui::CarteSessionVue* carte(const QString& sessionId) const
    {
        for (ui::CarteSessionVue* c : cartes())
            if (c->contenu().sessionId == sessionId)
                return c;
        ADD_FAILURE() << "pas de carte " << sessionId.toStdString();
        return nullptr;
    }
    // The badges of a card whose text starts so ("Marge", "Reste"; the
    // places come first).
    static QList<ui::CarteSession::Pastille> pastilles(const ui::CarteSessionVue* c, const QString& debut)
    {
        QList<ui::CarteSession::Pastille> out;
        if (c)
            for (const ui::CarteSession::Pastille& p : c->contenu().pastilles)
                if (p.texte.startsWith(debut))
                    out << p;
        return out;
    }
    static QStringList textes(const ui::CarteSessionVue* c, const QString& debut)
    {
        QStringList out;
        for (const ui::CarteSession::Pastille& p : pastilles(c, debut))
            out << p.texte;
        return out;
    }
    static ui::CarteSession::Pastille places(const ui::CarteSessionVue* c)
    {
        // Relies on the places badge being the first one. Without a card or badges it gives a
        // default badge, which fails the comparison without crashing the test.
        return c && !c->contenu().pastilles.isEmpty() ? c->contenu().pastilles.front() : ui::CarteSession::Pastille{};
    }
    // Waits for the list to show what the condition expects.
    void attendre(const std::function<bool()>& condition) const { EXPECT_TRUE(test::waitUntil(condition)); }
    // Typed in the search box: the box reports what the user edits.
    static void saisir(QLineEdit* champ, const QString& texte)
    {
        // setText does not emit textEdited, which Qt keeps for typing by the user, so the signal
        // follows by hand.
        champ->setText(texte);
        emit champ->textEdited(texte);
    }
    static void cliquer(QWidget* w)
    {
        ASSERT_NE(w, nullptr);
        const QPointF centre = QRectF(w->rect()).center();
        QMouseEvent appui(QEvent::MouseButtonPress, centre, w->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent relache(QEvent::MouseButtonRelease, centre, w->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        // The events go directly to the widget and are handled before sendEvent returns, so the
        // click depends neither on the mouse position nor on the active window. On release no
        // button is held any more, hence NoButton as the state.
        QCoreApplication::sendEvent(w, &appui);
        QCoreApplication::sendEvent(w, &relache);
    }

    test::CloudFixture cloud;
    test::TestUser admin;
    SessionsScreen* screen = nullptr;
    // Two parallel lists: entry n of parametres belongs to entry n of ouvertes.
    QStringList ouvertes;
    QList<QVariantMap> parametres;
};

} // namespace

// Texts ----------------------------------------------------------------------------------

TEST(SessionsTextsTest, AmountsPeriodsSlotsAndPlaces)
{
    // Whole amounts are shown without decimals, others with two and a comma, so 12.5 becomes
    // 12,50. Thousands are set apart by a space.
    EXPECT_EQ(models::montantTexte(1500, "USD"), "1 500 USD");
    EXPECT_EQ(models::montantTexte(12.5, "USD"), "12,50 USD");
    EXPECT_EQ(models::montantTexte(-40, "CDF"), "-40 CDF");
    EXPECT_EQ(models::montantTexte(0, "USD"), "0 USD");

    // A continuous session never shows its end, even if one is stored. A dated session without a
    // start says that its dates are still open, because an end alone does not make a period.
    const struct {
        ModeFormation mode;
        const char* debut;
        const char* fin;
        QString attendu;
    } periodes[] = {
        {ModeFormation::continu, "2026-03-02", "2026-06-30", QStringLiteral("Au fil de l’eau — depuis le 2026-03-02")},
        {ModeFormation::continu, "", "2026-06-30", QStringLiteral("Au fil de l’eau")},
        {ModeFormation::session, "", "2026-06-30", QStringLiteral("Dates à définir")},
        {ModeFormation::session, "2026-03-02", "2026-06-30", QStringLiteral("Du 2026-03-02 au 2026-06-30")},
        {ModeFormation::session, "2026-03-02", "", QStringLiteral("À partir du 2026-03-02")},
    };
    for (const auto& p : periodes) {
        SessionFormation s;
        s.mode = p.mode;
        s.debut = QString::fromLatin1(p.debut);
        s.fin = QString::fromLatin1(p.fin);
        EXPECT_EQ(SessionsScreen::periode(s), p.attendu) << p.debut << " " << p.fin;
    }

    EXPECT_EQ(SessionsScreen::horairesTexte({{"lundi", "08:00", "10:00"}, {"jeudi", "18:00", "20:00"}}),
              QStringLiteral("Lundi 08:00 – 10:00 · Jeudi 18:00 – 20:00"));

    // With no capacity the text counts trainees, and French keeps the singular for 0 as well as 1.
    // With a capacity it becomes a fraction of the places.
    SessionFormation libre;
    EXPECT_EQ(SessionsScreen::placesTexte(libre, 0), "0 inscrit");
    EXPECT_EQ(SessionsScreen::placesTexte(libre, 1), "1 inscrit");
    EXPECT_EQ(SessionsScreen::placesTexte(libre, 2), "2 inscrits");
    SessionFormation vingt;
    vingt.capacite = 20;
    EXPECT_EQ(SessionsScreen::placesTexte(vingt, 18), "18/20 places");
}

// The list ------------------------------------------------------------------------------

// Enrolments in USD and CDF, expenses in USD only: two blocks, CDF first,
// never one sum of both currencies.
TEST_F(SessionsScreenTest, TheSummaryKeepsEachCurrencyApart)
{
    session("s1", "Couture", "ouverte", {{"devise", "USD"}});
    session("s2", "Ancienne", "terminee");
    // In dollars, 100 + 50 = 150 is collected, the abandoned trainee's 50 included, and 170 is
    // spent: a margin of −20. In francs, 20000 is collected and 10000 + 10000 is still due, the
    // second part from a trainee who is only pre-enrolled.
    inscription("i1", "s1", "inscrit", 1600, 100);
    inscription("i2", "s1", "abandonne", 300, 50);
    inscription("i3", "s2", "inscrit", 30000, 20000, "CDF");
    inscription("i4", "s2", "preinscrit", 10000, 0, "CDF");
    depense("d1", "s1", 170);
    ouvrir();
    // The summary is built from enrolments that may arrive after the list, so its first block is
    // waited for before anything is read.
    attendre([&] { return screen->findChild<QWidget*>("sessionsResume_CDF") != nullptr; });

    EXPECT_EQ(texte("sessionsResumeTitre"), QStringLiteral("Toutes promotions confondues"));
    QWidget* cdf = enfant<QWidget>("sessionsResume_CDF");
    QWidget* usd = enfant<QWidget>("sessionsResume_USD");
    ASSERT_TRUE(cdf && usd);
    // Compares the positions of the two blocks, since their order on screen cannot be seen from
    // their names.
    EXPECT_LT(cdf->y(), usd->y());
    EXPECT_EQ(texte("sessionsEncaisse_CDF"), "20 000 CDF");
    EXPECT_EQ(texte("sessionsDepense_CDF"), "0 CDF");
    EXPECT_EQ(texte("sessionsMarge_CDF"), "20 000 CDF");
    EXPECT_EQ(texte("sessionsReste_CDF"),
              QStringLiteral("Reste à encaisser : 20 000 CDF — non compté dans la marge tant que l’argent n’est pas "
                             "entré."));
    EXPECT_EQ(texte("sessionsEncaisse_USD"), "150 USD");
    EXPECT_EQ(texte("sessionsDepense_USD"), "170 USD");
    EXPECT_EQ(texte("sessionsMarge_USD"), "-20 USD");
    // The abandoned trainee owes nothing more.
    EXPECT_EQ(texte("sessionsReste_USD"),
              QStringLiteral("Reste à encaisser : 1 500 USD — non compté dans la marge tant que l’argent n’est pas "
                             "entré."));
    // The colour is part of what is checked: a loss is red and a gain has the surplus colour, so
    // the sign of the margin can be seen without reading the figure.
    EXPECT_EQ(enfant<QLabel>("sessionsEncaisse_USD")->styleSheet().contains(theme::css(theme::investmentTeal())), true);
    EXPECT_TRUE(enfant<QLabel>("sessionsMarge_USD")->styleSheet().contains(theme::css(theme::brandRed())));
    EXPECT_TRUE(enfant<QLabel>("sessionsMarge_CDF")->styleSheet().contains(theme::css(theme::surplusTeal())));

    // The finished session is hidden, its money still counted.
    EXPECT_EQ(texte("sessionsCompte"), "1 promotion");
    // s2 is finished and has no card, yet it is the one source of the francs in the summary above.
    ASSERT_EQ(cartes().size(), 1);
    const ui::CarteSessionVue* s1 = carte("s1");
    EXPECT_EQ(s1->contenu().titre, "Couture");
    // Two people are enrolled in s1, but the one who abandoned takes no place.
    EXPECT_EQ(places(s1).texte, "1 inscrit");
    EXPECT_EQ(textes(s1, "Marge"), QStringList{"Marge -20 USD"});
    EXPECT_EQ(textes(s1, "Reste"), QStringList{"Reste 1 500 USD"});
    test::shootWidget(screen, QStringLiteral("sessions_liste"));

    // A new payment comes in by itself.
    inscription("i1", "s1", "inscrit", 1600, 1587.5);
    attendre([&] { return texte("sessionsEncaisse_USD") == "1 637,50 USD"; });
    // The first 31 characters end with the dash; the explanation after it was already checked
    // above.
    EXPECT_EQ(texte("sessionsReste_USD").left(31), QStringLiteral("Reste à encaisser : 12,50 USD —"));
    EXPECT_EQ(textes(carte("s1"), "Reste"), QStringList{"Reste 12,50 USD"});
}

TEST_F(SessionsScreenTest, EachCardShowsItsSessionAndItsOwnMoney)
{
    QVariantList horaires{QVariantMap{{"jour", "lundi"}, {"de", "08:00"}, {"a", "10:00"}},
                          QVariantMap{{"jour", "jeudi"}, {"de", "18:00"}, {"a", "20:00"}}};
    session("vide", "", "brouillon", {{"debut", "2026-05-01"}, {"horaires", horaires}});
    // The stored count says 20, but the card must say 2: the places come from the enrolments
    // themselves, and one of the three was abandoned.
    session("pleine", "Soudure", "en_cours", {{"debut", "2026-04-01"}, {"capacite", 20}, {"inscrits", 20}});
    session("egale", "Coiffure", "ouverte", {{"debut", "2026-03-01"}});
    session("mixte", "Pâtisserie", "ouverte", {{"debut", "2026-02-01"}});
    for (int i = 0; i < 3; ++i)
        inscription(QStringLiteral("p%1").arg(i), "pleine", i == 2 ? "abandonne" : "inscrit", 0, 0);
    // 100 collected and 100 spent make a margin of exactly 0, which still deserves a badge because
    // money has moved.
    inscription("e1", "egale", "inscrit", 100, 100);
    depense("e2", "egale", 100);
    inscription("m1", "mixte", "inscrit", 50, 50);
    inscription("m2", "mixte", "inscrit", 20000, 20000, "CDF");
    ouvrir();
    // The cards are there as soon as the screen is open, but their money badges come later; this
    // wait looks for the last session laid down.
    attendre([&] { return !textes(carte("mixte"), "Marge").isEmpty(); });

    // Latest start first.
    QStringList ordre;
    for (const ui::CarteSessionVue* c : cartes())
        ordre << c->contenu().sessionId;
    // All four starts differ, so the order is fully determined, and it runs against the order of
    // the identifiers.
    EXPECT_EQ(ordre, (QStringList{"vide", "pleine", "egale", "mixte"}));

    const ui::CarteSession& vide = carte("vide")->contenu();
    // The stored title is empty, so the card puts a text in its place and does not leave a blank
    // line.
    EXPECT_EQ(vide.titre, "Sans titre");
    EXPECT_EQ(vide.statut, (ui::CarteSession::Pastille{QString(), "Brouillon", theme::warningOrange()}));
    EXPECT_EQ(vide.periode, "À partir du 2026-05-01");
    EXPECT_EQ(vide.horaires, "Lundi 08:00 – 10:00 · Jeudi 18:00 – 20:00");
    // Nothing collected nor spent: no margin badge, nor anything still due.
    EXPECT_EQ(vide.pastilles, (QList<ui::CarteSession::Pastille>{
                                  {"group", "0 inscrit", theme::ZeryaTheme::current().hint}}));

    const ui::CarteSession& pleine = carte("pleine")->contenu();
    EXPECT_EQ(pleine.statut.texte, "En cours");
    EXPECT_TRUE(pleine.horaires.isEmpty());
    EXPECT_EQ(places(carte("pleine")), (ui::CarteSession::Pastille{"group", "2/20 places", theme::brandRed()}));

    // A margin of 0 is shown as a gain, with the rising icon and the surplus colour, not as a
    // loss.
    EXPECT_EQ(pastilles(carte("egale"), "Marge"),
              (QList<ui::CarteSession::Pastille>{{"trending_up", "Marge 0 USD", theme::surplusTeal()}}));
    EXPECT_EQ(places(carte("egale")).couleur, theme::ZeryaTheme::current().hint);

    // Two currencies on one session: one margin each, never their sum.
    EXPECT_EQ(textes(carte("mixte"), "Marge"), (QStringList{"Marge 20 000 CDF", "Marge 50 USD"}));
    test::shootWidget(screen, QStringLiteral("sessions_cartes"));
}

TEST_F(SessionsScreenTest, TheSearchComesPastSixSessionsAndIgnoresAccents)
{
    for (int i = 1; i <= 6; ++i)
        session(QStringLiteral("s%1").arg(i), QStringLiteral("Promo %1").arg(i), "ouverte",
                {{"debut", QStringLiteral("2026-03-0%1").arg(i)}});
    ouvrir();
    // Six sessions are still too few for a search field; a seventh makes it appear.
    EXPECT_TRUE(enfant<QWidget>("sessionsRecherche")->isHidden());
    EXPECT_EQ(texte("sessionsCompte"), "6 promotions");

    // The seventh counts, even finished and so not shown.
    session("s7", "Broderie", "terminee", {{"formateur", "Hélène"}, {"debut", "2026-01-01"}});
    session("s8", "Menuiserie", "ouverte", {{"ville", "Goma"}, {"debut", "2026-01-02"}});
    attendre([&] { return !enfant<QWidget>("sessionsRecherche")->isHidden(); });
    EXPECT_EQ(enfant<ui::ZeryaSearchField>("sessionsRecherche")->lineEdit()->placeholderText(),
              QStringLiteral("Rechercher une promotion…"));
    // Eight sessions are stored, and the finished s7 is left out of the count because it is not
    // shown.
    EXPECT_EQ(texte("sessionsCompte"), "7 promotions");

    QLineEdit* champ = enfant<ui::ZeryaSearchField>("sessionsRecherche")->lineEdit();
    // Matches the town of s8, not a title, and capitals make no difference.
    saisir(champ, QStringLiteral("GOMA"));
    EXPECT_EQ(texte("sessionsCompte"), "1 promotion");
    ASSERT_EQ(cartes().size(), 1);
    EXPECT_EQ(cartes().front()->contenu().sessionId, "s8");

    // The trainer matches without accents, once finished ones show.
    saisir(champ, QStringLiteral("helene"));
    // Only s7 has this trainer, and it is finished. The status filter applies on top of the
    // search, so nothing is left until the button below lifts it.
    EXPECT_EQ(texte("sessionsCompte"), "0 promotion");
    EXPECT_EQ(texte("sessionsVide"), QStringLiteral("Aucune promotion ne correspond."));
    enfant<QPushButton>("sessionsBasculer")->click();
    EXPECT_EQ(texte("sessionsCompte"), "1 promotion");
    EXPECT_EQ(cartes().front()->contenu().sessionId, "s7");
    EXPECT_TRUE(enfant<QLabel>("sessionsVide")->isHidden());

    // The search and the filter survive a new snapshot.
    session("s9", "Hélène et la couture", "ouverte", {{"debut", "2025-12-01"}});
    attendre([&] { return texte("sessionsCompte") == "2 promotions"; });
    EXPECT_EQ(screen->recherche(), "helene");
    EXPECT_TRUE(screen->voirTerminees());
    EXPECT_EQ(champ->text(), "helene");

    saisir(champ, QString());
    // All nine, s7 included, because clearing the search does not switch the finished sessions off
    // again.
    EXPECT_EQ(texte("sessionsCompte"), "9 promotions");
    test::shootWidget(screen, QStringLiteral("sessions_recherche"));
}

TEST_F(SessionsScreenTest, AWorkspaceWithoutAnythingInvitesToCreate)
{
    ouvrir();
    // The summary is not merely hidden: with no money to show it is not built at all.
    EXPECT_EQ(screen->findChild<QWidget*>("sessionsResume"), nullptr);
    EXPECT_EQ(texte("sessionsCompte"), "0 promotion");
    EXPECT_TRUE(texte("sessionsVide").startsWith(QStringLiteral("Aucune promotion pour l’instant.")));
    // Passing true asks for the text of an empty workspace, as opposed to the one used when
    // sessions exist but none match.
    EXPECT_EQ(texte("sessionsVide"), SessionsScreen::texteVide(true));
    EXPECT_FALSE(enfant<QLabel>("sessionsVide")->isHidden());
    EXPECT_EQ(enfant<QPushButton>("sessionsBasculer")->text(), QStringLiteral("Voir les terminées"));
    test::shootWidget(screen, QStringLiteral("sessions_vide"));
}

TEST_F(SessionsScreenTest, FinishedSessionsShowOnRequest)
{
    session("t1", "Terminée", "terminee");
    // A cancelled session is treated as finished: it is hidden by default and shown by the same
    // button.
    session("t2", "Annulée", "annulee", {{"debut", "2026-01-01"}});
    ouvrir();
    EXPECT_EQ(texte("sessionsCompte"), "0 promotion");
    // The workspace does have sessions, so the text speaks of no match and does not invite the
    // user to create a first one.
    EXPECT_EQ(texte("sessionsVide"), QStringLiteral("Aucune promotion ne correspond."));
    QPushButton* bascule = enfant<QPushButton>("sessionsBasculer");
    EXPECT_EQ(bascule->text(), QStringLiteral("Voir les terminées"));
    bascule->click();
    EXPECT_EQ(texte("sessionsCompte"), "2 promotions");
    EXPECT_EQ(bascule->text(), QStringLiteral("Masquer les terminées"));
    EXPECT_EQ(cartes().size(), 2);
    // Cancelled and completed sessions appear together but stay distinct: red for the first, the
    // muted hint colour for the second.
    EXPECT_EQ(carte("t2")->contenu().statut, (ui::CarteSession::Pastille{QString(), "Annulée", theme::brandRed()}));
    EXPECT_EQ(carte("t1")->contenu().statut.couleur, theme::ZeryaTheme::current().hint);
    bascule->click();
    EXPECT_EQ(texte("sessionsCompte"), "0 promotion");
}

TEST_F(SessionsScreenTest, ItOpensTheOtherTrainingScreensByName)
{
    session("s1", "Couture");
    poser("automations/formation", {{"mode", "continu"}});
    ouvrir();
    // The mode for new sessions is read from the settings document. Clicking before it has arrived
    // would open the form with the default mode instead.
    attendre([&] { return screen->modePropose() == ModeFormation::continu; });

    // A card is clicked with real mouse events through cliquer, whereas the buttons below have
    // their own click().
    cliquer(carte("s1"));
    enfant<QToolButton>("sessionsAnalyser")->click();
    enfant<QToolButton>("sessionsReglages")->click();
    enfant<QPushButton>("sessionsNouvelle")->click();
    // Lets any opening still queued in the event loop happen before the list of pages is compared.
    test::drainEvents();
    EXPECT_EQ(ouvertes, (QStringList{"SessionDetailScreen", "SessionsAnalyseScreen", "FormationReglagesScreen",
                                     "SessionFormScreen"}));
    ASSERT_EQ(parametres.size(), 4);
    EXPECT_EQ(parametres[0], (QVariantMap{{"sessionId", "s1"}}));
    EXPECT_TRUE(parametres[1].isEmpty());
    EXPECT_TRUE(parametres[2].isEmpty());
    // A new session goes with an empty identifier, so the form does not look for a stored one, and
    // with the mode taken from the settings.
    EXPECT_EQ(parametres[3], (QVariantMap{{"sessionId", QString()}, {"mode", "continu"}}));
}

TEST_F(SessionsScreenTest, WithoutSettingsANewSessionHasFixedDates)
{
    ouvrir();
    enfant<QPushButton>("sessionsNouvelle")->click();
    test::drainEvents();
    ASSERT_EQ(parametres.size(), 1);
    // The mode is passed on even without a settings document, as fixed dates.
    EXPECT_EQ(parametres[0].value("mode").toString(), "session");
}

// A session document that cannot be read blanks the list until it is
// mended; the bar and the floating button stay.
TEST_F(SessionsScreenTest, AnUnreadableSessionSaysSoUntilTheNextGoodSnapshot)
{
    session("s1", "Couture");
    ouvrir();
    ASSERT_EQ(cartes().size(), 1);
    // The capacity is a word where a number is expected. One such document is enough to replace
    // the whole list by the message, although s1 can still be read.
    session("s2", "Mal écrite", "ouverte", {{"capacite", "beaucoup"}});
    attendre([&] { return enfant<QLabel>("sessionsEchec")->isVisible(); });
    EXPECT_TRUE(texte("sessionsEchec").startsWith(QStringLiteral("Promotions illisibles : ")));
    // Longer than the prefix alone, so the message must give some reason; its wording is left
    // open.
    EXPECT_GT(texte("sessionsEchec").size(), QStringLiteral("Promotions illisibles : ").size());
    EXPECT_TRUE(enfant<QPushButton>("sessionsNouvelle")->isVisible());
    EXPECT_TRUE(enfant<QToolButton>("sessionsReglages")->isVisible());
    test::shootWidget(screen, QStringLiteral("sessions_illisibles"));

    // The same identifier with a proper capacity replaces the bad document, and the list has to
    // return without being opened again.
    session("s2", "Bien écrite", "ouverte", {{"capacite", 12}});
    attendre([&] { return enfant<QWidget>("sessionsListe")->isVisible(); });
    EXPECT_EQ(texte("sessionsCompte"), "2 promotions");
}

// Cards come a page at a time, the next once the reader nears the end.
TEST_F(SessionsScreenTest, LongListsDrawTheirCardsPageByPage)
{
    // The identifiers are padded to two digits, s00 to s34, and the starts go round the twelve
    // months, so several sessions share a start date.
    for (int i = 0; i < 35; ++i)
        session(QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Promo %1").arg(i), "ouverte",
                {{"debut", QStringLiteral("2026-%1-01").arg(1 + i % 12, 2, 10, QLatin1Char('0'))}});
    ouvrir();
    // Small enough that thirty cards do not fit, which gives the scroll bar somewhere to go.
    screen->resize(700, 900);
    test::drainEvents();
    EXPECT_EQ(texte("sessionsCompte"), "35 promotions");
    // One page is thirty cards, while the count above the list already covers all 35.
    EXPECT_EQ(cartes().size(), 30);
    QScrollBar* barre = enfant<QScrollArea>("sessionsListe")->verticalScrollBar();
    // Reaching the bottom is what asks for the next page, here the last five cards.
    barre->setValue(barre->maximum());
    attendre([&] { return cartes().size() == 35; });
}

// New money keeps the summary and the cards drawn, with their new figures;
// a block that gains or loses what is still due, or whose margin changes
// sign, is drawn again in its new colours.
TEST_F(SessionsScreenTest, NewFiguresChangeTheCardsAndTheSummaryInPlace)
{
    session("s1", "Couture");
    inscription("i1", "s1", "inscrit", 100, 0);
    depense("d1", "s1", 50);
    ouvrir();
    // A margin of 0 − 50 means that the expense is in; from here on, every change comes from a
    // document written below.
    attendre([&] { return texte("sessionsMarge_USD") == "-50 USD"; });
    // A QPointer turns null when its widget is destroyed. The comparisons below therefore prove
    // that the same object is still there, which a raw pointer could not, since a new widget may
    // reuse the old address.
    const QPointer<QWidget> resume = enfant<QWidget>("sessionsResume");
    const QPointer<ui::CarteSessionVue> vue = carte("s1");

    inscription("i1", "s1", "inscrit", 100, 40);
    attendre([&] { return texte("sessionsEncaisse_USD") == "40 USD"; });
    EXPECT_EQ(enfant<QWidget>("sessionsResume"), resume.data());
    EXPECT_EQ(carte("s1"), vue.data());
    // 40 collected against 50 spent. The margin is still a loss and 60 is still due, so neither
    // the sign nor the lines change and the block can be kept.
    EXPECT_EQ(texte("sessionsMarge_USD"), "-10 USD");
    EXPECT_TRUE(enfant<QLabel>("sessionsMarge_USD")->styleSheet().contains(theme::css(theme::brandRed())));
    EXPECT_TRUE(texte("sessionsReste_USD").startsWith(QStringLiteral("Reste à encaisser : 60 USD —")));
    EXPECT_EQ(textes(vue, "Marge"), QStringList{"Marge -10 USD"});
    EXPECT_EQ(textes(vue, "Reste"), QStringList{"Reste 60 USD"});

    // Paid in full: nothing left to collect, and a margin above 0.
    inscription("i1", "s1", "inscrit", 100, 100);
    attendre([&] { return texte("sessionsEncaisse_USD") == "100 USD"; });
    // Looked up without enfant, because the line must be gone once nothing is due.
    EXPECT_EQ(screen->findChild<QLabel*>("sessionsReste_USD"), nullptr);
    EXPECT_EQ(texte("sessionsMarge_USD"), "50 USD");
    EXPECT_TRUE(enfant<QLabel>("sessionsMarge_USD")->styleSheet().contains(theme::css(theme::surplusTeal())));
    // The margin has changed sign and the summary block is drawn again, but the card is still the
    // same widget with new badges.
    EXPECT_EQ(carte("s1"), vue.data());
    EXPECT_EQ(pastilles(vue, "Marge"),
              (QList<ui::CarteSession::Pastille>{{"trending_up", "Marge 50 USD", theme::surplusTeal()}}));
    EXPECT_TRUE(textes(vue, "Reste").isEmpty());

    // A second currency adds its block.
    inscription("i2", "s1", "inscrit", 20000, 5000, "CDF");
    attendre([&] { return screen->findChild<QWidget*>("sessionsResume_CDF") != nullptr; });
    EXPECT_EQ(texte("sessionsEncaisse_CDF"), "5 000 CDF");
    EXPECT_EQ(texte("sessionsEncaisse_USD"), "100 USD");
    // The card counts both trainees, one paying in dollars and the other in francs; only money is
    // kept apart by currency.
    EXPECT_EQ(places(carte("s1")).texte, "2 inscrits");
}

// A payment while the reader is down the list keeps the pages read so far
// and the place; a new search starts again from the first page.
TEST_F(SessionsScreenTest, APaymentKeepsThePagesReadAndThePlace)
{
    for (int i = 0; i < 35; ++i)
        session(QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Promo %1").arg(i), "ouverte",
                {{"debut", QStringLiteral("2026-%1-01").arg(1 + i % 12, 2, 10, QLatin1Char('0'))}});
    // s00 starts in January, and with the latest start first the three January sessions come last,
    // at places 33 to 35. Its card therefore exists only once the second page has been drawn.
    inscription("i1", "s00", "inscrit", 100, 0);
    ouvrir();
    screen->resize(700, 900);
    test::drainEvents();
    QScrollBar* barre = enfant<QScrollArea>("sessionsListe")->verticalScrollBar();
    barre->setValue(barre->maximum());
    // Needed before carte("s00") is called below, as that helper reports a failure for a card not
    // drawn yet.
    attendre([&] { return cartes().size() == 35; });
    test::drainEvents();
    // Read after the events have run, when the five added cards have been laid out and the
    // position no longer moves.
    const int place = barre->value();
    ASSERT_GT(place, 0);

    inscription("i1", "s00", "inscrit", 100, 30);
    // 100 agreed less 30 paid leaves 70 on the card, the sign that the payment has reached the
    // screen.
    attendre([&] { return textes(carte("s00"), "Reste") == QStringList{"Reste 70 USD"}; });
    test::drainEvents();
    // Going back to the first page would leave 30 cards and shorten the list under the reader, so
    // both the number of cards and the scroll position are checked.
    EXPECT_EQ(cartes().size(), 35);
    EXPECT_EQ(barre->value(), place);

    saisir(enfant<ui::ZeryaSearchField>("sessionsRecherche")->lineEdit(), QStringLiteral("Promo 1"));
    test::drainEvents();
    // "Promo 1" matches itself and Promo 10 to Promo 19, eleven in all, which fit on one page. The
    // list also returns to the top, since the old position means nothing among other results.
    EXPECT_EQ(cartes().size(), 11);
    EXPECT_EQ(barre->value(), 0);
}
