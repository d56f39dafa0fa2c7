/*
 * Exercises the server's debt functions end to end (listing, settling, taking over, cancelling,
 * reminding) against an embedded server and its document store. The fixture writes a client of
 * workspace t1 with two open invoices straight into the store, then the tests act as a signed-in
 * user, through DebtRepository or by calling a function by its name. Results are checked on two
 * sides: in what the calls return and, for payments, in the cash entries read back from the store.
 * The signed-in user is shared state, so a test signs in before it calls and signs in again to
 * change role or workspace. The starting debt of 120.10 USD underlies the expected amounts, so
 * changing the seeded invoices shifts them.
 */
#include "tests/server/server_fixture.h"

#include "server/outbound/templates_store.h"

#include "base/clock.h"

#include "common/models/cash_entry.h"
#include "debts/data/debt_repository.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTimeZone>

namespace zerya::test {
namespace {

// Fixture with one debtor in t1: f1 owes 100.10 - 30 = 70.10 USD and f2 owes 50 USD, 120.10 USD
// together. gtest builds a new fixture object and runs SetUp for each test, and the tests count on
// that: they pay or cancel these invoices without restoring them.
class DebtsFunctionsTest : public ServerTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, since the writes below need its backend.
        ServerTest::SetUp();
        makeTwoWorkspaces();
        // Later tests depend on these details: the company name is what nom() returns in
        // preference to "Awa", the city is the branch that dates a take-over, and the email
        // address lets the client be reminded by mail.
        put(QStringLiteral("tenants/t1/conversations/243810000001"),
            {{"phone", "243810000001"}, {"contactName", "Awa"}, {"city", "Gombe"},
             {"business", QVariantMap{{"entreprise", "Awa SARL"}, {"email", "awa@exemple.cd"}}}});
        // Two open invoices of Awa, 100.10 USD then 50 USD, 30 USD already paid on the first.
        invoice(QStringLiteral("f1"), QStringLiteral("F-001"), 100.10, 30, QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC));
        // Dated a month after f1, so that a settlement in the order "anciennes" has to fill f1
        // before it touches this one.
        invoice(QStringLiteral("f2"), QStringLiteral("F-002"), 50, 0, QDateTime(QDate(2026, 2, 5), QTime(9, 0), Qt::UTC));
    }

    // Writes an invoice directly into the store, without going through the server's functions. Its
    // single line has quantity 1, so the total equals pv. The payment, when there is one, bears
    // the invoice's own date.
    void invoice(const QString& id, const QString& number, double pv, double paid, const QDateTime& at)
    {
        QVariantList payments;
        // A paid amount of 0 leaves the list empty instead of recording a payment of zero.
        if (paid > 0)
            payments << QVariantMap{{"amount", paid}, {"devise", "USD"}, {"at", at}};
        put(QStringLiteral("tenants/t1/operations/") + id,
            {{"kind", "invoice"}, {"conversationId", "243810000001"}, {"phone", "243810000001"},
             {"city", "Gombe"}, {"devise", "USD"}, {"invoiceNumber", number}, {"createdAt", at},
             {"lines", QVariantList{QVariantMap{{"name", "Ciment"}, {"pv", pv}, {"qte", 1}, {"devise", "USD"}}}},
             {"payments", payments}});
    }

    // Signs in and returns a repository speaking for that user. The role and rights are given
    // twice, to signInAs for the server's side and to AppUser for the client's side, and both must
    // tell the same story. Calling it again changes who the fixture's later calls speak for,
    // because the sign-in is shared through cloud.auth().
    data::DebtRepository repository(const QString& role = QStringLiteral("tenant_admin"), const QStringList& rights = {})
    {
        const TestUser user = signInAs(role, QStringLiteral("t1"), rights);
        models::AppUser app;
        app.role = role;
        app.canManageDebts = rights.contains(QStringLiteral("canManageDebts"));
        // The returned user is not needed: signInAs is called for the session it leaves in
        // cloud.auth(), which the client below uses.
        Q_UNUSED(user);
        return data::DebtRepository(app, data::CallableClient(server->url(), cloud.auth()));
    }

    // Raw arguments for settleClientDebt, for tests that call the function by name and so can send
    // values such as 0 or "US$" straight to the server. The defaults describe a valid cash payment
    // by the seeded client, so a test varies just the amount or the currency.
    QVariantMap settleArgs(double amount, const QString& devise = QStringLiteral("USD"))
    {
        return {{"conversationId", "243810000001"}, {"amount", amount}, {"devise", devise}, {"mode", 1},
                {"modeLabel", "Cash"}, {"ordre", "anciennes"}, {"note", ""}};
    }

    // Reads t1's cash entries from the backend itself, whoever is signed in. That is why it can be
    // used after a refused call, or while a user of t2 is signed in, to show that nothing was
    // booked.
    QList<models::CashEntry> cashBook()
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
    int cashEntries() { return int(cashBook().size()); }
};

// Follows the seeded invoices into the report: 70.10 + 50 = 120.10 USD still due, with the 30 USD
// paid counted apart. The first invoice listed is f1, the older one.
TEST_F(DebtsFunctionsTest, ListsTheOpenInvoicesPerCurrency)
{
    const models::DebtReport report = await(repository().fetch());
    // ASSERT stops the test here when the size is wrong, since first() on an empty list is not
    // allowed.
    ASSERT_EQ(report.clients.size(), 1);
    const models::Debtor& awa = report.clients.first();
    EXPECT_EQ(awa.nom(), QStringLiteral("Awa SARL"));
    ASSERT_EQ(awa.factures.size(), 2);
    // Amounts are compared with EXPECT_DOUBLE_EQ because 100.10 has no exact binary form, so a
    // subtraction may differ from 70.10 in its last bits.
    EXPECT_DOUBLE_EQ(awa.factures.first().reste.value("USD"), 70.10);
    EXPECT_DOUBLE_EQ(report.reste.value("USD"), 120.10);
    EXPECT_DOUBLE_EQ(report.paye.value("USD"), 30);
}

// The amount is chosen to close one invoice and start on the next: 80.10 pays the 70.10 left on
// f1, then the remaining 10 goes to f2, which still owes 40. The user is an agent holding
// canManageDebts, which shows that the right is enough without the administrator role.
TEST_F(DebtsFunctionsTest, SettlementSpreadsOverTheOldestFirstAndEntersTheCash)
{
    const data::DebtRepository repo = repository(QStringLiteral("agent"), {QStringLiteral("canManageDebts")});
    const data::DebtSettlement s =
        await(repo.encaisser(QStringLiteral("243810000001"), QStringLiteral("USD"), models::PaymentMode{},
                             QStringLiteral("anciennes"), 80.10));
    ASSERT_EQ(s.imputations.size(), 2);
    EXPECT_EQ(s.imputations.at(0).first, QStringLiteral("f1"));
    EXPECT_DOUBLE_EQ(s.imputations.at(0).second, 70.10);
    EXPECT_DOUBLE_EQ(s.imputations.at(1).second, 10);
    // Counts the invoices paid in full, not those touched: f2 received 10 but still owes 40.
    EXPECT_EQ(s.soldees, 1);
    const QList<models::CashEntry> book = cashBook();
    // One cash entry per invoice touched, not one per settlement, so the 80.10 must be found again
    // by adding both entries.
    ASSERT_EQ(book.size(), 2);
    double in = 0;
    for (const models::CashEntry& e : book) {
        EXPECT_EQ(e.kind, models::CashKind::vente);
        EXPECT_EQ(e.city, QStringLiteral("Gombe"));
        // A cash entry must stay tied to an operation, otherwise the money could not be traced
        // back to its invoice.
        EXPECT_FALSE(e.operationIu.isEmpty());
        in += e.amountIn;
    }
    EXPECT_DOUBLE_EQ(in, 80.10);
    const std::optional<models::FieldOperation> f1 = await(repo.facture(QStringLiteral("t1"), QStringLiteral("f1")));
    // The optional has to be checked before f1-> below, as dereferencing an empty one is undefined
    // behaviour.
    ASSERT_TRUE(f1);
    EXPECT_TRUE(f1->isSettled());
    // Fetched again from the server, so the 40 left (120.10 - 80.10) comes from what was stored
    // and not from the settlement's answer.
    const models::DebtReport after = await(repo.fetch(QStringLiteral("243810000001")));
    ASSERT_EQ(after.clients.size(), 1);
    EXPECT_DOUBLE_EQ(after.reste.value("USD"), 40);
}

// The last argument of encaisser identifies one attempt to pay. Repeating k1 returns the first
// answer and books nothing, while k2 with the same amount is a new payment. Two payments of 30 are
// therefore booked in three calls, and 120.10 - 60 = 60.10 USD remains.
TEST_F(DebtsFunctionsTest, ASettlementTriedAgainWithItsKeyIsBookedOnce)
{
    const data::DebtRepository repo = repository(QStringLiteral("agent"), {QStringLiteral("canManageDebts")});
    const auto settle = [&repo](double amount, const QString& key) {
        return await(repo.encaisser(QStringLiteral("243810000001"), QStringLiteral("USD"), models::PaymentMode{},
                                    QStringLiteral("anciennes"), amount, key));
    };
    const data::DebtSettlement first = settle(30, QStringLiteral("k1"));
    const data::DebtSettlement again = settle(30, QStringLiteral("k1"));
    EXPECT_EQ(again.imputations, first.imputations);
    // Each settlement gives a single entry here, because f1's 70.10 absorbs both payments of 30
    // without reaching f2.
    EXPECT_EQ(cashBook().size(), 1);
    settle(30, QStringLiteral("k2"));
    EXPECT_EQ(cashBook().size(), 2);
    EXPECT_DOUBLE_EQ(await(repo.fetch(QStringLiteral("243810000001"))).reste.value("USD"), 60.10);
}

// Covers three kinds of refusal: arguments that cannot be accepted, roles without the right, and a
// user of another workspace. The cash book is checked after the first and the last kind, since a
// refusal that still booked money would pass a check on the status alone.
TEST_F(DebtsFunctionsTest, RefusesWhatItMustNot)
{
    signInAs(QStringLiteral("tenant_admin"));
    // The overpayment is one cent above the 120.10 due, which tests the limit itself. The two
    // currency cases must differ in status: "US$" is an invalid argument, whereas CDF is a
    // currency that this client owes nothing in, so the state of the debt is what refuses it.
    const struct {
        const char* name;
        QVariantMap args;
        const char* status;
    } cases[] = {
        {"overpayment", settleArgs(120.11), "INVALID_ARGUMENT"},
        {"zero", settleArgs(0), "INVALID_ARGUMENT"},
        {"negative", settleArgs(-5), "INVALID_ARGUMENT"},
        {"unknown currency", settleArgs(5, QStringLiteral("US$")), "INVALID_ARGUMENT"},
        {"currency not owed", settleArgs(5, QStringLiteral("CDF")), "FAILED_PRECONDITION"},
        {"id with a slash", {{"conversationId", "a/b"}, {"amount", 5}, {"devise", "USD"}}, "INVALID_ARGUMENT"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal(QStringLiteral("settleClientDebt"), c.args), QString::fromLatin1(c.status)) << c.name;
    EXPECT_EQ(cashEntries(), 0);
    // refusal() yields the status, so the call is made by hand here to read the message.
    // ADD_FAILURE is needed because without an exception the catch block would not run and the
    // test would pass unnoticed.
    try {
        call(QStringLiteral("settleClientDebt"), settleArgs(200));
        ADD_FAILURE() << "overpayment accepted";
    } catch (const data::CallableException& e) {
        // The message quotes the amount still due, with two decimals and its currency, so this
        // line changes whenever the seeded invoices do.
        EXPECT_EQ(e.message(), QStringLiteral("Le montant dépasse ce qui reste dû (120.10 USD)."));
    }

    // The receivables are the debt managers': the station, a technician or
    // an agent without the right neither lists nor settles them.
    for (const char* role : {"agent", "technicien", "presence"}) {
        signInAs(QString::fromLatin1(role));
        EXPECT_EQ(refusal(QStringLiteral("listDebts")), QStringLiteral("PERMISSION_DENIED")) << role;
        EXPECT_EQ(refusal(QStringLiteral("settleClientDebt"), settleArgs(5)), QStringLiteral("PERMISSION_DENIED"))
            << role;
    }
    // The right opens listing and settling to an agent, but cancelling a debt asks for more: the
    // same user is refused by cancelClientDebt just below.
    signInAs(QStringLiteral("agent"), QStringLiteral("t1"), {QStringLiteral("canManageDebts")});
    EXPECT_EQ(models::DebtReport::fromMap(call(QStringLiteral("listDebts"))).clients.size(), 1);
    EXPECT_EQ(refusal(QStringLiteral("cancelClientDebt"), {{"conversationId", "243810000001"}, {"motif", "x"}}),
              QStringLiteral("PERMISSION_DENIED"));

    // A user of the other workspace sees none of t1's debts and cannot settle them.
    signInAs(QStringLiteral("tenant_admin"), QStringLiteral("t2"));
    // An administrator of t2 is allowed to list, so the answer is an empty report and not a
    // refusal. Settling then fails with FAILED_PRECONDITION because t2 has no such debt, not for
    // want of a right.
    EXPECT_TRUE(models::DebtReport::fromMap(call(QStringLiteral("listDebts"))).vide());
    EXPECT_EQ(refusal(QStringLiteral("settleClientDebt"), settleArgs(5)), QStringLiteral("FAILED_PRECONDITION"));
    EXPECT_EQ(cashEntries(), 0);
}

// The list in pages: each page the next clients of the whole list, in its
// order, a client paid off between two pages moving none of the others; the
// totals and the number of debtors always the workspace's; a search looks
// through every debtor, not the page's.
TEST_F(DebtsFunctionsTest, ListsThePagesOfTheWholeListWithTheWorkspacesTotals)
{
    // Six more clients, the 3rd and 4th with invoices of the same moment.
    for (int i = 1; i <= 6; ++i) {
        const QString id = QStringLiteral("c%1").arg(i);
        put(QStringLiteral("tenants/t1/conversations/") + id,
            // Letters of two and three bytes in UTF-8 on every client's line before the next.
            {{"phone", id},
             {"business", QVariantMap{{"entreprise", QStringLiteral("Boutique %1 — Élégance àéèêë").arg(i)}}}});
        // c4 gets the 3rd of March like c3, so their order rests on something other than the date;
        // the expected list puts c3 first. All six are later than Awa's January invoice, which
        // keeps her at the head.
        const QDateTime at(QDate(2026, 3, i == 4 ? 3 : i), QTime(9, 0), Qt::UTC);
        // Invoices worth 10, 20 and so on up to 60, 210 USD in all, with no payments field, which
        // must count as nothing paid.
        put(QStringLiteral("tenants/t1/operations/o") + id,
            {{"kind", "invoice"}, {"conversationId", id}, {"phone", id}, {"devise", "USD"},
             {"invoiceNumber", QStringLiteral("FB-%1").arg(i)}, {"createdAt", at},
             {"lines", QVariantList{QVariantMap{{"name", "Sac"}, {"pv", 10.0 * i}, {"qte", 1}, {"devise", "USD"}}}}});
    }
    const data::DebtRepository repo = repository();
    const models::DebtReport whole = await(repo.fetch());
    const auto ids = [](const QList<models::Debtor>& clients) {
        QStringList out;
        for (const models::Debtor& d : clients)
            out << d.conversationId;
        return out;
    };
    // The parentheses around the QStringList are required: the preprocessor would otherwise split
    // the braces at their commas into extra macro arguments.
    ASSERT_EQ(ids(whole.clients),
              (QStringList{"243810000001", "c1", "c2", "c3", "c4", "c5", "c6"}));
    EXPECT_EQ(whole.nombreClients, 7);
    EXPECT_DOUBLE_EQ(whole.reste.value("USD"), 120.10 + 210);

    QStringList walked;
    QString after;
    int pages = 0;
    // Seven debtors in pages of 3 give 3, 3 and 1, hence three pages. An empty suivant marks the
    // end, and the limit of 10 keeps a cursor that never empties from looping forever.
    do {
        const models::DebtReport page = await(repo.fetchPage({}, after, 3));
        EXPECT_EQ(page.nombreClients, 7);
        EXPECT_EQ(page.reste, whole.reste);
        EXPECT_EQ(page.du, whole.du);
        EXPECT_LE(page.clients.size(), 3);
        walked << ids(page.clients);
        after = page.suivant;
        ++pages;
    } while (!after.isEmpty() && pages < 10);
    EXPECT_EQ(walked, ids(whole.clients));
    EXPECT_EQ(pages, 3);

    // Awa pays everything between the first page and the second.
    const models::DebtReport first = await(repo.fetchPage({}, {}, 3));
    await(repo.encaisser(QStringLiteral("243810000001"), QStringLiteral("USD"), models::PaymentMode(),
                         QStringLiteral("anciennes"), 120.10));
    // The cursor was given out while Awa still led the list. A cursor that counted positions would
    // skip three of the six clients left and begin at c4; the page must begin at c3, the client
    // after c2.
    const models::DebtReport second = await(repo.fetchPage({}, first.suivant, 3));
    EXPECT_EQ(ids(second.clients), (QStringList{"c3", "c4", "c5"}));
    EXPECT_EQ(second.nombreClients, 6);
    EXPECT_DOUBLE_EQ(second.reste.value("USD"), 210);

    // The last query spans the digit, the dash and accented letters, so the lowered text has to
    // match beyond ASCII. The query "personne" finds nobody and must return an empty page, not an
    // error.
    const struct {
        const char* query;
        int limit;
        QStringList found;
    } searches[] = {
        {"boutique 5", 3, {"c5"}},
        {"fb-6", 3, {"c6"}},        // an invoice number, as the device lowers it
        {"boutique", 2, {"c1", "c2"}}, // the first page of a search
        {"personne", 3, {}},
        {"5 — élégance", 3, {"c5"}},
    };
    for (const auto& c : searches) {
        const models::DebtReport found = await(repo.fetchPage(QString::fromUtf8(c.query), {}, c.limit));
        EXPECT_EQ(ids(found.clients), c.found) << c.query;
        EXPECT_EQ(found.nombreClients, 6) << c.query;
    }
    // A cursor obtained from a search continues that same search: after c1 and c2 come c3 and c4.
    const models::DebtReport boutiques = await(repo.fetchPage(QStringLiteral("boutique"), {}, 2));
    EXPECT_EQ(ids(await(repo.fetchPage(QStringLiteral("boutique"), boutiques.suivant, 2)).clients),
              (QStringList{"c3", "c4"}));
    // A cursor the server cannot read and a page size of zero are refused outright, rather than
    // treated as a first page or as no limit.
    for (const QVariantMap& bad : {QVariantMap{{"limite", 2}, {"apres", "x"}}, QVariantMap{{"limite", 0}}})
        EXPECT_EQ(refusal(QStringLiteral("listDebts"), bad), QStringLiteral("INVALID_ARGUMENT"))
            << bad.keys().join(u',').toStdString();
}

// The list's figures are kept as operations are written, and read a slice
// at a time at start: whatever the writes, while it reads or after, a
// server that reads every operation afresh must give the same answer.
TEST_F(DebtsFunctionsTest, TheKeptListAgreesWithOneReadAfreshWhateverIsWritten)
{
    signInAs(QStringLiteral("tenant_admin"));
    server::ServerOptions slices = quickServerOptions(mailOutFolder());
    slices.countersSliceSize = 2; // writes come between the slices of its first reading
    // A second server on the fixture's backend, which lives through the whole test and has to
    // follow the writes made underneath it. The slice of 2 makes its first reading take several
    // turns.
    auto kept = server::EmbeddedServer::start(cloud.backend, slices);
    // Takes the server as an argument so the same question, asked by the same user, can be put to
    // the kept server and to the fresh one.
    const auto list = [&](const server::EmbeddedServer& s, const QVariantMap& args) {
        return await(data::CallableClient(s.url(), cloud.auth()).call(QStringLiteral("listDebts"), args));
    };
    // A fixed seed makes the draws the same on every run, so a failing step number can be
    // reproduced. Adding or removing a draw below changes the whole sequence after it.
    QRandomGenerator rng(11);
    const QStringList clients{"243810000001", "k1", "k2", "k3", "k4"};
    for (int step = 0; step < 80; ++step) {
        // Just 14 paths for 80 steps, so the same operations are overwritten, deleted and created
        // again, moving between clients and currencies as they go.
        const QString path = QStringLiteral("tenants/t1/operations/r%1").arg(rng.bounded(14));
        if (rng.bounded(6) == 0) {
            // The client's conversation, which the searches read.
            const QString id = clients.at(rng.bounded(clients.size()));
            if (rng.bounded(4) == 0) {
                // Gone: the search reads the client's invoices instead.
                cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
                    b.documents().commit({cloud::Write{cloud::WriteKind::Delete, conversationPath(id), {}}});
                });
                continue;
            }
            put(conversationPath(id), {{"phone", id},
                                       // A letter of two bytes in UTF-8 ahead of what a search finds.
                                       {"contactName", rng.bounded(2) ? "Bintà" : ""},
                                       {"city", rng.bounded(2) ? "Gombe" : "Limete"},
                                       {"business", QVariantMap{{"entreprise", QStringLiteral("Boutique %1").arg(rng.bounded(3))}}}});
        } else if (rng.bounded(7) == 0) {
            cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
                b.documents().commit({cloud::Write{cloud::WriteKind::Delete, path, {}}});
            });
        } else {
            const QString devise = rng.bounded(3) == 0 ? QStringLiteral("CDF") : QStringLiteral("USD");
            const double pv = 10.0 * (1 + rng.bounded(5));
            QVariantMap data{{"kind", rng.bounded(8) == 0 ? "sale" : "invoice"},
                             {"conversationId", clients.at(rng.bounded(clients.size()))},
                             {"devise", devise},
                             {"invoiceNumber", QStringLiteral("R-%1").arg(step)},
                             {"contactName", rng.bounded(2) ? "Awa" : ""},
                             // Few moments: clients tie on their oldest invoice.
                             {"createdAt", QDateTime(QDate(2026, 4, 1 + rng.bounded(3)), QTime(9, 0), Qt::UTC)},
                             {"lines", QVariantList{QVariantMap{{"name", "Sac"}, {"pv", pv}, {"qte", 1}, {"devise", devise}}}}};
            // Pays a quarter, a half or three quarters, never the whole: with pv 30 and paid 3,
            // 22.50 is paid and 7.50 stays due. Invoices leave the list by being deleted,
            // cancelled or overwritten with a sale.
            if (const int paid = rng.bounded(4); paid > 0)
                data.insert("payments", QVariantList{QVariantMap{{"amount", pv * paid / 4}, {"devise", devise}}});
            if (rng.bounded(9) == 0)
                data.insert("debtCancelledAt", QDateTime(QDate(2026, 4, 5), QTime(9, 0), Qt::UTC));
            put(path, data);
        }
        // Compares after eight steps at a time, at steps 7, 15, 23 and so on, because starting a
        // server for each write would be slow.
        if (step % 8 != 7)
            continue;
        // Started now, this server has seen none of the writes happen and must work out its answer
        // from the stored documents, which makes it the reference for the kept one.
        auto afresh = server::EmbeddedServer::start(cloud.backend, quickServerOptions(mailOutFolder()));
        const QVariantMap expected = list(*afresh, {});
        ASSERT_EQ(list(*kept, {}), expected) << "step " << step;
        // Its pages walk the same list, with the whole list's totals.
        QVariantList walked;
        // An empty cursor asks for the first page. In the loop the next request is built from the
        // old page before the result replaces it.
        QVariantMap page{{"suivant", ""}};
        do {
            page = list(*kept, {{"limite", 2}, {"apres", page.value("suivant")}});
            EXPECT_EQ(page.value("totaux"), expected.value("totaux")) << "step " << step;
            walked << page.value("clients").toList();
        } while (!page.value("suivant").toString().isEmpty());
        EXPECT_EQ(walked, expected.value("clients").toList()) << "step " << step;
        // "à 2" crosses two fields: a contact named "Bintà" followed by the phone 243810000001
        // reads "bintà 243810000001" once joined and lowered. It therefore finds a client only if
        // fields are joined by one space in the order used below.
        for (const char* search : {"boutique 1", "limete", "r-2", "k", "awa", "bintà", "à 2"}) {
            const QVariantMap args{{"limite", 2}, {"recherche", search}};
            const QVariantMap found = list(*kept, args);
            EXPECT_EQ(found, list(*afresh, args)) << "step " << step << " " << search;
            // What a client's entry shows is what the search looks through.
            QVariantList matching;
            for (const QVariant& c : expected.value("clients").toList()) {
                const QVariantMap e = c.toMap();
                QStringList parts;
                for (const char* key : {"entreprise", "contactName", "phone", "conversationId", "city"})
                    parts << e.value(key).toString();
                for (const QVariant& f : e.value("factures").toList())
                    parts << f.toMap().value("invoiceNumber").toString();
                // The matches are worked out again here from the full list, independently of the
                // server's own search, so an error shared by both servers would still show.
                if (parts.join(u' ').toLower().contains(QString::fromUtf8(search)))
                    matching << c;
            }
            EXPECT_EQ(found.value("clients").toList(), matching.mid(0, 2)) << "step " << step << " " << search;
            // Its next pages, one after the other, give every client it keeps, once.
            QVariantList pages = found.value("clients").toList();
            // Goes on from the first page, already in pages, until the cursor is empty. Comparing
            // the result with matching catches a client given twice as well as one left out.
            for (QString after = found.value("suivant").toString(); !after.isEmpty();) {
                const QVariantMap next = list(*kept, {{"limite", 2}, {"recherche", search}, {"apres", after}});
                pages << next.value("clients").toList();
                after = next.value("suivant").toString();
            }
            EXPECT_EQ(pages, matching) << "step " << step << " " << search;
        }
    }
}

// Takes over an old debt of 5000 CDF (2 x 2500) with 1500 already paid, leaving 3500. The second
// call is identical and must throw, because the invoice number is already used; unlike a
// settlement repeated with its key, it does not hand back the first answer.
TEST_F(DebtsFunctionsTest, TakeOverBecomesAnInvoiceAndItsNumberCannotBeReplayed)
{
    const data::DebtRepository repo = repository();
    const auto takeOver = [&] {
        return await(repo.reprendre(QStringLiteral("243810000001"), QDateTime(QDate(2025, 6, 1), QTime(0, 0)),
                                    QStringLiteral("CDF"), std::nullopt, QStringLiteral("ANC-7"), 5000, 1500, {},
                                    {{QStringLiteral("Sac"), 2500, 2, QStringLiteral("CDF")}}, QStringLiteral("vieux")));
    };
    const data::DebtTakeOver done = takeOver();
    EXPECT_EQ(done.invoiceNumber, QStringLiteral("ANC-7"));
    EXPECT_DOUBLE_EQ(done.reste, 3500);
    EXPECT_THROW(takeOver(), data::CallableException);
    const models::DebtReport report = await(repo.fetch());
    EXPECT_DOUBLE_EQ(report.reste.value("CDF"), 3500);
    // The debt taken over joins f1 and f2 as a third invoice of the same client.
    EXPECT_EQ(report.clients.first().factures.size(), 3);
}

// Late in the evening in UTC, already the next day in Kinshasa.
class DebtsClock {
protected:
    // Declared before scopedClock, which is built from it: members are constructed in order of
    // declaration and destroyed in reverse, so the clock outlives its user.
    VirtualClock clock{QDateTime(QDate(2026, 3, 10), QTime(23, 30), Qt::UTC)};
    ScopedClock scopedClock{clock};
};

// DebtsClock comes first among the bases so that the virtual time is set up before the server
// fixture is constructed and lasts until after it is destroyed. Swapping the two would let the
// fixture begin under another clock.
class DebtsTakeOverDateTest : public DebtsClock, public DebtsFunctionsTest {};

// "Today" is taken at the client's branch, through its utcOffsetHours. At 23:30 UTC on the 10th it
// is 00:30 on the 11th at +1, but 18:30 on the 10th at -5, so the same date is accepted and then
// refused when the offset alone changes.
TEST_F(DebtsTakeOverDateTest, ATakeOverIsDatedNoLaterThanTodayInTheClientsBranch)
{
    const data::DebtRepository repo = repository();
    int n = 0;
    // Returns the refusal's message, or an empty string on success. The number grows at each try,
    // so a refusal cannot come from a number already used.
    const auto takeOver = [&](const QDateTime& date) {
        try {
            await(repo.reprendre(QStringLiteral("243810000001"), date, QStringLiteral("USD"), std::nullopt,
                                 QStringLiteral("ANC-%1").arg(++n), 100, 0, {},
                                 {{QStringLiteral("Sac"), 100, 1, QStringLiteral("USD")}}, QString()));
        } catch (const data::CallableException& e) {
            return e.message();
        }
        return QString();
    };
    const QString future = QStringLiteral("La date de la vente ne peut pas être postérieure à aujourd'hui.");
    const QDateTime elevenMorning(QDate(2026, 3, 11), QTime(8, 0), Qt::UTC);
    // 23:00 UTC on the 11th is midnight at +1, the very start of the 12th in Gombe, hence refused
    // although its UTC date is the 11th.
    const QDateTime twelfth(QDate(2026, 3, 11), QTime(23, 0), Qt::UTC);
    put(QStringLiteral("tenants/t1/cities/gombe"), {{"name", "Gombe"}, {"utcOffsetHours", 1}});
    EXPECT_EQ(takeOver(elevenMorning), QString()) << "the 11th has begun in Gombe";
    EXPECT_EQ(takeOver(twelfth), future);
    // The same branch five hours behind UTC: still the 10th there.
    put(QStringLiteral("tenants/t1/cities/gombe"), {{"name", "Gombe"}, {"utcOffsetHours", -5}});
    EXPECT_EQ(takeOver(elevenMorning), future);
    EXPECT_EQ(takeOver(QDateTime(QDate(2026, 3, 10), QTime(20, 0), Qt::UTC)), QString());
}

// annuler returns how many invoices it cancelled, here f1 and f2. The client owed nothing else, so
// the whole report becomes empty.
TEST_F(DebtsFunctionsTest, CancelTakesTheInvoicesOutOfTheDebts)
{
    const data::DebtRepository repo = repository();
    EXPECT_EQ(await(repo.annuler(QStringLiteral("243810000001"), QStringLiteral("Client parti"))), 2);
    EXPECT_TRUE(await(repo.fetch()).vide());
}

// Both channels need their own settings before they can send: an approved template of the
// requested name and language for WhatsApp, an enabled sender for email. The client has two open
// invoices but receives one message per channel.
TEST_F(DebtsFunctionsTest, RemindsOnWhatsappAndByEmail)
{
    put(server::whatsappTemplatesPath(QStringLiteral("t1")) + QStringLiteral("/w1"),
        {{"name", "rappel_dette"}, {"language", "fr"}, {"status", "APPROVED"}});
    put(QStringLiteral("tenants/t1/serverSecrets/email"), {{"senderEmail", "compta@boutique.cd"}, {"enabled", true}});
    const data::DebtRepository repo = repository();
    const data::DebtReminderCounts sent =
        await(repo.relancer(QStringLiteral("les_deux"), {}, QStringLiteral("fr"), QStringLiteral("rappel_dette")));
    EXPECT_EQ(sent.whatsapp, 1);
    EXPECT_EQ(sent.email, 1);
    // Mail is delivered as .eml files in a folder here, so counting them confirms that the
    // reported email was really written out.
    EXPECT_EQ(QDir(mailOutFolder()).entryList({QStringLiteral("*.eml")}, QDir::Files).size(), 1);
}

} // namespace
} // namespace zerya::test
