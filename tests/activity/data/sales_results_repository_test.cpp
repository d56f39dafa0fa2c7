/*
 * Checks where a salesperson's figures come from: the salesResults cloud function when its answer
 * is usable, otherwise a local count of the tenant's conversations and operations. Reply parsing
 * is tested on its own first; the other tests go through a fixture that joins a document backend
 * to a fake functions server. Documents are seeded and replies registered before the repository is
 * called, then the results, the requests received or the log are compared. Where both sources are
 * present they hold different figures, so the number returned tells which one was used.
 */
#include "activity/data/sales_results_repository.h"

#include "common/models/record_reading.h"
#include "platform/cloud/local/document_server.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/fixtures/log_capture.h"
#include "tests/support/local_zone.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::SalesResultsRepository;
using models::SalesResult;
using models::TargetPeriod;
using models::TeamMember;
using test::await;
using test::FakeFunctionsServer;
using Reply = FakeFunctionsServer::Reply;

namespace {

// Searched for in the captured log, so it must match the repository's own wording: with another
// text the cases that expect one line would find none.
const QString srtFallbackLine = QStringLiteral("salesResults indisponible, calcul local : ");

// Wednesday 16 December 2026, noon, Kinshasa time.
QDateTime srtNow()
{
    // With no zone given, QDateTime takes the local one, so the instant depends on the zone in
    // force at the call. Call this while the fixture is alive.
    return QDateTime(QDate(2026, 12, 16), QTime(12, 0));
}

// Local time too. The default hour, 10:00, falls before the noon of srtNow(), so only the date
// decides whether a document is in range.
QDateTime srtAt(int month, int day, int hour = 10)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, 0));
}

class SalesResultsTest : public ::testing::Test {
protected:
    // Declared first, so it is built before the cloud and the server and destroyed after them.
    test::LocalZone zone{"Africa/Kinshasa"};
    test::CloudFixture cloud;
    FakeFunctionsServer functions;

    // Builds a new repository on each call, over the same documents and server. The tenant id "t1"
    // must match the path prefix used by seed(), or the local count would find nothing.
    SalesResultsRepository repo() const
    {
        return SalesResultsRepository(QStringLiteral("t1"), cloud.documents(),
                                      data::CallableClient(functions.url(), nullptr));
    }

    // Paths are given relative to the tenant, such as "conversations/c1". All documents go into
    // one commit, which also carries the 1500 documents of the cap test.
    void seed(const QList<QPair<QString, QVariantMap>>& docs)
    {
        QList<cloud::Write> writes;
        for (const auto& [path, data] : docs)
            writes.append(cloud::Write{cloud::WriteKind::Set, QStringLiteral("tenants/t1/") + path, data});
        // The lambda holds the list by reference, so this relies on runSync finishing the work
        // before it returns.
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commitUnbounded(writes); });
    }

    // The reply is captured by value because the handler outlives this call.
    // CloudAnswerOrLocalCount calls this once per case and counts on the latest handler replacing
    // the one before.
    void answer(const Reply& reply)
    {
        functions.on(QStringLiteral("salesResults"), [reply](const FakeFunctionsServer::Request&) { return reply; });
    }
};

// The name differs from those the tests pass in. Since they expect "Awa" and "Ben", a result that
// took its name from the server would fail.
QVariantMap srtEntry(const QString& uid, qint64 visites)
{
    return {{"uid", uid}, {"name", "Nom du serveur"}, {"counts", QVariantMap{{"visites", visites}}}};
}

// Keys name the ranges asked for: "p" for a single range, or "jour", "semaine" and "mois" for the
// periods.
Reply srtResults(const QVariantMap& byKey)
{
    return Reply::ok(QVariantMap{{"results", byKey}});
}

} // namespace

// Two levels of tolerance: a misplaced shape is skipped, while a figure of the wrong kind throws,
// which lets the repository discard the whole answer and count locally.
TEST(SalesResultsReply, ReadsTolerantlyAndRejectsWrongKinds)
{
    // Not a map: no usable answer, without failure.
    EXPECT_FALSE(SalesResultsRepository::readReply({}).has_value());
    EXPECT_FALSE(SalesResultsRepository::readReply({{"results", QVariantList{1}}}).has_value());

    // The numeric uid 12 becomes the text "12". Counts are cut toward zero, so 2.9 gives 2 and
    // -1.5 gives -1, and a null figure gives 0. The plain string among the entries is dropped,
    // leaving two of three, and so is the key whose value is not a list.
    const QVariantMap answer{
        {"results",
         QVariantMap{
             {"p", QVariantList{QVariantMap{{"uid", 12},
                                            {"counts", QVariantMap{{"visites", 2.9}, {"demos", -1.5}, {"ventes", QVariant()}}},
                                            {"encaisse", QVariantMap{{"USD", 12.5}, {"CDF", QVariant()}}}},
                                "pas une fiche", QVariantMap{{"name", "Ben"}}}},
             {"skipped", "pas une liste"}}}};
    const std::optional<data::SalesReply> reply = SalesResultsRepository::readReply(answer);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->keys(), QStringList{"p"});
    const QList<SalesResult> p = reply->value("p");
    ASSERT_EQ(p.size(), 2);
    EXPECT_EQ(p[0].uid, "12");
    EXPECT_EQ(p[0].name, "");
    EXPECT_EQ(p[0].counts, (QMap<QString, qint64>{{"visites", 2}, {"demos", -1}, {"ventes", 0}}));
    EXPECT_EQ(p[0].encaisse, (OrderedMap<QString, double>{{"CDF", 0}, {"USD", 12.5}})); // the reply's map is sorted
    EXPECT_EQ(p[1].uid, "");
    EXPECT_EQ(p[1].name, "Ben");
    EXPECT_TRUE(p[1].counts.isEmpty());

    // A digit string is not converted, a list does not stand for a map of counts, and a boolean is
    // not an amount. One such entry is enough to reject the reply.
    for (const QVariantMap& bad : {QVariantMap{{"counts", QVariantMap{{"visites", "3"}}}},
                                   QVariantMap{{"counts", QVariantList{3}}},
                                   QVariantMap{{"encaisse", QVariantMap{{"USD", true}}}}}) {
        const QVariantMap wrong{{"results", QVariantMap{{"p", QVariantList{bad}}}}};
        EXPECT_THROW(SalesResultsRepository::readReply(wrong), models::FormatError);
    }
}

TEST_F(SalesResultsTest, SendsTheRangesAndTheUidOnlyWhenGiven)
{
    // The answer holds no range at all; it only lets the calls complete, as the test looks at the
    // requests and not at the figures.
    answer(srtResults({}));
    // The trailing 123 milliseconds show that the start is sent at full precision, not rounded to
    // the second.
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'765'000'000'123);
    await(repo().results(start, {}, srtNow()));
    await(repo().resultsForPeriods("u1", "Awa", srtNow(), {}));
    const QList<FakeFunctionsServer::Request> calls = functions.requests();
    ASSERT_EQ(calls.size(), 2);
    const QVariantMap team = calls[0].data.toMap();
    // The key must be missing altogether, not sent empty.
    EXPECT_FALSE(team.contains("uid"));
    EXPECT_EQ(team.value("ranges").toList(),
              (QVariantList{QVariantMap{
                  {"key", "p"}, {"from", qint64(1'765'000'000'123)}, {"to", srtNow().toMSecsSinceEpoch()}}}));
    const QVariantMap mine = calls[1].data.toMap();
    EXPECT_EQ(mine.value("uid"), "u1");
    QStringList keys;
    for (const QVariant& r : mine.value("ranges").toList()) {
        keys << r.toMap().value("key").toString();
        EXPECT_EQ(r.toMap().value("to").toLongLong(), srtNow().toMSecsSinceEpoch());
    }
    // The order is part of the check, because the next expectation reads the week at index 1.
    EXPECT_EQ(keys, (QStringList{"jour", "semaine", "mois"}));
    // 16 December 2026 is a Wednesday, so its week starts on Monday the 14th at local midnight.
    EXPECT_EQ(mine.value("ranges").toList()[1].toMap().value("from").toLongLong(),
              QDateTime(QDate(2026, 12, 14), QTime(0, 0)).toMSecsSinceEpoch());
}

// The cloud says 42 visits for u1; counted locally, u1 has one.
TEST_F(SalesResultsTest, CloudAnswerOrLocalCount)
{
    // Created at 11:00 the same day, so it falls in the day, the week, the month and the last 24
    // hours: each local count for u1 is 1.
    seed({{"conversations/c1", {{"createdBy", "u1"}, {"createdAt", srtNow().addSecs(-3600)}}}});
    enum class Call { Team, Periods, One };
    struct Case {
        const char* name;
        Call call;
        Reply reply;
        QList<qint64> visites; // Team: u1, u2; Periods: jour, semaine, mois; One: u1
        bool logged;
    };
    const QVariantList withU1{srtEntry("u1", 42)};
    // A reply without a usable entry for a range leads to a silent local count; an error or an
    // unreadable figure leads to the same count plus a log line. The periods stand or fall
    // together: with "mois" missing, the 42 of the other two is dropped and all three give 1. A
    // member absent from a good answer gets 0 in the team call, but in the single call the local
    // count takes over and gives 1.
    const QList<Case> cases = {
        {"team: a member absent from the answer gets nothing", Call::Team, srtResults({{"p", withU1}}), {42, 0}, false},
        {"team: no entry p", Call::Team, srtResults({{"q", withU1}}), {1, 0}, false},
        {"team: p is not a list", Call::Team, srtResults({{"p", QVariantMap{}}}), {1, 0}, false},
        {"team: refused", Call::Team, Reply::error("PERMISSION_DENIED", "Non.", 403), {1, 0}, true},
        {"team: a count of the wrong kind", Call::Team,
         srtResults({{"p", QVariantList{QVariantMap{{"uid", "u1"}, {"counts", QVariantMap{{"visites", "42"}}}}}}}),
         {1, 0}, true},
        {"periods: all three", Call::Periods,
         srtResults({{"jour", withU1}, {"semaine", withU1}, {"mois", QVariantList{srtEntry("u2", 7)}}}), {42, 42, 0},
         false},
        {"periods: two of three", Call::Periods, srtResults({{"jour", withU1}, {"semaine", withU1}}), {1, 1, 1}, false},
        {"one: present", Call::One, srtResults({{"p", withU1}}), {42}, false},
        {"one: absent from a good answer", Call::One, srtResults({{"p", QVariantList{srtEntry("u2", 7)}}}), {1},
         false},
    };
    const QList<TeamMember> members{{"Awa", "agent", "u1"}, {"Ben", "agent", "u2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer(c.reply);
        // Created anew for each case, so a line logged by an earlier one is not counted again.
        test::LogCapture log;
        QList<SalesResult> got;
        if (c.call == Call::Team) {
            got = await(repo().results(srtNow().addDays(-1), members, srtNow()));
            ASSERT_EQ(got.size(), 2);
            EXPECT_EQ(got[1].name, "Ben");
            EXPECT_EQ(got[1].uid, "u2");
        } else if (c.call == Call::Periods) {
            const auto byPeriod = await(repo().resultsForPeriods("u1", "Awa", srtNow(), {}));
            // Fills the list in the order of kTargetPeriods, which has to be day, week, month for
            // the expected figures to line up.
            for (TargetPeriod p : models::kTargetPeriods)
                got << byPeriod.value(p);
        } else {
            got << await(repo().resultFor("u1", "Awa", srtNow().addDays(-1), srtNow()));
        }
        // Stops here on a size mismatch, since the loop below indexes both lists.
        ASSERT_EQ(got.size(), c.visites.size());
        for (qsizetype i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i].forSource(models::MetricSource::Visites), c.visites[i]) << i;
        EXPECT_EQ(got[0].name, "Awa");
        EXPECT_EQ(got[0].uid, "u1");
        EXPECT_EQ(log.linesWith(srtFallbackLine).size(), c.logged ? 1 : 0);
    }
}

TEST_F(SalesResultsTest, LocalCountAttributesAsTheTeamAndTheUserAlike)
{
    const QDateTime in = srtAt(12, 10);
    const QDateTime before = srtAt(11, 20);
    const auto paid = [](double amount, const char* devise) {
        return QVariantList{QVariantMap{{"amount", amount}, {"devise", devise}}};
    };
    // Visits go to createdBy, or to assignedTo when there is no creator: c1 and c3 to u1, c2 to
    // u2. Conversions and stages go to assignedTo: c6 to u1, c4 to u2, and the empty stage of c5
    // counts for nobody. A missing kind (o1) or an unknown one ("Sale" in o4, as case matters)
    // counts as a demo. Collected USD is 10 from the paid field of o1 plus 2 from the payments of
    // o4. The unknown x9, the November dates and c8, later than now, add nothing.
    seed({
        {"conversations/c1", {{"createdBy", "u1"}, {"assignedTo", "u1"}, {"createdAt", in}}},
        {"conversations/c2", {{"createdBy", "u2"}, {"assignedTo", "u1"}, {"createdAt", in}}},
        {"conversations/c3", {{"assignedTo", "u1"}, {"createdAt", in}}},
        {"conversations/c4",
         {{"createdBy", "u1"}, {"assignedTo", "u2"}, {"createdAt", before}, {"convertedAt", in},
          {"stage", "Négociation"}, {"stageAt", in}}},
        {"conversations/c5", {{"createdBy", "u2"}, {"assignedTo", "u1"}, {"stage", ""}, {"stageAt", in}}},
        {"conversations/c6",
         {{"createdBy", "u2"}, {"assignedTo", "u1"}, {"createdAt", before}, {"convertedAt", in}, {"stage", "Devis"},
          {"stageAt", in}}},
        {"conversations/c7", {{"createdBy", "x9"}, {"createdAt", in}}},
        {"conversations/c8", {{"createdBy", "u1"}, {"createdAt", srtAt(12, 20)}}},
        {"operations/o1", {{"userUid", "u1"}, {"createdAt", in}, {"paid", 10}, {"devise", "USD"}}},
        {"operations/o2", {{"userUid", "u1"}, {"kind", "sale"}, {"createdAt", in}, {"payments", paid(5000, "CDF")}}},
        {"operations/o3", {{"userUid", "u2"}, {"kind", "invoice"}, {"createdAt", in}}},
        {"operations/o4", {{"userUid", "u1"}, {"kind", "Sale"}, {"createdAt", in}, {"payments", paid(2, "USD")}}},
        {"operations/o5", {{"userUid", "x9"}, {"kind", "sale"}, {"createdAt", in}}},
        {"operations/o6", {{"userUid", "u1"}, {"kind", "sale"}, {"createdAt", before}}},
    });
    const QDateTime start = srtAt(12, 1, 0);
    const QList<TeamMember> members{{"Awa", "agent", "u1"}, {"Ben", "agent", "u2"}, {"Chloé", "agent", "u3"}};
    const QList<SalesResult> team = await(repo().results(start, members, srtNow()));
    ASSERT_EQ(team.size(), 3);

    const QList<SalesResult> expected = {
        {"u1", "Awa", {{"visites", 2}, {"conversions", 1}, {"etape:Devis", 1}, {"demos", 2}, {"ventes", 1}},
         {{"USD", 12}, {"CDF", 5000}}, false},
        {"u2", "Ben", {{"visites", 1}, {"conversions", 1}, {"etape:Négociation", 1}, {"factures", 1}}, {}, false},
        {"u3", "Chloé", {}, {}, false},
    };
    // The team call and the single call must agree on the whole result, including Chloé, who has
    // no activity and still gets an entry.
    for (qsizetype i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].uid.toStdString());
        EXPECT_EQ(team[i], expected[i]);
        EXPECT_EQ(await(repo().resultFor(expected[i].uid, expected[i].name, start, srtNow())), expected[i]);
    }
}

// Wednesday 2 December: the week began on Monday 30 November.
TEST_F(SalesResultsTest, WeekBegunInThePreviousMonth)
{
    // k5, at midnight on the 30th, is in the week because its start is inclusive; k2, the Sunday
    // before, is out. The week therefore has four visits (k1, k3, k4, k5), the month two (k3, k4)
    // and the day one (k4). The read has to reach back past the first of the month.
    seed({
        {"conversations/k1", {{"createdBy", "u1"}, {"assignedTo", "u1"}, {"createdAt", srtAt(11, 30, 9)},
                              {"convertedAt", srtAt(11, 30, 11)}}},
        {"conversations/k2", {{"createdBy", "u1"}, {"createdAt", srtAt(11, 29, 9)}}},
        {"conversations/k3", {{"createdBy", "u1"}, {"createdAt", srtAt(12, 1, 9)}}},
        {"conversations/k4", {{"createdBy", "u1"}, {"createdAt", srtAt(12, 2, 8)}}},
        {"conversations/k5", {{"assignedTo", "u1"}, {"createdAt", srtAt(11, 30, 0)}}},
    });
    // Text that names no kind falls back to demo, so the operation with an empty kind counts as
    // one.
    const auto op = [](const char* kind, const char* uid, const QDateTime& at) {
        models::FieldOperation o;
        o.kind = models::fromText(QString::fromLatin1(kind), models::OperationKind::demo);
        o.userUid = QString::fromLatin1(uid);
        o.createdAt = at;
        return o;
    };
    // Operations are handed in by the caller here, not seeded. They are still filtered by user and
    // by period: the sale of u2 is ignored, and the sale of 30 November shows in the week only.
    const QList<models::FieldOperation> ops{op("sale", "u1", srtAt(11, 30)), op("", "u1", srtAt(12, 2, 7)),
                                            op("sale", "u2", srtAt(12, 2, 7))};
    const auto got = await(repo().resultsForPeriods("u1", "Awa", srtAt(12, 2, 10), ops));
    using Counts = QMap<QString, qint64>;
    EXPECT_EQ(got.value(TargetPeriod::Jour).counts, (Counts{{"visites", 1}, {"demos", 1}}));
    EXPECT_EQ(got.value(TargetPeriod::Semaine).counts,
              (Counts{{"visites", 4}, {"conversions", 1}, {"ventes", 1}, {"demos", 1}}));
    EXPECT_EQ(got.value(TargetPeriod::Mois).counts, (Counts{{"visites", 2}, {"demos", 1}}));
    EXPECT_EQ(got.value(TargetPeriod::Mois).name, "Awa");
}

TEST_F(SalesResultsTest, ReadStoppedAtItsCapIsFlagged)
{
    QList<QPair<QString, QVariantMap>> docs;
    // Distinct ids, so that 1500 separate documents exist, all inside the range.
    for (int i = 0; i < 1500; ++i)
        docs.append({QStringLiteral("conversations/n%1").arg(i), {{"createdBy", "u1"}, {"createdAt", srtAt(12, 10)}}});
    seed(docs);
    const SalesResult r = await(repo().resultFor("u1", "Awa", srtAt(12, 1, 0), srtNow()));
    // The flag is raised although all 1500 documents were counted: reaching the cap is enough, so
    // it means the count may be incomplete.
    EXPECT_TRUE(r.tronque);
    EXPECT_EQ(r.forSource(models::MetricSource::Visites), 1500);
}

TEST_F(SalesResultsTest, UnreadableDocumentReachesTheCaller)
{
    // createdBy is a number where text is expected. Unlike a bad figure in the cloud answer, which
    // has the local count to fall back on, this error is thrown to the caller.
    seed({{"conversations/c1", {{"createdBy", 7}, {"createdAt", srtAt(12, 10)}}}});
    EXPECT_THROW(await(repo().results(srtAt(12, 1, 0), {{"Awa", "agent", "u1"}}, srtNow())), models::FormatError);
}
