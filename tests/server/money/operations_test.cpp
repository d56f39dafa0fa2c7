/*
 * Drives payments on one invoice through the server, by the application's repository and by direct
 * calls of registerPayment, and checks what they leave in the invoice and in the cash book. The
 * fixture stores an invoice with 70.10 USD and 20 000 CDF still due, and the tests take their
 * amounts from those two balances. What was written is read back from the store, so a right answer
 * with a wrong write still fails. Calls built by opsArgs carry the same payment key unless another
 * is given, and the replay test rests on that.
 */
#include "tests/server/server_fixture.h"

#include "common/models/cash_entry.h"
#include "common/models/payment_mode.h"
#include "operations/data/operation_repository.h"

namespace zerya::test {
namespace {

const QString kOpsInvoice = QStringLiteral("tenants/t1/operations/f1");

class OperationsFunctionsTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        makeTwoWorkspaces();
        // An invoice of 100.10 USD and 20 000 CDF, 30 USD already paid.
        put(kOpsInvoice,
            {{"kind", "invoice"}, {"conversationId", "243810000001"}, {"phone", "243810000001"},
             {"city", "Gombe"}, {"devise", "USD"}, {"invoiceNumber", "F-001"},
             {"settledAt", QVariant()}, {"createdAt", QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC)},
             {"lines", QVariantList{QVariantMap{{"name", "Ciment"}, {"pv", 100.10}, {"qte", 1}, {"devise", "USD"}},
                                    QVariantMap{{"name", "Pose"}, {"pv", 10000}, {"qte", 2}, {"devise", "CDF"},
                                                {"nature", "service"}}}},
             {"payments", QVariantList{QVariantMap{{"amount", 30}, {"devise", "USD"},
                                                   {"at", QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC)}}}}});
    }

    // Gives a request that is valid as it stands: 5 USD, say, fits in the 70.10 USD due. A refusal
    // case changes one thing in it, so the status it gets can be put down to that change.
    static QVariantMap opsArgs(double amount, const QString& devise = QStringLiteral("USD"),
                               const QString& payId = QStringLiteral("pay-1"))
    {
        return {{"tenantId", "t1"}, {"operationId", "f1"}, {"amount", amount}, {"devise", devise},
                {"mode", 1}, {"modeLabel", "Cash"}, {"note", ""}, {"payId", payId}};
    }

    // Dereferences the result of stored, so the invoice must exist when this is called. It reads
    // the document anew each time, and a value taken before a payment does not follow it.
    models::FieldOperation opsInvoice() { return models::FieldOperation::fromMap("f1", *stored(kOpsInvoice)); }

    // Queries the backend's own documents instead of going through a server function, so the count
    // does not depend on what the signed-in user may call.
    QList<models::CashEntry> opsCashBook()
    {
        return cloud.backend->runSync([](cloud::local::LocalBackend& b) {
            cloud::QuerySpec spec;
            spec.collectionPath = QStringLiteral("tenants/t1/cashEntries");
            QList<models::CashEntry> out;
            for (const cloud::local::StoredDoc& d : b.documents().query(spec))
                out.append(models::CashEntry::fromMap(d.id, d.data));
            return out;
        });
    }
};

TEST_F(OperationsFunctionsTest, PaymentsReachTheInvoiceAndTheCashBookUntilSettled)
{
    signInAs(QStringLiteral("agent"), QStringLiteral("t1"), {QStringLiteral("canRegisterSale")});
    const data::OperationRepository repository(QStringLiteral("t1"));
    const models::PaymentMode cash;
    // False means not settled: the dollars are now paid in full, but the 20 000 CDF are still due.
    EXPECT_FALSE(await(repository.addPayment(QStringLiteral("USD"), QStringLiteral("f1"), cash, 70.10)));

    // The application's own read of the open invoices sees the payment.
    const QList<models::FieldOperation> open = await(repository.fetchUnsettled(QStringLiteral("243810000001"), 10));
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open.first().payments.size(), 2);
    // The 30 USD of the fixture and these 70.10 USD.
    EXPECT_DOUBLE_EQ(open.first().paid, 100.10);
    // A currency paid in full leaves the map instead of staying at zero, so a residue of decimal
    // arithmetic would show here as a key.
    EXPECT_FALSE(open.first().remainingByCurrency().contains(QStringLiteral("USD")));
    EXPECT_DOUBLE_EQ(open.first().remainingByCurrency().value(QStringLiteral("CDF")), 20000);

    const QList<models::CashEntry> book = opsCashBook();
    ASSERT_EQ(book.size(), 1);
    EXPECT_EQ(book.first().kind, models::CashKind::vente);
    EXPECT_EQ(book.first().city, QStringLiteral("Gombe"));
    EXPECT_DOUBLE_EQ(book.first().amountIn, 70.10);
    EXPECT_EQ(book.first().deviseIn, QStringLiteral("USD"));
    EXPECT_EQ(book.first().operationId, QStringLiteral("f1"));
    EXPECT_EQ(book.first().modeLabel, QStringLiteral("Cash"));

    // The last currency settles the invoice.
    EXPECT_TRUE(await(repository.addPayment(QStringLiteral("CDF"), QStringLiteral("f1"),
                                            models::PaymentMode{2, QStringLiteral("Banque"), std::nullopt}, 20000)));
    EXPECT_TRUE(opsInvoice().settledAt.has_value());
    EXPECT_TRUE(opsInvoice().isSettled());
    EXPECT_TRUE(await(repository.fetchUnsettled(QStringLiteral("243810000001"), 10)).isEmpty());
    // One entry for each payment: the second did not replace the first or pass for its replay.
    EXPECT_EQ(opsCashBook().size(), 2);
}

TEST_F(OperationsFunctionsTest, RefusesWhatItMustNot)
{
    // An administrator has the right to record payments, so the refusals in the table come from
    // the arguments.
    signInAs(QStringLiteral("tenant_admin"));
    QVariantMap noKey = opsArgs(5);
    noKey.remove("payId");
    QVariantMap text = opsArgs(5);
    text.insert("amount", "5");
    QVariantMap slash = opsArgs(5);
    slash.insert("operationId", "a/b");
    QVariantMap unknown = opsArgs(5);
    unknown.insert("operationId", "f9");
    QVariantMap mobile = opsArgs(5);
    mobile.insert("gatewayTransactionId", "tx-1");
    const struct {
        const char* name;
        QVariantMap args;
        // 70.11 is one cent over the balance, the smallest excess there is. 0.004 is above zero,
        // yet comes to nothing once rounded to the cent, so a plain test for a positive amount
        // would let it through.
        const char* status;
    } cases[] = {
        {"overpayment", opsArgs(70.11), "INVALID_ARGUMENT"},
        {"zero", opsArgs(0), "INVALID_ARGUMENT"},
        {"below a cent", opsArgs(0.004), "INVALID_ARGUMENT"},
        {"negative", opsArgs(-5), "INVALID_ARGUMENT"},
        {"amount as text", text, "INVALID_ARGUMENT"},
        {"currency not on the invoice", opsArgs(5, QStringLiteral("EUR")), "INVALID_ARGUMENT"},
        {"no payment key", noKey, "INVALID_ARGUMENT"},
        {"payment key with a slash", opsArgs(5, QStringLiteral("USD"), QStringLiteral("x/y")), "INVALID_ARGUMENT"},
        {"operation id with a slash", slash, "INVALID_ARGUMENT"},
        {"unknown operation", unknown, "NOT_FOUND"},
        {"unverifiable mobile money", mobile, "UNAVAILABLE"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal(QStringLiteral("registerPayment"), c.args), QString::fromLatin1(c.status)) << c.name;
    // The refusal helper is compared by status alone; the wording needs the exception itself. The
    // figure in it is what is left, 100.10 - 30, and not the invoice's total.
    try {
        call(QStringLiteral("registerPayment"), opsArgs(200));
        ADD_FAILURE() << "overpayment accepted";
    } catch (const data::CallableException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Le montant dépasse ce qui reste dû (70.10 USD)."));
    }

    // Without the right to record sales or follow the operations.
    signInAs(QStringLiteral("agent"), QStringLiteral("t1"), {QStringLiteral("canManageDebts")});
    EXPECT_EQ(refusal(QStringLiteral("registerPayment"), opsArgs(5)), QStringLiteral("PERMISSION_DENIED"));
    // An administrator of the other workspace reaches nothing of t1's.
    signInAs(QStringLiteral("tenant_admin"), QStringLiteral("t2"));
    EXPECT_EQ(refusal(QStringLiteral("registerPayment"), opsArgs(5)), QStringLiteral("PERMISSION_DENIED"));
    // With no workspace named, the operation f1 is looked for and not found for an administrator
    // of t2, where naming t1 was refused outright.
    QVariantMap unnamed = opsArgs(5);
    unnamed.remove("tenantId");
    EXPECT_EQ(refusal(QStringLiteral("registerPayment"), unnamed), QStringLiteral("NOT_FOUND"));

    // Neither half of a payment was written by the refused calls: the invoice has the fixture's
    // payment alone and the cash book is empty.
    EXPECT_EQ(opsInvoice().payments.size(), 1);
    EXPECT_TRUE(opsCashBook().isEmpty());
}

// The key must be looked up before the amount is checked. After the first 70.10 USD nothing is due
// in dollars, so its replay would otherwise be refused, as the new key pay-2 is for a single cent.
TEST_F(OperationsFunctionsTest, AReplayedPaymentKeyAnswersAgainAndWritesNothing)
{
    signInAs(QStringLiteral("agent"), QStringLiteral("t1"), {QStringLiteral("canViewOperations")});
    const QVariantMap first = call(QStringLiteral("registerPayment"), opsArgs(70.10));
    EXPECT_EQ(first.value("settled"), QVariant(false));
    // Kept whole, so that a replay which touched another field than the payments would show too.
    const QVariantMap afterFirst = *stored(kOpsInvoice);

    // Sent again by the queue after a lost answer, even with other amounts.
    EXPECT_EQ(call(QStringLiteral("registerPayment"), opsArgs(70.10)), first);
    // 1 CDF would be a valid payment, since 20 000 are due: if the key were not what decides, this
    // call would write.
    EXPECT_EQ(call(QStringLiteral("registerPayment"), opsArgs(1, QStringLiteral("CDF"))), first);
    EXPECT_EQ(*stored(kOpsInvoice), afterFirst);
    EXPECT_EQ(opsInvoice().payments.size(), 2);
    EXPECT_EQ(opsCashBook().size(), 1);

    // A new key is a new payment, checked against what is now left.
    EXPECT_EQ(refusal(QStringLiteral("registerPayment"), opsArgs(0.01, QStringLiteral("USD"), QStringLiteral("pay-2"))),
              QStringLiteral("FAILED_PRECONDITION"));
    // The francs were untouched by the replays, so all 20 000 are still due and paying them
    // settles the invoice.
    EXPECT_EQ(call(QStringLiteral("registerPayment"), opsArgs(20000, QStringLiteral("CDF"), QStringLiteral("pay-3")))
                  .value("settled"),
              QVariant(true));
}

} // namespace
} // namespace zerya::test
