/*
 * Tests the server functions that delete a cash entry, approve or refuse a pending expense, and
 * dismiss a refused one. Each test seeds documents, signs a user in, acts through CashRepository
 * or by calling the function directly, then reads back balances, streams and stored documents. The
 * signed-in account is shared state that decides the outcome of a call, so the sign-in has to come
 * before the action it is meant for. The refusal tests also check that the stored entries and
 * requests are unchanged afterwards.
 */
#include "tests/server/server_fixture.h"

#include "base/clock.h"
#include "cash/data/cash_repository.h"
#include "common/models/cash_entry.h"
#include "tests/support/stream_support.h"
#include "tests/support/test_support.h"

namespace zerya::test {
namespace {

// Builders for cash entries and expense requests, with small readers for results; each test starts
// with two workspaces, t1 and t2.
class CashFunctionsTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        makeTwoWorkspaces();
    }

    // The workspace can be chosen so that the same identifier can exist in both, which shows
    // whether a call reached the wrong one.
    static QString entryPath(const QString& id, const QString& tenant = QStringLiteral("t1"))
    {
        return QStringLiteral("tenants/%1/cashEntries/%2").arg(tenant, id);
    }
    static QString requestPath(const QString& id, const QString& tenant = QStringLiteral("t1"))
    {
        return QStringLiteral("tenants/%1/pendingExpenses/%2").arg(tenant, id);
    }

    // Adds the name to the profile as stored and writes the whole back, so the fields already
    // there are kept in what is put. The functions are expected to copy this name into
    // deletedByName, approvedByName and reviewedByName.
    void named(const TestUser& user, const QString& name)
    {
        const QString path = QStringLiteral("tenants/%1/users/%2").arg(user.tenantId, user.uid);
        QVariantMap profile = stored(path).value_or(QVariantMap());
        profile.insert(QStringLiteral("displayName"), name);
        put(path, profile);
    }

    // A cash receipt in USD dated one hour ago, so it counts in a current balance and falls within
    // a period of the last day.
    QVariantMap cashEntryDoc(double in, const QString& city = QStringLiteral("Gombe"), const QVariantMap& extra = {})
    {
        QVariantMap doc{{QStringLiteral("kind"), QStringLiteral("entree")},
                        {QStringLiteral("city"), city},
                        {QStringLiteral("label"), QStringLiteral("Fonds")},
                        {QStringLiteral("amountIn"), in},
                        {QStringLiteral("deviseIn"), QStringLiteral("USD")},
                        {QStringLiteral("amountOut"), 0.0},
                        {QStringLiteral("deviseOut"), QString()},
                        {QStringLiteral("mode"), 1},
                        {QStringLiteral("modeLabel"), QStringLiteral("Cash")},
                        {QStringLiteral("at"), zerya::now().toUTC().addSecs(-3600)}};
        // insert() replaces a key that exists, so extra wins over the defaults: passing kind
        // "vente" turns the receipt into a sale.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            doc.insert(it.key(), it.value());
        return doc;
    }

    // A request still waiting, ten minutes old. The amount is stored as given, without a check,
    // which lets a test plant -30 or 1e20 and see what approval makes of it.
    QVariantMap requestDoc(const QString& byUid, double amount, const QVariantMap& extra = {})
    {
        QVariantMap doc{{QStringLiteral("status"), QStringLiteral("pending")},
                        {QStringLiteral("city"), QStringLiteral("Gombe")},
                        {QStringLiteral("amount"), amount},
                        {QStringLiteral("devise"), QStringLiteral("USD")},
                        {QStringLiteral("category"), QStringLiteral("Transport")},
                        {QStringLiteral("beneficiary"), QStringLiteral("Taxi")},
                        {QStringLiteral("motif"), QStringLiteral("Course client")},
                        {QStringLiteral("pieceNumber"), QStringLiteral("P-7")},
                        {QStringLiteral("mode"), 1},
                        {QStringLiteral("modeLabel"), QStringLiteral("Cash")},
                        {QStringLiteral("byUid"), byUid},
                        {QStringLiteral("byName"), QStringLiteral("Agent Kasa")},
                        {QStringLiteral("at"), zerya::now().toUTC().addSecs(-600)}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            doc.insert(it.key(), it.value());
        return doc;
    }

    // The cash side of USD alone; amounts held in other modes or currencies do not enter the
    // comparison.
    static double cashUsd(const models::CashBalances& balances)
    {
        return balances.value(QStringLiteral("USD")).cash;
    }

    // Message of the CashException the task ends with, or an empty string when it succeeds.
    // Another type of exception is not caught and fails the test.
    template<class T>
    static QString cashMessageOf(QCoro::Task<T>&& task)
    {
        try {
            await(std::move(task));
        } catch (const data::CashException& e) {
            return e.message();
        }
        return {};
    }

    // Number of documents in a collection, read from the backend and not through the functions. It
    // is given as text, hence the quoted numbers it is compared with.
    QString countOf(const QString& collection)
    {
        return QString::number(cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
            cloud::QuerySpec spec;
            spec.collectionPath = collection;
            return b.documents().query(spec).size();
        }));
    }
};

// Deleting an entry ---------------------------------------------------------------------

TEST_F(CashFunctionsTest, AdministratorDeletesAnEntryAndTheBalanceIsReadWithoutIt)
{
    // The name is set on the profile before the deletion, because the trace is expected to carry
    // it.
    const TestUser admin = signInAs(QStringLiteral("tenant_admin"));
    named(admin, QStringLiteral("Patronne"));
    // 100 and 40 in the same branch and currency give the 140 checked first; the sale also bears
    // an operation identifier, looked for in the trace.
    seed({{entryPath(QStringLiteral("e1")), cashEntryDoc(100)},
          {entryPath(QStringLiteral("sale")),
           cashEntryDoc(40, QStringLiteral("Gombe"), {{QStringLiteral("kind"), QStringLiteral("vente")},
                                                      {QStringLiteral("operationId"), QStringLiteral("op9")}})}});
    const data::CashRepository repo(QStringLiteral("t1"));
    EXPECT_DOUBLE_EQ(cashUsd(await(repo.currentBalance(QStringLiteral("Gombe")))), 140);

    await(repo.deleteEntry(QStringLiteral("sale")));
    // 140 less the deleted 40: the balance has to follow the deletion without a compensating
    // entry.
    EXPECT_DOUBLE_EQ(cashUsd(await(repo.currentBalance(QStringLiteral("Gombe")))), 100);
    // The trace takes the identifier of the entry, which is how a second delete can find it. It
    // holds the operation and the name of the person who deleted at the top, and the former entry
    // whole under "entry".
    const QVariantMap trace = stored(QStringLiteral("tenants/t1/cashEntriesDeleted/sale")).value_or(QVariantMap());
    EXPECT_EQ(trace.value("operationId").toString(), "op9");
    EXPECT_EQ(trace.value("deletedByName").toString(), "Patronne");
    EXPECT_EQ(trace.value("entry").toMap().value("amountIn").toDouble(), 40);

    // A retried delete finds the trace and answers as the first time.
    EXPECT_EQ(refusal(QStringLiteral("deleteCashEntry"),
                      {{"tenantId", "t1"}, {"entryId", "sale"}}),
              QString());
    // Neither an entry nor a trace exists under this identifier, which sets it apart from the
    // retry above.
    EXPECT_EQ(refusal(QStringLiteral("deleteCashEntry"), {{"tenantId", "t1"}, {"entryId", "ghost"}}), "NOT_FOUND");
}

TEST_F(CashFunctionsTest, DeletionRefusals)
{
    // e1 exists in both workspaces, so a deletion in the wrong one would be seen at the end.
    seed({{entryPath(QStringLiteral("e1")), cashEntryDoc(100)},
          {entryPath(QStringLiteral("e1"), QStringLiteral("t2")), cashEntryDoc(100)}});
    struct Case {
        const char* role;
        const char* tenant;
        QVariantMap data;
        const char* status;
    };
    // An identifier with a slash, which would lengthen the document path, and one left out are bad
    // arguments. The last two calls are well formed and fail on the caller alone: an agent, then
    // an administrator of the other workspace.
    const QList<Case> cases{
        {"tenant_admin", "t1", {{"tenantId", "t1"}, {"entryId", "a/b"}}, "INVALID_ARGUMENT"},
        {"tenant_admin", "t1", {{"tenantId", "t1"}}, "INVALID_ARGUMENT"},
        {"agent", "t1", {{"tenantId", "t1"}, {"entryId", "e1"}}, "PERMISSION_DENIED"},
        {"tenant_admin", "t2", {{"tenantId", "t1"}, {"entryId", "e1"}}, "PERMISSION_DENIED"},
    };
    for (const Case& c : cases) {
        // Each case signs in afresh with canSeeCashTotals, so the agent's refusal shows that
        // seeing the totals does not give the right to delete.
        signInAs(QString::fromLatin1(c.role), QString::fromLatin1(c.tenant), {QStringLiteral("canSeeCashTotals")});
        EXPECT_EQ(refusal(QStringLiteral("deleteCashEntry"), c.data), QString::fromLatin1(c.status))
            << c.role << " " << c.tenant;
    }
    EXPECT_TRUE(stored(entryPath(QStringLiteral("e1"))).has_value());
    EXPECT_TRUE(stored(entryPath(QStringLiteral("e1"), QStringLiteral("t2"))).has_value());

    // The agent reads the refusal as the application shows it.
    signInAs(QStringLiteral("agent"));
    const data::CashRepository repo(QStringLiteral("t1"));
    // An empty message would mean that the deletion had succeeded.
    EXPECT_FALSE(cashMessageOf(repo.deleteEntry(QStringLiteral("e1"))).isEmpty());
}

// Reviewing a request -------------------------------------------------------------------

TEST_F(CashFunctionsTest, ApprovalRecordsTheStoredExpenseOnceInTheAuthorsName)
{
    // The author is created without being signed in; the test needs only his uid, to tell him
    // apart from the administrator who approves.
    const TestUser agent = cloud.createUser(QStringLiteral("agent"));
    const TestUser admin = signInAs(QStringLiteral("tenant_admin"));
    named(admin, QStringLiteral("Patronne"));
    seed({{entryPath(QStringLiteral("fonds")), cashEntryDoc(100)},
          {requestPath(QStringLiteral("r1")), requestDoc(agent.uid, 30)}});
    const data::CashRepository repo(QStringLiteral("t1"));

    // Only the identifier and the decision are sent: the amount, currency and label checked below
    // come from the stored request.
    await(repo.reviewPending(QStringLiteral("r1"), true, QString()));
    // 100 in the drawer less the approved 30.
    EXPECT_DOUBLE_EQ(cashUsd(await(repo.currentBalance(QStringLiteral("Gombe")))), 70);
    // The period ends a minute after now, leaving room for an entry dated at the approval itself,
    // and the kind leaves out the receipt of 100.
    const data::CashPeriod period = await(repo.fetchEntries(QStringLiteral("Gombe"), zerya::now().addDays(-1),
                                                            zerya::now().addSecs(60), QString(),
                                                            models::CashKind::depense));
    ASSERT_EQ(period.lignes.size(), 1);
    // The request's amount and devise become amountOut and deviseOut, and its motif the label. The
    // entry stays in the author's name, with the administrator named apart as the one who
    // approved.
    const models::CashEntry& e = period.lignes.first();
    EXPECT_EQ(e.amountOut, 30);
    EXPECT_EQ(e.deviseOut, "USD");
    EXPECT_EQ(e.byUid, agent.uid);
    EXPECT_EQ(e.byName, "Agent Kasa");
    EXPECT_EQ(e.approvedByName, "Patronne");
    EXPECT_EQ(e.label, "Course client");
    EXPECT_EQ(e.pieceNumber, "P-7");
    // Once approved, the request no longer shows among those waiting.
    EXPECT_TRUE(firstValue(repo.watchPending()).isEmpty());

    // The same approval again writes nothing and answers as before; a refusal now is refused.
    const QVariantMap again = call(QStringLiteral("reviewPendingExpense"),
                                   {{"tenantId", "t1"}, {"pendingId", "r1"}, {"approve", true}, {"reason", ""}});
    EXPECT_EQ(again.value("status").toString(), "approved");
    // The receipt and the one expense; a repeated approval that recorded again would make it 3 and
    // take 30 twice from the drawer.
    EXPECT_EQ(countOf(QStringLiteral("tenants/t1/cashEntries")), "2");
    // A decision cannot be turned round: refusing after approval gives this message, and the
    // status read next is still approved.
    EXPECT_EQ(cashMessageOf(repo.reviewPending(QStringLiteral("r1"), false, QStringLiteral("non"))),
              "Cette dépense a déjà été validée.");
    EXPECT_EQ(stored(requestPath(QStringLiteral("r1")))->value("status").toString(), "approved");
}

TEST_F(CashFunctionsTest, RefusalKeepsTheDrawerAndTheAuthorSeesWhyThenDismissesIt)
{
    const TestUser agent = cloud.createUser(QStringLiteral("agent"));
    const TestUser admin = signInAs(QStringLiteral("tenant_admin"));
    named(admin, QStringLiteral("Patronne"));
    // Two requests by one author: r1 will be refused, r2 stays waiting to show that it cannot be
    // dismissed.
    seed({{requestPath(QStringLiteral("r1")), requestDoc(agent.uid, 30)},
          {requestPath(QStringLiteral("r2")), requestDoc(agent.uid, 5)}});
    const data::CashRepository adminRepo(QStringLiteral("t1"));
    await(adminRepo.reviewPending(QStringLiteral("r1"), false, QStringLiteral("Pièce manquante")));
    // A refusal writes no entry, so the drawer does not move.
    EXPECT_EQ(countOf(QStringLiteral("tenants/t1/cashEntries")), "0");
    EXPECT_EQ(cashMessageOf(adminRepo.reviewPending(QStringLiteral("r1"), true, QString())),
              "Cette dépense a déjà été refusée.");

    // From here the device acts as the author, who reads his own requests and dismisses them
    // himself.
    cloud.device.signIn(agent);
    const data::CashRepository repo(QStringLiteral("t1"));
    QList<data::PendingExpense> mine = firstValue(repo.watchMine(agent.uid));
    ASSERT_EQ(mine.size(), 2);
    // Found by identifier, so the test does not rely on the order of the list; the check that
    // follows must pass before the iterator is used.
    const auto refused = std::find_if(mine.begin(), mine.end(), [](const auto& p) { return p.id == "r1"; });
    ASSERT_NE(refused, mine.end());
    EXPECT_EQ(refused->status, "rejected");
    EXPECT_EQ(refused->reviewedByName, "Patronne");
    EXPECT_EQ(refused->reviewReason, "Pièce manquante");

    // A waiting request stays; the refused one leaves the author's list, once.
    EXPECT_EQ(refusal(QStringLiteral("dismissExpenseRequest"), {{"tenantId", "t1"}, {"pendingId", "r2"}}),
              "FAILED_PRECONDITION");
    // The second call must succeed as well: a refusal would come out of await as an exception and
    // fail the test.
    await(repo.dismissMine(QStringLiteral("r1")));
    await(repo.dismissMine(QStringLiteral("r1")));
    // Asks again until the list holds r2 alone, as the stream may take a moment to reflect the
    // dismissal.
    EXPECT_TRUE(waitUntil([&] {
        mine = firstValue(repo.watchMine(agent.uid));
        return mine.size() == 1 && mine.first().id == "r2";
    }));
    // Dismissing marks the document and does not delete it, so the refused request and its reason
    // remain stored.
    EXPECT_TRUE(stored(requestPath(QStringLiteral("r1")))->contains("dismissedAt"));
}

TEST_F(CashFunctionsTest, ReviewRefusals)
{
    const TestUser agent = cloud.createUser(QStringLiteral("agent"));
    // neg and huge are faulty in what is stored, not in the call, so approving them is expected to
    // give FAILED_PRECONDITION rather than INVALID_ARGUMENT.
    seed({{requestPath(QStringLiteral("r1")), requestDoc(agent.uid, 30)},
          {requestPath(QStringLiteral("neg")), requestDoc(agent.uid, -30)},
          {requestPath(QStringLiteral("huge")), requestDoc(agent.uid, 1e20)},
          {requestPath(QStringLiteral("r1"), QStringLiteral("t2")), requestDoc(agent.uid, 30)}});
    // Complete and valid for an administrator of t1, so that the cases using it can fail on the
    // role or the workspace alone.
    const QVariantMap approveR1{{"tenantId", "t1"}, {"pendingId", "r1"}, {"approve", true}, {"reason", ""}};
    struct Case {
        const char* role;
        const char* tenant;
        const char* function;
        QVariantMap data;
        const char* status;
    };
    // Leaving out approve is an error and is not read as a refusal. An agent other than the author
    // gets PERMISSION_DENIED for r1, although it is still waiting, where the author of a waiting
    // request gets FAILED_PRECONDITION in the test above: whose request it is comes before its
    // state.
    const QList<Case> cases{
        {"tenant_admin", "t1", "reviewPendingExpense", {{"tenantId", "t1"}, {"pendingId", "r1"}}, "INVALID_ARGUMENT"},
        {"tenant_admin", "t1", "reviewPendingExpense",
         {{"tenantId", "t1"}, {"pendingId", "../r1"}, {"approve", true}}, "INVALID_ARGUMENT"},
        {"tenant_admin", "t1", "reviewPendingExpense",
         {{"tenantId", "t1"}, {"pendingId", "neg"}, {"approve", true}}, "FAILED_PRECONDITION"},
        {"tenant_admin", "t1", "reviewPendingExpense",
         {{"tenantId", "t1"}, {"pendingId", "huge"}, {"approve", true}}, "FAILED_PRECONDITION"},
        {"tenant_admin", "t1", "reviewPendingExpense",
         {{"tenantId", "t1"}, {"pendingId", "none"}, {"approve", true}}, "NOT_FOUND"},
        {"agent", "t1", "reviewPendingExpense", approveR1, "PERMISSION_DENIED"},
        {"tenant_admin", "t2", "reviewPendingExpense", approveR1, "PERMISSION_DENIED"},
        {"agent", "t1", "dismissExpenseRequest", {{"tenantId", "t1"}, {"pendingId", "r1"}}, "PERMISSION_DENIED"},
        {"agent", "t2", "dismissExpenseRequest", {{"tenantId", "t1"}, {"pendingId", "r1"}}, "PERMISSION_DENIED"},
    };
    for (const Case& c : cases) {
        // The workspace here is the caller's own; the one aimed at is in the data, and the two
        // differ in the t2 cases.
        signInAs(QString::fromLatin1(c.role), QString::fromLatin1(c.tenant), {QStringLiteral("canSeeCashTotals")});
        EXPECT_EQ(refusal(QString::fromLatin1(c.function), c.data), QString::fromLatin1(c.status))
            << c.function << " " << c.role << " " << c.tenant;
    }
    // After all the cases no entry exists in either workspace and both r1 requests still wait, so
    // no refused call left part of its work behind.
    EXPECT_EQ(countOf(QStringLiteral("tenants/t1/cashEntries")), "0");
    EXPECT_EQ(countOf(QStringLiteral("tenants/t2/cashEntries")), "0");
    EXPECT_EQ(stored(requestPath(QStringLiteral("r1")))->value("status").toString(), "pending");
    EXPECT_EQ(stored(requestPath(QStringLiteral("r1"), QStringLiteral("t2")))->value("status").toString(), "pending");
}

} // namespace
} // namespace zerya::test
