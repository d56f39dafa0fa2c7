/*
 * Drives the screen that lists the digest candidates and sends to those selected, against a fake
 * functions server with one function for the preview and one for the send. The fixture registers
 * both handlers and lets a test swap their replies between calls. Tests open the screen, wait for
 * its first load, then filter, select and confirm through the widgets, and check the recorded
 * requests in order of arrival. A successful send triggers another preview, so the number of
 * preview calls tells whether the list was reloaded.
 */
#include "clientbase/ui/parc/digest_send_screen.h"

#include "tests/clientbase/ui/parc/digest_fixture.h"
#include "widgets/basics/elided_label.h"
#include "widgets/controls/zerya_search_field.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <mutex>
#include <semaphore>

using namespace zerya;
using test::FakeFunctionsServer;

namespace {

// Five entries that give four rows, each with its own gap: c1 is complete, c2 has no name or
// e-mail, c3 has no phone and is flagged as not reachable by WhatsApp, c4 has neither phone nor
// e-mail. The bare string is not a map and must be skipped without losing the entries after it.
// The two empty extras of c1 matter only by their number.
QVariantList dssCandidats()
{
    return {QVariantMap{{"id", "c1"},
                        {"nom", "Awa Sarl"},
                        {"phone", "243990000001"},
                        {"email", "awa@sarl.cd"},
                        {"genre", "jour"},
                        {"corps", "Bonjour Awa 👋 12 ventes, 3 dépenses, 2 à crédit. Ouvrez Dosra pour le détail."},
                        {"dejaWa", true},
                        {"extras", QVariantList{QVariantMap{}, QVariantMap{}}}},
            QVariantMap{{"id", "c2"},
                        {"phone", "243810000002"},
                        {"genre", "silence"},
                        {"corps", "Bonjour, rien n'a bougé cette semaine. Si quelque chose bloque, nous sommes là."}},
            QStringLiteral("pas une carte"),
            QVariantMap{{"id", "c3"},
                        {"nom", "Électro Ben"},
                        {"email", "electro-ben"},
                        {"genre", "jalon"},
                        {"corps", "Bravo : 1 000 ventes enregistrées !"},
                        {"whatsappPossible", false},
                        {"dejaVu", true}},
            QVariantMap{{"id", "c4"}, {"nom", "Chloé Boutique"}, {"genre", "relais"}, {"corps", "Copie"}}};
}

// Keeps the two server replies as members that the handlers read on each call, so a test can
// change an answer while the screen stays open.
class DigestSendScreenTest : public test::DigestUiTest {
protected:
    // The reply is copied under the lock when a call comes in, not when the handler is registered.
    // A later apercu() or reponseEnvoi() therefore applies from the next call on.
    DigestSendScreenTest()
    {
        fonctions.on("previewDosraDigest", [this](const FakeFunctionsServer::Request&) {
            std::lock_guard<std::mutex> verrou(m_mutex);
            return m_apercu;
        });
        fonctions.on("sendDosraDigest", [this](const FakeFunctionsServer::Request&) {
            std::lock_guard<std::mutex> verrou(m_mutex);
            return m_envoi;
        });
    }

    void apercu(FakeFunctionsServer::Reply reply)
    {
        std::lock_guard<std::mutex> verrou(m_mutex);
        m_apercu = std::move(reply);
    }
    void reponseEnvoi(FakeFunctionsServer::Reply reply)
    {
        std::lock_guard<std::mutex> verrou(m_mutex);
        m_envoi = std::move(reply);
    }

    // Here std::nullopt stands for the default utilisateur(), not for a missing user, so this
    // helper cannot open the screen with nobody signed in. It returns without waiting for the
    // load.
    ui::DigestSendScreen* ouvrir(std::optional<models::AppUser> user = std::nullopt)
    {
        ui::DigestSendScreen::Deps deps;
        deps.user = user ? user : std::optional(utilisateur());
        deps.documents = cloud.documents();
        deps.client = client();
        deps.operatorTenantId = QStringLiteral("ops");
        auto* ecran = new ui::DigestSendScreen(std::move(deps), &sheets.host);
        ecran->resize(sheets.host.size());
        ecran->show();
        return ecran;
    }
    // Waits for the call as well as for the idle flag, since the flag alone could be read before
    // the load has begun. It uses EXPECT because the ASSERT macros need a void function, so after
    // a timeout the test goes on with an unloaded screen.
    ui::DigestSendScreen* ouvrirCharge()
    {
        ui::DigestSendScreen* ecran = ouvrir();
        EXPECT_TRUE(test::waitUntil([&] { return fonctions.callCount("previewDosraDigest") == 1 && !ecran->chargement(); }));
        return ecran;
    }

    // Identifies the rows by their candidatId property, in the order findChildren() returns them,
    // so comparing the list checks both content and order.
    static QStringList lignes(QWidget* ecran)
    {
        QStringList out;
        for (QWidget* l : ecran->findChildren<QWidget*>(QStringLiteral("digestSendLigne")))
            if (l->parent())
                out << l->property("candidatId").toString();
        return out;
    }
    // Gives null for a candidate that the current filter or search hides.
    static QWidget* ligne(QWidget* ecran, const QString& id)
    {
        for (QWidget* l : ecran->findChildren<QWidget*>(QStringLiteral("digestSendLigne")))
            if (l->property("candidatId").toString() == id)
                return l;
        return nullptr;
    }
    // Accepts a null parent, so a lookup inside a row that is not shown gives null, and "<absent>"
    // through texte(), instead of crashing there.
    template<class W>
    static W* enfant(QWidget* dans, const char* nom)
    {
        return dans ? dans->findChild<W*>(QString::fromLatin1(nom)) : nullptr;
    }
    static QString texte(QWidget* dans, const char* nom)
    {
        auto* l = enfant<QLabel>(dans, nom);
        return l ? l->text() : QStringLiteral("<absent>");
    }

    // Guards both replies below: the test writes them while the server's handlers may be reading
    // them.
    std::mutex m_mutex;
    FakeFunctionsServer::Reply m_apercu =
        FakeFunctionsServer::Reply::ok(QVariantMap{{"candidats", dssCandidats()}, {"instantaneAge", 12}});
    // These counts are fixed whatever ids are sent. A snack saying "2 WhatsApp, 1 e-mail." after a
    // send to four clients thus shows that the figures come from the reply, not from the
    // selection.
    FakeFunctionsServer::Reply m_envoi =
        FakeFunctionsServer::Reply::ok(QVariantMap{{"whatsapp", 2}, {"email", 1}});
};

} // namespace

TEST_F(DigestSendScreenTest, ShowsEachCandidateWithTheTextThatWillGoOut)
{
    ui::DigestSendScreen* ecran = ouvrirCharge();
    EXPECT_EQ(donnees(0), (QVariantMap{{"envoyer", false}, {"tout", true}, {"frais", false}}));
    // Server order is kept, and the stray string between c2 and c3 leaves no row.
    EXPECT_EQ(lignes(ecran), (QStringList{"c1", "c2", "c3", "c4"}));
    EXPECT_EQ(texte(ecran, "digestSendIntro"),
              "4 client(s) ont quelque chose à recevoir aujourd'hui. Le texte affiché est celui qui partira, mot pour "
              "mot — aucun montant n'y figure jamais.");
    EXPECT_EQ(texte(ecran, "digestSendHorloge"),
              "Chiffres Dosra d'il y a 12 min — le nuage en haut à droite les rafraîchit (environ 45 s).");
    QStringList puces;
    for (const char* nom : {"digestSendPuce_tous", "digestSendPuce_jour", "digestSendPuce_silence", "digestSendPuce_jalon"})
        puces << enfant<QPushButton>(ecran, nom)->text();
    // The three kinds add up to 3 while "Tous" says 4: c4 is of kind "relais", which wears the
    // "Journée" badge but is not counted under that chip.
    EXPECT_EQ(puces, (QStringList{"Tous (4)", "🟢 Journée (1)", "🟠 Silencieux (1)", "🎉 Jalons (1)"}));
    EXPECT_TRUE(enfant<QPushButton>(ecran, "digestSendPuce_tous")->isChecked());

    QWidget* awa = ligne(ecran, "c1");
    EXPECT_EQ(enfant<ui::ElidedLabel>(awa, "digestSendNom")->text(), "Awa Sarl");
    EXPECT_EQ(texte(awa, "digestSendGenre"), "🟢 Journée");
    // Built from the phone with a leading plus, the e-mail, the number of extras (2) and the
    // dejaWa flag.
    EXPECT_EQ(enfant<ui::ElidedLabel>(awa, "digestSendDetails")->text(),
              "+243990000001 · awa@sarl.cd · +2 autre(s) numéro(s) · Envoyé par WhatsApp");
    EXPECT_EQ(enfant<QPushButton>(awa, "digestSendWhatsapp")->text(), "WhatsApp ✓");
    EXPECT_TRUE(enfant<QPushButton>(awa, "digestSendWhatsapp")->isEnabled()); // a tick does not disable
    QWidget* sansNom = ligne(ecran, "c2");
    // Without a name, the phone number takes its place as the title.
    EXPECT_EQ(enfant<ui::ElidedLabel>(sansNom, "digestSendNom")->text(), "+243810000002");
    EXPECT_EQ(texte(sansNom, "digestSendGenre"), "🟠 Silencieux");
    EXPECT_FALSE(enfant<QPushButton>(sansNom, "digestSendEmail")->isEnabled());
    QWidget* ben = ligne(ecran, "c3");
    // The e-mail value is displayed as received even though its button is disabled below.
    // whatsappPossible = false gives "numéro invalide", and dejaVu gives the last part.
    EXPECT_EQ(enfant<ui::ElidedLabel>(ben, "digestSendDetails")->text(),
              "electro-ben · numéro invalide · Déjà envoyé aujourd’hui");
    EXPECT_FALSE(enfant<QPushButton>(ben, "digestSendWhatsapp")->isEnabled());
    EXPECT_FALSE(enfant<QPushButton>(ben, "digestSendEmail")->isEnabled());
    EXPECT_EQ(texte(ligne(ecran, "c4"), "digestSendGenre"), "🟢 Journée");
    // With nothing selected, the send bar stays hidden.
    EXPECT_TRUE(enfant<QWidget>(ecran, "digestSendBarreEnvoi")->isHidden());
}

TEST_F(DigestSendScreenTest, AllAndNoneWorkOnTheFilteredSetAndTheSelectionOutlivesTheFilter)
{
    ui::DigestSendScreen* ecran = ouvrirCharge();
    auto* tout = enfant<QPushButton>(ecran, "digestSendTout");
    enfant<QPushButton>(ecran, "digestSendPuce_silence")->click();
    EXPECT_EQ(lignes(ecran), QStringList{"c2"});
    EXPECT_EQ(tout->text(), "Tout");
    tout->click();
    EXPECT_EQ(ecran->selection(), QStringList{"c2"});
    // The label turns to "Aucun" once every row shown is selected, even though three other clients
    // are not.
    EXPECT_EQ(tout->text(), "Aucun");

    // Another kind: the selection and its bar stay.
    enfant<QPushButton>(ecran, "digestSendPuce_jalon")->click();
    EXPECT_EQ(lignes(ecran), QStringList{"c3"});
    // c2 is still selected but hidden, and c3, the only row shown, is not. The button therefore
    // offers "Tout" again.
    EXPECT_EQ(tout->text(), "Tout");
    EXPECT_TRUE(enfant<QWidget>(ecran, "digestSendBarreEnvoi")->isVisible());
    EXPECT_EQ(texte(ecran, "digestSendCompte"), "1 sélectionné(s)");

    enfant<QPushButton>(ecran, "digestSendPuce_tous")->click();
    tout->click();
    // c2 keeps its first place from the earlier click; the missing ones are then appended in list
    // order, c1, c3, c4. Nothing is added twice.
    EXPECT_EQ(ecran->selection(), (QStringList{"c2", "c1", "c3", "c4"}));
    EXPECT_EQ(tout->text(), "Aucun");

    // The search narrows "Aucun" to what it shows.
    auto* recherche = ecran->findChild<ui::ZeryaSearchField*>("digestSendRecherche");
    // The spaces around the word and its capitals must not matter: this has to find "Awa Sarl".
    QTest::keyClicks(recherche->lineEdit(), "  AWA ");
    ASSERT_TRUE(test::waitUntil([&] { return lignes(ecran) == QStringList{"c1"}; }));
    EXPECT_EQ(tout->text(), "Aucun");
    tout->click();
    // Only c1 was shown, so only c1 leaves the selection; the hidden ones keep their order.
    EXPECT_EQ(ecran->selection(), (QStringList{"c2", "c3", "c4"}));

    // Selects the old query so that the typed word replaces it instead of being added to it.
    recherche->lineEdit()->selectAll();
    QTest::keyClicks(recherche->lineEdit(), "personne");
    ASSERT_TRUE(test::waitUntil([&] { return lignes(ecran).isEmpty(); }));
    EXPECT_EQ(texte(ecran, "digestSendVide"), "Aucun client ne correspond.");
    // With no row shown there is nothing to select or clear, yet the count still tells that three
    // hidden clients are selected.
    EXPECT_FALSE(tout->isEnabled());
    EXPECT_EQ(texte(ecran, "digestSendCompte"), "3 sélectionné(s)");

    // Ticking a row adds it at the end, unticking takes it out.
    // The cross empties the field and the query.
    auto* croix = recherche->findChild<QToolButton*>("zeryaSearchClear");
    ASSERT_NE(croix, nullptr);
    EXPECT_TRUE(croix->isVisible());
    croix->click();
    EXPECT_TRUE(recherche->text().isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return lignes(ecran).size() == 4; }));
    // The row is looked up again for each click, so the test does not depend on a row widget
    // surviving a redraw. Unticking leaves c2, c4; ticking again gives c2, c4, c3.
    enfant<QCheckBox>(ligne(ecran, "c3"), "digestSendCoche")->click();
    ASSERT_TRUE(test::waitUntil([&] { return ecran->selection() == QStringList{"c2", "c4"}; }));
    enfant<QCheckBox>(ligne(ecran, "c3"), "digestSendCoche")->click();
    ASSERT_TRUE(test::waitUntil([&] { return ecran->selection() == QStringList{"c2", "c4", "c3"}; }));
    EXPECT_TRUE(enfant<QCheckBox>(ligne(ecran, "c3"), "digestSendCoche")->isChecked());
    test::shootWidget(ecran, QStringLiteral("digest_send_screen"));
}

TEST_F(DigestSendScreenTest, ASendAsksFirstThenClearsTheSelectionAndReloads)
{
    ui::DigestSendScreen* ecran = ouvrirCharge();
    // c3 is selected before c1, the reverse of the list order, so the ids in the request can show
    // which order was used.
    enfant<QPushButton>(ecran, "digestSendPuce_jalon")->click();
    ecran->toutOuAucun();
    enfant<QPushButton>(ecran, "digestSendPuce_tous")->click();
    enfant<QCheckBox>(ligne(ecran, "c1"), "digestSendCoche")->click();
    ASSERT_TRUE(test::waitUntil([&] { return ecran->selection().size() == 2; }));

    // Shown or not, every selected client goes, in the order of selection.
    enfant<QPushButton>(ecran, "digestSendPuce_silence")->click();
    enfant<QPushButton>(ecran, "digestSendBarre_les_deux")->click();
    QDialog* dialog = test::SheetHost::shownDialog("digestSendConfirmationDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>("dialogTitle")->text(), "Envoyer à 2 client(s) ?");
    EXPECT_EQ(texte(dialog, "digestSendConfirmationText"),
              "Le message partira par WhatsApp ET par e-mail, tout de suite, vers de VRAIS clients. Les clients "
              "désabonnés sont exclus d'office — ce bouton ne peut pas les forcer.");
    repondre("digestSendConfirmation", false);
    test::drainEvents();
    EXPECT_EQ(fonctions.callCount("sendDosraDigest"), 0);

    enfant<QPushButton>(ecran, "digestSendBarre_les_deux")->click();
    repondre("digestSendConfirmation", true);
    // Waits for the reload's preview call and for the end of the send, because the request checks
    // below need both calls recorded.
    ASSERT_TRUE(test::waitUntil([&] { return fonctions.callCount("previewDosraDigest") == 2 && !ecran->envoi(); }));
    // The indexes run over both functions: 0 is the first load, 1 this send, 2 the reload. The
    // refused dialog left no entry.
    EXPECT_EQ(donnees(1), (QVariantMap{{"ids", QVariantList{"c3", "c1"}}, {"canal", "les_deux"}}));
    EXPECT_EQ(donnees(2), (QVariantMap{{"envoyer", false}, {"tout", true}, {"frais", false}}));
    EXPECT_EQ(snack(ui::SnackKind::Success), "2 WhatsApp, 1 e-mail.");
    EXPECT_TRUE(ecran->selection().isEmpty());
    EXPECT_EQ(ecran->genre(), "silence"); // a reload keeps the filter

    // One row's own button, with failures in the reply: orange.
    reponseEnvoi(FakeFunctionsServer::Reply::ok(QVariantMap{{"whatsapp", 0}, {"echecs", QVariantList{"x"}}}));
    // c2 can be reached because the "silence" filter survived the reload. The row's button sends
    // its own id although nothing is selected.
    enfant<QPushButton>(ligne(ecran, "c2"), "digestSendWhatsapp")->click();
    QDialog* un = test::SheetHost::shownDialog("digestSendConfirmationDialog");
    ASSERT_NE(un, nullptr);
    EXPECT_EQ(un->findChild<QLabel*>("dialogTitle")->text(), "Envoyer à 1 client(s) ?");
    repondre("digestSendConfirmation", true);
    ASSERT_TRUE(test::waitUntil([&] { return fonctions.callCount("previewDosraDigest") == 3 && !ecran->envoi(); }));
    EXPECT_EQ(donnees(3), (QVariantMap{{"ids", QVariantList{"c2"}}, {"canal", "whatsapp"}}));
    // The missing e-mail count reads as 0, and the single entry in echecs gives "1 échec(s)".
    EXPECT_EQ(snack(ui::SnackKind::Partial), "0 WhatsApp, 0 e-mail — 1 échec(s), voir le journal.");
}

TEST_F(DigestSendScreenTest, ARefusedSendKeepsTheSelectionAndReloadsNothing)
{
    reponseEnvoi(FakeFunctionsServer::Reply::error("PERMISSION_DENIED", "Envoi refusé.", 403));
    ui::DigestSendScreen* ecran = ouvrirCharge();
    ecran->toutOuAucun();
    enfant<QPushButton>(ecran, "digestSendBarre_email")->click();
    repondre("digestSendConfirmation", true);
    // Waits on the send's own count, since a refusal must not add a preview call to wait for.
    ASSERT_TRUE(test::waitUntil([&] { return fonctions.callCount("sendDosraDigest") == 1 && !ecran->envoi(); }));
    EXPECT_EQ(donnees(1).value("canal"), "email");
    EXPECT_EQ(snack(ui::SnackKind::Failure), "Envoi refusé.");
    // All four stay selected, so the user can try again without picking them anew.
    EXPECT_EQ(ecran->selection().size(), 4);
    EXPECT_EQ(fonctions.callCount("previewDosraDigest"), 1);
    // An empty list sends nothing and asks nothing.
    test::await(ecran->envoyer({}, QStringLiteral("whatsapp")));
    EXPECT_EQ(fonctions.callCount("sendDosraDigest"), 1);
}

TEST_F(DigestSendScreenTest, ASendThatEndsAfterTheScreenClosedStillSaysHowItWent)
{
    std::counting_semaphore<> reponse{0};
    // Runs on every way out, including a failed ASSERT, so the handler is not left waiting on the
    // semaphore. Declared after it, so it fires before the semaphore is destroyed.
    const auto liberer = qScopeGuard([&reponse] { reponse.release(); });
    // Takes the place of the handler registered by the fixture's constructor; this one holds the
    // reply until the test lets it go.
    fonctions.on("sendDosraDigest", [&reponse](const FakeFunctionsServer::Request&) {
        reponse.acquire();
        return FakeFunctionsServer::Reply::ok(QVariantMap{{"whatsapp", 2}, {"email", 1}});
    });
    ui::DigestSendScreen* ecran = ouvrirCharge();
    ecran->toutOuAucun();
    enfant<QPushButton>(ecran, "digestSendBarre_email")->click();
    repondre("digestSendConfirmation", true);
    // The request must have reached the server before the screen is deleted, otherwise the test
    // would not cover a send in progress.
    ASSERT_TRUE(test::waitUntil([&] { return fonctions.callCount("sendDosraDigest") == 1; }));
    delete ecran;
    reponse.release();
    ASSERT_TRUE(test::waitUntil([&] { return !snack(ui::SnackKind::Success).isEmpty(); }));
    EXPECT_EQ(snack(ui::SnackKind::Success), "2 WhatsApp, 1 e-mail.");
    EXPECT_EQ(fonctions.callCount("previewDosraDigest"), 1); // nothing reloads for a screen that is gone
}

TEST_F(DigestSendScreenTest, AFailedLoadOffersToTryAgainAndTheCloudIconAsksForFreshFigures)
{
    // Set before opening, because the screen starts its first load by itself.
    apercu(FakeFunctionsServer::Reply::error("UNAVAILABLE", "Dosra ne répond pas.", 503));
    ui::DigestSendScreen* ecran = ouvrir();
    ASSERT_TRUE(test::waitUntil([&] { return !ecran->chargement(); }));
    EXPECT_EQ(ecran->erreur(), "Dosra ne répond pas.");
    EXPECT_EQ(texte(ecran, "digestSendErreurTexte"), "Dosra ne répond pas.");

    // A reply without "candidats" reads as an empty list, not as an error. An age of 0 gives "à
    // l'instant" instead of a number of minutes.
    apercu(FakeFunctionsServer::Reply::ok(QVariantMap{{"instantaneAge", 0}}));
    enfant<QPushButton>(ecran, "digestSendReessayer")->click();
    // Waiting for the error to clear as well keeps the check from passing on the state left by the
    // first load.
    ASSERT_TRUE(test::waitUntil([&] { return !ecran->chargement() && ecran->erreur().isEmpty(); }));
    EXPECT_EQ(texte(ecran, "digestSendVide"),
              "Personne n'a de résumé à recevoir aujourd'hui. C'est normal en début de journée : le message se compose "
              "sur l'activité déjà enregistrée.");
    EXPECT_EQ(texte(ecran, "digestSendHorloge"), "Chiffres Dosra à l'instant.");
    test::shootWidget(ecran, QStringLiteral("digest_send_screen_vide"));

    enfant<QToolButton>(ecran, "digestSendInterroger")->click();
    // Checked right after the click, while the load is still running: the other reload button must
    // not start a second one.
    EXPECT_FALSE(enfant<QToolButton>(ecran, "digestSendRecomposer")->isEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return fonctions.callCount("previewDosraDigest") == 3 && !ecran->chargement(); }));
    // Nothing was sent here, so the indexes follow the preview calls: 0 failed, 1 was the retry, 2
    // is this one. Only the cloud icon is expected to ask for fresh figures; ordinary loads send
    // false.
    EXPECT_EQ(donnees(2).value("frais"), true);
}

TEST_F(DigestSendScreenTest, OnlyTheOperatorsAdministratorsLoadOrSend)
{
    for (const models::AppUser& u : {utilisateur(QStringLiteral("agent")),
                                     utilisateur(QStringLiteral("tenant_admin"), QStringLiteral("t1"))}) {
        ui::DigestSendScreen* ecran = ouvrir(u);
        EXPECT_EQ(texte(ecran, "digestSendRefus"), "Réservé aux administrateurs de la plateforme.");
        // Calls both entry points directly, so the refusal has to hold in the methods themselves
        // and not only in the missing buttons.
        test::await(ecran->charger(true));
        test::await(ecran->envoyer({QStringLiteral("c1")}, QStringLiteral("whatsapp")));
        test::drainEvents();
        delete ecran;
    }
    // Checked once after the loop, so it covers opening, loading and sending for both users.
    EXPECT_EQ(fonctions.requests().size(), 0);
}
