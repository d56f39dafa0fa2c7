/*
 * Covers the small rules behind editing automations: switching an opening day, splitting typed
 * keywords and deciding whether a keyword rule may be saved. The functions take plain values and
 * return a result, so the tests are tables of inputs and outcomes with no shared state.
 */
#include "automations/models/automation_edits.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zerya::models;

namespace {

TEST(AutomationEditsTest, DayChipsFillAnEmptyListKeepItSortedAndEmptyItAgain)
{
    struct Case {
        const char* name;
        QList<int> days;
        int day;
        bool selected;
        QList<int> expected;
    };
    // An empty list means all seven days, so taking day 3 off has to write out the other six.
    // Removing the last remaining day gives an empty list again, which then reads as every day.
    // {5, 1} plus 3 shows that the result is sorted even when the input is not.
    const Case cases[] = {
        {"every day, Wednesday off", {}, 3, false, {1, 2, 4, 5, 6, 7}},
        {"every day, reselect", {}, 5, true, {1, 2, 3, 4, 5, 6, 7}},
        {"only remaining day off", {4}, 4, false, {}},
        {"added in order", {5, 1}, 3, true, {1, 3, 5}},
        {"already present", {2, 6}, 6, true, {2, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<int> got = toggleOpeningDay(c.days, c.day, c.selected);
        // As vectors: Qt 6.4 compares two empty lists by a memcmp of a null pointer.
        EXPECT_EQ(std::vector<int>(got.begin(), got.end()), std::vector<int>(c.expected.begin(), c.expected.end()));
    }
}

TEST(AutomationEditsTest, KeywordsAreSplitOnCommasTrimmedAndBlanksDropped)
{
    // Inner spaces survive, as in "paiement en ligne"; the doubled comma, the lone spaces and the
    // trailing comma add no entry.
    EXPECT_EQ(splitKeywords(QStringLiteral(" facture ,, solde,  , paiement en ligne,")),
              (QStringList{"facture", "solde", "paiement en ligne"}));
    EXPECT_TRUE(splitKeywords(QStringLiteral(" , ,")).isEmpty());
}

TEST(AutomationEditsTest, ARuleNeedsAKeywordAndAReplyOrAStage)
{
    AutoMessageContent text;
    text.text = QStringLiteral("Votre solde");
    // Has a text, yet is no valid reply: a message with buttons needs at least one title that is
    // not blank.
    AutoMessageContent blankButtons;
    blankButtons.kind = AutoMessageKind::Buttons;
    blankButtons.text = QStringLiteral("Choisissez");
    blankButtons.buttons = {QStringLiteral("  "), QString()};
    struct Case {
        const char* name;
        QStringList keywords;
        AutoMessageContent reply;
        QString stage;
        bool accepted;
    };
    // A keyword is required in all cases, then either a usable reply or a stage. The last row has
    // both of these and is still refused for want of a keyword.
    const Case cases[] = {
        {"reply only", {"facture"}, text, {}, true},
        {"stage only", {"facture"}, {}, QStringLiteral("Client"), true},
        {"next stage only", {"facture"}, {}, QStringLiteral("__next__"), true},
        {"nothing to do", {"facture"}, {}, {}, false},
        {"buttons without titles", {"facture"}, blankButtons, {}, false},
        {"no keyword", {}, text, QStringLiteral("Client"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keywordRuleAcceptable(c.keywords, c.reply, c.stage), c.accepted);
    }
}

} // namespace
