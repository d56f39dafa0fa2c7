#include "common/models/date_texte.h"

#include <gtest/gtest.h>

using namespace zerya::models;

namespace {

// Every screen and document writes a moment with these: two-digit fields,
// from the value as given (no change of zone), nothing for an invalid one.
TEST(DateTexte, EachFormFromTheValuesOwnFields)
{
    const struct {
        QDateTime at;
        const char* date;
        const char* dayMonth;
        const char* time;
        const char* timeH;
        const char* dateTime;
        const char* dateAtTime;
    } cases[] = {
        {QDateTime(QDate(2025, 3, 5), QTime(9, 5)), "05/03/2025", "05/03", "09:05", "09h05", "05/03/2025 09:05",
         "05/03/2025 à 09h05"},
        {QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)), "31/12/2024", "31/12", "23:59", "23h59",
         "31/12/2024 23:59", "31/12/2024 à 23h59"},
        {QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC), "01/01/2026", "01/01", "00:00", "00h00",
         "01/01/2026 00:00", "01/01/2026 à 00h00"},
        {QDateTime(), "", "", "", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dateTexte(c.at), QString::fromUtf8(c.date));
        EXPECT_EQ(dateTexte(c.at.date()), QString::fromUtf8(c.date));
        EXPECT_EQ(jourMoisTexte(c.at), QString::fromUtf8(c.dayMonth));
        EXPECT_EQ(heureTexte(c.at), QString::fromUtf8(c.time));
        EXPECT_EQ(heureHTexte(c.at), QString::fromUtf8(c.timeH));
        EXPECT_EQ(dateHeureTexte(c.at), QString::fromUtf8(c.dateTime));
        EXPECT_EQ(dateAHeureTexte(c.at), QString::fromUtf8(c.dateAtTime));
        // The texts Qt's own patterns gave before, where they were used.
        if (c.at.isValid()) {
            EXPECT_EQ(dateTexte(c.at), c.at.toString(QStringLiteral("dd/MM/yyyy")));
            EXPECT_EQ(dateHeureTexte(c.at), c.at.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
        }
    }
}

TEST(DateTexte, TheLongDayNamesItsMonthInFrench)
{
    EXPECT_EQ(jourLongTexte(QDate(2025, 3, 5)), QStringLiteral("5 mars 2025"));
    EXPECT_EQ(jourLongTexte(QDate(2026, 1, 12)), QStringLiteral("12 janv. 2026"));
    EXPECT_EQ(jourLongTexte(QDate()), QString());
}

} // namespace
