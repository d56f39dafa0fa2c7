/*
 * Walks the account deletion screen from the code request through the local code check to the
 * final confirmation, against a fake functions server. The screen's callbacks write "push", "back"
 * and "signOut" to a shared list, so the tests can check which ran and in what order. The handler
 * for the deletion can be held back by an atomic flag, which lets a test look at the screen, or
 * delete it, while the call is pending.
 */
#include "settings/ui/delete_account_screen.h"

#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <atomic>
#include <memory>
#include <thread>

using namespace zerya;
using test::await;
using test::FakeFunctionsServer;
using test::waitUntil;
using ui::settings::DeleteAccountScreen;
using Step = DeleteAccountScreen::Step;

namespace {

class DeleteAccountScreenTest : public ::testing::Test {
protected:
    // The flag is raised first so that a handler still spinning in holdDeletion() can finish
    // before the server member is destroyed. The QPointer is null if the test has already deleted
    // the screen, and deleting null does nothing.
    ~DeleteAccountScreenTest() override
    {
        release = true;
        delete screen.data();
    }

    // The callbacks hold their own reference to the event list and not the fixture or the screen,
    // so they can still record after the screen is deleted.
    void open()
    {
        DeleteAccountScreen::Deps deps;
        deps.repository = data::DataDeletionRepository(data::CallableClient(server.url(), nullptr));
        deps.userEmail = QStringLiteral("awa@exemple.cd");
        auto log = events;
        deps.detachPushToken = [log]() -> QCoro::Task<void> {
            *log << QStringLiteral("push");
            co_return;
        };
        deps.signOut = [log] { *log << QStringLiteral("signOut"); };
        deps.onBack = [log] { *log << QStringLiteral("back"); };
        screen = new DeleteAccountScreen(std::move(deps));
        screen->show();
    }
    template<class W>
    W* child(const QString& name) const
    {
        return screen->findChild<W*>(name);
    }
    void answerCode(QVariantMap reply)
    {
        server.on("requestDataDeletion",
                  [reply](const FakeFunctionsServer::Request&) { return FakeFunctionsServer::Reply::ok(reply); });
    }
    // The deletion waits until the test releases it.
    void holdDeletion(FakeFunctionsServer::Reply reply = FakeFunctionsServer::Reply::ok(QVariantMap{}))
    {
        // Runs off the test's thread, which is why the flag is atomic and why the test can go on
        // while this loop spins.
        server.on("confirmDataDeletion", [this, reply](const FakeFunctionsServer::Request&) {
            while (!release)
                std::this_thread::yield();
            return reply;
        });
    }
    // Goes through the real steps and leaves the confirmation word typed. It sets no reply for the
    // deletion itself, so a test calls holdDeletion() before deleteAccount().
    void reachFinalStep(const QString& code = QStringLiteral("123456"))
    {
        answerCode({{"expiresInMinutes", 10}, {"email", "a***@exemple.cd"}});
        open();
        await(screen->sendCode());
        child<QLineEdit>("codeField")->setText(code);
        screen->checkCodeLocally();
        ASSERT_EQ(screen->step(), Step::FinalConfirm);
        child<QLineEdit>("confirmationField")->setText("SUPPRIMER");
    }

    FakeFunctionsServer server;
    QPointer<DeleteAccountScreen> screen;
    std::shared_ptr<QStringList> events = std::make_shared<QStringList>();
    // True from the start, so held deletions answer at once unless a test lowers it first.
    std::atomic<bool> release{true};
};

} // namespace

TEST_F(DeleteAccountScreenTest, TheCodeRequestAnnouncesAddressAndValidity)
{
    // With an empty reply the validity falls back to 15 minutes and the address stays blank in the
    // sentence.
    const QList<QPair<QVariantMap, QString>> cases{
        {{}, QStringLiteral("Un code à 6 chiffres a été envoyé à . Il expire dans 15 minutes.")},
        {{{"expiresInMinutes", 10}, {"email", "a***@exemple.cd"}},
         QStringLiteral("Un code à 6 chiffres a été envoyé à a***@exemple.cd. Il expire dans 10 minutes.")}};
    for (const auto& [reply, sentence] : cases) {
        answerCode(reply);
        open();
        await(screen->sendCode());
        EXPECT_EQ(screen->step(), Step::Code);
        EXPECT_EQ(child<QLabel>("codeSentence")->text(), sentence);
        delete screen.data();
    }
}

TEST_F(DeleteAccountScreenTest, ARefusedRequestStaysOnTheFirstStep)
{
    server.on("requestDataDeletion", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::error("RESOURCE_EXHAUSTED", QStringLiteral("Trop de demandes."), 429);
    });
    open();
    await(screen->sendCode());
    EXPECT_EQ(screen->step(), Step::Explain);
    EXPECT_EQ(screen->error(), QStringLiteral("Trop de demandes."));
    // The screen must leave its busy state after a refusal, or the user could not ask again.
    EXPECT_FALSE(screen->busy());
}

TEST_F(DeleteAccountScreenTest, TheCodeIsCheckedLocallyAndSentOnlyWithTheDeletion)
{
    answerCode({});
    holdDeletion();
    open();
    await(screen->sendCode());
    // Five digits are one short: the step stays on the code and an error appears.
    child<QLineEdit>("codeField")->setText("12345");
    screen->checkCodeLocally();
    EXPECT_EQ(screen->step(), Step::Code);
    EXPECT_EQ(screen->error(), QStringLiteral("Le code comporte 6 chiffres."));
    child<QLineEdit>("codeField")->setText("123456");
    screen->checkCodeLocally();
    EXPECT_EQ(screen->step(), Step::FinalConfirm);
    // The error from the five-digit attempt has to go once the code passes.
    EXPECT_EQ(screen->error(), QString());
    // Passing the local check sends nothing; the code first travels with the deletion.
    EXPECT_EQ(server.callCount("confirmDataDeletion"), 0);
}

TEST_F(DeleteAccountScreenTest, TheDeleteButtonWantsTheWordAlone)
{
    reachFinalStep();
    auto* field = child<QLineEdit>("confirmationField");
    auto* button = child<QPushButton>("deleteButton");
    // Case and surrounding spaces are ignored, but any other extra character, such as the final
    // dot, keeps the button disabled.
    const QList<QPair<QString, bool>> cases{
        {"SUPPRIMER", true}, {"supprimer", true}, {"  Supprimer  ", true}, {"SUPPRIMER.", false}, {"", false}};
    for (const auto& [typed, enabled] : cases) {
        field->setText(typed);
        EXPECT_EQ(button->isEnabled(), enabled) << typed.toStdString();
    }
}

TEST_F(DeleteAccountScreenTest, ASuccessfulDeletionSignsOut)
{
    reachFinalStep();
    holdDeletion();
    await(screen->deleteAccount());
    // The deletion carries the code and nothing else.
    EXPECT_EQ(server.requests().constLast().data.toMap(), (QVariantMap{{"code", "123456"}}));
    // The order matters here: the push token is detached first, and the screen is left before the
    // sign-out.
    EXPECT_EQ(*events, (QStringList{"push", "back", "signOut"}));
    auto* snack = ui::SnackBar::current(screen);
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->message(), QStringLiteral("Vos données ont été supprimées."));
}

TEST_F(DeleteAccountScreenTest, ARefusedDeletionKeepsTheSession)
{
    reachFinalStep();
    holdDeletion(FakeFunctionsServer::Reply::error("INVALID_ARGUMENT", QStringLiteral("Code incorrect."), 400));
    await(screen->deleteAccount());
    EXPECT_EQ(screen->step(), Step::FinalConfirm);
    EXPECT_EQ(screen->error(), QStringLiteral("Code incorrect."));
    // None of the callbacks may run after a refusal, so the user stays signed in with the push
    // token attached.
    EXPECT_TRUE(events->isEmpty());
    child<QPushButton>("backToCodeButton")->click();
    EXPECT_EQ(screen->step(), Step::Code);
    // The typed code survives the way back, so it can be corrected instead of typed again.
    EXPECT_EQ(child<QLineEdit>("codeField")->text(), "123456");
}

TEST_F(DeleteAccountScreenTest, ButtonsWaitForAPendingCallAndTheSignOutOutlivesTheScreen)
{
    reachFinalStep();
    release = false;
    holdDeletion();
    // Not awaited yet: the task is kept so that the test can act while the call is pending.
    auto deletion = screen->deleteAccount();
    // The request must have reached the server before the screen goes, otherwise the test would
    // not cover a deletion already under way.
    ASSERT_TRUE(waitUntil([&] { return server.callCount("confirmDataDeletion") == 1; }));
    // The names span several steps, so buttons on pages that are not showing are checked too.
    for (const char* name : {"deleteButton", "backToCodeButton", "continueButton", "resendButton", "cancelButton"})
        EXPECT_FALSE(child<QPushButton>(name)->isEnabled()) << name;

    delete screen.data(); // the user left while the server was deleting
    // Released only now, so the answer cannot arrive while the screen still exists.
    release = true;
    await(std::move(deletion));
    // "back" is missing because there is no screen left to leave, while the token and the session
    // are still dealt with.
    EXPECT_EQ(*events, (QStringList{"push", "signOut"}));
}
