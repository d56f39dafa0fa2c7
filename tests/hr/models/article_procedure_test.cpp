/*
 * Checks an article's reading from a stored map, its copy, and the count of days its sending
 * takes. The expected record for bad input is built by hand from defaults, so a value that is
 * wrongly converted shows as an inequality.
 */
#include "hr/models/article_procedure.h"
#include "tests/hr/manual/manuel_printers.h"

#include <gtest/gtest.h>

using namespace zerya::models;

TEST(ArticleProcedure, ReadsItsDocumentWithDefaults)
{
    const ArticleProcedure lu = ArticleProcedure::fromMap(
        "a1", {{"titre", "Article 2 — Retards"}, {"section", "TITRE I — Objet"}, {"numero", 12.9},
               {"suffixe", "bis"}, {"corps", "Tout retard"}, {"texteEnvoi", "Retard"}, {"reformuleParIA", true},
               {"ordre", qint64(3)}, {"source", "saisie manuelle"}});
    ArticleProcedure attendu;
    attendu.id = QStringLiteral("a1");
    attendu.titre = QStringLiteral("Article 2 — Retards");
    attendu.section = QStringLiteral("TITRE I — Objet");
    attendu.numero = 12;
    attendu.suffixe = QStringLiteral("bis");
    attendu.corps = QStringLiteral("Tout retard");
    attendu.texteEnvoi = QStringLiteral("Retard");
    attendu.reformuleParIA = true;
    attendu.ordre = 3;
    EXPECT_EQ(lu, attendu);
    EXPECT_EQ(ArticleProcedure::fromMap(lu.id, lu.toMap()), lu);
    // The eight keys are those the round trip above needs. Neither `source` nor the id is among
    // them; the id is passed beside the map.
    EXPECT_EQ(lu.toMap().size(), 8);

    const ArticleProcedure copie = lu.copyAvecId("a2", 7);
    EXPECT_EQ(copie.id, QStringLiteral("a2"));
    EXPECT_EQ(copie.ordre, 7);
    EXPECT_EQ(copie.copyAvecId(lu.id, lu.ordre), lu);

    // Missing, null or ill-typed keys read as their defaults.
    const struct {
        QVariantMap data;
        int numero;
    } malTypes[] = {
        {{}, 0},
        {{{"titre", QVariant()}, {"numero", -2.7}, {"reformuleParIA", "true"}, {"ordre", "5"}}, -2},
        {{{"titre", 3}, {"numero", "4"}, {"corps", QVariantList{}}, {"reformuleParIA", 1}}, 0},
    };
    // Numbers are cut towards zero, -2.7 to -2, while a number held as text is ignored.
    for (const auto& c : malTypes) {
        ArticleProcedure vide;
        vide.id = QStringLiteral("a3");
        vide.numero = c.numero;
        EXPECT_EQ(ArticleProcedure::fromMap("a3", c.data), vide) << c.data.keys().join(u',').toStdString();
    }
}

TEST(ArticleProcedure, CountsItsTablesAndItsDaysOfSending)
{
    // A day holds 880 UTF-16 units of plain text, and an empty body still takes one day. So 1761
    // units need three days, and 879 units with an emoji of two units make 881, which need two.
    const QString a880(880, u'x');
    const struct {
        const char* cas;
        QString corps;
        QString texteEnvoi;
        bool tableau;
        int envois;
    } cas[] = {
        {"empty", "", "", false, 1},
        {"880 units", a880, "", false, 1},
        {"881 units", a880 + u'x', "", false, 2},
        {"1760 units", a880 + a880, "", false, 2},
        {"1761 units", a880 + a880 + u'x', "", false, 3},
        {"a surrogate pair counts twice", a880.chopped(1) + QString::fromUcs4(U"\U0001F600"), "", false, 2},
        {"two bullets are no table", "• a\n  • b\n" + a880, "", false, 2},
        {"three bullets", "• a\n\u00A0• b\n\t•c", "", true, 2},
        {"five bullets", "• a\n• b\n• c\n• d\n• e", "", true, 3},
        {"sub-points, two a day", "3.1 — Retards\n  Article 3.2 : Absences \n3.3 - x\n• a\n• b", "", false, 2},
        {"one sub-point counts by length", "3.1 — Retards\n" + a880, "", false, 2},
        {"the sending text decides the days", "• a\n• b\n• c", "court", true, 1},
        {"a blank sending text is not sent", a880 + u'x', " \u00A0\n", false, 2},
    };
    for (const auto& c : cas) {
        ArticleProcedure article;
        article.corps = c.corps;
        article.texteEnvoi = c.texteEnvoi;
        // From three bullets on the body is a table, at two bullets a day: five take three days.
        // This answer looks at the body even when a short sending text brings the days down to
        // one.
        EXPECT_EQ(article.estUnTableau(), c.tableau) << c.cas;
        EXPECT_EQ(article.envois(), c.envois) << c.cas;
    }
}
