/*
 * Opens the file screen of one worker on notes put in the store beforehand, or writes a note
 * through its sheet, then checks the cards and the stored records. Each test opens the screen with
 * ouvrir, lets it load, and may then use noter, which goes through the real button and sheet.
 * Stored notes reach the screen asynchronously, so attendreNotes has to come before any check on
 * cards.
 */
#include "attendance/ui/dossier_screen.h"

#include "tests/attendance/ui/presence_ui_fixture.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QPlainTextEdit>
#include <QPushButton>

using namespace zerya;
using ui::DossierScreen;

namespace {

class DossierScreenTest : public test::PresenceUiFixture {
protected:
    // Runs before the base fixture's members are destroyed, so the screen goes while the store it
    // reads still exists. Deleting null is harmless if no screen was opened.
    ~DossierScreenTest() override { delete ecran; }

    DossierScreen* ouvrir(const models::AppUser& user)
    {
        DossierScreen::Deps deps;
        deps.user = user;
        deps.documents = cloud.documents();
        deps.travailleur.id = QStringLiteral("w1");
        deps.travailleur.nom = QStringLiteral("Awa");
        ecran = new DossierScreen(std::move(deps), &host);
        ecran->resize(900, 900);
        ecran->show();
        return ecran;
    }
    void attendreNotes(int n) const
    {
        // notes() has no value until the first load, so waiting for 0 tells a loaded, empty file
        // from one still loading. A failed ASSERT leaves just this helper; the test itself goes
        // on.
        ASSERT_TRUE(test::waitUntil([this, n] { return ecran->notes() && ecran->notes()->size() == n; }));
        test::drainEvents();
    }
    void note(const QString& id, const QString& type, const QString& texte, const QDateTime& at,
              const QString& parNom)
    {
        // The worker id must equal the one ouvrir passes, "w1". An empty parNom is still stored,
        // as an empty text.
        poser("rhConduite/" + id,
              {{"travailleurId", "w1"}, {"nom", "Awa"}, {"type", type}, {"texte", texte}, {"at", at}, {"parNom", parNom}});
    }
    // The sheet open over the screen, its text typed and its button pressed.
    void noter(const QString& texte, const QString& type = {}, const QString& photo = {})
    {
        ecran->boutonNoter()->click();
        QWidget* contenu = nullptr;
        // The sheet is looked for among the visible top-level windows, not under the screen, and
        // the first match is kept.
        ASSERT_TRUE(test::waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && !contenu)
                    contenu = top->findChild<QWidget*>("ajouterNote");
            return contenu != nullptr;
        }));
        EXPECT_EQ(enfant<QLabel>(contenu, "ajouterNoteTitre")->text(), "Noter au dossier — Awa");
        // Observation is preselected, so an empty type argument leaves the note an observation.
        EXPECT_TRUE(enfant<QPushButton>(contenu, "ajouterNoteType_observation")->isChecked());
        if (!type.isEmpty())
            enfant<QPushButton>(contenu, "ajouterNoteType_" + type)->click();
        enfant<QPlainTextEdit>(contenu, "ajouterNoteTexte")->setPlainText(texte);
        if (!photo.isEmpty())
            test::shootWidget(contenu->window(), photo);
        // Nothing here waits for the write to arrive; a caller that expects a note follows with
        // attendreNotes.
        enfant<QPushButton>(contenu, "ajouterNoteValider")->click();
        test::drainEvents();
    }

    DossierScreen* ecran = nullptr;
};

} // namespace

TEST_F(DossierScreenTest, TwoBlamesAndAnObservationShowTheBannerAboveThreeCardsNewestFirst)
{
    const QDateTime mars = QDateTime(QDate(2025, 3, 7), QTime(10, 0));
    // Stored oldest first (3, 5, then 7 March), so the newest-first order expected below can't
    // come from insertion order.
    note("n1", "blame", "Retard le 3.", mars.addDays(-4), "Awa Admin");
    note("n2", "observation", "Absente le 5 sans prévenir.", mars.addDays(-2), "");
    note("n3", "blame", "Retard le 7.", mars, "Awa Admin");
    ouvrir(utilisateur());
    attendreNotes(3);
    EXPECT_EQ(enfant<ui::ZeryaAppBar>(ecran, "dossierAppBar")->title(), "Dossier — Awa");
    EXPECT_EQ(enfant<QLabel>(ecran, "dossierBandeauTexte")->text(), "2 blâmes au dossier.");
    EXPECT_EQ(textes(ecran, "dossierCarteTexte"),
              (QStringList{"Retard le 7.", "Absente le 5 sans prévenir.", "Retard le 3."}));
    EXPECT_EQ(textes(ecran, "dossierCarteDate"), (QStringList{"7 mars 2025", "5 mars 2025", "3 mars 2025"}));
    EXPECT_EQ(textes(ecran, "dossierCarteType"), (QStringList{"Blâme", "Observation", "Blâme"}));
    // The note without author's name has no "Noté par " line.
    EXPECT_EQ(textes(ecran, "dossierCarteAuteur"), (QStringList{"Noté par Awa Admin", "Noté par Awa Admin"}));
    test::shootWidget(ecran, "presence-dossier");
}

TEST_F(DossierScreenTest, AnEmptyFileSaysSoAndABlankNoteWritesNothing)
{
    ouvrir(utilisateur());
    attendreNotes(0);
    EXPECT_EQ(enfant<QLabel>(ecran, "dossierVideTitre")->text(), "Dossier vide");
    test::shootWidget(ecran, "presence-dossier-vide");
    // Spaces and a line break count as blank even with a type chosen, and no message is shown.
    noter("   \n  ", "blame");
    EXPECT_TRUE(stockes("rhConduite").isEmpty());
    EXPECT_EQ(messageSnack(ecran), "");
}

TEST_F(DossierScreenTest, ANoteCarriesItsTypeItsAuthorAndItsAccount)
{
    ouvrir(utilisateur());
    attendreNotes(0);
    noter("  Félicitée pour l'inventaire du 6.  ", "felicitation", "presence-ajouter-note");
    attendreNotes(1);
    const QList<QVariantMap> notes = stockes("rhConduite");
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0].value("type"), "felicitation");
    // The spaces around the typed text are trimmed before storage.
    EXPECT_EQ(notes[0].value("texte"), "Félicitée pour l'inventaire du 6.");
    EXPECT_EQ(notes[0].value("nom"), "Awa");
    EXPECT_EQ(notes[0].value("parNom"), "Awa Admin");
    EXPECT_EQ(notes[0].value("parUid"), admin.uid);
    EXPECT_EQ(textes(ecran, "dossierCarteType"), QStringList{"Félicitation"});
}

TEST_F(DossierScreenTest, WithoutWorkspaceItWaitsAndWritesNothing)
{
    ouvrir(utilisateur("tenant_admin", false, QString()));
    // attendreNotes would time out here, since notes() never gets a value.
    test::drainEvents();
    EXPECT_FALSE(ecran->notes().has_value());
    EXPECT_NE(ecran->findChild<QWidget*>("dossierChargement"), nullptr);
    // The sheet still opens without a workspace; the refusal comes when its button is pressed.
    noter("Un fait.");
    EXPECT_EQ(messageSnack(ecran), "Entreprise inconnue.");
    EXPECT_TRUE(stockes("rhConduite").isEmpty());
}
