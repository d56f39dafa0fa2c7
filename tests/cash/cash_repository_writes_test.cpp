/*
 * Exercises the cash repository's writes against a test cloud and reads the stored documents back
 * from the server. Incomes and exchanges return their identifier at once while the write travels
 * on its own; expenses, settings and deletions are awaited. Tests therefore wait for entries to
 * arrive before comparing fields, and drain pending events before claiming that nothing was
 * written. Refusals are compared through the message of the CashException they raise.
 */
#include "cash/data/cash_repository.h"

#include "base/clock.h"
#include "common/models/cash_entry.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/fixtures/log_capture.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::CashException;
using data::CashRepository;
using data::CashSettings;
using test::await;
using test::FakeFunctionsServer;

namespace {

// Its number and its label are stored side by side in the entry, as "mode" and "modeLabel".
const models::PaymentMode kMobile{4, QStringLiteral("Mobile money"), std::nullopt};

class CashWritesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Signing in comes first, so the cloud app is installed with a user already present.
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    }
    // The installed app uses this fixture's services, so it must be reset before they are
    // destroyed.
    void TearDown() override { cloud::resetCloudApp(); }

    // The entries on the server once `count` of them have arrived (writes
    // are not awaited by the repository).
    QList<cloud::DocumentSnapshot> entriesOnServer(int count)
    {
        QList<cloud::DocumentSnapshot> docs;
        // The wait may run out without failing here; the documents last read are returned, and the
        // caller's check on their number reports the shortage. More than count is accepted too, so
        // an unexpected extra entry also shows in that check.
        test::waitUntil([&] {
            // Reading from the server rather than the local cache matters: the cache could show a
            // write that has not been accepted yet.
            docs = await(cloud.documents()->collection("tenants/t1/cashEntries").get(cloud::Source::Server)).docs;
            return docs.size() >= count;
        });
        return docs;
    }
    // Waits for one entry of whatever identifier, not for this one. With several writes under way,
    // the caller must first wait for its own.
    cloud::DocumentSnapshot entry(const QString& id)
    {
        entriesOnServer(1);
        return await(cloud.documents()->doc("tenants/t1/cashEntries/" + id).get(cloud::Source::Server));
    }
    bool nothingWritten()
    {
        // Gives a write sent by mistake the time to go out; without it the collection could look
        // empty too early.
        test::drainEvents();
        return await(cloud.documents()->collection("tenants/t1/cashEntries").get(cloud::Source::Server)).isEmpty();
    }

    // Declared before the repository, whose initialiser takes its documents.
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

// An empty text means that no CashException was raised. Other exceptions pass through and fail the
// test, so a match also proves the type of the error.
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
    // Fixes the client's time so that the "at" field can be compared exactly.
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
        // Only spaces: the label must fall back to "Entrée hors vente".
        i.motif = "   ";
    }));
    // No identifier is kept for the expense, which is why it is found by its kind further down.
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
        // Consistent with the rate: 10 USD multiplied by 2800 is 28000 CDF.
        x.amountGiven = 10;
        x.rate = 2800;
        x.amountReceived = 28000;
        x.deviseReceived = "CDF";
    }));
    // All three must have arrived before entry() is used, since that helper waits for one only.
    ASSERT_EQ(entriesOnServer(3).size(), 3);

    const QVariantMap in = entry(income).data;
    EXPECT_EQ(in.value("kind"), "entree");
    EXPECT_EQ(in.value("label"), "Entrée hors vente");
    // The provenance is stored, trimmed, as the beneficiary.
    EXPECT_EQ(in.value("beneficiary"), "Client X");
    EXPECT_EQ(in.value("amountIn").toDouble(), 50);
    EXPECT_EQ(in.value("deviseIn"), "USD");
    // The side that does not apply is written as 0 with an empty currency, not left out.
    EXPECT_EQ(in.value("amountOut").toDouble(), 0);
    EXPECT_EQ(in.value("deviseOut"), "");
    EXPECT_EQ(in.value("mode").toInt(), 4);
    EXPECT_EQ(in.value("modeLabel"), "Mobile money");
    EXPECT_EQ(in.value("byUid"), "u1");
    EXPECT_EQ(in.value("at").toDateTime(), clock.now()) << "the client's time";
    // This time is not the test clock's, so only its validity is checked.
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
    // A whole rate keeps one decimal, "2800.0".
    EXPECT_EQ(change.value("label"), "Change USD -> CDF (multiplié par 2800.0)");
    // What is given leaves the drawer and what is received enters it, both in a single entry.
    EXPECT_EQ(change.value("amountOut").toDouble(), 10);
    EXPECT_EQ(change.value("amountIn").toDouble(), 28000);
    EXPECT_EQ(change.value("rate").toDouble(), 2800);
}

TEST_F(CashWritesTest, ExchangeLabelsWriteTheShortestRate)
{
    struct Case {
        bool divide;
        double rate;
        const char* label;
    };
    // The rate is written with the fewest digits that read back as the same number: 0.1 stays
    // "0.1", while a third needs sixteen digits. The verb follows the divide flag.
    for (const Case c : {Case{true, 2.5, "Change USD -> CDF (divisé par 2.5)"},
                         Case{false, 0.1, "Change USD -> CDF (multiplié par 0.1)"},
                         Case{false, 1.0 / 3, "Change USD -> CDF (multiplié par 0.3333333333333333)"},
                         Case{true, 1, "Change USD -> CDF (divisé par 1.0)"}}) {
        const QString id = repository.addExchange(built<data::ExchangeInput>([&c](auto& x) {
            // The amounts stay unset because the label depends only on the currencies, the rate
            // and the direction.
            x.city = "Kin";
            x.divide = c.divide;
            x.deviseGiven = "USD";
            x.rate = c.rate;
            x.deviseReceived = "CDF";
        }));
        // Entries from earlier rounds would already satisfy the wait inside entry(), so this waits
        // for the document just written.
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
    // Spaces count as no branch, just like the exchange below, whose city is never set.
    income.city = "  ";
    income.devise = "USD";
    // Incomes and exchanges raise the error from the call itself; the expense raises it when
    // awaited, hence the await in its check.
    EXPECT_EQ(messageOf([&] { repository.addIncome(income); }), expected);
    data::ExchangeInput exchange;
    exchange.deviseGiven = "USD";
    exchange.rate = 2;
    EXPECT_EQ(messageOf([&] { repository.addExchange(exchange); }), expected);
    data::ExpenseInput expense;
    expense.amount = 5;
    expense.city = " ";
    expense.devise = "USD";
    // An administrator is not subject to approval, so the missing branch is the only reason left
    // for a refusal.
    expense.byAdmin = true;
    EXPECT_EQ(messageOf([&] { await(repository.addExpense(expense)); }), expected);
    EXPECT_TRUE(nothingWritten());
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
    // Entries pile up over the cases, so the expected number is a running total: 1, 2, then still
    // 2 after the refusal.
    int expectedOnServer = 0;
    // Only approval switched on combined with a non-administrator refuses; either condition alone
    // lets the expense through.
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
        // The expected number may already be reached, in which case the next read returns at once;
        // draining first lets a wrongly written entry appear in it.
        test::drainEvents();
        EXPECT_EQ(entriesOnServer(expectedOnServer).size(), expectedOnServer) << c.approval << c.byAdmin;
    }
}

TEST_F(CashWritesTest, SettingsReadOnlyTheBooleanTrue)
{
    // A tenant that never saved its settings must read as having none of the restrictions.
    EXPECT_EQ(await(repository.fetchSettings()), CashSettings{}) << "no document: both false";

    await(repository.saveSettings(CashSettings{true, false}));
    const auto stored = await(cloud.documents()->doc("tenants/t1/automations/cash").get(cloud::Source::Server));
    EXPECT_EQ(stored.get("expenseNeedsApproval"), true);
    EXPECT_EQ(stored.get("pieceRequired"), false);
    EXPECT_TRUE(stored.get("updatedAt").toDateTime().isValid());
    EXPECT_EQ(await(repository.fetchSettings()), (CashSettings{true, false}));

    // Text, a number and an absent value all read as false, so a malformed document cannot switch
    // the approval on.
    for (const QVariant& notTrue : {QVariant("true"), QVariant(1), QVariant()})
        EXPECT_FALSE(CashSettings::fromMap({{"expenseNeedsApproval", notTrue}, {"pieceRequired", notTrue}})
                         .expenseNeedsApproval);
    EXPECT_TRUE(CashSettings::fromMap({{"pieceRequired", true}}).pieceRequired);
}

TEST_F(CashWritesTest, ALaterRefusalOfTheWriteIsOnlyLogged)
{
    // Must exist before the write, or the message could be logged unseen.
    test::LogCapture log;
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/cashEntries"));
    data::IncomeInput income;
    income.amount = 5;
    income.city = "Kin";
    income.devise = "USD";
    // The refusal comes after addIncome has returned, so it can neither raise an exception here
    // nor withhold the identifier.
    const QString id = repository.addIncome(income);
    EXPECT_FALSE(id.isEmpty()) << "the identifier comes back at once";
    ASSERT_TRUE(test::waitUntil([&] { return !log.linesWith("Caisse : écriture refusée — ").isEmpty(); }));
    // Lifted before the same collection is read back, so the check is not caught by the refusal.
    cloud.faults()->clear();
    EXPECT_TRUE(nothingWritten());
}

// Deletion through the cloud ------------------------------------------------------------

TEST_F(CashWritesTest, DeletionGoesThroughTheCloudAndItsRefusalsBecomeCashErrors)
{
    FakeFunctionsServer server;
    // The fixture's repository was built without a client for the functions, so deletion needs one
    // that points at this server.
    const CashRepository withServer(QStringLiteral("t1"), cloud.documents(),
                                    data::CallableClient(server.url(), nullptr));
    server.on("deleteCashEntry", [](const FakeFunctionsServer::Request& r) {
        // One identifier is chosen to be refused; the others succeed.
        if (r.data.toMap().value("entryId") == "locked")
            return FakeFunctionsServer::Reply::error("FAILED_PRECONDITION", "Écriture d'une vente : annulez la vente.", 400);
        return FakeFunctionsServer::Reply::ok(QVariantMap{{"ok", true}});
    });

    await(withServer.deleteEntry("e1"));
    ASSERT_EQ(server.requests().size(), 1);
    // The caller gives only the entry; the tenant is added from the repository.
    EXPECT_EQ(server.requests()[0].data.toMap(), (QVariantMap{{"tenantId", "t1"}, {"entryId", "e1"}}));

    // The server's sentence must reach the user unchanged, carried by a CashException, the only
    // type messageOf catches.
    EXPECT_EQ(messageOf([&] { await(withServer.deleteEntry("locked")); }),
              "Écriture d'une vente : annulez la vente.");
}
