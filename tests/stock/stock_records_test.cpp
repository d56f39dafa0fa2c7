/*
 * Pins how the stock records are built from loosely typed document maps, and what two of them
 * write back. Each test hands literal maps straight to the static fromMap readers, or fills a
 * record by hand, then compares fields, so no backend, event loop or shared state is involved and
 * the tests can run in any order. Three outcomes are kept apart: a missing field takes its
 * default, a value of the wrong type throws FormatError, and a few fields tolerate odd shapes by
 * dropping or converting them.
 */
#include "stock/models/stock.h"

#include "common/models/record_reading.h"

#include <gtest/gtest.h>

using namespace zerya;
using namespace zerya::models;

TEST(StockRecords, MissingFieldsTakeTheirDefaults)
{
    const StockLevel level = StockLevel::fromMap({{"productId", "p1"}, {"cityId", "kin"}});
    EXPECT_EQ(level.devise, "USD");
    EXPECT_EQ(level.qteInit, 0);
    EXPECT_EQ(level.entrees, 0);
    EXPECT_EQ(level.sorties, 0);
    EXPECT_EQ(level.qte, 0);

    // The text "true" neither throws nor counts as true, so flags are read more leniently than the
    // numbers and texts of the next test.
    const StockMove move = StockMove::fromMap("m1", {{"crmSynced", "true"}, {"qte", 2}, {"newQte", 7.5}});
    EXPECT_EQ(move.id, "m1");
    EXPECT_FALSE(move.crmSynced); // only the boolean true
    EXPECT_EQ(move.qte, 2);
    EXPECT_EQ(move.newQte, 7.5);
    EXPECT_FALSE(move.at.has_value());

    EXPECT_EQ(StockHandover::fromMap("h1", {}).status, "pending");
    EXPECT_EQ(PendingStockEntry::fromMap("e1", {}).status, "pending");
}

TEST(StockRecords, AValueOfTheWrongTypeCannotBeRead)
{
    EXPECT_THROW(StockLevel::fromMap({{"qte", "douze"}}), FormatError);
    EXPECT_THROW(StockLevel::fromMap({{"productName", 12}}), FormatError);
    EXPECT_THROW(StockMove::fromMap("m1", {{"motif", QVariantMap{}}}), FormatError);
    // A boolean is refused as a number, although QVariant itself would convert true to 1.
    EXPECT_THROW(AgentStock::fromMap({{"entrees", true}}), FormatError);
    EXPECT_THROW(PendingStockEntry::fromMap("e1", {{"lines", "p1"}}), FormatError);
    EXPECT_THROW(StockSettings::fromMap({{"agentEntryProductIds", "p1"}}), FormatError);
    EXPECT_THROW(StockSaleParty::fromMap({{"client", "Awa"}}), FormatError);
}

TEST(StockRecords, MoveTypesHaveTheirFrenchLabels)
{
    // "transfert" stands for a type without a label: it comes back unchanged, as does the empty
    // type, so an unknown move still shows something.
    const std::pair<const char*, const char*> cases[] = {
        {"entree", "Entrée"},           {"sortie", "Sortie"},
        {"inventaire", "Inventaire"},   {"vente", "Vente"},
        {"annulation", "Annulation de vente"}, {"affectation", "Affectation"},
        {"retour_affectation", "Retour d'affectation"}, {"transfert", "transfert"},
        {"", ""},
    };
    for (const auto& [type, label] : cases) {
        StockMove m;
        m.type = QString::fromUtf8(type);
        EXPECT_EQ(m.typeLabel(), QString::fromUtf8(label)) << type;
    }
}

TEST(StockRecords, SettingsReadOffWhenMissingAndTurnIdsIntoText)
{
    const StockSettings none = StockSettings::fromMap({});
    EXPECT_EQ(none, StockSettings{});
    EXPECT_FALSE(none.enabled);
    EXPECT_FALSE(none.blockSaleWithoutStock);
    EXPECT_TRUE(none.agentEntryProductIds.isEmpty());
    EXPECT_FALSE(none.entryNeedsApproval);

    // The number 1 is not the boolean true, so blockSaleWithoutStock stays off. The id 12 becomes
    // "12", which is why allowsEntryOf("12") finds it and toMap writes text back.
    const StockSettings s = StockSettings::fromMap(
        {{"enabled", true}, {"blockSaleWithoutStock", 1}, {"agentEntryProductIds", QVariantList{12, "p2"}}});
    EXPECT_TRUE(s.enabled);
    EXPECT_FALSE(s.blockSaleWithoutStock);
    EXPECT_EQ(s.agentEntryProductIds, (QStringList{"12", "p2"}));
    EXPECT_TRUE(s.allowsEntryOf("12"));
    EXPECT_FALSE(s.allowsEntryOf("p3"));
    EXPECT_EQ(s.toMap(), (QVariantMap{{"enabled", true},
                                      {"blockSaleWithoutStock", false},
                                      {"agentEntryProductIds", QVariantList{"12", "p2"}},
                                      {"entryNeedsApproval", false}}));
}

TEST(StockRecords, PendingEntryKeepsTheLinesThatAreMaps)
{
    const PendingStockEntry e = PendingStockEntry::fromMap(
        "e1", {{"lines", QVariantList{QVariantMap{{"name", "Riz"}, {"qte", 3}, {"pa", 2}}, 5,
                                      QVariantMap{{"name", "Sel"}}}}});
    // An assertion rather than an expectation, because the indexing below would run past the end
    // of a shorter list. The bare 5 is skipped without an error, whereas a "lines" that is not a
    // list at all throws.
    ASSERT_EQ(e.lines.size(), 2);
    EXPECT_EQ(e.lines[0], (PendingStockLine{"Riz", 3}));
    EXPECT_EQ(e.lines[1], (PendingStockLine{"Sel", 0}));
}

TEST(StockRecords, HandoverSearchIndexJoinsItsTextsInOrder)
{
    const StockHandover h = StockHandover::fromMap(
        "h1", {{"productName", "Riz"}, {"agentName", "Awa"}, {"byName", "Jean"}, {"cityName", "Kin"}, {"motif", ""}});
    // The text is lower-cased and the empty motif still takes its place in the join, hence the
    // trailing space.
    EXPECT_EQ(h.searchIndex(), "riz awa jean kin ");
}

TEST(StockRecords, SalePartyFallsBackFieldByField)
{
    struct Case {
        QVariantMap doc;
        const char* name;
        const char* phone;
        const char* resume;
    };
    // Name and phone fall back independently. In the second case the empty entreprise gives way to
    // contactName "Awa", while the phone still comes from the client's telAppel. A null client
    // counts as absent, and resume puts its separator only between two non-empty parts.
    const Case cases[] = {
        {{{"client", QVariantMap{{"entreprise", "ACME"}, {"telWhatsapp", "2438"}}}, {"phone", "111"}},
         "ACME", "2438", "ACME · 2438"},
        {{{"client", QVariantMap{{"entreprise", ""}, {"telAppel", "0999"}}}, {"contactName", "Awa"}, {"phone", ""}},
         "Awa", "0999", "Awa · 0999"},
        {{{"client", QVariant()}, {"contactName", "Awa"}}, "Awa", "", "Awa"},
        {{{"phone", "2431"}}, "", "2431", "2431"},
    };
    for (const Case& c : cases) {
        const StockSaleParty p = StockSaleParty::fromMap(c.doc);
        EXPECT_EQ(p.name, QString::fromUtf8(c.name));
        EXPECT_EQ(p.phone, QString::fromUtf8(c.phone));
        EXPECT_EQ(p.resume(), QString::fromUtf8(c.resume));
    }
    EXPECT_EQ(StockSaleParty::fromMap({{"userName", "Jean"}}).userName, "Jean");
}

TEST(StockRecords, AuditReplyToleratesItsShapes)
{
    // Unlike the lines of a pending entry, an "ecarts" that is not a list reads as empty, and the
    // counts beside it are still kept.
    const StockAuditResult odd = StockAuditResult::fromMap({{"controles", 14}, {"sansJournal", 2}, {"ecarts", "x"}});
    EXPECT_EQ(odd.controles, 14);
    EXPECT_EQ(odd.sansJournal, 2);
    EXPECT_TRUE(odd.ecarts.isEmpty());

    const StockAuditResult r = StockAuditResult::fromMap(
        {{"ecarts", QVariantList{QVariantMap{{"cityName", "Kin"}, {"productId", 12}, {"compteur", 5},
                                             {"journal", 3.5}, {"ecart", 1.5}, {"raison", "écart"}},
                                 "pas une table"}}});
    EXPECT_EQ(r.controles, 0);
    ASSERT_EQ(r.ecarts.size(), 1);
    // The numeric productId 12 is turned into text, and the third member stays empty because the
    // map has nothing for it.
    EXPECT_EQ(r.ecarts[0], (StockAuditEcart{"Kin", "12", "", "écart", 5, 3.5, 1.5}));
}

TEST(StockRecords, MoveLineSendsPricesOnlyWhenGiven)
{
    EXPECT_EQ((StockMoveLine{"p1", 2, std::nullopt, std::nullopt}).toMap(),
              (QVariantMap{{"productId", "p1"}, {"qte", 2.0}}));
    EXPECT_EQ((StockMoveLine{"p1", 2, 1.5, std::nullopt}).toMap(),
              (QVariantMap{{"productId", "p1"}, {"qte", 2.0}, {"pa", 1.5}}));
    // A price of zero is still a price given: pv is sent as 0.0, since presence decides and not
    // the value.
    EXPECT_EQ((StockMoveLine{"p1", 2, std::nullopt, 0.0}).toMap(),
              (QVariantMap{{"productId", "p1"}, {"qte", 2.0}, {"pv", 0.0}}));
}
