/*
 * Checks how stored ad maps are searched, compared and turned into the texts and links of a card.
 * The tests walk tables of literal inputs and expected results, built as QVariantMap so that a
 * value can be missing, null, a text or a real number. In the search test, the typed text goes
 * through adSourcesQuery, the result goes to adSourcesFiltrees, and the ads kept are reduced to
 * their identifiers before the comparison.
 */
#include "ads/models/ad_sources.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace zerya;
using namespace zerya::models;

namespace {

// Keeps the order and any duplicates, so a comparison also fails when the right ads come back in
// another order.
QStringList adSourcesIds(const QList<QVariantMap>& list)
{
    QStringList ids;
    for (const QVariantMap& ad : list)
        ids << adSourceId(ad);
    return ids;
}

} // namespace

TEST(AdSources, SearchOverNameTitleTextBranchAndIdentifier)
{
    // The second identifier is a real and must still read as "120002". The third ad has a null
    // name, which must neither match nor stop the search.
    const QList<QVariantMap> sources = {
        {{"sourceId", "120001"}, {"name", "Vidéo Kolwezi"}, {"headline", "Promo"}, {"city", "Lubumbashi"}},
        {{"sourceId", 120002.0}, {"headline", "PROMO été"}, {"body", "Livraison gratuite"}},
        {{"sourceId", "120003"}, {"name", QVariant()}},
    };
    // A blank query keeps every ad. Otherwise the trimmed text is looked for as one piece,
    // whatever its case: "promo livraison" finds nothing, although ad 120002 has one word in its
    // headline and the other in its body.
    const struct {
        const char* typed;
        QStringList expected;
    } cases[] = {
        {"", {"120001", "120002", "120003"}},
        {"   ", {"120001", "120002", "120003"}},
        {"  PROMO ", {"120001", "120002"}},
        {"120002", {"120002"}},
        {"lubum", {"120001"}},
        {"vidéo kolwezi", {"120001"}},
        {"gratuite", {"120002"}},
        {"promo livraison", {}},
        {"zzz", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(adSourcesIds(adSourcesFiltrees(sources, adSourcesQuery(QString::fromUtf8(c.typed)))), c.expected)
            << c.typed;
}

TEST(AdSources, LookAlikesAreUnnamedAdsWithTheSameTitleAndText)
{
    const QVariantMap a{{"sourceId", "1"}, {"headline", "Promo"}, {"body", "Texte"}};
    // Works on a copy of a under another identifier, so each pair differs only by the listed
    // changes.
    auto with = [&](std::initializer_list<std::pair<const char*, QVariant>> changes) {
        QVariantMap m = a;
        m["sourceId"] = "2";
        for (const auto& [key, value] : changes)
            m[key] = value;
        return m;
    };
    // Unlike the search, this comparison is exact: case and a trailing space both tell two ads
    // apart. One named ad is enough to end the likeness.
    const struct {
        const char* label;
        QList<QVariantMap> sources;
        bool expected;
    } cases[] = {
        {"same title and text", {a, with({})}, true},
        {"a name of spaces counts as none", {a, with({{"name", "   "}})}, true},
        {"missing texts equal empty ones", {QVariantMap{{"sourceId", "1"}}, {{"headline", ""}, {"body", ""}}}, true},
        {"other text", {a, with({{"body", "Autre"}})}, false},
        {"one named", {a, with({{"name", "Kolwezi"}})}, false},
        {"case counts", {a, with({{"headline", "PROMO"}})}, false},
        {"spaces count", {a, with({{"headline", "Promo "}})}, false},
        {"a single ad", {a}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(adSourcesSosies(c.sources), c.expected) << c.label;
}

TEST(AdSources, CardTexts)
{
    // A null count reads as 0, the plural starts at 2, and a real such as 12.0 prints without
    // decimals.
    const struct {
        QVariant count;
        const char* expected;
    } counts[] = {{QVariant(), "0 contact"}, {0, "0 contact"}, {1, "1 contact"}, {2, "2 contacts"}, {12.0, "12 contacts"}};
    for (const auto& c : counts)
        EXPECT_EQ(AdSourceCard::of({{"count", c.count}}).badge(), QString::fromUtf8(c.expected)) << c.expected;

    // The title is the trimmed name, then the trimmed headline when the name is blank, then a
    // fixed text.
    EXPECT_EQ(AdSourceCard::of({{"name", " Kolwezi "}, {"headline", "Promo"}}).titre(), "Kolwezi");
    EXPECT_EQ(AdSourceCard::of({{"name", "  "}, {"headline", " Promo "}}).titre(), "Promo");
    EXPECT_EQ(AdSourceCard::of({}).titre(), "Publicité sans titre");
    EXPECT_EQ(AdSourceCard::of({{"city", "Kolwezi"}, {"count", 5}, {"routed", 3}}).branche(), "Kolwezi · 3/5 rattaché(s)");
    EXPECT_EQ(AdSourceCard::of({{"count", 5}}).branche(),
              "Aucune succursale : ces contacts ne sont routés vers personne");
    EXPECT_EQ(adCityAgentsText({{"agents", 2}}), "2 agent(s) de garde");
    EXPECT_EQ(adCityAgentsText({}),
              "⚠️ aucun agent de garde : les contacts arriveront sans être confiés à personne");

    // These moments are built in local time, so the expected days hold in whichever time zone the
    // test runs.
    const qint64 march5 = QDateTime(QDate(2026, 3, 5), QTime(10, 0)).toMSecsSinceEpoch();
    const qint64 march5Late = QDateTime(QDate(2026, 3, 5), QTime(23, 30)).toMSecsSinceEpoch();
    const qint64 april12 = QDateTime(QDate(2026, 4, 12), QTime(8, 0)).toMSecsSinceEpoch();
    // Two moments of the same day give a single date, even at 10:00 and 23:30. A first date that
    // is 0 or absent gives no text, even when the last one is known.
    const struct {
        QVariantMap ad;
        const char* expected;
    } arrivals[] = {
        {{{"firstAt", march5}, {"lastAt", march5Late}}, "Contacts reçus le 05/03"},
        {{{"firstAt", double(march5)}, {"lastAt", april12}}, "Contacts reçus du 05/03 au 12/04"},
        {{{"firstAt", 0}, {"lastAt", april12}}, ""},
        {{{"lastAt", april12}}, ""},
    };
    for (const auto& c : arrivals)
        EXPECT_EQ(AdSourceCard::of(c.ad).reception(c.ad), QString::fromUtf8(c.expected)) << c.expected;
}

TEST(AdSources, OnlyWebLinksOpen)
{
    // A link needs an http or https scheme, in any case, and a host: "http:/nohost" has the scheme
    // but no host. Spaces around the link are ignored.
    const struct {
        const char* link;
        bool opens;
    } cases[] = {
        {"https://fb.me/abc", true},
        {" http://example.com/ad?id=1 ", true},
        {"HTTPS://FB.ME/ABC", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"intent://scan/#Intent;end", false},
        {"fb.me/abc", false},
        {"http:/nohost", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdSourceCard::of({{"sourceUrl", c.link}}).lienOuvrable(), c.opens) << c.link;
}
