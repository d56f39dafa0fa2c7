/*
 * Checks pending expense requests from record to cloud: reading, sorting and filtering
 * PendingExpense values on their own, then submitting, watching and reviewing them through
 * CashRepository. Tests on the fixture write documents with put and request, then read what the
 * repository's streams deliver. Dates are set relative to kRequestsNow, and tests whose outcome
 * depends on the present install a VirtualClock at that instant before calling the repository. The
 * last test replaces the cloud functions with a local fake server, to see both the payloads sent
 * and the wording of failures.
 */
#include "cash/data/cash_repository.h"

#include "base/clock.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/stream_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::CashException;
using data::CashRepository;
using data::PendingExpense;
using test::await;
using test::FakeFunctionsServer;

namespace {

// The LL suffix keeps the arithmetic in 64 bits: the 30 days used below are 2,592,000,000 ms, more
// than a 32-bit int holds.
constexpr qint64 kHourMs = 3600LL * 1000;
constexpr qint64 kDayMs = 24 * kHourMs;

const QDateTime kRequestsNow(QDate(2025, 6, 10), QTime(12, 0), Qt::UTC);

class CashRequestsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Signing in comes first, so the app is installed over services that already have a user.
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    }
    // Runs before the fixture's members are destroyed, so the installed app is dropped while the
    // services it was given still exist.
    void TearDown() override { cloud::resetCloudApp(); }

    void put(const QString& id, QVariantMap data)
    {
        // The tenant t1 in this path must stay the one the repository below is built with, or its
        // streams would not see the document. Awaiting the write means a stream opened on the next
        // line starts after it.
        await(cloud.documents()->doc("tenants/t1/pendingExpenses/" + id).set(std::move(data)));
    }
    // A request of `byUid` made `ago` before the test's time.
    QVariantMap request(const QString& status, qint64 agoMs, const QString& byUid = "u-awa")
    {
        // A negative agoMs dates the request after kRequestsNow: -kDayMs gives noon on 11 June.
        return {{"status", status}, {"byUid", byUid}, {"city", "Kin"}, {"amount", 10.0},
                {"at", kRequestsNow.addMSecs(-agoMs)}};
    }

    test::CloudFixture cloud;
    // Must stay declared after cloud, since members are initialised in declaration order and this
    // one calls cloud.documents().
    CashRepository repository{QStringLiteral("t1"), cloud.documents()};
};

QStringList idsOf(const QList<PendingExpense>& list)
{
    QStringList ids;
    for (const auto& p : list)
        ids << p.id;
    return ids;
}

// The latest list a stream delivered once `condition` holds for it.
QList<PendingExpense> latestWhere(const Stream<QList<PendingExpense>>& stream,
                                  const std::function<bool(const QList<PendingExpense>&)>& condition)
{
    // Empty until the first delivery, so "nothing delivered yet" differs from "an empty list
    // delivered". If the wait fails, the last list is returned as it is and the caller's own
    // comparison reports the difference.
    std::optional<QList<PendingExpense>> last;
    // Declared after last, which its callback writes by reference, so it is destroyed first.
    Subscription sub = stream.listen([&](const QList<PendingExpense>& v) { last = v; });
    test::waitUntil([&] { return last && condition(*last); });
    return last.value_or(QList<PendingExpense>{});
}

} // namespace

TEST(PendingExpenseRecord, ReadsWithDefaultsAndDerivesItsTexts)
{
    const PendingExpense empty = PendingExpense::fromMap("p0", {});
    EXPECT_EQ(empty.status, "pending");
    EXPECT_EQ(empty.devise, "USD");
    EXPECT_EQ(empty.mode, 1);
    EXPECT_EQ(empty.modeLabel, "Cash");
    EXPECT_FALSE(empty.at.has_value());

    // The awkward values matter here: mode 4.9 is cut to 4, not rounded to 5, and the blank motif
    // makes label() fall back to the trimmed category.
    const PendingExpense p = PendingExpense::fromMap(
        "p1", {{"status", "rejected"}, {"city", "Kin"}, {"amount", 12}, {"mode", 4.9}, {"category", " Loyer "},
               {"motif", "  "}, {"beneficiary", "Bailleur"}, {"pieceNumber", "F-1"}, {"byName", "Awa MBALA"},
               {"reviewedByName", "Jean"}, {"reviewReason", "Pièce manquante"}, {"at", kRequestsNow}});
    EXPECT_EQ(p.amount, 12);
    EXPECT_EQ(p.mode, 4);
    EXPECT_EQ(p.label(), "Loyer");
    // The index is the lower-cased city, category, beneficiary, motif, piece number and author
    // name, joined by single spaces without trimming. The blank motif of two spaces plus a
    // separator on each side gives the four spaces before "f-1". The status and the reviewer's
    // texts are left out.
    EXPECT_EQ(p.searchIndex(), "kin  loyer  bailleur    f-1 awa mbala");
    EXPECT_EQ(p.at, kRequestsNow.toLocalTime());
    // A motif that is not blank wins over the category.
    EXPECT_EQ(PendingExpense::fromMap("p2", {{"motif", " Eau "}, {"category", "Loyer"}}).label(), "Eau");

    // Text where a number belongs is an error, unlike an absent field, which takes its default.
    EXPECT_THROW(PendingExpense::fromMap("p3", {{"amount", "douze"}}), models::FormatError);
}

TEST(PendingExpenseRecord, ListsShowTheNewestFirstAndUndatedLast)
{
    QList<PendingExpense> list;
    for (const auto& [id, at] : std::initializer_list<std::pair<const char*, std::optional<QDateTime>>>{
             {"old", kRequestsNow.addDays(-3)}, {"none1", std::nullopt}, {"new", kRequestsNow}, {"none2", std::nullopt},
             {"mid", kRequestsNow.addDays(-1)}}) {
        PendingExpense p;
        p.id = QString::fromUtf8(id);
        p.at = at;
        list << p;
    }
    data::sortPending(list);
    // The undated requests also keep the order they were added in, none1 before none2.
    EXPECT_EQ(idsOf(list), (QStringList{"new", "mid", "old", "none1", "none2"}));
}

TEST(PendingExpenseRecord, TheAuthorSeesRefusalsForSevenWholeDays)
{
    struct Case {
        const char* status;
        std::optional<qint64> agoMs;
        bool dismissed;
        bool shown;
    };
    // Age counts for refusals only: a pending request of 30 days still shows, and an unknown
    // status is treated as waiting. Days are whole ones, so 7 days 23 hours counts as 7 and shows,
    // while 8 days does not. A refusal without a date cannot age and stays. Approval or dismissal
    // hides the request whatever its age.
    const Case cases[] = {
        {"pending", 30 * kDayMs, false, true},
        {"approving", kHourMs, false, true},
        {"autre", kHourMs, false, true},
        {"rejected", 7 * kDayMs + 23 * kHourMs, false, true},
        {"rejected", 8 * kDayMs, false, false},
        {"rejected", std::nullopt, false, true},
        {"approved", kHourMs, false, false},
        {"approved", std::nullopt, true, false},
        {"rejected", kHourMs, true, false},
        {"pending", kHourMs, true, false},
    };
    for (const Case& c : cases) {
        PendingExpense p;
        p.status = QString::fromUtf8(c.status);
        if (c.agoMs)
            p.at = kRequestsNow.addMSecs(-*c.agoMs);
        EXPECT_EQ(data::pendingShownToAuthor(p, c.dismissed, kRequestsNow), c.shown)
            << c.status << " " << c.agoMs.value_or(-1) << " " << c.dismissed;
    }
}

TEST_F(CashRequestsTest, SubmittingWritesATrimmedRequestAndRefusesABlankBranch)
{
    // Fixes the time stamped on the request, so that "at" can be compared exactly with
    // kRequestsNow.
    VirtualClock clock(kRequestsNow);
    ScopedClock scoped(clock);
    EXPECT_THROW(
        {
            try {
                data::ExpenseInput blank;
                blank.amount = 5;
                blank.city = "   ";
                blank.devise = "USD";
                repository.submitExpense(blank);
            } catch (const CashException& e) {
                EXPECT_EQ(e.message(),
                          "Choisissez la succursale : une dépense appartient toujours à un tiroir précis.");
                // Rethrown so that EXPECT_THROW still sees the exception after the message has
                // been checked.
                throw;
            }
        },
        CashException);

    // Padded on purpose to show which fields are trimmed: the expected map has them without
    // spaces, except modeLabel and byName, which are stored as given.
    data::ExpenseInput input;
    input.amount = 40;
    input.beneficiary = " Total ";
    input.byName = " Awa ";
    input.byUid = "u-awa";
    input.category = " Carburant ";
    input.city = " Kin ";
    input.devise = " CDF ";
    input.mode.code = 4;
    input.mode.label = " Mobile ";
    input.motif = " Plein ";
    input.pieceNumber = " F-9 ";
    const QString id = repository.submitExpense(input);
    cloud::DocumentSnapshot doc;
    // submitExpense returns the identifier without being awaited, so the document is polled on the
    // server until it exists. The snapshot is kept in doc for the checks that follow.
    ASSERT_TRUE(test::waitUntil([&] {
        doc = await(cloud.documents()->doc("tenants/t1/pendingExpenses/" + id).get(cloud::Source::Server));
        return doc.exists;
    }));
    const QVariantMap expected{
        {"status", "pending"}, {"city", "Kin"},        {"amount", 40.0},        {"devise", "CDF"},
        {"category", "Carburant"}, {"beneficiary", "Total"}, {"motif", "Plein"}, {"pieceNumber", "F-9"},
        {"mode", 4},           {"modeLabel", " Mobile "}, {"byUid", "u-awa"},   {"byName", " Awa "},
        {"at", kRequestsNow},
    };
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(doc.get(it.key()), it.value()) << it.key().toStdString();
    // Not part of the expected map: the test only requires a valid date, not a given instant.
    EXPECT_TRUE(doc.get("serverAt").toDateTime().isValid());

    const auto all = await(cloud.documents()->collection("tenants/t1/pendingExpenses").get(cloud::Source::Server));
    EXPECT_EQ(all.size(), 1) << "the refused request wrote nothing";
}

TEST_F(CashRequestsTest, ReviewListsOnlyWaitingRequestsNewestFirst)
{
    put("p-old", request("pending", 5 * kHourMs, "u1"));
    put("p-new", request("approving", kHourMs, "u2"));
    // Answered requests, newer than the waiting ones: they must not take the room.
    for (int i = 0; i < 5; ++i)
        put(QStringLiteral("done%1").arg(i), request(i % 2 ? "approved" : "rejected", i * 60000, "u1"));

    // The answered requests are 0 to 4 minutes old and the waiting ones 1 and 5 hours. Were the
    // limit of 3 applied before the status filter, answered requests would fill it and this list
    // would be empty.
    const auto list = test::firstValue(repository.watchPending(3));
    EXPECT_EQ(idsOf(list), (QStringList{"p-new", "p-old"}));
    EXPECT_EQ(test::firstValue(repository.watchPendingCount()), 2);

    put("p-newest", request("pending", 0, "u3"));
    const auto updated = latestWhere(repository.watchPending(3), [](const auto& l) { return l.size() == 3; });
    EXPECT_EQ(idsOf(updated), (QStringList{"p-newest", "p-new", "p-old"}));
}

TEST_F(CashRequestsTest, TheAuthorFollowsHisWaitingAndRecentlyRefusedRequests)
{
    // Must be in place before the stream is read, since the seven days of a refusal are counted
    // from this clock.
    VirtualClock clock(kRequestsNow);
    ScopedClock scoped(clock);
    put("wait-old", request("pending", 30 * kDayMs));
    put("approving", request("approving", kHourMs));
    put("refused-7d23h", request("rejected", 7 * kDayMs + 23 * kHourMs));
    put("refused-8d", request("rejected", 8 * kDayMs));
    put("approved", request("approved", kHourMs));
    QVariantMap dismissed = request("rejected", kDayMs);
    dismissed.insert("dismissedAt", kRequestsNow);
    put("refused-dismissed", dismissed);
    QVariantMap dismissedNull = request("rejected", 2 * kDayMs);
    // A dismissedAt that is present but null does not count as a dismissal.
    dismissedNull.insert("dismissedAt", QVariant());
    put("refused-null-dismissal", dismissedNull);
    put("someone-else", request("pending", kHourMs, "u-other"));

    const auto stream = repository.watchMine(" u-awa ");
    const auto first = test::firstValue(stream);
    // Newest first: 1 hour, 2 days, 7 days 23 hours, 30 days. The padded identifier still matches
    // "u-awa".
    EXPECT_EQ(idsOf(first), (QStringList{"approving", "refused-null-dismissal", "refused-7d23h", "wait-old"}));

    // A refusal arriving later joins the list at once.
    put("refused-now", request("rejected", 0));
    const auto later = latestWhere(stream, [](const auto& l) { return l.size() == 5; });
    EXPECT_EQ(idsOf(later).first(), "refused-now");

    // Each new list takes the time afresh: a day later the refusal made
    // 7 days 23 hours ago is gone.
    clock.setNow(kRequestsNow.addDays(1));
    put("wait-new", request("pending", -kDayMs));
    // The size alone proves nothing: wait-new comes as refused-7d23h goes, so the list has 5
    // entries before and after. The first identifier tells the new list apart, and testing the
    // size first keeps first() off an empty list.
    const auto nextDay = latestWhere(stream, [](const auto& l) { return l.size() == 5 && l.first().id == "wait-new"; });
    EXPECT_FALSE(idsOf(nextDay).contains("refused-7d23h"));

    // A blank author gets an empty list, not everyone's requests.
    EXPECT_TRUE(test::firstValue(repository.watchMine("  "), 1000).isEmpty());
}

// Cloud calls ---------------------------------------------------------------------------

TEST_F(CashRequestsTest, ReviewCallsTheCloudAndRewordsItsFailures)
{
    FakeFunctionsServer server;
    server.on("reviewPendingExpense", [](const FakeFunctionsServer::Request& r) {
        if (r.data.toMap().value("pendingId") == "gone")
            return FakeFunctionsServer::Reply::error("NOT_FOUND", "Cette demande n'existe plus.", 404);
        return FakeFunctionsServer::Reply::ok(QVariantMap{});
    });
    server.on("dismissExpenseRequest", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::ok(QVariantMap{{"ok", true}});
    });
    // Given no auth, unlike signedIn below, so these calls do not depend on a token.
    const CashRepository withServer(QStringLiteral("t1"), cloud.documents(),
                                    data::CallableClient(server.url(), nullptr));

    await(withServer.reviewPending("p1", false, "Pièce manquante"));
    // Stops the test here on a wrong count, as the next line indexes the first request.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].data.toMap(),
              (QVariantMap{{"tenantId", "t1"}, {"pendingId", "p1"}, {"approve", false}, {"reason", "Pièce manquante"}}));

    // Returns the message of the failure, or an empty string when the call succeeds, which then
    // fails the comparison.
    const auto failureOf = [](const CashRepository& repo, const QString& id) -> QString {
        try {
            await(repo.reviewPending(id, true, {}));
        } catch (const CashException& e) {
            return e.message();
        }
        return {};
    };
    // A sentence sent by the function reaches the user unchanged.
    EXPECT_EQ(failureOf(withServer, "gone"), "Cette demande n'existe plus.");

    EXPECT_EQ(await(withServer.dismissMine("p1")), (QVariantMap{{"ok", true}}));
    EXPECT_EQ(server.requests().last().data.toMap(), (QVariantMap{{"tenantId", "t1"}, {"pendingId", "p1"}}));

    // The token cannot be had (expired and the network down): not a refusal
    // of the cloud, so the generic sentence.
    VirtualClock clock(zerya::now().addDays(1));
    // The clock is moved a day past the real present, not past kRequestsNow, so that the token
    // obtained at sign-in has expired.
    ScopedClock scoped(clock);
    cloud.faults()->setUnreachable(true);
    const CashRepository signedIn(QStringLiteral("t1"), cloud.documents(),
                                  data::CallableClient(server.url(), cloud.auth()));
    EXPECT_EQ(failureOf(signedIn, "p1"), "Opération impossible. Réessayez.");
    try {
        await(signedIn.deleteEntry("e1"));
        ADD_FAILURE() << "the deletion should fail";
    } catch (const CashException& e) {
        // The generic sentence depends on the operation: deletion has its own.
        EXPECT_EQ(e.message(), "Suppression impossible. Réessayez.");
    }
    cloud.faults()->clear();
}
