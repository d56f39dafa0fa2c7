/*
 * Checks the finance figures served by the server against those a device computes itself from the
 * same operations. Operations are written straight into the store, the server is asked through
 * FinanceFiguresRepository or by function name, and deviceYear with computeFigures supplies the
 * reference. fbtExpectSame then compares the two results part by part. The tests cover random
 * writes, ties, debtor lists read in pages and access by role. Dates are built in local time for
 * the current year and stored in UTC, and a comparison that depends on due dates must give the
 * same "now" to everything it computes.
 */
#include "tests/server/server_fixture.h"

#include "dashboard/data/finance_figures_repository.h"
#include "dashboard/models/finance_figures.h"
#include "operations/data/operation_repository.h"

#include <QRandomGenerator>

namespace zerya::test {
namespace {

namespace finance = dashboard::finance;

// Fixture with the two workspaces and no operations of its own; each test writes what it needs.
class FinanceBookTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        makeTwoWorkspaces();
    }

    // Writes through the backend and not through a server function, so a running server has to
    // learn of the change from the store. Capturing by reference is fine because runSync returns
    // once the lambda has run.
    void put(const QString& path, const QVariantMap& data)
    {
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
            b.documents().commit({cloud::Write{cloud::WriteKind::Set, path, data}});
        });
    }

    void remove(const QString& path)
    {
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
            b.documents().commit({cloud::Write{cloud::WriteKind::Delete, path, {}}});
        });
    }

    // The year as the device reads it whole.
    QList<models::FieldOperation> deviceYear(const QDateTime& from, const QDateTime& to)
    {
        return await(data::OperationRepository(QStringLiteral("t1"), cloud.documents()).fetchPeriod(from, to))
            .operations;
    }
};

} // namespace
} // namespace zerya::test

namespace zerya::dashboard::finance {
// Readable failures.
void PrintTo(const TableRow& row, std::ostream* os)
{
    *os << row.cells.join(QStringLiteral(" | ")).toStdString();
}
} // namespace zerya::dashboard::finance

namespace zerya::test {
namespace {

// Keeps the order of the operations, so comparing two of these lists checks the sorting as well as
// the content.
QStringList fbtIds(const QList<models::FieldOperation>& ops)
{
    QStringList out;
    for (const models::FieldOperation& op : ops)
        out << op.id;
    return out;
}

// What the block shows of the figures, every part compared.
void fbtExpectSame(const finance::FinanceFigures& server, const finance::FinanceFigures& device, const QString& label)
{
    // Adds the label to the failures reported until this function returns. Without it, a failure
    // inside the nested loops would not tell which step, period or series it belongs to.
    SCOPED_TRACE(label.toStdString());
    EXPECT_EQ(server.yearCount, device.yearCount);
    EXPECT_EQ(server.dominant, device.dominant);
    EXPECT_EQ(server.productNames, device.productNames);
    // Compared by plain equality, without a tolerance: the server's sums must come out the same as
    // the device's.
    EXPECT_EQ(server.values, device.values);
    EXPECT_TRUE(server.totals.collected == device.totals.collected);
    EXPECT_TRUE(server.totals.outstanding == device.totals.outstanding);
    EXPECT_EQ(server.totals.demos, device.totals.demos);
    EXPECT_EQ(server.totals.sales, device.totals.sales);
    // The tables' texts hold each row's order, names, counts and amounts in currency order.
    EXPECT_EQ(server.productTable, device.productTable);
    // When rows differ, gtest prints them with the PrintTo above, which it finds because that
    // function sits in TableRow's own namespace.
    EXPECT_EQ(server.branchTable, device.branchTable);
    // Debtors are matched by identifier and order; what a user reads of them is compared through
    // the table's text on the next line.
    EXPECT_EQ(fbtIds(server.debtors), fbtIds(device.debtors));
    EXPECT_EQ(server.debtorTable, device.debtorTable);
}

// The server keeps every operation as written and its sums by day; whatever
// is written, a year's figures and any period's are those the device works
// out from the year read whole, series and debtors included.
TEST_F(FinanceBookTest, TheFiguresAgreeWithTheDevicesWorkingOutWhateverIsWritten)
{
    signInAs(QStringLiteral("tenant_admin"));
    server::ServerOptions slices = quickServerOptions(mailOutFolder());
    slices.countersSliceSize = 3; // writes come between the slices of its first reading
    // This server starts before the operations are written and stays up throughout, so its sums
    // have to be corrected at every overwrite and deletion.
    auto kept = server::EmbeddedServer::start(cloud.backend, slices);
    const data::FinanceFiguresRepository repository(data::CallableClient(kept->url(), cloud.auth()));

    const int year = QDate::currentDate().year();
    const QDateTime yearStart(QDate(year, 1, 1), QTime(0, 0, 0));
    // The year ends at 23:59:59 with zero milliseconds, so an operation at 23:59:59.999 still
    // bears the date of 31 December but falls after this bound. The moments below include that
    // case.
    const QDateTime yearEnd(QDate(year, 12, 31), QTime(23, 59, 59));
    // The fixed seed repeats the same writes on each run within a given year; a new draw placed
    // anywhere shifts those after it.
    QRandomGenerator rng(11);
    const QStringList devises{"USD", "CDF", "EUR"};
    const QStringList produits{"Pompe", "Filtre", "Tuyau", "Vanne", "Joint"};
    const QStringList succursales{"Kin", "Goma", "", "Lubumbashi"};
    // A few moments shared by several operations, the year's edges and past them.
    const QList<QDateTime> moments{yearStart, yearStart.addMSecs(-1), QDateTime(QDate(year, 3, 3), QTime(9, 0)),
                                   yearEnd, yearEnd.addMSecs(500), QDateTime(QDate(year, 12, 31), QTime(23, 59, 59, 999)),
                                   QDateTime(QDate(year, 6, 30), QTime(23, 59, 59, 999))};
    const auto randomOperation = [&](int step) {
        // One time in four a shared or boundary moment, to provoke ties. Otherwise an hour drawn
        // from 370 days, less two days, plus some seconds: from two days before the year starts to
        // just under 368 days after, so both neighbouring years receive operations.
        QDateTime at = rng.bounded(4) == 0
                           ? moments.at(rng.bounded(moments.size()))
                           : yearStart.addSecs(qint64(rng.bounded(370 * 24)) * 3600 - 2 * 86400 + rng.bounded(3600));
        QVariantList lines, payments;
        const int count = rng.bounded(4);
        // The nested draw favours the first currency: half the lines take USD directly and the
        // rest choose among three, giving USD about two lines in three. Prices are multiples of
        // 0.1, which binary numbers cannot hold exactly, so sums are exposed to rounding.
        for (int l = 0; l < count; ++l)
            lines << QVariantMap{{"name", produits.at(rng.bounded(produits.size()))},
                                 {"pv", 0.1 * rng.bounded(500)},
                                 {"qte", 1 + rng.bounded(3)},
                                 {"devise", devises.at(rng.bounded(rng.bounded(2) ? 1 : 3))}};
        // Payment currencies are drawn apart from those of the lines, so money may come in a
        // currency that the operation never charged.
        const int paid = rng.bounded(3);
        for (int p = 0; p < paid; ++p)
            payments << QVariantMap{{"amount", 0.1 * rng.bounded(400)}, {"devise", devises.at(rng.bounded(3))}};
        // An operation may have no line at all and an empty branch. The phone number contains the
        // step padded to seven digits, so step 12 gives +243810000012, while the contact names
        // repeat every seven steps.
        QVariantMap op{{"kind", QStringList{"sale", "demo", "invoice"}.at(rng.bounded(3))},
                       {"createdAt", at.toUTC()},
                       {"devise", devises.at(rng.bounded(3))},
                       {"idSuc", succursales.at(rng.bounded(succursales.size()))},
                       {"lines", lines},
                       {"payments", payments},
                       {"contactName", QStringLiteral("Client %1").arg(step % 7)},
                       {"phone", QStringLiteral("+24381%1").arg(step, 7, 10, QLatin1Char('0'))}};
        // The bare "paid" amount is written just when there are no payments, so the two ways of
        // recording money do not meet in one operation.
        if (payments.isEmpty() && rng.bounded(2))
            op.insert("paid", 0.5 * rng.bounded(100));
        // From 20 days before the creation to 39 days after it, which yields overdue debts as well
        // as debts not yet due.
        if (rng.bounded(3) == 0)
            op.insert("dueDate", at.addDays(rng.bounded(60) - 20).toUTC());
        // A total stored on the operation itself, drawn without regard to its lines, so server and
        // device must agree on which of the two they count.
        if (rng.bounded(6) == 0)
            op.insert("totalsDetail", QVariantMap{{devises.at(rng.bounded(3)), QVariantMap{{"ttc", 0.5 * rng.bounded(200)}}}});
        if (rng.bounded(5) == 0)
            op.insert("client", QVariantMap{{"entreprise", "Kivu SARL"}, {"telWhatsapp", "+243999"}});
        return op;
    };
    // Another workspace's operations count for it alone.
    put(QStringLiteral("tenants/t2/operations/x"), randomOperation(0));

    struct Period {
        QDateTime start;
        QDateTime end;
    };
    // The whole year, one calendar month, a period cut in the middle of two days, and a single
    // instant. Sums kept by day cannot answer the last two alone, as part of a day must be left
    // out. The instant is one of the shared moments above, so operations can fall exactly on both
    // bounds.
    const QList<Period> periods{{yearStart, yearEnd},
                                {QDateTime(QDate(year, 4, 1), QTime(0, 0)), QDateTime(QDate(year, 4, 30), QTime(23, 59, 59))},
                                {QDateTime(QDate(year, 2, 10), QTime(13, 30)), QDateTime(QDate(year, 9, 2), QTime(8, 15))},
                                {QDateTime(QDate(year, 3, 3), QTime(9, 0)), QDateTime(QDate(year, 3, 3), QTime(9, 0))}};
    for (int step = 0; step < 160; ++step) {
        // 120 identifiers for 160 steps: some operations are written several times and others are
        // removed, sometimes before they exist.
        const int id = rng.bounded(120);
        const QString path = QStringLiteral("tenants/t1/operations/op%1").arg(id, 3, 10, QLatin1Char('0'));
        if (rng.bounded(8) == 0)
            remove(path);
        else
            put(path, randomOperation(step));
        // Compares at steps 39, 79, 119 and 159, for four periods each time.
        if (step % 40 != 39)
            continue;
        const QList<models::FieldOperation> device = deviceYear(yearStart, yearEnd);
        const QStringList names = finance::productNames(device);
        // Must hold before the loop below, which draws an index among these names; an empty list
        // would leave no valid index.
        ASSERT_FALSE(names.isEmpty());
        for (const Period& period : periods) {
            const QString product = names.at(rng.bounded(names.size()));
            // The last three values are the first debtor wanted, the page size and whether to send
            // debtors alone. With 0, 5000 and false the answer holds the figures and a page larger
            // than the number of operations written.
            data::FinanceAsk ask{yearStart, yearEnd, period.start, period.end, product, 0, 5000, false};
            const data::KeptFinance k = await(repository.figures(ask));
            // After the answer: a due date it told overdue is overdue here too.
            const QDateTime now = QDateTime::currentDateTime();
            // A single answer serves every series: with() derives each from the figures already
            // received, and each must equal a separate computation by the device.
            for (finance::Serie serie : finance::allSeries()) {
                fbtExpectSame(k.with(serie),
                              finance::computeFigures(device, period.start, period.end, serie, product, now),
                              QStringLiteral("step %1, from %2, serie %3")
                                  .arg(step)
                                  .arg(period.start.toString(Qt::ISODate))
                                  .arg(int(serie)));
            }
        }
    }
}

// Where counts are even, the currency, the product row and the amounts'
// currencies go in the order the year, oldest first, meets them.
TEST_F(FinanceBookTest, TiesGoToWhatTheYearMeetsFirst)
{
    signInAs(QStringLiteral("tenant_admin"));
    const int year = QDate::currentDate().year();
    const QDateTime yearStart(QDate(year, 1, 1), QTime(0, 0, 0));
    const QDateTime yearEnd(QDate(year, 12, 31), QTime(23, 59, 59));
    // Builds a sale that is fully paid, 2 x 3.0 against a payment of 6.0, so the amounts are equal
    // everywhere and cannot decide an order between products or currencies.
    const auto op = [](const QDateTime& at, const QString& name, const QString& devise) {
        return QVariantMap{{"kind", "sale"},
                           {"createdAt", at.toUTC()},
                           {"lines", QVariantList{QVariantMap{{"name", name}, {"pv", 3.0}, {"qte", 2}, {"devise", devise}}}},
                           {"payments", QVariantList{QVariantMap{{"amount", 6.0}, {"devise", devise}}}}};
    };
    // Written newest first; the same moment twice, told apart by identifier.
    put("tenants/t1/operations/z", op(QDateTime(QDate(year, 5, 1), QTime(9, 0)), "Vanne", "USD"));
    put("tenants/t1/operations/b", op(QDateTime(QDate(year, 2, 1), QTime(9, 0)), "Pompe", "CDF"));
    // Read oldest first, the year gives a, b, z, c: a and b share a moment and a comes first by
    // identifier, although it was written after b.
    put("tenants/t1/operations/a", op(QDateTime(QDate(year, 2, 1), QTime(9, 0)), "Filtre", "EUR"));
    put("tenants/t1/operations/c", op(QDateTime(QDate(year, 7, 1), QTime(9, 0)), "Pompe", "USD"));
    const data::FinanceFiguresRepository repository(data::CallableClient(server->url(), cloud.auth()));
    const data::KeptFinance k =
        await(repository.figures({yearStart, yearEnd, yearStart, yearEnd, QString(), 0, 10, false}));
    const finance::FinanceFigures device = finance::computeFigures(deviceYear(yearStart, yearEnd), yearStart, yearEnd,
                                                                   finance::Serie::encaisse, QString());
    EXPECT_EQ(k.figures.dominant, "USD"); // two operations against one each
    // The keys follow the order of first meeting: EUR from a, CDF from b, then USD from z.
    // Alphabetical order would put CDF first.
    EXPECT_EQ(k.figures.totals.collected.keys(), QStringList({"EUR", "CDF", "USD"}));
    // Row 0 belongs to Pompe, which has two operations. Filtre and Vanne have one each, and Filtre
    // was met first, so it takes row 1.
    EXPECT_EQ(k.figures.productTable.value(1).cells.value(0), "Filtre");
    fbtExpectSame(k.with(finance::Serie::encaisse), device, QStringLiteral("ties"));
    // Removing c leaves one operation per currency, so the dominant one passes from USD to EUR,
    // the currency of the oldest operation.
    remove("tenants/t1/operations/c"); // now one each: the first met
    const data::KeptFinance even =
        await(repository.figures({yearStart, yearEnd, yearStart, yearEnd, QString(), 0, 10, false}));
    EXPECT_EQ(even.figures.dominant, "EUR");
    fbtExpectSame(even.with(finance::Serie::encaisse),
                  finance::computeFigures(deviceYear(yearStart, yearEnd), yearStart, yearEnd, finance::Serie::encaisse,
                                          QString()),
                  QStringLiteral("even"));
}

// The stored value back from the wire, as an older device reads it.
QVariant fbtStored(const QVariant& v)
{
    // On the wire a date is a map whose single key is "__date", holding milliseconds since 1970 in
    // UTC. The size test keeps a larger map that happens to contain that key from being taken for
    // a date. Other maps and lists are rebuilt by recursion, so a date nested in a payment is
    // restored too, and plain values pass through unchanged.
    if (v.typeId() == QMetaType::QVariantMap) {
        QVariantMap m = v.toMap();
        if (m.size() == 1 && m.contains("__date"))
            return QDateTime::fromMSecsSinceEpoch(m.value("__date").toLongLong(), Qt::UTC);
        for (auto it = m.begin(); it != m.end(); ++it)
            it.value() = fbtStored(it.value());
        return m;
    }
    if (v.typeId() == QMetaType::QVariantList) {
        QVariantList l = v.toList();
        for (QVariant& e : l)
            e = fbtStored(e);
        return l;
    }
    return v;
}

// The debtors read a page at a time, each page after the last debtor held,
// joined are the whole list read at once and the device's own: due dates
// and creations shared by several, amounts in two currencies, a bare
// "paid", a company's name, operations of another year between them. A
// device that asks for them as stored reads the same rows.
TEST_F(FinanceBookTest, DebtorPagesJoinedAreTheWholeList)
{
    signInAs(QStringLiteral("tenant_admin"));
    const int year = QDate::currentDate().year();
    const QDateTime yearStart(QDate(year, 1, 1), QTime(0, 0, 0));
    const QDateTime yearEnd(QDate(year, 12, 31), QTime(23, 59, 59));
    // The first two moments are equal, to create ties, and the fourth lies an hour before the
    // year. One operation in five is therefore outside the year and must be absent from the
    // debtors.
    const QList<QDateTime> created{QDateTime(QDate(year, 2, 1), QTime(10, 0)), QDateTime(QDate(year, 2, 1), QTime(10, 0)),
                                   QDateTime(QDate(year, 3, 5), QTime(8, 30)), yearStart.addSecs(-3600),
                                   QDateTime(QDate(year, 7, 9), QTime(17, 0))};
    for (int i = 0; i < 40; ++i) {
        const QDateTime at = created.at(i % created.size());
        // Everything derives from i instead of random draws, so a case can be worked out by hand.
        // For i = 1: 2 x 11.1 = 22.2 USD and 3 x 0.3 = 0.9 CDF are charged, a bare 2.5 is paid in
        // USD, and 19.7 USD and 0.9 CDF remain due.
        QVariantMap op{{"kind", QStringList{"invoice", "sale", "demo"}.at(i % 3)},
                       {"createdAt", at.toUTC()},
                       {"devise", "USD"},
                       {"contactName", i % 4 == 0 ? QString() : QStringLiteral("Client %1").arg(i % 6)},
                       {"phone", QStringLiteral("+24381%1").arg(i, 7, 10, QLatin1Char('0'))},
                       {"lines", QVariantList{QVariantMap{{"name", "Pompe"}, {"pv", 10.1 + i % 3}, {"qte", 1 + i % 2}, {"devise", "USD"}},
                                              QVariantMap{{"name", "Joint"}, {"pv", 0.3}, {"qte", 3}, {"devise", i % 2 ? "CDF" : "USD"}}}}};
        if (i % 5 == 1)
            op.insert("paid", 2.5); // no payment: the bare amount in the main currency
        else if (i % 7 != 3)
            op.insert("payments", QVariantList{QVariantMap{{"amount", i % 6 == 0 ? 100.0 : 0.7 * (i % 4)}, {"devise", i % 3 ? "CDF" : "USD"}}});
        if (i % 3 != 2)
            op.insert("dueDate", QDateTime(QDate(year, 4 + i % 2, 10), QTime(12, 0)).toUTC()); // shared by many
        if (i % 8 == 5)
            op.insert("client", QVariantMap{{"entreprise", "Kivu SARL"}, {"telWhatsapp", "+243999"}});
        if (i % 11 == 4)
            op.insert("totalsDetail", QVariantMap{{"EUR", QVariantMap{{"ttc", 45.5}}}});
        put(QStringLiteral("tenants/t1/operations/op%1").arg(i, 2, 10, QLatin1Char('0')), op);
    }
    const data::FinanceFiguresRepository repository(data::CallableClient(server->url(), cloud.auth()));
    const data::KeptFinance whole =
        await(repository.figures({yearStart, yearEnd, yearStart, yearEnd, QString(), 0, 5000, true}));
    // Taken once and passed to each computation below, so that a debt cannot turn overdue between
    // two tables being compared.
    const QDateTime now = QDateTime::currentDateTime();
    const finance::FinanceFigures device = finance::computeFigures(deviceYear(yearStart, yearEnd), yearStart, yearEnd,
                                                                   finance::Serie::encaisse, QString(), now);
    // More than ten debtors ensures that every page size below, 7 included, needs more than one
    // page.
    ASSERT_GT(device.debtors.size(), 10);
    EXPECT_EQ(whole.debtorCount, device.debtors.size());
    EXPECT_EQ(fbtIds(whole.figures.debtors), fbtIds(device.debtors));
    EXPECT_EQ(finance::debtorRows(whole.figures.debtors, now), device.debtorTable);

    for (const int size : {1, 3, 7}) {
        SCOPED_TRACE(size);
        QList<models::FieldOperation> joined;
        // With pages of one, N debtors take N requests plus a last one that comes back empty,
        // hence the <=. The bound also ends the loop if the pages never run dry.
        for (int pages = 0; pages <= device.debtors.size(); ++pages) {
            data::FinanceAsk ask{yearStart, yearEnd, yearStart, yearEnd, QString(), 0, size, true};
            // The cursor is the last debtor received, not a position. The first request carries
            // none, which asks for the start of the list.
            if (!joined.isEmpty())
                ask.debtorsAfter = joined.last();
            const data::KeptFinance page = await(repository.figures(ask));
            EXPECT_EQ(page.debtorCount, device.debtors.size());
            EXPECT_LE(page.figures.debtors.size(), size);
            if (page.figures.debtors.isEmpty())
                break;
            joined << page.figures.debtors;
        }
        EXPECT_EQ(fbtIds(joined), fbtIds(device.debtors));
        EXPECT_EQ(finance::debtorRows(joined, now), device.debtorTable);
    }

    // As stored, from a start: the rows an older device shows.
    const QVariantMap stored =
        call("chiffresFinance", {{"de", yearStart.toMSecsSinceEpoch()}, {"a", yearEnd.toMSecsSinceEpoch()},
                                 {"periodeDebut", yearStart.toMSecsSinceEpoch()}, {"periodeFin", yearEnd.toMSecsSinceEpoch()},
                                 {"debiteursDebut", 2}, {"debiteursLimite", 5000}, {"debiteursSeuls", true}});
    // These entries hold the operations as stored, so their dates must go through fbtStored before
    // fromMap reads them. The call skipped two debtors, which is why the device's table is
    // compared from its third row.
    QList<models::FieldOperation> old;
    for (const QVariant& entry : stored.value("debiteurs").toList()) {
        const QVariantMap m = entry.toMap();
        old << models::FieldOperation::fromMap(m.value("id").toString(), fbtStored(m.value("data")).toMap());
    }
    EXPECT_EQ(finance::debtorRows(old, now), device.debtorTable.mid(2));
}

// The debtors come a page at a time, earliest due first, counted whole;
// the dashboard is the administrators': no one else has its figures.
TEST_F(FinanceBookTest, DebtorsComeByPagesAndOnlyAdministratorsAsk)
{
    signInAs(QStringLiteral("tenant_admin"));
    const int year = QDate::currentDate().year();
    const QDateTime yearStart(QDate(year, 1, 1), QTime(0, 0, 0));
    const QDateTime yearEnd(QDate(year, 12, 31), QTime(23, 59, 59));
    // op0, op3 and op6 are paid in full, and the other six owe 10 - 4 = 6 USD. Due dates run
    // backwards from 20 May, so op8 is due on the 12th and op1 on the 19th.
    for (int i = 0; i < 9; ++i)
        put(QStringLiteral("tenants/t1/operations/op%1").arg(i),
            {{"kind", "invoice"},
             {"createdAt", QDateTime(QDate(year, 2, 1 + i), QTime(10, 0)).toUTC()},
             {"dueDate", QDateTime(QDate(year, 5, 20 - i), QTime(10, 0)).toUTC()},
             {"lines", QVariantList{QVariantMap{{"name", "Pompe"}, {"pv", 10.0}, {"qte", 1}, {"devise", "USD"}}}},
             {"payments", QVariantList{QVariantMap{{"amount", i % 3 == 0 ? 10.0 : 4.0}, {"devise", "USD"}}}}});
    const data::FinanceFiguresRepository repository(data::CallableClient(server->url(), cloud.auth()));
    // Skips two debtors and takes three: from op8, op7, op5, op4, op2, op1 that leaves op5, op4
    // and op2. The count stays at 6, being that of the whole list and not of the page.
    const data::KeptFinance page =
        await(repository.figures({yearStart, yearEnd, yearStart, yearEnd, QString(), 2, 3, true}));
    EXPECT_EQ(page.debtorCount, 6);
    // Owing: op1 op2 op4 op5 op7 op8, the latest created due first.
    EXPECT_EQ(fbtIds(page.figures.debtors), QStringList({"op5", "op4", "op2"}));
    EXPECT_EQ(page.figures.yearCount, 0); // a page alone carries no figures
    // The version held comes back without the list while no debtor is written.
    const auto again = [&] {
        // Asks from another position and with another size than the page that gave the version:
        // the version stands for the whole list of debtors, not for one page.
        data::FinanceAsk ask{yearStart, yearEnd, yearStart, yearEnd, QString(), 0, 100, true};
        ask.debtorsVersion = page.debtorsVersion;
        return await(repository.figures(ask));
    };
    // This sale has neither lines nor payments, so it owes nothing; writing it must not change the
    // version of the debtors.
    put(QStringLiteral("tenants/t1/operations/paid"),
        {{"kind", "sale"}, {"createdAt", QDateTime(QDate(year, 3, 1), QTime(10, 0)).toUTC()}});
    EXPECT_TRUE(again().debtorsUnchanged);
    // op1 was not on the page received earlier, yet removing it changes the list, so the held
    // version is no longer current and five debtors remain.
    remove(QStringLiteral("tenants/t1/operations/op1"));
    const data::KeptFinance changed = again();
    EXPECT_FALSE(changed.debtorsUnchanged);
    EXPECT_EQ(changed.debtorCount, 5);

    const QVariantMap args{{"de", yearStart.toMSecsSinceEpoch()}, {"a", yearEnd.toMSecsSinceEpoch()},
                           {"periodeDebut", yearStart.toMSecsSinceEpoch()}, {"periodeFin", yearEnd.toMSecsSinceEpoch()}};
    // Still signed in as administrator, so the refusal comes from the missing bounds and not from
    // the role. The roles below send complete arguments for the opposite reason.
    EXPECT_EQ(refusal("chiffresFinance", {{"de", 0}}), "INVALID_ARGUMENT");
    for (const char* role : {"agent", "technicien", "presence"}) {
        signInAs(QString::fromLatin1(role));
        EXPECT_EQ(refusal("chiffresFinance", args), "PERMISSION_DENIED") << role;
    }
    // Another workspace's administrator counts its own operations only.
    signInAs(QStringLiteral("tenant_admin"), QStringLiteral("t2"));
    // The administrator of t2 is answered, not refused, and finds zero operations since this test
    // wrote under t1 alone.
    EXPECT_EQ(call("chiffresFinance", args).value("operations").toInt(), 0);
}

} // namespace
} // namespace zerya::test
