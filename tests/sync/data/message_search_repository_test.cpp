/*
 * Exercises message search in its two forms, through a callable server and over the local
 * database. The server tests register a handler for searchMessages on the fake, await repo.search
 * and compare both the request that went out and the result that was parsed from the answer.
 * Failures surface as MessageSearchException, which failureOf turns into text to compare. The
 * local test needs a database installed through setLocalDatabase first, because searchLocal is
 * static and receives no database argument.
 */
#include "sync/data/message_search_repository.h"

#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/fixtures/inbox_store.h"
#include "base/clock.h"
#include "store/daos/message_dao.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::CallableClient;
using data::MessageHit;
using data::MessageSearchException;
using data::MessageSearchRepository;
using data::MessageSearchResult;
using test::FakeFunctionsServer;
using Reply = FakeFunctionsServer::Reply;

namespace {

// Awaits the task and hands back the exception's message, or a fixed text when nothing was thrown,
// so a search that wrongly succeeds fails the comparison with a readable value. Other exception
// types pass through to the test.
QString failureOf(QCoro::Task<MessageSearchResult>&& task)
{
    try {
        test::await(std::move(task));
    } catch (const MessageSearchException& e) {
        return e.message();
    }
    return QStringLiteral("(aucune erreur)");
}

class MessageSearchTest : public ::testing::Test {
protected:
    test::CloudFixture cloud;
    FakeFunctionsServer server;
    // Built from server and cloud, so it must stay declared after both: members are initialised in
    // declaration order and destroyed in reverse.
    MessageSearchRepository repo{CallableClient(server.url(), cloud.auth())};
};

} // namespace

TEST_F(MessageSearchTest, SendsQueryDaysAndAnEmptyBranchThenReadsTheAnswer)
{
    cloud.signInAs(QStringLiteral("agent"));
    // The 123 ms at the end make a conversion through whole seconds fail the comparison of dates
    // below.
    const qint64 atMs = 1767600000123;
    server.on("searchMessages", [atMs](const FakeFunctionsServer::Request&) {
        const QVariantMap hit{{"conversationId", "243810000001"},
                              {"contactName", "  "},
                              {"phone", "243810000001"},
                              {"city", "Gombe"},
                              {"assignedToName", "Ada"},
                              {"direction", "incoming"},
                              {"agentName", ""},
                              {"text", "Bonjour devis"},
                              {"messageId", "m1"},
                              {"at", atMs}};
        // Values of the wrong shape are mixed in on purpose: a string among the hits, a string for
        // partial and a fraction for conversations. The days key is left out.
        return Reply::ok(QVariantMap{{"hits", QVariantList{"pas une fiche", hit, QVariantMap{}}},
                                     {"truncated", true},
                                     {"partial", "true"},
                                     {"conversations", 2.9},
                                     {"scanned", 1500}});
    });

    const MessageSearchResult r = test::await(repo.search(7, QStringLiteral("  Devis É ")));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    // The query leaves exactly as typed, with outer spaces, capitals and accent kept; this client
    // does not normalise it.
    EXPECT_EQ(requests[0].data.toMap(),
              (QVariantMap{{"query", "  Devis É "}, {"days", 7}, {"city", ""}}));
    // Three entries were sent: the string is skipped, while the full map and the empty map each
    // give a hit.
    ASSERT_EQ(r.hits.size(), 2);
    const MessageHit& h = r.hits[0];
    EXPECT_EQ(h.conversationId, "243810000001");
    EXPECT_EQ(h.city, "Gombe");
    EXPECT_EQ(h.text, "Bonjour devis");
    EXPECT_TRUE(h.fromClient());
    // The contact name is two spaces, which counts as no name, so the phone is shown instead with
    // a + in front.
    EXPECT_EQ(h.who(), "+243810000001");
    EXPECT_EQ(h.at, QDateTime::fromMSecsSinceEpoch(atMs));
    EXPECT_EQ(h.at.timeSpec(), Qt::LocalTime);
    // An empty map reads with every default.
    EXPECT_EQ(r.hits[1].at.toMSecsSinceEpoch(), 0);
    EXPECT_FALSE(r.hits[1].fromClient());
    EXPECT_TRUE(r.truncated);
    EXPECT_FALSE(r.partial); // only a real true counts
    // 2.9 is cut to 2, not rounded to 3.
    EXPECT_EQ(r.conversations, 2);
    EXPECT_EQ(r.scanned, 1500);
    // The result takes days from the answer, not from the request: 7 was asked, the answer has no
    // days, so the default of 30 is read.
    EXPECT_EQ(r.days, 30);
}

TEST_F(MessageSearchTest, AnEmptyAnswerReadsWithTheDefaults)
{
    // The payload here is a null value, not an empty map, and it must read in the same way as a
    // map without keys.
    server.on("searchMessages", [](const FakeFunctionsServer::Request&) { return Reply::ok(QVariant()); });
    const MessageSearchResult r = test::await(repo.search(30, QStringLiteral("x")));
    EXPECT_TRUE(r.hits.isEmpty());
    EXPECT_FALSE(r.truncated);
    EXPECT_EQ(r.conversations, 0);
    EXPECT_EQ(r.scanned, 0);
    EXPECT_EQ(r.days, 30);

    // A hits value that is not a list gives no hits, and the other keys are still read: days is
    // 90, not the default.
    const auto withDays = MessageSearchResult::fromMap({{"days", 90}, {"hits", "rien"}});
    EXPECT_EQ(withDays.days, 90);
    EXPECT_TRUE(withDays.hits.isEmpty());
    EXPECT_EQ(MessageHit::fromMap({{"contactName", " Awa "}}).who(), "Awa");
}

TEST_F(MessageSearchTest, FailuresCarryTheServerMessageOrTheNetworkMessage)
{
    server.on("searchMessages", [](const FakeFunctionsServer::Request&) {
        // The text must come through to the exception word for word, accents included.
        return Reply::error("FAILED_PRECONDITION", "Recherche réservée aux administrateurs.", 400);
    });
    EXPECT_EQ(failureOf(repo.search(30, QStringLiteral("x"))), "Recherche réservée aux administrateurs.");

    // No functions host at all: the callable client's own French message.
    MessageSearchRepository offline{CallableClient(QString(), nullptr)};
    EXPECT_EQ(failureOf(offline.search(30, QStringLiteral("x"))),
              "Cette action passe par le serveur de l'espace, qui n'est pas configuré sur ce poste.");
    QString closedHost;
    {
        // The server lives for this block alone; once it is destroyed, closedHost still holds a
        // well-formed URL at which nothing answers. That separates a network failure from the case
        // of no configured host above.
        FakeFunctionsServer gone;
        closedHost = gone.url();
    }
    MessageSearchRepository unreachable{CallableClient(closedHost, nullptr)};
    EXPECT_EQ(failureOf(unreachable.search(30, QStringLiteral("x"))), "Réseau indisponible. Vérifiez votre connexion.");
}

// The device's copy is searched on its own: the hits of the period as the
// screen shows them, with each conversation's contact and assignee.
TEST(MessageSearchLocal, ReadsTheDevicesMessagesWithTheirContact)
{
    // Declared before the database so that the folder is removed after the local database pointer
    // has gone.
    QTemporaryDir dir;
    auto database = db::AppDatabase::open(dir.filePath("zerya.sqlite"));
    test::await(database->ready());
    db::setLocalDatabase(database);
    // Name, city and assignee are stored on the inbox row alone. The messages below carry just the
    // conversation id, so these values can reach a hit only by matching 243810000001.
    test::storeInboxRows(*database, {test::InboxRow{.id = "243810000001", .time = 1, .name = "Awa", .assignee = "u1",
                                                    .city = "Gombe"}});
    // The qualifier is required: inside its own initialiser, a plain now would name the variable
    // being declared.
    const qint64 now = zerya::now().toMSecsSinceEpoch();
    auto say = [](QString id, qint64 at, QString direction, QString text) {
        db::MessagesCompanion m = db::MessagesCompanion::insert(id, "t1", "243810000001", direction, "text", at);
        m.set(db::messages::messageText, text);
        m.set(db::messages::agentName, std::optional<QString>("Eve"));
        return m;
    };
    // m1 is one hour old and m2 40 days old, on either side of a 30-day period. The LL matters: 40
    // days are 3,456,000,000 ms, more than a 32-bit int can hold.
    test::await(database->messageDao().upsertBatch(
        {say("m1", now - 3600 * 1000, "incoming", "La facture de mars"),
         say("m2", now - 40LL * 24 * 3600 * 1000, "outgoing", "Votre facture de janvier")}));

    // The query is a cut word, so "factur" has to match inside "facture".
    const data::LocalMessageSearch found = test::await(MessageSearchRepository::searchLocal("t1", 30, "factur"));
    ASSERT_EQ(found.result.hits.size(), 1) << "the message of 40 days ago is outside the period";
    const MessageHit& hit = found.result.hits.first();
    EXPECT_EQ(hit.messageId, "m1");
    EXPECT_EQ(hit.conversationId, "243810000001");
    EXPECT_EQ(hit.who(), "Awa");
    EXPECT_EQ(hit.phone, "243810000001");
    EXPECT_EQ(hit.city, "Gombe");
    EXPECT_TRUE(hit.fromClient());
    EXPECT_EQ(hit.text, "La facture de mars");
    EXPECT_EQ(found.result.conversations, 1);
    EXPECT_EQ(found.result.scanned, 1) << "the messages of the period the device holds";
    EXPECT_EQ(found.result.days, 30);
    // The assignee is not part of the hit; it comes beside the result, keyed by conversation id.
    EXPECT_EQ(found.assignees.value("243810000001"), "u1");
    // Widening the period to 365 days brings m2 back, which shows that its age, not its text, kept
    // it out before.
    EXPECT_EQ(test::await(MessageSearchRepository::searchLocal("t1", 365, "facture")).result.hits.size(), 2);
    // Same period and word under another workspace: the rows of t1 must not appear.
    EXPECT_TRUE(test::await(MessageSearchRepository::searchLocal("t2", 365, "facture")).result.hits.isEmpty());
    db::setLocalDatabase(nullptr);
}
