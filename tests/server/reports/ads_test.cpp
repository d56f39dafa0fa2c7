/*
 * Calls the three advertising functions on one seeded workspace and checks their replies, and for
 * attaching also the documents they change. A contact belongs to an ad through the sourceId in its
 * conversation's referral, an ad to a branch through the adIds of a city, and a sale to an ad
 * through the conversation it names; the expected figures follow from these links. Sign-in comes
 * before each call, since role and workspace decide what is answered. The last test leaves the
 * functions aside and reads and writes the documents directly from separate devices.
 */
#include "tests/server/server_fixture.h"

#include "platform/cloud/cloud_error.h"

namespace zerya::test {
namespace {

// Fixed days of March 2026 in local time. The period bounds of performanceArgs are local too, so
// days and periods line up.
QDateTime adsDay(int day, int hour = 10)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, 0));
}

// A conversation that came from an ad: "ad1" gets the headline "Promo", any other id "Soldes". The
// fields in extra replace top-level ones whole, so passing a "referral" there would drop the
// source id and the texts instead of adding to them.
QVariantMap adsConversation(const QString& sourceId, int day, const QVariantMap& extra = {})
{
    QVariantMap data{{"contactName", "Client"},
                     {"status", "open"},
                     {"createdAt", adsDay(day)},
                     {"lastMessageTime", adsDay(day)},
                     {"referral", QVariantMap{{"sourceId", sourceId},
                                              {"headline", sourceId == u"ad1" ? "Promo" : "Soldes"},
                                              {"body", "Écrivez-nous"}}}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        data.insert(it.key(), it.value());
    return data;
}

// Two ads of t1: ad1 declared and attached to Gombe, with a spend of 100 USD
// over March 1 to 10 and an investment on March 3, two contacts and a sale;
// ad2 unattached, with three contacts: one free, one already followed, one
// already in Lemba.
class AdsFunctionsTest : public ServerTest {
protected:
    // Every test starts from this same data, so a changed amount or day here moves the expected
    // figures of several tests.
    void SetUp() override
    {
        ServerTest::SetUp();
        makeTwoWorkspaces();
        signInAs(QStringLiteral("tenant_admin"));
        // Only this contact of ad1 carries the ad's address. The referral is copied, completed and
        // put back, because replacing it through extra would lose its other fields.
        QVariantMap ad1WithLink = adsConversation("ad1", 2, {{"city", "Gombe"}, {"lastFromMe", true}});
        QVariantMap referral = ad1WithLink.value("referral").toMap();
        referral.insert("sourceUrl", "https://fb.me/ad1");
        ad1WithLink.insert("referral", referral);
        // Two differences are there on purpose. The agent's name is "Grace" in the branch and
        // "Grace K." in the user document, which shows which one an assignment copies. The spend's
        // category " matériel " has spaces and a small letter where the declared one is
        // "Matériel", and it must still be taken as an investment.
        seed({
            {"tenants/t1/users/agent-g", {{"displayName", "Grace K."}}},
            {"tenants/t1/cities/gombe",
             {{"name", "Gombe"}, {"agents", QVariantList{QVariantMap{{"uid", "agent-g"}, {"name", "Grace"}}}},
              {"adIds", QVariantList{"ad1"}}}},
            {"tenants/t1/cities/lemba", {{"name", "Lemba"}}},
            {"tenants/t1/adCampaigns/ad1", {{"sourceId", "ad1"}, {"name", "Vidéo Gombe"}, {"nameOnly", false}}},
            {"tenants/t1/adCampaigns/ad1/spends/s1",
             {{"at", adsDay(1, 0)}, {"endAt", QDateTime(QDate(2026, 3, 10), QTime(23, 59, 59))},
              {"montant", 100.0}, {"devise", "USD"}}},
            {"tenants/t1/adCampaigns/ad1/spends/s2",
             {{"at", adsDay(3, 12)}, {"montant", 30.0}, {"devise", "USD"}, {"categorie", " matériel "}}},
            {"tenants/t1/expenseCategories/e1", {{"name", "Matériel"}, {"nature", "investissement"}}},
            {conversationPath("c1"), ad1WithLink},
            {conversationPath("c2"), adsConversation("ad1", 3)},
            {conversationPath("c3"), adsConversation("ad2", 2)},
            {conversationPath("c4"), adsConversation("ad2", 2, {{"assignedTo", "x"}, {"assignedToName", "Xavier"}})},
            {conversationPath("c5"), adsConversation("ad2", 4, {{"city", "Lemba"}})},
            {conversationPath("c6"), {{"contactName", "Sans pub"}, {"createdAt", adsDay(2)}}},
            {conversationPath("c9", "t2"), adsConversation("ad1", 2)},
            // A sale to c2 in the period, an advance to c1, and a sale to c2 after it.
            {"tenants/t1/operations/op1",
             {{"kind", "sale"}, {"conversationId", "c2"}, {"createdAt", adsDay(3, 15)}, {"devise", "USD"},
              {"paid", 60.0},
              {"lines", QVariantList{QVariantMap{{"name", "Sac"}, {"pv", 40.0}, {"pa", 25.0}, {"qte", 2}, {"devise", "USD"}},
                                     QVariantMap{{"name", "Pose"}, {"pv", 10.0}, {"qte", 1}, {"devise", "USD"}}}}}},
            {"tenants/t1/operations/op2",
             {{"kind", "demo"}, {"conversationId", "c1"}, {"createdAt", adsDay(3)}, {"devise", "USD"}, {"paid", 5.0}}},
            {"tenants/t1/operations/op3",
             {{"kind", "sale"}, {"conversationId", "c2"}, {"createdAt", adsDay(20)}, {"devise", "USD"},
              {"lines", QVariantList{QVariantMap{{"name", "Sac"}, {"pv", 40.0}, {"qte", 1}, {"devise", "USD"}}}}}},
        });
    }

    // A missing document reads as an empty map, so a test that expects a field to be absent gets
    // the same answer from both.
    QVariantMap doc(const QString& path) { return stored(path).value_or(QVariantMap()); }

    // Whole days at both ends: from 00:00:00 of the first to 23:59:59 of the last. Days given in
    // reverse, such as 5 then 1, make the invalid period used among the refusals.
    static QVariantMap performanceArgs(int fromDay, int toDay, const QVariantMap& extra = {})
    {
        QVariantMap args{{"du", QDateTime(QDate(2026, 3, fromDay), QTime(0, 0)).toString(Qt::ISODate)},
                         {"au", QDateTime(QDate(2026, 3, toDay), QTime(23, 59, 59)).toString(Qt::ISODate)}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            args.insert(it.key(), it.value());
        return args;
    }

    // Gives the report's line for one ad, or an empty map when it has none; its numbers then read
    // as 0, so a test for 0 does not by itself show that the line exists.
    static QVariantMap lineOf(const QVariantMap& reply, const QString& sourceId)
    {
        for (const QVariant& line : reply.value("lignes").toList())
            if (line.toMap().value("sourceId") == sourceId)
                return line.toMap();
        return {};
    }
};

// The latest contact of ad2 came on March 4 and that of ad1 on March 3, hence the order of the
// two.
TEST_F(AdsFunctionsTest, SourcesCountTheContactsOfEachAdAndListTheBranches)
{
    const QVariantMap reply = call(QStringLiteral("adSources"));
    const QVariantList sources = reply.value("sources").toList();
    ASSERT_EQ(sources.size(), 2); // t2's contact and the conversation without an ad are not counted
    const QVariantMap ad2 = sources.at(0).toMap(); // the latest arrival first
    const QVariantMap ad1 = sources.at(1).toMap();

    EXPECT_EQ(ad1.value("sourceId"), "ad1");
    EXPECT_EQ(ad1.value("name"), "Vidéo Gombe");
    EXPECT_EQ(ad1.value("headline"), "Promo");
    // Only c1 has an address in its referral, so the ad's address must be found even though c2 has
    // none.
    EXPECT_EQ(ad1.value("sourceUrl"), "https://fb.me/ad1");
    EXPECT_EQ(ad1.value("city"), "Gombe");
    EXPECT_EQ(ad1.value("count").toInt(), 2);
    // Of c1 and c2, only c1 has a city.
    EXPECT_EQ(ad1.value("routed").toInt(), 1);
    EXPECT_EQ(ad1.value("firstAt").toLongLong(), adsDay(2).toMSecsSinceEpoch());
    EXPECT_EQ(ad1.value("lastAt").toLongLong(), adsDay(3).toMSecsSinceEpoch());

    EXPECT_EQ(ad2.value("sourceId"), "ad2");
    EXPECT_EQ(ad2.value("count").toInt(), 3);
    // c5 is in Lemba, yet ad2 is attached to no branch, so nothing counts as routed here. The
    // performance report differs: its contactsRoutes is 1 for the same ad, because of c5.
    EXPECT_EQ(ad2.value("routed").toInt(), 0);
    // What is unknown is left out of the reply, not sent as an empty text.
    EXPECT_FALSE(ad2.contains("city"));
    EXPECT_FALSE(ad2.contains("name"));
    EXPECT_FALSE(ad2.contains("sourceUrl"));

    const QVariantList cities = reply.value("cities").toList();
    ASSERT_EQ(cities.size(), 2);
    // The city document holds a list of agents; the reply gives only their number.
    EXPECT_EQ(cities.at(0).toMap(), (QVariantMap{{"id", "gombe"}, {"name", "Gombe"}, {"agents", 1}}));
    EXPECT_EQ(cities.at(1).toMap(), (QVariantMap{{"id", "lemba"}, {"name", "Lemba"}, {"agents", 0}}));
}

// Of ad2's three contacts, c3 and c4 have no city and c5 is already in Lemba, so both the trial
// and the real run announce 2. The steps build on one another: attach to Gombe, move to Lemba,
// then detach the other ad.
TEST_F(AdsFunctionsTest, ATrialOnlyCountsAndAttachingLeavesAttachedOrFollowedConversations)
{
    const QVariantMap trial = call(QStringLiteral("attachAdSource"), {{"sourceId", "ad2"}, {"cityId", "gombe"}, {"dryRun", true}});
    EXPECT_EQ(trial.value("routed").toInt(), 2);
    EXPECT_EQ(trial.value("city"), "Gombe");
    // The trial must leave both sides alone: the contact's city and the branch's list of ads.
    EXPECT_FALSE(doc(conversationPath("c3")).contains("city"));
    EXPECT_EQ(doc("tenants/t1/cities/gombe").value("adIds").toStringList(), QStringList{"ad1"});

    const QVariantMap done = call(QStringLiteral("attachAdSource"), {{"sourceId", "ad2"}, {"cityId", "gombe"}});
    EXPECT_EQ(done.value("routed").toInt(), 2);
    // Two contacts get the branch but only c3 gets its agent, as c4 is already followed by Xavier.
    EXPECT_EQ(done.value("assigned").toInt(), 1);
    EXPECT_EQ(doc("tenants/t1/cities/gombe").value("adIds").toStringList(), (QStringList{"ad1", "ad2"}));
    const QVariantMap c3 = doc(conversationPath("c3"));
    EXPECT_EQ(c3.value("city"), "Gombe");
    EXPECT_EQ(c3.value("assignedTo"), "agent-g");
    // The name is the one written in the branch, not the "Grace K." of the user document.
    EXPECT_EQ(c3.value("assignedToName"), "Grace");
    const QVariantMap c4 = doc(conversationPath("c4"));
    EXPECT_EQ(c4.value("city"), "Gombe");
    EXPECT_EQ(c4.value("assignedTo"), "x");
    // Having a branch already shields the contact entirely: it keeps Lemba and is not given an
    // agent either.
    EXPECT_EQ(doc(conversationPath("c5")).value("city"), "Lemba");
    EXPECT_FALSE(doc(conversationPath("c5")).contains("assignedTo"));

    // Moving the ad: one branch holds it; its contacts all have one now.
    const QVariantMap moved = call(QStringLiteral("attachAdSource"), {{"sourceId", "ad2"}, {"cityId", "lemba"}});
    EXPECT_EQ(moved.value("routed").toInt(), 0);
    // Attaching elsewhere also takes the ad out of the former branch; otherwise two branches would
    // claim it.
    EXPECT_EQ(doc("tenants/t1/cities/gombe").value("adIds").toStringList(), QStringList{"ad1"});
    EXPECT_EQ(doc("tenants/t1/cities/lemba").value("adIds").toStringList(), QStringList{"ad2"});

    // Detaching keeps the branch its contacts were given.
    const QVariantMap detached = call(QStringLiteral("attachAdSource"), {{"sourceId", "ad1"}, {"cityId", ""}});
    // An empty cityId means detach. The branch loses the ad, while c1 keeps the city it had.
    EXPECT_EQ(detached.value("routed").toInt(), 0);
    EXPECT_TRUE(doc("tenants/t1/cities/gombe").value("adIds").toStringList().isEmpty());
    EXPECT_EQ(doc(conversationPath("c1")).value("city"), "Gombe");
    const QVariantList sources = call(QStringLiteral("adSources")).value("sources").toList();
    // Reads the result back through the list: ad2 shows Lemba after its move, and ad1 has no city
    // any more.
    for (const QVariant& s : sources)
        EXPECT_EQ(s.toMap().value("city").toString(),
                  s.toMap().value("sourceId").toString() == u"ad2" ? QStringLiteral("Lemba") : QString());
}

// Expected figures for March 1 to 5, worked out from the seeded contacts, op1 and the two spends
// of ad1.
TEST_F(AdsFunctionsTest, PerformanceCountsContactsSalesAndTheShareOfSpendDays)
{
    const QVariantMap reply = call(QStringLiteral("adPerformance"), performanceArgs(1, 5));
    EXPECT_EQ(reply.value("partiel"), false);
    const QVariantMap ad1 = lineOf(reply, "ad1");
    EXPECT_EQ(ad1.value("nom"), "Vidéo Gombe");
    EXPECT_EQ(ad1.value("titre"), "Promo");
    EXPECT_EQ(ad1.value("city"), "Gombe");
    EXPECT_EQ(ad1.value("declaree"), true);
    EXPECT_EQ(ad1.value("contacts").toInt(), 2);
    EXPECT_EQ(ad1.value("contactsRoutes").toInt(), 1);
    // c1 is marked as last written to by the business; c2 is not, and is the one waiting.
    EXPECT_EQ(ad1.value("enAttente").toInt(), 1);
    // The advance and the sale after the period are not counted.
    EXPECT_EQ(ad1.value("ventes").toInt(), 1);
    // Two bags at 40 and one fitting at 10 make 90. With 60 paid, 30 remain due. Amounts are kept
    // per currency, and comparing the whole map also shows that no other currency slipped in.
    EXPECT_EQ(ad1.value("ca").toMap(), (QVariantMap{{"USD", 90.0}}));
    EXPECT_EQ(ad1.value("encaisse").toMap(), (QVariantMap{{"USD", 60.0}}));
    EXPECT_EQ(ad1.value("restantDu").toMap(), (QVariantMap{{"USD", 30.0}}));
    // Only the bags have a purchase price: (40 - 25) x 2 = 30. The fitting has none, so it adds
    // nothing to the margin and is reported as unknown instead of passing for pure profit.
    EXPECT_EQ(ad1.value("marge").toMap(), (QVariantMap{{"USD", 30.0}}));
    EXPECT_EQ(ad1.value("margeInconnue").toInt(), 1);
    const QVariantMap ad2 = lineOf(reply, "ad2");
    EXPECT_EQ(ad2.value("declaree"), false);
    EXPECT_EQ(ad2.value("contacts").toInt(), 3);
    // This is c5, in Lemba although the ad itself has no branch.
    EXPECT_EQ(ad2.value("contactsRoutes").toInt(), 1);

    // 100 USD over ten days is 10 a day; the investment counts only when asked.
    struct Case {
        const char* what;
        int from;
        int to;
        bool withInvestments;
        double depense;
        // Reported whether or not it is asked for; the option only decides if it is also added to
        // depense, which goes from 50 to 80 while this stays at 30.
        double investissement;
    } const cases[] = {
        {"five days of ten", 1, 5, false, 50, 30},
        {"with the investment", 1, 5, true, 80, 30},
        {"one day", 1, 1, false, 10, 0},
        {"past the period's end", 8, 20, false, 30, 0},
    };
    // The share is counted in days common to the spend and the period. March 8 to 20 shares only
    // the 8th, 9th and 10th, so 3 x 10 = 30, and the investment of March 3 falls outside it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QVariantMap extra =
            c.withInvestments ? QVariantMap{{"inclureInvestissement", true}} : QVariantMap{};
        const QVariantMap line = lineOf(call(QStringLiteral("adPerformance"), performanceArgs(c.from, c.to, extra)), "ad1");
        EXPECT_DOUBLE_EQ(line.value("depense").toMap().value("USD").toDouble(), c.depense);
        EXPECT_DOUBLE_EQ(line.value("investissement").toMap().value("USD").toDouble(), c.investissement);
    }
    // A spend-only period still has its line; no contact in it.
    EXPECT_EQ(lineOf(call(QStringLiteral("adPerformance"), performanceArgs(8, 20)), "ad1").value("contacts").toInt(), 0);
    // op3 is a sale of March 20, inside this period, but its client arrived on March 3. A sale to
    // an earlier contact does not bring a line into the report.
    EXPECT_TRUE(call(QStringLiteral("adPerformance"), performanceArgs(20, 31)).value("lignes").toList().isEmpty());
}

// Each row signs in with a role and a workspace, then calls one function. The accepted rows stand
// next to the refused ones so that a function that refused everybody would fail too.
TEST_F(AdsFunctionsTest, RefusalsOfTheAdFunctions)
{
    struct Case {
        const char* what;
        const char* role;
        const char* tenant;
        const char* function;
        QVariantMap args;
        // The expected refusal, or an empty text where the call must go through.
        const char* status;
    } const cases[] = {
        {"another workspace's report", "tenant_admin", "t1", "adPerformance", performanceArgs(1, 5, {{"tenantId", "t2"}}),
         "PERMISSION_DENIED"},
        {"its own workspace named", "tenant_admin", "t1", "adPerformance", performanceArgs(1, 5, {{"tenantId", "t1"}}), ""},
        {"the operator on a workspace", "super_admin", "ops", "adPerformance",
         performanceArgs(1, 5, {{"tenantId", "t1"}}), ""},
        {"the operator on no workspace", "super_admin", "ops", "adPerformance",
         performanceArgs(1, 5, {{"tenantId", "nulle"}}), "NOT_FOUND"},
        {"an agent's report", "agent", "t1", "adPerformance", performanceArgs(1, 5), "PERMISSION_DENIED"},
        {"an unreadable start", "tenant_admin", "t1", "adPerformance", {{"du", "hier"}, {"au", "2026-03-05T00:00:00"}},
         "INVALID_ARGUMENT"},
        {"an end before the start", "tenant_admin", "t1", "adPerformance", performanceArgs(5, 1), "INVALID_ARGUMENT"},
        {"an agent's list", "agent", "t1", "adSources", {}, "PERMISSION_DENIED"},
        {"an agent attaching", "agent", "t1", "attachAdSource", {{"sourceId", "ad2"}, {"cityId", "gombe"}},
         "PERMISSION_DENIED"},
        {"no ad", "tenant_admin", "t1", "attachAdSource", {{"cityId", "gombe"}}, "INVALID_ARGUMENT"},
        {"an unknown branch", "tenant_admin", "t1", "attachAdSource", {{"sourceId", "ad2"}, {"cityId", "kin"}},
         "NOT_FOUND"},
        {"t2's admin on t1's branch", "tenant_admin", "t2", "attachAdSource", {{"sourceId", "ad2"}, {"cityId", "gombe"}},
         "NOT_FOUND"},
    };
    // Signing in again for each row keeps a role from carrying over. The administrator of t2 gets
    // NOT_FOUND rather than a denial, because the branch is sought in the caller's own workspace
    // and gombe was seeded only in t1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        signInAs(QString::fromLatin1(c.role), QString::fromLatin1(c.tenant));
        EXPECT_EQ(refusal(QString::fromLatin1(c.function), c.args), QString::fromLatin1(c.status));
    }
    // Several refused rows asked to attach ad2 to Gombe, which would have given c3 a city; its
    // absence shows that they stopped before writing.
    EXPECT_FALSE(doc(conversationPath("c3")).contains("city"));
}

// Checks access to the documents themselves, without going through a function: the workspace's
// administrator may read and write them all, its agent and another workspace's administrator none,
// and the operator only the campaigns.
TEST_F(AdsFunctionsTest, TheRegisterAndTheLeadRulesAreTheAdministratorsOnly)
{
    const TestUser admin = cloud.createUser(QStringLiteral("tenant_admin"));
    const TestUser agent = cloud.createUser(QStringLiteral("agent"));
    const TestUser stranger = cloud.createUser(QStringLiteral("tenant_admin"), QStringLiteral("t2"));
    const TestUser operatorUser = cloud.createUser(QStringLiteral("super_admin"), QStringLiteral("ops"));
    // Tries one read or write as the given user and returns the error code, or an empty text on
    // success. Only store refusals are turned into a code; another kind of exception leaves the
    // lambda and fails the test.
    const auto attempt = [this](const TestUser& who, const QString& path, bool write) -> QString {
        // A new device for every attempt, so no earlier sign-in or cached document plays a part.
        // The read also names the server as its source, so the answer comes from there.
        const std::unique_ptr<CloudDevice> device = cloud.addDevice();
        device->signIn(who);
        try {
            if (write)
                await(device->documents->commit({cloud::Write{cloud::WriteKind::Set, path, {{"name", "x"}}}}));
            else
                await(device->documents->getDocument(path, cloud::Source::Server));
        } catch (const cloud::FirestoreException& e) {
            return e.code();
        }
        return {};
    };
    // The spend is listed beside its campaign because it lies one level deeper and needs its own
    // check. The last two documents are not seeded by this fixture, so being allowed to read them
    // must not depend on their content.
    const QString paths[] = {"tenants/t1/adCampaigns/ad1", "tenants/t1/adCampaigns/ad1/spends/s1",
                             "tenants/t1/adWelcomes/w1", "tenants/t1/campaignRules/r1"};
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        // Reading comes first: the administrator's write replaces or creates the document, and it
        // would otherwise change what the reads find.
        for (const bool write : {false, true}) {
            EXPECT_EQ(attempt(agent, path, write), "permission-denied");
            EXPECT_EQ(attempt(stranger, path, write), "permission-denied");
            EXPECT_EQ(attempt(admin, path, write), "");
            // The operator's console declares a workspace's campaigns.
            EXPECT_EQ(attempt(operatorUser, path, write),
                      path.contains("/adCampaigns/") ? QString() : QStringLiteral("permission-denied"));
        }
    }
}

} // namespace
} // namespace zerya::test
