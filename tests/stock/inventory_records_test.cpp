/*
 * Checks how inventory records are read from stored maps, and how the count dialog turns typed
 * text into a number. Reading goes through fromMap, which fills in absent fields but throws when a
 * number or date is present with the wrong type. The dialog is covered through two free functions,
 * so no widget or store is needed.
 */
#include "stock/models/inventory.h"
#include "stock/ui/inventory/inventory_count_screen.h"

#include "common/models/record_reading.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace zerya;
using models::Inventaire;
using models::LigneInventaire;
using models::StatutInventaire;

TEST(InventoryRecords, MissingFieldsReadAsTheirDefaults)
{
    const Inventaire bare = Inventaire::fromMap("i1", {});
    EXPECT_EQ(bare, (Inventaire{"i1", {}, {}, StatutInventaire::enCours, 0, std::nullopt, {}, {}, {}, {}, 0}));
    EXPECT_EQ(Inventaire::fromMap("i2", {{"cityName", "Goma"}}).titre(), "Inventaire Goma");

    const QDateTime at(QDate(2025, 3, 5), QTime(9, 30), Qt::UTC);
    // The number 2025 is accepted as label text, and 12.9 lines are cut to 12, not rounded. The
    // explicit label wins over the title built from the city.
    const Inventaire full = Inventaire::fromMap(
        "i3", {{"label", 2025}, {"cityName", "Kin"}, {"status", "valide"}, {"lignes", 12.9}, {"at", at},
               {"validatedByName", "Awa"}, {"nonComptees", "zero"}, {"curseur", "p7"}, {"appliquees", 9}});
    EXPECT_EQ(full.label, "2025");
    EXPECT_EQ(full.curseur, "p7");
    EXPECT_EQ(full.appliquees, 9);
    // On an inventory still en_cours the cursor p7 would mean a validation to resume; the status
    // takes precedence over it.
    EXPECT_FALSE(full.validationEntamee()) << "validated: nothing to take up";
    EXPECT_EQ(full.titre(), "2025");
    EXPECT_EQ(full.status, StatutInventaire::valide);
    EXPECT_EQ(full.lignes, 12);
    ASSERT_TRUE(full.at);
    EXPECT_EQ(full.at->toUTC(), at);

    // Without a productId field the document id p9 stands in for it; the next record's explicit p1
    // wins. No compte means no gap, which differs from a gap of 0.
    const LigneInventaire line = LigneInventaire::fromMap("p9", {{"name", "Savon"}, {"theorique", 4}});
    EXPECT_EQ(line, (LigneInventaire{"p9", "Savon", {}, 4, std::nullopt, {}, false}));
    EXPECT_FALSE(line.ecart());
    const LigneInventaire zero = LigneInventaire::fromMap("p9", {{"productId", "p1"}, {"theorique", 4}, {"compte", 0}});
    EXPECT_EQ(zero.productId, "p1");
    ASSERT_TRUE(zero.estComptee());
    // Counted minus expected: 0 - 4 = -4, so a shortage is negative.
    EXPECT_EQ(zero.ecart(), -4);
}

TEST(InventoryRecords, StatusReadsEnCoursForAnyUnknownText)
{
    const struct {
        QVariant stored;
        StatutInventaire statut;
        const char* label;
    } cases[] = {{"en_cours", StatutInventaire::enCours, "En cours"}, {"valide", StatutInventaire::valide, "Validé"},
                 {"annule", StatutInventaire::annule, "Annulé"},     {"clos", StatutInventaire::enCours, "En cours"},
                 {QVariant(), StatutInventaire::enCours, "En cours"}};
    for (const auto& c : cases) {
        QVariantMap data;
        // The invalid QVariant leaves the key out, so an absent status is covered too.
        if (c.stored.isValid())
            data.insert("status", c.stored);
        const StatutInventaire s = Inventaire::fromMap("i", data).status;
        EXPECT_EQ(s, c.statut) << qPrintable(c.stored.toString());
        EXPECT_EQ(models::statutInventaireLibelle(s), QString::fromUtf8(c.label));
    }
    EXPECT_EQ(models::statutInventaireTexte(StatutInventaire::enCours), "en_cours");
}

TEST(InventoryRecords, WrongTypesMakeTheRecordUnreadable)
{
    EXPECT_THROW(Inventaire::fromMap("i", {{"at", "2025-03-05"}}), models::FormatError);
    // Numeric text is not converted, although QVariant itself could do it.
    EXPECT_THROW(Inventaire::fromMap("i", {{"lignes", "12"}}), models::FormatError);
    EXPECT_THROW(LigneInventaire::fromMap("p", {{"theorique", "4"}}), models::FormatError);
    EXPECT_THROW(LigneInventaire::fromMap("p", {{"compte", true}}), models::FormatError);
}

TEST(InventoryCountDialog, WhatEachAnswerWrites)
{
    const struct {
        bool clear;
        const char* typed;
        std::optional<double> written;
    } cases[] = {
        {false, "12", 12.0},    {false, " 12,5 ", 12.5}, {false, "0", 0.0},           {false, "0,0", 0.0},
        {false, "", std::nullopt}, {false, "   ", std::nullopt}, {false, "abc", std::nullopt},
        {false, "-1", std::nullopt}, {false, "1,2,3", std::nullopt}, {true, "7", std::nullopt},
        {false, "1e5", std::nullopt}, {false, "inf", std::nullopt}, {false, "1,000", std::nullopt},
        {false, "1 250,5", 1250.5}, {false, "0,125", 0.125},
    };
    // nullopt comes back both for a clear and for unusable text, so this result alone does not
    // tell them apart. The comma is a decimal mark, yet 1,000 is refused while 0,125 reads as
    // 0.125.
    for (const auto& c : cases)
        EXPECT_EQ(ui::inventoryCountToWrite(c.clear, QString::fromUtf8(c.typed)), c.written)
            << c.typed << (c.clear ? " (effacer)" : "");
}

TEST(InventoryCountDialog, QuantitiesKeepThreeDecimalsOnlyWhenNotWhole)
{
    EXPECT_EQ(ui::inventoryQuantity(3), "3");
    // A fraction is padded to three decimals; whole numbers get neither decimals nor grouping.
    EXPECT_EQ(ui::inventoryQuantity(12.5), "12.500");
    EXPECT_EQ(ui::inventoryQuantity(-4), "-4");
    EXPECT_EQ(ui::inventoryQuantity(-0.25), "-0.250");
    EXPECT_EQ(ui::inventoryQuantity(1500000), "1500000");
}
