// The menu's reads and writes on the open conversation of SendingWorld, the
// workspace's data on the embedded backend; what it tells is recorded.

#include "conversation/state/conversation_menu_controller.h"

#include "base/errors.h"
#include "inbox/state/chat_controller.h"
#include "store/daos/outbox_dao.h"
#include "sync/data/collaboration_repository.h"
#include "tests/conversation/sending_world.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zerya;
using conversation::ConversationMenuController;
using conversation::MenuNotice;
using test::await;

namespace {

// Keeps the notices in told and reads the effects of the menu back from the cloud documents or the
// local outbox. Controllers are made on demand, so a test can change the conversation, drop the
// inbox or leave the user out beforehand.
class ConversationMenuControllerTest : public ::testing::Test, protected test::SendingWorld {
protected:
    ConversationMenuControllerTest()
    {
        conversation.conversationId = kConversation;
        conversation.contactName = QStringLiteral("Ben");
    }

    // A controller of one chosen entry, as the menu makes it.
    std::unique_ptr<ConversationMenuController> controller(bool signedIn = true)
    {
        ConversationMenuController::Deps deps;
        deps.chat = chat.get();
        if (signedIn)
            deps.user = models::AppUser::fromMap(
                QStringLiteral("u1"), {{"role", "agent"}, {"tenantId", "t1"}, {"displayName", "Awa"}});
        deps.documents = cloud.documents();
        // Local copies let the lambda hold the store and documents by value instead of reaching
        // back into the fixture.
        auto documents = cloud.documents();
        auto local = db;
        deps.collaboration = [documents, local](const QString& tenantId) {
            return data::CollaborationRepository(tenantId, documents, local);
        };
        // Notices pile up in the order they are told; tests with several steps clear the list
        // between them.
        deps.tell = [this](const MenuNotice& notice) { told << notice; };
        return std::make_unique<ConversationMenuController>(std::move(deps), conversation);
    }

    QVariantMap cloudConversation()
    {
        // Read from the server, so the checks see what was written there and not a local state.
        return await(cloud.documents()->getDocument(QStringLiteral("tenants/t1/conversations/") + kConversation,
                                                    cloud::Source::Server))
            .data;
    }
    int reportsWritten()
    {
        cloud::QuerySpec query;
        query.collectionPath = QStringLiteral("tenants/t1/reports");
        return int(await(cloud.documents()->runQuery(query, cloud::Source::Server)).docs.size());
    }
    int queuedBlocks()
    {
        // Counts only the block requests in the next outbox batch of t1; rows of other kinds are
        // passed over.
        int n = 0;
        for (const auto& row : await(db->outboxDao().nextBatch(QStringLiteral("t1"))))
            n += row.kind == db::outbox_kind::setBlocked ? 1 : 0;
        return n;
    }

    models::Conversation conversation;
    QList<MenuNotice> told;
};

// The expected form of a plain notice. A duration of 0 is what the menu gives when it sets none of
// its own.
MenuNotice infoNotice(const char* text, int ms = 0)
{
    return {QString::fromUtf8(text), MenuNotice::Kind::Info, ms, false};
}

} // namespace

// Assigns with only a uid, yet the written document and the notice both carry the member's name,
// found in the team that the same controller loaded before. Passing no uid takes the assignment
// away.
TEST_F(ConversationMenuControllerTest, TheAssignmentGoesToAMemberOfTheTeamReadBefore)
{
    cloud.createUser(QStringLiteral("agent"));
    auto menu = controller();
    const QList<data::TeamMember> team = await(menu->loadTeam());
    ASSERT_FALSE(team.isEmpty());
    const data::TeamMember member = team.last();

    await(menu->assign(member.uid));
    QVariantMap written = cloudConversation();
    EXPECT_EQ(written.value("assignedTo"), member.uid);
    EXPECT_EQ(written.value("assignedToName"), member.name);
    EXPECT_EQ(told, (QList<MenuNotice>{{QStringLiteral("Assignée à ") + member.name + QStringLiteral("."),
                                        MenuNotice::Kind::Info, 0, false}}));
    told.clear();

    await(menu->assign(std::nullopt));
    written = cloudConversation();
    // Holds for a stored null as well as for a field that is no longer there.
    EXPECT_TRUE(written.value("assignedTo").isNull());
    EXPECT_EQ(told, QList<MenuNotice>{infoNotice("Assignation retirée.", 4000)});
}

// Walks through the four follow-up keys on one conversation; the first three leave followUpActive
// true and the last sets it to false. Every step has its own notice.
TEST_F(ConversationMenuControllerTest, EachFollowUpStepIsWrittenThenTold)
{
    const struct {
        const char* key;
        bool active;
        const char* said;
    } cases[] = {
        {"followup_start", true, "Relance programmée (J+1) 🔔"},
        {"followup_snooze", true, "Relance reportée à demain ⏰"},
        {"followup_done", true, "Relance suivante programmée ✅"},
        {"followup_stop", false, "Relances arrêtées."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        told.clear();
        // The temporary controller lives until the end of the full expression, so it is still
        // there while await() runs the flow.
        await(controller()->followUp(QString::fromLatin1(c.key)));
        EXPECT_EQ(cloudConversation().value("followUpActive"), c.active);
        EXPECT_EQ(told, QList<MenuNotice>{infoNotice(c.said)});
    }

    // A refused write reaches the caller, and nothing is said.
    told.clear();
    // The refusal covers the whole collection and stays in force until it is cleared below.
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/conversations"));
    // Unlike the status, mute and report flows, followUp() lets the error out and leaves the
    // telling to its caller.
    EXPECT_ANY_THROW(await(controller()->followUp(QStringLiteral("followup_start"))));
    cloud.faults()->clear();
    EXPECT_TRUE(told.isEmpty());
}

// These flows catch their own errors: nothing is thrown, and one failure notice gives the flow's
// lead followed by the reason. The report row also asks for a block, which must not be queued once
// the report itself is refused.
TEST_F(ConversationMenuControllerTest, RefusedWritesAreToldUnderTheirOwnLead)
{
    using Flow = std::function<QCoro::Task<void>(ConversationMenuController&)>;
    const struct {
        const char* name;
        const char* refused; // the collection the backend refuses
        Flow flow;
        const char* lead;
    } cases[] = {
        {"the AI's voice", "tenants/t1/conversations", [](auto& m) { return m.toggleAiMute(); },
         "Changement impossible : "},
        {"the status", "tenants/t1/conversations", [](auto& m) { return m.setStatus("pending", "En attente"); },
         "Changement de statut impossible : "},
        {"the report", "tenants/t1/reports", [](auto& m) { return m.report("Spam", "", true); },
         "Signalement non transmis : "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        // Compared with the count after the flow instead of with zero, so rows already queued do
        // not matter.
        const int blocks = queuedBlocks();
        cloud.faults()->refuse(QStringLiteral("permission-denied"), QString::fromLatin1(c.refused));
        auto menu = controller();
        await(c.flow(*menu));
        // Lifted in each round, so the next row meets only the refusal it names.
        cloud.faults()->clear();
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told[0].kind, MenuNotice::Kind::Failure);
        EXPECT_TRUE(told[0].text.startsWith(QString::fromUtf8(c.lead))) << told[0].text.toStdString();
        EXPECT_GT(told[0].text.size(), QString::fromUtf8(c.lead).size()) << "the reason follows";
        EXPECT_EQ(queuedBlocks(), blocks) << "a failed report blocks nothing";
    }
}

// A report with a block has two parts that can end differently. Here the report is written and
// told as sent, then the block fails because the inbox controller is gone, and that gives a second
// notice.
TEST_F(ConversationMenuControllerTest, AReportBlocksOnlyWhileTheInboxIsOpen)
{
    auto menu = controller();
    // Dropped after the menu was made, so the menu has to notice that its controller no longer
    // exists.
    chat.reset();
    await(menu->report(QStringLiteral("Spam"), QString(), true));
    EXPECT_EQ(reportsWritten(), 1);
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told[0], infoNotice("Signalement transmis à votre administrateur ✅", 3000));
    EXPECT_EQ(told[1].kind, MenuNotice::Kind::Failure);
    // The expected reason goes through failureText() as well, so the test depends on the lead and
    // the message but not on how errors are worded around them.
    EXPECT_EQ(told[1].text,
              QStringLiteral("Signalement non transmis : ") + failureText(std::make_exception_ptr(UserFacingError(
                                                                   QStringLiteral("la boîte de réception n'est plus ouverte")))));
}

// With no user, all three flows end without throwing and leave neither fields nor a report behind;
// report and follow-up also say nothing.
TEST_F(ConversationMenuControllerTest, WithNobodySignedInNothingIsWritten)
{
    // Starting from not muted, the toggle goes towards muting, which decides the wording expected
    // at the end.
    conversation.aiMuted = false;
    auto menu = controller(false);
    await(menu->toggleAiMute());
    await(menu->report(QStringLiteral("Spam"), QString(), true));
    await(menu->followUp(QStringLiteral("followup_start")));
    EXPECT_FALSE(cloudConversation().contains("aiMuted"));
    EXPECT_FALSE(cloudConversation().contains("followUpActive"));
    EXPECT_EQ(reportsWritten(), 0);
    // The AI's voice is told as changed all the same.
    EXPECT_EQ(told, QList<MenuNotice>{infoNotice(
                        "L'IA ne répondra plus à ce client. Elle reprendra quand vous le lui rendrez.")});
}

// The way back and the notice are recorded in one list, so their order is checked and not just
// their presence.
TEST_F(ConversationMenuControllerTest, UnreadGoesBackAndSaysSoBeforeTheMarkIsWritten)
{
    // The open inbox has to come first, as the second round drops the controller for good.
    for (const bool inbox : {true, false}) {
        SCOPED_TRACE(inbox ? "inbox open" : "inbox gone");
        if (!inbox)
            chat.reset();
        else
            chat->select(kConversation);
        QStringList seen;
        ConversationMenuController::Deps deps;
        deps.chat = chat.get();
        deps.tell = [&seen](const MenuNotice& n) { seen << n.text + QString::number(n.durationMs); };
        ConversationMenuController menu(std::move(deps), conversation);
        QCoro::Task<void> marking = menu.markUnread([&seen] { seen << QStringLiteral("back"); });
        // Checked before the task is awaited: both entries must be there by the time markUnread()
        // first suspends or returns.
        EXPECT_EQ(seen, (QStringList{"back", "Marquée comme non lue.2000"}));
        await(std::move(marking));
        if (inbox) {
            // Marking as unread also clears the selection.
            EXPECT_FALSE(chat->selectedId().has_value());
        }
    }
}
