/*
 * Pins the exact text produced for amounts, unit prices, printable strings, dates and times. Most
 * checks run over a table of inputs with their expected strings, and where the input is streamed
 * into the check it names the failing row. Cases that a table of UTF-8 literals cannot express,
 * NaN and half a surrogate pair, stand after the loops.
 */
#include "common/documents/document_text.h"
#include "common/models/montant_texte.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zerya::documents;

namespace {

// Groups are counted from the units, with no space after the sign: -999999 gives "-999 999", not
// "- 999 999". An empty currency must leave no trailing space either.
TEST(DocumentText, MoneyGroupsThousandsAndShowsCentsOnlyWhenThereAreSome)
{
    const struct {
        double amount;
        const char* currency;
        const char* expected;
    } cases[] = {
        {1500, "USD", "1 500 USD"},
        {1234567.5, "USD", "1 234 567,50 USD"},
        {0.5, "CDF", "0,50 CDF"},
        {-2500, "USD", "-2 500 USD"},
        {12.999, "USD", "13 USD"}, // whole once rounded to the cent
        {100, "USD", "100 USD"},
        {0, "USD", "0 USD"},
        {999, "USD", "999 USD"},
        {1000, "USD", "1 000 USD"},
        {-0.5, "USD", "-0,50 USD"},
        {-999999, "USD", "-999 999 USD"},
        {1000, "", "1 000"},
        {123456789.01, "FC", "123 456 789,01 FC"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zerya::models::montantTexte(c.amount, QString::fromUtf8(c.currency)), QString::fromUtf8(c.expected)) << c.amount;
    // No digits are defined for NaN, so only the currency suffix is pinned.
    EXPECT_TRUE(zerya::models::montantTexte(std::numeric_limits<double>::quiet_NaN(), QStringLiteral("USD")).endsWith(" USD"));
}

TEST(DocumentText, UnitPricesKeepTheDigitsBeyondTheCent)
{
    const struct {
        double price;
        const char* expected;
    } cases[] = {
        {0.125, "0,125 USD"},       {1250.0625, "1 250,0625 USD"}, {12.5, "12,50 USD"}, {3, "3 USD"},
        {0.1234, "0,1234 USD"},     {2.1, "2,10 USD"},             {-0.125, "-0,125 USD"},
        {1000000.001, "1 000 000,001 USD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zerya::models::prixUnitaireTexte(c.price, QStringLiteral("USD")), QString::fromUtf8(c.expected)) << c.price;
}

// One character may become several, as the euro sign becomes "EUR". One without a mapping leaves
// no placeholder, so a text made only of those comes back empty.
TEST(DocumentText, PrintableKeepsLatin1AndMapsOrDropsTheRest)
{
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"L\u2019atelier \u2013 Kin\xF0\x9F\x98\x80", "L'atelier - Kin"},
        {"12\u00A0500\u202F\u20AC", "12 500 EUR"},
        {"\u00E7a \u00E9t\u00E9 20\u00B0 \u00B7 ok", "\u00E7a \u00E9t\u00E9 20\u00B0 \u00B7 ok"},
        {"\u201CPrix\u201D \u201Eb\u201D \u2032 \u2033", "\"Prix\" \"b\" ' \""},
        {"\u2014\u2012\u2212\u2022\u2026", "----..."},
        {"a\u2192b\u2190c \u2713\u2714\u2717", "a->b<-c vvx"},
        {"\u4E2D\u6587\xF0\x9F\x8E\x89\u0416", ""},
        {"\u2009x", " x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(printable(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;

    // A lone surrogate is a code point of its own, above U+00FF: dropped.
    const QString lone = QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b");
    // Built from a QChar because decoding valid UTF-8 cannot yield half a pair.
    EXPECT_EQ(printable(lone), QStringLiteral("ab"));
}

// Seconds are cut, not rounded: 23:59:59 stays "23h59" on the same day. 5 March would show a swap
// of day and month.
TEST(DocumentText, DatesAndTimesUseTwoDigitFields)
{
    const struct {
        QDateTime at;
        const char* date;
        const char* time;
    } cases[] = {
        {QDateTime(QDate(2025, 3, 5), QTime(9, 5)), "05/03/2025", "09h05"},
        {QDateTime(QDate(2026, 1, 1), QTime(0, 0)), "01/01/2026", "00h00"},
        {QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)), "31/12/2024", "23h59"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dateFr(c.at), QString::fromUtf8(c.date));
        EXPECT_EQ(timeText(c.at), QString::fromUtf8(c.time));
    }
}

} // namespace
