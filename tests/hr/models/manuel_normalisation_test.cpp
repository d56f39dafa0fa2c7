/*
 * Checks the rules that bring the articles of a manual to one canonical form: order, heading,
 * section and body. Each rule is first tried alone on a table of inputs, then `normaliserArticle`
 * applies them together to a whole article. A heading is split into number, suffix and rewritten
 * title, and a number found in it wins over the one supplied by the caller. No-break spaces appear
 * in several inputs because they must count as ordinary spaces.
 */
#include "hr/models/manuel_normalisation.h"
#include "tests/hr/manual/manuel_printers.h"

#include <gtest/gtest.h>

using namespace zerya::models;

namespace {

// Fills the fields that the ordering test varies, and the id by which the result is read; the
// texts stay at their defaults.
ArticleProcedure manuelNormalisationArticle(const char* id, int numero, const char* suffixe, int ordre)
{
    ArticleProcedure a;
    a.id = QString::fromUtf8(id);
    a.numero = numero;
    a.suffixe = QString::fromUtf8(suffixe);
    a.ordre = ordre;
    return a;
}

} // namespace

// Latin suffixes and single letters share one scale, so "bis" and "a" both rank 1 and "Z" ranks
// 26. Case and outer spaces are ignored. A suffix that is not recognised, such as "ab", "é" or
// "septies", ranks 0 like no suffix at all.
TEST(ManuelNormalisation, RanksSuffixes)
{
    const struct {
        QString suffixe;
        int rang;
    } cas[] = {{"", 0},  {"bis", 1}, {" TER ", 2}, {"quater", 3}, {"Quinquies", 4}, {"sexies", 5},
               {"a", 1}, {"Z", 26},  {"ab", 0},    {"é", 0},      {"1", 0},         {"septies", 0}};
    for (const auto& c : cas)
        EXPECT_EQ(rangDuSuffixe(c.suffixe), c.rang) << c.suffixe.toStdString();
}

TEST(ManuelNormalisation, OrdersByNumberSuffixThenStoredOrder)
{
    // Articles numbered zero or below come after the numbered ones, even after 999. For number 4,
    // the bare article comes first (rank 0) despite its order of 7; "a" and "bis" tie at rank 1,
    // so their stored orders, 2 and 9, part them. Among the unnumbered, z3 comes last because "b"
    // ranks 2, although its stored order is 0.
    const QList<ArticleProcedure> articles{
        manuelNormalisationArticle("z3", 0, "b", 0),      manuelNormalisationArticle("n4bis", 4, "bis", 9),
        manuelNormalisationArticle("z1", 0, "", 5),       manuelNormalisationArticle("n999", 999, "", 0),
        manuelNormalisationArticle("n4a", 4, "a", 2),     manuelNormalisationArticle("z2", -1, "", 1),
        manuelNormalisationArticle("n4", 4, "", 7),       manuelNormalisationArticle("n2ter", 2, "ter", 0),
    };
    EXPECT_EQ(ordreDuManuel(articles),
              QStringList({"n2ter", "n4", "n4a", "n4bis", "n999", "z2", "z1", "z3"}));
}

TEST(ManuelNormalisation, GivesHeadingsTheirCanonicalForm)
{
    // `parDefaut` serves when the heading has no number of its own: "Congés payés" becomes article
    // 5 with 5 and stays unnumbered with 0. Leading zeros go, so 007 reads 7. "1.2 Horaires" takes
    // 1 and leaves "2 Horaires" as text. With nothing after the number, "Article 7 Bis" keeps its
    // capital in the title while the suffix is lowercased. A blank heading keeps the default
    // number but gets no title.
    const struct {
        QString titre;
        int parDefaut;
        TitreArticle attendu;
    } cas[] = {
        {"art. 3) horaires", 0, {3, "", "Article 3 — horaires"}},
        {"12 BIS : Congés", 0, {12, "bis", "Article 12 bis — Congés"}},
        {"Article 007 – Objet", 2, {7, "", "Article 7 — Objet"}},
        {" ARTICLE\u00A0 4  a\t—   Repos  du\u202Fdimanche ", 0, {4, "a", "Article 4 a — Repos du dimanche"}},
        {"1.2 Horaires", 9, {1, "", "Article 1 — 2 Horaires"}},
        {"Congés payés", 5, {5, "", "Article 5 — Congés payés"}},
        {"Congés  payés", 0, {0, "", "Congés payés"}},
        {"Article 5", 5, {5, "", "Article 5"}},
        {"Article 7 Bis", 3, {7, "bis", "Article 7 Bis"}},
        {" \u00A0 ", 4, {4, "", ""}},
    };
    for (const auto& c : cas)
        EXPECT_EQ(normaliserTitreArticle(c.titre, c.parDefaut), c.attendu) << c.titre.toStdString();
}

TEST(ManuelNormalisation, JoinsSectionPartsWithADash)
{
    // A hyphen without spaces is ambiguous: it separates after a TITRE numeral ("TITRE 2-Congés")
    // but stays inside a compound word ("Sous-titre"). An en dash separates even without spaces,
    // as does the colon after a TITRE numeral.
    const struct {
        QString section;
        QString attendu;
    } cas[] = {
        {"  TITRE II - Congés ", "TITRE II — Congés"},
        {"TITRE IX :RÉGIME  DISCIPLINAIRE", "TITRE IX — RÉGIME DISCIPLINAIRE"},
        {"TITRE 2-Congés", "TITRE 2 — Congés"},
        {"A\u00A0-\u00A0B", "A — B"},
        {"Sous–titre", "Sous — titre"},
        {"Sous-titre et avant-propos", "Sous-titre et avant-propos"},
        {"TITRE II-Congés", "TITRE II — Congés"},
        {"-Préambule-", " — Préambule — "},
        {"   ", ""},
    };
    for (const auto& c : cas)
        EXPECT_EQ(normaliserSection(c.section), c.attendu) << c.section.toStdString();
}

TEST(ManuelNormalisation, CleansBodies)
{
    // Lines are trimmed and CRLF becomes a plain newline, while spacing inside a line, as around
    // the arrow, is left alone. Sub-point numbers get a dash after a bracket, a colon or a space,
    // but "2.1-Absences" is unchanged. A lone bullet ends up with a space after it, so trimming
    // must not remove that one.
    const struct {
        const char* cas;
        QString texte;
        QString attendu;
    } cas[] = {
        {"blank", " \n\t\r\n", ""},
        {"one blank line kept between lines", "\n\nA\n\n\n\n\nB\n\n", "A\n\nB"},
        {"a line of no-break spaces is blank", "A\r\n \u00A0\r\nB", "A\n\nB"},
        {"trailing and leading spaces", "  texte  \r\n\tsuite\t", "texte\nsuite"},
        {"sub-points", "2.1) Absences\n  2.1 : Absences  \n3.4.1 Absences\n2.1-Absences",
         "2.1 — Absences\n2.1 — Absences\n3.4.1 — Absences\n2.1-Absences"},
        {"bullets", "•\n  •Retard  →  Blâme ", "• \n• Retard  →  Blâme"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(normaliserCorps(c.texte), c.attendu) << c.cas;
}

TEST(ManuelNormalisation, NormalisesAnArticleAgainstTheOtherNumbers)
{
    // The next number is one more than the highest in `existants`, not the first gap: {3, -1, 7,
    // 0} gives 8, and {0} gives 1. An article with a number of its own keeps it whatever the
    // others are. The suffix comes from the heading, so the stored "ter" goes when the heading has
    // none.
    const struct {
        const char* cas;
        int numero;
        QString suffixe;
        QString titre;
        QList<int> existants;
        TitreArticle attendu;
    } cas[] = {
        {"unnumbered takes the next free number", 0, "", "Congés payés", {3, -1, 7, 0}, {8, "", "Article 8 — Congés payés"}},
        {"first of the manual", -2, "", "Objet", {0}, {1, "", "Article 1 — Objet"}},
        {"its own number", 4, "ter", "Sans numéro", {9}, {4, "", "Article 4 — Sans numéro"}},
        {"the heading's number wins", 4, "", "12 bis: Repos", {}, {12, "bis", "Article 12 bis — Repos"}},
    };
    for (const auto& c : cas) {
        ArticleProcedure article;
        article.id = QStringLiteral("a1");
        article.numero = c.numero;
        article.suffixe = c.suffixe;
        article.titre = c.titre;
        article.section = QStringLiteral("TITRE I:Objet");
        article.corps = QStringLiteral("\n2.1) Retards  \n");
        article.texteEnvoi = QStringLiteral("  •x");
        article.reformuleParIA = true;
        article.ordre = 6;

        // Starting from a copy of the input means that the fields not reassigned below, such as
        // the id, `reformuleParIA` and `ordre`, must come through unchanged.
        ArticleProcedure attendu = article;
        attendu.numero = c.attendu.numero;
        attendu.suffixe = c.attendu.suffixe;
        attendu.titre = c.attendu.titre;
        attendu.section = QStringLiteral("TITRE I — Objet");
        attendu.corps = QStringLiteral("2.1 — Retards");
        attendu.texteEnvoi = QStringLiteral("• x");
        EXPECT_EQ(normaliserArticle(article, c.existants), attendu) << c.cas;
    }
}
