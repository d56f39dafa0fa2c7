/*
 * Checks how the time since a moment is put into French words, from minutes up to years. The
 * present is passed in by the caller, so the limits between units can be tested exactly.
 */
#include "clientbase/models/suivi_produit.h"

#include <gtest/gtest.h>

using zerya::models::SuiviProduit;

TEST(SuiviProduitDepuis, ReadsTheElapsedTimeInWords)
{
    const QDateTime now(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC);
    struct Case {
        qint64 secondsAgo;
        const char* text;
    };
    constexpr qint64 min = 60, h = 3600, day = 86400;
    // Values sit on both sides of the limits. Anything under a minute, or in the future, reads as
    // 1 min. 36 h is still one whole day, hence "hier". Months count 30 days: 359 / 30 gives 11,
    // and at 360 days the wording passes to years.
    const Case cases[] = {
        {30, "il y a 1 min"},
        {0, "il y a 1 min"},
        {-3 * h, "il y a 1 min"}, // a moment in the future
        {59 * min, "il y a 59 min"},
        {60 * min, "il y a 1 h"},
        {23 * h, "il y a 23 h"},
        {24 * h, "hier"},
        {36 * h, "hier"},
        {2 * day, "il y a 2 jours"},
        {30 * day, "il y a 30 jours"},
        {31 * day, "il y a 1 mois"},
        {359 * day, "il y a 11 mois"},
        {360 * day, "il y a 1 an(s)"},
        {730 * day, "il y a 2 an(s)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SuiviProduit::depuis(now.addSecs(-c.secondsAgo), now), QString::fromUtf8(c.text)) << c.secondsAgo;
}

TEST(SuiviProduitDepuis, WithoutAMomentTheDateIsUnknown)
{
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_EQ(SuiviProduit::depuis(std::nullopt, now), QStringLiteral("date inconnue"));
    // A null QDateTime inside the optional counts as no moment at all.
    EXPECT_EQ(SuiviProduit::depuis(QDateTime(), now), QStringLiteral("date inconnue"));
}

TEST(SuiviProduitDepuis, ComparesInstantsWhateverTheirZones)
{
    const QDateTime now(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC);
    // The moment is 10:00 UTC, written as 15:00 at +05:00. Comparing the clock readings would put
    // it in the future and give "il y a 1 min".
    const QDateTime at = now.addSecs(-2 * 3600).toOffsetFromUtc(5 * 3600);
    EXPECT_EQ(SuiviProduit::depuis(at, now), QStringLiteral("il y a 2 h"));
}
