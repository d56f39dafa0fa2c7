/*
 * Drives the sheet that edits a client's extra digest numbers, from its first read of the
 * conversation document to the save call. ouvrir() opens it over the host, keeps its coroutine in
 * the fixture and returns once the read has ended, well or not. Rows added or removed stay in the
 * sheet until the save, which sends the whole list in one call. Tests therefore compare the rows
 * shown, the recorded requests and the final snack bar, and can change the server's reply between
 * two saves.
 */
#include "clientbase/ui/parc/digest_numbers_sheet.h"

#include "platform/cloud/document_store.h"
#include "tests/clientbase/ui/parc/digest_fixture.h"
#include "widgets/basics/elided_label.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <mutex>

using namespace zerya;
using test::FakeFunctionsServer;

namespace {

// Has to name the same tenant and conversation as ouvrir()'s defaults; a document written
// elsewhere would leave the sheet with its fallback for a missing one.
const QString kDnsConversation = QStringLiteral("tenants/ops/conversations/243990000001");

class DigestNumbersSheetTest : public test::DigestUiTest {
protected:
    DigestNumbersSheetTest()
    {
        // Registered once, but the reply is looked up at each call, so reponse() can change the
        // outcome while a sheet is open.
        fonctions.on("setDigestExtraNumbers", [this](const FakeFunctionsServer::Request&) {
            std::lock_guard<std::mutex> verrou(m_mutex);
            return m_reponse;
        });
    }

    void reponse(FakeFunctionsServer::Reply r)
    {
        // The handler takes the same lock, so it cannot copy a reply that is half replaced,
        // whichever thread it runs on.
        std::lock_guard<std::mutex> verrou(m_mutex);
        m_reponse = std::move(r);
    }

    // Opens the sheet over the host and waits for its first read.
    ui::DigestNumbersSheet* ouvrir(std::optional<models::AppUser> user = std::nullopt,
                                   const QString& conversationId = QStringLiteral("243990000001"),
                                   const QString& tenantId = QStringLiteral("ops"))
    {
        ui::DigestNumbersSheet::Deps deps;
        deps.user = user ? user : std::optional(utilisateur());
        deps.tenantId = tenantId;
        deps.conversationId = conversationId;
        deps.nom = QStringLiteral("Awa Sarl");
        deps.documents = cloud.documents();
        deps.client = client();
        fini = false;
        // The task is kept in the fixture because the sheet's coroutine goes on long after
        // ouvrir() has returned. The flag is reset just before, since a test may open several
        // sheets in turn.
        runner = test::awaitToTheEnd(ui::showDigestNumbersSheet(&sheets.host, std::move(deps)), &fini);
        auto* feuille = sheets.openedSheet<ui::DigestNumbersSheet>();
        // An EXPECT, as ASSERT cannot be used in a function that returns a value. Callers assert
        // on the pointer themselves.
        EXPECT_NE(feuille, nullptr);
        if (feuille) {
            // charge() also turns true after a failed read or a refused right; lu() tells whether
            // the list was really read.
            EXPECT_TRUE(test::waitUntil([feuille] { return feuille->charge(); }));
        }
        return feuille;
    }

    static QStringList cartes(QWidget* feuille)
    {
        QStringList out;
        for (QLabel* l : feuille->findChildren<QLabel*>(QStringLiteral("dnsChiffres"))) {
            // Searched from the number's own parent, so each number is paired with the label of
            // its row.
            auto* libelle = l->parentWidget()->findChild<ui::ElidedLabel*>(QStringLiteral("dnsLibelle"));
            out << l->text() + QStringLiteral(" | ") + (libelle ? libelle->text() : QString());
        }
        return out;
    }
    static void saisir(QWidget* feuille, const QString& nom, const QString& numero)
    {
        auto* champNom = feuille->findChild<QLineEdit*>("dnsChampNom");
        auto* champNumero = feuille->findChild<QLineEdit*>("dnsChampNumero");
        champNom->clear();
        champNumero->clear();
        // Real key events go through the fields' own filtering and capitals, as the tests expect.
        // They add to what is there, hence the clearing first.
        QTest::keyClicks(champNom, nom);
        QTest::keyClicks(champNumero, numero);
    }
    static QString erreur(QWidget* feuille)
    {
        auto* boite = feuille->findChild<QLabel*>("dnsErreur");
        // A hidden box counts as no error, whatever text it may still hold.
        return boite && boite->isVisible() ? boite->text() : QString();
    }

    std::mutex m_mutex;
    // The count in this reply is not what the success message shows: the first test saves two rows
    // and reads "2 numéro(s)".
    FakeFunctionsServer::Reply m_reponse = FakeFunctionsServer::Reply::ok(QVariantMap{{"count", 1}});
    bool fini = false;
    std::optional<QCoro::Task<void>> runner;
};

} // namespace

TEST_F(DigestNumbersSheetTest, EditsTheStoredListAndSavesItWhole)
{
    // The main number is stored with spaces and one extra is too short to be a number. The sheet
    // regroups the first as +243 990 000 001 and leaves the short one out.
    test::await(cloud.documents()->doc(kDnsConversation).set(
        {{"phone", "243 99 000 0001"},
         {"digestExtra", QVariantList{QVariantMap{{"phone", "243990000002"}, {"nom", "Comptable"}},
                                      QVariantMap{{"phone", "24399000"}}}}}));
    ui::DigestNumbersSheet* feuille = ouvrir();
    ASSERT_NE(feuille, nullptr);
    EXPECT_EQ(cartes(feuille), (QStringList{"+243 990 000 001 | Numéro principal — reçoit déjà le résumé",
                                            "+243 990 000 002 | Comptable"}));
    EXPECT_EQ(feuille->findChild<ui::ElidedLabel*>("dnsNom")->text(), "Awa Sarl");

    // Typed: the main number in another form is refused, the fields stay.
    saisir(feuille, "le comptable", "+243 990 000 001");
    // Return in the number field adds the row, like the button. The comparison is on the digits,
    // so a different spacing does not let the main number in twice.
    QTest::keyClick(feuille->findChild<QLineEdit*>("dnsChampNumero"), Qt::Key_Return);
    EXPECT_EQ(erreur(feuille),
              "C'est déjà le numéro principal du client : il reçoit le résumé sans qu'on ait à l'ajouter.");
    EXPECT_EQ(feuille->findChild<QLineEdit*>("dnsChampNom")->text(), "Le Comptable");
    // Letters never reach the number field.
    saisir(feuille, "le comptable", "+243 81-abc 000 0003");
    // The hyphen goes along with the letters, while the leading plus and the spaces stay. The save
    // later sends the digits alone, 243810000003.
    EXPECT_EQ(feuille->findChild<QLineEdit*>("dnsChampNumero")->text(), "+243 81 000 0003");
    feuille->findChild<QPushButton*>("dnsAjouter")->click();
    EXPECT_EQ(erreur(feuille), QString());
    EXPECT_TRUE(feuille->findChild<QLineEdit*>("dnsChampNumero")->text().isEmpty());
    // A name of spaces counts as none: the row shows a general label, and the save sends an empty
    // "nom".
    saisir(feuille, "   ", "243 970 000 004");
    feuille->findChild<QPushButton*>("dnsAjouter")->click();
    EXPECT_EQ(cartes(feuille).last(), "+243 970 000 004 | Numéro supplémentaire");
    test::shootWidget(feuille->window(), QStringLiteral("digest_numbers_sheet"));

    // The first extra number goes: nothing is saved yet.
    feuille->findChildren<QToolButton*>("dnsRetirer").first()->click();
    ASSERT_TRUE(test::waitUntil([&] { return feuille->numeros().lignes.size() == 2; }));
    EXPECT_EQ(fonctions.requests().size(), 0);

    feuille->findChild<QPushButton*>("dnsEnregistrer")->click();
    ASSERT_TRUE(test::waitUntil([this] { return fini; }));
    // Of the three extras, 243990000002 was removed and two are left. The main number is not part
    // of the list sent.
    EXPECT_EQ(donnees(0),
              (QVariantMap{{"conversationId", "243990000001"},
                           {"numeros", QVariantList{QVariantMap{{"phone", "243810000003"}, {"nom", "Le Comptable"}},
                                                    QVariantMap{{"phone", "243970000004"}, {"nom", ""}}}}}));
    EXPECT_EQ(snack(ui::SnackKind::Success), "2 numéro(s) enregistré(s). Ils recevront le résumé dès ce soir.");
}

TEST_F(DigestNumbersSheetTest, AfterAFailedReadNothingCanBeSaved)
{
    test::await(cloud.documents()->doc(kDnsConversation).set(
        {{"digestExtra", QVariantList{QVariantMap{{"phone", "243990000002"}}}}}));
    // Set before the sheet opens, because the read starts with it, and after the document is
    // written, so there is a stored list to lose.
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/ops/conversations"));
    ui::DigestNumbersSheet* feuille = ouvrir();
    ASSERT_NE(feuille, nullptr);
    EXPECT_FALSE(feuille->lu());
    EXPECT_TRUE(erreur(feuille).startsWith("Lecture impossible : ")) << erreur(feuille).toStdString();
    EXPECT_TRUE(cartes(feuille).isEmpty());
    auto* enregistrer = feuille->findChild<QPushButton*>("dnsEnregistrer");
    EXPECT_FALSE(enregistrer->isEnabled());
    test::shootWidget(feuille->window(), QStringLiteral("digest_numbers_sheet_illisible"));
    // The save would replace the stored list with an empty one.
    test::await(feuille->enregistrer());
    EXPECT_EQ(fonctions.requests().size(), 0);
    EXPECT_TRUE(feuille->isVisible());
    feuille->findChild<QPushButton*>("dnsAnnuler")->click();
    ASSERT_TRUE(test::waitUntil([this] { return fini; }));
}

TEST_F(DigestNumbersSheetTest, ARefusedSaveKeepsTheSheetOpenWithItsRows)
{
    reponse(FakeFunctionsServer::Reply::error("UNAVAILABLE", "Réseau indisponible. Vérifiez votre connexion.", 503));
    // No document: the identifier is the main number; the list starts empty.
    ui::DigestNumbersSheet* feuille = ouvrir();
    ASSERT_NE(feuille, nullptr);
    EXPECT_EQ(cartes(feuille), QStringList{"+243 990 000 001 | Numéro principal — reçoit déjà le résumé"});
    saisir(feuille, "", "+243 990 000 002");
    feuille->findChild<QPushButton*>("dnsAjouter")->click();
    // Awaiting the save itself means the refusal has been handled when the checks start. The sheet
    // must stay open with its row, so nothing has to be typed again.
    test::await(feuille->enregistrer());
    EXPECT_EQ(erreur(feuille), "Réseau indisponible. Vérifiez votre connexion.");
    EXPECT_FALSE(fini);
    EXPECT_EQ(feuille->numeros().lignes.size(), 1);
    EXPECT_TRUE(feuille->findChild<QPushButton*>("dnsEnregistrer")->isEnabled());
    EXPECT_TRUE(feuille->findChild<QPushButton*>("dnsAnnuler")->isEnabled());

    // Every row removed, then saved: the client keeps no extra number.
    reponse(FakeFunctionsServer::Reply::ok(QVariantMap{}));
    // The index counts the extra rows alone; the main number is not one of them. Removing a row
    // also clears the error of the last save.
    feuille->retirer(0);
    EXPECT_EQ(erreur(feuille), QString());
    feuille->findChild<QPushButton*>("dnsEnregistrer")->click();
    ASSERT_TRUE(test::waitUntil([this] { return fini; }));
    // Index 1 because the refused save was request 0. An empty list is a valid save once the read
    // has succeeded.
    EXPECT_EQ(donnees(1).value("numeros"), QVariantList());
    EXPECT_EQ(snack(ui::SnackKind::Success), "Plus aucun numéro supplémentaire pour ce client.");
}

TEST_F(DigestNumbersSheetTest, WithoutTheRightNothingIsReadNorSaved)
{
    models::AppUser agent = utilisateur(QStringLiteral("agent"));
    models::AppUser delegue = agent;
    // The right is given to the copy alone, so the two agents differ in nothing else. It holds
    // within the user's own workspace, as the t1 case shows.
    delegue.canDigestNumbers = true;
    struct Case {
        models::AppUser user;
        QString tenant;
        bool autorise;
    };
    const Case cases[] = {
        {agent, QStringLiteral("ops"), false},
        {delegue, QStringLiteral("t1"), false}, // another workspace than the signed-in one
        {delegue, QStringLiteral("ops"), true},
    };
    for (const Case& c : cases) {
        ui::DigestNumbersSheet* feuille = ouvrir(c.user, QStringLiteral("243990000001"), c.tenant);
        ASSERT_NE(feuille, nullptr);
        EXPECT_EQ(feuille->autorise(), c.autorise);
        EXPECT_EQ(feuille->findChild<QLabel*>("dnsRefus") != nullptr, !c.autorise);
        // Tried in every case, so a refused user is stopped by the save itself and not just by
        // what the sheet displays.
        test::await(feuille->enregistrer());
        sheets.closeSheets();
        // The coroutine must have ended before the next ouvrir() resets the flag and replaces the
        // stored task.
        ASSERT_TRUE(test::waitUntil([this] { return fini; }));
    }
    // The one allowed save had an empty list: read, nothing changed, saved.
    EXPECT_EQ(fonctions.requests().size(), 1);
}
