/*
 * Checks the simulated WhatsApp exchange of one workspace by writing message documents into the
 * local store and reading back what the server makes of them. Outgoing messages are stored through
 * the chat repository, through the server's own writer or directly by a test, and a stored status
 * is then polled until it reaches the expected value. Incoming messages go through a server
 * transaction, after which the conversation and its messages are read back and compared. Sends
 * settle in the background, so an outcome has to be awaited before it is asserted. Conversations
 * are keyed by the digits of the phone number, and the helpers use workspace t1 unless told
 * otherwise.
 */
#include "tests/server/server_fixture.h"

#include "base/clock.h"
#include "common/models/conversation.h"
#include "common/models/message.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/local/document_server.h"
#include "server/call_context.h"
#include "server/store.h"
#include "server/outbound/templates_store.h"
#include "server/outbound/whatsapp_out.h"
#include "sync/data/firestore_chat_repository.h"

#include <mutex>

namespace zerya::test {
namespace {

using models::MessageStatus;

class WhatsappSandboxTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // The workspace has to exist before a client's message comes in: writeIncomingMessage
        // answers NOT_FOUND for an unknown one.
        cloud.ensureWorkspace(QStringLiteral("t1"));
    }

    // With the default tenant, id 243810000001 gives tenants/t1/conversations/243810000001. Both
    // values are filled in by a single arg() call, so a percent sign in the tenant would not be
    // taken for a placeholder.
    static QString conversationPath(const QString& id, const QString& tenant = QStringLiteral("t1"))
    {
        return QStringLiteral("tenants/%1/conversations/%2").arg(tenant, id);
    }

    // Keeps two cases apart: nullopt when there is no document, an empty string when the document
    // has no status field.
    std::optional<QString> statusOf(const QString& path)
    {
        const auto doc = stored(path);
        if (!doc)
            return std::nullopt;
        return doc->value(QStringLiteral("status")).toString();
    }

    // A document that does not exist yet compares unequal to the status, so the wait goes on
    // instead of failing. The first match ends the wait, which means a status the message was
    // already written with matches at once and proves nothing about later steps.
    bool waitForStatus(const QString& path, const QString& status)
    {
        return waitUntil([&] { return statusOf(path) == status; });
    }

    // Messages of a conversation as stored, by id.
    QList<cloud::local::StoredDoc> messagesOf(const QString& conversationId)
    {
        // The lambda may hold conversationId by reference because runSync hands back its result
        // before this method returns.
        return cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
            cloud::QuerySpec spec;
            spec.collectionPath = conversationPath(conversationId) + QStringLiteral("/messages");
            return b.documents().query(spec);
        });
    }


    // Returns the id of the conversation, which is the sender's number reduced to digits, and not
    // the id of the message.
    QString receive(const QString& from, const QString& text, const QString& name = {})
    {
        return onServer([&](server::ServerTransaction& tx) {
            return server::writeIncomingMessage(tx, {QStringLiteral("t1"), from, text, name});
        });
    }

    // Writes to the fixed conversation 243810000001 and returns the message's path for the status
    // helpers. Ids must differ within a test, since the id alone decides which document is
    // written.
    QString pendingOutgoing(const QString& id, const QVariantMap& extra = {})
    {
        QVariantMap data{{QStringLiteral("direction"), QStringLiteral("outgoing")},
                         {QStringLiteral("type"), QStringLiteral("text")},
                         {QStringLiteral("text"), QStringLiteral("Bonjour")},
                         {QStringLiteral("status"), QStringLiteral("pending")},
                         {QStringLiteral("timestamp"), zerya::now().toUTC()}};
        // insert() replaces a key that is already there, so extra wins over the defaults: passing
        // status "queued" stores a queued message, not a pending one.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            data.insert(it.key(), it.value());
        const QString path = conversationPath(QStringLiteral("243810000001")) + QStringLiteral("/messages/") + id;
        put(path, data);
        return path;
    }
};

TEST_F(WhatsappSandboxTest, ATextSentByTheAppBecomesSentThenDeliveredWithAPlatformId)
{
    signInAs(QStringLiteral("agent"));
    // Each status of a message as it is committed, on the backend's worker.
    std::mutex lock;
    QStringList seen;
    const QString messages = conversationPath(QStringLiteral("243810000001")) + QStringLiteral("/messages/");
    // Subscribed before the send so that the first commit, the pending one, is seen too. It is
    // declared after lock and seen, which the callback holds by reference, so it goes out of scope
    // before them.
    const Subscription watch = cloud.backend->onCommit([&](const QStringList& paths) {
        for (const QString& p : paths) {
            // Leaves out the other documents a commit may touch, such as the conversation itself,
            // whose path lacks the messages/ part.
            if (!p.startsWith(messages))
                continue;
            const std::lock_guard guard(lock);
            seen.append(cloud.backend->documents().get(p)->value(QStringLiteral("status")).toString());
        }
    });
    data::FirestoreChatRepository chat(QStringLiteral("t1"), QStringLiteral("Awa"));
    await(chat.sendText(QStringLiteral("243810000001"), QStringLiteral("Votre commande est prête")));

    const QList<cloud::local::StoredDoc> written = messagesOf(QStringLiteral("243810000001"));
    // Stops the test here if nothing was written, since first() below needs a non-empty list.
    ASSERT_EQ(written.size(), 1);
    ASSERT_TRUE(waitForStatus(written.first().path, QStringLiteral("delivered")));
    {
        // The callback appends from the backend's worker while this thread reads, so both sides
        // take the lock.
        const std::lock_guard guard(lock);
        // One entry is added for each commit that touches the message, so the exact list also
        // rules out a skipped step or a second write with the same status.
        EXPECT_EQ(seen, QStringList({"pending", "sent", "delivered"}));
    }
    const models::Message message = models::Message::fromMap(*stored(written.first().path), written.first().id);
    EXPECT_EQ(message.status, MessageStatus::Delivered);
    ASSERT_TRUE(message.wamid.has_value());
    EXPECT_TRUE(message.wamid->startsWith(u"wamid.")) << message.wamid->toStdString();
    // The id given by the platform is kept beside the document's own id and does not replace it.
    EXPECT_NE(*message.wamid, message.id);
    EXPECT_EQ(message.agentName, QStringLiteral("Awa"));
}

TEST_F(WhatsappSandboxTest, OnlyPendingSendsThatCanGoOutMoveForward)
{
    put(conversationPath(QStringLiteral("243810000001")), {{QStringLiteral("contactName"), QStringLiteral("Awa")}});
    // The flag sits on the conversation, not on the message: an otherwise ordinary text sent there
    // is expected to fail.
    put(conversationPath(QStringLiteral("243820000002")), {{QStringLiteral("invalidPhone"), true}});
    // The body of relance holds one variable, {{1}}, so a send of it needs one entry in
    // templateParams. The template promo is not stored here, and its send is expected to be
    // delivered without parameters.
    put(server::whatsappTemplatesPath(QStringLiteral("t1")) + QStringLiteral("/w1"),
        {{"name", "relance"}, {"language", "fr"}, {"status", "APPROVED"},
         {"components", QVariantList{QVariantMap{{"type", "BODY"}, {"text", "Bonjour {{1}}"}}}}});
    struct Case {
        const char* id;
        QVariantMap fields;
        const char* expected;
    };
    // Each row's fields are laid over the pending text message of pendingOutgoing, so a row names
    // only what differs. The incoming row stays pending on its direction alone, a text of two
    // spaces counts as empty, and imageWithoutUrl fails although it still carries the default
    // text.
    const Case cases[] = {
        // Media still uploading from the device is not a send yet.
        {"queued", {{QStringLiteral("status"), QStringLiteral("queued")}}, "queued"},
        {"failed", {{QStringLiteral("status"), QStringLiteral("failed")}}, "failed"},
        {"read", {{QStringLiteral("status"), QStringLiteral("read")}}, "read"},
        {"incoming", {{QStringLiteral("direction"), QStringLiteral("incoming")}}, "pending"},
        {"emptyText", {{QStringLiteral("text"), QStringLiteral("  ")}}, "failed"},
        {"imageWithoutUrl", {{QStringLiteral("type"), QStringLiteral("image")}}, "failed"},
        {"imageWithUrl",
         {{QStringLiteral("type"), QStringLiteral("image")}, {QStringLiteral("mediaUrl"), QStringLiteral("file:///x.jpg")}},
         "delivered"},
        {"templateWithoutName", {{QStringLiteral("type"), QStringLiteral("template")}}, "failed"},
        {"template",
         {{QStringLiteral("type"), QStringLiteral("template")}, {QStringLiteral("templateName"), QStringLiteral("promo")}},
         "delivered"},
        // The platform wants each variable of a template.
        {"templateWithoutItsVariable",
         {{QStringLiteral("type"), QStringLiteral("template")}, {QStringLiteral("templateName"), QStringLiteral("relance")}},
         "failed"},
        {"templateWithItsVariable",
         {{QStringLiteral("type"), QStringLiteral("template")}, {QStringLiteral("templateName"), QStringLiteral("relance")},
          {QStringLiteral("templateParams"), QStringList{QStringLiteral("Awa")}}},
         "delivered"},
    };
    for (const Case& c : cases)
        pendingOutgoing(QString::fromLatin1(c.id), c.fields);
    // An imported number WhatsApp cannot reach.
    const QString unreachable = conversationPath(QStringLiteral("243820000002")) + QStringLiteral("/messages/m");
    // Written by hand because pendingOutgoing knows only the other conversation.
    put(unreachable, {{QStringLiteral("direction"), QStringLiteral("outgoing")},
                      {QStringLiteral("text"), QStringLiteral("Bonjour")},
                      {QStringLiteral("status"), QStringLiteral("pending")}});

    // The last one written settles after the others were looked at.
    const QString last = pendingOutgoing(QStringLiteral("zLast"));
    ASSERT_TRUE(waitForStatus(last, QStringLiteral("delivered")));
    ASSERT_TRUE(waitForStatus(unreachable, QStringLiteral("failed")));
    for (const Case& c : cases) {
        const QString path =
            conversationPath(QStringLiteral("243810000001")) + QStringLiteral("/messages/") + QString::fromLatin1(c.id);
        // The queued, failed, read and incoming rows already hold their expected status, so this
        // wait returns at once for them. The check has weight only because zLast, written after
        // them, has been delivered by now.
        EXPECT_TRUE(waitForStatus(path, QString::fromLatin1(c.expected))) << c.id << " " << statusOf(path)->toStdString();
    }
}

TEST_F(WhatsappSandboxTest, AMessageMovedOnMeanwhileIsLeftAsItIs)
{
    const QString conversation = conversationPath(QStringLiteral("243810000001"));
    // Read by the client before the platform's "sent" arrives: the send step finds it moved on.
    const QString early = conversation + QStringLiteral("/messages/early");
    // Both commits share one runSync call so that the send step does not run between them. With
    // two separate writes the message could be sent before it is marked read.
    cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
        const QVariantMap pending{{QStringLiteral("direction"), QStringLiteral("outgoing")},
                                  {QStringLiteral("text"), QStringLiteral("Bonjour")},
                                  {QStringLiteral("status"), QStringLiteral("pending")}};
        b.documents().commit({cloud::Write{cloud::WriteKind::Set, early, pending}});
        b.documents().commit({cloud::Write{cloud::WriteKind::Update, early, {{QStringLiteral("status"), QStringLiteral("read")}}}});
    });
    // Read between "sent" and "delivered": the delivery step finds it moved on.
    const QString between = conversation + QStringLiteral("/messages/between");
    // Has to be in place before the message is written, or its "sent" commit could go by unseen.
    const Subscription readOnSent = cloud.backend->onCommit([&](const QStringList& paths) {
        if (!paths.contains(between))
            return;
        // The pending commit and the read commit made below come through here as well; acting on
        // "sent" alone keeps the callback from answering its own write.
        if (cloud.backend->documents().get(between)->value(QStringLiteral("status")).toString() != u"sent")
            return;
        // The update is scheduled instead of being committed inside the commit callback. The delay
        // of 0 is meant to land it ahead of the delivery step, and the path is copied because the
        // task may run after the callback has returned.
        server->environment().schedule(0, [between](server::Store& b) {
            b.commit(
                {cloud::Write{cloud::WriteKind::Update, between, {{QStringLiteral("status"), QStringLiteral("read")}}}});
        });
    });
    pendingOutgoing(QStringLiteral("between"));
    // Written after the message under test, so its delivery shows that the background steps had
    // time to run.
    const QString last = pendingOutgoing(QStringLiteral("zLast"));
    ASSERT_TRUE(waitForStatus(last, QStringLiteral("delivered")));
    ASSERT_TRUE(waitForStatus(between, QStringLiteral("read")));
    // Seeing "read" once is not enough, as a late delivery step could still overwrite it. Waiting
    // events are run before both statuses are read again.
    drainEvents();
    EXPECT_EQ(statusOf(early), QStringLiteral("read"));
    EXPECT_EQ(statusOf(between), QStringLiteral("read"));
    // Without a platform id, the send step left no trace on the message that was read first.
    EXPECT_FALSE(stored(early)->contains(QStringLiteral("wamid")));
}

TEST_F(WhatsappSandboxTest, AServerSendIsWrittenPendingWithTheConversationsPreviewThenDelivered)
{
    const QString id = onServer([](server::ServerTransaction& tx) {
        // The number is given with a plus sign, a space and dashes: +243 81-000-0001 becomes the
        // conversation id 243810000001 used in the path below.
        return server::writeOutgoingMessage(tx, QStringLiteral("t1"), server::conversationIdForPhone(u"+243 81-000-0001"_qs),
                                            {{QStringLiteral("text"), QStringLiteral("Rappel : rendez-vous demain")},
                                             {QStringLiteral("agentName"), QStringLiteral("Rappel")}},
                                            QStringLiteral("Awa Diop"));
    });
    const QString path = conversationPath(QStringLiteral("243810000001")) + QStringLiteral("/messages/") + id;
    const auto written = stored(path);
    ASSERT_TRUE(written.has_value());
    const models::Message message = models::Message::fromMap(*written, id, QStringLiteral("243810000001"));
    // The caller passed only text and agentName, so the direction, type and timestamp checked here
    // are not its own.
    EXPECT_EQ(message.direction, models::MessageDirection::Outgoing);
    EXPECT_EQ(message.type, models::MessageType::Text);
    EXPECT_EQ(message.conversationId, QStringLiteral("243810000001"));
    EXPECT_GT(message.timestamp.toMSecsSinceEpoch(), 0);

    // No conversation was put beforehand, so this document comes from the send itself: the name is
    // the last argument of writeOutgoingMessage and the phone is the digits of the number.
    const models::Conversation c = models::Conversation::fromMap(
        *stored(conversationPath(QStringLiteral("243810000001"))), QStringLiteral("243810000001"));
    EXPECT_EQ(c.contactName, QStringLiteral("Awa Diop"));
    EXPECT_EQ(c.phone, QStringLiteral("243810000001"));
    // "Vous : " marks a message from our side and is put before the whole text, which here begins
    // with its own "Rappel : ".
    EXPECT_EQ(c.lastMessagePreview, QStringLiteral("Vous : Rappel : rendez-vous demain"));
    EXPECT_TRUE(c.lastFromMe);
    // A message we send does not count as unread.
    EXPECT_EQ(c.unreadCount, 0);

    EXPECT_TRUE(waitForStatus(path, QStringLiteral("delivered")));
}

// The variables a message still holds ({salutation}, {client}…) are filled
// as it leaves, so the client and the thread read the same words.
TEST_F(WhatsappSandboxTest, MessageVariablesLeftInAMessageAreFilledAsItLeaves)
{
    onServer([](server::ServerTransaction& tx) {
        // Merged so that the other fields of the workspace document stay. displayName is the value
        // that {entreprise} takes in the first case.
        tx.merge(QStringLiteral("tenants/t1"), {{QStringLiteral("displayName"), QStringLiteral("Brevlo")}});
        return 0;
    });
    // The preview is stored with {client} still unfilled, to see that it is filled along with the
    // messages.
    put(conversationPath(QStringLiteral("243810000001")),
        {{QStringLiteral("contactName"), QStringLiteral("Awa")},
         {QStringLiteral("phone"), QStringLiteral("243810000001")},
         {QStringLiteral("lastFromMe"), true},
         {QStringLiteral("lastMessagePreview"), QStringLiteral("Vous : {client}, voici la photo")}});
    struct Case {
        const char* id;
        QVariantMap fields;
        const char* field;
        const char* expected; // a pattern
    };
    // The greeting depends on the hour, so the first pattern accepts all three. The patterns are
    // anchored at both ends to compare the whole text. {CLIENT} shows that case does not matter,
    // and {autre} that an unknown name stays as it is.
    const Case cases[] = {
        // No agent assigned: the one who sends.
        {"text",
         {{QStringLiteral("text"), QStringLiteral("{salutation} {client}, je suis {agent} de {entreprise}.")},
          {QStringLiteral("agentName"), QStringLiteral("Ben")}},
         "text", "^(Bonjour|Bon après-midi|Bonsoir) Awa, je suis Ben de Brevlo\\.$"},
        {"photo",
         {{QStringLiteral("type"), QStringLiteral("image")},
          {QStringLiteral("mediaUrl"), QStringLiteral("file:///x.jpg")},
          {QStringLiteral("caption"), QStringLiteral("{CLIENT}, voici la photo")}},
         "caption", "^Awa, voici la photo$"},
        // Without a variable the text goes as written, spaces and all.
        {"plain", {{QStringLiteral("text"), QStringLiteral("Bonjour  {autre}  à tous")}}, "text",
         "^Bonjour  \\{autre\\}  à tous$"},
    };
    QStringList paths;
    for (const Case& c : cases)
        paths << pendingOutgoing(QString::fromLatin1(c.id), c.fields);
    // paths was filled in the order of cases, so the same index serves both.
    for (qsizetype i = 0; i < paths.size(); ++i) {
        ASSERT_TRUE(waitForStatus(paths[i], QStringLiteral("delivered"))) << cases[i].id;
        const QString sent = stored(paths[i])->value(QString::fromLatin1(cases[i].field)).toString();
        // The patterns hold accented letters, as in "après-midi", and must be read as UTF-8; the
        // plain ASCII ids and field names can go through fromLatin1.
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(cases[i].expected)).match(sent).hasMatch())
            << cases[i].id << ": " << sent.toStdString();
    }
    EXPECT_EQ(stored(conversationPath(QStringLiteral("243810000001")))->value(QStringLiteral("lastMessagePreview")),
              QStringLiteral("Vous : Awa, voici la photo"));
}

TEST_F(WhatsappSandboxTest, AClientsMessageOpensTheConversationAndItsWindow)
{
    // The two readings of the clock enclose the moment of the write, which the test cannot know
    // exactly.
    const QDateTime before = zerya::now();
    // The plus sign and spaces are dropped from the number: +243 810 000 001 gives 243810000001.
    EXPECT_EQ(receive(QStringLiteral("+243 810 000 001"), QStringLiteral("  Bonjour, avez-vous du ciment ?\n"),
                      QStringLiteral("Awa")),
              QStringLiteral("243810000001"));
    const QDateTime after = zerya::now();

    const auto doc = stored(conversationPath(QStringLiteral("243810000001")));
    ASSERT_TRUE(doc.has_value());
    const models::Conversation c = models::Conversation::fromMap(*doc, QStringLiteral("243810000001"));
    EXPECT_EQ(c.contactName, QStringLiteral("Awa"));
    // Read from the raw document, where the lower-case copy of the name is stored beside the name
    // itself.
    EXPECT_EQ(doc->value(QStringLiteral("contactNameLower")), QStringLiteral("awa"));
    EXPECT_EQ(c.phone, QStringLiteral("243810000001"));
    // The spaces in front and the line break at the end are trimmed, in the preview as in the
    // stored text.
    EXPECT_EQ(c.lastMessagePreview, QStringLiteral("Bonjour, avez-vous du ciment ?"));
    EXPECT_EQ(c.unreadCount, 1);
    EXPECT_TRUE(c.isUnread());
    EXPECT_FALSE(c.lastFromMe);
    EXPECT_EQ(c.status, QStringLiteral("open"));
    ASSERT_TRUE(c.windowExpiresAt.has_value());
    // The window lasts one day from the write, so it ends between before + 1 day and after + 1
    // day, with a millisecond of slack on each side.
    EXPECT_GE(*c.windowExpiresAt, before.addDays(1).addMSecs(-1));
    EXPECT_LE(*c.windowExpiresAt, after.addDays(1).addMSecs(1));
    EXPECT_TRUE(c.windowOpenAt(after.addSecs(23 * 3600)));
    // The window ends at the latest one day after the second clock reading, so one second beyond
    // that is closed whatever the exact time of the write.
    EXPECT_FALSE(c.windowOpenAt(after.addDays(1).addSecs(1)));

    const auto messages = messagesOf(QStringLiteral("243810000001"));
    ASSERT_EQ(messages.size(), 1);
    const models::Message m = models::Message::fromMap(messages.first().data, messages.first().id);
    EXPECT_EQ(m.direction, models::MessageDirection::Incoming);
    EXPECT_EQ(m.type, models::MessageType::Text);
    EXPECT_EQ(m.text, QStringLiteral("Bonjour, avez-vous du ciment ?"));
    EXPECT_TRUE(c.windowOpenWith({m}, after));
}

TEST_F(WhatsappSandboxTest, ANewMessageOnAKnownConversationAddsToItsUnreadAndKeepsItsName)
{
    // Starts at two unread with our side having written last: the client's message must bring the
    // count to 3 and turn lastFromMe off, while the stored name wins over the profile name Awa.
    put(conversationPath(QStringLiteral("243810000001")),
        {{QStringLiteral("contactName"), QStringLiteral("Mme Diop (quincaillerie)")},
         {QStringLiteral("stage"), QStringLiteral("Client")},
         {QStringLiteral("unreadCount"), 2},
         {QStringLiteral("lastFromMe"), true}});
    // Has neither a name nor an unread count, so the count starts from zero and reaches 1.
    put(conversationPath(QStringLiteral("243820000002")), {{QStringLiteral("phone"), QStringLiteral("243820000002")}});
    receive(QStringLiteral("243810000001"), QStringLiteral("Merci"), QStringLiteral("Awa"));
    receive(QStringLiteral("243820000002"), QStringLiteral("Salut"), QStringLiteral("Jean"));

    const models::Conversation known = models::Conversation::fromMap(
        *stored(conversationPath(QStringLiteral("243810000001"))), QStringLiteral("243810000001"));
    EXPECT_EQ(known.contactName, QStringLiteral("Mme Diop (quincaillerie)"));
    EXPECT_EQ(known.stage, QStringLiteral("Client"));
    EXPECT_EQ(known.unreadCount, 3);
    EXPECT_FALSE(known.lastFromMe);
    EXPECT_EQ(known.lastMessagePreview, QStringLiteral("Merci"));
    // The conversation was put without a window, so the open one comes from the message just
    // received.
    EXPECT_TRUE(known.windowOpenAt());
    // Without a name of its own, the conversation takes the WhatsApp profile's.
    const models::Conversation unnamed = models::Conversation::fromMap(
        *stored(conversationPath(QStringLiteral("243820000002"))), QStringLiteral("243820000002"));
    EXPECT_EQ(unnamed.contactName, QStringLiteral("Jean"));
    EXPECT_EQ(unnamed.unreadCount, 1);
}

TEST_F(WhatsappSandboxTest, AMessageThatCannotComeInWritesNothing)
{
    struct Case {
        const char* what;
        server::IncomingMessage message;
        const char* status;
    };
    const Case cases[] = {
        {"short number", {QStringLiteral("t1"), QStringLiteral("12345"), QStringLiteral("Bonjour"), {}}, "INVALID_ARGUMENT"},
        {"no text", {QStringLiteral("t1"), QStringLiteral("243810000001"), QStringLiteral("  "), {}}, "INVALID_ARGUMENT"},
        {"unknown workspace", {QStringLiteral("nowhere"), QStringLiteral("243810000001"), QStringLiteral("Bonjour"), {}},
         "NOT_FOUND"},
        {"path in the workspace", {QStringLiteral("t1/x"), QStringLiteral("243810000001"), QStringLiteral("Bonjour"), {}},
         "INVALID_ARGUMENT"},
    };
    for (const Case& c : cases) {
        // Stays empty if nothing is thrown, so a message that is wrongly accepted fails the
        // comparison below as well.
        QString status;
        try {
            onServer([&](server::ServerTransaction& tx) { return server::writeIncomingMessage(tx, c.message); });
        } catch (const server::HttpsError& e) {
            status = e.status();
            EXPECT_FALSE(e.message().isEmpty());
        }
        EXPECT_EQ(status, QString::fromLatin1(c.status)) << c.what;
    }
    // Of the four cases, only the one with blank text aims at this conversation in t1, so this
    // shows that its refusal came without creating the conversation.
    EXPECT_FALSE(stored(conversationPath(QStringLiteral("243810000001"))).has_value());
}

} // namespace
} // namespace zerya::test
