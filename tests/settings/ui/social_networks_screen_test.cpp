/*
 * Drives the real screen against a fake functions server and reads back what its cards, form and
 * snack bar show. Most tests script the server's answer first and then open the screen, because
 * opening as an administrator waits for the first load to end. Widgets are found by object name
 * and flattened into short strings, so one comparison covers both a status flag and its wording.
 * The server's call counts tell whether an action reached it or was stopped on the screen.
 */
#include "settings/ui/social_networks_screen.h"

#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

using namespace zerya;
using test::await;
using test::FakeFunctionsServer;
using test::waitUntil;
using ui::settings::SocialAccountForm;
using ui::settings::SocialNetwork;
using ui::settings::SocialNetworksScreen;

namespace {

class SocialNetworksScreenTest : public ::testing::Test {
protected:
    // This body runs before the members are destroyed, so the screen goes while the server it was
    // given still exists. The QPointer is null if no screen was made, and deleting null does
    // nothing.
    ~SocialNetworksScreenTest() override { delete screen.data(); }

    // Registering the same function again takes over from the earlier handler, which is how tests
    // change the answer between two loads. The list is captured by copy because the handler
    // outlives this call.
    void answerEtat(QVariantList comptes)
    {
        server.on("etatReseauSocial", [comptes](const FakeFunctionsServer::Request&) {
            return FakeFunctionsServer::Reply::ok(QVariantMap{{"comptes", comptes}});
        });
    }
    // A refused user's screen loads nothing, so only the administrator's is waited for. The
    // assertion returns from this helper alone: a load that never ends is reported, but the
    // calling test goes on.
    void open(bool admin = true)
    {
        SocialNetworksScreen::Deps deps;
        deps.admin = admin;
        deps.repository = data::SocialRepository(data::CallableClient(server.url(), nullptr));
        screen = new SocialNetworksScreen(std::move(deps));
        screen->show();
        if (admin) {
            ASSERT_TRUE(waitUntil([&] { return !screen->loading(); }));
        }
    }
    QWidget* card(const QString& key) const { return screen->findChild<QWidget*>("card:" + key); }
    static QString textOf(QWidget* parent, const QString& name)
    {
        auto* w = parent ? parent->findChild<QWidget*>(name) : nullptr;
        if (!w)
            return QStringLiteral("<none>");
        if (auto* b = qobject_cast<QPushButton*>(w))
            return b->text();
        auto* title = w->findChild<QLabel*>("statusTitle");
        auto* detail = w->findChild<QLabel*>("statusDetail");
        return (w->property("ok").toBool() ? "ok: " : "warn: ") + (title ? title->text() : QString()) +
               (detail ? " | " + detail->text() : QString());
    }
    // The form opens in a window of its own, so it is searched for below the visible top-level
    // widgets other than the screen. Returns null when the wait runs out, so callers must assert
    // on the result first.
    SocialAccountForm* openedForm()
    {
        SocialAccountForm* found = nullptr;
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!found && top != screen && top->isVisible())
                    found = top->findChild<SocialAccountForm*>();
            return found != nullptr;
        });
        return found;
    }

    FakeFunctionsServer server;
    QPointer<SocialNetworksScreen> screen;
};

QVariantMap compte(const QString& reseau, const QString& id, const QString& nom, bool vivant, bool abonnee,
                   const QString& raison = {})
{
    return {{"reseau", reseau}, {"compteId", id}, {"nom", nom}, {"vivant", vivant}, {"abonnee", abonnee},
            {"raison", raison}};
}

} // namespace

TEST_F(SocialNetworksScreenTest, OnlyForAdministrators)
{
    open(false);
    auto* notice = screen->findChild<QLabel*>("centredNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), QStringLiteral("Réservé à l'administrateur."));
    EXPECT_EQ(card("facebook"), nullptr);
    // Zero calls show that the refusal comes before any request, not that an answer was fetched
    // and hidden.
    EXPECT_EQ(server.callCount("etatReseauSocial"), 0);
}

TEST_F(SocialNetworksScreenTest, WithoutAccountsEveryAvailableNetworkWaitsToBeConnected)
{
    answerEtat({});
    open();
    for (const char* key : {"facebook", "instagram"}) {
        EXPECT_NE(card(key)->findChild<QWidget*>("pasBranche"), nullptr) << key;
        EXPECT_EQ(textOf(card(key), "brancherButton"), QStringLiteral("Brancher")) << key;
        EXPECT_EQ(card(key)->findChild<QWidget*>("debrancherButton"), nullptr) << key;
    }
    // This network has a card with a note but no way to connect, which keeps "not available yet"
    // apart from "not connected yet".
    QWidget* tiktok = card("tiktok");
    EXPECT_NE(tiktok->findChild<QLabel*>("bientot"), nullptr);
    EXPECT_TRUE(tiktok->findChild<QLabel*>("networkNote")->text().startsWith("TikTok utilise une autre interface"));
    EXPECT_EQ(tiktok->findChild<QWidget*>("brancherButton"), nullptr);
    EXPECT_EQ(tiktok->findChild<QWidget*>("tutorialButton"), nullptr);
}

TEST_F(SocialNetworksScreenTest, AccountStatesShowOnTheirCards)
{
    // The first entry has an empty name, so its id has to stand in: "4455" appears both as the
    // title and in the identifier.
    answerEtat({compte("facebook", "4455", "", true, true),
                compte("facebook", "9999", "Second", true, true), // a second page is never shown
                compte("instagram", "1788", "Boutique IG", false, false, "Session expirée")});
    open();
    QWidget* fb = card("facebook");
    EXPECT_EQ(textOf(fb, "tokenLine"), QStringLiteral("ok: 4455 | Identifiant 4455"));
    EXPECT_EQ(textOf(fb, "subscriptionLine"), QStringLiteral("ok: Abonnée aux commentaires"));
    EXPECT_NE(fb->findChild<QWidget*>("historyButton"), nullptr);
    EXPECT_EQ(textOf(fb, "brancherButton"), QStringLiteral("Remplacer le jeton"));

    test::shootWidget(screen.data(), QStringLiteral("social_networks_screen"));
    QWidget* ig = card("instagram");
    // The reason sent by the server is set into the middle of the sentence, between the
    // explanation and the advice.
    EXPECT_EQ(textOf(ig, "tokenLine"), QStringLiteral("warn: Boutique IG | Le jeton n'ouvre plus cette page — Session "
                                                      "expirée. Générez-en un nouveau et remplacez-le."));
    EXPECT_EQ(textOf(ig, "subscriptionLine"),
              QStringLiteral("warn: PAS abonnée : aucun commentaire n'arrivera | Rebranchez avec un jeton portant "
                             "l'autorisation pages_manage_metadata — c'est elle qui permet l'abonnement."));
    // With both flags false the history button is gone, while replacing the token and
    // disconnecting stay possible.
    EXPECT_EQ(ig->findChild<QWidget*>("historyButton"), nullptr);
    EXPECT_EQ(textOf(ig, "brancherButton"), QStringLiteral("Remplacer le jeton"));
    EXPECT_EQ(textOf(ig, "debrancherButton"), QStringLiteral("Débrancher"));
}

TEST_F(SocialNetworksScreenTest, AFailedLoadKeepsTheLastAccounts)
{
    // The first load has to succeed so that there is something to keep. The second one then fails,
    // and the card must still show the first answer, since a failed load is not the same as having
    // no accounts.
    answerEtat({compte("facebook", "4455", "Page", true, true)});
    open();
    server.on("etatReseauSocial", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::error("INTERNAL", QStringLiteral("Meta ne répond pas."), 500);
    });
    await(screen->charger());
    EXPECT_EQ(screen->error(), QStringLiteral("Meta ne répond pas."));
    EXPECT_EQ(textOf(card("facebook"), "tokenLine"), QStringLiteral("ok: Page | Identifiant 4455"));
}

TEST_F(SocialNetworksScreenTest, TheTokenFieldIsMaskedAndTakesAPastedToken)
{
    answerEtat({});
    open();
    // The pending call is kept and awaited after the sheet is rejected, so it has ended before the
    // fixture deletes the screen.
    auto opened = screen->formulaire(SocialNetwork::all().at(0), false);
    SocialAccountForm* form = openedForm();
    ASSERT_NE(form, nullptr);
    QLineEdit* token = form->tokenField();
    EXPECT_EQ(token->echoMode(), QLineEdit::Password);
    auto* reveal = token->findChild<QAction*>("toggleMask");
    ASSERT_NE(reveal, nullptr);
    reveal->trigger();
    EXPECT_EQ(token->echoMode(), QLineEdit::Normal);

    token->setText("kept");
    // A blank clipboard must not wipe a token that is already in the field.
    for (const char* blank : {"", "   "}) {
        QApplication::clipboard()->setText(blank);
        form->collerJeton();
        EXPECT_EQ(token->text(), "kept");
    }
    // The padding and the newline that often come with copied text are trimmed before the token
    // reaches the field.
    QApplication::clipboard()->setText("  EAAB-pasted \n");
    form->findChild<QPushButton*>("collerJetonButton")->click();
    EXPECT_EQ(token->text(), "EAAB-pasted");

    ui::ZeryaSheet::of(form)->reject();
    await(std::move(opened));
    EXPECT_EQ(server.callCount("etatReseauSocial"), 1); // closing changes nothing
}

// One form goes through three attempts: a missing token stopped locally, a refusal by the server,
// then a success. It stays open through the first two, so the same pointers remain usable; the
// third closes it and lets the awaited call end.
TEST_F(SocialNetworksScreenTest, ConnectingChecksTheFieldsKeepsRefusalsInTheFormAndReloadsOnSuccess)
{
    answerEtat({});
    open();
    auto opened = screen->formulaire(SocialNetwork::all().at(0), false);
    SocialAccountForm* form = openedForm();
    ASSERT_NE(form, nullptr);
    auto* id = form->findChild<QLineEdit*>("compteIdField");
    id->setText(" 4455 ");
    await(form->valider());
    EXPECT_EQ(form->error(), QStringLiteral("Les deux champs sont nécessaires."));
    EXPECT_EQ(server.callCount("connecterReseauSocial"), 0);

    server.on("connecterReseauSocial", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::error("INVALID_ARGUMENT",
                                                 QStringLiteral("Ce jeton n'ouvre pas cette page."), 400);
    });
    form->tokenField()->setText("EAAB");
    await(form->valider());
    EXPECT_EQ(form->error(), QStringLiteral("Ce jeton n'ouvre pas cette page."));
    EXPECT_FALSE(form->busy());
    // The spaces typed around the id are still there, so a failed attempt does not rewrite the
    // user's input.
    EXPECT_EQ(id->text(), " 4455 ");

    // Connecting can succeed while the subscription fails. The reply is still an ok one, so the
    // form closes and the snack bar reports a partial result with the reason.
    server.on("connecterReseauSocial", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::ok(QVariantMap{{"abonnee", false}, {"nom", "Ma page"},
                                                          {"abonnementRaison", "permission manquante"}});
    });
    // Has to be set before validating, because success triggers the reload that reads this answer.
    answerEtat({compte("facebook", "4455", "Ma page", true, false)});
    await(form->valider());
    await(std::move(opened));
    // The state request comes last, so the reload follows the connection. The total of 2 is one
    // load from opening and one from the success; the two failed attempts caused none.
    EXPECT_EQ(server.requests().constLast().function, "etatReseauSocial");
    EXPECT_EQ(server.callCount("etatReseauSocial"), 2);
    EXPECT_EQ(textOf(card("facebook"), "subscriptionLine").left(5), "warn:");
    auto* snack = ui::SnackBar::current(screen);
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->message(), QStringLiteral("« Ma page » branché, mais l'abonnement a échoué — permission manquante"));
    EXPECT_EQ(snack->kind(), ui::SnackKind::Partial);
}
