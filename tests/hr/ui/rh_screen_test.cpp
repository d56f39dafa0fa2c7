/*
 * Checks the human-resources screen in two ways. Plain tests feed tables to the static functions
 * that write the payroll banner, the amounts and the row subtitles. Fixture tests then build the
 * whole screen on a cloud fixture and follow its bar, tabs, menu and personnel list, which updates
 * when documents change. The list's rows and its button open worker sheets over the host window.
 * One test goes through the screen registry instead, with nobody signed in.
 */
#include "common/models/abonnement.h"
#include "hr/ui/onglet_personnel.h"
#include "hr/ui/rh_screen.h"
#include "hr/ui/travailleur_sheet.h"

#include "common/theme/zerya_theme.h"
#include "hr/register.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "session/section_registry.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/sheet_host.h"
#include "tests/support/widget_shots.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/sheet_header.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QWidgetAction>

using namespace zerya;
using models::Travailleur;
using test::await;
using ui::OngletPersonnel;
using ui::RhScreen;

namespace {

// Sets just the fields the payroll reads: salary, currency and whether the worker is still in
// post. The name serves to tell the rows apart.
Travailleur gens(const QString& nom, double salaire, const QString& devise, bool actif = true)
{
    Travailleur t;
    t.nom = nom;
    t.salaire = salaire;
    t.devise = devise;
    t.actif = actif;
    return t;
}

// Signs a user in and keeps the matching AppUser, which each screen receives through its
// dependencies rather than looking it up.
class RhScreenTest : public ::testing::Test {
protected:
    RhScreenTest()
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        const test::TestUser u = cloud.signInAs(QStringLiteral("tenant_admin"));
        user = models::AppUser(u.uid, QStringLiteral("Moi"), u.email, u.tenantId, u.role);
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    }

    ~RhScreenTest() override
    {
        // Sheets close and pending events run while the cloud app is still installed; it is
        // removed last because closing widgets may still use it.
        host.closeSheets();
        test::drainEvents();
        cloud::resetCloudApp();
    }

    // Paths are relative to workspace t1, and the write is awaited, so the document exists when
    // the helper returns.
    void put(const QString& path, const QVariantMap& data)
    {
        await(cloud.documents()->doc("tenants/t1/" + path).set(data));
    }

    // The host window owns the screen as its Qt parent, so nothing deletes it by hand. Each back
    // request adds one to `retours`, which lets a test see that the bar is wired to the callback.
    RhScreen* ecran(bool avecRetour = true)
    {
        RhScreen::Deps deps;
        deps.user = user;
        deps.documents = cloud.documents();
        deps.avecRetour = avecRetour;
        deps.onBack = [this] { ++retours; };
        auto* screen = new RhScreen(std::move(deps), &host.host);
        screen->resize(host.host.size());
        screen->show();
        return screen;
    }

    // Texts come back in the order of the child widgets, which the tests compare with the expected
    // order of the rows.
    static QStringList textesDesLignes(OngletPersonnel* onglet, const char* name)
    {
        QStringList out;
        for (QLabel* l : onglet->findChildren<QLabel*>(QString::fromLatin1(name)))
            out << l->text();
        return out;
    }

    test::CloudFixture cloud;
    std::optional<models::AppUser> user;
    // Declared after `cloud`, hence destroyed before it: the screens the host owns go while the
    // document store still exists.
    test::SheetHost host;
    int retours = 0;
};

} // namespace

TEST(RhPersonnel, ThePayrollCountsTheWorkersInPostAndSumsPerCurrency)
{
    // Workers who have left count nowhere, neither in the title nor in the sums. In the second
    // case A, B and C are in post and C has no salary, hence "3 en poste" and one sheet without an
    // amount; D's 500 is left out.
    const struct {
        const char* cas;
        QList<Travailleur> liste;
        const char* titre;
        const char* ligne;
    } cas[] = {
        {"vide", {}, "0 en poste", "Aucun salaire renseigné"},
        {"trois en poste et un parti",
         {gens("A", 1000, "USD"), gens("B", 150000, "CDF"), gens("C", 0, "USD"), gens("D", 500, "USD", false)},
         "3 en poste",
         "Masse salariale : 1 000 $ + 150 000 CDF · 1 fiche(s) sans montant"},
        {"sans salaires", {gens("A", 0, "USD"), gens("B", 0, "CDF"), gens("C", 0, "USD")}, "3 en poste",
         "Aucun salaire renseigné"},
        {"seulement des partis", {gens("A", 800, "USD", false), gens("B", 0, "USD", false)}, "0 en poste",
         "Aucun salaire renseigné"},
        {"une devise sommée dans l'ordre où elle vient",
         {gens("A", 90000.5, "CDF"), gens("B", 1000.25, "USD"), gens("C", 234.25, "USD"), gens("D", 0.5, "CDF")},
         "4 en poste", "Masse salariale : 90 001 CDF + 1 234,50 $"},
        {"un salaire négatif ne compte pas", {gens("A", -50, "USD"), gens("B", 10.1, "EUR")}, "2 en poste",
         "Masse salariale : 10,10 EUR · 1 fiche(s) sans montant"},
    };
    for (const auto& c : cas) {
        const OngletPersonnel::Masse masse = OngletPersonnel::masseSalariale(c.liste);
        EXPECT_EQ(masse.titre, QString::fromUtf8(c.titre)) << c.cas;
        EXPECT_EQ(masse.ligne, QString::fromUtf8(c.ligne)) << c.cas;
    }
}

TEST(RhPersonnel, AmountsAreWrittenWithDecimalsOnlyWhenNotWhole)
{
    // Whole amounts have no decimals, others exactly two, after a comma: 0.05 gives "0,05 EUR".
    // Thousands are spaced, as in "1 234 567 $". The dollar sign replaces the exact code "USD";
    // "usd" in lower case is written as it stands, like any code without a sign.
    const struct {
        double valeur;
        const char* devise;
        const char* texte;
    } cas[] = {
        {1234.5, "USD", "1 234,50 $"}, {999, "USD", "999 $"},           {150000, "CDF", "150 000 CDF"},
        {1234567, "USD", "1 234 567 $"}, {0.05, "EUR", "0,05 EUR"},     {1000.01, "USD", "1 000,01 $"},
        {12.35, "CDF", "12,35 CDF"},     {100, "usd", "100 usd"},
    };
    // The tab's sums, in cents, are written as the subscriptions' amounts.
    for (const auto& c : cas)
        EXPECT_EQ(models::montantAbo(QString::fromUtf8(c.devise), c.valeur), QString::fromUtf8(c.texte))
            << c.texte;
}

TEST(RhPersonnel, ARowSaysThePostTheNumberAndWhatTheWorkerMisses)
{
    // Builds a worker from the four values the subtitle depends on; the name plays no part in it.
    const auto fiche = [](const char* poste, const char* tel, bool actif, bool extraits) {
        Travailleur t;
        t.posteNom = QString::fromUtf8(poste);
        t.telephone = QString::fromUtf8(tel);
        t.actif = actif;
        t.recevoirExtraits = extraits;
        return t;
    };
    // Parts that are empty are skipped together with their separator, so a worker with nothing to
    // report gives an empty line. The stored phone number has no plus sign; it is added on
    // display. "sans extraits" is said just of active workers: the fourth case lacks statements
    // too but shows "inactif" alone.
    const struct {
        Travailleur t;
        const char* sous;
    } cas[] = {
        {fiche("", "", false, true), "inactif"},
        {fiche("", "", true, true), ""},
        {fiche("Caissière", "243812345678", true, false), "Caissière · +243812345678 · sans extraits"},
        {fiche("", "243812345678", false, false), "+243812345678 · inactif"},
        {fiche("Gardien", "", true, true), "Gardien"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(OngletPersonnel::sousTitre(c.t), QString::fromUtf8(c.sous)) << c.sous;
}

TEST_F(RhScreenTest, TheScreenHasItsBarItsTabsAndItsMenu)
{
    RhScreen* screen = ecran();
    auto* barre = screen->findChild<ui::ZeryaAppBar*>(QStringLiteral("rhAppBar"));
    ASSERT_TRUE(barre);
    EXPECT_EQ(barre->title(), "Ressources humaines");
    EXPECT_TRUE(barre->showBack());
    // The bar's signal is emitted directly, which tests the screen's connection to it without
    // depending on where the back button is drawn.
    emit barre->backRequested();
    EXPECT_EQ(retours, 1);

    QTabBar* onglets = screen->onglets();
    ASSERT_EQ(onglets->count(), 4);
    EXPECT_EQ(onglets->tabText(0), "Manuel");
    EXPECT_EQ(onglets->tabText(1), "Lettres");
    EXPECT_EQ(onglets->tabText(2), "Personnel");
    EXPECT_EQ(onglets->tabText(3), "Postes");
    EXPECT_EQ(onglets->currentIndex(), 0);
    auto* vues = screen->findChild<QStackedWidget*>(QStringLiteral("rhVues"));
    EXPECT_EQ(vues->currentWidget()->objectName(), "ongletManuel");
    onglets->setCurrentIndex(2);
    // Changing the tab bar's index must bring the matching page to the front of the stack, since
    // these are two separate widgets.
    EXPECT_EQ(vues->currentWidget()->objectName(), "ongletPersonnel");

    EXPECT_EQ(screen->findChild<QToolButton*>(QStringLiteral("rhOptions"))->toolTip(), "Options");
    EXPECT_EQ(screen->valeursDuMenu(), (QStringList{"article", "pdf", "garde", "word", "origine", "", "file",
                                                     "oublier", "reculer", "debut"}));
    QStringList titres;
    for (QAction* a : screen->menu()->actions())
        if (!a->isSeparator()) {
            titres << a->text();
            EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
        }
    EXPECT_EQ(titres, (QStringList{"Ajouter un article", "Exporter le manuel en PDF", "Page de garde",
                                   "Exporter en Word, à jour", "Le document d'origine", "Voir la file d'envoi",
                                   "C'était un essai", "Annuler le dernier envoi", "Reprendre au premier article"}));
    // The subtitles under their titles.
    QStringList sousTitres;
    for (QAction* a : screen->menu()->actions())
        if (auto* wa = qobject_cast<QWidgetAction*>(a)) {
            const QList<QLabel*> labels = wa->defaultWidget()->findChildren<QLabel*>();
            QStringList textes;
            for (QLabel* l : labels)
                if (!l->text().isEmpty() && l->pixmap().isNull())
                    textes << l->text();
            sousTitres << (textes.size() > 1 ? textes.at(1) : QString());
        }
    EXPECT_EQ(sousTitres,
              (QStringList{"", "Pour lire, imprimer, diffuser", "Trois modèles, avec votre logo",
                           "Avec vos corrections et vos ajouts", "Tel qu'il a été importé",
                           "Et reprendre à un envoi précis", "La journée redevient libre", "", ""}));

    RhScreen* sansRetour = ecran(false);
    EXPECT_FALSE(sansRetour->findChild<ui::ZeryaAppBar*>(QStringLiteral("rhAppBar"))->showBack());
}

TEST_F(RhScreenTest, TheSettingsHubOpensTheScreenByName)
{
    // Registration has to come first: the screen is then found by its name, and not through its
    // class.
    registerHr();
    ASSERT_TRUE(ui::hasScreen(QStringLiteral("RhScreen")));
    // The arguments set here ask for the back arrow and name no user, so the screen has to cope
    // with having neither user nor workspace.
    ui::ScreenArgs args;
    args.showBack = true;
    QWidget* screen = ui::createScreen(QStringLiteral("RhScreen"), args, &host.host);
    ASSERT_TRUE(qobject_cast<RhScreen*>(screen));
    EXPECT_TRUE(screen->findChild<ui::ZeryaAppBar*>(QStringLiteral("rhAppBar"))->showBack());
    // Nobody signed in: no workspace to read.
    EXPECT_TRUE(screen->findChild<QLabel*>(QStringLiteral("rhSansEntreprise")));
}

TEST_F(RhScreenTest, AWorkspaceWithoutWorkersShowsTheEmptyStateAndTheButton)
{
    RhScreen* screen = ecran();
    // The personnel tab is not the first one. It must be selected, because `isVisible` is false
    // for a page hidden behind another in the stack.
    screen->onglets()->setCurrentIndex(2);
    auto* onglet = screen->findChild<OngletPersonnel*>();
    ASSERT_TRUE(onglet);
    test::drainEvents();
    auto* vide = onglet->findChild<QWidget*>(QStringLiteral("rhVide"));
    ASSERT_TRUE(vide);
    EXPECT_TRUE(vide->isVisible());
    EXPECT_EQ(onglet->findChild<QLabel*>(QStringLiteral("rhVideTitre"))->text(), "Aucun travailleur");
    // Without workers the payroll banner is not created at all, so it is looked up for absence and
    // not for being hidden.
    EXPECT_FALSE(onglet->findChild<QWidget*>(QStringLiteral("personnelMasse")));
    EXPECT_TRUE(onglet->findChild<QPushButton*>(QStringLiteral("personnelNouveau"))->isVisible());
}

TEST_F(RhScreenTest, ThePersonnelTabListsTheWorkersLiveAndOpensTheirSheet)
{
    // Absent fields matter here: a document without "actif" counts as in post, and one without
    // "recevoirExtraits" as receiving statements. Of the four, three are in post, Chance Mbuyi has
    // no salary, and Zoé Kabila's 500 is ignored as long as she is inactive.
    put("rhTravailleurs/w1", {{"nom", "Amani"}, {"telephone", "243812345678"}, {"posteNom", "Caissière"},
                              {"salaire", 1000}, {"devise", "USD"}});
    put("rhTravailleurs/w2", {{"nom", "Bob"}, {"salaire", 150000}, {"devise", "CDF"}, {"recevoirExtraits", false}});
    put("rhTravailleurs/w3", {{"nom", "Chance Mbuyi"}, {"posteNom", "Gardien"}});
    put("rhTravailleurs/w4", {{"nom", "Zoé Kabila"}, {"salaire", 500}, {"actif", false}});

    RhScreen* screen = ecran();
    screen->onglets()->setCurrentIndex(2);
    auto* onglet = screen->findChild<OngletPersonnel*>();
    // The list fills when the store answers, so the test waits for the four workers, then lets
    // pending events run before reading the labels.
    ASSERT_TRUE(test::waitUntil([onglet] { return onglet->gens().size() == 4; }));
    test::drainEvents();
    EXPECT_EQ(onglet->findChild<QLabel*>(QStringLiteral("personnelMasseTitre"))->text(), "3 en poste");
    EXPECT_EQ(onglet->findChild<QLabel*>(QStringLiteral("personnelMasseLigne"))->text(),
              "Masse salariale : 1 000 $ + 150 000 CDF · 1 fiche(s) sans montant");
    EXPECT_EQ(textesDesLignes(onglet, "personnelLigneTitre"),
              (QStringList{"Amani", "Bob", "Chance Mbuyi", "Zoé Kabila"}));
    // Initials take the first letter of the name's words: one for "Bob", two for "Chance Mbuyi".
    EXPECT_EQ(textesDesLignes(onglet, "personnelInitiales"), (QStringList{"A", "B", "CM", "ZK"}));
    EXPECT_EQ(textesDesLignes(onglet, "personnelLigneSousTitre"),
              (QStringList{"Caissière · +243812345678", "sans extraits", "Gardien", "inactif"}));
    test::shootWidget(screen, QStringLiteral("rh-screen-personnel"));

    // A change in the store reaches the list.
    put("rhTravailleurs/w4", {{"nom", "Zoé Kabila"}, {"salaire", 500}, {"actif", true}});
    ASSERT_TRUE(test::waitUntil([onglet] {
        // The label is looked up again at each poll and checked for null, because a pointer kept
        // from before could belong to a banner since replaced.
        auto* titre = onglet->findChild<QLabel*>(QStringLiteral("personnelMasseTitre"));
        return titre && titre->text() == u"4 en poste";
    }));

    // A row opens its worker's sheet.
    const QList<ui::TapFrame*> lignes = onglet->findChildren<ui::TapFrame*>(QStringLiteral("personnelLigne"));
    ASSERT_EQ(lignes.size(), 4);
    // The row carries its worker's id as a property, which ties the row to its document
    // independently of the text shown.
    EXPECT_EQ(lignes.at(0)->property("travailleurId").toString(), "w1");
    lignes.at(0)->onTap();
    auto* sheet = host.openedSheet<ui::TravailleurSheet>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->findChild<ui::SheetHeader*>()->title(), "Travailleur");
    EXPECT_EQ(sheet->findChild<QLineEdit*>(QStringLiteral("travailleurNom"))->text(), "Amani");
    // Closed first, so that the next lookup finds the sheet opened by the button and not this one.
    host.closeSheets();

    onglet->findChild<QPushButton*>(QStringLiteral("personnelNouveau"))->click();
    sheet = host.openedSheet<ui::TravailleurSheet>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->findChild<ui::SheetHeader*>()->title(), "Nouveau travailleur");
}
