// The composer's flows over a real inbox controller reading the local store,
// its cloud sends recorded.

#include "conversation/state/composer_controller.h"

#include "base/guarded_await.h"
#include "common/cloud/network_service.h"
#include "common/services/notification_service.h"
#include "inbox/state/chat_controller.h"
#include "tests/fixtures/inbox_store.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QFuture>
#include <QPromise>
#include <QSignalSpy>

#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

using namespace zerya;
using conversation::ComposerController;
using test::await;
using test::waitUntil;

namespace {

// Gives each test a composer over a controller with one conversation selected. The composer's
// cloud functions are a single lambda steered by the members below: answer is returned, failure is
// thrown when not empty, and gate, when set, holds the reply back.
class ComposerControllerTest : public ::testing::Test, protected test::LocalInboxWorld {
protected:
    void SetUp() override
    {
        test::storeInboxRows(*db, {test::InboxRow{.id = "243810000001", .time = 100, .name = "Awa"}});
        state::ChatControllerServices s;
        s.isOnline = [] { return true; };
        s.network = &network;
        s.notifications = &notifications;
        s.watchCloudMessages = [](const QString&) {};
        s.callFunction = [](QString, QVariantMap) -> QCoro::Task<QVariantMap> { co_return QVariantMap{}; };
        chat = std::make_unique<state::ChatController>(repo, false, "u1", nullptr, s);
        chat->select("243810000001");
        composer = std::make_unique<ComposerController>(
            chat.get(), [this](QString name, QVariantMap args) -> QCoro::Task<QVariantMap> {
                // Recorded before the gate, so a test can wait on this list to know that the call
                // is out and still unanswered.
                called << name;
                lastArgs = args;
                if (gate) {
                    // Suspends the call until the test finishes the promise; with no gate the
                    // answer comes without waiting.
                    QFuture<void> opened = gate->future();
                    co_await opened;
                }
                if (!failure.isEmpty())
                    throw UserFacingError(failure);
                const auto copy = answer;
                co_return copy;
            });
    }
    void TearDown() override
    {
        // The composer was built on the controller's raw pointer, so it goes first.
        composer.reset();
        chat.reset();
    }

    services::NetworkService network;
    services::NotificationService notifications{nullptr, nullptr, {}};
    std::unique_ptr<state::ChatController> chat;
    std::unique_ptr<ComposerController> composer;
    QStringList called;
    QVariantMap lastArgs;
    QVariantMap answer;
    QString failure;
    // Null unless a test sets it. The promise has to be started by the test, and finishing it lets
    // the held call go on.
    std::shared_ptr<QPromise<void>> gate;
};

} // namespace

// Runs one suggestion per row and checks which of the two signals carries the result. A "texte"
// comes as a suggestion and a "raison" as a plain notice; an empty answer gives the default
// notice, and a thrown error gives a notice with its failure flag set.
TEST_F(ComposerControllerTest, ASuggestionComesAsTextOrAsANotice)
{
    QSignalSpy suggested(composer.get(), &ComposerController::suggested);
    QSignalSpy notices(composer.get(), &ComposerController::suggestionNotice);
    const struct {
        QVariantMap answer;
        QString failure;
        QString text;
        bool isNotice;
        bool isFailure;
    } cases[] = {
        {{{"texte", "Bonjour Awa"}}, {}, "Bonjour Awa", false, false},
        {{{"raison", "Pas assez de contexte."}}, {}, "Pas assez de contexte.", true, false},
        {{}, {}, "Aucune proposition.", true, false},
        {{}, "[IA] quota dépassé", "[IA] quota dépassé", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The spies and the recorded state outlive a round, so they are emptied or set anew before
        // each call.
        suggested.clear();
        notices.clear();
        answer = c.answer;
        failure = c.failure;
        await(composer->suggest("propose un rendez-vous"));
        // The conversation id comes from the controller's selection made in SetUp, not from the
        // caller.
        EXPECT_EQ(lastArgs, (QVariantMap{{"convId", "243810000001"}, {"consigne", "propose un rendez-vous"}}));
        EXPECT_FALSE(composer->suggesting());
        if (c.isNotice) {
            ASSERT_EQ(notices.count(), 1);
            EXPECT_EQ(notices.at(0).at(0).toString(), c.text);
            EXPECT_EQ(notices.at(0).at(1).toBool(), c.isFailure);
            EXPECT_EQ(suggested.count(), 0);
        } else {
            ASSERT_EQ(suggested.count(), 1);
            EXPECT_EQ(suggested.at(0).at(0).toString(), c.text);
        }
    }
    // With an empty instruction the key is left out of the arguments altogether, not sent with an
    // empty value.
    await(composer->suggest(QString()));
    EXPECT_FALSE(lastArgs.contains("consigne")) << "no instruction without text";
}

// Failures come back by two routes: sendQuickReply returns the message, with an empty string for
// success, while sendMedia reports it through the mediaFailed signal.
TEST_F(ComposerControllerTest, SendsTellTheirFailures)
{
    models::AutoMessageContent content;
    content.kind = models::AutoMessageKind::Buttons;
    content.text = "Votre choix ?";
    content.buttons = QStringList{"Oui", "Non"};
    fakeCloud->failWith = "Service indisponible";
    EXPECT_EQ(await(composer->sendQuickReply(content)), "Service indisponible");
    fakeCloud->failWith.clear();
    // Emptied so that the count below covers only the second, successful send and not the refused
    // one.
    fakeCloud->calls.clear();
    EXPECT_EQ(await(composer->sendQuickReply(content)), QString());
    EXPECT_EQ(fakeCloud->calls.filter("sendAutoContent"), QStringList{"sendAutoContent 243810000001"});

    QSignalSpy failed(composer.get(), &ComposerController::mediaFailed);
    QFile photo(dir.filePath("photo.jpg"));
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    photo.write("jpeg");
    // Closing writes out the buffered bytes, so the file is complete on disk before it is sent by
    // its name.
    photo.close();
    fakeCloud->failWith = "Service indisponible";
    await(composer->sendMedia(photo.fileName(), models::MessageType::Image, "image/jpeg"));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), "Service indisponible");
}

// Destroys the composer between the call and its answer. The waiting coroutine must then end with
// OwnerGone, which is how the caller learns that there is nothing left to handle.
TEST_F(ComposerControllerTest, DestroyedWhileASuggestionIsOutItTellsNothing)
{
    gate = std::make_shared<QPromise<void>>();
    gate->start();
    answer = {{"texte", "Bonjour Awa"}};
    bool gone = false;
    // The lambda is kept in a variable because its coroutine reaches the captures through it, and
    // would lose them if the lambda went away at the first suspension.
    auto watch = [&]() -> QCoro::Task<void> {
        try {
            co_await composer->suggest(QString());
        } catch (const OwnerGone&) {
            gone = true;
        }
    };
    QCoro::Task<void> running = watch();
    // Waits until the call has really reached the gate; destroying the composer earlier would test
    // another moment.
    ASSERT_TRUE(waitUntil([&] { return !called.isEmpty(); }));
    composer.reset();
    // The answer arrives only now, after its owner is gone.
    gate->finish();
    EXPECT_TRUE(waitUntil([&] { return gone; }));
}

// The cards take no conversation id from the caller; the recorded call shows that they go to the
// one selected in SetUp. As with quick replies, an empty string stands for success.
TEST_F(ComposerControllerTest, ContactCardsGoToTheOpenConversationAndTellTheirFailure)
{
    models::FicheContact card;
    card.nom = "Amani";
    fakeCloud->failWith = "Service indisponible";
    EXPECT_EQ(await(composer->sendContacts({card})), "Service indisponible");
    fakeCloud->failWith.clear();
    fakeCloud->calls.clear();
    EXPECT_EQ(await(composer->sendContacts({card})), QString());
    EXPECT_EQ(fakeCloud->calls.filter("sendContacts"), QStringList{"sendContacts 243810000001"});

    // Without the inbox controller nothing goes and nothing is said.
    fakeCloud->calls.clear();
    // From here an empty result no longer proves a send, so the list of cloud calls is checked as
    // well.
    chat.reset();
    EXPECT_EQ(await(composer->sendContacts({card})), QString());
    EXPECT_TRUE(fakeCloud->calls.isEmpty());
}

namespace {

// A composer whose staff read is counted and answers as told.
struct StaffReading {
    int reads = 0;
    QString tenant;
    bool fails = false;
    QList<models::Travailleur> staff;

    ComposerController::FetchStaff fetch()
    {
        // The function keeps a pointer to this object, which therefore has to outlive the
        // controller it is given to.
        return [this](QString tenantId) -> QCoro::Task<QList<models::Travailleur>> {
            // Counted before the failure is thrown, so a refused read counts as one too.
            ++reads;
            tenant = tenantId;
            if (fails)
                throw UserFacingError("lecture refusée");
            const auto copy = staff;
            co_return copy;
        };
    }
};

} // namespace

// The first loadStaff() settles the matter for good, whether it reads, is refused or has no
// workspace to ask about. Each row gives the number of reads expected and the number of workers
// kept.
TEST_F(ComposerControllerTest, TheStaffIsReadOnceWhateverItsOutcome)
{
    models::Travailleur amani;
    amani.id = "w1";
    amani.nom = "Amani";
    const struct {
        const char* name;
        QString tenant;
        bool fails;
        int reads;
        int kept;
    } cases[] = {
        {"read", "t1", false, 1, 1},
        {"refused: left empty", "t1", true, 1, 0},
        {"no workspace: nothing asked", "", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the controller, so it is destroyed after it.
        StaffReading reading;
        reading.fails = c.fails;
        reading.staff = {amani};
        ComposerController staffed(chat.get(), {}, reading.fetch());
        EXPECT_FALSE(staffed.staffLoadStarted());
        await(staffed.loadStaff(c.tenant));
        // Counts as started even when the workspace is empty and no read was made.
        EXPECT_TRUE(staffed.staffLoadStarted());
        EXPECT_EQ(reading.reads, c.reads);
        // With no workspace the recorded id was never set; a null QString compares equal to the
        // empty one of that row.
        EXPECT_EQ(reading.tenant, c.tenant);
        EXPECT_EQ(staffed.staff().size(), c.kept);

        // Never read again, even once it worked or for another workspace.
        reading.fails = false;
        // This read would succeed if it were made: in the refused row it would take the reads from
        // 1 to 2 and the staff from 0 to 1.
        await(staffed.loadStaff("t2"));
        EXPECT_EQ(reading.reads, c.reads);
        EXPECT_EQ(staffed.staff().size(), c.kept);
    }
}
