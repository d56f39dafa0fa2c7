/*
 * Tests the campaign repository from its two sides: the list watched in the document store, and
 * the functions called over HTTP. The stream tests write records to an embedded cloud and wait for
 * the lists or errors that follow. The call tests set the reply of a loopback server, make the
 * call, then check the request received and the value read. Failures are turned into their
 * message, so the tests compare the sentence itself.
 */
#include "campaigns/data/campaign_repository.h"

#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zerya;
using data::CallableClient;
using data::CampaignException;
using data::CampaignRepository;
using models::CampaignDetail;
using test::await;
using test::FakeFunctionsServer;
using test::waitUntil;
using RepoReply = FakeFunctionsServer::Reply;

namespace {

const QDateTime kRepoLaunch(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC);

class CampaignStreamTest : public ::testing::Test {
protected:
    CampaignStreamTest()
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    }
    ~CampaignStreamTest() override
    {
        // Events still queued are run while the cloud app is installed; resetting it first would
        // leave them to run without it.
        test::drainEvents();
        cloud::resetCloudApp();
    }

    // Waits for the write to finish, so a test can rely on the record being stored before its next
    // step.
    void put(const QString& id, const QVariantMap& data) const
    {
        await(cloud.documents()->doc(QStringLiteral("tenants/t1/campaigns/") + id).set(data));
    }

    test::CloudFixture cloud;
};

class CampaignCallsTest : public ::testing::Test {
protected:
    // Each call builds a new repository on the same server. The document store is null because the
    // tests of this fixture only call functions.
    CampaignRepository repository() const
    {
        return CampaignRepository(QStringLiteral("t1"), nullptr, CallableClient(server.url(), nullptr));
    }
    void answer(const QString& name, RepoReply reply)
    {
        server.on(name, [reply](const FakeFunctionsServer::Request&) { return reply; });
    }
    // Sets the reply and then makes the call, so one test can use it many times, each reply taking
    // the place of the one before.
    CampaignDetail detailFor(const QVariantMap& result)
    {
        answer(QStringLiteral("campaignDetail"), RepoReply::ok(result));
        return await(repository().detail(QStringLiteral("c1")));
    }

    FakeFunctionsServer server;
};

// The two results in parentheses keep a wrong exception type and a missing exception apart from a
// real message, so either one shows up as a readable mismatch.
QString campaignFailureOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const CampaignException& e) {
        return e.message();
    } catch (...) {
        return QStringLiteral("(another failure)");
    }
    return QStringLiteral("(no failure)");
}

} // namespace

TEST_F(CampaignStreamTest, WatchRecentListsTheFiftyLatestNewestFirst)
{
    // Written out of order, so the order comes from the query and not from insertion.
    for (int i = 0; i < 55; ++i) {
        // 7 and 55 have no common factor, so each number from 0 to 54 comes up exactly once, in
        // the order 0, 7, 14 and so on up to 49, then 1.
        const int n = (i * 7) % 55;
        put(QStringLiteral("c%1").arg(n, 2, 10, QLatin1Char('0')),
            {{"channel", "whatsapp"}, {"templateName", "promo"}, {"sent", n}, {"at", kRepoLaunch.addSecs(60 * n)}});
    }
    std::optional<QList<models::Campaign>> latest;
    // The repository is a temporary that is gone after this statement, so the stream has to keep
    // working without it. The subscription is kept in a variable for the length of the test.
    Subscription sub = CampaignRepository(QStringLiteral("t1"), cloud.documents())
                           .watchRecent()
                           .listen([&](const QList<models::Campaign>& list) { latest = list; });
    // The list stays unset until the first delivery. Of c00 to c54 the fifty latest are c05 to
    // c54, which gives the two ends checked below.
    ASSERT_TRUE(waitUntil([&] { return latest && latest->size() == CampaignRepository::kRecentLimit; }));
    EXPECT_EQ(latest->first().id, "c54");
    EXPECT_EQ(latest->first().sent, 54);
    EXPECT_EQ(latest->last().id, "c05");
    for (int i = 1; i < latest->size(); ++i)
        EXPECT_GT(*latest->at(i - 1).at, *latest->at(i).at) << i;

    // A newer campaign pushes the oldest out.
    put("new", {{"channel", "email"}, {"at", kRepoLaunch.addDays(1)}});
    // The size is 50 before and after the write, so the wait has to look at the first id. With
    // "new" in front, c05 drops out and c06 becomes the last.
    ASSERT_TRUE(waitUntil([&] { return latest->first().id == "new"; }));
    EXPECT_EQ(latest->size(), 50);
    EXPECT_EQ(latest->last().id, "c06");
}

TEST_F(CampaignStreamTest, AnUnreadableRecordArrivesAsAnErrorOfTheStream)
{
    put("ok", {{"channel", "email"}, {"at", kRepoLaunch}});
    // Both records are stored before listening starts, so the first result already contains the
    // bad one. A single unreadable record fails the whole list: the good one is not delivered by
    // itself.
    put("bad", {{"channel", "whatsapp"}, {"sent", "beaucoup"}, {"at", kRepoLaunch.addSecs(60)}});
    std::exception_ptr failure;
    bool gotList = false;
    Subscription sub = CampaignRepository(QStringLiteral("t1"), cloud.documents())
                           .watchRecent()
                           .listen([&](const QList<models::Campaign>&) { gotList = true; },
                                   [&](std::exception_ptr e) { failure = e; });
    ASSERT_TRUE(waitUntil([&] { return failure != nullptr; }));
    EXPECT_FALSE(gotList);
    EXPECT_EQ(errorText(failure), "Fiche illisible : « sent » devrait être un nombre.");
}

TEST_F(CampaignCallsTest, DetailSendsTheCampaignAndReadsTheWholeReply)
{
    const qint64 at = 1741185000; // seconds, as the function returns dates
    const CampaignDetail d = detailFor({
        {"campaign",
         QVariantMap{{"id", "c1"},
                     {"channel", "whatsapp"},
                     {"templateName", "promo_mars"},
                     {"recipients", 10},
                     {"sent", 9},
                     {"at", at},
                     {"failedContacts", QVariantList{QVariantMap{{"convId", "2250701"}, {"name", "Awa"}}}}}},
        {"metaAvailable", true},
        {"meta",
         QVariantMap{{"sent", 120.7},
                     {"clicked", 4},
                     {"series", QVariantList{QVariantMap{{"start", at}, {"sent", 5}, {"clicked", 1}}, 3,
                                             QVariantMap{{"start", at + 86400}, {"read", 2}}}}}},
        {"reason", QVariant()},
        {"reasonCode", 7},
    });
    // Exactly one request is expected, carrying the campaign id and nothing else.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().function, "campaignDetail");
    EXPECT_EQ(server.requests().first().data.toMap(), (QVariantMap{{"campaignId", "c1"}}));

    EXPECT_EQ(d.campaign.id, "c1");
    EXPECT_EQ(d.campaign.templateName, "promo_mars");
    EXPECT_EQ(d.campaign.sent, 9);
    ASSERT_TRUE(d.campaign.at.has_value());
    EXPECT_EQ(d.campaign.at->toSecsSinceEpoch(), at);
    ASSERT_EQ(d.campaign.failures.size(), 1);
    // The label comes from the contact's name and not from its conversation id.
    EXPECT_EQ(d.campaign.failures.first().label, "Awa");
    ASSERT_TRUE(d.meta.has_value());
    // A fractional count is cut, not rounded: 120.7 gives 120.
    EXPECT_EQ(d.meta->sent, 120);
    EXPECT_EQ(d.meta->clicked, 4);
    ASSERT_EQ(d.meta->series.size(), 2) << "the number in the series is skipped";
    EXPECT_EQ(d.meta->series[0].clicked, 1);
    EXPECT_EQ(d.meta->series[1].read, 2);
    // The third entry of the reply is the second one kept, dated one day, or 86400 seconds, after
    // the first.
    EXPECT_EQ(d.meta->series[1].start.toSecsSinceEpoch(), at + 86400);
    // A null reason is read as an empty text, and the numeric code 7 as "7".
    EXPECT_EQ(d.reason, "");
    EXPECT_EQ(d.reasonCode, "7");
    EXPECT_FALSE(d.insightsOff());
}

TEST_F(CampaignCallsTest, TheFiguresCountOnlyWhenTheServerSaysTheyAreThere)
{
    // The figures are kept only when the flag is the bool true and "meta" is a map. The text
    // "true" does not count, although the value readers used elsewhere may accept texts as flags,
    // and a missing map gives no figures instead of an error.
    const QVariantMap meta{{"sent", 3}, {"series", QVariantList{}}};
    const struct {
        const char* name;
        QVariantMap result;
        bool hasMeta;
    } cases[] = {
        {"available with its map", {{"metaAvailable", true}, {"meta", meta}}, true},
        {"available without a map", {{"metaAvailable", true}}, false},
        {"available with a text", {{"metaAvailable", true}, {"meta", "rien"}}, false},
        {"a map without the flag", {{"meta", meta}}, false},
        {"a map with the flag false", {{"metaAvailable", false}, {"meta", meta}}, false},
        {"a map with the flag as a text", {{"metaAvailable", "true"}, {"meta", meta}}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detailFor(c.result).meta.has_value(), c.hasMeta) << c.name;

    // An empty reply is not a failure: texts come back empty, counters at zero and the figures
    // absent.
    const CampaignDetail empty = detailFor({});
    EXPECT_EQ(empty.campaign.id, "");
    EXPECT_EQ(empty.campaign.recipients + empty.campaign.sent + empty.campaign.failed, 0);
    EXPECT_TRUE(empty.campaign.failures.isEmpty());
    EXPECT_FALSE(empty.meta.has_value());
    EXPECT_EQ(empty.reason, "");
    EXPECT_EQ(empty.reasonCode, "");

    const CampaignDetail off = detailFor({{"reason", "Statistiques désactivées."}, {"reasonCode", "insights"}});
    EXPECT_TRUE(off.insightsOff());
    EXPECT_EQ(off.reason, "Statistiques désactivées.");
    EXPECT_FALSE(detailFor({{"reasonCode", "Insights"}}).insightsOff()) << "the code is compared as it is";
}

TEST_F(CampaignCallsTest, DetailFailuresBecomeOneSentenceForTheUser)
{
    // A refusal keeps the server's own message, while a reply that arrives but cannot be read gets
    // this general sentence. A text in a counter is unreadable even when it holds digits, as with
    // "4", whereas a fraction is accepted.
    const QString unreadable = QStringLiteral("Détail de campagne illisible. Réessayez.");
    const struct {
        const char* name;
        RepoReply reply;
        QString expected;
    } cases[] = {
        {"a refusal", RepoReply::error("PERMISSION_DENIED", "Campagne d'une autre entreprise.", 403),
         "Campagne d'une autre entreprise."},
        {"a counter holding a text", RepoReply::ok(QVariantMap{{"campaign", QVariantMap{{"sent", "neuf"}}}}), unreadable},
        {"a series that is not a list",
         RepoReply::ok(QVariantMap{{"metaAvailable", true}, {"meta", QVariantMap{{"series", "hier"}}}}), unreadable},
        {"meta counts holding a text",
         RepoReply::ok(QVariantMap{{"metaAvailable", true}, {"meta", QVariantMap{{"clicked", "4"}}}}), unreadable},
    };
    for (const auto& c : cases) {
        answer(QStringLiteral("campaignDetail"), c.reply);
        EXPECT_EQ(campaignFailureOf([&] { await(repository().detail(QStringLiteral("c1"))); }), c.expected) << c.name;
    }

    // Nothing listens on port 1: the client's own words about the network.
    const CampaignRepository offline(QStringLiteral("t1"), nullptr, CallableClient(QStringLiteral("http://127.0.0.1:1"), nullptr));
    EXPECT_EQ(campaignFailureOf([&] { await(offline.detail(QStringLiteral("c1"))); }),
              "Réseau indisponible. Vérifiez votre connexion.");
}

TEST_F(CampaignCallsTest, EnableInsightsSendsNothingAndPassesTheRefusalOn)
{
    answer(QStringLiteral("enableTemplateInsights"), RepoReply::ok(QVariantMap{{"ok", true}}));
    await(repository().enableInsights());
    // The count is checked before the request is read, because constLast needs a list that is not
    // empty.
    ASSERT_EQ(server.callCount("enableTemplateInsights"), 1);
    EXPECT_EQ(server.requests().constLast().data.toMap(), QVariantMap());

    // Replaces the successful reply for the same function, so the second call meets the refusal
    // and its message must come through unchanged.
    answer(QStringLiteral("enableTemplateInsights"),
           RepoReply::error("FAILED_PRECONDITION", "Compte WhatsApp non relié.", 400));
    EXPECT_EQ(campaignFailureOf([&] { await(repository().enableInsights()); }), "Compte WhatsApp non relié.");
}
