/*
 * Checks what the salesResults callable answers for a seeded pair of workspaces, and holds
 * SalesResultsRepository's own count to the same figures. The fixture seeds the records before
 * each test; args() builds a request for one range and entries() turns the reply into a map by
 * uid. The tests then cover the totals of the team, agreement between server and local count, who
 * may ask for whom, and the refusal of malformed ranges. Expected totals are worked out by hand
 * from the seed, so a change to a seeded record has to be carried into them.
 */
#include "tests/server/server_fixture.h"

#include "activity/data/sales_results_repository.h"
#include "tests/fixtures/fake_functions_server.h"

namespace zerya::test {
namespace {

// Falls inside the range kSrsFrom to kSrsTo, while kSrsBefore falls eleven days short of it. All
// four are in UTC, so the milliseconds sent don't depend on the machine's time zone.
const QDateTime kSrsIn(QDate(2026, 12, 10), QTime(10, 0), Qt::UTC);
const QDateTime kSrsBefore(QDate(2026, 11, 20), QTime(10, 0), Qt::UTC);
const QDateTime kSrsFrom(QDate(2026, 12, 1), QTime(0, 0), Qt::UTC);
const QDateTime kSrsTo(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC);

class SalesResultsServerTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        makeTwoWorkspaces();
        // Builds a payments list of one entry. Operation o1 carries paid and devise at its top
        // level instead, so both shapes are covered: 10 from o1 and 2 from o4 make u1's 12 USD.
        const auto paid = [](double amount, const char* devise) {
            return QVariantList{QVariantMap{{"amount", amount}, {"devise", devise}}};
        };
        // A visit goes to createdBy, or to assignedTo when there is no creator: c1 and c3 count
        // for u1, c2 for u2. Conversions and stages go to assignedTo, so c4 counts for u2 and c6
        // for u1 although each was created by the other. c5 has an empty stage and no createdAt
        // and adds nothing; c8 is dated two days after the range ends.
        const QString c = QStringLiteral("tenants/t1/conversations/");
        // The kind is matched exactly: o2 is a sale, while o1 without a kind and o4 with "Sale"
        // both count under demos. o6 is a sale dated before the range and is left out.
        const QString o = QStringLiteral("tenants/t1/operations/");
        seed({
            {"tenants/t1/users/u1", {{"displayName", "Awa"}}},
            {"tenants/t1/users/u2", {{"email", "ben@kin.cd"}}},
            {c + "c1", {{"createdBy", "u1"}, {"assignedTo", "u1"}, {"createdAt", kSrsIn}}},
            {c + "c2", {{"createdBy", "u2"}, {"assignedTo", "u1"}, {"createdAt", kSrsIn}}},
            {c + "c3", {{"assignedTo", "u1"}, {"createdAt", kSrsIn}}},
            {c + "c4",
             {{"createdBy", "u1"}, {"assignedTo", "u2"}, {"createdAt", kSrsBefore}, {"convertedAt", kSrsIn},
              {"stage", "Négociation"}, {"stageAt", kSrsIn}}},
            {c + "c5", {{"createdBy", "u2"}, {"assignedTo", "u1"}, {"stage", ""}, {"stageAt", kSrsIn}}},
            {c + "c6",
             {{"createdBy", "u2"}, {"assignedTo", "u1"}, {"createdAt", kSrsBefore}, {"convertedAt", kSrsIn},
              {"stage", "Devis"}, {"stageAt", kSrsIn}}},
            {c + "c8", {{"createdBy", "u1"}, {"createdAt", kSrsTo.addDays(2)}}},
            {o + "o1", {{"userUid", "u1"}, {"createdAt", kSrsIn}, {"paid", 10}, {"devise", "USD"}}},
            {o + "o2", {{"userUid", "u1"}, {"kind", "sale"}, {"createdAt", kSrsIn}, {"payments", paid(5000, "CDF")}}},
            {o + "o3", {{"userUid", "u2"}, {"kind", "invoice"}, {"createdAt", kSrsIn}}},
            {o + "o4", {{"userUid", "u1"}, {"kind", "Sale"}, {"createdAt", kSrsIn}, {"payments", paid(2, "USD")}}},
            {o + "o6", {{"userUid", "u1"}, {"kind", "sale"}, {"createdAt", kSrsBefore}}},
            {conversationPath("x1", "t2"), {{"createdBy", "u1"}, {"createdAt", kSrsIn}}},
            {"tenants/t2/operations/x2", {{"userUid", "u1"}, {"kind", "sale"}, {"createdAt", kSrsIn}}},
        });
    }

    static QVariantMap args(const QString& uid = {})
    {
        QVariantMap a{{"ranges", QVariantList{QVariantMap{{"key", "p"},
                                                          {"from", kSrsFrom.toMSecsSinceEpoch()},
                                                          {"to", kSrsTo.toMSecsSinceEpoch()}}}}};
        // An absent uid asks for the whole team, so the key is left out rather than sent empty.
        if (!uid.isEmpty())
            a.insert("uid", uid);
        return a;
    }

    // uid -> the entry of the single range.
    QMap<QString, QVariantMap> entries(const QVariantMap& a)
    {
        // Keyed and sorted by uid, so tests don't depend on the order of the reply. A repeated uid
        // would keep its last entry only, and a reply without "p" gives an empty map.
        QMap<QString, QVariantMap> out;
        const QVariantMap results = call(QStringLiteral("salesResults"), a).value("results").toMap();
        for (const QVariant& e : results.value("p").toList())
            out.insert(e.toMap().value("uid").toString(), e.toMap());
        return out;
    }
};

TEST_F(SalesResultsServerTest, CountsOfTheWholeTeam)
{
    signInAs(QStringLiteral("tenant_admin"));
    const QMap<QString, QVariantMap> got = entries(args());
    EXPECT_EQ(got.keys(), (QStringList{"u1", "u2"}));
    EXPECT_EQ(got["u1"].value("name"), "Awa");
    EXPECT_EQ(got["u2"].value("name"), "ben@kin.cd");
    // Brings the counts to one integer type and keeps every key, so the comparisons below also
    // fail on an unexpected extra count, even a zero.
    const auto counts = [&](const QString& uid) {
        QMap<QString, qint64> out;
        const QVariantMap m = got[uid].value("counts").toMap();
        for (auto it = m.begin(); it != m.end(); ++it)
            out.insert(it.key(), it.value().toLongLong());
        return out;
    };
    EXPECT_EQ(counts("u1"), (QMap<QString, qint64>{
                                {"visites", 2}, {"conversions", 1}, {"etape:Devis", 1}, {"demos", 2}, {"ventes", 1}}));
    EXPECT_EQ(counts("u2"), (QMap<QString, qint64>{
                                {"visites", 1}, {"conversions", 1}, {"etape:Négociation", 1}, {"factures", 1}}));
    EXPECT_EQ(got["u1"].value("encaisse").toMap(), (QVariantMap{{"USD", 12.0}, {"CDF", 5000.0}}));
    EXPECT_TRUE(got["u2"].value("encaisse").toMap().isEmpty());
}

// A result's figures whatever the order of its currencies: the cloud's
// reply arrives sorted, the local count in the order met.
QString srsFigures(const models::SalesResult& r)
{
    // The name is part of the comparison, so both paths must settle on the same one, although the
    // member list says "Ben" and u2's user record holds only an e-mail address.
    QStringList out{r.uid, r.name};
    for (auto it = r.counts.begin(); it != r.counts.end(); ++it)
        out << it.key() + QLatin1Char('=') + QString::number(it.value());
    QStringList devises = r.encaisse.keys();
    devises.sort();
    for (const QString& d : devises)
        out << d + QLatin1Char('=') + QString::number(r.encaisse.value(d));
    return out.join(QLatin1Char(' '));
}

QStringList srsFigures(const QList<models::SalesResult>& results)
{
    QStringList out;
    // Keeps the order of the list, so two results with the same figures but members in a different
    // order compare as different.
    for (const models::SalesResult& r : results)
        out << srsFigures(r);
    return out;
}

// The app's measure reads the same figures from the server as it counts
// by itself when the server cannot answer.
TEST_F(SalesResultsServerTest, SameFiguresAsTheLocalCount)
{
    signInAs(QStringLiteral("tenant_admin"));
    FakeFunctionsServer nowhere; // answers every call NOT_FOUND
    // Both repositories read the same documents; only the callable's address and credentials
    // differ, so a difference in figures comes from the way of counting.
    const data::SalesResultsRepository viaServer(QStringLiteral("t1"), cloud.documents(),
                                                 data::CallableClient(server->url(), cloud.auth()));
    const data::SalesResultsRepository local(QStringLiteral("t1"), cloud.documents(),
                                             data::CallableClient(nowhere.url(), nullptr));
    const QList<models::TeamMember> members{{"Awa", "agent", "u1"}, {"Ben", "agent", "u2"}};
    // Changes the time zone shown, not the instant, so the same records stay in range.
    const QDateTime from = kSrsFrom.toLocalTime();
    const QDateTime to = kSrsTo.toLocalTime();
    EXPECT_EQ(srsFigures(await(viaServer.results(from, members, to))), srsFigures(await(local.results(from, members, to))));
    for (const auto& m : members)
        EXPECT_EQ(srsFigures(await(viaServer.resultFor(m.uid, m.name, from, to))),
                  srsFigures(await(local.resultFor(m.uid, m.name, from, to))));
    // One call for results() and one for each of the two members. It shows that the local figures
    // came after a failed attempt at the server, and that each request tries it again.
    EXPECT_EQ(nowhere.callCount(QStringLiteral("salesResults")), 3);
}

TEST_F(SalesResultsServerTest, OthersFiguresAreForAdministrators)
{
    const TestUser agent = signInAs(QStringLiteral("agent"));
    // A request without a uid is refused to an agent, not narrowed to the agent's own figures.
    EXPECT_EQ(refusal(QStringLiteral("salesResults"), args()), "PERMISSION_DENIED");
    EXPECT_EQ(refusal(QStringLiteral("salesResults"), args("u1")), "PERMISSION_DENIED");
    const QMap<QString, QVariantMap> mine = entries(args(agent.uid));
    // Has to stop the test on failure: reading a missing uid gives an empty map, and the check on
    // empty counts would then pass for nothing. The agent has no seeded activity yet still gets an
    // entry.
    ASSERT_EQ(mine.keys(), QStringList{agent.uid});
    EXPECT_TRUE(mine[agent.uid].value("counts").toMap().isEmpty());

    signInAs(QStringLiteral("tenant_admin"));
    EXPECT_EQ(entries(args("u2")).keys(), QStringList{"u2"});
    // Another workspace's administrator sees none of these.
    signInAs(QStringLiteral("tenant_admin"), QStringLiteral("t2"));
    // The uid u1 has records in both workspaces. Only x1 and x2 may count here, giving one visit
    // and one sale where t1 would give two visits.
    const QMap<QString, QVariantMap> other = entries(args("u1"));
    EXPECT_EQ(other["u1"].value("counts").toMap(), (QVariantMap{{"visites", 1}, {"ventes", 1}}));
}

TEST_F(SalesResultsServerTest, RangesAreChecked)
{
    // An administrator may ask for the whole team, so the refusals below come from the ranges and
    // not from missing rights.
    signInAs(QStringLiteral("tenant_admin"));
    // Takes variants so that a case can pass a wrong type or a null as a bound.
    const auto range = [](const QVariant& key, const QVariant& from, const QVariant& to) {
        return QVariantMap{{"key", key}, {"from", from}, {"to", to}};
    };
    // Each of the 13 ranges is well formed with its own key, so only their number can get the
    // request refused.
    QVariantList many;
    for (int i = 0; i < 13; ++i)
        many << range(QString::number(i), 0, 1);
    // In order: no ranges, an empty list, a value that isn't a list, a start after the end, an
    // empty key, a start that is text, a null end, and too many ranges.
    const QList<QVariantMap> bad = {
        {},
        {{"ranges", QVariantList{}}},
        {{"ranges", "p"}},
        {{"ranges", QVariantList{range("p", 10, 5)}}},
        {{"ranges", QVariantList{range("", 0, 5)}}},
        {{"ranges", QVariantList{range("p", "hier", 5)}}},
        {{"ranges", QVariantList{range("p", 0, QVariant())}}},
        {{"ranges", many}},
    };
    for (const QVariantMap& a : bad)
        EXPECT_EQ(refusal(QStringLiteral("salesResults"), a), "INVALID_ARGUMENT") << a.size();
}

} // namespace
} // namespace zerya::test
