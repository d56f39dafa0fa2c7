/*
 * Pins the folding that lets a search ignore case, accents and punctuation, and the words taken
 * from a typed query. foldText leaves a to z, digits and single spaces; queryWords and queryToken
 * give folded words of at least 2 characters, cut to 14.
 */
#include "common/models/search_folding.h"

#include <gtest/gtest.h>

using namespace zerya::data;

namespace {

struct FoldCase {
    const char* input;
    const char* folded;
};

} // namespace

TEST(SearchFolding, FoldsCaseAccentsAndPunctuation)
{
    // Letters such as œ, æ, ß and ø are not spelled out but act as separators: "cæsar" gives "c
    // sar".
    const FoldCase cases[] = {
        {"", ""},
        {" ,.;!?-'« » ", ""},
        {"Devis Été n°12", "devis ete n 12"},
        {"ÉCOLE Ça", "ecole ca"},
        {"çà ñ ÿ Ý", "ca n y y"},
        {"œuf cæsar straße ø", "uf c sar stra e"},
        {"+243 81.234 56", "243 81 234 56"},
        {"a\t\n  b", "a b"},
        {"prix😀100", "prix 100"}, // one space for the pair of UTF-16 units
        {"Μαρία", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(foldText(QString::fromUtf8(c.input)), QString::fromUtf8(c.folded)) << c.input;
    EXPECT_EQ(foldText(QString()), QString());
}

TEST(SearchFolding, QueryWordsAreDistinctCutAndLongestFirst)
{
    EXPECT_EQ(queryWords(QStringLiteral("Devis Été n°12")), (QStringList{"devis", "ete", "12"}));
    // "Ab" folds to the "ab" already met, "x" is too short, and the 20-letter word is cut after n.
    EXPECT_EQ(queryWords(QStringLiteral("x ab cd Ab abcdefghijklmnopqrst")),
              (QStringList{"abcdefghijklmn", "ab", "cd"}));
    // Two long words cut to the same 14 letters count once.
    EXPECT_EQ(queryWords(QStringLiteral("abcdefghijklmnXX abcdefghijklmnYY")), (QStringList{"abcdefghijklmn"}));
    EXPECT_TRUE(queryWords(QStringLiteral("a b c")).isEmpty());
    EXPECT_TRUE(queryWords(QString()).isEmpty());
}

TEST(SearchFolding, QueryTokenIsTheLongestWordOrTheJoinedAddress)
{
    EXPECT_EQ(queryToken(QStringLiteral("Devis Été n°12")), QStringLiteral("devis"));
    // An address is joined before the cut: "serviceclient" has 13 letters, so one letter of the
    // domain follows.
    EXPECT_EQ(queryToken(QStringLiteral("service.client@boutique.cd")), QStringLiteral("serviceclientb"));
    EXPECT_EQ(queryToken(QStringLiteral("jo@x.fr")), QStringLiteral("joxfr"));
    EXPECT_EQ(queryToken(QStringLiteral("a")), std::nullopt);
    EXPECT_EQ(queryToken(QStringLiteral("@ a")), std::nullopt); // one letter in all: no word either
    EXPECT_EQ(queryToken(QStringLiteral("  ...  ")), std::nullopt);
    EXPECT_EQ(queryToken(QString()), std::nullopt);
}
