/*
 * These tests check what CashRepository writes to the cloud and what it refuses. Each one fills an
 * input, calls the repository, then reads the stored documents back from the server rather than
 * from a cache. Refusals arrive as CashException, whose text messageOf returns for comparison with
 * the French sentence shown to the user. Income and exchange calls return an identifier before the
 * server has answered, so tests wait for the entries to arrive before they look at them. Deletion
 * takes another path, through a callable function, which a local fake server answers.
 */
#include "cash/data/cash_repository.h"

#include "base/clock.h"
#include "common/models/cash_entry.h"
#include "common/models/montant_saisi.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/fixtures/log_capture.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <limits>

using namespace zerya;
using data::CashException;
using data::CashRepository;
using data::CashSettings;
using test::await;
using test::FakeFunctionsServer;

namespace {

// A mode other than the usual cash, so that the income test can see both the number and the label
// reach the entry.
const models::PaymentMode kMobile{4, QStringLiteral("Mobile money"), std::nullopt};

// Every test gets a fresh cloud, so counts start from zero and no settings document exists until a
// test saves one. Without it expenses need no approval.
class CashWritesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    }
    void TearDown() override { cloud::resetCloudApp(); }

    // The entries on the server once `count` of them have arrived (writes
    // are not awaited by the repository).
    QList<cloud::DocumentSnapshot> entriesOnServer(int count)
    {
        // The outcome of the wait is ignored on purpose of the callers' checks: if too few entries
        // arrive, the last list read is returned and the comparison of its size fails. More than
        // `count` come back too, so an extra write also shows.
        QList<cloud::DocumentSnapshot> docs;
        test::waitUntil([&] {
            docs = await(cloud.documents()->collection("tenants/t1/cashEntries").get(cloud::Source::Server)).docs;
            return docs.size() >= count;
        });
        return docs;
    }
    // Waits until the server holds some entry, not this one in particular. A test with several
    // writes under way first waits for its own.
    cloud::DocumentSnapshot entry(const QString& id)
    {
        entriesOnServer(1);
        return await(cloud.documents()->doc("tenants/t1/cashEntries/" + id).get(cloud::Source::Server));
    }
    bool nothingWritten()
    {
        // Lets pending events run first, so that a write already started has its chance to reach
        // the server and be seen.
        test::drainEvents();
        return await(cloud.documents()->collection("tenants/t1/cashEntries").get(cloud::Source::Server)).isEmpty();
    }

    // Must stay before `repository`, whose initialiser takes the documents of this cloud.
    test::CloudFixture cloud;
    CashRepository repository{QStringLiteral("t1"), cloud.documents()};
};

// A value of T filled field by field.
template<class T, class F>
T built(F fill)
{
    T value;
    fill(value);
    return value;
}

// An empty text means that no CashException was thrown, which is how the tests check that a write
// was accepted. Exceptions of other types are not caught and fail the test.
QString messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const CashException& e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST_F(CashWritesTest, IncomeExpenseAndExchangeWriteWhatTheFormsMean)
{
    // The virtual clock stands still, so the stored time can be compared for equality with
    // clock.now() further down.
    VirtualClock clock(QDateTime(QDate(2025, 6, 2), QTime(10, 30), Qt::UTC));
    ScopedClock scoped(clock);

    const QString income = repository.addIncome(built<data::IncomeInput>([](auto& i) {
        i.amount = 50;
        i.provenance = "  Client X ";
        i.byName = "Awa";
        i.byUid = "u1";
        i.city = "Kin";
        i.devise = "USD";
        i.mode = kMobile;
        // A blank motif counts as none, so the entry falls back on the label "Entrée hors vente".
        // The provenance is trimmed and stored as the beneficiary.
        i.motif = "   ";
    }));
    // Awaited, unlike the two other calls, because addExpense gives its result through a future.
    // The test uses no identifier from it and later finds the entry by its kind.
    await(repository.addExpense(built<data::ExpenseInput>([](auto& e) {
        e.amount = 12.5;
        e.beneficiary = "Total";
        e.byName = "Awa";
        e.byUid = "u1";
        e.category = "  Carburant ";
        e.city = "Kin";
        e.devise = "CDF";
        e.motif = "  ";
        e.paieNature = "commission";
        e.paieUid = "u9";
        e.pieceNumber = " F-12 ";
    })));
    const QString exchange = repository.addExchange(built<data::ExchangeInput>([](auto& x) {
        x.byName = "Awa";
        x.byUid = "u1";
        x.city = "Kin";
        x.deviseGiven = "USD";
        x.amountGiven = 10;
        x.rate = 2800;
        x.amountReceived = 28000;
        x.deviseReceived = "CDF";
    }));
    // All three entries must be on the server before entry() is used, since that helper is content
    // with any one of them.
    ASSERT_EQ(entriesOnServer(3).size(), 3);

    const QVariantMap in = entry(income).data;
    EXPECT_EQ(in.value("kind"), "entree");
    EXPECT_EQ(in.value("label"), "Entrée hors vente");
    EXPECT_EQ(in.value("beneficiary"), "Client X");
    EXPECT_EQ(in.value("amountIn").toDouble(), 50);
    EXPECT_EQ(in.value("deviseIn"), "USD");
    EXPECT_EQ(in.value("amountOut").toDouble(), 0);
    EXPECT_EQ(in.value("deviseOut"), "");
    EXPECT_EQ(in.value("mode").toInt(), 4);
    EXPECT_EQ(in.value("modeLabel"), "Mobile money");
    EXPECT_EQ(in.value("byUid"), "u1");
    EXPECT_EQ(in.value("at").toDateTime(), clock.now()) << "the client's time";
    EXPECT_TRUE(in.value("serverAt").toDateTime().isValid());

    const QList<cloud::DocumentSnapshot> all = entriesOnServer(3);
    const auto out = std::find_if(all.begin(), all.end(), [](const auto& d) { return d.get("kind") == "depense"; });
    ASSERT_NE(out, all.end());
    EXPECT_EQ(out->get("label"), "Carburant") << "a blank motif gives the trimmed category";
    EXPECT_EQ(out->get("category"), "Carburant");
    EXPECT_EQ(out->get("pieceNumber"), "F-12");
    EXPECT_EQ(out->get("paieUid"), "u9");
    EXPECT_EQ(out->get("paieNature"), "commission");
    EXPECT_EQ(out->get("amountOut").toDouble(), 12.5);
    EXPECT_EQ(out->get("deviseOut"), "CDF");
    EXPECT_EQ(out->get("amountIn").toDouble(), 0);

    const QVariantMap change = entry(exchange).data;
    EXPECT_EQ(change.value("label"), "Change USD -> CDF (multiplié par 2 800)");
    // Seen from the drawer, the currency given goes out and the one received comes in: 10 USD out,
    // 28000 CDF in.
    EXPECT_EQ(change.value("amountOut").toDouble(), 10);
    EXPECT_EQ(change.value("amountIn").toDouble(), 28000);
    EXPECT_EQ(change.value("rate").toDouble(), 2800);
}

// The shortest rate that reads back the same, written the French way.
TEST_F(CashWritesTest, ExchangeLabelsWriteTheShortestRateInFrench)
{
    struct Case {
        bool divide;
        double rate;
        const char* label;
    };
    // 1.0 / 3 needs sixteen decimals to read back as the same double, while 2.5 needs one and
    // whole rates none. The smallest rate has to stay in plain decimals, without an exponent.
    for (const Case c : {Case{true, 2.5, "Change USD -> CDF (divisé par 2,5)"},
                         Case{false, 0.1, "Change USD -> CDF (multiplié par 0,1)"},
                         Case{false, 1.0 / 3, "Change USD -> CDF (multiplié par 0,3333333333333333)"},
                         Case{true, 1, "Change USD -> CDF (divisé par 1)"},
                         Case{false, 2850, "Change USD -> CDF (multiplié par 2 850)"},
                         Case{false, 1234567.25, "Change USD -> CDF (multiplié par 1 234 567,25)"},
                         Case{true, 0.00035, "Change USD -> CDF (divisé par 0,00035)"}}) {
        // The label depends on the rate, the direction and the two currencies, so the amounts can
        // stay the same in every case.
        const QString id = repository.addExchange(built<data::ExchangeInput>([&c](auto& x) {
            x.city = "Kin";
            x.divide = c.divide;
            x.deviseGiven = "USD";
            x.amountGiven = 10;
            x.rate = c.rate;
            x.amountReceived = 25;
            x.deviseReceived = "CDF";
        }));
        // Waits for this very identifier. From the second case on the server already holds
        // entries, so the wait inside entry() would end at once.
        test::waitUntil([&] {
            return await(cloud.documents()->doc("tenants/t1/cashEntries/" + id).get(cloud::Source::Server)).exists;
        });
        EXPECT_EQ(entry(id).get("label").toString(), QString::fromUtf8(c.label));
    }
}

TEST_F(CashWritesTest, ABlankBranchIsRefusedBeforeAnythingIsWritten)
{
    const QString expected =
        "Choisissez la succursale : une écriture de caisse appartient toujours à un tiroir précis.";
    data::IncomeInput income;
    income.amount = 5;
    income.city = "  ";
    income.devise = "USD";
    EXPECT_EQ(messageOf([&] { repository.addIncome(income); }), expected);
    // Here the city is not set at all, where the two other inputs hold only spaces. Both count as
    // no branch.
    data::ExchangeInput exchange;
    exchange.deviseGiven = "USD";
    exchange.rate = 2;
    EXPECT_EQ(messageOf([&] { repository.addExchange(exchange); }), expected);
    data::ExpenseInput expense;
    expense.amount = 5;
    expense.city = " ";
    expense.devise = "USD";
    // An administrator's expense needs no approval, so the missing branch is the only ground for
    // refusal.
    expense.byAdmin = true;
    EXPECT_EQ(messageOf([&] { await(repository.addExpense(expense)); }), expected);
    EXPECT_TRUE(nothingWritten());
}

// An entry written directly would skip the approval check of addExpense.
template<class R>
concept CashWritesAnyEntry = requires(const R& r, const models::CashEntry& e) { r.add(e); };
// Checked when the file is compiled: if a const CashRepository accepted add() with a CashEntry,
// the build would stop here.
static_assert(!CashWritesAnyEntry<CashRepository>, "every expense goes through addExpense");

TEST_F(CashWritesTest, AmountsBeyondWhatABusinessHoldsAreRefused)
{
    // Built from the constant and written the French way, so the expected text follows the limit
    // if it changes.
    const QString tooLarge = QStringLiteral("Montant trop grand : %1 au plus.")
                                 .arg(QLocale(QLocale::French).toString(models::kMontantMaximum, 'f', 0));
    const QString none = QStringLiteral("Saisissez un montant au-dessus de 0.");
    // NaN is false in every ordered comparison, so a plain "amount <= 0" would let it through; it
    // must be refused like 0. One above the maximum is refused while the maximum itself is
    // accepted at the end of the test, so the limit is inclusive.
    const struct {
        double amount;
        QString refusal;
    } cases[] = {
        {1e20, tooLarge}, {models::kMontantMaximum + 1, tooLarge}, {0, none},
        {-50, none},      {std::numeric_limits<double>::quiet_NaN(), none},
    };
    for (const auto& c : cases) {
        data::IncomeInput income;
        income.amount = c.amount;
        income.city = "Kin";
        income.devise = "USD";
        EXPECT_EQ(messageOf([&] { repository.addIncome(income); }), c.refusal) << c.amount;
        data::ExpenseInput expense;
        expense.amount = c.amount;
        expense.city = "Kin";
        expense.devise = "USD";
        expense.byAdmin = true;
        EXPECT_EQ(messageOf([&] { await(repository.addExpense(expense)); }), c.refusal) << c.amount;
        // Not awaited: the refusal has to come from the call itself, before any future is
        // returned.
        EXPECT_EQ(messageOf([&] { repository.submitExpense(expense); }), c.refusal) << c.amount;
        // Both sides of an exchange: what the drawer gives and what it gets.
        data::ExchangeInput exchange;
        exchange.city = "Kin";
        exchange.deviseGiven = "USD";
        // The side given is a valid 10, so the refusal can only come from the amount received.
        exchange.amountGiven = 10;
        exchange.rate = 2800;
        exchange.amountReceived = c.amount;
        exchange.deviseReceived = "CDF";
        EXPECT_EQ(messageOf([&] { repository.addExchange(exchange); }), c.refusal) << c.amount;
    }
    EXPECT_TRUE(nothingWritten());
    // nothingWritten() looks at the cash entries alone, so the collection of expenses awaiting
    // approval is read separately.
    EXPECT_TRUE(await(cloud.documents()->collection("tenants/t1/pendingExpenses").get(cloud::Source::Server)).isEmpty());

    data::IncomeInput largest;
    largest.amount = models::kMontantMaximum;
    largest.city = "Kin";
    largest.devise = "USD";
    EXPECT_EQ(messageOf([&] { repository.addIncome(largest); }), QString());
    EXPECT_EQ(entriesOnServer(1).size(), 1);
}

TEST_F(CashWritesTest, ACounterEntrySwapsTheSidesAndNamesTheWrongEntry)
{
    // All the wrong entries share the author u1, the branch, the mode and the label, and differ in
    // kind and sides. The counter-entry has to carry over the kind, branch and mode.
    const auto wrong = [](models::CashKind kind, double in, const QString& devIn, double out, const QString& devOut) {
        models::CashEntry e;
        e.id = "w1";
        e.kind = kind;
        e.city = "Kin";
        e.label = "Saisie";
        e.amountIn = in;
        e.deviseIn = devIn;
        e.amountOut = out;
        e.deviseOut = devOut;
        e.mode = 4;
        e.modeLabel = "M-Pesa";
        e.byUid = "u1";
        return e;
    };
    const QList<models::CashEntry> wrongs{wrong(models::CashKind::entree, 1e9, "USD", 0, ""),
                                          wrong(models::CashKind::depense, 0, "", 35.5, "USD"),
                                          wrong(models::CashKind::change, 28505, "CDF", 10, "USD")};
    int written = 0;
    for (const models::CashEntry& w : wrongs) {
        // u1 corrects its own entries without being an administrator. The expense among them
        // passes because no approval setting has been saved yet.
        const QString id = await(repository.addCorrection({w, "u1", "Awa", false}));
        const QVariantMap doc = entry(id).data;
        ++written;
        // Read back from the stored map, so the comparison covers what was written and not only
        // what was meant.
        const models::CashEntry counter = models::CashEntry::fromMap(id, doc);
        EXPECT_EQ(counter.kind, w.kind);
        EXPECT_EQ(counter.label, "Correction : Saisie");
        EXPECT_EQ(doc.value("correctionOf").toString(), "w1");
        EXPECT_EQ(counter.mode, 4);
        EXPECT_EQ(counter.city, "Kin");
        // Together they leave the drawer as it was.
        const models::CashBalances both = models::cashBalances({w, counter});
        for (const QString& code : both.keys())
            EXPECT_EQ(both.value(code), models::CashBalance{}) << code.toStdString();
    }
    EXPECT_EQ(entriesOnServer(written).size(), written);

    models::CashEntry sale = wrong(models::CashKind::vente, 20, "USD", 0, "");
    sale.operationId = "op1";
    models::CashEntry queued = wrong(models::CashKind::entree, 20, "USD", 0, "");
    queued.queued = true;
    // Saved only now, since the correction of an expense by u1 in the loop above would otherwise
    // have been refused.
    await(repository.saveSettings(CashSettings{true, false}));
    // One ground for refusal per row. The sale and the queued entry are refused even to an
    // administrator. u2 is neither author nor administrator, and tries an income so that approval
    // plays no part. The last row is the author, stopped only because the entry is an expense.
    const struct {
        models::CashEntry entry;
        QString uid;
        bool admin;
        QString refusal;
    } refused[] = {
        {sale, "u1", true, "Cette ligne vient d'une vente : corrigez la vente elle-même, pas son entrée en caisse."},
        {queued, "u1", true, "Cette pièce n'est pas encore partie : retirez-la de la file."},
        {wrongs.first(), "u2", false, "Seul l'auteur de l'écriture ou un administrateur peut la corriger."},
        {wrongs.at(1), "u1", false,
         "Votre entreprise fait valider les dépenses : demandez à votre administrateur de corriger celle-ci."},
    };
    for (const auto& r : refused)
        EXPECT_EQ(messageOf([&] { await(repository.addCorrection({r.entry, r.uid, "Awa", r.admin})); }), r.refusal);
    // An administrator corrects anyone's expense.
    EXPECT_EQ(messageOf([&] { await(repository.addCorrection({wrongs.at(1), "u9", "Admin", true})); }), QString());
    // Only the administrator's correction adds an entry: three from the loop and one here make
    // four, so the refused ones wrote nothing.
    EXPECT_EQ(entriesOnServer(written + 1).size(), written + 1);
}

TEST_F(CashWritesTest, DirectExpensesOfNonAdministratorsWaitForApprovalWhenAsked)
{
    const QString refusal =
        "Votre entreprise fait valider les dépenses : soumettez celle-ci à votre administrateur.";
    struct Case {
        bool approval;
        bool byAdmin;
        bool written;
    };
    // Carried from one case to the next because the entries stay on the server: 1, then 2, and
    // still 2 after the refusal.
    int expectedOnServer = 0;
    for (const Case c : {Case{false, false, true}, Case{true, true, true}, Case{true, false, false}}) {
        await(repository.saveSettings(CashSettings{c.approval, false}));
        data::ExpenseInput expense;
        expense.amount = 3;
        expense.category = "Loyer";
        expense.city = "Kin";
        expense.devise = "USD";
        expense.byAdmin = c.byAdmin;
        const QString message = messageOf([&] { await(repository.addExpense(expense)); });
        EXPECT_EQ(message, c.written ? QString() : refusal) << c.approval << c.byAdmin;
        if (c.written)
            ++expectedOnServer;
        // After a refusal the server already holds the expected number, so entriesOnServer()
        // returns at once. Running the pending events first gives an unwanted third entry time to
        // show.
        test::drainEvents();
        EXPECT_EQ(entriesOnServer(expectedOnServer).size(), expectedOnServer) << c.approval << c.byAdmin;
    }
}

TEST_F(CashWritesTest, SettingsReadOnlyTheBooleanTrue)
{
    // A missing settings document is an ordinary state, not an error: it reads as the defaults.
    EXPECT_EQ(await(repository.fetchSettings()), CashSettings{}) << "no document: both false";

    await(repository.saveSettings(CashSettings{true, false}));
    const auto stored = await(cloud.documents()->doc("tenants/t1/automations/cash").get(cloud::Source::Server));
    EXPECT_EQ(stored.get("expenseNeedsApproval"), true);
    EXPECT_EQ(stored.get("pieceRequired"), false);
    EXPECT_TRUE(stored.get("updatedAt").toDateTime().isValid());
    EXPECT_EQ(await(repository.fetchSettings()), (CashSettings{true, false}));

    // QVariant::toBool() would turn both the text "true" and the number 1 into true, so reading
    // the settings has to look at the stored type as well. An invalid value reads as false too.
    for (const QVariant& notTrue : {QVariant("true"), QVariant(1), QVariant()})
        EXPECT_FALSE(CashSettings::fromMap({{"expenseNeedsApproval", notTrue}, {"pieceRequired", notTrue}})
                         .expenseNeedsApproval);
    EXPECT_TRUE(CashSettings::fromMap({{"pieceRequired", true}}).pieceRequired);
}

// The identifier is returned before the server answers, so a refusal can no longer reach the
// caller as an exception. The log line is the trace the test waits for.
TEST_F(CashWritesTest, ALaterRefusalOfTheWriteIsOnlyLogged)
{
    test::LogCapture log;
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/cashEntries"));
    data::IncomeInput income;
    income.amount = 5;
    income.city = "Kin";
    income.devise = "USD";
    const QString id = repository.addIncome(income);
    EXPECT_FALSE(id.isEmpty()) << "the identifier comes back at once";
    ASSERT_TRUE(test::waitUntil([&] { return !log.linesWith("Caisse : écriture refusée — ").isEmpty(); }));
    // Lifted before the check below, which reads the same collection the refusal was set on.
    cloud.faults()->clear();
    EXPECT_TRUE(nothingWritten());
}

// Deletion through the cloud ------------------------------------------------------------

TEST_F(CashWritesTest, DeletionGoesThroughTheCloudAndItsRefusalsBecomeCashErrors)
{
    FakeFunctionsServer server;
    // The fixture's own repository has no callable client, so this test builds one that points at
    // the fake server. The server is started first because its address is needed here.
    const CashRepository withServer(QStringLiteral("t1"), cloud.documents(),
                                    data::CallableClient(server.url(), nullptr));
    // Plays both outcomes: the entry "locked" is refused with a message, and any other identifier
    // is reported as deleted.
    server.on("deleteCashEntry", [](const FakeFunctionsServer::Request& r) {
        if (r.data.toMap().value("entryId") == "locked")
            return FakeFunctionsServer::Reply::error("FAILED_PRECONDITION", "Écriture d'une vente : annulez la vente.", 400);
        return FakeFunctionsServer::Reply::ok(QVariantMap{{"ok", true}});
    });

    await(withServer.deleteEntry("e1"));
    ASSERT_EQ(server.requests().size(), 1);
    // The caller passes only the entry's identifier; the repository adds its own tenant. Comparing
    // the whole map also shows that nothing else is sent.
    EXPECT_EQ(server.requests()[0].data.toMap(), (QVariantMap{{"tenantId", "t1"}, {"entryId", "e1"}}));

    // The server's own sentence must reach the user unchanged. messageOf() catches CashException
    // alone, so this also checks that the error of the call was turned into one.
    EXPECT_EQ(messageOf([&] { await(withServer.deleteEntry("locked")); }),
              "Écriture d'une vente : annulez la vente.");
}
