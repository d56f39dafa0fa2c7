/*
 * Tests how a field operation is read from a stored document and what is then derived from it:
 * amounts paid and remaining per currency, settlement, expiry, delivery and import. Missing or
 * null keys take defaults, while a wrong type in a strict key fails the whole read, even deep
 * inside a line or a payment. Most cases start from a small map given to fromMap, so the derived
 * values are checked on data that went through the reader. The last test covers the payment modes,
 * a list shared by the whole process.
 */
#include "common/models/field_operation.h"
#include "common/models/payment_mode.h"
#include "common/models/record_reading.h"

#include <gtest/gtest.h>

using namespace zerya::models;

namespace {

const QDateTime kOpAt(QDate(2026, 3, 2), QTime(9, 30));

QVariantMap opLine(const QString& devise, double pv, double qte)
{
    return {{"devise", devise}, {"pv", pv}, {"qte", qte}};
}

QVariantMap opPayment(double amount, const QString& devise)
{
    return {{"amount", amount}, {"devise", devise}, {"at", kOpAt}};
}

// Builds expected amounts in the order given, so a test can write them as a short list of pairs.
MontantsParDevise opAmounts(std::initializer_list<std::pair<const char*, double>> pairs)
{
    MontantsParDevise out;
    for (const auto& [code, amount] : pairs)
        out.insert(QString::fromLatin1(code), amount);
    return out;
}

} // namespace

TEST(FieldOperationRecord, EmptyDocumentReadsDefaults)
{
    // One second of slack keeps the comparison below true even if the two clock readings are very
    // close or differ in precision.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const FieldOperation op = FieldOperation::fromMap("op1", {});
    EXPECT_EQ(op.id, "op1");
    EXPECT_EQ(op.kind, OperationKind::demo);
    EXPECT_EQ(op.devise, "USD");
    EXPECT_EQ(op.client, ClientDetails());
    EXPECT_TRUE(op.lines.isEmpty());
    EXPECT_TRUE(op.payments.isEmpty());
    EXPECT_TRUE(op.totalsDetail.isEmpty());
    EXPECT_TRUE(op.delivered); // older documents have no flag
    EXPECT_FALSE(op.crmSynced);
    EXPECT_FALSE(op.note.has_value());
    EXPECT_FALSE(op.paymentMode.has_value());
    EXPECT_FALSE(op.dueDate.has_value());
    EXPECT_EQ(op.remiseType, RemiseType::aucune);
    EXPECT_GE(op.createdAt, before); // the time of reading
}

TEST(FieldOperationRecord, ReadsStoredValues)
{
    // qte is given as 2.7 to show that a quantity is cut to a whole number, while the price keeps
    // its decimals.
    const QVariantMap lineMap{{"name", "Routeur"}, {"nature", "service"}, {"devise", "CDF"}, {"pa", 3},
                              {"pv", 12.5},        {"qte", 2.7},          {"tvaPercent", 16}};
    // Entries that are not maps sit among good ones in lines, payments and totalsDetail: they are
    // skipped without failing the read, and an empty map still counts as a line. The due date
    // comes as a map of seconds and nanoseconds, and the payment mode 3.9 is cut to 3.
    const QVariantMap data{
        {"kind", "invoice"},
        {"client", QVariantMap{{"entreprise", "Acme"}}},
        {"lines", QVariantList{lineMap, "not a map", QVariantMap{}}},
        {"payments", QVariantList{QVariantMap{{"amount", 5}, {"mode", 3.9}}, 7}},
        {"createdAt", kOpAt},
        {"dueDate", QVariantMap{{"seconds", 1772445000}, {"nanoseconds", 0}}},
        {"note", "interne"},
        {"paymentMode", 2.0},
        {"delivered", false},
        {"crmSynced", "true"},
        {"remiseType", "montant"},
        {"remiseValeur", 4},
        {"totalsDetail", QVariantMap{{"USD", QVariantMap{{"ttc", 100}}}, {"CDF", 12}}},
    };
    const FieldOperation op = FieldOperation::fromMap("op2", data);
    EXPECT_EQ(op.kind, OperationKind::invoice);
    EXPECT_EQ(op.client.entreprise, "Acme");
    ASSERT_EQ(op.lines.size(), 2); // the text entry is skipped
    const OperationLine& l = op.lines.first();
    EXPECT_EQ(l.nature, "service");
    EXPECT_EQ(l.qte, 2); // truncated
    EXPECT_DOUBLE_EQ(l.pv, 12.5);
    EXPECT_EQ(l.tvaPercent, 16.0);
    const OperationLine& blank = op.lines.last();
    // An empty line counts as one product in USD, so it takes part in totals and in the delivery
    // check.
    EXPECT_EQ(blank.qte, 1);
    EXPECT_EQ(blank.nature, "produit");
    EXPECT_EQ(blank.devise, "USD");
    EXPECT_FALSE(blank.tvaPercent.has_value());
    ASSERT_EQ(op.payments.size(), 1);
    EXPECT_EQ(op.payments.first().mode, 3);
    EXPECT_EQ(op.payments.first().devise, "USD");
    EXPECT_TRUE(op.payments.first().at.isValid()); // missing: the time of reading
    EXPECT_EQ(op.createdAt, kOpAt);
    ASSERT_TRUE(op.dueDate.has_value());
    EXPECT_EQ(op.dueDate->toSecsSinceEpoch(), 1772445000);
    EXPECT_EQ(op.note, "interne");
    EXPECT_EQ(op.paymentMode, 2);
    EXPECT_FALSE(op.delivered);
    EXPECT_FALSE(op.crmSynced); // only the boolean true
    EXPECT_EQ(op.remiseType, RemiseType::montant);
    EXPECT_DOUBLE_EQ(op.remiseValeur, 4);
    EXPECT_EQ(op.totalsDetail.keys(), QList<QString>{"USD"}); // the non-map entry is skipped
    EXPECT_DOUBLE_EQ(op.totalsDetail.value("USD").ttc, 100);
}

TEST(FieldOperationRecord, KindsAndDiscountKindsReadOnlyTheirExactNames)
{
    // Names are matched with their exact case, and any other value, even a number, falls back to
    // demo instead of failing the read.
    const struct {
        QVariant stored;
        OperationKind kind;
    } kinds[] = {{"sale", OperationKind::sale},      {"invoice", OperationKind::invoice},
                 {"demo", OperationKind::demo},      {"Sale", OperationKind::demo},
                 {"vente", OperationKind::demo},     {3, OperationKind::demo}};
    for (const auto& c : kinds)
        EXPECT_EQ(FieldOperation::fromMap("k", {{"kind", c.stored}}).kind, c.kind) << c.stored.toString().toStdString();

    const struct {
        QVariant stored;
        RemiseType type;
    } remises[] = {{"pourcentage", RemiseType::pourcentage}, {"montant", RemiseType::montant},
                   {"aucune", RemiseType::aucune},           {"Pourcentage", RemiseType::aucune},
                   {QVariant(), RemiseType::aucune},         {2, RemiseType::aucune}};
    for (const auto& c : remises) {
        EXPECT_EQ(FieldOperation::fromMap("r", {{"remiseType", c.stored}}).remiseType, c.type)
            << c.stored.toString().toStdString();
    }
    EXPECT_EQ(toText(OperationKind::invoice), "invoice");
}

TEST(FieldOperationRecord, WrongTypesFailTheWholeRead)
{
    // One bad key at a time, so a failure points to its cause. Numeric text is not parsed, and
    // neither ISO text nor bare milliseconds are taken as dates. The nested cases show that a bad
    // value inside a valid map is fatal, unlike a list entry that is not a map at all.
    const struct {
        const char* key;
        QVariant value;
    } cases[] = {
        {"phone", 243},
        {"paid", "12"},
        {"createdAt", "2026-03-02T09:30:00"},
        {"settledAt", 1772445000000LL},
        {"client", "Acme"},
        {"lines", QVariantMap{}},
        {"payments", "none"},
        {"totalsDetail", QVariantList{}},
        {"note", 5},
        {"paymentMode", "2"},
        {"lines", QVariantList{QVariantMap{{"pv", "12"}}}},
        {"lines", QVariantList{QVariantMap{{"tvaPercent", "16"}}}},
        {"payments", QVariantList{QVariantMap{{"at", "hier"}}}},
        {"totalsDetail", QVariantMap{{"USD", QVariantMap{{"ttc", "100"}}}}},
    };
    for (const auto& c : cases)
        EXPECT_THROW(FieldOperation::fromMap("bad", {{c.key, c.value}}), FormatError) << c.key;
    // Null is the same as missing.
    EXPECT_NO_THROW(FieldOperation::fromMap("ok", {{"phone", QVariant()}, {"lines", QVariant()}, {"client", QVariant()}}));
}

TEST(FieldOperationRecord, LineWritesItsRateOnlyWhenItHasOne)
{
    // The written total is derived from price and quantity, here 2.5 * 4 = 10.
    OperationLine l = OperationLine::fromMap({{"name", "Câble"}, {"pv", 2.5}, {"qte", 4}, {"tvaPercent", 0}});
    QVariantMap m = l.toMap();
    EXPECT_DOUBLE_EQ(m.value("total").toDouble(), 10);
    // An exempt rate charged as 0 is kept: it is not the same as no rate.
    ASSERT_TRUE(m.contains("tvaPercent"));
    EXPECT_DOUBLE_EQ(m.value("tvaPercent").toDouble(), 0);
    EXPECT_EQ(OperationLine::fromMap(m), l);

    l.tvaPercent = 16;
    // The name is trimmed when written, so a name with outer spaces does not come back identical
    // from a round trip.
    l.name = " Câble ";
    EXPECT_EQ(OperationLine::fromMap(l.toMap()).tvaPercent, 16.0);
    EXPECT_EQ(l.toMap().value("name"), "Câble");
    l.tvaPercent.reset();
    EXPECT_FALSE(l.toMap().contains("tvaPercent"));
    // Counts the keys written without a rate, so adding or removing a key in toMap must be matched
    // here.
    EXPECT_EQ(l.toMap().keys().size(), 11);
}

TEST(FieldOperationSums, PaidTotalsAndRemainingPerCurrency)
{
    // Sums are kept per currency and never converted. In the cent case 10.005 - 10 leaves 0.005,
    // too little to count as due, so the map is empty instead of holding a tiny amount. Without
    // stored totals the lines are added up: 20 * 2 + 5 * 2 = 50 USD and 500 * 1 = 500 CDF.
    const QVariantMap ttc100{{"USD", QVariantMap{{"ttc", 100}}}};
    const struct {
        const char* name;
        QVariantMap data;
        MontantsParDevise paid, remaining;
    } cases[] = {
        {"part paid",
         {{"totalsDetail", ttc100}, {"payments", QVariantList{opPayment(40, "USD")}}},
         opAmounts({{"USD", 40}}),
         opAmounts({{"USD", 60}})},
        // Nothing is due in CDF, so nothing remains there.
        {"paid in another currency",
         {{"totalsDetail", ttc100}, {"payments", QVariantList{opPayment(60, "CDF")}}},
         opAmounts({{"CDF", 60}}),
         opAmounts({{"USD", 100}})},
        {"within a cent",
         {{"totalsDetail", QVariantMap{{"USD", QVariantMap{{"ttc", 10.005}}}}}, {"paid", 10}},
         opAmounts({{"USD", 10}}),
         {}},
        {"lines without totals",
         {{"lines", QVariantList{opLine("USD", 20, 2), opLine("CDF", 500, 1), opLine("USD", 5, 2)}}},
         {},
         opAmounts({{"USD", 50}, {"CDF", 500}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FieldOperation op = FieldOperation::fromMap("s", c.data);
        EXPECT_EQ(op.paidByCurrency(), c.paid);
        EXPECT_EQ(op.remainingByCurrency(), c.remaining);
    }

    // Picks the last case by its index, so inserting a case before it would change what is tested
    // here.
    FieldOperation lines = FieldOperation::fromMap("t", cases[3].data);
    // Currencies keep the order in which the lines first name them, not alphabetical order; the
    // third line adds to the USD entry already there.
    EXPECT_EQ(lines.totalsByCurrency().keys(), (QList<QString>{"USD", "CDF"}));
    EXPECT_DOUBLE_EQ(lines.totalsByCurrency().value("USD"), 50);

    // With no payment list, the single paid amount counts in the operation's own currency. When
    // that amount is missing too, the result is empty, not a zero in USD.
    FieldOperation noPayment = FieldOperation::fromMap("p", {{"paid", 25}, {"devise", "CDF"}});
    EXPECT_DOUBLE_EQ(noPayment.paidByCurrency().value("CDF"), 25);
    EXPECT_TRUE(FieldOperation::fromMap("p0", {}).paidByCurrency().isEmpty());
}

TEST(FieldOperationSums, SettlementExpiryDeliveryAndImport)
{
    // 25 * 2 leaves 50 USD due, yet only an invoice is reported as unsettled for it: sales and
    // demos count as settled with the same lines. A settlement date is enough to settle the
    // invoice without any payment.
    const QVariantMap unpaid{{"kind", "invoice"}, {"lines", QVariantList{opLine("USD", 25, 2)}}};
    EXPECT_FALSE(FieldOperation::fromMap("i", unpaid).isSettled());
    QVariantMap settled = unpaid;
    settled.insert("settledAt", kOpAt);
    EXPECT_TRUE(FieldOperation::fromMap("i", settled).isSettled());
    for (const char* kind : {"sale", "demo"}) {
        QVariantMap other = unpaid;
        other.insert("kind", kind);
        EXPECT_TRUE(FieldOperation::fromMap("o", other).isSettled()) << kind;
    }

    // The same map is edited step by step, as insert replaces the value of an existing key. An
    // invoice or a demo expires strictly after its due date; a sale does not, even with the same
    // date.
    QVariantMap due = unpaid;
    due.insert("dueDate", kOpAt);
    const QDateTime after = kOpAt.addDays(1);
    EXPECT_TRUE(FieldOperation::fromMap("d", due).expiredAt(after));
    EXPECT_FALSE(FieldOperation::fromMap("d", due).expiredAt(kOpAt)); // not after it yet
    due.insert("kind", "sale");
    EXPECT_FALSE(FieldOperation::fromMap("d", due).expiredAt(after));
    due.insert("kind", "demo");
    EXPECT_TRUE(FieldOperation::fromMap("d", due).expiredAt(after));
    EXPECT_FALSE(FieldOperation::fromMap("d", unpaid).expiredAt(after)); // no due date

    // Something awaits delivery when the flag is false and at least one line is not a service. The
    // empty line added next reads as a product and tips the result; a null flag then reads as
    // delivered.
    QVariantMap undelivered{{"delivered", false}, {"lines", QVariantList{QVariantMap{{"nature", "service"}}}}};
    EXPECT_FALSE(FieldOperation::fromMap("u", undelivered).awaitingDelivery());
    undelivered.insert("lines", QVariantList{QVariantMap{{"nature", "service"}}, QVariantMap{}});
    EXPECT_TRUE(FieldOperation::fromMap("u", undelivered).awaitingDelivery());
    undelivered.insert("delivered", QVariant());
    EXPECT_FALSE(FieldOperation::fromMap("u", undelivered).awaitingDelivery());

    EXPECT_TRUE(FieldOperation::fromMap("m", {{"source", "import_dosra"}}).isImported());
    EXPECT_FALSE(FieldOperation::fromMap("m", {}).isImported());
}

TEST(PaymentModes, ByCodeFallsBackToCashAndFollowsTheSessionList)
{
    // Code 9 is unknown, so the lookup returns the cash mode, whose code is 1, and not an error or
    // an empty mode.
    EXPECT_EQ(PaymentMode::byCode(9).code, 1);
    EXPECT_EQ(PaymentMode::byCode(9).label, "Cash");
    EXPECT_EQ(PaymentMode::byCode(3).dosraLabel, "MPESA");

    PaymentMode custom;
    custom.code = 7;
    custom.label = "Wave";
    // Replaces the whole list: the new code 7 is found, and code 3, no longer listed, now falls
    // back to cash.
    PaymentMode::setAll({PaymentMode(), custom});
    EXPECT_EQ(PaymentMode::byCode(7).label, "Wave");
    EXPECT_EQ(PaymentMode::byCode(3).label, "Cash");
    // The list outlives this test, so the built-in modes are put back for tests that run later in
    // the same process.
    PaymentMode::setAll(PaymentMode::builtIn());
}
