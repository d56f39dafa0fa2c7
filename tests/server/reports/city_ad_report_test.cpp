/*
 * Seeds one branch's discussions and operations next to near misses (another branch, a blocked
 * number, failed messages, dates outside March) and checks the figures the cityAdReport function
 * gives. The small builders at the top shape messages, operations, lines and payments; SetUp()
 * stores them, request() describes what is asked, and fetch() goes through the real repository
 * class against the test server. The second test is about who may ask and with what arguments, so
 * it mostly sends raw maps through refusal() and returns to fetch() to see how a refusal reaches a
 * caller. Sign-in precedes each call, since fetch() uses the current account.
 */
#include "tests/server/server_fixture.h"

#include "ads/data/city_ad_repository.h"

namespace zerya::test {
namespace {

// 2 March 2026, 09:00 UTC, inside the period of March.
const QDateTime kCityAdT0(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
const QDateTime kCityAdFrom(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC);
const QDateTime kCityAdTo(QDate(2026, 3, 31), QTime(23, 59, 59), Qt::UTC);

// An incoming message leaves agent empty. The type and status parameters exist for outgoing
// messages that must not count as replies: a system notice and a failed send.
QVariantMap cityAdMessage(const char* direction, int atSec, const char* agent = "", const char* type = "text",
                          const char* status = "sent")
{
    return {{"direction", direction}, {"type", type},     {"status", status},
            {"text", "…"},            {"agentName", agent}, {"timestamp", kCityAdT0.addSecs(atSec)}};
}

// daysFromT0 may be negative: -5 gives 25 February, outside the period.
QVariantMap cityAdOperation(const char* kind, const char* city, const QVariantList& lines, int daysFromT0,
                            const QVariantList& payments = {})
{
    return {{"kind", kind},
            {"city", city},
            {"lines", lines},
            {"payments", payments},
            {"createdAt", kCityAdT0.addDays(daysFromT0)}};
}

// The line's name is its product id, which lets a test tell a name taken from the lines from the
// one given in the request.
QVariantMap cityAdLine(const char* productId, qint64 qte, double pv = 10)
{
    return {{"productId", productId}, {"name", productId}, {"qte", qte}, {"pv", pv}, {"devise", "USD"}};
}

QVariantMap cityAdPayment(double amount, const char* devise)
{
    return {{"amount", amount}, {"devise", devise}, {"at", kCityAdT0}};
}

class CityAdReportTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        makeTwoWorkspaces();
        // Keys in extra win over the defaults; c5 uses this to move lastMessageTime back to 10
        // February.
        const auto conversation = [](const char* city, const QVariantMap& extra = {}) {
            QVariantMap c{{"phone", "243"}, {"city", city}, {"lastMessageTime", kCityAdT0.addSecs(900)}};
            for (auto it = extra.begin(); it != extra.end(); ++it)
                c.insert(it.key(), it.value());
            return c;
        };
        const auto message = [](const char* conversationId, const char* id) {
            return conversationPath(conversationId) + "/messages/" + id;
        };
        seed({
            {conversationPath("c1"), conversation("Kolwezi", {{"unreadCount", 2}})},
            {message("c1", "m0"), cityAdMessage("incoming", -2 * 86400)}, // before the period
            {message("c1", "m1"), cityAdMessage("incoming", 0)},
            {message("c1", "m2"), cityAdMessage("incoming", 30)},
            {message("c1", "m3"), cityAdMessage("outgoing", 120, "Awa")},
            {message("c1", "m4"), cityAdMessage("incoming", 600)},
            {message("c1", "m5"), cityAdMessage("outgoing", 660, "Ben")},
            {message("c1", "m6"), cityAdMessage("outgoing", 700, "", "system")},
            {message("c1", "m7"), cityAdMessage("outgoing", 800, "Awa", "text", "failed")},
            // The branch name as typed elsewhere; a mark without a count is one unread message.
            {conversationPath("c2"), conversation(" Kolwezi ", {{"hasUnread", true}})},
            {message("c2", "m1"), cityAdMessage("incoming", 100)},
            {message("c2", "m2"), cityAdMessage("outgoing", 400, " awa ")},
            // Another branch, a blocked number, and a quiet discussion still unread.
            {conversationPath("c3"), conversation("Likasi", {{"unreadCount", 5}})},
            {message("c3", "m1"), cityAdMessage("incoming", 0)},
            {conversationPath("c4"), conversation("Kolwezi", {{"blocked", true}, {"unreadCount", 3}})},
            {message("c4", "m1"), cityAdMessage("incoming", 0)},
            {conversationPath("c5"),
             conversation("Kolwezi", {{"unreadCount", 1}, {"lastMessageTime", kCityAdT0.addDays(-20)}})},
            {"tenants/t1/operations/o1",
             cityAdOperation("sale", "Kolwezi", {cityAdLine("p1", 2), cityAdLine("p2", 1)}, 0,
                             {cityAdPayment(50, "USD")})},
            {"tenants/t1/operations/o2",
             cityAdOperation("invoice", "Kolwezi", {cityAdLine("p1", 1)}, 1, {cityAdPayment(1000, "CDF")})},
            {"tenants/t1/operations/o3", cityAdOperation("sale", "Kolwezi", {cityAdLine("p2", 4)}, 2)},
            {"tenants/t1/operations/o4", cityAdOperation("demo", "Kolwezi", {cityAdLine("p1", 1, 30)}, 3)},
            {"tenants/t1/operations/o5", cityAdOperation("sale", "Likasi", {cityAdLine("p1", 9)}, 3)},
            {"tenants/t1/operations/o6", cityAdOperation("sale", "Kolwezi", {cityAdLine("p1", 9)}, -5)},
        });
    }

    // A full request on the seeded branch; tests copy it and change single fields, so these
    // defaults feed the expected figures of both tests.
    static data::CityAdRequest request(const QString& tenantId = QStringLiteral("t1"))
    {
        data::CityAdRequest r;
        r.tenantId = tenantId;
        r.city = QStringLiteral("Kolwezi");
        r.from = kCityAdFrom;
        r.to = kCityAdTo;
        r.productId = QStringLiteral("p1");
        r.productName = QStringLiteral("Panneau");
        r.agentName = QStringLiteral("Awa");
        r.startHour = 8;
        r.endHour = 17;
        return r;
    }

    // await() waits for the result while the local repository is still in scope. An error from the
    // repository comes out here as an exception, which the second test catches.
    models::CityAdReport fetch(const data::CityAdRequest& r)
    {
        const data::CityAdRepository repository(data::CallableClient(server->url(), cloud.auth()));
        return await(repository.fetch(r));
    }
};

TEST_F(CityAdReportTest, FiguresOfTheBranchOverThePeriod)
{
    signInAs(QStringLiteral("agent"));
    const models::CityAdReport r = fetch(request());
    EXPECT_EQ(r.city, "Kolwezi");
    // c1 and c2. The spaces around c2's city are ignored, c3 is another branch, c4 is blocked, and
    // c5 has no message in the period.
    EXPECT_EQ(r.conversations, 2);
    // Three from c1 (at 0, 30 and 600 seconds) and one from c2; c1's m0 is two days before
    // kCityAdT0, hence in February.
    EXPECT_EQ(r.messagesIn, 4);
    EXPECT_EQ(r.repliesOut, 3) << "notices and failed messages are no replies";
    // c1's m3 by "Awa" and c2's m2 by " awa ": the agent's name is matched without regard to case
    // or outer spaces.
    EXPECT_EQ(r.repliesMine, 2);
    // 2 from c1, 1 from c2's bare mark and 1 from c5. Unread counts are not tied to the period,
    // since c5 was last active before it.
    EXPECT_EQ(r.unreadMessages, 4);
    EXPECT_EQ(r.unreadConversations, 3);
    // Waits of 120, 60 and 300 seconds.
    EXPECT_EQ(r.responseAvgSec, 160);
    EXPECT_EQ(r.responseMedianSec, 120);
    EXPECT_EQ(r.callsIn + r.callsAnswered + r.callsMissed, 0);
    EXPECT_FALSE(r.sampled);

    const models::AdProductStats& p = r.product;
    EXPECT_EQ(p.productId, "p1");
    // The name comes from the request, as the seeded lines are called "p1".
    EXPECT_EQ(p.productName, "Panneau");
    // o1 and o2: an invoice counts as a sale. Their p1 quantities are 2 + 1, without the demo's 1
    // and without o1's p2 line.
    EXPECT_EQ(p.sales, 2);
    EXPECT_EQ(p.qte, 3);
    EXPECT_EQ(p.demos, 1);
    // Adds o3, which sells another product; o5 is in another city and o6 is before the period.
    EXPECT_EQ(p.salesAll, 3);
    EXPECT_EQ(p.demosAll, 1);
    // Sales amounts are the payments, per currency and unconverted: o1's lines come to 30 but 50
    // was paid.
    EXPECT_EQ(p.salesAmounts.value("USD"), 50.0);
    EXPECT_EQ(p.salesAmounts.value("CDF"), 1000.0);
    EXPECT_EQ(p.salesAmounts.size(), 2);
    // o4 has no payment, so its amount comes from its line: 1 x 30.
    EXPECT_EQ(p.demoAmounts.value("USD"), 30.0);

    // No product promoted and no agent: only the branch's totals.
    data::CityAdRequest bare = request();
    bare.productId.clear();
    bare.productName.clear();
    bare.agentName.clear();
    bare.startHour.reset();
    bare.endHour.reset();
    const models::CityAdReport none = fetch(bare);
    EXPECT_EQ(none.repliesMine, 0);
    EXPECT_EQ(none.product.sales + none.product.demos + none.product.qte, 0);
    EXPECT_TRUE(none.product.salesAmounts.isEmpty());
    // Sales of the branch as a whole do not depend on a product being chosen.
    EXPECT_EQ(none.product.salesAll, 3);

    // A period without messages has no response time.
    data::CityAdRequest later = request();
    // From 12 March on, later than the seeded messages.
    later.from = kCityAdT0.addDays(10);
    const models::CityAdReport quiet = fetch(later);
    EXPECT_EQ(quiet.messagesIn, 0);
    EXPECT_FALSE(quiet.responseAvgSec);
    EXPECT_FALSE(quiet.responseMedianSec);
}

TEST_F(CityAdReportTest, AnotherWorkspaceOnlyForTheOperator)
{
    const QVariantMap base{{"city", "Kolwezi"}, {"from", kCityAdFrom.toMSecsSinceEpoch()},
                           {"to", kCityAdTo.toMSecsSinceEpoch()}, {"utcOffsetHours", 1}};
    // Copies base for each case, so that one case's change does not carry over to the next. An
    // invalid QVariant stands for a missing value, as in "no start".
    const auto with = [&base](const QVariantMap& extra) {
        QVariantMap m = base;
        for (auto it = extra.begin(); it != extra.end(); ++it)
            m.insert(it.key(), it.value());
        return m;
    };
    // Role and workspace vary together, because access depends on both: t2's administrator is
    // refused t1's figures, while the operator signed in to "ops" gets them. A workspace that does
    // not exist gives the operator NOT_FOUND. The branch given as a single space counts as none.
    struct Case {
        const char* what;
        const char* role;
        const char* tenant;
        QVariantMap args;
        const char* status;
    } const cases[] = {
        {"another workspace", "tenant_admin", "t2", with({{"tenantId", "t1"}}), "PERMISSION_DENIED"},
        {"its own workspace", "agent", "t1", with({{"tenantId", "t1"}}), ""},
        {"the operator", "super_admin", "ops", with({{"tenantId", "t1"}}), ""},
        {"the operator on no workspace", "super_admin", "ops", with({{"tenantId", "nulle"}}), "NOT_FOUND"},
        {"the clock-in station", "presence", "t1", with({{"tenantId", "t1"}}), "PERMISSION_DENIED"},
        {"no branch", "agent", "t1", with({{"city", " "}}), "INVALID_ARGUMENT"},
        {"no start", "agent", "t1", with({{"from", QVariant()}}), "INVALID_ARGUMENT"},
        {"an end before the start", "agent", "t1", with({{"to", kCityAdFrom.addSecs(-1).toMSecsSinceEpoch()}}),
         "INVALID_ARGUMENT"},
        {"an hour out of the day", "agent", "t1", with({{"startHour", 25}}), "INVALID_ARGUMENT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        signInAs(QString::fromLatin1(c.role), QString::fromLatin1(c.tenant));
        EXPECT_EQ(refusal(QStringLiteral("cityAdReport"), c.args), QString::fromLatin1(c.status));
    }

    // The refusal reaches the screen as the server worded it.
    signInAs(QStringLiteral("tenant_admin"), QStringLiteral("t2"));
    // ADD_FAILURE() is reached if no exception comes. An exception of another type is not caught
    // here and fails the test through the framework.
    try {
        fetch(request());
        ADD_FAILURE() << "t2 read t1's figures";
    } catch (const data::CityAdException& e) {
        EXPECT_EQ(e.message(), "Cette entreprise n'est pas la vôtre.");
    }
    // The operator reads t1's figures, not its own.
    signInAs(QStringLiteral("super_admin"), QStringLiteral("ops"));
    EXPECT_EQ(fetch(request()).messagesIn, 4);
}

} // namespace
} // namespace zerya::test
