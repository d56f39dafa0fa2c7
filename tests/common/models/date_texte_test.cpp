/*
 * Checks the functions that turn a moment into display text, for numeric forms and for a long form
 * with a French month. One table feeds the same moment to each numeric function and compares the
 * result with a fixed text, then with what Qt's own date patterns give for valid moments. The long
 * form has its own test, since it takes a date alone.
 */
#include "common/models/date_texte.h"

#include <gtest/gtest.h>

using namespace zerya::models;

namespace {

// Every screen and document writes a moment with these: two-digit fields,
// from the value as given (no change of zone), nothing for an invalid one.
TEST(DateTexte, EachFormFromTheValuesOwnFields)
{
    // 23:59:59 must stay 23:59, as seconds are dropped and not rounded. The UTC midnight row would
    // show another hour, or even another day, on most machines if a function converted to local
    // time. The invalid moment must give empty texts.
    const struct {
        QDateTime at;
        const char* date;
        const char* dayMonth;
        const char* time;
        const char* timeH;
        const char* dateTime;
        const char* dateAtTime;
        const char* dayMonthTime;
        const char* dayMonthAtTime;
        const char* dateTimeH;
        const char* dateAtTimeColon;
    } cases[] = {
        {QDateTime(QDate(2025, 3, 5), QTime(9, 5)), "05/03/2025", "05/03", "09:05", "09h05", "05/03/2025 09:05",
         "05/03/2025 à 09h05", "05/03 09:05", "05/03 à 09:05", "05/03/2025 09h05", "05/03/2025 à 09:05"},
        {QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)), "31/12/2024", "31/12", "23:59", "23h59",
         "31/12/2024 23:59", "31/12/2024 à 23h59", "31/12 23:59", "31/12 à 23:59", "31/12/2024 23h59",
         "31/12/2024 à 23:59"},
        {QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC), "01/01/2026", "01/01", "00:00", "00h00",
         "01/01/2026 00:00", "01/01/2026 à 00h00", "01/01 00:00", "01/01 à 00:00", "01/01/2026 00h00",
         "01/01/2026 à 00:00"},
        {QDateTime(), "", "", "", "", "", "", "", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dateTexte(c.at), QString::fromUtf8(c.date));
        // The date of an invalid moment is an invalid date, so the last row also checks that this
        // overload returns an empty text.
        EXPECT_EQ(dateTexte(c.at.date()), QString::fromUtf8(c.date));
        EXPECT_EQ(jourMoisTexte(c.at), QString::fromUtf8(c.dayMonth));
        EXPECT_EQ(jourMoisTexte(c.at.date()), QString::fromUtf8(c.dayMonth));
        EXPECT_EQ(heureTexte(c.at), QString::fromUtf8(c.time));
        EXPECT_EQ(heureHTexte(c.at), QString::fromUtf8(c.timeH));
        EXPECT_EQ(dateHeureTexte(c.at), QString::fromUtf8(c.dateTime));
        EXPECT_EQ(dateAHeureTexte(c.at), QString::fromUtf8(c.dateAtTime));
        EXPECT_EQ(jourMoisHeureTexte(c.at), QString::fromUtf8(c.dayMonthTime));
        EXPECT_EQ(jourMoisAHeureTexte(c.at), QString::fromUtf8(c.dayMonthAtTime));
        EXPECT_EQ(dateHeureHTexte(c.at), QString::fromUtf8(c.dateTimeH));
        EXPECT_EQ(dateAHeureDeuxPointsTexte(c.at), QString::fromUtf8(c.dateAtTimeColon));
        // The texts Qt's own patterns gave before, where they were used.
        if (c.at.isValid()) {
            // The quotes make the h between hour and minute plain text; unquoted, Qt would read it
            // as another hour field.
            const std::pair<QString, const char*> patterns[] = {
                {dateTexte(c.at), "dd/MM/yyyy"},
                {jourMoisTexte(c.at), "dd/MM"},
                {heureTexte(c.at), "HH:mm"},
                {dateHeureTexte(c.at), "dd/MM/yyyy HH:mm"},
                {dateAHeureTexte(c.at), "dd/MM/yyyy 'à' HH'h'mm"},
                {jourMoisHeureTexte(c.at), "dd/MM HH:mm"},
                {jourMoisAHeureTexte(c.at), "dd/MM 'à' HH:mm"},
                {dateHeureHTexte(c.at), "dd/MM/yyyy HH'h'mm"},
                {dateAHeureDeuxPointsTexte(c.at), "dd/MM/yyyy 'à' HH:mm"},
            };
            // The patterns hold an accented letter stored as UTF-8 bytes, hence fromUtf8 before Qt
            // reads them.
            for (const auto& [texte, pattern] : patterns)
                EXPECT_EQ(texte, c.at.toString(QString::fromUtf8(pattern))) << pattern;
        }
    }
}

TEST(DateTexte, TheLongDayNamesItsMonthInFrench)
{
    // The day has no leading zero here, unlike the numeric forms, and a shortened month keeps its
    // dot.
    EXPECT_EQ(jourLongTexte(QDate(2025, 3, 5)), QStringLiteral("5 mars 2025"));
    EXPECT_EQ(jourLongTexte(QDate(2026, 1, 12)), QStringLiteral("12 janv. 2026"));
    EXPECT_EQ(jourLongTexte(QDate()), QString());
}

} // namespace
