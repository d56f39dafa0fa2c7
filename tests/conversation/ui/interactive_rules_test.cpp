/*
 * Checks the composer's rules as plain functions, without a widget or a cloud. One table covers
 * how many options each kind takes, how long a title may be and which options go when the kind
 * changes. The other follows typed text through sendOf(), which gives either the cleaned content
 * to send or nothing.
 */
#include "conversation/ui/interactive_rules.h"

#include <gtest/gtest.h>

using namespace zerya;
namespace interactive = zerya::ui::interactive;
using interactive::TypedOption;

TEST(InteractiveRules, LimitsByKind)
{
    struct Case {
        QString kind;
        int count;
        int max;
        int title;
        bool canAdd;
        QList<int> dropped; // when the kind becomes this one with `count` options
    };
    // The dropped indexes run from the last down, so removing them in that order never shifts one
    // still to be removed. Five options switched to buttons, which take three, give 4 then 3.
    const Case cases[] = {
        {"button", 2, 3, 20, true, {}},
        {"button", 3, 3, 20, false, {}},
        {"button", 5, 3, 20, false, {4, 3}}, // last first
        {"button", 10, 3, 20, false, {9, 8, 7, 6, 5, 4, 3}},
        {"list", 5, 10, 24, true, {}},
        {"list", 9, 10, 24, true, {}},
        {"list", 10, 10, 24, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.toStdString() + " " + std::to_string(c.count));
        EXPECT_EQ(interactive::maxOptions(c.kind), c.max);
        EXPECT_EQ(interactive::titleLength(c.kind), c.title);
        EXPECT_EQ(interactive::canAddOption(c.kind, c.count), c.canAdd);
        EXPECT_EQ(interactive::droppedOnKindChange(c.kind, c.count), c.dropped);
    }
    // The rule looks at the count before the removal, so 1 is refused and 2 leaves one.
    EXPECT_FALSE(interactive::canRemoveOption(1)) << "at least one option remains";
    EXPECT_TRUE(interactive::canRemoveOption(2));
}

TEST(InteractiveRules, WhatGoesToTheController)
{
    struct Case {
        const char* name;
        QString kind;
        QString message;
        QString label;
        QList<TypedOption> typed;
        bool sends;
        QString body;
        QString buttonLabel;
        QStringList titles;
        QList<std::optional<QString>> descriptions;
    };
    // Stands for an option without any description, as for buttons, where typed descriptions are
    // ignored. A list row left blank gives an empty string instead, and the comparison keeps the
    // two apart.
    const std::optional<QString> none;
    // In the first case the middle title is only spaces, so " Oui " and "Non" become the two
    // options "Oui" and "Non", in that order. The last two cases send nothing, one for want of a
    // message and the other for want of a title, and leave their expected content empty.
    const Case cases[] = {
        {"blank button titles are skipped, order kept",
         "button",
         "  Bonjour  ",
         "Voir les options",
         {{" Oui ", "ignorée"}, {"   ", ""}, {"Non", ""}},
         true,
         "Bonjour",
         "Voir les options",
         {"Oui", "Non"},
         {none, none}},
        {"list descriptions trimmed, possibly empty",
         "list",
         "Menu",
         " Voir ",
         {{"A", " un "}, {"B", ""}},
         true,
         "Menu",
         "Voir",
         {"A", "B"},
         {QString("un"), QString("")}},
        {"a described list row without title is not sent",
         "list",
         "Menu",
         "Voir",
         {{"", "seule description"}, {"C", ""}},
         true,
         "Menu",
         "Voir",
         {"C"},
         {QString("")}},
        {"a blank menu label becomes Choisir", "list", "Menu", "   ", {{"A", ""}}, true, "Menu", "Choisir", {"A"}, {QString("")}},
        {"the label is computed for buttons too", "button", "Hi", "", {{"A", ""}}, true, "Hi", "Choisir", {"A"}, {none}},
        {"a message of spaces sends nothing", "button", "   \n ", "", {{"A", ""}}, false, {}, {}, {}, {}},
        {"all options blank sends nothing", "list", "Menu", "", {{" ", "x"}, {"", ""}}, false, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto send = interactive::sendOf(c.kind, c.message, c.label, c.typed);
        // Stops the test on a mismatch, because the lines below read the content and need it to
        // exist. Cases that rightly send nothing go on to the next one.
        ASSERT_EQ(send.has_value(), c.sends);
        if (!send)
            continue;
        EXPECT_EQ(send->kind, c.kind);
        EXPECT_EQ(send->body, c.body);
        EXPECT_EQ(send->buttonLabel, c.buttonLabel);
        QStringList titles;
        QList<std::optional<QString>> descriptions;
        for (const auto& o : send->options) {
            titles << o.title;
            descriptions << o.description;
        }
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(descriptions, c.descriptions);
    }
}
