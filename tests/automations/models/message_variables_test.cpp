/*
 * Tests the variables of automatic messages: filling them in, choosing the greeting by hour,
 * building the preview values and inserting a variable into a text being edited. Rendering also
 * tidies the spaces and punctuation that an empty value leaves behind. The tests that depend on
 * the hour install a virtual clock.
 */
#include "automations/models/message_variables.h"

#include "base/clock.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::MessageVariables;
using models::VariableValues;

namespace {

// The client is present but empty, which is how an unknown client is passed to render.
const VariableValues kMorningNoClient{{"salutation", "Bonjour"}, {"agent", "Mme Mabéla"}, {"entreprise", "Brevlo"},
                                      {"client", ""}};

TEST(MessageVariablesTest, RenderFillsAndTidies)
{
    const VariableValues luano{{"client", "Luano"}};
    // Names match in any case, but unknown ones and "{nom }" with its space stay as typed. When an
    // empty value leaves ", votre commande" at the start of a line, the comma goes too. Runs of
    // blanks shrink to one space, whereas a single tab between words and an empty line are kept.
    const struct {
        QString text;
        VariableValues values;
        QString expected;
    } cases[] = {
        {"", kMorningNoClient, ""},
        {"{salutation} {client}, je suis {agent}.", kMorningNoClient, "Bonjour, je suis Mme Mabéla."},
        {"{CLIENT} et {Client}", luano, "Luano et Luano"},
        {"Voir {produit} et {nom }", luano, "Voir {produit} et {nom }"},
        // a name missing from the map disappears like an empty one
        {"{agent} ici", luano, "ici"},
        {"{client}, votre commande\n{client}; ok", kMorningNoClient, "votre commande\nok"},
        {"Ligne un  \n\n  a\t\tb , c .\n\t: fin", {}, "Ligne un\n\na b, c.\nfin"},
        {"a\tb", {}, "a\tb"},
        {"  \n{entreprise}  \n", kMorningNoClient, "Brevlo"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageVariables::render(c.text, c.values), c.expected) << c.text.toStdString();
}

TEST(MessageVariablesTest, SalutationFollowsTheLocalHour)
{
    // Each limit is tested from both sides: noon starts the afternoon and 18:00 the evening. After
    // midnight the greeting is the morning one again.
    const struct {
        QTime at;
        QString expected;
    } cases[] = {
        {QTime(11, 59), "Bonjour"},        {QTime(12, 0), "Bon après-midi"}, {QTime(17, 59), "Bon après-midi"},
        {QTime(18, 0), "Bonsoir"},         {QTime(0, 30), "Bonjour"},        {QTime(23, 59), "Bonsoir"},
    };
    VirtualClock clock;
    const ScopedClock scoped(clock);
    for (const auto& c : cases) {
        clock.setNow(QDateTime(QDate(2026, 3, 2), c.at, Qt::LocalTime).toUTC());
        EXPECT_EQ(MessageVariables::salutationNow(), c.expected) << c.at.toString().toStdString();
    }
}

TEST(MessageVariablesTest, PreviewValuesCarryTheSampleClient)
{
    VirtualClock clock;
    const ScopedClock scoped(clock);
    clock.setNow(QDateTime(QDate(2026, 3, 2), QTime(18, 30), Qt::LocalTime).toUTC());
    const VariableValues expected{{"salutation", "Bonsoir"}, {"agent", " M. Obi "}, {"entreprise", ""},
                                  {"client", "Luano"}};
    // The agent keeps its spaces and the empty company stays empty: this function neither trims
    // nor puts in samples.
    EXPECT_EQ(MessageVariables::previewValues(" M. Obi ", true, ""), expected);
    EXPECT_EQ(MessageVariables::previewValues("a", false, "b").value("client"), "");
}

TEST(MessageVariablesTest, InsertAtSelectionOrAtTheEnd)
{
    // A negative start or end means no known selection, so the variable goes to the end, after a
    // space unless the text is empty or already ends with one: 7 + 1 + 7 puts the cursor at 15.
    // Otherwise the selection is replaced, its bounds put in order and cut to the length. For
    // "Oui" with 2 to 40 the end becomes 3, and the cursor lands at 2 + 7 = 9.
    const struct {
        QString text;
        int start, end;
        QString expected;
        int cursor;
    } cases[] = {
        // never had focus
        {"Bonjour", -1, -1, "Bonjour {agent}", 15},
        {"Bonjour ", -1, -1, "Bonjour {agent}", 15},
        {"", -1, -1, "{agent}", 7},
        {"Bonjour", 3, -1, "Bonjour {agent}", 15},
        // plain cursor
        {"Bonjour", 0, 0, "{agent}Bonjour", 7},
        {"Bonjour", 7, 7, "Bonjour{agent}", 14},
        // two words selected, either direction
        {"Je suis Paul Ndala, merci", 8, 18, "Je suis {agent}, merci", 15},
        {"Je suis Paul Ndala, merci", 18, 8, "Je suis {agent}, merci", 15},
        // a selection past the end stays inside the text
        {"Oui", 2, 40, "Ou{agent}", 9},
    };
    for (const auto& c : cases) {
        const auto result = MessageVariables::insert(c.text, c.start, c.end, "{agent}");
        EXPECT_EQ(result.text, c.expected) << c.text.toStdString() << " " << c.start << ":" << c.end;
        EXPECT_EQ(result.cursor, c.cursor) << c.text.toStdString() << " " << c.start << ":" << c.end;
        // The result also describes the edit itself: replacing the range from "from" to "to" with
        // "inserted" must rebuild the text. An added space therefore has to be part of "inserted".
        EXPECT_EQ(c.text.left(result.from) + result.inserted + c.text.mid(result.to), result.text);
    }
}

} // namespace
