/*
 * Exercises the chat repository over a store that logs what passes through it, then forwards to a
 * cloud fixture. Tests check two things: the exact writes, with write-time markers turned into
 * texts, and the documents that result once they are applied. Seeding goes through the same store
 * and empties the write and query logs, so what a test finds there is the repository's own work.
 * Media sends add three more pieces of state that must agree: a private copy of the file, a note
 * in the preferences that survives a restart, and a registry of running uploads. Those finish
 * after the send returns, so tests wait on the preferences or the message status.
 */
#include "sync/data/firestore_chat_repository.h"

#include "common/cloud/callable_client.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_error.h"
#include "platform/paths/standard_paths.h"
#include "platform/prefs/preferences.h"
#include "sync/data/transferts.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/fixtures/forwarding_store.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSet>
#include <QTemporaryDir>

using namespace zerya;
using cloud::FieldValue;
using cloud::WriteKind;
using data::FirestoreChatRepository;
using models::MessageType;
using test::await;
using Reply = test::FakeFunctionsServer::Reply;

namespace {

// The device's document store, recording every write and query it is given.
class RecordingStore final : public test::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;

    // Writes from successive commits are joined in one flat list, so batch boundaries are lost but
    // the order is kept.
    QList<cloud::Write> writes;
    QList<cloud::QuerySpec> queries;
    QStringList reads; // paths of the documents read

    QCoro::Task<cloud::DocumentSnapshot> getDocument(QString path, cloud::Source source) override
    {
        reads.append(path);
        return ForwardingStore::getDocument(std::move(path), source);
    }

    QCoro::Task<cloud::QuerySnapshot> runQuery(cloud::QuerySpec query, cloud::Source source) override
    {
        queries.append(query);
        return ForwardingStore::runQuery(std::move(query), source);
    }
    // The hook runs first, so a refused write is neither logged nor forwarded. The log is filled
    // before forwarding: a commit that fails further down still leaves its writes here, and an
    // empty log means that no commit got past the hook.
    QCoro::Task<void> commit(QList<cloud::Write> w) override
    {
        if (beforeCommit)
            beforeCommit(w); // may throw: the write is refused
        writes.append(w);
        return ForwardingStore::commit(std::move(w));
    }

    std::function<void(const QList<cloud::Write>&)> beforeCommit;
};

// Write-time markers as readable texts, so whole maps compare at once.
QVariant readable(const QVariant& v)
{
    // Markers are checked first: they are custom values that would otherwise come back unchanged
    // and make map comparisons unclear.
    if (v.typeId() == qMetaTypeId<FieldValue>()) {
        switch (v.value<FieldValue>().kind) {
        case FieldValue::Kind::ServerTimestamp:
            return QStringLiteral("<serverTime>");
        case FieldValue::Kind::Delete:
            return QStringLiteral("<delete>");
        default:
            return QStringLiteral("<transform>");
        }
    }
    // An invalid variant is how a null field is written. Giving it a text of its own keeps "set to
    // null" apart from "<delete>", which removes the key.
    if (!v.isValid())
        return QStringLiteral("<null>");
    if (v.typeId() == QMetaType::QVariantMap) {
        // Maps are converted in depth. Lists are returned as they are, so a marker inside a list
        // would not become readable.
        QVariantMap out;
        const QVariantMap m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it)
            out.insert(it.key(), readable(it.value()));
        return out;
    }
    return v;
}

QVariantMap readable(const QVariantMap& m)
{
    // The explicit QVariant picks the other overload; passing the map itself would make this
    // function call itself without end.
    return readable(QVariant(m)).toMap();
}

const QString kConv = QStringLiteral("tenants/t1/conversations/");

class FirestoreChatRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        store = std::make_shared<RecordingStore>(cloud.documents());
        // Must follow the creation of store, which install hands to the app as its document
        // service.
        install(server.url());
        prefs::Preferences::useFile(folder.filePath(QStringLiteral("prefs.ini")));
        // The spaces around the agent name are deliberate: messages are expected to carry "Awa".
        repo = std::make_unique<FirestoreChatRepository>(QStringLiteral("t1"), QStringLiteral("  Awa  "), store,
                                                         cloud.storage());
    }

    void TearDown() override
    {
        // Uploads started by a test, and their clean-up, end before the next one.
        test::waitUntil([this] { return repo->uploads().size() == 0; });
        // Clean-up still queued would otherwise run after the app is reset, or inside the next
        // test.
        test::drainEvents();
        cloud::resetCloudApp();
        prefs::Preferences::useFile({});
    }

    void install(const QString& functionsHost)
    {
        // Also called from a test to point the app at another functions host. The recording store
        // replaces the fixture's own, so code that goes through the app is logged as well.
        settings::AppSettings settings;
        settings.functionsHost = functionsHost;
        auto services = cloud.services();
        services.documents = store;
        cloud::installCloudApp(services, settings);
    }

    void seed(const QString& path, const QVariantMap& data)
    {
        // Replaces the whole document. Clearing the logs afterwards also drops what earlier steps
        // of the same test recorded, so check those before seeding again. The list of reads is not
        // cleared.
        await(store->doc(path).set(data));
        store->writes.clear();
        store->queries.clear();
    }

    cloud::DocumentSnapshot read(const QString& path) { return await(store->doc(path).get()); }

    QList<cloud::DocumentSnapshot> messagesOf(const QString& conversationId)
    {
        return await(store->collection(kConv + conversationId + QStringLiteral("/messages")).get()).docs;
    }

    // The paths written as whole new message documents, in order.
    QList<cloud::Write> messageWrites() const
    {
        QList<cloud::Write> out;
        for (const auto& w : store->writes) {
            // Status changes are merges and are left out, as are the conversation's own updates.
            if (w.path.contains(QStringLiteral("/messages/")) && w.kind == WriteKind::Set)
                out.append(w);
        }
        return out;
    }

    QString writeFile(const QString& relative, qint64 size)
    {
        const QString path = folder.filePath(relative);
        // Parents are created because some cases place the source in a subfolder.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(size, 'x'));
        return path;
    }

    test::CloudFixture cloud;
    test::FakeFunctionsServer server;
    QTemporaryDir folder;
    // Both folder overrides take their path from folder, so folder has to be declared before them
    // and is destroyed after them.
    paths::ScopedFolder documents{paths::Folder::Documents, folder.filePath(QStringLiteral("docs"))};
    paths::ScopedFolder outbox{paths::Folder::Outbox, folder.filePath(QStringLiteral("data/zerya_outbox"))};
    std::shared_ptr<RecordingStore> store;
    std::unique_ptr<FirestoreChatRepository> repo;
};

// Conversation edits ------------------------------------------------------------------

TEST_F(FirestoreChatRepositoryTest, EditsMergeExactlyTheirKeysWithRemovalsAndServerTime)
{
    using Edit = std::function<QCoro::Task<void>()>;
    FirestoreChatRepository* r = repo.get();
    const QString c = QStringLiteral("243810000001");
    struct Case {
        const char* name;
        Edit edit;
        QVariantMap expected;
    };
    const QString del = QStringLiteral("<delete>");
    const QString server = QStringLiteral("<serverTime>");
    // The cases run in order on one document and each builds on the last. "unread" expects a count
    // of 1 because "read" has just set it to 0. Texts differ in their trimming: a city or a stage
    // note loses its outer spaces, while a renamed contact keeps them, in both the name and its
    // lower-case copy.
    const QList<Case> cases{
        {"stage", [=] { return r->setStage(c, QStringLiteral("Devis"), QString(), QStringLiteral("  à rappeler ")); },
         {{"stage", "Devis"}, {"stageAt", server}, {"lostReason", del}, {"stageNote", "à rappeler"}}},
        {"lost stage", [=] { return r->setStage(c, QStringLiteral("Perdu"), QStringLiteral("Prix"), QStringLiteral("  ")); },
         {{"stage", "Perdu"}, {"stageAt", server}, {"lostReason", "Prix"}, {"stageNote", del}}},
        {"no stage", [=] { return r->setStage(c, QString(), QStringLiteral("Prix"), QStringLiteral("x")); },
         {{"stage", del}, {"stageAt", del}, {"lostReason", del}, {"stageNote", del}}},
        {"worker", [=] { return r->setWorker(c, true); }, {{"worker", true}}},
        {"not worker", [=] { return r->setWorker(c, false); }, {{"worker", del}}},
        {"city", [=] { return r->updateCity(c, QStringLiteral(" Goma ")); }, {{"city", "Goma"}}},
        {"blank city", [=] { return r->updateCity(c, QStringLiteral("   ")); }, {{"city", del}}},
        {"no city", [=] { return r->updateCity(c, std::nullopt); }, {{"city", del}}},
        {"rename", [=] { return r->renameContact(c, QStringLiteral(" Élodie M ")); },
         {{"contactName", " Élodie M "}, {"contactNameLower", " élodie m "}}},
        {"read", [=] { return r->markRead(c); },
         {{"unreadCount", 0}, {"hasUnread", false}, {"slaWarnedAt", "<null>"}, {"slaEscalatedAt", "<null>"}}},
        {"unread", [=] { return r->markUnread(c); }, {{"unreadCount", 1}, {"hasUnread", true}}},
        {"block", [=] { return r->setBlocked(c, true); }, {{"blocked", true}, {"blockedAt", server}}},
        {"unblock", [=] { return r->setBlocked(c, false); }, {{"blocked", false}, {"blockedAt", del}}},
    };
    seed(kConv + c, {{"contactName", "Élodie"}, {"stage", "Devis"}, {"lostReason", "x"}, {"status", "pending"}});
    for (const Case& k : cases) {
        store->writes.clear();
        await(k.edit());
        ASSERT_EQ(store->writes.size(), 1) << k.name;
        const cloud::Write& w = store->writes.first();
        EXPECT_EQ(w.kind, WriteKind::Merge) << k.name;
        EXPECT_EQ(w.path, kConv + c) << k.name;
        // Comparing whole maps makes a stray extra key fail as surely as a missing one.
        EXPECT_EQ(readable(w.data), k.expected) << k.name;
    }
    // Applied: removed keys are gone, the rest stays, server time is a time.
    await(r->setStage(c, QStringLiteral("Gagné"), QString(), QString()));
    await(r->setBlocked(c, true));
    const QVariantMap doc = read(kConv + c).data;
    EXPECT_EQ(doc.value("status"), "pending");
    EXPECT_EQ(doc.value("stage"), "Gagné");
    // Seeded as "x" at the start, so its absence shows that a removal marker deletes the key
    // instead of storing a value.
    EXPECT_FALSE(doc.contains("lostReason"));
    EXPECT_FALSE(doc.contains("city"));
    EXPECT_EQ(doc.value("stageAt").typeId(), QMetaType::QDateTime);
    EXPECT_EQ(doc.value("blockedAt").typeId(), QMetaType::QDateTime);

    // Marked unread on top of messages already unread: their count stays.
    seed(kConv + "243810000009", {{"unreadCount", 3}});
    store->writes.clear();
    await(r->markUnread("243810000009"));
    ASSERT_EQ(store->writes.size(), 1);
    // The count is left out of the write: 1 would replace the 3 messages really waiting. Only the
    // flag is set.
    EXPECT_EQ(readable(store->writes.first().data), (QVariantMap{{"hasUnread", true}}));
    EXPECT_EQ(read(kConv + "243810000009").data.value("unreadCount").toInt(), 3);
}

TEST_F(FirestoreChatRepositoryTest, UpdateBusinessWritesThePhoneFromEightDigitsAndCopiesTheCompanyToItsClient)
{
    seed(kConv + "c1", {{"contactName", "A"}});
    // c2 shares the company id that c1 is about to receive, c3 has another one. The company fields
    // must reach the first and leave the second alone.
    seed(kConv + "c2", {{"business", QVariantMap{{"idmClient", "IDM7"}, {"email", "b@x.cd"}, {"entreprise", "Vieux"}}}});
    seed(kConv + "c3", {{"business", QVariantMap{{"idmClient", "IDM8"}, {"entreprise", "Autre"}}}});

    models::ClientDetails details;
    // Spaces are not counted: 0812345 has 7 digits, one short of the 8 needed before the phone is
    // written.
    details.telWhatsapp = QStringLiteral("081 234 5");
    details.entreprise = QStringLiteral("  ACME ");
    await(repo->updateBusiness("c1", details));
    EXPECT_FALSE(read(kConv + "c1").data.contains("phone")); // 7 digits
    EXPECT_EQ(store->writes.size(), 1);                       // no company id: nothing copied

    details.telWhatsapp = QStringLiteral("+243 81 234 5678");
    // Trimmed before the lookup, otherwise it would not match the IDM7 held by c2.
    details.idmClient = QStringLiteral(" IDM7 ");
    details.email = QStringLiteral("a@x.cd");
    details.secteur = QStringLiteral("Commerce");
    await(repo->updateBusiness("c1", details));

    const QVariantMap c1 = read(kConv + "c1").data;
    EXPECT_EQ(c1.value("phone"), "243812345678");
    EXPECT_EQ(c1.value("business").toMap().value("entreprise"), "ACME");
    const QVariantMap c2 = read(kConv + "c2").data.value("business").toMap();
    EXPECT_EQ(c2.value("entreprise"), "ACME");
    EXPECT_EQ(c2.value("secteur"), "Commerce");
    EXPECT_EQ(c2.value("email"), "b@x.cd"); // its own contact keys stay
    EXPECT_EQ(read(kConv + "c3").data.value("business").toMap().value("entreprise"), "Autre");
}

// Outgoing messages ------------------------------------------------------------------

TEST_F(FirestoreChatRepositoryTest, SendTextAsWritesTheDocumentOfItsIdOnceWithThePreview)
{
    seed(kConv + "c1", {{"unreadCount", 3}, {"hasUnread", true}, {"slaWarnedAt", QDateTime::currentDateTimeUtc()}});
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);

    await(repo->sendTextAs("c1", "m1", " Bonjour ", at, std::nullopt, std::nullopt, std::nullopt));
    // First the message as a whole document, then a merge into the conversation for its preview
    // and unread state. The merge is what leaves the conversation's other fields intact.
    ASSERT_EQ(store->writes.size(), 2);
    EXPECT_EQ(store->writes[0].kind, WriteKind::Set);
    EXPECT_EQ(store->writes[0].path, kConv + "c1/messages/m1");
    // The message has two times: the server's, resolved at write time, and clientAt, the one
    // passed by the caller. The text keeps its outer spaces.
    const QVariantMap expected{{"conversationId", "c1"}, {"direction", "outgoing"}, {"type", "text"},
                               {"text", " Bonjour "},   {"timestamp", "<serverTime>"}, {"clientAt", at},
                               {"status", "pending"},   {"agentName", "Awa"}};
    EXPECT_EQ(readable(store->writes[0].data), expected);
    EXPECT_EQ(store->writes[1].kind, WriteKind::Merge);
    EXPECT_EQ(readable(store->writes[1].data),
              (QVariantMap{{"lastMessagePreview", "Vous :  Bonjour "}, {"lastMessageTime", "<serverTime>"},
                           {"lastFromMe", true}, {"unreadCount", 0}, {"hasUnread", false},
                           {"slaWarnedAt", "<null>"}, {"slaEscalatedAt", "<null>"}}));

    const auto docs = messagesOf("c1");
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs[0].data.value("timestamp").typeId(), QMetaType::QDateTime);
    EXPECT_EQ(read(kConv + "c1").data.value("unreadCount"), 0);

    // The server sent it and a reply came; then the same text is sent again
    // (its answer was lost): what the server recorded stays.
    seed(kConv + "c1/messages/m1", {{"status", "sent"}, {"wamid", "wamid.srv"}, {"text", " Bonjour "}});
    seed(kConv + "c1", {{"lastMessagePreview", "Merci"}, {"lastFromMe", false}});
    // The same id makes the repeat recognisable. Writing the document again would put status back
    // to pending and lose wamid, and the preview would cover the reply that came since. The quote
    // details passed this time are not added either.
    await(repo->sendTextAs("c1", "m1", " Bonjour ", at, false, QStringLiteral("Prix ?"), QStringLiteral("wamid.1")));
    EXPECT_TRUE(store->writes.isEmpty());
    const QVariantMap kept = read(kConv + "c1/messages/m1").data;
    EXPECT_EQ(kept.value("status"), "sent");
    EXPECT_EQ(kept.value("wamid"), "wamid.srv");
    EXPECT_FALSE(kept.contains("replyToWamid"));
    EXPECT_EQ(read(kConv + "c1").data.value("lastMessagePreview"), "Merci");

    // Out of reach of the server nothing is written, not even on this device.
    cloud.faults()->setUnreachable(true);
    // The call must fail rather than queue the message locally: without the server, it cannot tell
    // whether m2 was already sent.
    EXPECT_THROW(await(repo->sendTextAs("c1", "m2", "Re", at, std::nullopt, std::nullopt, std::nullopt)),
                 std::exception);
    EXPECT_TRUE(store->writes.isEmpty());
    cloud.faults()->clear();

    // Blank agent names send as "Vous".
    FirestoreChatRepository anonymous(QStringLiteral("t1"), QStringLiteral("  "), store, cloud.storage());
    // Without an id from the caller, the repository makes a new one, so this message cannot fall
    // on m1.
    await(anonymous.sendText("c1", "Re"));
    EXPECT_EQ(messageWrites().last().data.value("agentName"), "Vous");
    EXPECT_NE(messageWrites().last().path, kConv + "c1/messages/m1");
}

TEST_F(FirestoreChatRepositoryTest, TemplatesInteractiveCardsAndPositionsWriteTheirDocuments)
{
    // With an empty body the text falls back to the template's name, while the preview uses the
    // generic "📋 Modèle". Empty parameters and header are left out of the document.
    await(repo->sendTemplate("c1", {}, QString(), QString(), {}, QString(), "fr", "relance_1"));
    QVariantMap m = messageWrites().last().data;
    EXPECT_EQ(m.value("text"), "📋 relance_1");
    EXPECT_FALSE(m.contains("templateParams"));
    EXPECT_FALSE(m.contains("templateHeader"));
    EXPECT_EQ(read(kConv + "c1").data.value("lastMessagePreview"), "Vous : 📋 Modèle");
    await(repo->sendTemplate("c1", {"Oui"}, "Pied", QString(), {"Awa"}, "Bonjour Awa,\nvotre devis", "fr", "t"));
    // A preview is one line, so the line break in the body becomes a space.
    EXPECT_EQ(read(kConv + "c1").data.value("lastMessagePreview"), "Vous : Bonjour Awa, votre devis");
    EXPECT_EQ(messageWrites().last().data.value("templateParams"), QStringList{"Awa"});

    // Buttons with an image: one message, the image as header, blank labels dropped.
    models::AutoMessageContent buttons;
    buttons.kind = models::AutoMessageKind::Buttons;
    buttons.text = QStringLiteral(" Choisissez ");
    // Two of the four labels are blank. The two that remain must agree in both places that carry
    // them: the interactive replies and the flat templateButtons list.
    buttons.buttons = {"Oui", " ", "Non", ""};
    buttons.mediaType = models::AutoMediaType::Image;
    buttons.mediaUrl = QStringLiteral("https://x.test/a.jpg");
    store->writes.clear();
    await(repo->sendAutoContent("c2", buttons));
    ASSERT_EQ(messageWrites().size(), 1);
    m = messageWrites().first().data;
    const QVariantMap interactive = m.value("interactive").toMap();
    EXPECT_EQ(interactive.value("type"), "button");
    EXPECT_EQ(interactive.value("header").toMap(),
              (QVariantMap{{"type", "image"}, {"image", QVariantMap{{"link", "https://x.test/a.jpg"}}}}));
    const QVariantList replies = interactive.value("action").toMap().value("buttons").toList();
    ASSERT_EQ(replies.size(), 2);
    EXPECT_EQ(replies[1].toMap().value("reply").toMap(), (QVariantMap{{"id", "opt_2"}, {"title", "Non"}}));
    EXPECT_EQ(m.value("templateButtons"), (QStringList{"Oui", "Non"}));
    EXPECT_EQ(m.value("text"), "Choisissez");

    // A list with an image: the image alone first, then the list without header.
    models::AutoMessageContent list = buttons;
    // Built from the buttons content, so it keeps the same text and image and differs in its kind
    // and items.
    list.kind = models::AutoMessageKind::List;
    list.listItems = {"A", "B"};
    store->writes.clear();
    await(repo->sendAutoContent("c2", list));
    // The image goes first, as a message of its own and without a caption, so the text is not
    // shown twice: the list that follows carries it.
    ASSERT_EQ(messageWrites().size(), 2);
    EXPECT_EQ(messageWrites()[0].data.value("type"), "image");
    EXPECT_FALSE(messageWrites()[0].data.contains("caption"));
    const QVariantMap listMsg = messageWrites()[1].data.value("interactive").toMap();
    EXPECT_EQ(listMsg.value("type"), "list");
    EXPECT_FALSE(listMsg.contains("header"));
    EXPECT_EQ(listMsg.value("action").toMap().value("button"), "Voir les options");

    // Buttons with a blank text go as a simple media message.
    buttons.text = QStringLiteral("  ");
    // An interactive message needs a text. Without one the buttons are given up and the image is
    // still sent.
    store->writes.clear();
    await(repo->sendAutoContent("c2", buttons));
    ASSERT_EQ(messageWrites().size(), 1);
    EXPECT_EQ(messageWrites()[0].data.value("type"), "image");

    // Cards: a blank name is dropped; the short set leaves the unread count.
    seed(kConv + "c3", {{"unreadCount", 2}});
    // The first card is dropped with its phone number because its name is blank. Jean has no
    // number, so his entry is the name with the company; Lea loses her blank second number. The
    // preview names the first card kept.
    await(repo->sendContacts("c3", {{"  ", {"1"}, ""}, {"Jean", {}, "ACME"}, {"Lea", {"+243 1", " "}, ""}}));
    m = messageWrites().last().data;
    EXPECT_EQ(m.value("text"), "Jean (ACME)\n\nLea\n+243 1");
    EXPECT_EQ(m.value("contacts").toList().size(), 2);
    EXPECT_EQ(read(kConv + "c3").data.value("lastMessagePreview"), "Vous : 👤 Jean");
    // Sending cards leaves the count at 2, whereas sending a text sets it to 0.
    EXPECT_EQ(read(kConv + "c3").data.value("unreadCount"), 2);
    store->writes.clear();
    // When dropping blank names leaves no card, there is nothing to send, and the conversation's
    // preview must not change either.
    await(repo->sendContacts("c3", {{" ", {}, ""}}));
    EXPECT_TRUE(store->writes.isEmpty());

    await(repo->sendLocation("c3", "  ", " ", -4.3, 15.0));
    m = messageWrites().last().data;
    // A blank name and address give the default title and stay out of the location map. The
    // longitude keeps its decimal in the link: 15.0, not 15.
    EXPECT_EQ(m.value("text"), "📍 Position partagée\nhttps://maps.google.com/?q=-4.3,15.0");
    EXPECT_EQ(m.value("location").toMap(), (QVariantMap{{"latitude", -4.3}, {"longitude", 15.0}}));
    EXPECT_EQ(read(kConv + "c3").data.value("lastMessagePreview"), "Vous : 📍 position");
}

TEST_F(FirestoreChatRepositoryTest, ResendingAFailedMessageWithNothingToSayWritesNothing)
{
    models::Message failed;
    failed.id = QStringLiteral("m9");
    failed.status = models::MessageStatus::Failed;
    failed.text = QStringLiteral("  ");
    // Blank text and no file leave nothing to resend. The failed message must then stay, as
    // deleting it would lose it without a replacement.
    await(repo->resendMessage("c1", failed));
    EXPECT_TRUE(store->writes.isEmpty());

    seed(kConv + "c1/messages/m9", {{"text", "Salut"}, {"status", "failed"}});
    failed.text = QStringLiteral(" Salut ");
    // A text goes out again as a new message under a new id, trimmed, and the failed one is
    // removed. A failed media is handled otherwise and keeps its document.
    await(repo->resendMessage("c1", failed));
    const auto docs = messagesOf("c1");
    ASSERT_EQ(docs.size(), 1); // the new one; the old one is deleted
    EXPECT_NE(docs[0].id, "m9");
    EXPECT_EQ(docs[0].data.value("text"), "Salut");
}

// Search ------------------------------------------------------------------------------

class SearchTest : public FirestoreChatRepositoryTest {
protected:
    void conversation(const QString& id, qint64 minutes, const QVariantMap& extra = {})
    {
        QVariantMap data = extra;
        // Minutes are added to a fixed instant, so a larger number means a more recent
        // conversation: 5 is 300,000 ms after the base. Result order in the search tests follows
        // from these numbers.
        data.insert("lastMessageTime", QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + minutes * 60'000, Qt::UTC));
        seed(kConv + id, data);
    }

    QStringList ids(const QList<models::Conversation>& list)
    {
        QStringList out;
        for (const auto& c : list)
            out.append(c.conversationId);
        return out;
    }

    // The fields named in filters or sort orders show which stages of a search ran, even when a
    // stage found nothing.
    QSet<QString> queriedFields() const
    {
        QSet<QString> out;
        for (const auto& q : store->queries) {
            for (const auto& f : q.filters)
                out.insert(f.field);
            for (const auto& o : q.orders)
                out.insert(o.field);
        }
        return out;
    }

    // Prefix queries by field: the prefixes asked for.
    QMap<QString, QSet<QString>> prefixes() const
    {
        QMap<QString, QSet<QString>> out;
        for (const auto& q : store->queries) {
            // A prefix query is recognised by its start cursor and sort field; queries without
            // both are skipped.
            if (q.start && !q.orders.isEmpty())
                out[q.orders.first().field].insert(q.start->values.value(0).toString());
        }
        return out;
    }
};

TEST_F(SearchTest, ABlankQueryReadsNothing)
{
    EXPECT_TRUE(await(repo->searchConversations("   ", 30)).isEmpty());
    EXPECT_TRUE(store->queries.isEmpty());
}

TEST_F(SearchTest, TheIndexAnswersFirstWithEveryWordRequiredNewestFirst)
{
    conversation("c1", 1);
    conversation("c2", 5);
    conversation("c3", 9);
    seed("tenants/t1/searchIndex/c1", {{"tokens", QVariantList{"devis", "ete", "goma"}}});
    seed("tenants/t1/searchIndex/c2", {{"tokens", QVariantList{"ete", "devis"}}});
    seed("tenants/t1/searchIndex/c3", {{"tokens", QVariantList{"devis"}}});

    // Case and accents are folded, so the query asks for devis and ete. The pieces of "n°1" filter
    // nothing, since c1 and c2 match without them. c3 is the newest but lacks ete, and c2 comes
    // before c1 by time.
    EXPECT_EQ(ids(await(repo->searchConversations("Devis Été n°1", 30))), (QStringList{"c2", "c1"}));
    EXPECT_FALSE(queriedFields().contains("searchTokens"));
}

TEST_F(SearchTest, IndexHitsWithoutConversationsEndTheSearch)
{
    // The index knows a conversation that does not exist. c1 would match both later stages, so an
    // empty result shows that a hit in the index stops the search even when nothing can be loaded
    // for it.
    seed("tenants/t1/searchIndex/ghost", {{"tokens", QVariantList{"devis"}}});
    conversation("c1", 1, {{"searchTokens", QVariantList{"devis"}}, {"contactNameLower", "devis"}});

    EXPECT_TRUE(await(repo->searchConversations("devis", 30)).isEmpty());
    EXPECT_FALSE(queriedFields().contains("searchTokens"));
    EXPECT_TRUE(prefixes().isEmpty());
}

TEST_F(SearchTest, WithoutIndexTheConversationTokensAnswer)
{
    conversation("a", 1, {{"searchTokens", QVariantList{"martin", "goma"}}});
    conversation("b", 2, {{"searchTokens", QVariantList{"martin"}}});
    conversation("c", 3, {{"searchTokens", QVariantList{"goma", "martin"}}});

    // No index entry is seeded, so the tokens held by the conversations are used. b lacks goma and
    // is left out; c is newer than a.
    EXPECT_EQ(ids(await(repo->searchConversations("Martin Goma", 30))), (QStringList{"c", "a"}));
    // The limit applies after sorting by time: the one result kept is the newest match.
    EXPECT_EQ(ids(await(repo->searchConversations("Martin Goma", 1))), (QStringList{"c"}));
    EXPECT_TRUE(prefixes().isEmpty());
}

TEST_F(SearchTest, ThePrefixSearchMergesItsQueriesByConversation)
{
    // n matches by contact name and by company, and must appear once. e matches only through its
    // company, stored in capitals.
    conversation("n", 1, {{"contactNameLower", "jean dupont"}, {"business", QVariantMap{{"entreprise", "Jean Dupont SARL"}}}});
    conversation("e", 3, {{"contactNameLower", "zz"}, {"business", QVariantMap{{"entreprise", "JEAN DUPONT"}}}});
    conversation("x", 2, {{"contactNameLower", "paul"}});

    EXPECT_EQ(ids(await(repo->searchConversations("jean DUPONT", 30))), (QStringList{"e", "n"}));
    const auto asked = prefixes();
    // Company names are stored as typed and prefix queries are case-sensitive, so four spellings
    // are asked: as typed, lower case, upper case and capitalised words. Fields asked in lower
    // case need a single query.
    EXPECT_EQ(asked.value("business.entreprise"),
              (QSet<QString>{"jean DUPONT", "jean dupont", "JEAN DUPONT", "Jean Dupont"}));
    EXPECT_EQ(asked.value("contactNameLower"), QSet<QString>{"jean dupont"});
    EXPECT_EQ(asked.value("business.email"), QSet<QString>{"jean dupont"});
    EXPECT_FALSE(asked.contains("phone"));
    EXPECT_FALSE(asked.contains("business.idmClient"));

    struct Case {
        QString query;
        QSet<QString> fields;
    };
    // The shape of the query decides which fields are worth asking. Digits add the company id; the
    // 5 digits of "+243 81" also add the phone, which the 4 of "1234" do not. Two letters are too
    // few for an email search, unless one of the characters is an @.
    const QList<Case> cases{
        {"1234", {"contactNameLower", "business.entreprise", "business.idmClient", "business.email"}},
        {"+243 81", {"contactNameLower", "business.entreprise", "business.idmClient", "phone", "business.email"}},
        {"ab", {"contactNameLower", "business.entreprise"}},
        {"a@", {"contactNameLower", "business.entreprise", "business.email"}},
    };
    for (const Case& k : cases) {
        // Queries add up across calls, so without this a case would also see the fields of the one
        // before it.
        store->queries.clear();
        await(repo->searchConversations(k.query, 8));
        const auto keys = prefixes().keys();
        EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()), k.fields) << k.query.toStdString();
    }
}

TEST_F(SearchTest, ContactListsAreOrderedByLowerCaseNameAndPaged)
{
    conversation("b", 1, {{"contactNameLower", "bruno"}});
    conversation("a", 2, {{"contactNameLower", "alice"}});
    conversation("c", 3, {{"contactNameLower", "chloe"}});
    // Contacts are sorted by name and not by recency: c is the newest conversation, yet a and b
    // fill the two places. A blank search lists contacts from the start.
    EXPECT_EQ(ids(await(repo->listContacts(" ", 2))), (QStringList{"a", "b"}));
    // The cursor is the last name already shown and is excluded, so the page after bruno starts at
    // chloe. A null cursor gives the first page.
    EXPECT_EQ(ids(await(repo->listContactsPage(QStringLiteral("bruno"), 50))), (QStringList{"c"}));
    EXPECT_EQ(ids(await(repo->listContactsPage(QString(), 50))), (QStringList{"a", "b", "c"}));
}

// Counters ----------------------------------------------------------------------------

TEST_F(FirestoreChatRepositoryTest, CountersAreNoneWithoutTheDocumentThenItsNumbers)
{
    QList<models::ChipCounts> seen;
    auto sub = repo->watchCounters().listen([&](const models::ChipCounts& c) { seen.append(c); });
    ASSERT_TRUE(test::waitUntil([&] { return !seen.isEmpty(); }));
    // A missing document must still produce a value, with both sets absent. That differs from a
    // set of zeros, and lets a screen tell "not known" from "none".
    EXPECT_FALSE(seen.first().shared.has_value());
    EXPECT_FALSE(seen.first().personal.has_value());

    await(store->doc("tenants/t1/counters/_all").set({{"total", 5}, {"stage:Devis", 2.0}, {"label", "x"}}));
    ASSERT_TRUE(test::waitUntil([&] { return seen.last().shared.has_value(); }));
    // The key keeps its spelling, 2.0 becomes the integer 2 and the text entry is dropped.
    EXPECT_EQ(*seen.last().shared, (QMap<QString, qint64>{{"total", 5}, {"stage:Devis", 2}}));
}

// Deletion and number change ------------------------------------------------------------

TEST_F(FirestoreChatRepositoryTest, DeletionIsTheCloudFunctionsJobWhenItAnswers)
{
    seed(kConv + "c1", {{"contactName", "A"}});
    server.on("deleteConversationDeep", [](const auto&) { return Reply::ok(QVariantMap{{"ok", true}}); });
    await(repo->deleteConversation("c1"));
    ASSERT_EQ(server.callCount("deleteConversationDeep"), 1);
    EXPECT_EQ(server.requests().first().data.toMap(), (QVariantMap{{"conversationId", "c1"}}));
    // Once the function has answered, the device must not delete on its own as well. The fake
    // server removes nothing, so the log is what shows this.
    EXPECT_TRUE(store->writes.isEmpty());
}

TEST_F(FirestoreChatRepositoryTest, ARefusedDeletionPropagatesAndDeletesNothing)
{
    seed(kConv + "c1", {{"contactName", "A"}});
    seed(kConv + "c1/messages/m1", {{"text", "x"}});
    struct Case {
        QString status;
        int http;
    };
    // These are answers, even the INTERNAL one: the function was reached and said no. Falling back
    // to a local deletion here would get round its decision, so the error goes to the caller with
    // its status unchanged.
    for (const Case& k : {Case{"PERMISSION_DENIED", 403}, Case{"FAILED_PRECONDITION", 400}, Case{"INTERNAL", 500}}) {
        server.on("deleteConversationDeep", [k](const auto&) { return Reply::error(k.status, "Refusé.", k.http); });
        try {
            await(repo->deleteConversation("c1"));
            ADD_FAILURE() << "no failure for " << k.status.toStdString();
        } catch (const data::CallableException& e) {
            EXPECT_EQ(e.status(), k.status);
        }
        EXPECT_TRUE(store->writes.isEmpty()) << k.status.toStdString();
    }
    EXPECT_TRUE(read(kConv + "c1").exists);
    EXPECT_EQ(messagesOf("c1").size(), 1);
}

TEST_F(FirestoreChatRepositoryTest, AnUnreachableFunctionDeletesMessagesPageByPageWithTheirMedia)
{
    QString deadHost;
    {
        // The server lives just long enough to give an address; once it is gone, nothing answers
        // there and the call fails without a reply.
        test::FakeFunctionsServer gone;
        deadHost = gone.url();
    }
    // repo was built in SetUp with the first host, so it has to look the host up at the time of
    // the call for this to take effect.
    install(deadHost);

    auto upload = cloud.storage()->putData("tenants/t1/outbox/photo.jpg", QByteArray("img"), "image/jpeg");
    await(upload->result());
    const QString url = await(cloud.storage()->downloadUrl("tenants/t1/outbox/photo.jpg"));
    cloud::WriteBatch batch = store->batch();
    // One message more than a page of 400, so a deletion that stopped after its first page would
    // leave m400 behind.
    for (int i = 0; i < 401; ++i) {
        QVariantMap data{{"text", QString::number(i)}};
        // One message in the first page points at a stored file, which must be deleted with it.
        if (i == 7)
            data.insert("mediaUrl", url);
        batch.set(store->doc(kConv + QStringLiteral("c1/messages/m%1").arg(i, 3, 10, QLatin1Char('0'))), data);
    }
    await(batch.commit());
    seed(kConv + "c1", {{"contactName", "A"}});

    await(repo->deleteConversation("c1"));

    EXPECT_FALSE(read(kConv + "c1").exists);
    EXPECT_TRUE(messagesOf("c1").isEmpty());
    EXPECT_THROW(await(cloud.storage()->metadata("tenants/t1/outbox/photo.jpg")), cloud::StorageException);
    // Two pages of messages, then the conversation.
    QList<int> deletes;
    for (int i = 0; i < store->writes.size(); ++i) {
        if (store->writes[i].kind == WriteKind::Delete)
            deletes.append(i);
    }
    // 401 messages and the conversation. A message deleted twice, or one left out, would change
    // the total.
    ASSERT_EQ(deletes.size(), 402);
    // The conversation goes last: if the deletion stops midway, it is still there to start again
    // from.
    EXPECT_EQ(store->writes.last().path, kConv + "c1");
}

TEST_F(FirestoreChatRepositoryTest, MigratePhoneMovesTheContactToTheNewNumber)
{
    const QString old = QStringLiteral("243811111111");
    seed(kConv + old, {{"contactName", "Paul"}, {"stage", "Devis"}, {"city", "Goma"}, {"status", "pending"},
                       {"assignedTo", "u1"}, {"rawPhone", "0811"}, {"unreadCount", 4}});
    models::ClientDetails details;

    // Reduced to its digits this is the old number, so there is nothing to move and no value is
    // returned.
    details.telWhatsapp = QStringLiteral("+243 811 111 111");
    EXPECT_EQ(await(repo->migratePhone(old, details, std::nullopt)), std::nullopt);
    // Only 7 digits, too few for a number; it is refused in the same way, before any write.
    details.telWhatsapp = QStringLiteral("0811 111");
    EXPECT_EQ(await(repo->migratePhone(old, details, std::nullopt)), std::nullopt);
    EXPECT_TRUE(store->writes.isEmpty());

    details.telWhatsapp = QStringLiteral("+243 82 222 2222");
    details.entreprise = QStringLiteral("ACME");
    // A blank new name means that the current one is kept, hence "Paul" and its lower-case copy
    // below.
    EXPECT_EQ(await(repo->migratePhone(old, details, QStringLiteral("  "))), QStringLiteral("243822222222"));
    const QVariantMap moved = read(kConv + "243822222222").data;
    EXPECT_EQ(moved.value("contactName"), "Paul");
    EXPECT_EQ(moved.value("contactNameLower"), "paul");
    EXPECT_EQ(moved.value("phone"), "243822222222");
    EXPECT_EQ(moved.value("business").toMap().value("entreprise"), "ACME");
    EXPECT_EQ(moved.value("stage"), "Devis");
    EXPECT_EQ(moved.value("city"), "Goma");
    EXPECT_EQ(moved.value("assignedTo"), "u1");
    EXPECT_EQ(moved.value("status"), "pending");
    EXPECT_EQ(moved.value("lastMessagePreview"), "📱 Numéro WhatsApp mis à jour");
    EXPECT_EQ(moved.value("lastMessageTime").typeId(), QMetaType::QDateTime);
    EXPECT_EQ(moved.value("lastFromMe"), true);
    // Stage, city, assignee and status follow the contact, but the unread count starts at 0: the 4
    // unread messages stay in the old conversation. rawPhone describes the old number and is not
    // carried over.
    EXPECT_EQ(moved.value("unreadCount"), 0);
    EXPECT_EQ(moved.value("hasUnread"), false);
    EXPECT_FALSE(moved.contains("rawPhone"));
    EXPECT_EQ(read(kConv + old).data.value("unreadCount"), 4); // the old one is left alone

    // To a number that has a conversation: only its business changes.
    seed(kConv + "243833333333", {{"contactName", "Autre"}});
    details.telWhatsapp = QStringLiteral("243833333333");
    // The name is passed but must not replace "Autre". The target already belongs to someone, so a
    // single write touches business and leaves the rest.
    EXPECT_EQ(await(repo->migratePhone(old, details, QStringLiteral("Nouveau"))), QStringLiteral("243833333333"));
    ASSERT_EQ(store->writes.size(), 1);
    EXPECT_EQ(store->writes[0].data.keys(), QStringList{"business"});
    EXPECT_EQ(read(kConv + "243833333333").data.value("contactName"), "Autre");
}

// Media uploads ----------------------------------------------------------------------------

TEST_F(FirestoreChatRepositoryTest, AMediaFileIsQueuedUploadedThenPending)
{
    const QString source = writeFile("src.bin", 600'000);
    QSet<QString> registered;
    std::optional<QVariantList> pendingWhileUploading; // the upload may end before the send returns
    auto& registry = repo->uploads();
    // Listening to the registry catches the upload while it runs, which a check after the send
    // might miss. The handler refers to local variables, so it is disconnected before they go out
    // of scope.
    const auto watch = QObject::connect(&registry, &data::Transferts::changed, [&] {
        for (const QString& id : registry.messageIds())
            registered.insert(id);
        // Keeps the first state seen with an upload registered; a later one could already be
        // empty.
        if (!pendingWhileUploading && !registry.messageIds().isEmpty())
            pendingWhileUploading = data::lireMediasEnAttente();
    });
    // The device notes the upload before the message exists, so no reader
    // ever meets it queued with nothing here to take it up.
    std::optional<bool> notedWhenWritten;
    store->beforeCommit = [&](const QList<cloud::Write>& w) {
        for (const cloud::Write& write : w) {
            // Runs just before the message is stored, so it sees whether the note was there first.
            // Only the first message write is sampled.
            if (write.kind == WriteKind::Set && write.path.contains("/messages/") && !notedWhenWritten)
                notedWhenWritten = data::mediaEnAttente(cloud::lastSegment(write.path));
        }
    };
    await(repo->sendMediaFile("c1", std::nullopt, QStringLiteral("Devis client.pdf"), source, "application/pdf",
                              MessageType::Document));

    ASSERT_EQ(messageWrites().size(), 1);
    // Compared as an optional, so a hook that did not run fails here too.
    EXPECT_EQ(notedWhenWritten, true);
    const QString id = cloud::lastSegment(messageWrites().first().path);
    const QVariantMap written = readable(messageWrites().first().data);
    EXPECT_EQ(written.value("status"), "queued");
    EXPECT_EQ(written.value("type"), "document");
    EXPECT_EQ(written.value("text"), "Devis client.pdf");
    EXPECT_EQ(written.value("mediaSize"), 600'000);
    EXPECT_FALSE(written.contains("mediaDurationMs"));
    // The message points at the application's copy and not at the source, which the person may
    // move or delete while the upload waits.
    const QString copy = written.value("localPath").toString();
    EXPECT_TRUE(copy.startsWith(folder.filePath("data/zerya_outbox/")));
    EXPECT_TRUE(copy.endsWith(".pdf"));
    EXPECT_TRUE(QFileInfo::exists(copy));
    // The application's own data, private; the person's documents untouched.
    EXPECT_EQ(QFileInfo(copy).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("docs")));
    EXPECT_EQ(read(kConv + "c1").data.value("lastMessagePreview"), "Vous : 📄 Document");
    ASSERT_TRUE(pendingWhileUploading.has_value());
    ASSERT_EQ(pendingWhileUploading->size(), 1);
    EXPECT_EQ(pendingWhileUploading->at(0).toMap(),
              (QVariantMap{{"c", "c1"}, {"m", id}, {"p", copy}, {"t", "application/pdf"}}));

    // The note disappears at the end of the upload, once the message has its final status, so an
    // empty list means that the document can be read.
    ASSERT_TRUE(test::waitUntil([] { return data::lireMediasEnAttente().isEmpty(); }));
    QObject::disconnect(watch);
    EXPECT_TRUE(registered.contains(id));
    EXPECT_FALSE(registry.contains(id));
    const QVariantMap done = read(kConv + "c1/messages/" + id).data;
    EXPECT_EQ(done.value("status"), "pending");
    // The address in the message must lead back to an object in the tenant's outbox, with the
    // extension and content type of the file that was sent.
    const QString object = cloud.storage()->pathFromUrl(done.value("mediaUrl").toString());
    EXPECT_TRUE(object.startsWith("tenants/t1/outbox/"));
    EXPECT_TRUE(object.endsWith(".pdf"));
    EXPECT_EQ(await(cloud.storage()->metadata(object)).contentType, "application/pdf");
}

TEST_F(FirestoreChatRepositoryTest, ExtensionsComeFromASafeBaseNameElseTheMediaType)
{
    struct Case {
        std::optional<QString> name;
        QString source;
        QString mime;
        MessageType type;
        QString extension;
        QString preview;
    };
    // A dot in a folder does not count: "dossier.v2/photo" has no extension, so image/png gives
    // .png. "note.m4a" keeps its own. When a display name is given it decides alone: "rapport" has
    // no extension and gets none, neither .bin nor .zip, and "p%hp" is refused for its unusual
    // character.
    const QList<Case> cases{
        {std::nullopt, "dossier.v2/photo", "image/png", MessageType::Image, ".png", "Vous : 📷 Photo"},
        {std::nullopt, "clip", "video/mp4", MessageType::Video, ".mp4", "Vous : 🎬 Vidéo"},
        {std::nullopt, "note.m4a", "audio/mp4", MessageType::Audio, ".m4a", "Vous : 🎤 Message vocal"},
        {QStringLiteral("../../etc/rapport"), "a.bin", "application/zip", MessageType::Document, "", ""},
        {QStringLiteral("plan.d/../x y.p%hp"), "b.bin", "application/pdf", MessageType::Document, "", ""},
    };
    for (const Case& k : cases) {
        store->writes.clear();
        const QString source = writeFile(k.source, 10);
        await(repo->sendMediaFile("c1", 1500, k.name, source, k.mime, k.type));
        const QVariantMap m = messageWrites().first().data;
        const QString copy = m.value("localPath").toString();
        // Names with "../" must not move the copy: it has to lie directly in the outbox folder.
        EXPECT_EQ(QFileInfo(copy).absolutePath(), QDir(folder.filePath("data/zerya_outbox")).absolutePath());
        const QString base = QFileInfo(copy).fileName();
        // The copy's base name has 36 characters of its own before the extension, so the given
        // name appears nowhere in the path.
        EXPECT_EQ(base.mid(36), k.extension) << k.source.toStdString();
        // The display text keeps the name exactly as given, including the parts left out of the
        // path.
        EXPECT_EQ(m.value("text"), k.name.value_or(QString()));
        EXPECT_EQ(m.value("mediaDurationMs"), 1500);
        if (!k.preview.isEmpty()) {
            EXPECT_EQ(read(kConv + "c1").data.value("lastMessagePreview"), k.preview);
        }
    }
    ASSERT_TRUE(test::waitUntil([] { return data::lireMediasEnAttente().isEmpty(); }));
}

TEST_F(FirestoreChatRepositoryTest, AMediaWhoseMessageCannotBeWrittenLeavesNothingToResume)
{
    const QString source = writeFile("photo.jpg", 100);
    // Installed after the source file is made; from here on, every commit is refused.
    store->beforeCommit = [](const QList<cloud::Write>&) {
        throw cloud::FirestoreException(QStringLiteral("permission-denied"), QStringLiteral("Refusé."));
    };
    EXPECT_THROW(await(repo->sendMediaFile("c1", std::nullopt, std::nullopt, source, "image/jpeg", MessageType::Image)),
                 cloud::FirestoreException);
    // The note is made before the message, so it must be taken back when the message is refused.
    // Otherwise a restart would try to upload for a message that does not exist.
    EXPECT_TRUE(data::lireMediasEnAttente().isEmpty());
    EXPECT_EQ(repo->uploads().size(), 0);
}

TEST_F(FirestoreChatRepositoryTest, AMissingSourceFailsBeforeWriting)
{
    // The copy is made before the message, so a missing file stops the send early and leaves no
    // message stuck in the queue.
    EXPECT_THROW(await(repo->sendMediaFile("c1", std::nullopt, std::nullopt, folder.filePath("none.jpg"), "image/jpeg",
                                           MessageType::Image)),
                 data::ChatRepositoryException);
    EXPECT_TRUE(store->writes.isEmpty());
}

TEST_F(FirestoreChatRepositoryTest, ResumingRestartsQueuedUploadsAndFailsThoseWhoseFileVanished)
{
    const QString kept = writeFile("kept.jpg", 1000);
    seed(kConv + "c1/messages/queued", {{"status", "queued"}, {"type", "image"}});
    seed(kConv + "c1/messages/vanished", {{"status", "queued"}, {"type", "image"}});
    seed(kConv + "c1/messages/sent", {{"status", "pending"}, {"type", "image"}});
    // Three notes, three outcomes: this file is gone, so its message becomes failed. The message
    // "sent" is no longer queued, so its note is dropped without an upload. The last one,
    // "queued", is uploaded again, with an empty media type.
    data::noterMediaEnAttente("c1", "vanished", folder.filePath("gone.jpg"), "image/jpeg");
    data::noterMediaEnAttente("c1", "sent", kept, "image/jpeg");
    data::noterMediaEnAttente("c1", "queued", kept, "");
    // An entry without a path stays for later.
    QVariantList entries = data::lireMediasEnAttente();
    entries.prepend(QVariantMap{{"c", "c1"}, {"m", "nopath"}});
    // The list is stored directly, since an entry without a path cannot be made through the usual
    // call with its four arguments. It is placed first to show that it does not block the entries
    // after it.
    prefs::Preferences::instance().setValue(
        data::kOutboxMediasKey, QString::fromUtf8(QJsonDocument::fromVariant(entries).toJson(QJsonDocument::Compact)));

    // Counts the uploads that were restarted: the vanished, finished and incomplete entries do not
    // add to it.
    EXPECT_EQ(await(repo->reprendreMediasEnAttente(20)), 1);

    ASSERT_TRUE(test::waitUntil([&] { return read(kConv + "c1/messages/vanished").data.value("status") == "failed"; }));
    ASSERT_TRUE(test::waitUntil([&] { return read(kConv + "c1/messages/queued").data.value("status") == "pending"; }));
    EXPECT_EQ(read(kConv + "c1/messages/sent").data.value("status"), "pending");
    // A second upload would have given it an address, so its absence shows that the finished
    // message was left alone.
    EXPECT_FALSE(read(kConv + "c1/messages/sent").data.contains("mediaUrl"));
    const QVariantList left = data::lireMediasEnAttente();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].toMap().value("m"), "nopath");
    const QString object =
        cloud.storage()->pathFromUrl(read(kConv + "c1/messages/queued").data.value("mediaUrl").toString());
    EXPECT_TRUE(object.endsWith(".jpg"));
    // An empty media type falls back to the generic one, while the extension still comes from the
    // file's path.
    EXPECT_EQ(await(cloud.storage()->metadata(object)).contentType, "application/octet-stream");
}

TEST_F(FirestoreChatRepositoryTest, AFailedMediaIsUploadedAgainIntoTheSameDocument)
{
    const QString source = writeFile("voice.ogg", 5000);
    seed(kConv + "c1/messages/m1", {{"status", "failed"}, {"type", "audio"}, {"localPath", source}});
    models::Message failed;
    failed.id = QStringLiteral("m1");
    failed.type = MessageType::Audio;
    failed.status = models::MessageStatus::Failed;
    // The leading space would make the path point at no file. It must be trimmed both for reading
    // the file and in the note.
    failed.localPath = QStringLiteral(" ") + source;
    failed.mimeType = QStringLiteral("audio/ogg");

    // What a restart would find while the upload runs.
    auto& registry = repo->uploads();
    QVariantList notedWhileUploading;
    const auto watch = QObject::connect(&registry, &data::Transferts::changed, [&] {
        // Sampled while m1 is registered, because the note is removed as soon as the upload ends.
        if (registry.contains("m1") && notedWhileUploading.isEmpty())
            notedWhileUploading = data::lireMediasEnAttente();
    });
    await(repo->resendMessage("c1", failed));

    // The existing message goes back to queued first, and nothing else in it is touched.
    EXPECT_EQ(readable(store->writes.first().data), (QVariantMap{{"status", "queued"}}));
    ASSERT_TRUE(test::waitUntil([&] { return !notedWhileUploading.isEmpty(); }));
    QObject::disconnect(watch);
    EXPECT_EQ(notedWhileUploading,
              (QVariantList{QVariantMap{{"c", "c1"}, {"m", "m1"}, {"p", source}, {"t", "audio/ogg"}}}))
        << "noted for resumption, with the trimmed path";
    ASSERT_TRUE(test::waitUntil([] { return data::lireMediasEnAttente().isEmpty(); }));
    const auto docs = messagesOf("c1");
    // Still one message, with the same document now pending. Its place in the conversation does
    // not change.
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs[0].data.value("status"), "pending");
    EXPECT_TRUE(cloud.storage()->pathFromUrl(docs[0].data.value("mediaUrl").toString()).endsWith(".ogg"));
}

// The application's copy disappears before the upload reads it.
TEST_F(FirestoreChatRepositoryTest, AnUploadWhoseFileDisappearsMarksItsMessageFailed)
{
    const QString source = writeFile("photo.jpg", 5000);
    auto& registry = repo->uploads();
    const auto watch = QObject::connect(&registry, &data::Transferts::changed, [&] {
        // Each change in the registry empties the outbox folder, so the copy is gone by the time
        // the upload opens it. The person's own file is not touched.
        for (const QFileInfo& f : QDir(folder.filePath("data/zerya_outbox")).entryInfoList(QDir::Files))
            QFile::remove(f.filePath());
    });
    await(repo->sendMediaFile("c1", std::nullopt, std::nullopt, source, "image/jpeg", MessageType::Image));
    QObject::disconnect(watch);
    const QString id = cloud::lastSegment(messageWrites().first().path);

    // The send itself has succeeded by now, so the failure can be reported only through the
    // message. The note must go as well, or a restart would try the missing file again.
    ASSERT_TRUE(test::waitUntil([&] { return read(kConv + "c1/messages/" + id).data.value("status") == "failed"; }));
    ASSERT_TRUE(test::waitUntil([] { return data::lireMediasEnAttente().isEmpty(); }));
    EXPECT_FALSE(registry.contains(id));
}

TEST_F(FirestoreChatRepositoryTest, CancellingRemovesTheCopyTheNoteAndTheMessage)
{
    const QString source = writeFile("film.mp4", 2 * 1024 * 1024);
    auto& registry = repo->uploads();
    // Held as soon as it starts, so the test sees it in flight.
    const auto hold = QObject::connect(&registry, &data::Transferts::changed, [&] {
        for (const QString& id : registry.messageIds()) {
            // Pausing in the handler stops the upload at its first step; a 2 MiB file could
            // otherwise finish before the checks below.
            if (auto t = registry[id]; t && t->etat == data::EtatTransfert::EnCours)
                t->pause();
        }
    });
    await(repo->sendMediaFile("c1", std::nullopt, std::nullopt, source, "video/mp4", MessageType::Video));
    // Left connected, the handler could pause the transfer again as soon as the test resumes it,
    // and the second pause below would then return false.
    QObject::disconnect(hold);
    const QString id = cloud::lastSegment(messageWrites().first().path);
    const QString copy = messageWrites().first().data.value("localPath").toString();
    // Keeps its own hold on the transfer, so its state can still be read after the registry has
    // dropped it.
    auto transfert = registry[id];
    ASSERT_TRUE(transfert);
    ASSERT_TRUE(test::waitUntil([&] { return transfert->etat == data::EtatTransfert::EnPause; }));
    EXPECT_LT(transfert->avancement().value_or(0), 1.0);
    // Returns whether the state changed: false on a transfer already paused, true once it has been
    // resumed.
    EXPECT_FALSE(transfert->pause());
    EXPECT_TRUE(transfert->reprendre());
    EXPECT_TRUE(transfert->pause());

    // The transfer is paused at this point, so the cancel cannot race with an upload that finishes
    // by itself.
    await(repo->annulerEnvoi("c1", id));

    EXPECT_FALSE(registry.contains(id));
    EXPECT_FALSE(transfert->abonnement.isActive());
    EXPECT_FALSE(QFileInfo::exists(copy));
    // Only the application's copy is deleted; the file the person chose stays where it is.
    EXPECT_TRUE(QFileInfo::exists(source));
    EXPECT_TRUE(data::lireMediasEnAttente().isEmpty());
    // The cancelled upload's clean-up reads the message after the cancel did:
    // it finds nothing and must not bring it back.
    const QString path = kConv + "c1/messages/" + id;
    // The first read of this path belongs to the cancel and the second to the clean-up. Waiting
    // for both makes sure that the late step has run before its effect is checked.
    ASSERT_TRUE(test::waitUntil([&] { return store->reads.count(path) >= 2; }));
    test::drainEvents();
    EXPECT_FALSE(read(path).exists);
}

} // namespace
