#include "store/drira_duda_repository.h"

#include "base/clock.h"
#include "common/db/connection.h"
#include "store/app_database.h"
#include "store/daos/message_dao.h"
#include "store/daos/outbox_dao.h"
#include "tests/support/stream_support.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <functional>

using namespace zerya;
using namespace zerya::data;
using models::Conversation;
using models::Message;
using test::await;

namespace {

// Stands for the cloud repository: records what reaches it.
class FakeCloud final : public CloudChatRepository {
public:
    QStringList calls;
    bool failDelete = false;
    // The three list reads return this list whole, without applying the query or the limit. It is
    // empty unless a test fills it.
    QList<Conversation> answer;

    QCoro::Task<void> sendMediaFile(QString c, std::optional<qint64>, std::optional<QString>, QString, QString,
                                    models::MessageType) override
    {
        calls << "sendMediaFile " + c;
        co_return;
    }
    QCoro::Task<void> sendMediaUrl(QString c, std::optional<QString>, std::optional<QString>, QString,
                                   std::optional<QString>, models::MessageType) override
    {
        calls << "sendMediaUrl " + c;
        co_return;
    }
    QCoro::Task<void> sendTemplate(QString c, QStringList, QString, QString, QStringList, QString, QString,
                                   QString) override
    {
        calls << "sendTemplate " + c;
        co_return;
    }
    QCoro::Task<void> sendInteractive(QString c, QString, QString, QString, QList<InteractiveOption>,
                                      std::optional<QString> header) override
    {
        // The header is spelled out as "none" when absent, which lets a test tell a missing header
        // from an empty one.
        calls << QStringLiteral("sendInteractive %1 header=%2").arg(c, header ? *header : "none");
        co_return;
    }
    QCoro::Task<void> sendContacts(QString c, QList<models::FicheContact> cards) override
    {
        calls << QStringLiteral("sendContacts %1 %2").arg(c).arg(cards.size());
        co_return;
    }
    QCoro::Task<void> sendAutoContent(QString c, models::AutoMessageContent content) override
    {
        calls << QStringLiteral("sendAutoContent %1 %2").arg(c, content.text);
        co_return;
    }
    QCoro::Task<void> sendTextAs(QString c, QString id, QString text, QDateTime, std::optional<bool>,
                                 std::optional<QString>, std::optional<QString>) override
    {
        calls << QStringLiteral("sendTextAs %1 %2 %3").arg(c, id, text);
        co_return;
    }
    QCoro::Task<void> markRead(QString c) override { return record(QStringLiteral("markRead ") + c); }
    QCoro::Task<void> markUnread(QString c) override { return record(QStringLiteral("markUnread ") + c); }
    QCoro::Task<void> renameContact(QString c, QString) override { return record(QStringLiteral("renameContact ") + c); }
    QCoro::Task<void> updateBusiness(QString c, models::ClientDetails) override
    {
        return record(QStringLiteral("updateBusiness ") + c);
    }
    QCoro::Task<void> updateCity(QString c, std::optional<QString>) override { return record(QStringLiteral("updateCity ") + c); }
    QCoro::Task<void> setWorker(QString c, bool) override { return record(QStringLiteral("setWorker ") + c); }
    QCoro::Task<void> setStage(QString c, std::optional<QString>, std::optional<QString>, std::optional<QString>) override
    {
        return record(QStringLiteral("setStage ") + c);
    }
    QCoro::Task<void> setBlocked(QString c, bool) override { return record(QStringLiteral("setBlocked ") + c); }
    // The text is taken by value because a coroutine keeps its parameters in its own frame; a
    // reference to the caller's temporary string could dangle once that caller has returned the
    // task.
    QCoro::Task<void> record(QString call)
    {
        calls << call;
        co_return;
    }
    Stream<models::ChipCounts> watchCounters() override { return counters.stream(); }
    // A test plays the cloud by adding values here; they reach whoever listens to the stream
    // returned by watchCounters.
    StreamController<models::ChipCounts> counters;
    QCoro::Task<void> sendLocation(QString c, QString, QString, double, double) override
    {
        calls << "sendLocation " + c;
        co_return;
    }
    QCoro::Task<void> annulerEnvoi(QString c, QString m) override
    {
        calls << "annulerEnvoi " + c + " " + m;
        co_return;
    }
    QCoro::Task<int> reprendreMediasEnAttente(int max) override
    {
        calls << QStringLiteral("reprendre %1").arg(max);
        co_return 2;
    }
    QCoro::Task<std::optional<QString>> migratePhone(QString c, models::ClientDetails, std::optional<QString>) override
    {
        calls << "migratePhone " + c;
        co_return QString("243999");
    }
    QCoro::Task<void> deleteConversation(QString c) override
    {
        // The call is recorded before the failure is raised, so a refused deletion still appears
        // in calls.
        calls << "deleteConversation " + c;
        if (failDelete)
            throw std::runtime_error("unavailable");
        co_return;
    }
    QCoro::Task<void> resendMessage(QString c, Message m) override
    {
        calls << "resendMessage " + c + " " + m.id;
        co_return;
    }
    QCoro::Task<QList<Conversation>> searchConversations(QString q, int limit) override
    {
        calls << QStringLiteral("search [%1] %2").arg(q).arg(limit);
        const auto copy = answer;
        co_return copy;
    }
    QCoro::Task<QList<Conversation>> listContacts(QString q, int limit) override
    {
        calls << QStringLiteral("listContacts [%1] %2").arg(q).arg(limit);
        const auto copy = answer;
        co_return copy;
    }
    QCoro::Task<QList<Conversation>> listContactsPage(std::optional<QString> after, int limit) override
    {
        calls << QStringLiteral("listContactsPage [%1] %2").arg(after.value_or("none")).arg(limit);
        const auto copy = answer;
        co_return copy;
    }
};

// Builds a conversation of tenant t1 with recognisable starting values: three unread messages and
// the id itself as phone number. Tests rely on them to see whether a change went through, for
// example unread 3 becoming 0, or phone "c1" becoming a run of digits.
db::ConversationsCompanion convCompanion(const QString& id, qint64 time, const QString& name)
{
    db::ConversationsCompanion c = db::ConversationsCompanion::insert(id, "t1", time);
    c.set(db::conversations::contactName, name);
    c.set(db::conversations::contactNameLower, name.toLower());
    c.set(db::conversations::phone, id);
    c.set(db::conversations::unreadCount, qint64(3));
    c.set(db::conversations::hasUnread, true);
    return c;
}

QVariantMap payloadOf(const db::OutboxRow& row)
{
    // Text that is not a JSON object gives an empty map here, so a damaged payload shows up as
    // missing keys and not as a parse error.
    return QJsonDocument::fromJson(row.payloadJson.toUtf8()).object().toVariantMap();
}

class RepositoryTest : public ::testing::Test {
protected:
    // Opens a new database file for every test and waits until it is ready before the repository
    // is built on it. The hooks capture this, so they may run only while the fixture lives.
    void SetUp() override
    {
        db = db::AppDatabase::open(dir.filePath("zerya.sqlite"));
        await(db->ready());
        ChatSyncHooks hooks;
        hooks.watchConversationMessages = [this](const QString& c, int limit) {
            watched << QStringLiteral("%1/%2").arg(c).arg(limit);
        };
        hooks.pokeOutbox = [this] { ++pokes; };
        hooks.fetchOlderConversations = [this](QDateTime, int count, std::optional<QStringList>) -> QCoro::Task<int> {
            // The count goes up before the failure is raised, so an attempt that throws is counted
            // too.
            ++olderFetches;
            if (olderFetchFails)
                throw std::runtime_error("hors ligne");
            co_return count;
        };
        hooks.traceMark = [this](const QString& step, const QString& detail) { marks << step + " | " + detail; };
        // The agent name is made of spaces on purpose, so that the fallback name is what ends up
        // on sent messages.
        repo = std::make_unique<DriraDudaRepository>("t1", db, cloud, "  ", hooks);
    }

    // In queueing order (times may tie on the virtual clock).
    QList<db::OutboxRow> outbox()
    {
        QList<db::OutboxRow> rows;
        for (const auto& r : await(db->connection().select("SELECT * FROM outbox ORDER BY rowid")))
            rows << db::OutboxRow::fromRow(r);
        return rows;
    }


    // Members are destroyed in reverse order: the repository goes before the cloud and the
    // database, and the temporary directory is removed last, after the fixture has let go of the
    // database file.
    QTemporaryDir dir;
    std::shared_ptr<db::AppDatabase> db;
    std::shared_ptr<FakeCloud> cloud = std::make_shared<FakeCloud>();
    std::unique_ptr<DriraDudaRepository> repo;
    QStringList watched, marks;
    int pokes = 0, olderFetches = 0;
    bool olderFetchFails = false;
};

} // namespace

TEST_F(RepositoryTest, SendTextWritesMessagePreviewAndOutboxUnderOneIdentifier)
{
    VirtualClock clock;
    ScopedClock scope(clock);
    await(db->conversationDao().upsertBatch("t1", {convCompanion("c1", 1, "Awa")}));
    await(repo->sendText("c1", "Bonjour", QString("wamid.x"), QString("Question ?"), false));
    // One millisecond separates the two texts, so their order does not hang on a tie. It is also
    // why the first payload is compared with nowMs() - 1.
    clock.advance(1);
    await(repo->sendText("c1", "Encore"));

    const auto ops = outbox();
    ASSERT_EQ(ops.size(), 2);
    EXPECT_EQ(pokes, 2);
    const QString id = ops[0].optimisticMessageId.value_or("");
    EXPECT_NE(id, ops[1].optimisticMessageId.value_or("")) << "two texts, two identifiers";
    EXPECT_EQ(ops[0].kind, "send_text");
    const QVariantMap payload = payloadOf(ops[0]);
    EXPECT_EQ(payload.value("text"), QVariant("Bonjour"));
    EXPECT_EQ(payload.value("clientAt").toLongLong(), clock.nowMs() - 1);
    EXPECT_EQ(payload.value("replyToFromMe"), QVariant(false));
    EXPECT_FALSE(payloadOf(ops[1]).contains("replyToWamid")) << "absent, not null, without a reply";

    const QList<Message> messages = test::firstValue(repo->watchMessages("c1", 80));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(watched, QStringList{"c1/80"});
    // The first operation's identifier is found on messages[0], so the list runs from oldest to
    // newest. The same identifier also fills wamid, as the next check shows.
    EXPECT_EQ(messages[0].id, id);
    EXPECT_EQ(messages[0].wamid, std::optional<QString>(id));
    EXPECT_EQ(messages[0].status, models::MessageStatus::Pending);
    EXPECT_EQ(messages[0].agentName, std::optional<QString>("Vous")) << "a blank agent name reads Vous";
    EXPECT_EQ(messages[0].replyToText, std::optional<QString>("Question ?"));

    const auto conversation = test::firstValue(repo->watchConversation("c1"));
    ASSERT_TRUE(conversation.has_value());
    // The preview follows the latest text and carries the fallback agent name, and sending has
    // cleared the three unread messages that the conversation started with.
    EXPECT_EQ(conversation->lastMessagePreview, "Vous : Encore");
    EXPECT_EQ(conversation->unreadCount, 0);
    EXPECT_TRUE(conversation->lastFromMe);

    // No local conversation: the message and its operation are still written.
    await(repo->sendText("absent", "Salut"));
    EXPECT_EQ(outbox().size(), 3);
    EXPECT_FALSE(test::firstValue(repo->watchConversation("absent")).has_value());
}

TEST_F(RepositoryTest, SendTextWritesAllOrNothing)
{
    // A broken outbox table makes the last step fail: the message must not
    // stay behind as "pending" forever.
    await(db->connection().execute("DROP TABLE outbox"));
    EXPECT_ANY_THROW(await(repo->sendText("c1", "Bonjour")));
    EXPECT_TRUE(test::firstValue(repo->watchMessages("c1", 10)).isEmpty());
    // The poke must come after the writes have succeeded; otherwise the outbox would be woken for
    // an operation that does not exist.
    EXPECT_EQ(pokes, 0);
}

TEST_F(RepositoryTest, LocalFirstChangesWriteAllOrNothing)
{
    await(db->conversationDao().upsertBatch("t1", {convCompanion("c1", 1, "Awa")}));
    // The outbox refuses the operation, after the conversation row was changed.
    await(db->connection().executeScript(
        "CREATE TEMP TRIGGER refuse_outbox BEFORE INSERT ON outbox BEGIN SELECT RAISE(ABORT, 'refus'); END;"));
    models::ClientDetails details;
    details.telWhatsapp = "+243 81-234-5678";
    details.entreprise = "Garage";
    // The changes are held as functions, not as tasks, so that each write starts inside the loop,
    // under its own trace name. They capture details by reference, so it has to outlive the loop.
    const std::pair<const char*, std::function<QCoro::Task<void>()>> changes[] = {
        {"markRead", [&] { return repo->markRead("c1"); }},
        {"markUnread", [&] { return repo->markUnread("c1"); }},
        {"renameContact", [&] { return repo->renameContact("c1", "Autre"); }},
        {"setStage", [&] { return repo->setStage("c1", QString("Gagné"), std::nullopt, std::nullopt); }},
        {"setWorker", [&] { return repo->setWorker("c1", true); }},
        {"updateCity", [&] { return repo->updateCity("c1", QString("Goma")); }},
        {"updateBusiness", [&] { return repo->updateBusiness("c1", details); }},
        {"setBlocked", [&] { return repo->setBlocked("c1", true); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        EXPECT_ANY_THROW(await(change()));
        // The dirty flag is read from the row through the DAO, while the other fields are read
        // through the repository. Because nothing may stick, the same starting values are expected
        // after every one of the changes.
        const auto row = test::firstValue(db->conversationDao().watchOne("t1", "c1"));
        ASSERT_TRUE(row.has_value());
        const Conversation c = *test::firstValue(repo->watchConversation("c1"));
        EXPECT_FALSE(row->localDirty);
        EXPECT_EQ(c.contactName, "Awa");
        EXPECT_EQ(c.unreadCount, 3);
        EXPECT_FALSE(c.stage.has_value());
        EXPECT_FALSE(c.isWorker);
        EXPECT_FALSE(c.city.has_value());
        // A surviving updateBusiness would have turned this into 243812345678, the digits of the
        // number given above.
        EXPECT_EQ(c.phone, "c1");
        EXPECT_FALSE(c.blocked);
    }
    EXPECT_TRUE(outbox().isEmpty());
    EXPECT_EQ(pokes, 0);
}

TEST_F(RepositoryTest, ResendOfAQueuedTextWritesAllOrNothing)
{
    await(repo->sendText("c1", "Bonjour"));
    const db::OutboxRow op = outbox().first();
    await(db->outboxDao().recordFailure("t1", op.localId, 8, QString("refus"), "failed"));
    await(db->messageDao().setLocalStatus("t1", "c1", *op.optimisticMessageId, "failed"));
    // The trigger is installed after recordFailure because that call updates the outbox row itself
    // and would be refused too. From here on the re-arming update fails, and the message status
    // must not move without it.
    await(db->connection().executeScript(
        "CREATE TEMP TRIGGER refuse_retry BEFORE UPDATE ON outbox BEGIN SELECT RAISE(ABORT, 'refus'); END;"));

    // The identifier is enough for a resend: it leads to the queued operation through its
    // optimistic message id.
    Message failed;
    failed.id = *op.optimisticMessageId;
    EXPECT_ANY_THROW(await(repo->resendMessage("c1", failed)));
    EXPECT_EQ(outbox().first().status, "failed");
    EXPECT_EQ(test::firstValue(repo->watchMessages("c1", 10)).first().status, models::MessageStatus::Failed)
        << "not pending without its operation";
    EXPECT_EQ(pokes, 1) << "only the first send poked";
}

TEST_F(RepositoryTest, ConversationChangesAndTheirPayloads)
{
    VirtualClock clock;
    ScopedClock scope(clock);
    await(db->conversationDao().upsertBatch("t1", {convCompanion("c1", 1, "Awa")}));

    await(repo->setStage("c1", QString("Perdu"), QString("Prix"), QString("   ")));
    auto c = *test::firstValue(repo->watchConversation("c1"));
    EXPECT_EQ(c.stage, std::optional<QString>("Perdu"));
    EXPECT_EQ(c.stageAt, std::optional<QDateTime>(clock.now().toLocalTime()));
    EXPECT_EQ(c.lostReason, std::optional<QString>("Prix"));
    EXPECT_FALSE(c.stageNote.has_value()) << "a note of spaces is not stored";
    EXPECT_EQ(payloadOf(outbox().last()).value("note"), QVariant("   ")) << "but is sent as given";

    // An empty stage clears the stage and, locally, the lost reason with it, even though a reason
    // is passed. The payload still carries "Prix", so the stored row and the queued operation
    // differ on purpose here.
    await(repo->setStage("c1", QString(""), QString("Prix"), QString("n")));
    c = *test::firstValue(repo->watchConversation("c1"));
    EXPECT_FALSE(c.stage.has_value());
    EXPECT_FALSE(c.lostReason.has_value());
    const QVariantMap cleared = payloadOf(outbox().last());
    // Presence is checked first because value() on a missing key also gives a null QVariant.
    // Together the two checks tell an explicit JSON null, which clears the stage, from a key that
    // was left out.
    EXPECT_TRUE(cleared.contains("stage"));
    EXPECT_TRUE(cleared.value("stage").isNull());
    EXPECT_EQ(cleared.value("lostReason"), QVariant("Prix"));

    // The city is trimmed before it is stored, so "  Goma " becomes "Goma". Text made only of
    // spaces counts as no city and is queued as null.
    await(repo->updateCity("c1", QString("  Goma ")));
    EXPECT_EQ(test::firstValue(repo->watchConversation("c1"))->city, std::optional<QString>("Goma"));
    await(repo->updateCity("c1", QString("   ")));
    EXPECT_FALSE(test::firstValue(repo->watchConversation("c1"))->city.has_value());
    EXPECT_TRUE(payloadOf(outbox().last()).value("city").isNull());

    models::ClientDetails short7;
    // Separators are dropped before counting: "123-45-67" has 7 digits and leaves the phone alone,
    // while "+243 81-234-5678" has 12 and replaces it.
    short7.telWhatsapp = "123-45-67";
    await(repo->updateBusiness("c1", short7));
    EXPECT_EQ(test::firstValue(repo->watchConversation("c1"))->phone, "c1") << "fewer than 8 digits: phone kept";
    models::ClientDetails full;
    full.telWhatsapp = "+243 81-234-5678";
    full.entreprise = "Garage Central";
    await(repo->updateBusiness("c1", full));
    c = *test::firstValue(repo->watchConversation("c1"));
    EXPECT_EQ(c.phone, "243812345678");
    EXPECT_EQ(c.business.entreprise, "Garage Central");

    await(repo->renameContact("c1", "Awa Diallo"));
    await(repo->markRead("c1"));
    // The order matters for the unread check below: reading brings the count from 3 to 0, and
    // marking unread then sets it to 1 without restoring the 3.
    await(repo->markUnread("c1"));
    await(repo->setWorker("c1", true));
    await(repo->setBlocked("c1", true));
    c = *test::firstValue(repo->watchConversation("c1"));
    EXPECT_EQ(c.contactName, "Awa Diallo");
    EXPECT_EQ(c.unreadCount, 1);
    EXPECT_TRUE(c.isWorker);
    EXPECT_TRUE(c.blocked);
    QStringList kinds;
    for (const auto& op : outbox())
        kinds << op.kind;
    // Eleven calls give eleven operations in call order. Repeated changes of one kind, such as the
    // two stages, are queued separately and not merged.
    EXPECT_EQ(kinds, (QStringList{"set_stage", "set_stage", "update_city", "update_city", "update_business",
                                  "update_business", "rename_contact", "mark_read", "mark_unread", "set_worker",
                                  "set_blocked"}));
    // Successful changes leave the row marked as locally dirty, the opposite of what the refused
    // changes leave behind.
    EXPECT_TRUE(test::firstValue(db->conversationDao().watchOne("t1", "c1"))->localDirty);
}

TEST_F(RepositoryTest, ResendReArmsTheQueuedTextOrAsksTheCloud)
{
    await(repo->sendText("c1", "Bonjour"));
    const db::OutboxRow op = outbox().first();
    await(db->outboxDao().recordFailure("t1", op.localId, 8, QString("refus"), "failed"));
    await(db->messageDao().setLocalStatus("t1", "c1", *op.optimisticMessageId, "failed"));

    Message failed;
    failed.id = *op.optimisticMessageId;
    // The operation had failed after 8 attempts. Resending puts the same row back to pending with
    // 0 attempts and no error, and the message follows it to pending.
    await(repo->resendMessage("c1", failed));
    const db::OutboxRow rearmed = outbox().first();
    EXPECT_EQ(rearmed.status, "pending");
    EXPECT_EQ(rearmed.attempts, 0);
    EXPECT_FALSE(rearmed.lastError.has_value());
    EXPECT_EQ(test::firstValue(repo->watchMessages("c1", 10)).first().status, models::MessageStatus::Pending);

    Message media;
    // No outbox operation carries this identifier, so the resend goes to the cloud. It is the sole
    // entry in calls, which also proves that the queued text above was handled locally.
    media.id = "media-1";
    await(repo->resendMessage("c1", media));
    EXPECT_EQ(cloud->calls, QStringList{"resendMessage c1 media-1"});
}

TEST_F(RepositoryTest, ReadsFallBackToTheCloudOnlyWhenTheyMust)
{
    // Sixty conversations, c00 to c59, have times 1000 to 1059 and names "Nom 00" to "Nom 59".
    // Zero padding makes the alphabetical order agree with the numeric one.
    QList<db::ConversationsCompanion> rows;
    for (int i = 0; i < 60; ++i)
        rows << convCompanion(QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0')), 1000 + i, QStringLiteral("Nom %1").arg(i, 2, 10, QLatin1Char('0')));
    await(db->conversationDao().upsertBatch("t1", rows));

    EXPECT_TRUE(await(repo->searchConversations("   ")).isEmpty());
    EXPECT_EQ(await(repo->searchConversations("nom 05")).size(), 1);
    EXPECT_TRUE(await(repo->searchConversations(" inconnu ")).isEmpty());
    // The single entry covers all three searches: blank text returns at once, "nom 05" is answered
    // by its local match, and only the search without a local result reaches the cloud.
    EXPECT_EQ(cloud->calls, QStringList{"search [ inconnu ] 30"}) << "the cloud gets the untrimmed text";

    cloud->calls.clear();
    // The 60 local contacts are cut to the default page size of 50.
    EXPECT_EQ(await(repo->listContacts("")).size(), 50);
    EXPECT_EQ(await(repo->listContactsPage(QString("zzz"))).size(), 0) << "past the end: no cloud call";
    EXPECT_TRUE(cloud->calls.isEmpty());

    // The bound is exclusive: 55 rows lie before 1055, more than a page of 50.
    EXPECT_EQ(await(repo->fetchOlder(QDateTime::fromMSecsSinceEpoch(1055))).size(), 50);
    EXPECT_EQ(olderFetches, 0) << "50 local rows: the cloud is not asked";
    olderFetchFails = true;
    // Only the rows from 1000 to 1009 lie before 1010, fewer than a page, so the cloud is asked.
    // Its failure is swallowed and the 10 local rows are returned all the same.
    EXPECT_EQ(await(repo->fetchOlder(QDateTime::fromMSecsSinceEpoch(1010))).size(), 10);
    EXPECT_EQ(olderFetches, 1);

    EXPECT_FALSE(test::firstValue(repo->watchConversations(50)).isEmpty());
    ASSERT_FALSE(marks.isEmpty());
    EXPECT_EQ(marks.first(), "Première liste de discussions | 50 fiches · base locale");
}

// With no local contact at all, both reads turn to the cloud with the default limit of 50. The
// absent cursor is passed on as absent, which the fake writes as "none".
TEST_F(RepositoryTest, EmptyLocalStoreAsksTheCloudForContacts)
{
    await(repo->listContacts(""));
    await(repo->listContactsPage(std::nullopt));
    EXPECT_EQ(cloud->calls, (QStringList{"listContacts [] 50", "listContactsPage [none] 50"}));
}

TEST_F(RepositoryTest, DeletionAndForwardedOperations)
{
    await(db->conversationDao().upsertBatch("t1", {convCompanion("c1", 1, "Awa")}));
    await(repo->sendText("c1", "Bonjour"));
    cloud->failDelete = true;
    // The cloud is asked before any local row is removed, so its failure must leave the
    // conversation in place and reach the caller.
    EXPECT_ANY_THROW(await(repo->deleteConversation("c1")));
    EXPECT_TRUE(test::firstValue(repo->watchConversation("c1")).has_value()) << "a failed cloud deletion keeps the local rows";
    cloud->failDelete = false;

    // Messages and conversation go together: a refused second step keeps both.
    await(db->connection().executeScript(
        "CREATE TEMP TRIGGER keep_conversation BEFORE DELETE ON conversations BEGIN SELECT RAISE(ABORT, 'refus'); END;"));
    EXPECT_ANY_THROW(await(repo->deleteConversation("c1")));
    EXPECT_TRUE(test::firstValue(repo->watchConversation("c1")).has_value());
    EXPECT_EQ(test::firstValue(repo->watchMessages("c1", 10)).size(), 1);
    // The trigger has to go before the next deletion, which is the one expected to succeed.
    await(db->connection().executeScript("DROP TRIGGER keep_conversation;"));

    await(repo->deleteConversation("c1"));
    EXPECT_FALSE(test::firstValue(repo->watchConversation("c1")).has_value());
    EXPECT_TRUE(test::firstValue(repo->watchMessages("c1", 10)).isEmpty());

    // The three deletion attempts have left entries in calls; clearing them lets the next
    // comparison cover the forwarded operations alone.
    cloud->calls.clear();
    await(repo->sendInteractive("c1", "Choisissez", "list", "Voir", {}));
    EXPECT_EQ(await(repo->reprendreMediasEnAttente()), 2);
    const QList<models::FicheContact> cards{{"Awa", {"+243 81"}, ""}};
    await(repo->sendContacts("c1", cards));
    models::AutoMessageContent reply;
    reply.text = QStringLiteral("Bonjour");
    await(repo->sendAutoContent("c1", reply));
    EXPECT_EQ(cloud->calls, (QStringList{"sendInteractive c1 header=none", "reprendre 20", "sendContacts c1 1",
                                         "sendAutoContent c1 Bonjour"}));

    std::optional<models::ChipCounts> counts;
    // The listener is attached before the value is added, so the check does not depend on the
    // stream replaying past values.
    Subscription sub = repo->watchCounters().listen([&](const models::ChipCounts& c) { counts = c; });
    cloud->counters.add(models::ChipCounts{QMap<QString, qint64>{{"total", 3}}, std::nullopt});
    ASSERT_TRUE(test::waitUntil([&] { return counts.has_value(); }));
    EXPECT_EQ(counts->shared->value("total"), 3);
}

TEST_F(RepositoryTest, AWriteFinishesAfterItsOwnerLetsGoOfTheRepository)
{
    await(db->conversationDao().upsertBatch("t1", {convCompanion("c1", 1, "Awa")}));
    // Tells whether the repository's hooks were already destroyed when the
    // write finished with them.
    struct Sentinel {
        bool* gone;
        ~Sentinel() { *gone = true; }
    };
    bool hooksGone = false;
    // Starts as true so that a poke that never runs also fails the check; only a call made while
    // the hooks are alive sets it to false.
    bool goneAtPoke = true;
    std::shared_ptr<Sentinel> sentinel(new Sentinel{&hooksGone});
    ChatSyncHooks hooks;
    hooks.pokeOutbox = [&, sentinel] {
        ++pokes;
        goneAtPoke = hooksGone;
    };
    // The sentinel must live only as long as the copies of the hook. Dropping this handle, and
    // later the test's own hooks, leaves the repository side as its sole owner.
    sentinel.reset();
    auto shared = std::make_shared<DriraDudaRepository>("t1", db, cloud, "Awa", hooks);
    hooks = {};
    auto write = shared->markRead("c1");
    // The last outside owner goes away here with the task still held by the test. The write has to
    // keep what it needs alive by itself, up to and including the poke.
    shared.reset(); // sign-out while the local write runs
    await(std::move(write));
    EXPECT_EQ(outbox().size(), 1);
    EXPECT_EQ(pokes, 1);
    EXPECT_FALSE(goneAtPoke);
    // Once the write is over nothing may hold the hooks any longer; a lasting reference, such as
    // an ownership cycle, would leave this false.
    EXPECT_TRUE(hooksGone);
}
