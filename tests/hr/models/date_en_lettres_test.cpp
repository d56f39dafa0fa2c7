/*
 * Checks the French long form of a date for the twelve months, where the first of a month is a
 * plain 1 and days have no leading zero.
 */
#include "hr/models/date_en_lettres.h"

#include <gtest/gtest.h>

using zerya::models::dateEnLettres;

namespace {

TEST(DateEnLettres, DayMonthNameAndYear)
{
    // The first row is a null date, which gives an empty text rather than a made-up day.
    const struct {
        QDateTime at;
        const char* attendu;
    } cases[] = {
        {{}, ""},
        {QDateTime(QDate(2025, 1, 1), QTime(0, 0)), "1 janvier 2025"},
        {QDateTime(QDate(2025, 2, 9), QTime(8, 0)), "9 février 2025"},
        {QDateTime(QDate(2025, 3, 15), QTime(8, 0)), "15 mars 2025"},
        {QDateTime(QDate(2025, 4, 30), QTime(8, 0)), "30 avril 2025"},
        {QDateTime(QDate(2025, 5, 1), QTime(8, 0)), "1 mai 2025"},
        {QDateTime(QDate(2025, 6, 2), QTime(8, 0)), "2 juin 2025"},
        {QDateTime(QDate(2025, 7, 14), QTime(8, 0)), "14 juillet 2025"},
        {QDateTime(QDate(2025, 8, 15), QTime(8, 0)), "15 août 2025"},
        {QDateTime(QDate(2025, 9, 3), QTime(8, 0)), "3 septembre 2025"},
        {QDateTime(QDate(2025, 10, 31), QTime(8, 0)), "31 octobre 2025"},
        {QDateTime(QDate(2025, 11, 11), QTime(8, 0)), "11 novembre 2025"},
        // The value's own fields: 23:30 UTC stays the 31st, not the local next day.
        {QDateTime(QDate(2026, 12, 31), QTime(23, 30), Qt::UTC), "31 décembre 2026"},
    };
    // The expected text is decoded from UTF-8 before comparing, for the accents of février, août
    // and décembre.
    for (const auto& c : cases)
        EXPECT_EQ(dateEnLettres(c.at), QString::fromUtf8(c.attendu)) << c.attendu;
}

} // namespace
