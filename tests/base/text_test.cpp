#include "base/text.h"

#include <gtest/gtest.h>

using zerya::anyDigitsOf;
using zerya::asciiDigitsOf;

// The two readings differ only on digits of other scripts: a phone number
// keeps "0" to "9", a search keeps whatever a keyboard typed as digits.
TEST(DigitsOf, AsciiForNumbersAnyScriptForSearches)
{
    struct Case {
        const char* text;
        const char* ascii;
        const char* any;
    } cases[] = {
        {"", "", ""},
        {"+243 81-234 56.78", "243812345678", "243812345678"},
        {"Tél : (081) 234", "081234", "081234"},
        {"٠٨١٢٣", "", "٠٨١٢٣"},          // Arabic-Indic digits
        {"08١٢3", "083", "08١٢3"},         // mixed scripts keep their order
        {"１２３", "", "１２３"},          // full-width digits
        {"x² ½ Ⅻ", "", ""},              // numbers that are not decimal digits
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(asciiDigitsOf(text), QString::fromUtf8(c.ascii)) << c.text;
        EXPECT_EQ(anyDigitsOf(text), QString::fromUtf8(c.any)) << c.text;
    }
}

TEST(SansAccentNiCasse, FoldsFrenchLettersAndCase)
{
    EXPECT_EQ(zerya::sansAccentNiCasse(u"Dépense À l'ÉTRANGER ç Ÿ œ"), QString::fromUtf8("depense a l'etranger c y œ"));
    EXPECT_EQ(zerya::sansAccentNiCasse(u""), QString());
}
