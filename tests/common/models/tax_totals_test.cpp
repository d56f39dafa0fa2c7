/*
 * Pins the invoice arithmetic: rounding to cents, totals per currency with discount and VAT,
 * stored totals, and the rate charged on an item. calculerTotaux rounds each line, sums by
 * currency, takes off the discount, then works out the VAT on top of the amount or inside it. The
 * tests of totals share expectTotals, which checks the five figures of one currency.
 */
#include "common/models/invoice_settings.h"
#include "common/models/record_reading.h"
#include "common/models/tax_totals.h"

#include <gtest/gtest.h>

using namespace zerya::models;

namespace {

// The five figures are all doubles, so swapped arguments still compile: keep the order gross,
// discount, net, VAT, total.
void expectTotals(const TotauxDevise& t, double brut, double remise, double ht, double tva, double ttc)
{
    EXPECT_DOUBLE_EQ(t.brut, brut);
    EXPECT_DOUBLE_EQ(t.remise, remise);
    EXPECT_DOUBLE_EQ(t.ht, ht);
    EXPECT_DOUBLE_EQ(t.tva, tva);
    EXPECT_DOUBLE_EQ(t.ttc, ttc);
}

} // namespace

TEST(TaxTotals, RoundsCentsHalvesAwayFromZero)
{
    // Values whose halves are exact in binary, so the rule itself is seen.
    const struct {
        // 1.005 is held in binary slightly below its decimal value, so the tiny addition lifts it
        // over the half.
        double in, out;
    } cases[] = {{0.125, 0.13}, {-0.125, -0.13}, {2.5, 2.5}, {1.005 + 0.0000001, 1.01}, {-0.375, -0.38}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(arrondiCentimes(c.in), c.out) << c.in;
}

TEST(TaxTotals, OneCurrencyTable)
{
    const QList<LigneTaxable> usd100at16{{"USD", 100, 16}};
    // With VAT included, 100 / 1.16 gives 86.21 net and the VAT is the rest, 13.79, so the two add
    // up to 100. Percentages are held between 0 and 100, and a fixed discount stops at the gross.
    // In the last row 0.125 becomes 0.13 three times, 0.39 in all, where rounding the sum 0.375
    // would give 0.38.
    const struct {
        const char* name;
        QList<LigneTaxable> lines;
        RemiseType type;
        bool incluse;
        double valeur;
        double brut, remise, ht, tva, ttc;
    } cases[] = {
        {"vat on top", usd100at16, RemiseType::aucune, false, 0, 100, 0, 100, 16, 116},
        {"vat included", usd100at16, RemiseType::aucune, true, 0, 100, 0, 86.21, 13.79, 100},
        {"10 percent", usd100at16, RemiseType::pourcentage, false, 10, 100, 10, 90, 14.4, 104.4},
        {"percent above 100", usd100at16, RemiseType::pourcentage, false, 150, 100, 100, 0, 0, 0},
        {"negative percent", usd100at16, RemiseType::pourcentage, false, -5, 100, 0, 100, 16, 116},
        {"value ignored without kind", usd100at16, RemiseType::aucune, false, 10, 100, 0, 100, 16, 116},
        {"fixed above gross", {{"USD", 20, 0}}, RemiseType::montant, false, 30, 20, 20, 0, 0, 0},
        {"rates kept apart", {{"USD", 50, 0}, {"USD", 50, 16}}, RemiseType::aucune, false, 0, 100, 0, 100, 8, 108},
        {"negative rate is none", {{"USD", 100, -5}}, RemiseType::aucune, false, 0, 100, 0, 100, 0, 100},
        // A refund line bringing the gross to 0: the discount factor is 1.
        {"gross to zero", {{"USD", 50, 0}, {"USD", -50, 0}}, RemiseType::pourcentage, false, 10, 0, 0, 0, 0, 0},
        // Half a cent of VAT: 0.50 × 1 % = 0.005 → 0.01.
        {"half cent of vat", {{"USD", 0.5, 1}}, RemiseType::aucune, false, 0, 0.5, 0, 0.5, 0.01, 0.51},
        // A unit price beyond the cent: 0.125 × 1 000 costs 125, not 130.
        {"unit price kept", {{"USD", 0.125 * 1000, 0}}, RemiseType::aucune, false, 0, 125, 0, 125, 0, 125},
        // Each line is rounded as printed, and the sum adds the printed lines.
        {"line totals rounded", {{"USD", 0.125, 0}, {"USD", 0.125, 0}, {"USD", 0.125, 0}}, RemiseType::aucune, false,
         0, 0.39, 0, 0.39, 0, 0.39},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TotauxParDevise out = calculerTotaux(c.lines, c.type, c.incluse, c.valeur);
        // The currency must be present even when its lines cancel out, as in "gross to zero";
        // lines that are each 0 leave no entry, as the next test shows.
        ASSERT_EQ(out.keys(), QList<QString>{"USD"});
        expectTotals(out.value("USD"), c.brut, c.remise, c.ht, c.tva, c.ttc);
    }
}

TEST(TaxTotals, NothingToTotalGivesAnEmptyMap)
{
    EXPECT_TRUE(calculerTotaux({}, RemiseType::aucune, false, 0).isEmpty());
    const QList<LigneTaxable> zeros{{"USD", 0, 16}, {"CDF", 0, 0}};
    // A fixed discount has no gross to be shared over here, and it must not create an entry by
    // itself.
    EXPECT_TRUE(calculerTotaux(zeros, RemiseType::montant, false, 10).isEmpty());
}

TEST(TaxTotals, SeveralCurrenciesKeepTheirOrderAndShareAFixedDiscount)
{
    // Zero-amount lines do not place their currency first.
    const QList<LigneTaxable> lines{{"EUR", 0, 0}, {"USD", 100, 0}, {"CDF", 300, 16}, {"EUR", 0, 0}};
    // The fixed 10 is shared by gross amount, with no exchange rate: USD has 100 of 400 and bears
    // 2.5, CDF has 300 of 400 and bears 7.5. The CDF VAT is then 16 % of 292.5, or 46.8.
    const TotauxParDevise out = calculerTotaux(lines, RemiseType::montant, false, 10);
    EXPECT_EQ(out.keys(), (QList<QString>{"USD", "CDF"}));
    expectTotals(out.value("USD"), 100, 2.5, 97.5, 0, 97.5);
    expectTotals(out.value("CDF"), 300, 7.5, 292.5, 46.8, 339.3);

    // A percentage applies to each currency on its own. CDF keeps 150 of 300, and as VAT is
    // included that is 150 / 1.16 = 129.31 net and 20.69 of VAT.
    const TotauxParDevise pct = calculerTotaux(lines, RemiseType::pourcentage, true, 50);
    expectTotals(pct.value("USD"), 100, 50, 50, 0, 50);
    expectTotals(pct.value("CDF"), 300, 150, 129.31, 20.69, 150);
}

TEST(TaxTotals, StoredTotalsReadNumbersAndRefuseOtherTypes)
{
    // An invalid QVariant and a missing key both read as 0, but a text throws even when it spells
    // a number.
    const TotauxDevise t = TotauxDevise::fromMap({{"brut", 118}, {"remise", QVariant()}, {"tva", 18.5}});
    expectTotals(t, 118, 0, 0, 18.5, 0);
    EXPECT_EQ(TotauxDevise::fromMap(t.toMap()), t);
    EXPECT_THROW(TotauxDevise::fromMap({{"ttc", "118"}}), FormatError);
}

TEST(TaxTotals, RemiseTypeNames)
{
    EXPECT_EQ(fromText(u"pourcentage", RemiseType::aucune), RemiseType::pourcentage);
    EXPECT_EQ(fromText(u"montant", RemiseType::aucune), RemiseType::montant);
    // Names are matched with their case, and an unknown one gives the fallback passed as second
    // argument.
    EXPECT_EQ(fromText(u"Montant", RemiseType::aucune), RemiseType::aucune);
    EXPECT_EQ(toText(RemiseType::pourcentage), "pourcentage");
}

TEST(TaxTotals, ChargedRateFollowsTheSettings)
{
    // Each variant is a copy taken at its declaration, so a field must be set before the next
    // variant copies it.
    InvoiceSettings global;
    global.tvaEnabled = true;
    global.tvaPercent = 16;
    InvoiceSettings produit = global;
    produit.tvaMode = "produit";
    InvoiceSettings off = produit;
    off.tvaEnabled = false;
    InvoiceSettings noDefault = produit;
    noDefault.tvaPercent = 0;

    // An item rate of 0 is a real rate and is kept, while nullopt takes the 16 of the settings.
    // When VAT is off or the default rate is 0, the answer is nullopt even for an item at 8.
    const struct {
        const char* name;
        InvoiceSettings settings;
        std::optional<double> item;
        std::optional<double> expected;
    } cases[] = {
        {"global mode ignores the item", global, 8.0, 16.0},
        {"global mode, item without rate", global, std::nullopt, 16.0},
        {"product mode takes the item", produit, 8.0, 8.0},
        {"product mode keeps an exempt item", produit, 0.0, 0.0},
        {"product mode, item without rate", produit, std::nullopt, 16.0},
        {"vat off", off, 8.0, std::nullopt},
        {"no default rate", noDefault, 8.0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tauxTvaFacture(c.settings, c.item), c.expected) << c.name;
}
