/*
 * Drives the commercial settings screen through its named widgets and checks what reaches the
 * document store, for the house scheme and for one agent's derogation. Each case usually seeds
 * documents on the backend, opens the screen, waits for its reading to end, edits fields by object
 * name, saves, then reads the backend again. The fixture shares one cloud, one host widget and one
 * current screen among its helpers, and counts the screen's requests to go back. Pages and sheets
 * opened along the way return tasks, which the cases await after closing what was opened.
 */
#include "pay/ui/commercial_reglages_screen.h"

#include "common/models/montant_saisi.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/local/document_server.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/sheet_host.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/product_picker_sheet.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

using namespace zerya;
using models::ConditionVersement;
using models::ProduitCommissionne;
using models::SchemaCommercial;
using test::await;
using ui::CommercialReglagesScreen;

namespace {

// Workspace "t1" with its administrator signed in and one sales agent; the
// targets screen stands in as a plain page the test closes.
class CommercialReglagesTest : public ::testing::Test, protected test::SheetHost {
protected:
    // The administrator signs in before any screen exists, because ouvrir() copies his uid and
    // e-mail into the user it hands to the screen.
    CommercialReglagesTest()
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        admin = cloud.signInAs(QStringLiteral("tenant_admin"));
        agent = cloud.createUser(QStringLiteral("commercial"));
        // Every page opening is diverted here: the name and parameters are recorded and an empty
        // widget is returned, so a case can check the request without building the real page.
        ui::setPageOpener([this](const QString& screen, const ui::ScreenArgs& args, QWidget*) -> QWidget* {
            ouvertes << screen;
            parametres = args.params;
            pageOuverte = new QWidget;
            pageOuverte->show();
            return pageOuverte;
        });
    }
    ~CommercialReglagesTest() override
    {
        // The opener is installed outside the fixture and captures this, so it is cleared before
        // anything it refers to goes away.
        ui::setPageOpener({});
        delete pageOuverte;
        // Deleted in the destructor body, while the cloud member is still alive; members are
        // destroyed after the body has run. Deleting a null pointer does nothing, so cases that
        // never opened a screen or a page need no check.
        delete screen;
        closeSheets();
    }

    // An empty uid opens the house scheme, any other the derogation of that agent, always named
    // Kabila. Without a store the screen gets the fixture's own. The previous pointer is
    // overwritten, so a case that opens twice must delete the first screen beforehand.
    CommercialReglagesScreen* ouvrir(const QString& uid = {}, const QString& role = QStringLiteral("tenant_admin"),
                                     std::shared_ptr<cloud::DocumentStore> documents = nullptr)
    {
        CommercialReglagesScreen::Deps deps;
        // The role changes only in the user given to the screen; the account signed in to the
        // cloud stays the administrator. A refusal seen with another role therefore does not
        // depend on who is signed in.
        deps.user = models::AppUser(admin.uid, QStringLiteral("Awa"), admin.email, QStringLiteral("t1"), role);
        deps.documents = documents ? std::move(documents) : cloud.documents();
        deps.uid = uid;
        deps.nomAgent = uid.isEmpty() ? QString() : QStringLiteral("Kabila");
        // Going back is merely counted and the screen is left in place, so its fields and its
        // snack bar can still be read after a successful save.
        deps.onBack = [this] { ++retours; };
        screen = new CommercialReglagesScreen(std::move(deps), &host);
        screen->resize(900, 1600);
        screen->show();
        return screen;
    }
    bool charge() const
    {
        // The end of loading is not enough, since a failed read ends it too; the bundle must also
        // be there. The failed-read case waits on chargement() alone for that reason.
        return test::waitUntil([&] { return !screen->chargement() && screen->bundle().has_value(); });
    }

    // Finds a descendant by object name. The expectation records the missing name but does not
    // stop the case, and the null pointer is still returned.
    template<class W>
    W* enfant(const QString& nom) const
    {
        W* w = screen->findChild<W*>(nom);
        EXPECT_NE(w, nullptr) << nom.toStdString();
        return w;
    }
    void saisir(const QString& champ, const QString& texte) const
    {
        QLineEdit* edit = enfant<QLineEdit>(champ);
        edit->setText(texte);
        // QLineEdit emits textEdited for a user's typing and not for setText, so the signal is
        // sent by hand to reach whatever listens for edits.
        emit edit->textEdited(texte);
    }

    // Laid down by the server: no device's cache has seen it.
    void poser(const QString& path, const QVariantMap& data)
    {
        // A merge leaves the stored fields that data does not mention, so successive calls on one
        // path add up.
        const QList<cloud::Write> writes{cloud::Write{cloud::WriteKind::Merge, "tenants/t1/" + path, data}};
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
    }
    // Reads the backend directly rather than a device's store, so it shows what was really
    // written. A document that does not exist comes back as an empty map, which is how the cases
    // check that nothing was saved.
    QVariantMap stocke(const QString& path)
    {
        std::optional<QVariantMap> data;
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { data = b.documents().get("tenants/t1/" + path); });
        return data.value_or(QVariantMap());
    }
    // Turns the stored list into plain integers, so the comparison does not depend on the numeric
    // type each variant holds.
    static QList<int> entiers(const QVariant& liste)
    {
        QList<int> out;
        for (const QVariant& v : liste.toList())
            out << v.toInt();
        return out;
    }
    // The end of the form, for a picture.
    void finDuFormulaire(const QString& nom) const
    {
        // Without the variable no picture is wanted, and the resizing and scrolling below are
        // skipped altogether.
        if (qEnvironmentVariable("ZERYA_TEST_SHOTS").isEmpty())
            return;
        const QSize avant = screen->size();
        screen->resize(1400, 900);
        // The new size must be laid out before the scroll bar's maximum is read, or the picture
        // could stop short of the end.
        test::drainEvents();
        QScrollBar* barre = enfant<QScrollArea>("reglagesFormulaire")->verticalScrollBar();
        barre->setValue(barre->maximum());
        test::shootWidget(screen, nom);
        // Scroll position and size are put back so that the steps after the picture find the form
        // as they left it.
        barre->setValue(0);
        screen->resize(avant);
    }
    // Gives all the names first, then all the values, not pairs. Two targets give four strings,
    // such as "Visites · par jour", "Ventes · par mois", "13", "40".
    QStringList ciblesAffichees() const
    {
        QStringList out;
        for (const QLabel* l : screen->findChildren<QLabel*>(QStringLiteral("reglagesCibleLigne")))
            out << l->text();
        for (const QLabel* l : screen->findChildren<QLabel*>(QStringLiteral("reglagesCibleValeur")))
            out << l->text();
        return out;
    }

    test::CloudFixture cloud;
    test::TestUser admin;
    test::TestUser agent;
    // The destructor deletes this pointer, so a case that deletes the screen itself must set it
    // back to null.
    CommercialReglagesScreen* screen = nullptr;
    // Null until the opener has run, which is what the cases wait on. It must be reset after a
    // deletion, as for the screen.
    QWidget* pageOuverte = nullptr;
    QStringList ouvertes;
    QVariantMap parametres;
    // Number of times the screen asked to go back: 1 after a successful save, 0 after a refused
    // one.
    int retours = 0;
};

} // namespace

// The screen says who may use it instead of offering a form whose save the
// repository would refuse.
TEST_F(CommercialReglagesTest, OnlyAnAdministratorGetsTheForm)
{
    for (const QString& role : {QStringLiteral("commercial"), QStringLiteral("agent"), QStringLiteral("technicien")}) {
        ouvrir({}, role);
        test::drainEvents();
        const QLabel* message = screen->findChild<QLabel*>("reglagesMessage");
        ASSERT_NE(message, nullptr) << role.toStdString();
        EXPECT_EQ(message->text(), QStringLiteral("Réservé à l'administrateur."));
        // findChild is called directly because enfant() would report a failure for a widget that
        // is meant to be absent.
        EXPECT_EQ(screen->findChild<QPushButton*>("reglagesEnregistrer"), nullptr);
        // With no button to click, the save is called directly: the refusal has to hold in the
        // method as well as in the display.
        await(screen->enregistrer());
        delete screen;
        screen = nullptr;
    }
    // Checked once after the three roles, since a write by any of them would have left the
    // document behind.
    EXPECT_TRUE(stocke("automations/commercial").isEmpty());

    ouvrir();
    ASSERT_TRUE(charge());
    EXPECT_EQ(screen->findChild<QLabel*>("reglagesMessage"), nullptr);
    EXPECT_TRUE(enfant<QPushButton>("reglagesEnregistrer")->isEnabled());
}

// The same sentence must appear for the house scheme, opened with an empty uid, and for an agent's
// derogation, so one loop covers both.
TEST_F(CommercialReglagesTest, TheHouseSchemeAndADerogationSayMonthsPaidKeepTheirAmounts)
{
    for (const QString& uid : {QString(), agent.uid}) {
        ouvrir(uid);
        ASSERT_TRUE(charge());
        const QLabel* periodes = enfant<QLabel>("reglagesPeriodesPayees");
        ASSERT_NE(periodes, nullptr);
        EXPECT_EQ(periodes->text(), QStringLiteral("Une modification s'applique aux mois encore ouverts : un mois "
                                                   "terminé, ou sur lequel un versement a déjà été fait, garde ses "
                                                   "montants."));
        EXPECT_TRUE(periodes->isVisible());
        delete screen;
        screen = nullptr;
    }
}

// The defaults shown after a failed read would overwrite the stored scheme.
TEST_F(CommercialReglagesTest, AFailedReadShowsItsReasonAndBlocksSavingUntilARetrySucceeds)
{
    SchemaCommercial enBase;
    enBase.salaireFixe = 1500;
    enBase.fixeCondition = ConditionVersement::integrale;
    poser("automations/commercial", enBase.toMap());
    // A second computer of the administrator, whose cache cannot stand in.
    auto poste = cloud.addDevice();
    poste->signIn(admin);
    // Only this path is refused, and only on the second device; the backend still holds the
    // scheme, and stocke() can still read it.
    poste->faults->refuse("permission-denied", "tenants/t1/automations/commercial");

    ouvrir({}, QStringLiteral("tenant_admin"), poste->documents);
    ASSERT_TRUE(test::waitUntil([&] { return !screen->chargement(); }));
    EXPECT_FALSE(screen->lu());
    EXPECT_TRUE(enfant<QWidget>("reglagesEchec")->isVisible());
    EXPECT_TRUE(enfant<QLabel>("reglagesEchecText")->text().startsWith(QStringLiteral("Lecture impossible : ")));
    EXPECT_FALSE(enfant<QPushButton>("reglagesEnregistrer")->isVisible());
    // Checked apart from visibility because the two are independent in Qt: a hidden button that
    // stays enabled still answers click().
    EXPECT_FALSE(enfant<QPushButton>("reglagesEnregistrer")->isEnabled());
    test::shootWidget(screen, QStringLiteral("commercial_reglages_echec"));
    // Calls the save past the hidden button. The stored scheme, with its 1500 and its full-payment
    // condition, must come out unchanged.
    await(screen->enregistrer());
    EXPECT_EQ(SchemaCommercial::fromMap(stocke("automations/commercial")), enBase);

    // The refusal is lifted before the retry, so the second read can succeed on the same screen
    // without reopening it.
    poste->faults->clear();
    enfant<QPushButton>("reglagesEchecRetry")->click();
    ASSERT_TRUE(charge());
    ASSERT_TRUE(screen->lu());
    EXPECT_FALSE(enfant<QWidget>("reglagesEchec")->isVisible());
    EXPECT_EQ(enfant<QLineEdit>("reglagesFixe")->text(), QStringLiteral("1500"));
    EXPECT_TRUE(enfant<QPushButton>("reglagesFixeCondition_integrale")->isChecked());
    ASSERT_TRUE(enfant<QPushButton>("reglagesEnregistrer")->isEnabled());
}

// Coming back from the targets screen reads the targets again, and only them.
TEST_F(CommercialReglagesTest, ComingBackFromTheTargetsScreenKeepsTheEdits)
{
    SchemaCommercial enBase;
    // Three amounts tell the sources apart: 60 is stored at opening, 75 is typed, and 90 is
    // written by the server while the targets page is open. Finding 75 at the end shows that the
    // scheme was not read again.
    enBase.salaireFixe = 60;
    poser("automations/commercial", enBase.toMap());
    ouvrir();
    ASSERT_TRUE(charge());
    EXPECT_EQ(enfant<QLabel>("reglagesCiblesAucun")->text(),
              QStringLiteral("Aucun objectif fixé. Le transport conditionné sera versé entier."));

    saisir("reglagesFixe", "75");
    enfant<QPushButton>("reglagesFixeCondition_prorata")->click();
    saisir("reglagesAnnee", "120");

    // The task is kept and not awaited yet: it is still waiting for the opened page, which the
    // case closes further down.
    auto retour = screen->modifierObjectifs();
    ASSERT_TRUE(test::waitUntil([&] { return pageOuverte != nullptr; }));
    EXPECT_EQ(ouvertes, QStringList{"TargetsScreen"});
    // Written while the page is open, as if the targets had been changed there. The screen said
    // that no target was set, so the values 13 and 40 can only come from a new read.
    poser("automations/targets", {{"jour", QVariantMap{{"visites", 13}}}, {"mois", QVariantMap{{"ventes", 40}}}});
    poser("automations/commercial", {{"salaireFixe", 90}});
    // Deleting the page stands for closing it, and lets the awaited task go on to read the
    // targets.
    delete pageOuverte;
    pageOuverte = nullptr;
    await(std::move(retour));

    EXPECT_EQ(ciblesAffichees(), (QStringList{QStringLiteral("Visites · par jour"), QStringLiteral("Ventes · par mois"),
                                              QStringLiteral("13"), QStringLiteral("40")}));
    EXPECT_EQ(enfant<QLabel>("reglagesCiblesTitre")->text(), QStringLiteral("Les objectifs de toute l'équipe"));
    EXPECT_EQ(enfant<QLineEdit>("reglagesFixe")->text(), QStringLiteral("75"));
    // The choice and the yearly figure were never saved, so they are checked in the screen's own
    // scheme and not in the store.
    EXPECT_EQ(screen->schema().fixeCondition, ConditionVersement::prorata);
    EXPECT_EQ(screen->schema().objectifs.ventesAnnee, 120);
    EXPECT_TRUE(enfant<QWidget>("reglagesFixeConditionDeborde")->isVisible());
}

// Goes through the button and not the method, then checks each stored field, including those the
// form did not touch.
TEST_F(CommercialReglagesTest, SavingTheHouseSchemeWritesTheEditsAndCloses)
{
    SchemaCommercial enBase;
    enBase.salaireFixe = 1500;
    enBase.transportJour = 2500.5;
    enBase.commissionDevise = QStringLiteral("EUR");
    enBase.joursOuvres = {1, 2};
    poser("automations/commercial", enBase.toMap());
    // A field added beside the scheme. It must still be 3 after the save, which shows that saving
    // does not replace the whole document.
    poser("automations/commercial", {{"majParServeur", 3}});
    ouvrir();
    ASSERT_TRUE(charge());
    EXPECT_EQ(enfant<QLineEdit>("reglagesFixe")->text(), QStringLiteral("1500"));
    // A whole amount shows without decimals, 1500, while 2500.5 shows with two, 2500.50.
    EXPECT_EQ(enfant<QLineEdit>("reglagesTransport")->text(), QStringLiteral("2500.50"));
    // The days 1 and 2 are stored, but the day buttons stay hidden until the box for own days is
    // ticked.
    EXPECT_FALSE(enfant<QWidget>("reglagesJour_0")->isVisible());

    // An emptied amount is accepted and saved as 0, unlike an unreadable one, which is refused.
    saisir("reglagesFixe", "");
    // The comma is read as the decimal separator: "12,5" is stored as 12.5.
    saisir("reglagesTransport", "12,5");
    enfant<QPushButton>("reglagesBase_demos")->click();
    enfant<QPushButton>("reglagesTransportCondition_prorata")->click();
    // The two adjacent literals join into one object name. The sentence speaks of demonstrations
    // because that base was clicked just before.
    EXPECT_TRUE(enfant<QLabel>("reglagesTransportConditionDeborde" "Texte")
                    ->text()
                    .startsWith(QStringLiteral("Objectif 13 démonstrations, ")));
    enfant<QCheckBox>("reglagesJoursPropres")->click();
    // Each click adds a day to the stored 1 and 2. Day 5 is clicked before day 0, yet the saved
    // list is in ascending order: 0, 1, 2, 5.
    enfant<QPushButton>("reglagesJour_5")->click();
    enfant<QPushButton>("reglagesJour_0")->click();
    test::shootWidget(screen, QStringLiteral("commercial_reglages_screen"));

    enfant<QPushButton>("reglagesEnregistrer")->click();
    // A click returns no task to await, so the request to go back serves as the sign that the save
    // has finished.
    ASSERT_TRUE(test::waitUntil([&] { return retours == 1; }));
    const QVariantMap doc = stocke("automations/commercial");
    EXPECT_EQ(doc.value("salaireFixe").toDouble(), 0.0);
    EXPECT_EQ(doc.value("transportJour").toDouble(), 12.5);
    EXPECT_EQ(doc.value("transportBase"), "demos");
    EXPECT_EQ(doc.value("transportCondition"), "prorata");
    EXPECT_EQ(doc.value("joursPropres"), true);
    EXPECT_EQ(entiers(doc.value("joursOuvres")), (QList<int>{0, 1, 2, 5}));
    EXPECT_EQ(doc.value("commissionDevise"), "EUR");
    EXPECT_EQ(doc.value("majParServeur"), 3);
    const ui::SnackBar* bar = ui::SnackBar::current(screen);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->message(), QStringLiteral("Enregistré."));
    EXPECT_EQ(bar->kind(), ui::SnackKind::Success);
}

// An agent with no document under commercialSchemes sees the house values. Saving then writes a
// complete scheme of his own and leaves the house one alone.
TEST_F(CommercialReglagesTest, AnAgentWithoutDerogationStartsFromTheHouseSchemeAndSavesHisOwn)
{
    SchemaCommercial maison;
    maison.salaireFixe = 300;
    maison.produits = {{QStringLiteral("p1"), QStringLiteral("Filtre"), 2}};
    poser("automations/commercial", maison.toMap());
    // Targets of a single agent sit under byUser, keyed by his uid, and the title below changes to
    // say that they are his own.
    poser("automations/targets", {{"byUser", QVariantMap{{agent.uid, QVariantMap{{"jour", QVariantMap{{"demos", 4}}}}}}}});
    ouvrir(agent.uid);
    ASSERT_TRUE(charge());
    // The expected text is exactly 46 characters long, so the count has to change along with the
    // literal.
    EXPECT_EQ(screen->findChild<QLabel*>("reglagesNote")->text().left(46),
              QStringLiteral("Ce que vous posez ici ne vaut QUE pour cette p"));
    EXPECT_EQ(enfant<QLineEdit>("reglagesFixe")->text(), QStringLiteral("300"));
    EXPECT_EQ(enfant<QLineEdit>("reglagesCommission_0")->text(), QStringLiteral("2"));
    EXPECT_EQ(enfant<QLabel>("reglagesCiblesTitre")->text(), QStringLiteral("Les objectifs propres de cet agent"));
    EXPECT_EQ(ciblesAffichees(), (QStringList{QStringLiteral("Démos · par jour"), QStringLiteral("4")}));
    test::shootWidget(screen, QStringLiteral("commercial_reglages_agent"));
    finDuFormulaire(QStringLiteral("commercial_reglages_agent_fin"));

    saisir("reglagesTransport", "2000");
    saisir("reglagesCommission_0", "3,5");
    await(screen->enregistrer());
    EXPECT_EQ(retours, 1);
    // The expected derogation is the whole house scheme with two changes, transport 2000 and
    // commission 3.5 instead of 2. The fixed salary of 300 is copied along with the rest.
    SchemaCommercial attendu = maison;
    attendu.transportJour = 2000;
    attendu.produits[0].commission = 3.5;
    EXPECT_EQ(SchemaCommercial::fromMap(stocke("commercialSchemes/" + agent.uid)), attendu);
    EXPECT_EQ(SchemaCommercial::fromMap(stocke("automations/commercial")), maison);
    // Saving a scheme must leave the agent's user document with its role.
    EXPECT_EQ(stocke("users/" + agent.uid).value("role"), "commercial");

    // Opened again, the derogation is what shows.
    delete screen;
    screen = nullptr;
    ouvrir(agent.uid);
    ASSERT_TRUE(charge());
    // The house scheme was given no transport amount, so 2000 can only come from the derogation.
    EXPECT_EQ(enfant<QLineEdit>("reglagesTransport")->text(), QStringLiteral("2000"));
}

TEST_F(CommercialReglagesTest, AProductLineTakesTheCatalogueItemPickedAndKeepsItsCommission)
{
    await(cloud.documents()->doc("tenants/t1/catalog/p1").set({{"name", "Terminal A920"}, {"active", true}}));
    await(cloud.documents()->doc("tenants/t1/catalog/p2").set({{"name", "Rouleau papier"}, {"active", true}}));
    SchemaCommercial enBase;
    // A line with a name but no product id: the screen keeps it and shows an error until a
    // catalogue item is picked.
    enBase.produits = {{QString(), QStringLiteral("Vieux nom"), 10}};
    poser("automations/commercial", enBase.toMap());
    ouvrir();
    ASSERT_TRUE(charge());
    EXPECT_TRUE(enfant<QLabel>("reglagesProduitErreur_0")->isVisible());
    EXPECT_EQ(enfant<QLabel>("reglagesProduitErreur_0")->text(), QStringLiteral("Choisissez-le au catalogue"));

    // Opens the picker for one line and chooses the item with that id, or dismisses the sheet when
    // the id is empty. The assertions need a function returning void, and a failing one leaves
    // this lambda, not the whole case.
    const auto choisir = [&](int position, const QString& id) {
        auto tache = screen->choisirProduit(position);
        ui::ProductPickerBody* body = openedSheet<ui::ProductPickerBody>();
        ASSERT_NE(body, nullptr);
        // The rows are gone through once, so the catalogue must be loaded first or the wanted item
        // would be missed.
        ASSERT_TRUE(test::waitUntil([&] { return body->loaded(); }));
        if (id.isEmpty()) {
            ui::ZeryaSheet::of(body)->pop();
        } else {
            for (int row = 0; row < body->model()->rowCount(); ++row)
                if (body->model()->item(row).id == id)
                    body->chooseRow(row);
        }
        // The task is awaited after the choice or the dismissal, so the caller sees the scheme as
        // the picker left it.
        await(std::move(tache));
    };
    choisir(0, "p1");
    // The id and the name now come from the catalogue, "Terminal A920" replacing "Vieux nom",
    // while the commission of 10 stays.
    EXPECT_EQ(screen->schema().produits,
              (QList<ProduitCommissionne>{{QStringLiteral("p1"), QStringLiteral("Terminal A920"), 10}}));
    EXPECT_FALSE(enfant<QLabel>("reglagesProduitErreur_0")->isVisible());
    EXPECT_EQ(enfant<QLabel>("reglagesProduitNom_0")->text(), QStringLiteral("Terminal A920"));

    // Dismissed, the sheet changes nothing; a new line starts empty.
    choisir(0, {});
    EXPECT_EQ(screen->schema().produits.at(0).productId, QStringLiteral("p1"));
    enfant<QPushButton>("reglagesAjouterProduit")->click();
    test::drainEvents();
    EXPECT_EQ(enfant<QLabel>("reglagesProduitNom_1")->text(), QStringLiteral("Choisir au catalogue"));
    choisir(1, "p2");
    finDuFormulaire(QStringLiteral("commercial_reglages_produits"));
    enfant<QToolButton>("reglagesRetirer_0")->click();
    test::drainEvents();
    EXPECT_EQ(screen->schema().produits,
              (QList<ProduitCommissionne>{{QStringLiteral("p2"), QStringLiteral("Rouleau papier"), 0}}));

    await(screen->enregistrer());
    EXPECT_EQ(SchemaCommercial::fromMap(stocke("automations/commercial")).produits, screen->schema().produits);
}

// Opens the sheet without any settings screen, checks two of its sentences, then closes it so that
// its task can end.
TEST_F(CommercialReglagesTest, TheExplanationSheet)
{
    auto tache = ui::expliquerLeTraitement(&host);
    QWidget* contenu = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        // The sheet is looked for among the visible top-level windows, by the name of its content.
        // The assignment inside the condition keeps the widget found for the checks below.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && (contenu = top->findChild<QWidget*>("explicationTraitement")))
                return true;
        return false;
    }));
    QStringList textes;
    for (const QLabel* l : contenu->findChildren<QLabel*>())
        textes << l->text();
    EXPECT_TRUE(textes.contains(QStringLiteral("DEUX DEVISES NE FONT JAMAIS UNE SOMME")));
    EXPECT_TRUE(textes.contains(QStringLiteral("Rien n'est versé automatiquement : ces montants se lisent, se vérifient, "
                                               "et se reportent sur le bulletin.")));
    test::shootWidget(ui::ZeryaSheet::of(contenu), QStringLiteral("commercial_explication"));
    ui::ZeryaSheet::of(contenu)->pop();
    await(std::move(tache));
}

// The opener and the registered page agree on the parameters.
TEST_F(CommercialReglagesTest, TheOpenerNamesTheAgentOfTheRegisteredPage)
{
    auto tache = ui::ouvrirTraitementCommercial(&host, {}, agent.uid, QStringLiteral("Kabila"));
    ASSERT_TRUE(test::waitUntil([&] { return pageOuverte != nullptr; }));
    EXPECT_EQ(ouvertes, QStringList{"CommercialReglagesScreen"});
    ui::ScreenArgs args;
    // The parameters recorded from the opener go straight into the function that builds the real
    // page. If the two sides used different keys, the agent's name would be missing from the
    // title.
    args.params = parametres;
    // Built without a parent, so the unique pointer owns the page and deletes it when the case
    // ends.
    std::unique_ptr<QWidget> page(ui::creerCommercialReglagesScreen(args, nullptr));
    EXPECT_EQ(page->findChild<ui::ZeryaAppBar*>("reglagesBarre")->title(), QStringLiteral("Traitement de Kabila"));
    // Nobody signed in: no workspace to read.
    EXPECT_EQ(page->findChild<QLabel*>("reglagesMessage")->text(), QStringLiteral("Aucune entreprise."));
    delete pageOuverte;
    pageOuverte = nullptr;
    await(std::move(tache));
}

// A refused save keeps the screen open with what was typed.
TEST_F(CommercialReglagesTest, AFailedSaveSaysSoAndKeepsTheEdits)
{
    // No user document exists for this uid. The screen still loads, but the save is refused.
    ouvrir(QStringLiteral("sansFiche"));
    ASSERT_TRUE(charge());
    saisir("reglagesTransport", "2000");
    enfant<QPushButton>("reglagesEnregistrer")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !screen->enregistrementEnCours(); }));
    test::drainEvents();
    const ui::SnackBar* bar = ui::SnackBar::current(screen);
    ASSERT_NE(bar, nullptr);
    // Only the beginning is compared, since the reason follows it; the full message is printed if
    // the check fails.
    EXPECT_TRUE(bar->message().startsWith(QStringLiteral("Échec : "))) << bar->message().toStdString();
    EXPECT_EQ(bar->kind(), ui::SnackKind::Failure);
    EXPECT_EQ(retours, 0);
    EXPECT_EQ(enfant<QLineEdit>("reglagesTransport")->text(), QStringLiteral("2000"));
    EXPECT_TRUE(enfant<QPushButton>("reglagesEnregistrer")->isEnabled());
    // The refused save must not have created the missing user document either.
    EXPECT_TRUE(stocke("users/sansFiche").isEmpty());
}

// A negative or unreadable entry is refused with its reason, and nothing is
// written: neither the agent's derogation nor the house scheme.
TEST_F(CommercialReglagesTest, ANegativeOrUnreadableEntryIsRefusedAndNothingWritten)
{
    SchemaCommercial maison;
    maison.salaireFixe = 300;
    maison.produits = {{QStringLiteral("p1"), QStringLiteral("Filtre"), 2}};
    poser("automations/commercial", maison.toMap());
    const struct {
        const char* champ;
        const char* texte;
        // A QString and not a literal, because the message for "abc" is put together at run time
        // from the error of lireMontantSaisi, so the two wordings cannot drift apart.
        QString message;
    } cas[] = {
        {"reglagesFixe", "-100", "Salaire fixe : Le montant ne peut pas être négatif."},
        {"reglagesTransport", "abc", "Transport par jour : " + models::lireMontantSaisi(u"abc").erreur},
        {"reglagesCommission_0", "-2", "Commission de Filtre : Le montant ne peut pas être négatif."},
        {"reglagesTrimestre", "-3", "Ventes par trimestre : écrivez un nombre entier, 0 ou plus."},
    };
    // Two schemes times four entries make eight runs, each on a new screen so that one bad entry
    // cannot hide another. The agent's runs also have a commission line, since without a
    // derogation he starts from the house products.
    for (const QString& uid : {agent.uid, QString()}) {
        for (const auto& c : cas) {
            ouvrir(uid);
            ASSERT_TRUE(charge());
            saisir(c.champ, c.texte);
            await(screen->enregistrer());
            const ui::SnackBar* bar = ui::SnackBar::current(screen);
            ASSERT_NE(bar, nullptr) << c.champ;
            EXPECT_EQ(bar->message(), c.message);
            EXPECT_EQ(bar->kind(), ui::SnackKind::Failure);
            EXPECT_EQ(retours, 0) << c.champ;
            // Checked in the house runs as well: a refused entry must leave both documents as they
            // were, whichever scheme was open.
            EXPECT_TRUE(stocke("commercialSchemes/" + agent.uid).isEmpty()) << c.champ;
            EXPECT_EQ(SchemaCommercial::fromMap(stocke("automations/commercial")), maison) << c.champ;
            delete screen;
            screen = nullptr;
        }
    }
}
