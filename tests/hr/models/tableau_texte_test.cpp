/*
 * Checks the path of a table between its grid of cells and the text stored in a manual's body. One
 * way, headers and rows are written as bullet lines; the other way, the body is cut into blocks
 * and the table block is turned back into a grid. Tables pasted from elsewhere are read by a
 * separate function, tested on its own.
 */
#include "hr/models/blocs_manuel.h"
#include "hr/models/tableau_texte.h"
#include "tests/hr/manual/manuel_printers.h"

#include <gtest/gtest.h>

using namespace zerya::models;

namespace {

// A grid and the exact text it must give: one bullet line per row that is kept, with no newline at
// the end.
struct TableauTexteEcrit {
    const char* cas;
    QStringList entetes;
    QList<QStringList> lignes;
    QString texte;
};

} // namespace

TEST(TableauTexte, WritesPairsOrLabelledPiecesOfTheFilledCells)
{
    const QList<QStringList> fautes{{"Retard", "Avertissement"}, {"Absence", ""}};
    // Arrows are used for exactly two columns when both titles are blank; otherwise pieces are
    // joined with dashes, each labelled if its column has a title. Empty cells are left out. The
    // number of headers fixes the width: with two columns, {"1", "2", "3"} loses its 3, and a row
    // filled only beyond them is skipped.
    const TableauTexteEcrit cas[] = {
        {"labelled", {"Faute", "Sanction"}, fautes, "• Faute : Retard — Sanction : Avertissement\n• Faute : Absence"},
        {"pairs", {"", ""}, fautes, "• Retard → Avertissement\n• Absence"},
        {"blank titles are empty", {" ", "\u00A0"}, {{"Retard", "Blâme"}}, "• Retard → Blâme"},
        {"first cell empty", {"Faute", "Sanction"}, {{"", "Blâme"}}, "• Sanction : Blâme"},
        {"one untitled column", {"Faute", ""}, {{"Retard", "Blâme"}}, "• Faute : Retard — Blâme"},
        {"three untitled columns", {"", "", ""}, {{"a", "b", "c"}}, "• a — b — c"},
        {"cells trimmed, short rows padded, extra cells ignored",
         {" A ", "B"},
         {{" x "}, {"1", "2", "3"}},
         "• A : x\n• A : 1 — B : 2"},
        {"blank rows skipped", {"", ""}, {{" ", ""}, {}, {"", "", "hors colonne"}}, ""},
        {"no column", {}, {{"a"}}, ""},
    };
    for (const TableauTexteEcrit& c : cas)
        EXPECT_EQ(ecrireLeTableau(c.entetes, c.lignes), c.texte) << c.cas;
}

TEST(TableauTexte, ReadsWrittenTablesBackThroughTheirBlock)
{
    // Labels let an empty first cell be put back in its column. The text does not keep everything,
    // though: in "Faute : Retard — Blâme" the second piece has no label, so the whole line is read
    // as the first cell of a pair and the headers are lost.
    const struct {
        const char* cas;
        QStringList entetes;
        QList<QStringList> lignes;
        TableauManuel lu;
    } cas[] = {
        {"labelled with a missing first cell",
         {"Faute", "Sanction"},
         {{"Retard", "Avertissement"}, {"", "Blâme"}},
         {{"Faute", "Sanction"}, {{"Retard", "Avertissement"}, {"", "Blâme"}}}},
        {"pairs", {"", ""}, {{"Retard", "Avertissement"}, {"Absence", ""}}, {{}, {{"Retard", "Avertissement"}, {"Absence", ""}}}},
        {"a bare piece turns the table to pairs",
         {"Faute", ""},
         {{"Retard", "Blâme"}},
         {{}, {{"Faute : Retard — Blâme", ""}}}},
        {"three untitled columns", {"", "", ""}, {{"a", "b", "c"}}, {{}, {{"a — b — c", ""}}}},
    };
    for (const auto& c : cas) {
        const QList<BlocManuel> blocs = blocsDuCorps(ecrireLeTableau(c.entetes, c.lignes));
        // Fatal checks, because the lines after them index the first block and dereference its
        // table.
        ASSERT_EQ(blocs.size(), 1) << c.cas;
        ASSERT_TRUE(blocs[0].tableau) << c.cas;
        EXPECT_EQ(grilleDuTableau(*blocs[0].tableau), c.lu) << c.cas;
    }
}

TEST(TableauTexte, ReadsPastedTables)
{
    // `enTete` asks for the first row as titles, but is honoured only when another row remains:
    // "Retard;Blâme" alone stays data under blank titles. Rows drawn with dashes and colons are
    // dropped, and short rows are padded to the widest. Bars, semicolons and tabs separate cells,
    // even differing from line to line, while commas stay in the text.
    const struct {
        const char* cas;
        QString texte;
        bool enTete;
        TableauManuel lu;
    } cas[] = {
        {"drawn with bars", "| Faute | Sanction |\n|---|:---:|\n| Retard | Blâme |", true,
         {{"Faute", "Sanction"}, {{"Retard", "Blâme"}}}},
        {"a single row is data", "Retard;Blâme", true, {{"", ""}, {{"Retard", "Blâme"}}}},
        {"ragged rows padded", "a\tb\tc\r\nd", false, {{"", "", ""}, {{"a", "b", "c"}, {"d", "", ""}}}},
        {"commas do not separate", "Retard, 5 min\tBlâme", false, {{"", ""}, {{"Retard, 5 min", "Blâme"}}}},
        {"rows of empty cells skipped", "a;b\n ; \n\u00A0c\u00A0|d", true, {{"a", "b"}, {{"c", "d"}}}},
        {"nothing but separators", "\n  \n|--|--|\n :-: \r\n", true, {}},
    };
    for (const auto& c : cas)
        EXPECT_EQ(lireUnTableauColle(c.texte, c.enTete), c.lu) << c.cas;
}
