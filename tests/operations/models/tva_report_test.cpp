/*
 * Checks the VAT report built from field operations, from single line amounts to totals per
 * currency. Small builders make stored maps and read them through FieldOperation::fromMap, so the
 * report gets operations as a document would give them. The stored totals decide whether VAT lies
 * inside the prices or on top and how much discount there is to share. The last test starts one
 * step earlier, with the invoice settings and the calculation of totals, and follows the rate into
 * the report.
 */
#include "common/models/invoice_settings.h"
#include "operations/models/tva_report.h"

#include <gtest/gtest.h>

using namespace zerya::models;
using namespace zerya::operations;

namespace {

const QDateTime kTvaDay(QDate(2026, 4, 10), QTime(10, 0));

QVariantMap tvaLine(const QString& name, double pv, qint64 qte, std::optional<double> taux,
                    const QString& devise = "USD")
{
    QVariantMap m{{"name", name}, {"pv", pv}, {"qte", qte}, {"devise", devise}, {"pa", 1.5}};
    // Without a rate the key is left out altogether, which is not the same record as a rate of 0.
    if (taux)
        m.insert("tvaPercent", *taux);
    return m;
}

QVariantMap tvaStored(double brut, double remise, double tva, double ttc)
{
    // The net amount is derived, so the three always agree: 118 with tax and 18 of VAT give 100.
    return {{"brut", brut}, {"remise", remise}, {"ht", ttc - tva}, {"tva", tva}, {"ttc", ttc}};
}

FieldOperation tvaOp(const QVariantList& lines, const QVariantMap& totals = {}, const char* kind = "sale",
                     const QDateTime& at = kTvaDay)
{
    return FieldOperation::fromMap("op", {{"kind", kind}, {"lines", lines}, {"totalsDetail", totals}, {"createdAt", at}});
}

void expectAmounts(const TvaLigne& l, double remise, double ht, double tva, double ttc)
{
    EXPECT_DOUBLE_EQ(l.remise, remise);
    EXPECT_DOUBLE_EQ(l.ht, ht);
    EXPECT_DOUBLE_EQ(l.tva, tva);
    EXPECT_DOUBLE_EQ(l.ttc, ttc);
}

} // namespace

TEST(TvaReport, DemosAndEmptyListsGiveTheEmptyReport)
{
    EXPECT_TRUE(construireRapportTva({}).estVide());
    // The line itself would count, 10 at 16 %, so the empty result is due to the kind alone.
    const TvaRapport demos = construireRapportTva({tvaOp({tvaLine("A", 10, 1, 16)}, {}, "demo")});
    EXPECT_TRUE(demos.estVide());
    EXPECT_TRUE(demos.totaux.isEmpty());
}

TEST(TvaReport, LineAmountsTable)
{
    // Two at 59 make a gross of 118 in nearly every row. At 18 %, VAT inside the price is 118 -
    // 118 / 1.18 = 18, and on top it is 118 x 0.18 = 21.24.
    const QVariantList line2x59{tvaLine("Kit", 59, 2, 18)};
    // Totals that show the VAT within 118 give the inclusive reading. Missing totals, those of
    // another currency or a stored VAT of 0 leave it on top, and the other currency's discount of
    // 10 is not used. No rate and a negative one both give no VAT.
    const struct {
        const char* name;
        QVariantList lines;
        QVariantMap totals;
        double remise, ht, tva, ttc;
    } cases[] = {
        {"inclusive", line2x59, {{"USD", tvaStored(118, 0, 18, 118)}}, 0, 100, 18, 118},
        {"on top", line2x59, {{"USD", tvaStored(118, 0, 21.24, 139.24)}}, 0, 118, 21.24, 139.24},
        {"no stored totals", line2x59, {}, 0, 118, 21.24, 139.24},
        {"stored totals of another currency", line2x59, {{"CDF", tvaStored(118, 10, 18, 108)}}, 0, 118, 21.24, 139.24},
        {"stored vat of 0", line2x59, {{"USD", tvaStored(118, 0, 0, 118)}}, 0, 118, 21.24, 139.24},
        {"no rate", {tvaLine("Kit", 59, 2, std::nullopt)}, {{"USD", tvaStored(118, 0, 0, 118)}}, 0, 118, 0, 118},
        {"negative rate", {tvaLine("Kit", 59, 2, -18)}, {}, 0, 118, 0, 118},
        // Discount of 18 inside VAT-inclusive prices: net 100 = 84.75 + 15.25.
        {"inclusive with discount", line2x59, {{"USD", tvaStored(118, 18, 15.25, 100)}}, 18, 84.75, 15.25, 100},
    };
    for (const auto& c : cases) {
        // Names the row in each failure message, since all rows share the checks below.
        SCOPED_TRACE(c.name);
        const TvaRapport r = construireRapportTva({tvaOp(c.lines, c.totals)});
        ASSERT_EQ(r.lignes.size(), 1);
        expectAmounts(r.lignes.first(), c.remise, c.ht, c.tva, c.ttc);
    }
}

TEST(TvaReport, DiscountIsSharedPerCurrencyAndLinesOfNoAmountAreLeftOut)
{
    // "Gratuit" has no price and "Zéro" no quantity, so both drop out and three lines remain.
    const QVariantList lines{tvaLine("A", 60, 1, std::nullopt), tvaLine("Gratuit", 0, 3, 16),
                             tvaLine("B", 40, 1, std::nullopt), tvaLine("Zéro", 12, 0, 16),
                             tvaLine("C", 1000, 1, 16, "CDF")};
    // The USD gross is 60 + 40 = 100, so its discount of 10 splits into 6 and 4. In CDF the single
    // line takes all 100, and 16 % of the 900 left is 144.
    const QVariantMap totals{{"USD", tvaStored(100, 10, 0, 90)}, {"CDF", tvaStored(1000, 100, 144, 1044)}};
    const TvaRapport r = construireRapportTva({tvaOp(lines, totals, "invoice")});
    ASSERT_EQ(r.lignes.size(), 3);
    EXPECT_EQ(r.lignes[0].produit, "A");
    expectAmounts(r.lignes[0], 6, 54, 0, 54);
    expectAmounts(r.lignes[1], 4, 36, 0, 36);
    // The CDF share uses the CDF gross only.
    expectAmounts(r.lignes[2], 100, 900, 144, 1044);
    // Currencies come in the order they are first met; sorted by name, CDF would lead.
    EXPECT_EQ(r.totaux.keys(), (QList<QString>{"USD", "CDF"}));
    EXPECT_EQ(r.totaux.value("USD"), (TvaTotal{"USD", 90, 0, 90}));
    EXPECT_EQ(r.totaux.value("CDF"), (TvaTotal{"CDF", 900, 144, 1044}));
}

TEST(TvaReport, LinesAreSortedByDateAndCarryTheOperationsDetails)
{
    // The builder covers only lines, totals, kind and date, so the remaining details are set on
    // the operation afterwards.
    FieldOperation later = tvaOp({tvaLine("Tard", 10, 1, 16, "CDF")}, {}, "sale", kTvaDay.addDays(2));
    later.phone = "+243 81";
    // A blank contact name is passed over and the phone number stands as the client.
    later.contactName = "  ";
    FieldOperation earlier = tvaOp({tvaLine("Tôt", 10, 1, std::nullopt)}, {}, "invoice", kTvaDay);
    // The company wins over the contact name set next to it, and loses its spaces.
    earlier.client.entreprise = " Acme ";
    earlier.contactName = "Jean";
    earlier.invoiceNumber = "F-12";
    earlier.userName = "Agent";
    earlier.cashEnteredByName = " Caissier ";
    FieldOperation middle = tvaOp({tvaLine("Milieu", 10, 1, 0)}, {}, "sale", kTvaDay.addDays(1));
    middle.contactName = " Marie ";

    // Handed over out of order on purpose, the latest first.
    const TvaRapport r = construireRapportTva({later, earlier, middle});
    ASSERT_EQ(r.lignes.size(), 3);
    const TvaLigne& first = r.lignes[0];
    EXPECT_EQ(first.produit, "Tôt");
    EXPECT_EQ(first.client, "Acme");
    EXPECT_EQ(first.facture, "F-12");
    EXPECT_EQ(first.operateur, "Agent");
    EXPECT_EQ(first.validePar, "Caissier");
    EXPECT_EQ(first.date, kTvaDay);
    EXPECT_EQ(first.qte, 1);
    EXPECT_DOUBLE_EQ(first.pu, 10);
    EXPECT_DOUBLE_EQ(first.prixAchat, 1.5);
    EXPECT_DOUBLE_EQ(first.taux, 0);
    EXPECT_EQ(r.lignes[1].client, "Marie");
    EXPECT_EQ(r.lignes[2].client, "+243 81");
    EXPECT_DOUBLE_EQ(r.lignes[2].taux, 16);
    // Currencies in the order of the sorted lines.
    EXPECT_EQ(r.totaux.keys(), (QList<QString>{"USD", "CDF"}));
}

TEST(TvaReport, TotalWithTaxComesFromTheRoundedTotals)
{
    // At 100 % inside a price of 0.01, HT and VAT both round up to 0.01.
    const QVariantList lines{tvaLine("Mini", 0.01, 1, 100), tvaLine("Mini", 0.01, 1, 100)};
    // Each half of 0.01 is 0.005 and rounds up to 0.01, while the line keeps its 0.01 with tax.
    // The total with tax is then 0.02 + 0.02 = 0.04, not the 0.02 that the lines' own amounts
    // would add up to.
    const TvaRapport r = construireRapportTva({tvaOp(lines, {{"USD", tvaStored(0.02, 0, 0.01, 0.02)}})});
    ASSERT_EQ(r.lignes.size(), 2);
    expectAmounts(r.lignes[0], 0, 0.01, 0.01, 0.01);
    EXPECT_EQ(r.totaux.value("USD"), (TvaTotal{"USD", 0.02, 0.02, 0.04}));
}

TEST(TvaReport, RateChargedInGlobalModeReachesTheReport)
{
    // The line is recorded with the rate charged, though the workspace is
    // not in "produit" mode, and read back from the stored document.
    InvoiceSettings settings;
    settings.tvaEnabled = true;
    settings.tvaPercent = 16;
    OperationLine line;
    line.name = "Service";
    line.pv = 100;
    // No product rate is given, so the workspace's 16 is the rate charged and is kept on the line.
    line.tvaPercent = tauxTvaFacture(settings, std::nullopt);
    // Currency and quantity stay at the line's defaults; the results below show them to be USD and
    // 1.
    const QList<LigneTaxable> taxable{{line.devise, line.pv * double(line.qte), line.tvaPercent.value_or(0)}};
    const TotauxParDevise totals = calculerTotaux(taxable, RemiseType::aucune, settings.tvaIncluse, 0);

    // The totals are written per currency, the shape in which the report looks them up.
    QVariantMap totalsMap;
    for (const QString& devise : totals.keys())
        totalsMap.insert(devise, totals.value(devise).toMap());
    // The line goes through its map and back, so a rate that was not written would be missing from
    // the report.
    const FieldOperation op = FieldOperation::fromMap(
        "op", {{"kind", "sale"}, {"lines", QVariantList{line.toMap()}}, {"totalsDetail", totalsMap}});
    const TvaRapport r = construireRapportTva({op});
    ASSERT_EQ(r.lignes.size(), 1);
    EXPECT_DOUBLE_EQ(r.lignes.first().taux, 16);
    expectAmounts(r.lignes.first(), 0, 100, 16, 116);
    EXPECT_EQ(r.totaux.value("USD"), (TvaTotal{"USD", 100, 16, 116}));
}
