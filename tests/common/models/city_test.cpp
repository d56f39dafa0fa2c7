/*
 * Follows a City from a stored map through fromMap and back through toMap. Missing values take
 * defaults and stray list items are dropped, but the wrong types tried here make the whole read
 * throw FormatError. The identifier is passed beside the map and is not written into it. Writing
 * also normalises some texts, so a city read back can differ from the one written.
 */
#include "common/models/city.h"
#include "common/models/record_reading.h"

#include "printers.h"

#include <gtest/gtest.h>

using namespace zerya::models;

TEST(City, EmptyDocumentReadsWithDefaultsAndWritesThirteenKeys)
{
    const City c = City::fromMap(u"c1"_qs, {});
    EXPECT_EQ(c.id, "c1");
    EXPECT_EQ(c.utcOffsetHours, 1);
    EXPECT_TRUE(c.name.isEmpty());
    EXPECT_TRUE(c.agents.isEmpty());

    // Ten of these keys match fields of City; agentUids, relationUids and cashierUids are derived
    // from the three lists of persons.
    const QStringList keys = {"name",    "agents",      "agentUids", "relations",      "relationUids",
                              "cashiers", "cashierUids", "adIds",     "keywords",       "utcOffsetHours",
                              "idSuc",   "sectorId",    "sectorName"};
    QStringList written = c.toMap().keys();
    QStringList expected = keys;
    written.sort();
    expected.sort();
    EXPECT_EQ(written, expected);
}

TEST(City, ReadsAndWritesEveryField)
{
    const QVariantMap stored{
        {"name", " Goma "},
        {"agents", QVariantList{QVariantMap{{"uid", "u1"}, {"name", "Awa"}, {"start", 8.9}, {"end", 17}}, "junk", 4,
                                QVariantMap{{"uid", "u1"}}, QVariantMap{}}},
        {"relations", QVariantList{QVariantMap{{"uid", "u2"}, {"name", "Bea"}}}},
        {"cashiers", QVariantList{QVariantMap{{"uid", "u3"}, {"name", "Cid"}}}},
        {"idSuc", " S1 "},
        {"adIds", QVariantList{"ad1", 42}},
        {"keywords", QVariantList{"VENTE ", "   ", "Promo"}},
        {"utcOffsetHours", 2.7},
        {"sectorId", " s "},
        {"sectorName", " Commerce "},
        {"rr", 3},
        {"createdAt", "whatever"}};
    const City c = City::fromMap(u"c1"_qs, stored);
    // Reals are cut, not rounded: 2.7 gives 2 here, and the start 8.9 of the first agent gives 8
    // below.
    EXPECT_EQ(c.utcOffsetHours, 2);
    // This check is fatal because the next line indexes the list.
    ASSERT_EQ(c.agents.size(), 3) << "non-map persons are dropped";
    EXPECT_EQ(c.agents[0], (CityAgent{"u1", "Awa", 8, 17}));
    // Neither the repeated u1 nor the person without a uid is removed, so the uids stay in step
    // with the agents, position by position.
    EXPECT_EQ(c.agentUids(), (QStringList{"u1", "u1", ""}));
    EXPECT_EQ(c.relationUids(), QStringList{"u2"});
    EXPECT_EQ(c.cashierUids(), QStringList{"u3"});
    EXPECT_EQ(c.adIds, (QStringList{"ad1", "42"}));

    const QVariantMap m = c.toMap();
    EXPECT_EQ(m.value("name"), QVariant(" Goma ")) << "the name is written as held";
    // Keywords are trimmed and put in lower case, and the blank one stays in its place as an empty
    // text.
    EXPECT_EQ(m.value("keywords").toList(), (QVariantList{"vente", "", "promo"}));
    EXPECT_EQ(m.value("idSuc"), QVariant("S1"));
    EXPECT_EQ(m.value("sectorId"), QVariant("s"));
    EXPECT_EQ(m.value("sectorName"), QVariant("Commerce"));
    EXPECT_EQ(m.value("utcOffsetHours").toLongLong(), 2);
    EXPECT_EQ(m.value("agentUids").toList(), (QVariantList{"u1", "u1", ""}));
    EXPECT_EQ(m.value("agents").toList().size(), 3);
    // A person without a slot is written without one; uid and name always.
    EXPECT_EQ(m.value("agents").toList()[2].toMap(), (QVariantMap{{"uid", ""}, {"name", ""}}));
    EXPECT_EQ(m.value("agents").toList()[0].toMap().value("start").toLongLong(), 8);
    // City has no field for this stored key, so it does not survive being read and written again.
    EXPECT_FALSE(m.contains("rr"));
    EXPECT_FALSE(m.contains("id"));

    // The second read sees the texts as toMap normalised them, so those are spelled out here,
    // while the unchanged members are taken from c.
    EXPECT_EQ(City::fromMap(u"c1"_qs, m), (City{c.id, c.name, c.agents, c.relations, c.cashiers, "S1", c.adIds,
                                                {"vente", "", "promo"}, 2, "s", "Commerce"}));
}

TEST(City, WrongTypesFailTheRead)
{
    // An error inside one person fails the whole city, whereas a list item that is not a map is
    // merely dropped.
    const QList<QPair<const char*, QVariantMap>> cases = {
        {"name", {{"name", 5}}},
        {"idSuc", {{"idSuc", true}}},
        {"sectorId", {{"sectorId", QVariantList{}}}},
        {"sectorName", {{"sectorName", 1.5}}},
        {"agents", {{"agents", "u1"}}},
        {"relations", {{"relations", QVariantMap{}}}},
        {"adIds", {{"adIds", "ad"}}},
        {"keywords", {{"keywords", 3}}},
        {"utcOffsetHours", {{"utcOffsetHours", "2"}}},
        {"person uid", {{"cashiers", QVariantList{QVariantMap{{"uid", 7}}}}}},
        {"person name", {{"agents", QVariantList{QVariantMap{{"name", false}}}}}},
        {"person start", {{"agents", QVariantList{QVariantMap{{"start", "8"}}}}}},
        {"person end", {{"relations", QVariantList{QVariantMap{{"end", QVariantList{}}}}}}},
    };
    for (const auto& [label, map] : cases)
        EXPECT_THROW(City::fromMap(u"c"_qs, map), FormatError) << label;
    // Null counts as missing.
    EXPECT_EQ(City::fromMap(u"c"_qs, {{"utcOffsetHours", QVariant::fromValue(nullptr)}}).utcOffsetHours, 1);
}
