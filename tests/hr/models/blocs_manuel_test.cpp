/*
 * Checks the parsing of an article's body at three levels: one line as a numbered sub-point, a
 * whole body as a list of blocks, and the bullet lines of a table as a grid. Blocks keep a table's
 * lines uncut; the grid is a separate step.
 */
#include "hr/models/blocs_manuel.h"
#include "tests/hr/manual/manuel_printers.h"

#include <gtest/gtest.h>

using namespace zerya::models;

TEST(BlocsManuel, CutsSubPointHeadings)
{
    // A number needs at least two parts, then a separator and a title. The title ends at a full
    // stop when a blank and a capital follow, so "Retards. Tout" is cut and "Retards. tout" is
    // not; Œ does not count as such a capital.
    const struct {
        QString ligne;
        std::optional<SousPoint> point;
    } cas[] = {
        {"Article 2.1 – Retards. Tout retard est noté.", SousPoint{"2.1", "Retards.", "Tout retard est noté."}},
        {"  Article 3.2: Congés  ", SousPoint{"3.2", "Congés", ""}},
        {"1.2.3.4 – Repos", SousPoint{"1.2.3.4", "Repos", ""}},
        {"3.10.2\u00A0— Absences", SousPoint{"3.10.2", "Absences", ""}},
        {"2.1 - Retards. Écrit le jour même", SousPoint{"2.1", "Retards.", "Écrit le jour même"}},
        {"2.1 - Retards.Tout retard", SousPoint{"2.1", "Retards.Tout retard", ""}},
        {"2.1 - Retards. tout retard", SousPoint{"2.1", "Retards. tout retard", ""}},
        {"2.1 - Retards. Œuvre commune", SousPoint{"2.1", "Retards. Œuvre commune", ""}},
        {"3 - Congés", std::nullopt},
        {"1234.5 - Congés", std::nullopt},
        {"article 2.1 - Congés", std::nullopt},
        {"2.1 Congés", std::nullopt},
        {"2.1 - ", std::nullopt},
    };
    for (const auto& c : cas)
        EXPECT_EQ(couperSousPoint(c.ligne), c.point) << c.ligne.toStdString();
}

TEST(BlocsManuel, SplitsABodyIntoParagraphsSubPointsAndTables)
{
    const auto paragraphe = [](const char* texte) { return BlocManuel{QString::fromUtf8(texte), {}, {}}; };
    const auto tableau = [](QStringList lignes) { return BlocManuel{{}, lignes, {}}; };
    const struct {
        const char* cas;
        QString corps;
        QList<BlocManuel> blocs;
    } cas[] = {
        {"a blank line does not end a table",
         "Préambule\n• A : 1\n\n  •A : 2  \nFin",
         {paragraphe("Préambule"), tableau({"A : 1", "A : 2"}), paragraphe("Fin")}},
        {"sub-point, then a table closing the body",
         "2.1 - Retards. Tout retard est noté.\n3.2 : Congés\n•\n• x",
         {BlocManuel{"Tout retard est noté.", {}, "2.1 - Retards."}, BlocManuel{"", {}, "3.2 - Congés"},
          tableau({"", "x"})}},
        {"text lines stay apart", "\u00A0\uFEFFun\r\ndeux", {paragraphe("un"), paragraphe("deux")}},
        {"blank", " \n\t\n", {}},
    };
    // A heading with nothing after it gives a block with an empty text, not an absent one, and its
    // separator is rewritten: "3.2 : Congés" becomes "3.2 - Congés".
    for (const auto& c : cas)
        EXPECT_EQ(blocsDuCorps(c.corps), c.blocs) << c.cas;
}

TEST(BlocsManuel, ReadsTableLinesIntoAGrid)
{
    const struct {
        const char* cas;
        QStringList lignes;
        TableauManuel grille;
    } cas[] = {
        {"a key introduced late", {"A : 1", "A : 2 — B : 3"}, {{"A", "B"}, {{"1", ""}, {"2", "3"}}}},
        {"a repeated key keeps its place and its last value",
         {"A : 1 — B : 2 — A : 3"},
         {{"A", "B"}, {{"3", "2"}}}},
        {"a value may hold colons", {"Heure : 8 : 30"}, {{"Heure"}, {{"8 : 30"}}}},
        {"a piece starting with its colon turns the table to pairs",
         {"A : 1", "B : 2 —  : 3"},
         {{}, {{"A : 1", ""}, {"B : 2 —  : 3", ""}}}},
        {"an arrow at the start splits nothing", {"→ x", "a→b→c"}, {{}, {{"→ x", ""}, {"a", "b→c"}}}},
        {"no line", {}, {}},
    };
    // Keys become columns in order of first appearance, and a line that lacks one gets an empty
    // cell, as "A : 1" does once B appears. If a piece has no key, the whole table falls back to
    // rows of two cells without headers.
    for (const auto& c : cas)
        EXPECT_EQ(grilleDuTableau(c.lignes), c.grille) << c.cas;
}
