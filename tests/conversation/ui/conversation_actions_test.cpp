/*
 * Drives the block and delete actions from the click to their visible effects: the sheet that
 * opens, the queued or cloud edit, and the snack bar. Each action is a coroutine that may stop at
 * a question, so a test starts it, answers the sheet, and only then awaits the task. Blocking is
 * checked through the outbox of the local store, deletion through the calls recorded by the fake
 * cloud and the requests received by the loopback server. The fixture shares one host widget, one
 * controller and one conversation between these steps.
 */
#include "conversation/ui/conversation_actions.h"

#include "common/cloud/callable_client.h"
#include "common/cloud/network_service.h"
#include "common/db/connection.h"
#include "common/models/app_user.h"
#include "common/models/conversation.h"
#include "common/services/notification_service.h"
#include "conversation/ui/delete_client_dialog.h"
#include "inbox/state/chat_controller.h"
#include "store/daos/outbox_dao.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/fixtures/inbox_store.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zerya;
using test::await;
using test::FakeFunctionsServer;
using test::waitUntil;
using ui::ConversationActions;
using ui::SnackBar;
using ui::SnackKind;
using Reply = FakeFunctionsServer::Reply;

namespace {

const QString kClient = QStringLiteral("243822222");

// The inbox controller over the local store, the cloud edits recorded, and
// the client functions answered by a loopback server.
class ConversationActionsTest : public ::testing::Test, protected test::LocalInboxWorld, protected test::SheetHost {
protected:
    // The contact row is stored before the controller is built and selects it, so that the
    // blocking test can later see the selection disappear. The cloud watcher and the controller's
    // function calls are stubs; the client functions go through contacts() instead.
    ConversationActionsTest()
    {
        test::storeInboxRows(*db, {test::InboxRow{kClient, 10, QStringLiteral("Ben")}});
        state::ChatControllerServices s;
        s.isOnline = [] { return true; };
        s.network = &network;
        s.notifications = &notifications;
        s.watchCloudMessages = [](const QString&) {};
        s.callFunction = [](QString, QVariantMap) -> QCoro::Task<QVariantMap> { co_return QVariantMap{}; };
        chat = std::make_unique<state::ChatController>(repo, false, QStringLiteral("u1"), nullptr, s);
        chat->select(kClient);
        conversation.conversationId = kClient;
        conversation.contactName = QStringLiteral("Ben");
    }
    // Sheets are closed while the controller is still alive, and the controller goes before the
    // services whose addresses it was given.
    ~ConversationActionsTest() override
    {
        closeSheets();
        chat.reset();
    }

    using test::SheetHost::openedSheet;
    // Finds a sheet by its object name, for questions that have no dialog class of their own. It
    // searches the top-level windows and skips hidden sheets, so one closed earlier under the same
    // name is not returned. The result is null when none shows up in time.
    ui::ZeryaSheet* openedSheet(const QString& name)
    {
        ui::ZeryaSheet* found = nullptr;
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* sheet = qobject_cast<ui::ZeryaSheet*>(top);
                    sheet && sheet->isVisible() && sheet->objectName() == name)
                    found = sheet;
            return found != nullptr;
        });
        return found;
    }
    // Matches the exact label and returns null when there is none, so callers assert on it or rely
    // on the label being there.
    QPushButton* button(QWidget* in, const QString& text)
    {
        for (auto* b : in->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    // Waits for a bar to appear and returns null if none does. To check that no bar is shown, the
    // tests read SnackBar::current directly, which does not wait.
    SnackBar* snack()
    {
        SnackBar* bar = nullptr;
        waitUntil([&] { return (bar = SnackBar::current(&host)) != nullptr; });
        return bar;
    }
    // The block edits waiting in the outbox.
    QList<db::OutboxRow> queued()
    {
        QList<db::OutboxRow> out;
        // Reads the batch of tenant "t1", the same tenant that userOf gives its users, and leaves
        // out edits of other kinds.
        for (const auto& row : await(db->outboxDao().nextBatch(QStringLiteral("t1"))))
            if (row.kind == db::outbox_kind::setBlocked)
                out << row;
        return out;
    }
    static models::AppUser userOf(const QString& role)
    {
        return models::AppUser::fromMap(QStringLiteral("u1"), {{"role", role}, {"tenantId", "t1"}});
    }
    // Builds a repository aimed at the loopback server, so the counting and purging requests end
    // in the handlers that the test registered.
    data::ContactRepository contacts() const
    {
        return data::ContactRepository(data::CallableClient(server.url(), nullptr));
    }

    // Runs the deletion as an administrator up to the dialog, answers it with
    // the word typed and these choices (none: cancelled), and returns
    // whether the screen should go back.
    bool deleteAs(const models::AppUser& user, std::optional<ui::DeleteClientChoice> answer)
    {
        // The task is kept and awaited at the very end: it cannot finish before the dialog is
        // answered, so awaiting it here would never reach the answer.
        auto task = ConversationActions::supprimerClient(&host, *chat, &user, conversation, contacts());
        auto* dialog = openedSheet<ui::DeleteClientDialog>();
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return false;
        // The dialog loads first, and its fields are touched only once that is over. The purge box
        // is looked up after this wait too.
        EXPECT_TRUE(waitUntil([&] { return !dialog->loading(); }));
        if (!answer) {
            // Rejecting the enclosing sheet stands for a user who closes it; the task then still
            // has to finish and give its result.
            ui::ZeryaSheet::of(dialog)->reject();
        } else {
            // The purge box may be absent, so it is guarded, whereas the notify box, the word
            // field and the button are expected in every dialog.
            if (auto* purge = dialog->findChild<QCheckBox*>(QStringLiteral("deleteClientPurge")))
                purge->setChecked(answer->purgeDosra);
            dialog->findChild<QCheckBox*>(QStringLiteral("deleteClientNotify"))->setChecked(answer->notify);
            // The word is typed before the click, as Qt ignores click() on a disabled button.
            dialog->findChild<QLineEdit*>(QStringLiteral("deleteClientConfirm"))->setText(QStringLiteral("supprimer"));
            dialog->findChild<QPushButton*>(QStringLiteral("deleteClientConfirmButton"))->click();
        }
        return await(std::move(task));
    }

    // The controller holds pointers to the two services, so they are declared before it: members
    // are destroyed in reverse order, and the controller must not outlive them.
    services::NetworkService network;
    services::NotificationService notifications{nullptr, nullptr, {}};
    std::unique_ptr<state::ChatController> chat;
    models::Conversation conversation;
    FakeFunctionsServer server;
};

} // namespace

TEST_F(ConversationActionsTest, BlockingAsksFirstAndQueuesTheEdit)
{
    // Cancelled: nothing changes.
    auto cancelled = ConversationActions::bloquer(&host, *chat, conversation);
    ui::ZeryaSheet* question = openedSheet(QStringLiteral("blockContactDialog"));
    ASSERT_NE(question, nullptr);
    const QList<QLabel*> labels = question->findChildren<QLabel*>();
    const bool titled = std::any_of(labels.begin(), labels.end(),
                                    [](QLabel* l) { return l->text() == QStringLiteral("Bloquer Ben ?"); });
    EXPECT_TRUE(titled);
    ASSERT_NE(button(question, QStringLiteral("Annuler")), nullptr);
    button(question, QStringLiteral("Annuler"))->click();
    // Awaiting the task here makes the two checks below meaningful, because the action has run to
    // its end and can no longer queue an edit or show a bar.
    await(std::move(cancelled));
    EXPECT_TRUE(queued().isEmpty());
    EXPECT_EQ(SnackBar::current(&host), nullptr);

    // Confirmed: the contact leaves the inbox and the edit is queued.
    auto confirmed = ConversationActions::bloquer(&host, *chat, conversation);
    question = openedSheet(QStringLiteral("blockContactDialog"));
    ASSERT_NE(question, nullptr);
    button(question, QStringLiteral("Bloquer"))->click();
    await(std::move(confirmed));
    // Blocking the open contact also clears the selection that the constructor made.
    EXPECT_FALSE(chat->selectedId().has_value());
    const auto ops = queued();
    ASSERT_EQ(ops.size(), 1);
    EXPECT_EQ(ops[0].conversationId, kClient);
    // The payload is compared as raw text, so this depends on compact JSON with no space after the
    // colon.
    EXPECT_TRUE(ops[0].payloadJson.contains(QStringLiteral("\"blocked\":true"))) << ops[0].payloadJson.toStdString();
    SnackBar* bar = snack();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->message(), QStringLiteral("Contact bloqué 🚫"));
    EXPECT_EQ(bar->kind(), SnackKind::Info);
}

TEST_F(ConversationActionsTest, UnblockingGoesAtOnceAndFailuresAreShown)
{
    // The flag on the conversation passed in chooses the direction: already blocked means unblock,
    // which queues "blocked":false.
    conversation.blocked = true;
    await(ConversationActions::bloquer(&host, *chat, conversation)); // no question asked
    const auto ops = queued();
    ASSERT_EQ(ops.size(), 1);
    EXPECT_TRUE(ops[0].payloadJson.contains(QStringLiteral("\"blocked\":false")));
    ASSERT_NE(snack(), nullptr);
    EXPECT_EQ(snack()->message(), QStringLiteral("Contact débloqué ✅"));
    // Removes the success bar, otherwise snack() could return it below in place of the failure
    // bar.
    snack()->dismiss();

    // The local store refuses the write: the error is told, nothing is queued.
    auto dropQueue = [](db::Transaction& tx) { tx.execute(QStringLiteral("DROP TABLE outbox"), {}); };
    // Once the table is gone, writing the edit fails inside the store. queued() reads the same
    // table, so it cannot be used after this point.
    await(db->connection().transaction(std::move(dropQueue)));
    await(ConversationActions::bloquer(&host, *chat, conversation));
    SnackBar* bar = snack();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->kind(), SnackKind::Failure);
    EXPECT_TRUE(bar->message().startsWith(QStringLiteral("Action impossible : "))) << bar->message().toStdString();
    // The text must be longer than its prefix, which proves that a reason follows without fixing
    // the wording of the store's error.
    EXPECT_GT(bar->message().size(), QStringLiteral("Action impossible : ").size());
}

TEST_F(ConversationActionsTest, DeletionOutcomes)
{
    server.on("countClientData", [](const FakeFunctionsServer::Request&) {
        return Reply::ok(QVariantMap{{"idm", "77"}, {"messages", 3}});
    });
    // The reply repeats the requested notify flag for both channels. With notify false neither
    // channel is reported, and the expected message then loses its last sentence.
    server.on("purgeClientData", [](const FakeFunctionsServer::Request& r) {
        const bool notify = r.data.toMap().value("notify").toBool();
        return Reply::ok(QVariantMap{{"notified", QVariantMap{{"email", notify}, {"whatsapp", notify}}},
                                     {"dosra", QVariantMap{{"totalDeleted", 9}}}});
    });
    const models::AppUser admin = userOf(QStringLiteral("tenant_admin"));
    // The identifier carries spaces on purpose: the purge must still be offered and run for " 77
    // ".
    conversation.business.idmClient = QStringLiteral(" 77 ");

    struct Case {
        const char* name;
        std::optional<ui::DeleteClientChoice> answer;
        bool gone;
        int purges;
        QString snack;
    };
    // In each choice the first value is notify and the second is the purge. The last case, {true,
    // false}, therefore sends no purge request, deletes the conversation and does not mention the
    // client being told, even though notify was ticked.
    const QList<Case> cases = {
        {"dismissed", std::nullopt, false, 0, QString()},
        {"purge, client told", ui::DeleteClientChoice{true, true}, true, 1,
         QStringLiteral("Client supprimé — 9 enregistrement(s) effacé(s) dans Dosra. Le client a été prévenu.")},
        {"purge, client not told", ui::DeleteClientChoice{false, true}, true, 1,
         QStringLiteral("Client supprimé — 9 enregistrement(s) effacé(s) dans Dosra.")},
        {"conversation only", ui::DeleteClientChoice{true, false}, true, 0, QStringLiteral("Conversation supprimée.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case counts its own calls, so the recorded ones are cleared and the previous bar is
        // dismissed first. The two handlers are registered once before the loop and must survive
        // server.clear().
        fakeCloud->calls.clear();
        server.clear();
        if (SnackBar* old = SnackBar::current(&host))
            old->dismiss();
        // Lets pending events run, so that the dismissed bar and the closed sheet do not leak into
        // the next case.
        test::drainEvents();
        EXPECT_EQ(deleteAs(admin, c.answer), c.gone);
        EXPECT_EQ(server.callCount("purgeClientData"), c.purges);
        if (c.purges > 0) {
            EXPECT_EQ(server.requests().last().data.toMap().value("notify"), c.answer->notify);
        }
        EXPECT_EQ(fakeCloud->calls.contains(QStringLiteral("deleteConversation ") + kClient), c.gone);
        // An empty expected text means that no bar may be shown, so the bar is read without
        // waiting.
        if (c.snack.isEmpty()) {
            EXPECT_EQ(SnackBar::current(&host), nullptr);
            continue;
        }
        SnackBar* bar = snack();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->message(), c.snack);
        EXPECT_EQ(bar->kind(), SnackKind::Info);
    }
}

TEST_F(ConversationActionsTest, DeletionFailuresAreShownInRed)
{
    server.on("countClientData", [](const FakeFunctionsServer::Request&) { return Reply::ok(QVariantMap{{"idm", "77"}}); });
    // The purge is refused while the count still succeeds, so the dialog loads normally and the
    // failure comes only after the confirmation.
    server.on("purgeClientData", [](const FakeFunctionsServer::Request&) {
        return Reply::error("FAILED_PRECONDITION", "Le CRM est en maintenance.", 400);
    });
    const models::AppUser admin = userOf(QStringLiteral("tenant_admin"));
    conversation.business.idmClient = QStringLiteral("77");

    // The server's refusal is its own sentence; the conversation stays.
    EXPECT_FALSE(deleteAs(admin, ui::DeleteClientChoice{true, true}));
    SnackBar* bar = snack();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->kind(), SnackKind::Failure);
    EXPECT_EQ(bar->message(), QStringLiteral("Le CRM est en maintenance."));
    // Shows the order of the deletion: the purge comes first, and when it is refused the
    // conversation is not deleted from the cloud.
    EXPECT_FALSE(fakeCloud->calls.contains(QStringLiteral("deleteConversation ") + kClient));
    bar->dismiss();

    // Any other failure is prefixed.
    fakeCloud->failWith = QStringLiteral("serveur injoignable");
    // Without the purge the server's refusal cannot come into play, so the error can only be the
    // one set on the fake cloud.
    EXPECT_FALSE(deleteAs(admin, ui::DeleteClientChoice{false, false}));
    bar = snack();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->kind(), SnackKind::Failure);
    EXPECT_EQ(bar->message(), QStringLiteral("Suppression impossible : serveur injoignable"));
}

TEST_F(ConversationActionsTest, OnlyAdministratorsMayDeleteAClient)
{
    const struct {
        const char* role;
        bool may;
    } roles[] = {{"tenant_admin", true}, {"super_admin", true}, {"agent", false}, {"commercial", false},
                 {"technicien", false}};
    // The first two roles may delete and the other three may not; a missing user is checked after
    // the loop and is refused as well.
    for (const auto& r : roles) {
        const models::AppUser user = userOf(QString::fromLatin1(r.role));
        EXPECT_EQ(ConversationActions::mayDeleteClient(&user), r.may) << r.role;
    }
    EXPECT_FALSE(ConversationActions::mayDeleteClient(nullptr));

    // Called anyway: refused before any question, nothing erased.
    server.on("purgeClientData", [](const FakeFunctionsServer::Request&) { return Reply::ok(QVariantMap{}); });
    const models::AppUser agent = userOf(QStringLiteral("agent"));
    conversation.business.idmClient = QStringLiteral("77");
    // Awaited directly, with no dialog to answer: had a question been opened, nobody would reply
    // and the task would not finish.
    EXPECT_FALSE(await(ConversationActions::supprimerClient(&host, *chat, &agent, conversation, contacts())));
    SnackBar* bar = snack();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->kind(), SnackKind::Failure);
    EXPECT_EQ(bar->message(), QStringLiteral("Seul un administrateur peut supprimer un client."));
    // Counts all requests and not just purges, so even the counting call must not have been made.
    EXPECT_EQ(server.requests().size(), 0);
    EXPECT_FALSE(fakeCloud->calls.contains(QStringLiteral("deleteConversation ") + kClient));
}
