/*
 * Checks the request and the reply of the city ad report, then the reading of the advertised
 * product. On the way out, CityAdRepository::fetchArgs turns a request into an ordered list of
 * keys and values. On the way back, reportOf reads the reply through CityAdReport and replaces a
 * reading error with a CityAdException that carries a text for the user. Missing values are
 * accepted throughout, but a count, a text or a map of another type fails the whole report.
 */
#include "ads/data/city_ad_repository.h"
#include "ads/models/city_ad_report.h"
#include "common/models/ad_product.h"
#include "common/models/record_reading.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::CityAdArgs;
using data::CityAdException;
using data::CityAdRepository;
using data::CityAdRequest;
using models::AdAmounts;
using models::AdProduct;
using models::AdProductStats;
using models::CityAdReport;

namespace {

// The arguments are a sequence of pairs, so the keys come out in the order they would be sent and
// a change of order is seen.
QStringList cityAdKeysOf(const CityAdArgs& args)
{
    QStringList keys;
    for (const auto& [key, value] : args)
        keys << key;
    return keys;
}

// Lets a test write the expected amounts inline, as pairs of a currency code and an amount.
AdAmounts cityAdAmounts(std::initializer_list<std::pair<QString, double>> entries)
{
    AdAmounts out;
    for (const auto& [code, amount] : entries)
        out.insert(code, amount);
    return out;
}

} // namespace

TEST(CityAdArgs, KeysInOrderHoursOnlyWhenGivenBoundsInWholeMilliseconds)
{
    // One bound is in UTC and the other is converted to local time. Both must be sent as
    // milliseconds since the epoch, so the conversion must not change the number, and the 123 ms
    // of the start must survive.
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(1767225600123, Qt::UTC);
    const QDateTime to = QDateTime::fromMSecsSinceEpoch(1769903999999, Qt::UTC).toLocalTime();
    CityAdRequest bare;
    bare.tenantId = "t1";
    bare.city = "Lubumbashi";
    bare.from = from;
    bare.to = to;
    bare.utcOffsetHours = 2;
    CityAdRequest full = bare;
    full.productId = "p1";
    full.productName = "Panneau";
    full.agentName = "Awa";
    full.startHour = 8;
    full.endHour = 17;
    CityAdRequest startOnly = bare;
    startOnly.startHour = 0; // a given 0 is sent

    // These keys are sent even when the request leaves the product and the agent empty. The hours,
    // when given, go between them and utcOffsetHours.
    const QStringList always{"tenantId", "city", "from", "to", "productId", "productName", "agentName"};
    struct Case {
        const char* what;
        CityAdRequest request;
        QStringList keys;
    } cases[] = {
        {"no hours", bare, always + QStringList{"utcOffsetHours"}},
        {"both hours", full, always + QStringList{"startHour", "endHour", "utcOffsetHours"}},
        {"a start only", startOnly, always + QStringList{"startHour", "utcOffsetHours"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cityAdKeysOf(CityAdRepository::fetchArgs(c.request)), c.keys);
    }

    // The keys were checked above; this comparison also covers the values and their types, such as
    // qint64 for the bounds.
    const CityAdArgs sent = CityAdRepository::fetchArgs(full);
    const CityAdArgs expected{{"tenantId", "t1"},       {"city", "Lubumbashi"},
                              {"from", qint64(1767225600123)}, {"to", qint64(1769903999999)},
                              {"productId", "p1"},      {"productName", "Panneau"},
                              {"agentName", "Awa"},     {"startHour", 8},
                              {"endHour", 17},          {"utcOffsetHours", 2}};
    EXPECT_EQ(sent, expected);
    // Empty texts travel as texts, never dropped.
    const CityAdArgs empty = CityAdRepository::fetchArgs(bare);
    // Positions follow the key order above: 4 is productId, 6 is agentName, and 7 is startHour
    // when it is given.
    EXPECT_EQ(empty.at(4).second, QVariant(QString()));
    EXPECT_EQ(empty.at(6).second, QVariant(QString()));
    EXPECT_EQ(CityAdRepository::fetchArgs(startOnly).at(7).second, QVariant(0));
}

TEST(CityAdReading, MissingKeysGiveTheEmptyReport)
{
    const CityAdReport r = CityAdRepository::reportOf({});
    EXPECT_EQ(r, CityAdReport());
    EXPECT_EQ(r.city, QString());
    EXPECT_EQ(r.messagesIn + r.callsIn + r.callsAnswered + r.callsMissed + r.repliesOut + r.repliesMine +
                  r.unreadMessages + r.unreadConversations + r.conversations,
              0);
    // An absent response time stays unset, so it cannot be mistaken for an answer given in 0
    // seconds.
    EXPECT_FALSE(r.responseAvgSec);
    EXPECT_FALSE(r.responseMedianSec);
    EXPECT_FALSE(r.sampled);
    EXPECT_EQ(r.product, AdProductStats());
    EXPECT_TRUE(r.product.salesAmounts.isEmpty());
    // Having no product map at all reads like an empty one.
    EXPECT_EQ(AdProductStats::fromMap(std::nullopt), AdProductStats());
}

TEST(CityAdReading, ValuesAsTheReplyGivesThem)
{
    // Whole and real numbers are mixed, since a count may arrive as either. responseMedianSec is
    // left out, which shows that one response time can be known without the other.
    const QVariantMap reply{
        {"city", "Kolwezi"},
        {"conversations", 12},
        {"messagesIn", 40.0},
        {"callsIn", 5},
        {"callsAnswered", 3},
        {"callsMissed", 2},
        {"repliesOut", 30},
        {"repliesMine", 9.7},
        {"unreadMessages", 4},
        {"unreadConversations", 2},
        {"responseAvgSec", 42.9},
        {"sampled", true},
        {"product",
         QVariantMap{{"productId", "p1"},
                     {"productName", "Panneau"},
                     {"sales", 3},
                     {"qte", 7},
                     {"demos", 2},
                     {"salesAmounts", QVariantMap{{"USD", 10}, {"CDF", 1500.5}}},
                     {"demoAmounts", QVariantMap{{"USD", QVariant::fromValue(nullptr)}}},
                     {"salesAll", 11},
                     {"demosAll", 6}}},
    };
    const CityAdReport r = CityAdRepository::reportOf(reply);
    EXPECT_EQ(r.city, "Kolwezi");
    EXPECT_EQ(r.conversations, 12);
    EXPECT_EQ(r.messagesIn, 40);
    EXPECT_EQ(r.callsIn, 5);
    EXPECT_EQ(r.callsAnswered, 3);
    EXPECT_EQ(r.callsMissed, 2);
    EXPECT_EQ(r.repliesOut, 30);
    EXPECT_EQ(r.repliesMine, 9) << "a decimal is truncated";
    EXPECT_EQ(r.unreadMessages, 4);
    EXPECT_EQ(r.unreadConversations, 2);
    // A response time is truncated like a count: 42.9 seconds reads as 42.
    EXPECT_EQ(r.responseAvgSec, 42);
    EXPECT_FALSE(r.responseMedianSec);
    EXPECT_TRUE(r.sampled);
    EXPECT_EQ(r.product.productId, "p1");
    EXPECT_EQ(r.product.productName, "Panneau");
    EXPECT_EQ(r.product.sales, 3);
    EXPECT_EQ(r.product.qte, 7);
    EXPECT_EQ(r.product.demos, 2);
    EXPECT_EQ(r.product.salesAll, 11);
    EXPECT_EQ(r.product.demosAll, 6);
    // The map of a decoded reply gives its currencies by code.
    EXPECT_EQ(r.product.salesAmounts, cityAdAmounts({{"CDF", 1500.5}, {"USD", 10.0}}));
    // The currency stays in the map with an amount of 0; a null does not remove it.
    EXPECT_EQ(r.product.demoAmounts, cityAdAmounts({{"USD", 0.0}})) << "a null amount is 0";

    // Only a boolean true samples.
    for (const QVariant& notTrue : {QVariant(false), QVariant("true"), QVariant(1)}) {
        SCOPED_TRACE(notTrue.toString().toStdString());
        EXPECT_FALSE(CityAdRepository::reportOf({{"sampled", notTrue}}).sampled);
    }
}

TEST(CityAdReading, AValueOfAnotherTypeFailsTheWholeReading)
{
    // A valid product for the last check, which shows that the failures below come from the types
    // and not from the presence of a product.
    const QVariantMap product{{"sales", 1}};
    // The wrong value may sit at the top level, in the product or in one of its amounts; at each
    // depth the error reaches the caller and no partial report is returned.
    struct Case {
        const char* what;
        QVariantMap reply;
    } cases[] = {
        {"a count as text", {{"messagesIn", "40"}}},
        {"a count as a flag", {{"callsIn", true}}},
        {"the branch as a number", {{"city", 3}}},
        {"a response time as text", {{"responseMedianSec", "12"}}},
        {"product not a map", {{"product", "p1"}}},
        {"a product count as text", {{"product", QVariantMap{{"qte", "2"}}}}},
        {"a product name as a number", {{"product", QVariantMap{{"productName", 5}}}}},
        {"amounts not a map", {{"product", QVariantMap{{"salesAmounts", QVariantList{10}}}}}},
        {"an amount as text", {{"product", QVariantMap{{"demoAmounts", QVariantMap{{"USD", "10"}}}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The model throws FormatError, then the repository is given the same reply and must throw
        // its own exception instead, with the one text that the user sees.
        EXPECT_THROW(CityAdReport::fromMap(c.reply), models::FormatError);
        try {
            CityAdRepository::reportOf(c.reply);
            // Reached only if nothing was thrown. An exception of another type would pass this
            // handler and fail the test by itself.
            ADD_FAILURE() << "read";
        } catch (const CityAdException& e) {
            EXPECT_EQ(e.message(), "Suivi publicitaire indisponible. Réessayez.");
        }
    }
    EXPECT_EQ(CityAdRepository::reportOf({{"product", product}}).product.sales, 1);
}

TEST(AdProductReading, IsSetOnTheTrimmedIdentifierAndSinceAsStored)
{
    struct Case {
        const char* what;
        // Unset stands for a document that does not exist, as opposed to one that exists and is
        // empty.
        std::optional<QVariantMap> stored;
        bool set;
    } cases[] = {
        {"no document", std::nullopt, false},
        {"an empty document", QVariantMap{}, false},
        {"an identifier of spaces, a name", QVariantMap{{"productId", "   "}, {"productName", "Panneau"}}, false},
        {"an identifier", QVariantMap{{"productId", "p1"}}, true},
        {"an identifier with spaces around", QVariantMap{{"productId", " p1 "}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The name plays no part: with an identifier made of spaces, a product named "Panneau" is
        // still not set.
        EXPECT_EQ(AdProduct::fromMap(c.stored).isSet(), c.set);
    }
    const AdProduct none = AdProduct::fromMap(std::nullopt);
    EXPECT_TRUE(none.productId.isEmpty());
    EXPECT_TRUE(none.productName.isEmpty());
    EXPECT_FALSE(none.since);

    // A date-time as it comes; a stored timestamp converted; else none.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1767225600000, Qt::UTC);
    const AdProduct asIs = AdProduct::fromMap(QVariantMap{{"productId", "p1"}, {"since", at}});
    ASSERT_TRUE(asIs.since);
    EXPECT_EQ(*asIs.since, at);
    // Comparing two QDateTime values compares instants, so the line above would also accept a
    // local time. This one checks that the value was not converted.
    EXPECT_EQ(asIs.since->timeSpec(), Qt::UTC);
    const AdProduct stamped =
        AdProduct::fromMap(QVariantMap{{"since", QVariantMap{{"seconds", 1767225600}, {"nanoseconds", 0}}}});
    ASSERT_TRUE(stamped.since);
    EXPECT_EQ(*stamped.since, at);
    // A date stored as text is not parsed, and it leaves the field unset without throwing.
    EXPECT_FALSE(AdProduct::fromMap(QVariantMap{{"since", "2026-01-01"}}).since);
    EXPECT_EQ(AdProduct::fromMap(QVariantMap{{"productName", "Panneau"}}).productName, "Panneau");
}
