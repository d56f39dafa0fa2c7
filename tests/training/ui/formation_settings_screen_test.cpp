/*
 * Drives the training settings screen against a local document store, from clicks on named widgets
 * to the document written, and back to the labels that follow the live read. The fixture signs in
 * an administrator and applies the theme; a test then lays down a document if it needs one, opens
 * the screen with ouvrir, acts, and waits. Writes and reads do not finish within the click, so
 * attendreStocke waits on the store and sousTitre on the screen before anything else is compared.
 * The first test needs none of this and checks static text functions.
 */
#include "training/ui/formation_settings_screen.h"

#include "common/theme/zerya_theme.h"
#include "platform/cloud/local/document_server.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/toggle_switch.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using namespace zerya;
using ui::FormationSettingsScreen;

namespace {

const QString kFormationReglagesChemin = QStringLiteral("tenants/t1/automations/formation");

// Holds the store, the signed-in user and the screen for one test. Widgets are found by object
// name, so renaming one in the screen means renaming it here too.
class FormationReglagesTest : public ::testing::Test {
protected:
    FormationReglagesTest()
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        admin = cloud.signInAs(QStringLiteral("tenant_admin"));
    }
    // Runs before the members are destroyed, so the screen goes while the cloud it uses still
    // exists. Deleting the null pointer of a test that opened no screen does nothing.
    ~FormationReglagesTest() override { delete screen; }

    // Called once in a test, since the destructor deletes just the last screen. The role given
    // here decides what the screen allows, while the uid and e-mail remain those of admin.
    FormationSettingsScreen* ouvrir(const QString& role = QStringLiteral("tenant_admin"))
    {
        FormationSettingsScreen::Deps deps;
        deps.user = models::AppUser(admin.uid, QStringLiteral("Awa"), admin.email, QStringLiteral("t1"), role);
        deps.documents = cloud.documents();
        screen = new FormationSettingsScreen(std::move(deps));
        screen->resize(900, 1200);
        screen->show();
        // Lets pending events run, so the screen has had a chance to take in its data before the
        // test looks at it.
        test::drainEvents();
        return screen;
    }

    // Laid down by the server, as another device's write would arrive.
    void poser(const QVariantMap& data)
    {
        const QList<cloud::Write> writes{cloud::Write{cloud::WriteKind::Set, kFormationReglagesChemin, data}};
        // The commit goes straight to the backend, not through the screen's own documents.
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
    }
    // Empty when no document exists. The result is captured by reference and filled inside
    // runSync, so the call must have finished before data is returned.
    std::optional<QVariantMap> stocke()
    {
        std::optional<QVariantMap> data;
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { data = b.documents().get(kFormationReglagesChemin); });
        return data;
    }
    // Waits until the store holds this document.
    void attendreStocke(const QVariantMap& attendu)
    {
        // The whole map is compared, so a missing or extra key fails as well as a wrong value. On
        // a timeout, the message gives the number of keys found, 0 if there is no document.
        EXPECT_TRUE(test::waitUntil([&] { return stocke() == attendu; })) << stocke().value_or(QVariantMap()).size();
    }

    template<class W>
    W* enfant(const QString& nom) const
    {
        // GoogleTest allows ASSERT_NE only in functions returning void, so a missing widget is
        // recorded here by name with EXPECT_NE.
        W* w = screen->findChild<W*>(nom);
        EXPECT_NE(w, nullptr) << nom.toStdString();
        return w;
    }
    QString texte(const QString& nom) const { return enfant<QLabel>(nom)->text(); }
    QPushButton* puce(const QString& nom) const { return enfant<QPushButton>(QStringLiteral("formationReglages") + nom); }
    // Names of the checked push buttons, in the order of the widget tree: channel chips come
    // before hour chips. The mode choice is made of radio buttons and does not appear here.
    QStringList choisies() const
    {
        QStringList out;
        for (const QPushButton* b : screen->findChildren<QPushButton*>())
            if (b->isChecked())
                out << b->objectName();
        return out;
    }
    // The subtitle combines the switch, the hours and the channel, so waiting for its text also
    // tells that a change to one of them has reached the screen. It says nothing about the mode.
    bool sousTitre(const QString& attendu)
    {
        return test::waitUntil([&] { return texte("formationReglagesRappelsSousTitre") == attendu; });
    }

    // Declared ahead of the user and the screen, so it is built before the constructor signs in
    // through it.
    test::CloudFixture cloud;
    test::TestUser admin;
    FormationSettingsScreen* screen = nullptr;
};

// Builds the complete four-key document, used both to lay one down and to state what the store
// must hold.
QVariantMap formationReglages(const char* mode, bool actifs, const char* canal, int heures)
{
    return {{"mode", mode}, {"rappelsActifs", actifs}, {"rappelCanal", canal}, {"rappelHeures", heures}};
}

const QString kNoteWhatsApp = QStringLiteral(
    "Le rappel WhatsApp part par le modèle « rappel_cours », approuvé par Meta et posé sur votre numéro dès que vous "
    "avez choisi ce métier. C’est indispensable : sans modèle, un élève qui ne vous a pas écrit depuis 24 heures ne "
    "recevrait rien du tout.");
const QString kNoteEmail = QStringLiteral("L’e-mail part à ceux dont l’adresse est renseignée. Les autres ne reçoivent "
                                          "rien : mieux vaut un rappel manquant qu’un envoi dans le vide.");

} // namespace

TEST(FormationReglagesTextsTest, SubtitleHoursAndNotes)
{
    models::ConfigFormation c;
    EXPECT_EQ(FormationSettingsScreen::sousTitreRappels(c), QStringLiteral("Aucun rappel n’est envoyé"));
    c.rappelsActifs = true;
    // 6 hours has no chip but is still shown as stored. "sms" is not a known channel and reads as
    // WhatsApp.
    const struct {
        const char* canal;
        int heures;
        QString attendu;
    } cas[] = {
        {"whatsapp", 24, QStringLiteral("Actif — 24 h avant, par WhatsApp")},
        {"email", 48, QStringLiteral("Actif — 48 h avant, par e-mail")},
        {"les_deux", 6, QStringLiteral("Actif — 6 h avant, par WhatsApp et e-mail")},
        {"sms", 2, QStringLiteral("Actif — 2 h avant, par WhatsApp")},
    };
    for (const auto& k : cas) {
        c.rappelCanal = QString::fromLatin1(k.canal);
        c.rappelHeures = k.heures;
        EXPECT_EQ(FormationSettingsScreen::sousTitreRappels(c), k.attendu) << k.canal;
    }
    // Chips switch to days from 24 hours on, so 24 reads "1 j avant" here, while the subtitle
    // keeps "24 h avant".
    QStringList libelles;
    for (const int h : FormationSettingsScreen::kHeures)
        libelles << FormationSettingsScreen::libelleHeures(h);
    EXPECT_EQ(libelles, (QStringList{"2 h avant", "3 h avant", "12 h avant", "1 j avant", "2 j avant"}));
    EXPECT_EQ(FormationSettingsScreen::noteCanal("email"), kNoteEmail);
    // E-mail has a note of its own. Both channels together, and an unknown one, get the WhatsApp
    // note.
    for (const char* canal : {"whatsapp", "les_deux", "autre"})
        EXPECT_EQ(FormationSettingsScreen::noteCanal(QString::fromLatin1(canal)), kNoteWhatsApp) << canal;
}

// Without the document: the defaults; the first change writes all four keys.
TEST_F(FormationReglagesTest, AnAdministratorTurnsTheRemindersOn)
{
    ouvrir();
    EXPECT_TRUE(enfant<QRadioButton>("formationReglagesMode_session")->isChecked());
    EXPECT_FALSE(enfant<QRadioButton>("formationReglagesMode_continu")->isChecked());
    EXPECT_EQ(enfant<QRadioButton>("formationReglagesMode_session")->text(), models::libelle(models::ModeFormation::session));
    EXPECT_EQ(texte("formationReglagesModeExplication_continu"), models::explication(models::ModeFormation::continu));
    EXPECT_FALSE(enfant<ui::ToggleSwitch>("formationReglagesRappels")->isChecked());
    EXPECT_TRUE(enfant<ui::ToggleSwitch>("formationReglagesRappels")->isEnabled());
    EXPECT_EQ(texte("formationReglagesRappelsSousTitre"), QStringLiteral("Aucun rappel n’est envoyé"));
    // Whether the details are hidden is what separates the two states: they are hidden while
    // reminders are off and shown once they are on.
    EXPECT_TRUE(enfant<QWidget>("formationReglagesDetails")->isHidden());
    EXPECT_EQ(screen->findChild<QLabel*>("formationReglagesReserve"), nullptr);
    test::shootWidget(screen, QStringLiteral("formation_reglages_defaut"));

    enfant<ui::ToggleSwitch>("formationReglagesRappels")->click();
    // One click writes the whole document, including the mode, channel and hours that nobody
    // touched.
    attendreStocke(formationReglages("session", true, "whatsapp", 24));
    EXPECT_TRUE(sousTitre(QStringLiteral("Actif — 24 h avant, par WhatsApp")));
    EXPECT_FALSE(enfant<QWidget>("formationReglagesDetails")->isHidden());
    // One chip from each row is checked, taken from the defaults.
    EXPECT_EQ(choisies(), (QStringList{"formationReglagesCanal_whatsapp", "formationReglagesHeures_24"}));
    EXPECT_EQ(puce("Heures_24")->text(), "1 j avant");
    EXPECT_EQ(texte("formationReglagesNote"), kNoteWhatsApp);
    test::shootWidget(screen, QStringLiteral("formation_reglages_actifs"));

    puce("Canal_email")->click();
    attendreStocke(formationReglages("session", true, "email", 24));
    EXPECT_TRUE(sousTitre(QStringLiteral("Actif — 24 h avant, par e-mail")));
    EXPECT_EQ(texte("formationReglagesNote"), kNoteEmail);
    EXPECT_EQ(choisies(), (QStringList{"formationReglagesCanal_email", "formationReglagesHeures_24"}));

    puce("Canal_les_deux")->click();
    attendreStocke(formationReglages("session", true, "les_deux", 24));
    EXPECT_TRUE(sousTitre(QStringLiteral("Actif — 24 h avant, par WhatsApp et e-mail")));
    EXPECT_EQ(texte("formationReglagesNote"), kNoteWhatsApp);
    // Choosing the chip already chosen writes it again and keeps it chosen.
    puce("Canal_les_deux")->click();
    // Writing the same values leaves the document as it was, so there is no change to wait for;
    // draining the events is enough before looking at the chip.
    test::drainEvents();
    EXPECT_TRUE(puce("Canal_les_deux")->isChecked());

    puce("Heures_48")->click();
    attendreStocke(formationReglages("session", true, "les_deux", 48));
    EXPECT_TRUE(sousTitre(QStringLiteral("Actif — 48 h avant, par WhatsApp et e-mail")));

    // Off hides the rows and keeps their values for the next time.
    enfant<ui::ToggleSwitch>("formationReglagesRappels")->click();
    attendreStocke(formationReglages("session", false, "les_deux", 48));
    EXPECT_TRUE(sousTitre(QStringLiteral("Aucun rappel n’est envoyé")));
    EXPECT_TRUE(enfant<QWidget>("formationReglagesDetails")->isHidden());
    enfant<ui::ToggleSwitch>("formationReglagesRappels")->click();
    attendreStocke(formationReglages("session", true, "les_deux", 48));
    EXPECT_TRUE(sousTitre(QStringLiteral("Actif — 48 h avant, par WhatsApp et e-mail")));
    EXPECT_EQ(choisies(), (QStringList{"formationReglagesCanal_les_deux", "formationReglagesHeures_48"}));

    enfant<QRadioButton>("formationReglagesMode_continu")->click();
    attendreStocke(formationReglages("continu", true, "les_deux", 48));
    // The subtitle does not show the mode and the click may already have moved the radio button,
    // so the test waits on config() instead.
    EXPECT_TRUE(test::waitUntil([&] { return screen->config().mode == models::ModeFormation::continu; }));
    EXPECT_TRUE(enfant<QRadioButton>("formationReglagesMode_continu")->isChecked());
}

TEST_F(FormationReglagesTest, AStoredHourOffTheChipsSelectsNone)
{
    // 6 is not one of the offered hours 2, 3, 12, 24 and 48. The screen shows it in the subtitle
    // and checks no hour chip, without moving to the nearest one.
    poser(formationReglages("continu", true, "email", 6));
    ouvrir();
    EXPECT_TRUE(sousTitre(QStringLiteral("Actif — 6 h avant, par e-mail")));
    EXPECT_TRUE(enfant<QRadioButton>("formationReglagesMode_continu")->isChecked());
    EXPECT_EQ(choisies(), QStringList{"formationReglagesCanal_email"});

    // A change from another device shows up by itself.
    poser(formationReglages("session", true, "whatsapp", 3));
    // Once the new subtitle is there, the mode and the chips must have followed as well; 3 has a
    // chip, so this time an hour is selected.
    EXPECT_TRUE(sousTitre(QStringLiteral("Actif — 3 h avant, par WhatsApp")));
    EXPECT_TRUE(enfant<QRadioButton>("formationReglagesMode_session")->isChecked());
    EXPECT_EQ(choisies(), (QStringList{"formationReglagesCanal_whatsapp", "formationReglagesHeures_3"}));
}

TEST_F(FormationReglagesTest, OthersSeeTheSameValuesAndChangeNothing)
{
    poser(formationReglages("continu", true, "les_deux", 12));
    // Signs in again so that the store sees an agent too; the role passed to ouvrir changes just
    // the screen.
    cloud.signInAs(QStringLiteral("agent"));
    ouvrir(QStringLiteral("agent"));
    EXPECT_FALSE(screen->estAdmin());
    EXPECT_TRUE(sousTitre(QStringLiteral("Actif — 12 h avant, par WhatsApp et e-mail")));
    EXPECT_EQ(choisies(), (QStringList{"formationReglagesCanal_les_deux", "formationReglagesHeures_12"}));
    EXPECT_FALSE(enfant<ui::ToggleSwitch>("formationReglagesRappels")->isEnabled());
    // Covers all the push buttons on the screen, not just the chips, and prints the name of the
    // one that fails.
    for (const QPushButton* b : screen->findChildren<QPushButton*>())
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_EQ(texte("formationReglagesReserve"), QStringLiteral("Seul un administrateur modifie ces réglages : ils "
                                                                "changent ce que reçoivent tous les élèves du centre."));

    // The radio choice is ignored: the selection stays on the stored mode.
    enfant<QRadioButton>("formationReglagesMode_session")->click();
    test::drainEvents();
    EXPECT_TRUE(enfant<QRadioButton>("formationReglagesMode_continu")->isChecked());
    EXPECT_FALSE(enfant<QRadioButton>("formationReglagesMode_session")->isChecked());
    // Calls the methods directly, since disabled widgets cannot be clicked. The refusal must
    // therefore lie in the methods too, not just in the greyed-out controls.
    screen->choisirHeures(48);
    screen->activerRappels(false);
    test::drainEvents();
    // The document still has 12 hours and active reminders. The events were drained first, so that
    // a write started by those calls has had time to show.
    EXPECT_EQ(stocke(), formationReglages("continu", true, "les_deux", 12));
    test::shootWidget(screen, QStringLiteral("formation_reglages_lecture"));
}

// Two changes in a row, the second made before the live read confirmed the
// first: both are kept.
TEST_F(FormationReglagesTest, AQuickSecondChangeKeepsTheFirst)
{
    poser(formationReglages("session", true, "whatsapp", 24));
    ouvrir();
    // The screen must hold the stored values before the clicks; otherwise they would start from
    // the defaults.
    ASSERT_TRUE(sousTitre(QStringLiteral("Actif — 24 h avant, par WhatsApp")));
    puce("Canal_email")->click();
    puce("Heures_3")->click();
    // No wait separates the two clicks. If the second were built on the last live read, it would
    // write "whatsapp" with 3 hours and lose the e-mail choice.
    attendreStocke(formationReglages("session", true, "email", 3));
    EXPECT_TRUE(sousTitre(QStringLiteral("Actif — 3 h avant, par e-mail")));
}
