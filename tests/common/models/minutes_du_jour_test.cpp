/*
 * Pins the conversions between minutes and text: reading a clock time, writing one back, wording a
 * duration and shortening a number. Each test walks a table of inputs and expected results, and
 * the streamed value names the row that failed.
 */
#include "common/models/minutes_du_jour.h"

#include <gtest/gtest.h>

using namespace zerya::models;

TEST(MinutesDuJour, TimeOfDayFromText)
{
    const struct {
        const char* texte;
        std::optional<int> minutes;
    } cas[] = {
        {"8:05", 485}, {"08:05", 485}, {" 23:59 ", 1439}, {"0:00", 0},
        {"24:00", std::nullopt}, {"8h05", std::nullopt}, {"08:60", std::nullopt}, {"008:05", std::nullopt},
        {"8:5", std::nullopt}, {"", std::nullopt},
    };
    // The hour may have one or two digits but the minutes need two; 23:59 gives 23 × 60 + 59 =
    // 1439.
    for (const auto& c : cas)
        EXPECT_EQ(minutesDeHeure(QString::fromLatin1(c.texte)), c.minutes) << c.texte;
}

TEST(MinutesDuJour, TextOfATime)
{
    const struct {
        std::optional<int> minutes;
        const char* texte;
    } cas[] = {
        {485, "08:05"}, {0, "00:00"}, {-75, "-01:15"}, {1500, "25:00"}, {1439, "23:59"}, {-5, "-00:05"},
    };
    // Writing accepts more than reading: 1500 gives 25:00. The streamed *c.minutes needs a value
    // in every row, so nullopt is checked apart.
    for (const auto& c : cas)
        EXPECT_EQ(heureDeMinutes(c.minutes), QString::fromUtf8(c.texte)) << *c.minutes;
    EXPECT_EQ(heureDeMinutes(std::nullopt), QStringLiteral("—"));
}

TEST(MinutesDuJour, DurationInWords)
{
    const struct {
        double minutes;
        const char* texte;
    } cas[] = {
        {45, "45 min"}, {120, "2 h"}, {65, "1 h 05"}, {630, "10 h 30"}, {-30, "30 min"}, {59.6, "1 h"},
        {0.4, "—"}, {0, "—"}, {-0.5, "1 min"}, {95, "1 h 35"},
    };
    // 59.6 is rounded to 60 before the split into hours, hence 1 h.
    for (const auto& c : cas)
        EXPECT_EQ(dureeEnMots(c.minutes), QString::fromUtf8(c.texte)) << c.minutes;
}

TEST(MinutesDuJour, ShortNumberForm)
{
    const struct {
        double valeur;
        const char* texte;
    } cas[] = {
        {2499.999, "2500"}, {0.125, "0.13"}, {2500, "2500"}, {2.5, "2.5"}, {1.0 / 3, "0.33"},
        {-0.125, "-0.13"}, {-0.001, "0"}, {12.5, "12.5"}, {1234567.891, "1234567.89"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(joli(c.valeur), QString::fromLatin1(c.texte)) << c.valeur;
}
