/*
 * Turns string maps like those of a push message into rows of the local database, then checks the
 * conversation and message that result. The fixture tests start from the map push() builds, change
 * a few keys, write it through ingest() or the background handler, and read the rows back through
 * the DAOs. Tenant "t1" and conversation "243810000001" are the shared defaults of the map, the
 * seeded row and the readers, so they must change together. The preview test needs no database and
 * calls the text rule directly.
 */
#include "tests/common/db/db_fixture.h"

#include "base/clock.h"
#include "common/db/connection.h"
#include "common/services/notification_service.h"
#include "store/daos/conversation_dao.h"
#include "store/daos/message_dao.h"
#include "sync/push_ingestion.h"
#include "tests/support/stream_support.h"

using namespace zerya;
using namespace zerya::db;
using zerya::sync::ingestPushMessage;
using test::await;

namespace {

class PushIngestionTest : public test::DbTest {
protected:
    // Entries in extra replace or add keys, and a null value removes its key. An empty string is a
    // value and stays in the map, so a test can tell an empty tenantId from a missing one.
    static QVariantMap push(QVariantMap extra = {})
    {
        QVariantMap m{{"type", "message"},     {"tenantId", "t1"},           {"conversationId", "243810000001"},
                      {"messageId", "wamid.A"}, {"timestampMs", "1767603600000"}, {"text", "Bonjour"}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it) {
            if (it.value().isNull())
                m.remove(it.key());
            else
                m.insert(it.key(), it.value());
        }
        return m;
    }

    // Waits for the write to end, so the rows can be read on the next line.
    void ingest(const QVariantMap& data) { await(ingestPushMessage(db, data)); }

    std::optional<ConversationRow> conversation(const QString& id = "243810000001")
    {
        return test::firstValue(db->conversationDao().watchOne("t1", id));
    }

    QList<MessageRow> messages(const QString& conversationId = "243810000001")
    {
        return test::firstValue(db->messageDao().watchForConversation("t1", conversationId, 50));
    }

    // Counts over every tenant and conversation, so a message stored under the wrong one shows up
    // too. COUNT(*) gives a row even for an empty table, which is why the result is dereferenced
    // unchecked.
    qint64 messageCount()
    {
        return await(db->connection().selectOne("SELECT COUNT(*) AS n FROM messages"))->integer(u"n");
    }

    // Seeds values a push would not produce (a name, two unread, last message from me), so each
    // check shows whether ingestion changed the field or kept it.
    void existingConversation(qint64 lastMessageTime)
    {
        ConversationsCompanion row = ConversationsCompanion::insert("243810000001", "t1", lastMessageTime);
        row.set(conversations::contactName, QStringLiteral("Aline"));
        row.set(conversations::lastMessagePreview, QStringLiteral("Vous : à demain"));
        row.set(conversations::unreadCount, qint64(2));
        row.set(conversations::hasUnread, true);
        row.set(conversations::lastFromMe, true);
        await(db->conversationDao().upsertBatch("t1", {row}));
    }

    // Declared before the scope that refers to it, so it is destroyed after it.
    VirtualClock clock;
    ScopedClock scope{clock};
};

QVariant absent()
{
    return QVariant();
}

} // namespace

TEST_F(PushIngestionTest, IgnoredMapsWriteNothing)
{
    // The type must match exactly: "Message" with a capital is ignored like "call". A missing
    // message or conversation id, or an empty tenant, also drops the whole map.
    const QVariantMap cases[] = {
        push({{"type", "call"}}),        push({{"type", absent()}}),      push({{"type", "Message"}}),
        push({{"messageId", absent()}}), push({{"tenantId", ""}}),        push({{"conversationId", absent()}}),
    };
    for (const QVariantMap& data : cases)
        ingest(data);
    EXPECT_EQ(messageCount(), 0);
    EXPECT_FALSE(conversation().has_value());
}

TEST_F(PushIngestionTest, NewConversationAndItsMessage)
{
    // Numbers arrive as strings: "2048" is stored as 2048, while "abc" leaves the duration unset.
    // With no text and no caption the preview falls back to the image label.
    ingest(push({{"msgType", "image"},
                 {"text", ""},
                 {"mediaUrl", "https://cdn/x.jpg"},
                 {"mimeType", "image/jpeg"},
                 {"mediaSize", "2048"},
                 {"mediaDurationMs", "abc"},
                 {"contactName", "Jean Kabila"}}));

    const auto c = conversation();
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->contactName, "Jean Kabila");
    EXPECT_EQ(c->contactNameLower, "jean kabila");
    EXPECT_EQ(c->phone, "243810000001");
    EXPECT_EQ(c->lastMessagePreview, "📷 Photo");
    EXPECT_EQ(c->lastMessageTime, 1767603600000);
    EXPECT_EQ(c->unreadCount, 1);
    EXPECT_TRUE(c->hasUnread);
    EXPECT_EQ(c->status, "open");
    EXPECT_FALSE(c->localDirty);

    const QList<MessageRow> rows = messages();
    ASSERT_EQ(rows.size(), 1);
    const MessageRow& m = rows.first();
    EXPECT_EQ(m.id, "wamid.A");
    EXPECT_EQ(m.direction, "incoming");
    EXPECT_EQ(m.type, "image");
    EXPECT_EQ(m.messageText, "");
    EXPECT_EQ(m.timestamp, 1767603600000);
    EXPECT_EQ(m.status, "delivered");
    EXPECT_EQ(m.wamid, std::optional<QString>("wamid.A"));
    EXPECT_EQ(m.caption, std::nullopt) << "an empty caption is none";
    EXPECT_EQ(m.mediaUrl, std::optional<QString>("https://cdn/x.jpg"));
    EXPECT_EQ(m.mimeType, std::optional<QString>("image/jpeg"));
    EXPECT_EQ(m.mediaSize, std::optional<qint64>(2048));
    EXPECT_EQ(m.mediaDurationMs, std::nullopt);
    EXPECT_FALSE(m.localDirty);

    // The virtual clock moves only when advanced, so the fallback time can be compared exactly.
    ingest(push({{"messageId", "wamid.B"}, {"conversationId", "243899"}, {"timestampMs", "abc"}}));
    const auto unnamed = conversation("243899");
    ASSERT_TRUE(unnamed.has_value());
    EXPECT_EQ(unnamed->contactName, "243899") << "no name: the number";
    EXPECT_EQ(unnamed->lastMessageTime, clock.nowMs()) << "an unreadable time is now";
    EXPECT_EQ(messages("243899").value(0).type, "text") << "no type: text";
}

TEST_F(PushIngestionTest, ExistingConversationAndRepeatedDelivery)
{
    // Ten minutes older than the push, so the push becomes the last message and the unread count
    // goes from 2 to 3.
    existingConversation(1767603000000);
    ingest(push());
    auto c = conversation();
    EXPECT_EQ(c->contactName, "Aline") << "the stored name stays";
    EXPECT_EQ(c->lastMessagePreview, "Bonjour");
    EXPECT_EQ(c->lastMessageTime, 1767603600000);
    EXPECT_EQ(c->unreadCount, 3);
    EXPECT_FALSE(c->lastFromMe);
    EXPECT_TRUE(c->localDirty);

    // Same messageId with another text: the first write wins, and neither the count nor the
    // preview moves.
    ingest(push({{"text", "encore"}}));
    EXPECT_EQ(messageCount(), 1) << "the same message twice is written once";
    EXPECT_EQ(conversation()->unreadCount, 3);
    EXPECT_EQ(conversation()->lastMessagePreview, "Bonjour");

    // One hour before the stored last message: the row is added, but preview and unread count stay
    // as they were.
    ingest(push({{"messageId", "wamid.old"}, {"timestampMs", "1767600000000"}, {"text", "ancien"}}));
    EXPECT_EQ(messageCount(), 2) << "an older message is stored";
    c = conversation();
    EXPECT_EQ(c->lastMessagePreview, "Bonjour") << "but leaves the conversation";
    EXPECT_EQ(c->unreadCount, 3);
}

TEST(PushIngestionPreview, ByType)
{
    struct Case {
        QString text, caption, type, preview;
    };
    // The text comes first, then the caption, then a label for the type. Types without a label,
    // such as location, give "Message".
    const Case cases[] = {
        {"Salut", "légende", "image", "Salut"},  {"", "légende", "image", "légende"},
        {"", "", "image", "📷 Photo"},           {"", "", "video", "🎬 Vidéo"},
        {"", "", "audio", "🎤 Message vocal"},   {"", "", "document", "📄 Document"},
        {"", "", "location", "Message"},         {"", "", "text", "Message"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sync::apercuPush(c.text, c.caption, c.type), c.preview) << c.type.toStdString();
}

TEST_F(PushIngestionTest, BackgroundHandlerWritesThroughItsOwnConnection)
{
    // Has to be installed before the handler is called. The path names the file the fixture reads,
    // so its connection can see the row written by the other one.
    sync::installPushIngestion(dir.filePath("zerya.sqlite"));
    await(services::firebaseMessagingBackgroundHandler(push()));
    // Clears the handler's ingestion so that later tests in this process do not write to this
    // test's file.
    services::setPushIngestion({});
    ASSERT_TRUE(test::waitUntil([&] { return messageCount() == 1; }));
    EXPECT_EQ(conversation()->lastMessagePreview, "Bonjour");
}
