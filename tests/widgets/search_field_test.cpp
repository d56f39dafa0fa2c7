/*
 * Checks the two static text functions behind the search field, then the field itself with its
 * input and its clear button. normalise() lowers the case, drops accents and trims the ends, and
 * correspond() uses the same tolerance to look for a query inside a list of texts. The widget
 * tests type and click as a user would and compare what the callback received.
 */
#include "widgets/controls/zerya_search_field.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using zerya::ui::ZeryaSearchField;

namespace {

// Ligatures shrink to one letter, so "ŒUVRE" becomes "ouvre" and "æ" becomes "a". Letters such as
// ß, ø and ł are kept as they are.
TEST(SearchFieldTest, Normalise)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"  Élève ", "eleve"},
        {"ŒUVRE", "ouvre"},
        {"Straße", "straße"},
        {"São Tomé", "sao tome"},
        {"àáâãäå ç èéêë ìíîï ñ òóôõö ùúûü ýÿ œ æ", "aaaaaa c eeee iiii n ooooo uuuu yy o a"},
        {"ÀÇÈÌÑÒÙÝŸÆ", "aceinouyya"},
        {"ø ł", "ø ł"},
        {"bon  jour", "bon  jour"}, // inner spaces stay
        {"\t😀 Émoji\n", "😀 emoji"},  // a surrogate pair is one code point
        {"", ""},
        // Plain ASCII, lowered in one pass: the same result as the others.
        {" \t\r\n\v\fClient 42 AZaz@[`{\x7f\n", "client 42 azaz@[`{\x7f"},
        {"F-0001/ZB", "f-0001/zb"},
        {"   ", ""},
    };
    // The literals are UTF-8 bytes, so they are decoded explicitly on both sides.
    for (const auto& c : cases)
        EXPECT_EQ(ZeryaSearchField::normalise(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// One text that contains the whole query is enough: " kin " is trimmed to "kin" and found in
// "Agence Kinshasa". A blank query matches everything, even an empty list, while a real query
// against an empty list fails. Inner spaces count, so "bon jour" does not match a text with two
// spaces.
TEST(SearchFieldTest, Correspond)
{
    const struct {
        const char* query;
        QStringList texts;
        bool matches;
    } cases[] = {
        {"   ", {}, true},
        {"", {QStringLiteral("x")}, true},
        {"a", {}, false},
        {"ECOLE", {QStringLiteral("Plan"), QStringLiteral("École primaire")}, true},
        {"ECOLE", {QStringLiteral("E cole")}, false},
        {"bon jour", {QStringLiteral("Bon Jour")}, true},
        {"bon jour", {QStringLiteral("Bon  Jour")}, false},
        {"resume", {QStringLiteral("Résumé")}, true},
        {"résumé", {QStringLiteral("RESUME")}, true},
        {" kin ", {QStringLiteral("Formation"), QStringLiteral("Agence Kinshasa")}, true},
        {"zz", {QStringLiteral("Formation"), QStringLiteral("Agence Kinshasa")}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZeryaSearchField::correspond(QString::fromUtf8(c.query), c.texts), c.matches) << c.query;
}

TEST(SearchFieldTest, ReportsEveryChangeAndClearsOnceWithItsCross)
{
    QStringList reported;
    ZeryaSearchField field([&](const QString& t) { reported << t; }, QStringLiteral("Rechercher une devise…"),
                           ZeryaSearchField::standardInsets());
    // The field must be shown for the isVisible() checks on its cross to mean anything.
    field.show();
    auto* input = field.findChild<QLineEdit*>(QStringLiteral("zeryaSearchInput"));
    auto* clear = field.findChild<QToolButton*>(QStringLiteral("zeryaSearchClear"));
    ASSERT_TRUE(input && clear);
    EXPECT_EQ(input->placeholderText(), QStringLiteral("Rechercher une devise…"));
    EXPECT_FALSE(clear->isVisible());

    QTest::keyClicks(input, QStringLiteral("ab"));
    EXPECT_EQ(reported, (QStringList{QStringLiteral("a"), QStringLiteral("ab")}));
    EXPECT_TRUE(clear->isVisible());
    EXPECT_EQ(clear->toolTip(), QStringLiteral("Effacer"));

    // Emptied so that the next comparison counts only what the click reports.
    reported.clear();
    QTest::mouseClick(clear, Qt::LeftButton);
    // A list holding one empty string, not an empty list: the cross must report the cleared text
    // exactly once.
    EXPECT_EQ(reported, QStringList{QString()});
    EXPECT_EQ(field.text(), QString());
    EXPECT_FALSE(clear->isVisible());
}

TEST(SearchFieldTest, InitialValueShowsTheClearButtonFromTheStart)
{
    // No callback is given, and the cross must still appear without any typing.
    ZeryaSearchField field(nullptr, QString(), {}, QStringLiteral("usd"));
    field.show();
    EXPECT_EQ(field.text(), QStringLiteral("usd"));
    EXPECT_TRUE(field.findChild<QToolButton*>(QStringLiteral("zeryaSearchClear"))->isVisible());
}

} // namespace
