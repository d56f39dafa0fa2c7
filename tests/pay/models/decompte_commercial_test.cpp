/*
 * Checks how a commercial agent's pay statement is read from a loosely typed QVariantMap and what
 * is worked out from it afterwards. fromMap fills a DecompteCommercial, giving defaults to absent
 * keys and throwing FormatError on values of the wrong kind. The derived sums then rest on two
 * maps of the same type: du is keyed by currency, paye by pay item and currency joined with a bar.
 * payeParDevise folds the second onto the keys of the first, reste takes one from the other, and
 * solde holds when reste is empty.
 */
#include "pay/models/decompte_commercial.h"

#include "common/models/record_reading.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::DecompteCommercial;
using models::MontantsParDevise;
using models::PerformanceCommercial;
using models::ResultatDecomptes;
using models::ResultatPerformances;

namespace {

// Inserts in the order given, which matters because the container keeps insertion order, as the
// payment test below relies on.
MontantsParDevise decompteMontantsDe(std::initializer_list<std::pair<QString, double>> montants)
{
    MontantsParDevise out;
    for (const auto& [devise, montant] : montants)
        out.insert(devise, montant);
    return out;
}

// The two lists take different keys: du a bare currency such as "USD", paye an item and a currency
// such as "fixe|USD".
DecompteCommercial decompteAvec(std::initializer_list<std::pair<QString, double>> du,
                                std::initializer_list<std::pair<QString, double>> paye)
{
    DecompteCommercial d;
    d.du = decompteMontantsDe(du);
    d.paye = decompteMontantsDe(paye);
    return d;
}

} // namespace

TEST(DecompteCommercialTest, AStatementWithOnlyItsAgentReadsEveryDefault)
{
    const DecompteCommercial d = DecompteCommercial::fromMap({{"uid", "u1"}, {"nom", "Awa"}});
    EXPECT_EQ(d.uid, "u1");
    EXPECT_EQ(d.nom, "Awa");
    // One sum stands for six counters; it is enough here because no input could give one of them a
    // negative value to cancel another.
    EXPECT_EQ(d.jours + d.visites + d.demos + d.ventes + d.fixeObjectif + d.fixeFait, 0);
    EXPECT_EQ(d.transportTotal + d.transportPlafond + d.fixeMontant + d.commissionTotal, 0);
    EXPECT_EQ(d.transportDevise, "CDF");
    EXPECT_EQ(d.fixeDevise, "USD");
    EXPECT_EQ(d.commissionDevise, "USD");
    EXPECT_EQ(d.transportCondition, "aucune");
    EXPECT_EQ(d.fixeCondition, "aucune");
    EXPECT_EQ(d.transportIndicateur, "visites");
    EXPECT_EQ(d.sourceObjectifs, "commercial");
    EXPECT_EQ(d.calendrier, "defaut");
    EXPECT_TRUE(d.transportDetail.isEmpty() && d.commissionDetail.isEmpty());
    EXPECT_TRUE(d.du.isEmpty() && d.paye.isEmpty() && d.encaisse.isEmpty());
    // With nothing due there is nothing left to pay, so an empty statement counts as settled.
    EXPECT_TRUE(d.reste().isEmpty());
    EXPECT_TRUE(d.solde());
}

TEST(DecompteCommercialTest, ReadsAFullStatement)
{
    // Whole numbers, decimals and nulls are mixed on purpose: a numeric field has to accept an int
    // as well as a double.
    const QVariantMap stored{
        {"uid", "u1"},
        {"jours", 22},
        {"compteurs", QVariantMap{{"visites", 140}, {"demos", 12.0}, {"ventes", 7.9}}},
        {"transport",
         QVariantMap{{"total", 45000.0}, {"devise", "CDF"}, {"montantJour", 2500}, {"plafond", 55000},
                     {"condition", "total"}, {"indicateur", "demos"}, {"deborde", "true"},
                     {"detail", QVariantList{QVariantMap{{"jour", "2026-03-02"}, {"fait", 6}, {"objectif", 13},
                                                         {"du", 1153.85}}}}}},
        {"fixes", QVariantList{QVariantMap{{"montant", 100.1}, {"devise", "USD"}, {"plafond", 200}, {"fait", 3},
                                           {"condition", "moitie"}, {"objectif", 10}},
                               QVariantMap{{"montant", 50.2}, {"devise", "EUR"}, {"plafond", 80}, {"fait", 2},
                                           {"objectif", 99}}}},
        {"encaisse", QVariantMap{{"USD", 1200.0}, {"CDF", QVariant::fromValue(nullptr)}}},
        {"paye", QVariantMap{{"fixe|USD", 100}, {"transport|CDF", QVariant::fromValue(nullptr)}}},
        {"commission", QVariantMap{{"total", 14}, {"devise", "USD"},
                                   {"detail", QVariantList{QVariantMap{{"montant", 14}, {"nom", "Filtre"},
                                                                       {"unites", 7}}}}}},
        {"du", QVariantMap{{"USD", 164.3}}},
        {"objectifs", QVariantMap{{"visitesJour", 13}, {"demosSemaine", 5}, {"ventesMois", 10}}},
        {"sourceObjectifs", "cibles"},
        {"calendrier", "agent"},
    };
    const DecompteCommercial d = DecompteCommercial::fromMap(stored);
    EXPECT_EQ(d.jours, 22);
    EXPECT_EQ(d.demos, 12);
    EXPECT_EQ(d.ventes, 7); // truncated
    EXPECT_EQ(d.transportMontantJour, 2500.0);
    EXPECT_EQ(d.transportCondition, "total");
    EXPECT_EQ(d.transportIndicateur, "demos");
    // The stored flag is the text "true", not the boolean, so it reads as false without an error.
    EXPECT_FALSE(d.transportDeborde);
    ASSERT_EQ(d.transportDetail.size(), 1);
    // The amount is the day's 2500 in proportion to the visits done, 2500 × 6 / 13 = 1153.85;
    // reading carries the stored figure over as it is.
    EXPECT_EQ(d.transportDetail.front(), (models::JourneeTransport{"2026-03-02", 6, 13, 1153.85}));
    // Both fixed salaries add up; the first tells the currency, condition and target.
    EXPECT_DOUBLE_EQ(d.fixeMontant, 150.3);
    // Ceilings and achievements add up too, 200 + 80 and 3 + 2, while the target stays the first
    // entry's 10 and not 10 + 99.
    EXPECT_EQ(d.fixePlafond, 280.0);
    EXPECT_EQ(d.fixeFait, 5);
    EXPECT_EQ(d.fixeDevise, "USD");
    EXPECT_EQ(d.fixeCondition, "moitie");
    EXPECT_EQ(d.fixeObjectif, 10);
    // The fallback of -1 tells a key kept with the value 0 from a key that was dropped: a null
    // amount collected stays in the map as 0.
    EXPECT_EQ(d.encaisse.value("CDF", -1), 0.0);
    EXPECT_EQ(d.payeDe(models::kPosteTransport, "CDF"), 0.0);
    EXPECT_EQ(d.payeDe(models::kPosteFixe, "USD"), 100.0);
    // No commission payment is stored at all, and the answer is the same 0 as for the null
    // transport payment above.
    EXPECT_EQ(d.payeDe(models::kPosteCommission, "USD"), 0.0);
    ASSERT_EQ(d.commissionDetail.size(), 1);
    EXPECT_EQ(d.commissionDetail.front(), (models::CommissionProduit{14, "Filtre", 7}));
    EXPECT_EQ(d.visitesJour, 13);
    EXPECT_EQ(d.ventesMois, 10);
    EXPECT_EQ(d.sourceObjectifs, "cibles");
    EXPECT_EQ(d.calendrier, "agent");
    // 164.3 due less the 100 already paid on the fixed salary leaves 64.3; the null CDF payment
    // adds no currency to the result.
    EXPECT_EQ(d.reste(), decompteMontantsDe({{"USD", 64.3}}));
}

TEST(DecompteCommercialTest, AResultOfTheWrongShapeFailsWhole)
{
    // A null is accepted as 0 in paye and encaisse, but not in du, where it fails the read.
    const QVariant nul = QVariant::fromValue(nullptr);
    // Each entry holds one misplaced value. Numbers written as text are refused, not parsed, and
    // the last entry puts a good agent before a bad one to show that no partial list comes back.
    const QVariantMap cas[] = {
        {{"agents", QVariantMap()}},
        {{"agents", QVariantList{"u1"}}},
        {{"agents", QVariantList{QVariantMap{{"uid", 7}}}}},
        {{"agents", QVariantList{QVariantMap{{"jours", "22"}}}}},
        {{"agents", QVariantList{QVariantMap{{"transport", QVariantList()}}}}},
        {{"agents", QVariantList{QVariantMap{{"fixes", QVariantList{100}}}}}},
        {{"agents", QVariantList{QVariantMap{{"du", QVariantMap{{"USD", nul}}}}}}},
        {{"agents", QVariantList{QVariantMap{{"du", QVariantMap{{"USD", "120"}}}}}}},
        {{"agents", QVariantList{QVariantMap{{"paye", QVariantMap{{"fixe|USD", "100"}}}}}}},
        {{"agents", QVariantList{QVariantMap{{"uid", "u1"}}, QVariantMap{{"nom", false}}}}},
    };
    for (const QVariantMap& result : cas) {
        EXPECT_THROW(ResultatDecomptes::fromMap(result), models::FormatError);
    }
    EXPECT_THROW(ResultatPerformances::fromMap({{"agents", QVariantList{QVariantMap{{"nom", 3}}}}}),
                 models::FormatError);
    EXPECT_THROW(ResultatPerformances::fromMap({{"libelle", 2026}}), models::FormatError);
}

TEST(DecompteCommercialTest, EmptyResultsAndStrictFlags)
{
    EXPECT_EQ(ResultatDecomptes::fromMap({}), ResultatDecomptes());
    EXPECT_EQ(ResultatPerformances::fromMap({}), ResultatPerformances());
    // Flags are the exception to the strict reading: a wrong kind gives false instead of throwing.
    for (const QVariant& v : {QVariant("true"), QVariant(1)}) {
        EXPECT_FALSE(ResultatDecomptes::fromMap({{"partiel", v}}).partiel);
    }
    EXPECT_TRUE(ResultatDecomptes::fromMap({{"partiel", true}}).partiel);

    const ResultatPerformances r = ResultatPerformances::fromMap(
        {{"libelle", "T1 2026"},
         {"agents", QVariantList{QVariantMap{{"uid", "u1"}, {"nom", "Awa"}, {"ventes", 7.9}, {"taux", 83.6},
                                             {"niveau", "atteint"}, {"phrase", "Bien."}},
                                 QVariantMap{{"uid", "u2"}}}}});
    EXPECT_EQ(r.libelle, "T1 2026");
    ASSERT_EQ(r.agents.size(), 2);
    // Decimals are cut, not rounded: 7.9 becomes 7 and 83.6 becomes 83. The name has to be text,
    // as the test above shows, but is not among the values compared.
    EXPECT_EQ(r.agents.at(0), (PerformanceCommercial{"u1", 7, 83, "atteint", "Bien."}));
    // A missing rate stays distinct from a rate of 0, and the level falls back to the code for
    // having no target.
    EXPECT_EQ(r.agents.at(1).taux, std::nullopt);
    EXPECT_EQ(r.agents.at(1).niveau, "sans_objectif");
}

TEST(DecompteCommercialTest, PaymentsAreSummedPerCurrencyInTheOrderTheyFirstAppear)
{
    DecompteCommercial d;
    d.paye.insert("transport|CDF", 45000);
    d.paye.insert("fixe|USD", 100.1);
    d.paye.insert("commission|USD", 0.2);
    d.paye.insert("USD", 10); // a key without a bar is its currency
    // The currency is what follows the last bar, so two bars still give EUR.
    d.paye.insert("a|b|EUR", 5);
    const MontantsParDevise sommes = d.payeParDevise();
    EXPECT_EQ(sommes.keys(), (QList<QString>{"CDF", "USD", "EUR"}));
    // In cents this is 10010 + 20 + 1000 = 11030, hence 110.3 under an exact comparison.
    EXPECT_EQ(sommes.value("USD"), 110.3); // exact: summed in cents
    EXPECT_EQ(sommes.value("CDF"), 45000.0);
    EXPECT_EQ(sommes.value("EUR"), 5.0);
}

TEST(DecompteCommercialTest, WhatIsLeftToPay)
{
    // Amounts are compared in whole cents, so 0.004 rounds to nothing and 0.005 to one cent. An
    // overpaid currency drops out instead of going negative, and a payment in one currency never
    // reduces another: 150 USD paid against 100 leaves the 10 CDF untouched.
    const struct {
        const char* cas;
        DecompteCommercial decompte;
        MontantsParDevise reste;
    } cas[] = {
        {"exemple", decompteAvec({{"USD", 120}, {"CDF", 45000}}, {{"transport|CDF", 45000}, {"fixe|USD", 100}}),
         decompteMontantsDe({{"USD", 20}})},
        {"0.004 ne compte pas", decompteAvec({{"USD", 0.004}}, {}), {}},
        {"0.005 compte", decompteAvec({{"USD", 0.005}}, {}), decompteMontantsDe({{"USD", 0.01}})},
        {"trop payé", decompteAvec({{"USD", 100}, {"CDF", 10}}, {{"fixe|USD", 150}}), decompteMontantsDe({{"CDF", 10}})},
        {"payé hors dû", decompteAvec({{"USD", 50}}, {{"transport|CDF", 9000}}), decompteMontantsDe({{"USD", 50}})},
        {"centimes exacts", decompteAvec({{"USD", 0.3}}, {{"fixe|USD", 0.1}, {"commission|USD", 0.2}}), {}},
        {"rien dû", decompteAvec({}, {{"fixe|USD", 10}}), {}},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(c.decompte.reste(), c.reste) << c.cas;
        // solde is checked against the same expected map, which ties it to reste in each case.
        EXPECT_EQ(c.decompte.solde(), c.reste.isEmpty()) << c.cas;
    }
}
