/*
 * Checks the subscription settings sheet from loading to saving, over a real repository whose
 * store can be made to fail. The fixture chains the cloud fixture, the failing store, the
 * repository and the host window; ouvrir() builds a sheet with a template loader chosen by the
 * test, shows it and waits for the load. Tests then work the child widgets by object name, await
 * enregistrer() and read the settings back through the same repository. The store's `panne` flag
 * therefore acts on the test's own reads and writes as well, and must be off when they are made.
 */
#include "subscribers/ui/reglages_abo_sheet.h"

#include "base/errors.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "templates/data/template_repository.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/forwarding_store.h"
#include "tests/support/sheet_host.h"
#include "widgets/controls/snack_bar.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace zerya;
using test::await;
using ui::ReglagesAboSheet;

namespace {

// Fails every read and every write while `panne` is set.
class ReglagesAboPanne final : public test::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;
    // Looked at on each call, so a test can cut the store and restore it while a sheet is open.
    bool panne = false;

    QCoro::Task<cloud::DocumentSnapshot> getDocument(QString path, cloud::Source source) override
    {
        // Thrown inside a coroutine, the error is kept in the task and reaches the caller when it
        // awaits, as a failed remote read would.
        if (panne)
            throw UserFacingError(QStringLiteral("Réseau coupé."));
        co_return co_await ForwardingStore::getDocument(std::move(path), source);
    }
    QCoro::Task<void> commit(QList<cloud::Write> writes) override
    {
        // Comes before the forwarding, so a refused write leaves the stored settings as they were.
        if (panne)
            throw UserFacingError(QStringLiteral("Écriture refusée."));
        co_await ForwardingStore::commit(std::move(writes));
    }
};

models::WhatsAppTemplate reglagesAboModele(const QString& nom, const QString& statut, const QString& langue = "fr")
{
    return models::WhatsAppTemplate::fromMap({{"name", nom}, {"status", statut}, {"language", langue}});
}

class ReglagesAboSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        // The app is installed globally, hence the reset in TearDown, which keeps one test's cloud
        // from reaching the next.
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    }
    void TearDown() override { cloud::resetCloudApp(); }

    // Returns once loading has ended, whether it succeeded or not: a failed read is shown by the
    // sheet and does not come out of charger().
    ReglagesAboSheet* ouvrir(ReglagesAboSheet::ChargeurModeles chargeur)
    {
        auto* s = new ReglagesAboSheet(repo, std::move(chargeur), &host.host);
        s->QWidget::show();
        await(s->charger());
        return s;
    }
    template<class W>
    W* f(QWidget* s, const char* name)
    {
        return s->findChild<W*>(QString::fromLatin1(name));
    }

    // Declaration order matters from here on: the store is built from the cloud and the repository
    // from the store. The host comes last and so is destroyed first, while the repository given to
    // the sheets still exists.
    test::CloudFixture cloud;
    std::shared_ptr<ReglagesAboPanne> store = std::make_shared<ReglagesAboPanne>(cloud.documents());
    // The settings are written with the subscription right.
    static models::AppUser reglagesAboGerant()
    {
        models::AppUser u;
        u.uid = QStringLiteral("u1");
        u.tenantId = QStringLiteral("t1");
        u.canSubscription = true;
        return u;
    }
    data::AbonnementRepository repo{QStringLiteral("t1"), reglagesAboGerant(), store};
    test::SheetHost host;
};

// The list is captured by value, so the loader stays usable after this function returns and gives
// the same templates at each call.
ReglagesAboSheet::ChargeurModeles reglagesAboListe(QList<models::WhatsAppTemplate> liste)
{
    return [liste]() -> QCoro::Task<QList<models::WhatsAppTemplate>> { co_return liste; };
}

} // namespace

// Whole numbers from 0 to 90 are kept, with surrounding spaces ignored; anything else falls back
// to 7. So "90" gives 90 while "91", "-1", "abc" and an empty field give 7.
TEST(ReglagesAboSeuil, LectureDuChamp)
{
    const struct {
        const char* texte;
        int seuil;
    } cas[] = {{"", 7}, {"abc", 7}, {"-1", 7}, {"120", 7}, {"0", 0}, {"90", 90}, {" 12 ", 12}, {"91", 7}};
    for (const auto& c : cas)
        EXPECT_EQ(ReglagesAboSheet::seuilDepuis(QString::fromLatin1(c.texte)), c.seuil) << c.texte;
}

TEST_F(ReglagesAboSheetTest, ChoixDesModelesEtEnregistrement)
{
    models::ReglagesAbo stockes;
    stockes.seuilAlerte = 5;
    stockes.rappelTemplate = QStringLiteral("ancien"); // no longer approved
    // Saved before the sheet opens, because loading is what brings these values into its fields.
    await(repo.saveReglages(stockes));

    // The statuses differ in case on purpose: "APPROVED" and "approved" both count, "PENDING" does
    // not.
    ReglagesAboSheet* s = ouvrir(reglagesAboListe({reglagesAboModele("recu", "APPROVED", "en"),
                                                   reglagesAboModele("ancien", "PENDING"),
                                                   reglagesAboModele("fin", "approved")}));
    EXPECT_EQ(f<QLineEdit>(s, "reglagesAboSeuil")->text(), QStringLiteral("5"));
    auto* rappel = f<QComboBox>(s, "reglagesAboRappel");
    EXPECT_EQ(rappel->count(), 3); // "Aucun" and the two approved
    // The stored name "ancien" is not among the choices, so nothing is selected. It still counts
    // as chosen: its note is the ordinary one, while the expiry message, which has no name, gets
    // the warning.
    EXPECT_EQ(rappel->currentIndex(), -1);
    EXPECT_EQ(f<QLabel>(s, "reglagesAboRappelNote")->text(),
              QStringLiteral("Envoyé aux abonnés dont l'échéance approche."));
    EXPECT_EQ(f<QLabel>(s, "reglagesAboExpireNote")->text(),
              QStringLiteral("⚠ Non choisi : ce message ne partira pas."));
    EXPECT_FALSE(f<QWidget>(s, "reglagesAboBanniere")->isVisible());

    auto* preuve = f<QComboBox>(s, "reglagesAboPreuve");
    preuve->setCurrentIndex(1);
    // Qt emits activated() for a user's choice and not for setCurrentIndex(), so the test emits it
    // by hand. Index 1 is "recu", the first approved template after "Aucun", and its language "en"
    // must follow the name into the settings.
    emit preuve->activated(1);
    EXPECT_EQ(s->reglages().preuveTemplate, QStringLiteral("recu"));
    EXPECT_EQ(s->reglages().preuveTemplateLang, QStringLiteral("en"));
    EXPECT_EQ(f<QLabel>(s, "reglagesAboPreuveNote")->text(),
              QStringLiteral("Le reçu envoyé après un règlement, quand le fil est fermé."));

    // 120 is out of range, so 7 is saved, neither the typed value nor the 5 stored before.
    f<QLineEdit>(s, "reglagesAboSeuil")->setText(QStringLiteral("120"));
    await(s->enregistrer());
    const models::ReglagesAbo lus = await(repo.fetchReglages());
    EXPECT_EQ(lus.seuilAlerte, 7);
    EXPECT_EQ(lus.rappelTemplate, QStringLiteral("ancien")); // untouched picker keeps its name
    EXPECT_EQ(lus.preuveTemplate, QStringLiteral("recu"));
}

TEST_F(ReglagesAboSheetTest, ModelesIlliblesLeSeuilSEnregistreQuandMeme)
{
    models::ReglagesAbo stockes;
    stockes.expireTemplate = QStringLiteral("fin");
    await(repo.saveReglages(stockes));
    ReglagesAboSheet* s = ouvrir([]() -> QCoro::Task<QList<models::WhatsAppTemplate>> {
        throw data::TemplateException(QStringLiteral("Compte non raccordé."));
        // Never reached, but it makes the lambda a coroutine: the exception then travels in the
        // task instead of being thrown by the call itself.
        co_return {};
    });
    EXPECT_TRUE(f<QWidget>(s, "reglagesAboBanniere")->isVisible());
    EXPECT_FALSE(f<QComboBox>(s, "reglagesAboRappel")->isVisible());
    // 0 is a valid threshold and must not be taken for an empty field, which would give 7.
    f<QLineEdit>(s, "reglagesAboSeuil")->setText(QStringLiteral("0"));
    await(s->enregistrer());
    const models::ReglagesAbo lus = await(repo.fetchReglages());
    EXPECT_EQ(lus.seuilAlerte, 0);
    // The pickers had no templates to offer, yet saving must keep the stored name and not blank
    // it.
    EXPECT_EQ(lus.expireTemplate, QStringLiteral("fin"));
}

TEST_F(ReglagesAboSheetTest, LectureEtEcritureEnEchecSeMontrentEtSeRetentent)
{
    store->panne = true;
    ReglagesAboSheet* s = ouvrir(reglagesAboListe({}));
    // chargement() stays true after a failed read, since no settings have arrived; the failure
    // panel takes the place of the spinner.
    EXPECT_TRUE(s->chargement());
    EXPECT_FALSE(f<QWidget>(s, "reglagesAboChargement")->isVisible()); // no endless spinner
    ASSERT_TRUE(f<QWidget>(s, "reglagesAboEchecLecture")->isVisible());
    EXPECT_TRUE(f<QLabel>(s, "reglagesAboEchecTexte")->text().contains(QStringLiteral("Réseau coupé.")));

    store->panne = false;
    f<QPushButton>(s, "reglagesAboReessayer")->click();
    // The click starts a load that nobody awaits, so the event loop has to run until it ends.
    test::waitUntil([&] { return !s->chargement(); });
    EXPECT_FALSE(f<QWidget>(s, "reglagesAboEchecLecture")->isVisible());
    EXPECT_TRUE(f<QWidget>(s, "reglagesAboFormulaire")->isVisible());

    store->panne = true;
    f<QLineEdit>(s, "reglagesAboSeuil")->setText(QStringLiteral("3"));
    await(s->enregistrer());
    // Here the message is looked up on the sheet itself, not on the host window.
    ui::SnackBar* snack = ui::SnackBar::current(s);
    ASSERT_NE(snack, nullptr);
    EXPECT_TRUE(snack->findChild<QLabel*>() != nullptr);
    // The button must come back after a failed save, or the user could not try again.
    EXPECT_TRUE(f<QPushButton>(s, "reglagesAboEnregistrer")->isEnabled());

    store->panne = false;
    // The field still holds "3" from the refused attempt, so the second save needs no new input.
    await(s->enregistrer());
    EXPECT_EQ(await(repo.fetchReglages()).seuilAlerte, 3);
}
