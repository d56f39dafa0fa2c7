/*
 * Checks how BusinessSector::fromMap builds a sector from an identifier and a stored map, from the
 * empty map to odd values of the active flag.
 */
#include "common/models/business_sector.h"

#include "printers.h"

#include <gtest/gtest.h>

using namespace zerya::models;

TEST(BusinessSector, EmptyDocumentGivesTheDefaults)
{
    const BusinessSector s = BusinessSector::fromMap(u"resto"_qs, {});
    EXPECT_EQ(s.id, "resto");
    EXPECT_TRUE(s.name.isEmpty());
    EXPECT_TRUE(s.active);
    EXPECT_EQ(s.order, 0);
    EXPECT_TRUE(s.modules.isEmpty());
}

TEST(BusinessSector, ReadsEveryField)
{
    const BusinessSector s = BusinessSector::fromMap(
        u"resto"_qs, {{"name", "  Restauration "},
                      {"active", false},
                      {"order", 3},
                      {"modules", QVariantList{"caisse", 7, "stock", "caisse", QVariantMap{}}}});
    EXPECT_EQ(s.name, "Restauration");
    EXPECT_FALSE(s.active);
    EXPECT_EQ(s.order, 3);
    // The set merges the two "caisse" items, the number 7 becomes text, and the nested map leaves
    // no entry.
    EXPECT_EQ(s.modules, (QSet<QString>{"caisse", "7", "stock"}));
}

TEST(BusinessSector, OnlyAnExplicitFalseDeactivates)
{
    // Neither "false" nor 0 is converted to a boolean.
    for (const QVariant& stored : {QVariant("false"), QVariant(0), QVariant(true), QVariant::fromValue(nullptr)})
        EXPECT_TRUE(BusinessSector::fromMap(u"s"_qs, {{"active", stored}}).active) << stored.toString().toStdString();
}
