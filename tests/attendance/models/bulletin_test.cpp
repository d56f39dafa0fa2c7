/*
 * Checks how a stored pay slip is read into Bulletin and LigneBulletin. Missing and null values
 * take defaults, while a value of the wrong kind makes the whole reading throw FormatError. The
 * tests also cover the exchange flags and the short texts a line gives for its percentage and for
 * the amount first entered.
 */
#include "attendance/models/bulletin.h"

#include "common/models/record_reading.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::Bulletin;
using models::LigneBulletin;

namespace {

// A null as a stored record holds it: a valid QVariant whose content is null, unlike QVariant(),
// which stands for no value at all.
const QVariant kBulletinNull = QVariant::fromValue(nullptr);

} // namespace

TEST(BulletinTest, AnEmptySlipReadsEveryDefault)
{
    // The same expectations run for a map without keys and for one whose keys are present but
    // null; both must read as a blank slip.
    for (const QVariantMap& stored :
         {QVariantMap(), QVariantMap{{"devise", kBulletinNull}, {"base", kBulletinNull}, {"remuneration", kBulletinNull},
                                     {"retenues", kBulletinNull}, {"change", kBulletinNull}, {"net", kBulletinNull}}}) {
        const Bulletin b = Bulletin::fromMap(stored);
        EXPECT_EQ(b, Bulletin());
        EXPECT_EQ(b.devise, "USD");
        EXPECT_EQ(b.base + b.baseGains + b.baseRetenues + b.totalRemuneration + b.totalRetenues + b.resteAPayer
                      + b.reportAvance,
                  0);
        EXPECT_TRUE(b.remuneration.isEmpty() && b.retenues.isEmpty());
        EXPECT_FALSE(b.applique);
        EXPECT_EQ(b.taux, 0);
        EXPECT_EQ(b.formule, "diviser");
        EXPECT_FALSE(b.multiplie());
    }
}

TEST(BulletinTest, ReadsASlipKeepingTheOrderOfItsLines)
{
    // Whole and fractional numbers are mixed, since both are accepted for an amount. The figures
    // agree with each other: 202500 less 6037.5 is the net of 196462.5, and less the advance of
    // 10000 that leaves 186462.5.
    const QVariantMap stored{
        {"devise", "CDF"},
        {"base", 150000},
        {"baseGains", 150000},
        {"baseRetenues", 172500.5},
        {"remuneration",
         QVariantList{QVariantMap{{"id", "r2"}, {"nom", "Transport"}, {"montant", 22500}, {"pourcentage", 15}},
                      QVariantMap{{"nom", "Logement"}, {"montant", 30000}, {"montantSaisi", 12.75},
                                  {"deviseSaisie", "USD"}}}},
        {"totalRemuneration", 202500},
        {"retenues", QVariantList{QVariantMap{{"nom", "INSS"}, {"montant", 6037.5}, {"pourcentage", 3.5}}}},
        {"totalRetenues", 6037.5},
        {"resteAPayer", 186462.5},
        {"reportAvance", 0},
        {"tauxHoraire", 852.27},
        {"retardMin", 35},
        {"net", 196462.5},
        {"avances", 10000},
        {"change", QVariantMap{{"applique", true}, {"taux", 2850}, {"formule", "multiplier"}}},
    };
    const Bulletin b = Bulletin::fromMap(stored);
    EXPECT_EQ(b.devise, "CDF");
    EXPECT_EQ(b.base, 150000.0);
    EXPECT_EQ(b.baseRetenues, 172500.5);
    ASSERT_EQ(b.remuneration.size(), 2);
    // The line's "id" is not kept. A line without an entered amount reads 0 and an empty currency.
    EXPECT_EQ(b.remuneration[0], (LigneBulletin{"Transport", 22500, 15.0, 0, ""}));
    // A missing percentage stays nullopt instead of becoming 0, because the two are shown
    // differently.
    EXPECT_EQ(b.remuneration[1], (LigneBulletin{"Logement", 30000, std::nullopt, 12.75, "USD"}));
    ASSERT_EQ(b.retenues.size(), 1);
    EXPECT_EQ(b.retenues[0].nom, "INSS");
    EXPECT_EQ(b.totalRemuneration, 202500.0);
    EXPECT_EQ(b.totalRetenues, 6037.5);
    EXPECT_EQ(b.resteAPayer, 186462.5);
    EXPECT_TRUE(b.applique);
    EXPECT_EQ(b.taux, 2850.0);
    EXPECT_TRUE(b.multiplie());
    // The slip can also be read from a whole result, where it sits under "bulletin"; a null
    // "situation" beside it does no harm.
    EXPECT_EQ(Bulletin::fromResultat({{"bulletin", stored}, {"situation", kBulletinNull}}), b);
}

TEST(BulletinTest, TheExchangeIsAppliedOnlyForTrueAndMultipliedOnlyForMultiplier)
{
    // Both values are compared strictly: the text "true" and the number 1 do not apply the
    // exchange, and "Multiplier" with a capital does not multiply.
    const struct {
        QVariant applique;
        QVariant formule;
        bool attenduApplique;
        bool attenduMultiplie;
    } cas[] = {
        {true, "multiplier", true, true},       {"true", "Multiplier", false, false}, {1, "", false, false},
        {false, "diviser", false, false},       {QVariant(), "autre", false, false},
    };
    for (const auto& c : cas) {
        QVariantMap change{{"formule", c.formule}};
        // An invalid QVariant here means that the key is left out of the map, which tests the
        // missing flag.
        if (c.applique.isValid())
            change.insert("applique", c.applique);
        const Bulletin b = Bulletin::fromMap({{"change", change}});
        EXPECT_EQ(b.applique, c.attenduApplique) << c.applique.toString().toStdString();
        EXPECT_EQ(b.multiplie(), c.attenduMultiplie) << c.formule.toString().toStdString();
    }
}

TEST(BulletinTest, LineTexts)
{
    // A percentage of 0 is printed, but a missing or null one gives no text. At most two decimals
    // are kept, with a point, so 33.333 becomes "33.33 %". The origin needs both a currency and an
    // amount other than 0.
    const struct {
        QVariantMap ligne;
        const char* pct;
        const char* origine;
    } cas[] = {
        {{}, "", ""},
        {{{"pourcentage", 0}}, "0 %", ""},
        {{{"pourcentage", 12.5}}, "12.5 %", ""},
        {{{"pourcentage", 10}}, "10 %", ""},
        {{{"pourcentage", 33.333}}, "33.33 %", ""},
        {{{"pourcentage", kBulletinNull}}, "", ""},
        {{{"montantSaisi", 2500}, {"deviseSaisie", "CDF"}}, "", "2500 CDF"},
        {{{"montantSaisi", 12.75}, {"deviseSaisie", "USD"}}, "", "12.75 USD"},
        {{{"montantSaisi", 0}, {"deviseSaisie", "CDF"}}, "", ""},
        {{{"deviseSaisie", "CDF"}}, "", ""},
        {{{"montantSaisi", 2500}}, "", ""},
    };
    for (const auto& c : cas) {
        const LigneBulletin l = LigneBulletin::fromMap(c.ligne);
        EXPECT_EQ(l.pct(), QString::fromUtf8(c.pct));
        EXPECT_EQ(l.origine(), QString::fromUtf8(c.origine));
    }
}

TEST(BulletinTest, AValueOfTheWrongKindFailsTheWholeReading)
{
    // A well-formed line, placed before a bad one below to show that one bad entry rejects the
    // list however good the others are.
    const QVariantList uneLigne{QVariantMap{{"nom", "Prime"}, {"montant", 10}}};
    // Nothing is converted: "150000" is not taken as a number, nor true as 1. The rule reaches
    // down into the lines and the exchange. Each map has a single key, which the failure message
    // prints.
    const QVariantMap cas[] = {
        {{"base", "150000"}},
        {{"resteAPayer", true}},
        {{"devise", 840}},
        {{"tauxHoraire", "852"}},
        {{"net", false}},
        {{"remuneration", QVariantMap()}},
        {{"retenues", "aucune"}},
        {{"remuneration", QVariantList{uneLigne.first(), "pas une table"}}},
        {{"retenues", QVariantList{QVariantMap{{"montant", "10"}}}}},
        {{"retenues", QVariantList{QVariantMap{{"pourcentage", true}}}}},
        {{"remuneration", QVariantList{QVariantMap{{"nom", 3}}}}},
        {{"change", "oui"}},
        {{"change", QVariantMap{{"taux", "2850"}}}},
    };
    for (const QVariantMap& stored : cas)
        EXPECT_THROW(Bulletin::fromMap(stored), models::FormatError) << stored.firstKey().toStdString();
    // Unlike the fields of a slip, the slip itself has no default: a result where it is missing,
    // null or a list is an error.
    for (const QVariantMap& resultat : {QVariantMap(), QVariantMap{{"bulletin", kBulletinNull}},
                                        QVariantMap{{"bulletin", QVariantList()}}})
        EXPECT_THROW(Bulletin::fromResultat(resultat), models::FormatError);
}
