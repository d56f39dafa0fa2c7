/*
 * Checks how stored currencies and payment modes become the lists the application offers, and how
 * edits travel back to the store. The table tests call static rules on plain maps and need no
 * backend, while the fixture tests run both repositories against a cloud fixture and read the
 * results back from the server. The repositories write through a shared commit recorder, so a test
 * can tell how many batches were sent. Loading replaces process-wide lists held by the models,
 * which is why the fixture puts the built-in ones back after each test.
 */
#include "catalogue/data/currency_repository.h"
#include "catalogue/data/payment_mode_repository.h"

#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/forwarding_store.h"
#include "tests/support/stream_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::CurrencyRepository;
using data::PaymentModeRepository;
using models::Currency;
using models::PaymentMode;
using test::await;

namespace {

// Keeps the list order, so comparisons on the result check the sequence as well as the content.
QStringList currencyCodes(const QList<Currency>& list)
{
    QStringList out;
    for (const Currency& c : list)
        out << c.code;
    return out;
}

QList<int> modeCodes(const QList<PaymentMode>& list)
{
    QList<int> out;
    for (const PaymentMode& m : list)
        out << m.code;
    return out;
}

// The repositories work on tenant t1, and the helpers prefix their paths with the same tenant, so
// both sides see the same documents.
class ReferenceRepositoriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    }
    void TearDown() override
    {
        // The model lists are static and outlive the fixture; without this reset, a list loaded by
        // one test would leak into the next.
        Currency::setAll(Currency::builtIn());
        PaymentMode::setAll(PaymentMode::builtIn());
        cloud::resetCloudApp();
    }

    // Writes straight to the document service rather than through store, so prepared data never
    // shows up in store->commits.
    void put(const QString& path, const QVariantMap& data) { await(cloud.documents()->doc("tenants/t1/" + path).set(data)); }
    // Asks the server explicitly, so an assertion sees what was really written there and not a
    // copy from the local cache.
    cloud::DocumentSnapshot read(const QString& path)
    {
        return await(cloud.documents()->doc("tenants/t1/" + path).get(cloud::Source::Server));
    }
    int count(const QString& collection)
    {
        return int(await(cloud.documents()->collection("tenants/t1/" + collection).get(cloud::Source::Server)).size());
    }

    // Members are built in declaration order: the store needs cloud, and both repositories need
    // the store. Keep this order when adding members.
    test::CloudFixture cloud;
    // Records one entry per commit, holding its number of writes: seeding two currencies gives
    // {2}, seeding six modes gives {6}.
    std::shared_ptr<test::CommitRecorder> store = std::make_shared<test::CommitRecorder>(cloud.documents());
    CurrencyRepository currencies{QStringLiteral("t1"), store};
    PaymentModeRepository modes{QStringLiteral("t1"), store};
};

} // namespace

TEST(CurrencyModel, ReadsTolerantlyAndOffersCarriedCodes)
{
    // One map covers several conversions: the code is trimmed and upper-cased, the name only
    // trimmed, and 3.9 is cut to 3, not rounded to 4. The text "false" leaves the currency active.
    const Currency c = Currency::fromMap({{"code", " eur "}, {"name", "  Euro "}, {"active", "false"}, {"order", 3.9}});
    EXPECT_EQ(c.code, "EUR");
    EXPECT_EQ(c.name, "Euro");
    EXPECT_TRUE(c.active) << "only the boolean false withdraws";
    EXPECT_EQ(c.order, 3);
    const Currency blank = Currency::fromMap({{"active", false}});
    EXPECT_EQ(blank.code, "");
    EXPECT_FALSE(blank.active);
    EXPECT_EQ(blank.order, 0);

    // choix() starts from the shared list, so it is set to a known state first.
    Currency::setAll(Currency::builtIn());
    // Codes passed in are normalised, then added after the offered ones if absent: " eur" becomes
    // EUR at the end, USD is not repeated and the null string is dropped.
    EXPECT_EQ(Currency::choix({QStringLiteral(" eur"), QStringLiteral("USD"), QString()}),
              (QStringList{"USD", "CDF", "EUR"}));
    EXPECT_EQ(Currency::choix(), (QStringList{"USD", "CDF"}));
}

TEST(CurrencyLoadingRule, Table)
{
    const QVariantMap usd{{"code", "USD"}, {"name", "Dollar"}, {"order", 0}};
    const QVariantMap eur{{"code", "eur"}, {"order", 1}};
    const QVariantMap withdrawn{{"code", "CDF"}, {"active", false}, {"order", 2}};
    const QVariantMap blankCode{{"code", "  "}, {"order", 3}};
    const QVariantMap noCode{{"name", "Sans code"}, {"order", 4}};
    // A document counts only if it is active and has a non-blank code. When none is left, the
    // built-in pair is returned, so the list is never empty.
    const struct {
        const char* name;
        QList<QVariantMap> documents;
        QStringList codes;
    } cases[] = {
        {"empty collection: built-in", {}, {"USD", "CDF"}},
        {"all withdrawn: built-in", {withdrawn}, {"USD", "CDF"}},
        {"only blank codes: built-in", {blankCode, noCode}, {"USD", "CDF"}},
        {"kept in query order", {eur, usd}, {"EUR", "USD"}},
        {"withdrawn and blank left out", {usd, withdrawn, blankCode, eur, noCode}, {"USD", "EUR"}},
    };
    // The rule does not sort: eur (order 1) passed before usd (order 0) comes out first. Ordering
    // is left to the query that supplies the documents.
    for (const auto& c : cases)
        EXPECT_EQ(currencyCodes(CurrencyRepository::offered(c.documents)), c.codes) << c.name;
}

TEST(PaymentModeLoadingRule, Table)
{
    const QVariantMap cash{{"code", 1}, {"label", "Cash"}, {"order", 0}};
    const QVariantMap cashOff{{"code", 1}, {"label", "Cash"}, {"active", false}};
    const QVariantMap card{{"code", 2}, {"label", "Carte"}, {"order", 1}};
    const QVariantMap cheque{{"code", 7}, {"label", "Chèque"}, {"order", 907}};
    const QVariantMap chequeOff{{"code", 7}, {"label", "Chèque"}, {"active", false}};
    // Code 1 must always be offered. If no active document carries it, it is inserted at the
    // front, so {card, cheque} gives 1, 2, 7; if one does, it keeps its place, so {card, cash}
    // gives 2, 1.
    const struct {
        const char* name;
        QList<QVariantMap> documents;
        QList<int> codes;
    } cases[] = {
        {"empty: the six built-in", {}, {1, 2, 3, 4, 5, 6}},
        {"nothing active: the six built-in", {cashOff, chequeOff}, {1, 2, 3, 4, 5, 6}},
        {"cash missing: forced first", {card, cheque}, {1, 2, 7}},
        {"cash withdrawn by another writer: forced first", {card, cashOff}, {1, 2}},
        {"cash kept where it stands", {card, cash}, {2, 1}},
        {"withdrawn left out", {cash, chequeOff, card}, {1, 2}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(modeCodes(PaymentModeRepository::offered(c.documents)), c.codes) << c.name;
    // No document describes cash here, so the label can only come from the built-in mode.
    const QList<PaymentMode> forced = PaymentModeRepository::offered({card});
    EXPECT_EQ(forced.first().label, "Cash");
}

TEST(PaymentModeNextCode, Table)
{
    // The result is one more than the highest code found, and at least 7 because 1 to 6 belong to
    // the built-in modes. Withdrawn documents count too: 9 withdrawn and 8 active give 10, so a
    // code already used is not handed out again.
    const struct {
        const char* name;
        QList<QVariantMap> documents;
        int next;
    } cases[] = {
        {"empty collection", {}, 7},
        {"built-in only", {{{"code", 1}}, {{"code", 6}}}, 7},
        {"gaps below 7 are not reused", {{{"code", 2}}}, 7},
        {"after the highest, withdrawn included", {{{"code", 9}, {"active", false}}, {{"code", 8}}}, 10},
        {"a document without code counts 0", {{{"label", "x"}}}, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PaymentModeRepository::nextCodeAfter(c.documents), c.next) << c.name;
}

TEST_F(ReferenceRepositoriesTest, CurrencySeedingWritesTheBuiltInListOnceInOneBatch)
{
    await(currencies.seedIfEmpty());
    EXPECT_EQ(store->commits, QList<int>{2});
    const auto usd = read("currencies/USD");
    EXPECT_EQ(usd.data, (QVariantMap{{"code", "USD"}, {"name", QStringLiteral("Dollar américain")}, {"active", true}, {"order", 0}}));
    EXPECT_EQ(read("currencies/CDF").get("order").toLongLong(), 1);
    // The collection now has documents, so the second call must commit nothing and the recorder
    // stays at one entry.
    await(currencies.seedIfEmpty());
    EXPECT_EQ(store->commits.size(), 1);
}

TEST_F(ReferenceRepositoriesTest, SeedingWaitsForTheServerToSayTheListIsEmpty)
{
    // Offline, the device's cache knows nothing of the lists others wrote:
    // seeding would replace them once the writes reach the server.
    await(cloud.documents()->disableNetwork());
    // With the network off the emptiness check must fail, not report an empty list; the commit
    // check below shows that nothing was queued either.
    EXPECT_ANY_THROW(await(currencies.seedIfEmpty()));
    EXPECT_ANY_THROW(await(modes.seedIfEmpty()));
    EXPECT_TRUE(store->commits.isEmpty());
    await(cloud.documents()->enableNetwork());
    await(modes.seedIfEmpty());
    EXPECT_EQ(count("paymentModes"), 6);
}

TEST_F(ReferenceRepositoriesTest, CurrencyFetchSkipsUnorderedAndBlankCodesAndLoadsTheSessionList)
{
    // Stored out of order on purpose: EUR has 900 and USD has 0, so getting USD first proves that
    // the query sorts.
    put("currencies/EUR", {{"code", "EUR"}, {"name", "Euro"}, {"active", true}, {"order", 900}});
    put("currencies/USD", {{"code", "USD"}, {"name", "Dollar"}, {"active", true}, {"order", 0}});
    put("currencies/GBP", {{"code", "GBP"}, {"name", "Livre"}, {"active", true}}); // no order
    put("currencies/XXX", {{"code", " "}, {"order", 5}});
    EXPECT_EQ(currencyCodes(await(currencies.fetch())), (QStringList{"USD", "EUR"}));
    // The watched list drops GBP, which has no order field, but keeps the blank code at order 5,
    // between 0 and 900. Only fetch() filters blank codes.
    const QList<Currency> watched = test::firstValue(currencies.watchAll());
    EXPECT_EQ(currencyCodes(watched), (QStringList{"USD", "", "EUR"})) << "the screen shows the blank code";

    // The predicate lets a caller abandon a load; when it returns false, the shared list keeps its
    // previous content.
    await(currencies.chargerDansLeModele([] { return false; }));
    EXPECT_EQ(currencyCodes(Currency::all()), (QStringList{"USD", "CDF"})) << "an unwanted load writes nothing";
    await(currencies.chargerDansLeModele());
    EXPECT_EQ(currencyCodes(Currency::all()), (QStringList{"USD", "EUR"}));

    // Withdrawing every currency falls back on the built-in list.
    await(currencies.setActive(QStringLiteral("usd"), false));
    await(currencies.setActive(QStringLiteral("EUR"), false));
    await(currencies.chargerDansLeModele());
    EXPECT_EQ(currencyCodes(Currency::all()), (QStringList{"USD", "CDF"}));
    EXPECT_FALSE(read("currencies/USD").get("active").toBool());
    EXPECT_EQ(read("currencies/USD").get("name").toString(), "Dollar") << "setActive merges";
}

TEST_F(ReferenceRepositoriesTest, CurrencyLoadFallsBackOnTheCacheWhenTheServerRefuses)
{
    put("currencies/EUR", {{"code", "EUR"}, {"name", "Euro"}, {"order", 0}});
    // This first load succeeds and leaves EUR in the local cache, which the refused load further
    // down relies on.
    await(currencies.chargerDansLeModele());
    // Clears EUR from the shared list; otherwise the final check would pass even if the second
    // load did nothing.
    Currency::setAll(Currency::builtIn());
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/currencies"));
    await(currencies.chargerDansLeModele());
    cloud.faults()->clear();
    EXPECT_EQ(currencyCodes(Currency::all()), QStringList{"EUR"});
}

TEST_F(ReferenceRepositoriesTest, CurrencySaveNormalisesAndAddRefusesAnExistingCode)
{
    Currency typed;
    typed.code = QStringLiteral(" eur ");
    typed.name = QStringLiteral(" Euro ");
    typed.order = 900;
    await(currencies.save(typed));
    EXPECT_EQ(read("currencies/EUR").data,
              (QVariantMap{{"code", "EUR"}, {"name", "Euro"}, {"active", true}, {"order", 900}}));

    // Saving a blank code is silently ignored: it does not throw, and the count stays at the one
    // EUR document.
    Currency blank;
    blank.code = QStringLiteral("  ");
    await(currencies.save(blank));
    EXPECT_EQ(count("currencies"), 1);

    // "eur" matches the stored EUR because add() compares normalised codes. Unlike save(), it must
    // not overwrite an existing document.
    Currency again;
    again.code = QStringLiteral("eur");
    again.name = QStringLiteral("Autre nom");
    try {
        await(currencies.add(again));
        // Reached only if add() did not throw; without it, the missing exception would go
        // unnoticed.
        ADD_FAILURE() << "an existing code was added";
    } catch (const data::CurrencyException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cette devise existe déjà."));
    }
    EXPECT_EQ(read("currencies/EUR").get("name").toString(), "Euro") << "nothing written";
    again.code = QStringLiteral("gbp");
    await(currencies.add(again));
    EXPECT_TRUE(read("currencies/GBP").exists);
}

TEST_F(ReferenceRepositoriesTest, PaymentModeSeedingWritesTheSixModesWithTheirDosraLabels)
{
    await(modes.seedIfEmpty());
    EXPECT_EQ(store->commits, QList<int>{6});
    // Indexed by code - 1, the same offset as the stored order: code 3 has order 2 and label
    // MPESA.
    const QStringList dosra{"Cash", "Carte Bancaire", "MPESA", "Orange Money", "Airtel Money", "AfriMoney"};
    for (int code = 1; code <= 6; ++code) {
        const auto doc = read(QStringLiteral("paymentModes/%1").arg(code));
        EXPECT_EQ(doc.get("code").toInt(), code);
        EXPECT_EQ(doc.get("order").toInt(), code - 1);
        EXPECT_EQ(doc.get("active"), QVariant(true));
        EXPECT_EQ(doc.get("dosraLabel").toString(), dosra[code - 1]);
    }
    await(modes.seedIfEmpty());
    EXPECT_EQ(store->commits.size(), 1);
    EXPECT_EQ(await(modes.nextCode()), 7);
}

TEST_F(ReferenceRepositoriesTest, PaymentModeWritesAndTheSessionList)
{
    await(modes.seedIfEmpty());
    // Disabling code 1 completes without an error but changes nothing.
    await(modes.disable(1));
    EXPECT_EQ(read("paymentModes/1").get("active"), QVariant(true)) << "cash is never withdrawn";
    // With 2 to 6 withdrawn, cash alone remains active, so the loaded list is {1} and not the
    // built-in six.
    for (int code = 2; code <= 6; ++code)
        await(modes.disable(code));
    await(modes.chargerDansLeModele());
    EXPECT_EQ(modeCodes(PaymentMode::all()), QList<int>{1});

    // A new mode after 9 takes 10 even with 7 withdrawn; saving brings a mode back.
    PaymentMode nine;
    nine.code = 9;
    nine.label = QStringLiteral("Chèque");
    // The second argument is stored as the order, which the last assertion reads back as 909.
    await(modes.save(nine, 909));
    PaymentMode seven;
    seven.code = 7;
    seven.label = QStringLiteral("Virement");
    await(modes.save(seven, 907));
    await(modes.disable(7));
    EXPECT_EQ(await(modes.nextCode()), 10);
    await(modes.save(seven, 907));
    EXPECT_EQ(read("paymentModes/7").get("active"), QVariant(true));
    EXPECT_EQ(read("paymentModes/7").get("dosraLabel").toString(), "Virement");
    await(modes.enable(2));
    await(modes.chargerDansLeModele());
    // Modes 3 to 6 are still withdrawn. The others follow their orders: 0, 1, 907 and 909.
    EXPECT_EQ(modeCodes(PaymentMode::all()), (QList<int>{1, 2, 7, 9}));
    const QList<data::ListedPaymentMode> listed = test::firstValue(modes.watchAll());
    // Six seeded modes plus 7 and 9 make eight, since watchAll() keeps withdrawn ones. ASSERT
    // stops the test here if the size is wrong, before the list is indexed.
    ASSERT_EQ(listed.size(), 8);
    // Index 2 is mode 3, seeded with order 2 and disabled above.
    EXPECT_FALSE(listed[2].active);
    EXPECT_EQ(listed.last().order, 909);
}
