/*
 * Checks how a stored document becomes a monthly revenue report, and what is then worked out from
 * its series. Reading goes through the fromMap functions, which take absent values as defaults,
 * cut decimals off whole-number fields and throw FormatError when a field holds the wrong kind of
 * value. The later tests build small reports through the same reading and ask for the current
 * month, the previous one, the percentage changes, the years and the months of one year. The two
 * helpers share nothing, so the tests can run in any order.
 */
#include "clientbase/models/rapport_mrr.h"

#include "common/models/record_reading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using zerya::models::AbonnementsEtat;
using zerya::models::ConversionAnnee;
using zerya::models::ConversionReport;
using zerya::models::FormatError;
using zerya::models::MrrMonth;
using zerya::models::MrrReport;

namespace {

QVariantMap mois(qint64 year, qint64 month, double mrr, qint64 clients)
{
    return {{"year", year}, {"month", month}, {"mrr", mrr}, {"clients", clients}};
}

// Goes through fromMap rather than filling the fields, so the month tests also depend on
// moisCourant being read into year and month.
MrrReport rapport(qint64 year, qint64 month, const QVariantList& serie)
{
    const QVariantMap courant{{"year", year}, {"month", month}};
    return MrrReport::fromMap(QVariantMap{{"moisCourant", courant}, {"serie", serie}});
}

} // namespace

TEST(MrrReportFromMap, NoDocumentGivesTheEmptyReport)
{
    // The default month is 1, not 0, while the default year is 0. With an empty series there is no
    // current month to find, so both changes are none rather than 0.
    const MrrReport r = MrrReport::fromMap(std::nullopt);
    EXPECT_EQ(r, MrrReport());
    EXPECT_TRUE(r.serie.isEmpty());
    EXPECT_EQ(r.year, 0);
    EXPECT_EQ(r.month, 1);
    EXPECT_EQ(r.abonnements, AbonnementsEtat());
    EXPECT_EQ(r.conversion, ConversionReport());
    EXPECT_FALSE(r.at);
    EXPECT_FALSE(r.moisCourant());
    EXPECT_FALSE(r.moisPrecedent());
    EXPECT_FALSE(r.deltaPct());
    EXPECT_FALSE(r.deltaClientsPct());
    EXPECT_TRUE(r.annees().isEmpty());
}

TEST(MrrReportFromMap, ReadsAFullDocument)
{
    // Given in UTC so that the time zone check at the end can tell a converted moment from one
    // passed through as it came.
    const QDateTime at(QDate(2025, 3, 5), QTime(7, 5), Qt::UTC);
    const QVariantMap doc{
        {"moisCourant", QVariantMap{{"year", 2025}, {"month", 3.0}}},
        {"serie", QVariantList{mois(2025, 3, 500.0, 6), 42, QVariantMap{{"year", 2025}, {"month", 4}, {"futur", true}}}},
        {"paiements", 17.9},
        {"abonnements", QVariantMap{{"comptes", 40}, {"actifs", 12}, {"actifsDosra", 10}, {"montantDosra", 1200},
                                    {"sansMontant", 2}, {"horsDosra", 2}, {"horsDosraMontant", 30.5}}},
        {"conversion", QVariantMap{{"total", 9}, {"convertis", 4}}},
        {"erreurDosra", "délai dépassé"},
        {"at", at},
    };
    // Whole and decimal numbers are both accepted: month 3.0 reads as 3, and paiements 17.9 loses
    // its fraction and reads as 17, not 18.
    const MrrReport r = MrrReport::fromMap(doc);
    ASSERT_EQ(r.serie.size(), 2); // the number in the series is dropped
    EXPECT_EQ(r.serie[0], (MrrMonth{2025, 3, 500.0, 6, false}));
    // The entry has no mrr and no clients. Both read as zero and the month is kept.
    EXPECT_EQ(r.serie[1], (MrrMonth{2025, 4, 0.0, 0, true}));
    EXPECT_EQ(r.paiements, 17);
    EXPECT_EQ(r.year, 2025);
    EXPECT_EQ(r.month, 3);
    EXPECT_EQ(r.abonnements, (AbonnementsEtat{12, 1200.0, 2}));
    EXPECT_EQ(r.conversion.total, 9);
    EXPECT_EQ(r.conversion.convertis, 4);
    ASSERT_TRUE(r.at);
    EXPECT_EQ(*r.at, at);
    // Two QDateTime values are equal when they name the same instant, whatever their zones, so the
    // conversion to local time needs a check of its own.
    EXPECT_EQ(r.at->timeSpec(), Qt::LocalTime);
}

TEST(MrrReportFromMap, CurrentMonthDefaultsKeyByKey)
{
    struct Case {
        QVariantMap doc;
        qint64 year;
        qint64 month;
    };
    // A missing year gives 0 and a missing month gives 1, each without touching the other.
    // Decimals are cut: 2024.9 stays in 2024 and 11.2 is November.
    const Case cases[] = {
        {{}, 0, 1},
        {{{"moisCourant", QVariantMap{{"year", 2024}}}}, 2024, 1},
        {{{"moisCourant", QVariantMap{{"month", 7}}}}, 0, 7},
        {{{"moisCourant", QVariantMap{{"year", 2024.9}, {"month", 11.2}}}}, 2024, 11},
    };
    for (const Case& c : cases) {
        const MrrReport r = MrrReport::fromMap(c.doc);
        EXPECT_EQ(r.year, c.year) << c.doc.keys().join(',').toStdString();
        EXPECT_EQ(r.month, c.month);
    }
    // January of year 0: no month of an ordinary series is current.
    const MrrReport sansCourant = MrrReport::fromMap(QVariantMap{{"serie", QVariantList{mois(2025, 1, 10, 1)}}});
    EXPECT_FALSE(sansCourant.moisCourant());
}

TEST(MrrMonthFromMap, ReadsNumbersOfEitherKindAndOnlyTheBooleanTrue)
{
    struct Case {
        QVariantMap data;
        MrrMonth month;
    };
    // Cutting goes towards zero, so 3.7 clients read as 3 and -2.9 as -2, not -3. The flag futur
    // is stricter than the numbers: the text "true" and the number 1 both leave it false, without
    // an error.
    const Case cases[] = {
        {{}, {0, 0, 0.0, 0, false}},
        {{{"year", 2025}, {"month", 2}, {"mrr", 1200}, {"clients", 3.7}}, {2025, 2, 1200.0, 3, false}},
        {{{"mrr", 99.5}, {"clients", -2.9}}, {0, 0, 99.5, -2, false}},
        {{{"futur", true}}, {0, 0, 0.0, 0, true}},
        {{{"futur", "true"}}, {0, 0, 0.0, 0, false}},
        {{{"futur", 1}}, {0, 0, 0.0, 0, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MrrMonth::fromMap(c.data), c.month) << c.data.keys().join(',').toStdString();
}

TEST(MrrReportFromMap, AValueOfTheWrongKindFailsTheWholeReading)
{
    // A document that reads well by itself, so that a throw below comes from the one value put
    // into it.
    const QVariantMap bons{{"moisCourant", QVariantMap{{"year", 2025}, {"month", 1}}}};
    struct Case {
        const char* key;
        QVariant value;
    };
    // The error may sit at the top, in a nested map or deep under a year of parAnnee, and the
    // whole reading still throws. An entry of the series that is a map with a bad field throws
    // too, unlike an entry that is no map, such as the 42 above, which is dropped. For the date,
    // neither ISO text nor a bare number of milliseconds is taken.
    const Case cases[] = {
        {"paiements", "12"},
        {"serie", 3},
        {"serie", QVariantMap{}},
        {"moisCourant", QVariantList{}},
        {"moisCourant", QVariantMap{{"year", "2025"}}},
        {"abonnements", QVariantList{}},
        {"abonnements", QVariantMap{{"comptes", "4"}}},
        {"abonnements", QVariantMap{{"horsDosraMontant", true}}},
        {"abonnements", QVariantMap{{"actifs", "4"}}},
        {"conversion", "x"},
        {"conversion", QVariantMap{{"parAnnee", QVariantList{}}}},
        {"conversion", QVariantMap{{"total", "9"}}},
        {"conversion", QVariantMap{{"parAnnee", QVariantMap{{"2024", QVariantMap{{"crees", "3"}}}}}}},
        {"serie", QVariantList{QVariantMap{{"mrr", "100"}}}},
        {"serie", QVariantList{QVariantMap{{"clients", QVariantList{}}}}},
        {"erreurDosra", 5},
        {"at", "2025-03-05T07:05:00Z"},
        {"at", 1741158300000LL},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so values do not pile up. Inserting under moisCourant
        // replaces the good value.
        QVariantMap doc = bons;
        doc.insert(QString::fromUtf8(c.key), c.value);
        EXPECT_THROW(MrrReport::fromMap(doc), FormatError) << c.key;
    }
}

TEST(MrrReportFromMap, NullValuesAndACloudTimestampMapReadAsUsual)
{
    // QVariant::fromValue(nullptr) is a valid variant holding null, while QVariant() is invalid.
    // Both read as if the key were absent instead of throwing as a wrong kind.
    const QVariantMap doc{
        {"paiements", QVariant::fromValue(nullptr)},
        {"serie", QVariant()},
        {"erreurDosra", ""},
        {"at", QVariantMap{{"seconds", 1741158300LL}, {"nanoseconds", 0}}},
    };
    const MrrReport r = MrrReport::fromMap(doc);
    EXPECT_EQ(r.paiements, 0);
    EXPECT_TRUE(r.serie.isEmpty());
    ASSERT_TRUE(r.at);
    // 1741158300 seconds is 2025-03-05 07:05 UTC. The same moment as text or as bare milliseconds
    // is refused in the test above.
    EXPECT_EQ(r.at->toSecsSinceEpoch(), 1741158300LL);
}

TEST(ConversionReportFromMap, KeepsNumericYearsWithMapsOldestFirst)
{
    // Keys that are not whole numbers ("abc", "2019.5") and a year whose value is no map are left
    // out without an error. A wrong kind inside a year's map would throw instead.
    const QVariantMap data{
        {"parAnnee", QVariantMap{{"2025", QVariantMap{{"crees", 10}, {"convertis", 4.8}}},
                                 {"2023", QVariantMap{{"crees", 3}}},
                                 {"abc", QVariantMap{{"crees", 99}}},
                                 {"2024", "pas une table"},
                                 {"2019.5", QVariantMap{{"crees", 1}}}}},
        {"total", 13},
        {"convertis", 4},
    };
    const ConversionReport c = ConversionReport::fromMap(data);
    // Missing convertis gives 0 for 2023, and 4.8 is cut to 4 for 2025.
    const QList<ConversionAnnee> attendu{{2023, 3, 0}, {2025, 10, 4}};
    EXPECT_EQ(c.parAnnee, attendu);
    EXPECT_EQ(c.total, 13);
    EXPECT_EQ(c.convertis, 4);
    EXPECT_EQ(ConversionReport::fromMap(std::nullopt), ConversionReport());
}

TEST(MrrReportMonths, CurrentAndPreviousMonthAndTheirChanges)
{
    constexpr double aucun = std::numeric_limits<double>::quiet_NaN(); // stands for none
    struct Case {
        const char* name;
        qint64 year;
        qint64 month;
        QVariantList serie;
        double delta;
        double deltaClients;
    };
    // The change is (current - previous) / previous in percent: 400 to 500 is +25, 8 to 6 clients
    // is -25. A missing current month counts as zero, hence -100, but a previous month that is
    // missing, zero or negative gives none. With doubled months the first of each counts: 100
    // against 400 is -75, where the last ones, 500 against 50, would give +900.
    const Case cases[] = {
        {"rise", 2025, 3, {mois(2025, 2, 400.0, 8), mois(2025, 3, 500.0, 6)}, 25.0, -25.0},
        {"january after december", 2025, 1, {mois(2024, 12, 400.0, 8), mois(2025, 1, 500.0, 10)}, 25.0, 25.0},
        {"previous at zero", 2025, 3, {mois(2025, 2, 0.0, 0), mois(2025, 3, 500.0, 6)}, aucun, aucun},
        {"previous negative", 2025, 3, {mois(2025, 2, -5.0, -1), mois(2025, 3, 500.0, 6)}, aucun, aucun},
        {"current missing", 2025, 3, {mois(2025, 2, 400.0, 8)}, -100.0, -100.0},
        {"previous missing", 2025, 3, {mois(2025, 3, 500.0, 6)}, aucun, aucun},
        {"same month twice: the first", 2025, 3,
         {mois(2025, 2, 400.0, 8), mois(2025, 3, 100.0, 2), mois(2025, 2, 50.0, 1), mois(2025, 3, 500.0, 6)},
         -75.0, -75.0},
        {"a year apart is not the previous month", 2025, 3, {mois(2024, 2, 400.0, 8), mois(2025, 3, 500.0, 6)},
         aucun, aucun},
    };
    // NaN equals nothing, itself included, so "none" has to be tested with isnan before any
    // comparison. Other values may differ by less than 1e-9 for rounding.
    const auto same = [](const std::optional<double>& got, double want) {
        return std::isnan(want) ? !got.has_value() : (got.has_value() && std::abs(*got - want) < 1e-9);
    };
    for (const Case& c : cases) {
        const MrrReport r = rapport(c.year, c.month, c.serie);
        // The -1e300 shows up just in the failure message, where it marks a change that came back
        // as none.
        EXPECT_TRUE(same(r.deltaPct(), c.delta)) << c.name << ": " << r.deltaPct().value_or(-1e300);
        EXPECT_TRUE(same(r.deltaClientsPct(), c.deltaClients))
            << c.name << ": " << r.deltaClientsPct().value_or(-1e300);
    }

    // January looks back to month 12 of the year before. The series is given newest first, so the
    // months must be found by year and month, not by their place.
    const MrrReport janvier = rapport(2025, 1, {mois(2025, 1, 1.0, 1), mois(2024, 12, 400.0, 8)});
    ASSERT_TRUE(janvier.moisPrecedent());
    EXPECT_EQ(*janvier.moisPrecedent(), (MrrMonth{2024, 12, 400.0, 8, false}));
    ASSERT_TRUE(janvier.moisCourant());
    EXPECT_EQ(janvier.moisCourant()->mrr, 1.0);

    const MrrReport double_ = rapport(2025, 3, {mois(2025, 3, 100.0, 2), mois(2025, 3, 500.0, 6)});
    ASSERT_TRUE(double_.moisCourant());
    EXPECT_EQ(double_.moisCourant()->mrr, 100.0);
}

TEST(MrrReportMonths, YearsAndTheMonthsOfAYear)
{
    const MrrReport r = rapport(2025, 3,
                                {mois(2025, 1, 1, 1), mois(2023, 5, 2, 1), mois(2025, 2, 3, 1), mois(2024, 7, 4, 1),
                                 mois(2025, 1, 5, 1)});
    // Years come out sorted and without repeats, although the series starts with 2025 and names it
    // three times.
    EXPECT_EQ(r.annees(), (QList<qint64>{2023, 2024, 2025}));
    const QList<MrrMonth> de2025 = r.moisDe(2025);
    ASSERT_EQ(de2025.size(), 3);
    EXPECT_EQ(de2025[0].mrr, 1.0);
    EXPECT_EQ(de2025[1].mrr, 3.0);
    EXPECT_EQ(de2025[2].mrr, 5.0); // duplicates stay, in series order
    EXPECT_TRUE(r.moisDe(2022).isEmpty());
}
