/*
 * Checks what the ads report draws and lists: the bars with their axis labels and colours, the
 * pie, the table cells and the text filter. Lines pass through lignesAffichees, which sorts them
 * by a measure, then through entreesGraphique, which keeps those with a value, up to a limit. The
 * other functions turn an entry or a line into text or a colour. Amounts are kept per currency,
 * and the tests read them in USD unless another currency is the point.
 */
#include "ads/models/ad_chart.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zerya::models;

namespace {

const QString kAdChartUsd = QStringLiteral("USD");

// Inserts all three amounts even when they are 0, so the currency is present in the line. A test
// that needs it absent clears the map or builds the AdPerf itself.
AdPerf adChartLine(const QString& nom, double marge, double depense, double ca = 0)
{
    AdPerf l;
    l.sourceId = QStringLiteral("src_") + nom;
    l.nom = nom;
    l.marge.insert(kAdChartUsd, marge);
    l.depense.insert(kAdChartUsd, depense);
    l.ca.insert(kAdChartUsd, ca);
    return l;
}
} // namespace

TEST(AdChart, TwelveMostProfitableDrawnAndLinesWithoutValueLeftOut)
{
    QList<AdPerf> lignes;
    // Net profit is margin minus spend, so a0 to a14 earn 90 to 104. The twelve best run from a14
    // down to a3.
    for (int i = 0; i < 15; ++i)
        lignes << adChartLine(QStringLiteral("a%1").arg(i), 100 + i, 10);
    lignes << adChartLine(QStringLiteral("rien"), 0, 0); // no net profit
    const QList<AdPerf> affichees = lignesAffichees(lignes, {}, Mesure::profit, kAdChartUsd);
    // Sorting drops nothing: all 16 lines stay for the table, and only the chart is cut.
    ASSERT_EQ(affichees.size(), 16);
    EXPECT_EQ(affichees.last().nom, QStringLiteral("rien")); // none sorts last
    const QList<EntreeGraphique> entrees = entreesGraphique(affichees, Mesure::profit, kAdChartUsd);
    ASSERT_EQ(entrees.size(), kEntreesGraphiqueMax);
    EXPECT_EQ(entrees.first().nom, QStringLiteral("a14"));
    EXPECT_EQ(entrees.first().valeur, 104);
    EXPECT_EQ(entrees.last().nom, QStringLiteral("a3"));

    // Under a measure none has, no entry; its text depends on the measure.
    const QList<AdPerf> sansDepense{adChartLine(QStringLiteral("x"), 5, 0)};
    // This line has a margin but no spend, contact or sale, so none of these measures can be
    // computed. Only the return and the cost per contact blame a missing budget.
    const struct {
        Mesure mesure;
        bool budget;
    } cases[] = {{Mesure::roas, true}, {Mesure::coutContact, true}, {Mesure::coutVente, false}, {Mesure::panier, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(libelle(c.mesure).toStdString());
        EXPECT_TRUE(entreesGraphique(sansDepense, c.mesure, kAdChartUsd).isEmpty());
        EXPECT_EQ(texteSansEntree(c.mesure).startsWith(QStringLiteral("Aucune annonce n'a de budget saisi")), c.budget);
    }
    EXPECT_EQ(texteSansEntree(Mesure::coutVente), QStringLiteral("Rien à représenter pour cet indicateur."));
}

TEST(AdChart, AxisLabelsAndColours)
{
    // Up to 10 characters a name is kept whole. Beyond that its first 9 and an ellipsis remain, so
    // the 11 of "Boutique11c" become "Boutique1…".
    const struct {
        const char* nom;
        const char* label;
    } cuts[] = {{"Boutique11c", "Boutique1…"}, {"Boutique10", "Boutique10"}, {"", ""}, {"Été promo 2026", "Été promo…"}};
    for (const auto& c : cuts)
        EXPECT_EQ(etiquetteCourte(QString::fromUtf8(c.nom)), QString::fromUtf8(c.label)) << c.nom;

    const QList<EntreeGraphique> entrees{{QStringLiteral("Premiere annonce"), 5}, {QStringLiteral("Deux"), -3}};
    // A tick is rounded to the nearest entry: 0.4 belongs to entry 0 and 0.6 to entry 1. Ticks
    // that round outside the list, such as -0.6 or 1.6 with two entries, get no label.
    const struct {
        double tick;
        const char* label;
    } ticks[] = {{0, "Premiere …"}, {0.4, "Premiere …"}, {0.6, "Deux"}, {1, "Deux"}, {-0.6, ""}, {1.6, ""}, {3, ""}};
    for (const auto& t : ticks)
        EXPECT_EQ(etiquetteGraduation(entrees, t.tick), QString::fromUtf8(t.label)) << t.tick;
    EXPECT_EQ(bulleEntree(entrees.first(), Mesure::profit, kAdChartUsd), QStringLiteral("Premiere annonce\n5 USD"));

    EXPECT_EQ(couleurPalette(0), QStringLiteral("#00897B"));
    EXPECT_EQ(couleurPalette(7), QStringLiteral("#D81B60"));
    // The palette has eight colours and starts again at rank 8.
    EXPECT_EQ(couleurPalette(8), QStringLiteral("#00897B"));
    EXPECT_EQ(couleurBarre(1, 0), QStringLiteral("#3949AB"));
    // A negative value overrides the colour of its rank, while zero above keeps it.
    EXPECT_EQ(couleurBarre(1, -0.5), QStringLiteral("#E4322B"));
}

TEST(AdChart, PieOnlyForQuantitiesThatAddUp)
{
    const struct {
        Mesure mesure;
        const char* refus; // empty: a pie is drawn
    } cases[] = {
        {Mesure::conversion, "« Conversion % » est un pourcentage"},
        {Mesure::roas, "« Retour sur dépense » est un ratio"},
        {Mesure::profit, ""},
        {Mesure::contacts, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(libelle(c.mesure).toStdString());
        const std::optional<QString> refus = refusSecteurs(c.mesure);
        EXPECT_EQ(refus.has_value(), *c.refus != 0);
        if (refus) {
            // The table holds only the part of the refusal that depends on the measure; the
            // opening sentence is common to the refusals and checked once below.
            EXPECT_TRUE(refus->contains(QString::fromUtf8(c.refus))) << refus->toStdString();
            EXPECT_TRUE(refus->startsWith(QStringLiteral("Un camembert montre la part de chacun dans un total.")));
        }
    }

    // Each share is rounded on its own, so three equal parts show 33% each and add up to 99%.
    const QList<Secteur> tiers = secteurs({{QStringLiteral("a"), 1}, {QStringLiteral("b"), 1}, {QStringLiteral("c"), 1}});
    ASSERT_EQ(tiers.size(), 3);
    for (const Secteur& s : tiers)
        EXPECT_EQ(s.part, QStringLiteral("33%"));

    // Negative and zero entries are left out; colours follow the kept ones.
    const QList<Secteur> gardes =
        secteurs({{QStringLiteral("perte"), -50}, {QStringLiteral("a"), 30}, {QStringLiteral("nul"), 0}, {QStringLiteral("b"), 10}});
    // The total counts only the kept entries: 30 of 30 + 10 is 75%. The loss of 50 is not
    // subtracted.
    ASSERT_EQ(gardes.size(), 2);
    EXPECT_EQ(gardes[0].nom, QStringLiteral("a"));
    EXPECT_EQ(gardes[0].part, QStringLiteral("75%"));
    EXPECT_EQ(gardes[0].couleur, QStringLiteral("#00897B"));
    EXPECT_EQ(gardes[1].couleur, QStringLiteral("#3949AB"));
    EXPECT_TRUE(secteurs({{QStringLiteral("perte"), -5}, {QStringLiteral("perte2"), -1}}).isEmpty());
}

TEST(AdChart, TableCells)
{
    // The figures give each ratio a distinct text: 1 sale for 3 contacts is 33 %, 50 - 200 is
    // -150, 300 / 200 is ×1,50 and 200 / 3 is 66,67.
    AdPerf l = adChartLine(QStringLiteral("Promo"), 50, 200, 300);
    l.contacts = 3;
    l.ventes = 1;
    AdPerf vide = adChartLine(QStringLiteral("Vide"), 0, 0);
    vide.ca.clear();
    // Has neither name nor identifier, and an amount in CDF only. In USD its sales therefore show
    // as 0 and not as a dash, which is kept for values that cannot be computed.
    AdPerf autreDevise;
    autreDevise.ca.insert(QStringLiteral("CDF"), 1000);
    const struct {
        const AdPerf* ligne;
        int colonne;
        const char* texte;
    } cases[] = {
        {&l, 0, "Promo"},          {&l, 1, "—"},        {&l, 2, "200 USD"}, {&l, 3, "3"},
        {&l, 4, "1"},              {&l, 5, "33 %"},     {&l, 6, "300 USD"}, {&l, 7, "50 USD"},
        {&l, 8, "-150 USD"},       {&l, 9, "×1,50"},    {&l, 10, "66,67 USD"}, {&l, 11, "300 USD"},
        {&l, 12, "0 USD"},         {&vide, 5, "—"},     {&vide, 8, "—"},     {&vide, 9, "—"},
        {&vide, 10, "—"},          {&vide, 11, "—"},    {&autreDevise, 0, "Sans nom"}, {&autreDevise, 6, "0 USD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cellule(*c.ligne, c.colonne, kAdChartUsd), QString::fromUtf8(c.texte)) << c.colonne;
    EXPECT_TRUE(profitNegatif(l, kAdChartUsd));
    // A line without a net profit is not a loss.
    EXPECT_FALSE(profitNegatif(vide, kAdChartUsd));
    EXPECT_EQ(titreColonne(0), QStringLiteral("Annonce"));
    EXPECT_EQ(titreColonne(kColonnesTableau - 1), QStringLiteral("Reste dû"));
}

TEST(AdChart, TableFilter)
{
    // Each line carries its match in another field, the city, the title or the identifier, to show
    // that the filter looks beyond the name.
    AdPerf a = adChartLine(QStringLiteral("Soldes"), 1, 1);
    a.city = QStringLiteral("Gombe BOUTIQUE centrale");
    AdPerf b = adChartLine(QStringLiteral("Rentrée"), 1, 1);
    b.titre = QStringLiteral("Cahiers");
    AdPerf c = adChartLine(QStringLiteral("Autre"), 1, 1);
    c.sourceId = QStringLiteral("120210");
    const QList<AdPerf> lignes{a, b, c};

    const QString filtre = filtreDe(QStringLiteral("  BOUTIQUE "));
    EXPECT_EQ(filtre, QStringLiteral("boutique"));
    const struct {
        const char* saisie;
        QList<qsizetype> rangs;
    } cases[] = {{"  BOUTIQUE ", {0}}, {"", {0, 1, 2}}, {"cahiers", {1}}, {"1202", {2}}, {"e", {0, 1, 2}}, {"zzz", {}}};
    // The searchable texts are built once and then filtered by position, so the expected results
    // are ranks in this list. The overload below takes the lines themselves and returns the
    // matching ones.
    QStringList textes;
    for (const AdPerf& l : lignes)
        textes << texteFiltrable(l);
    // As vectors: Qt's comparison of two empty lists hands memcmp a null pointer.
    const auto rangs = [](const QList<qsizetype>& l) { return std::vector<qsizetype>(l.cbegin(), l.cend()); };
    for (const auto& cas : cases)
        EXPECT_EQ(rangs(filtrees(textes, filtreDe(QString::fromUtf8(cas.saisie)))), rangs(cas.rangs)) << cas.saisie;
    EXPECT_EQ(filtrees(lignes, filtre).size(), 1);

    // When no line is hidden there is nothing to explain, and the note is empty.
    EXPECT_EQ(noteFiltre(3, 3, {}), QString());
    EXPECT_EQ(noteFiltre(1, 3, filtre),
              QStringLiteral("1 annonce(s) sur 3 — les totaux et le graphique, eux, portent sur toute la période."));
    EXPECT_EQ(noteFiltre(0, 3, QStringLiteral("zzz")), QStringLiteral("Aucune annonce ne correspond à « zzz »."));
}
