#include "sync/data/message_search_repository.h"

#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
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
    MessageSearchRepository repo{CallableClient(server.url(), cloud.auth())};
};

} // namespace

TEST_F(MessageSearchTest, SendsQueryDaysAndAnEmptyBranchThenReadsTheAnswer)
{
    cloud.signInAs(QStringLiteral("agent"));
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
        return Reply::ok(QVariantMap{{"hits", QVariantList{"pas une fiche", hit, QVariantMap{}}},
                                     {"truncated", true},
                                     {"partial", "true"},
                                     {"conversations", 2.9},
                                     {"scanned", 1500}});
    });

    const MessageSearchResult r = test::await(repo.search(7, QStringLiteral("  Devis É ")));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].data.toMap(),
              (QVariantMap{{"query", "  Devis É "}, {"days", 7}, {"city", ""}}));
    ASSERT_EQ(r.hits.size(), 2);
    const MessageHit& h = r.hits[0];
    EXPECT_EQ(h.conversationId, "243810000001");
    EXPECT_EQ(h.city, "Gombe");
    EXPECT_EQ(h.text, "Bonjour devis");
    EXPECT_TRUE(h.fromClient());
    EXPECT_EQ(h.who(), "+243810000001");
    EXPECT_EQ(h.at, QDateTime::fromMSecsSinceEpoch(atMs));
    EXPECT_EQ(h.at.timeSpec(), Qt::LocalTime);
    // An empty map reads with every default.
    EXPECT_EQ(r.hits[1].at.toMSecsSinceEpoch(), 0);
    EXPECT_FALSE(r.hits[1].fromClient());
    EXPECT_TRUE(r.truncated);
    EXPECT_FALSE(r.partial); // only a real true counts
    EXPECT_EQ(r.conversations, 2);
    EXPECT_EQ(r.scanned, 1500);
    EXPECT_EQ(r.days, 30);
}

TEST_F(MessageSearchTest, AnEmptyAnswerReadsWithTheDefaults)
{
    server.on("searchMessages", [](const FakeFunctionsServer::Request&) { return Reply::ok(QVariant()); });
    const MessageSearchResult r = test::await(repo.search(30, QStringLiteral("x")));
    EXPECT_TRUE(r.hits.isEmpty());
    EXPECT_FALSE(r.truncated);
    EXPECT_EQ(r.conversations, 0);
    EXPECT_EQ(r.scanned, 0);
    EXPECT_EQ(r.days, 30);

    const auto withDays = MessageSearchResult::fromMap({{"days", 90}, {"hits", "rien"}});
    EXPECT_EQ(withDays.days, 90);
    EXPECT_TRUE(withDays.hits.isEmpty());
    EXPECT_EQ(MessageHit::fromMap({{"contactName", " Awa "}}).who(), "Awa");
}

TEST_F(MessageSearchTest, FailuresCarryTheServerMessageOrTheNetworkMessage)
{
    server.on("searchMessages", [](const FakeFunctionsServer::Request&) {
        return Reply::error("FAILED_PRECONDITION", "Recherche réservée aux administrateurs.", 400);
    });
    EXPECT_EQ(failureOf(repo.search(30, QStringLiteral("x"))), "Recherche réservée aux administrateurs.");

    // No functions host at all: the callable client's own French message.
    MessageSearchRepository offline{CallableClient(QString(), nullptr)};
    EXPECT_EQ(failureOf(offline.search(30, QStringLiteral("x"))),
              "Cette action passe par le serveur de l'espace, qui n'est pas configuré sur ce poste.");
    QString closedHost;
    {
        FakeFunctionsServer gone;
        closedHost = gone.url();
    }
    MessageSearchRepository unreachable{CallableClient(closedHost, nullptr)};
    EXPECT_EQ(failureOf(unreachable.search(30, QStringLiteral("x"))), "Réseau indisponible. Vérifiez votre connexion.");
}
