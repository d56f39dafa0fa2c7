/*
 * Checks the monthly pay statement from two sides: the helpers for file name, amounts and row
 * order are called directly, and whole statements are composed, built to PDF bytes and read back
 * as text. The statements are hand-built maps with the keys lignes, colonnes and totaux, so no
 * server takes part. Most tests go through epPdf, which fixes the period to March 2025 and passes
 * no logo. Expected texts put one space between cells, so an empty cell shows as its two
 * neighbours standing side by side.
 */
#include "attendance/services/etat_paie_pdf.h"

#include "base/errors.h"
#include "tests/support/pdf_read_back.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using services::EtatPaiePdf;
using test::PdfReadBack;

namespace {

// One worker's row. The pay item amounts in rubriques are keyed by column id as text, and the key
// is left out when there are none, so tests also cover rows that lack it.
QVariantMap epLigne(const QString& nom, double base, double brut, double net, double avances, double reste,
                    QVariantMap rubriques = {})
{
    QVariantMap l{{"nom", nom},   {"posteNom", "Caissier"}, {"devise", "USD"},    {"base", base},
                  {"brut", brut}, {"net", net},             {"avances", avances}, {"resteAPayer", reste}};
    if (!rubriques.isEmpty())
        l.insert("rubriques", rubriques);
    return l;
}

// Composing and building happen in one call, so a test expecting a failure sees it whichever of
// the two steps throws. The company name is set to keep the fallback name out of these pages.
QByteArray epPdf(const QVariantMap& etat)
{
    models::InvoiceSettings s;
    s.companyName = QStringLiteral("Kivu Négoce");
    return EtatPaiePdf::compose(2025, etat, 3, s, {}).build();
}

// A statement long enough to run over several pages. Numbers are padded to three digits so that
// text order equals numeric order: with 80 workers the last row is "Travailleur 079". Totals are
// the row's figures times the count, for example a brut of 320 x 80 = 25600.
QVariantMap epLongEtat(int travailleurs)
{
    QVariantList lignes;
    for (int i = 0; i < travailleurs; ++i)
        lignes << epLigne(QStringLiteral("Travailleur %1").arg(i, 3, 10, QLatin1Char('0')), 300, 320, 310, 10, 300);
    return {{"lignes", lignes},
            {"totaux", QVariantMap{{"USD", QVariantMap{{"effectif", travailleurs},
                                                       {"brut", 320.0 * travailleurs},
                                                       {"net", 310.0 * travailleurs},
                                                       {"avances", 10.0 * travailleurs},
                                                       {"resteAPayer", 300.0 * travailleurs}}}}}};
}

} // namespace

TEST(EtatPaiePdf, FileName)
{
    // The month is padded to two digits, 3 becoming "03", while 12 stays as it is.
    EXPECT_EQ(EtatPaiePdf::nomFichier(2025, 3), "Etat-de-paie-2025-03.pdf");
    EXPECT_EQ(EtatPaiePdf::nomFichier(2024, 12), "Etat-de-paie-2024-12.pdf");
}

TEST(EtatPaiePdf, AmountForm)
{
    // The document leaves zeros out; every other amount in the shared form.
    const struct {
        QVariant valeur;
        QString texte;
    } cas[] = {{QVariant(), ""},           {QVariant::fromValue(nullptr), ""}, {0, ""},
               {0.0, ""},                  {2500, "2 500"},                    {1234567.5, "1 234 567,50"},
               {150.5, "150,50"},          {-1500, "-1 500"},                  {12.5, "12,50"},
               {qlonglong(7), "7"}};
    // Whole values print without decimals even when they come as doubles, others with exactly two:
    // 12.5 gives "12,50". An invalid variant, a null pointer and both kinds of zero give empty
    // text.
    for (const auto& c : cas) {
        SCOPED_TRACE(c.valeur.toString().toStdString());
        EXPECT_EQ(EtatPaiePdf::n(c.valeur), c.texte);
    }
    // QVariant would convert the text "12" to 12 and true to 1. The helper must look at the stored
    // type, not at whether a conversion works, so both are refused.
    EXPECT_THROW(EtatPaiePdf::n(QStringLiteral("12")), UserFacingError);
    EXPECT_THROW(EtatPaiePdf::n(true), UserFacingError);
}

TEST(EtatPaiePdf, RowsSortedByLowerCaseCodeAccentedInitialsLast)
{
    // Each worker has a different amount, so a printed row can be told from the others. A
    // case-sensitive order would put "Bravo" before "alpha"; lowering the case cures that, and "é"
    // still sorts after "z" because its code is higher.
    const QVariantMap etat{
        {"colonnes", QVariantList{QVariantMap{{"id", 7}, {"nom", "Prime"}}}},
        {"lignes", QVariantList{epLigne("Émile", 1, 1, 1, 0, 1), epLigne("charlie", 2, 2, 2, 0, 2),
                                epLigne("Bravo", 3, 3, 3, 0, 3), epLigne("zoé", 4, 4, 4, 0, 4),
                                epLigne("alpha", 5, 5, 5, 0, 5, QVariantMap{{"7", 250}})}}};
    QStringList noms;
    for (const QVariantMap& l : EtatPaiePdf::lignes(etat))
        noms << l.value("nom").toString();
    EXPECT_EQ(noms, (QStringList{"alpha", "Bravo", "charlie", "zoé", "Émile"}));

    const PdfReadBack pdf(epPdf(etat));
    ASSERT_EQ(pdf.pages(), 1);
    const QList<qsizetype> places{pdf.at("alpha"), pdf.at("Bravo"), pdf.at("charlie"), pdf.at("zoé"),
                                  pdf.at("Émile")};
    // Presence is checked before order, since five equal "not found" positions would also pass as
    // sorted.
    for (qsizetype i = 0; i < places.size(); ++i)
        ASSERT_GE(places.at(i), 0) << i;
    EXPECT_TRUE(std::is_sorted(places.begin(), places.end()));
    // The column sent as the number 7 finds the amount kept under "7".
    EXPECT_TRUE(pdf.has("alpha Caissier 5 5 250 5 5"));
    // The pay item's heading stands between Brut and Net, the same place its 250 takes in the row
    // above.
    EXPECT_TRUE(pdf.has("Nom Poste Base Brut Prime Net Avances Reste"));
    EXPECT_TRUE(pdf.has("Kivu Négoce"));
    EXPECT_TRUE(pdf.has("ÉTAT DE PAIE mars 2025"));
    EXPECT_TRUE(pdf.has("Établi par"));
    EXPECT_TRUE(pdf.has("Approuvé par"));
}

TEST(EtatPaiePdf, ZeroAmountsAreEmptyCells)
{
    const QVariantMap etat{
        {"colonnes", QVariantList{QVariantMap{{"id", "p1"}, {"nom", "Prime"}}}},
        {"lignes", QVariantList{epLigne("Amani", 1000, 1200, 1100, 0, 1100)}},
        {"totaux", QVariantMap{{"USD", QVariantMap{{"effectif", 1},
                                                   {"brut", 1200},
                                                   {"net", 1100},
                                                   {"avances", 0},
                                                   {"resteAPayer", 1100}}}}}};
    const PdfReadBack pdf(epPdf(etat));
    // No pay item amount and no advance: nothing between the net and the rest.
    EXPECT_TRUE(pdf.has("Amani Caissier 1 000 1 200 1 100 1 100"));
    EXPECT_TRUE(pdf.has("TOTAUX"));
    EXPECT_TRUE(pdf.has("1 travailleur(s)"));
    // The text is cut at spaces to look for "0" as a whole word. "1 000" splits into "1" and
    // "000", so the zeros inside amounts do not count.
    const QStringList mots = pdf.flat().split(QLatin1Char(' '));
    EXPECT_FALSE(mots.contains(QStringLiteral("0"))) << pdf.flat().toStdString();
}

TEST(EtatPaiePdf, NoWorkerAndNoTotals)
{
    // An empty map has neither rows nor totals. It is a valid statement: one page with a sentence
    // in place of the grid, and still the signatures and the page number.
    const PdfReadBack pdf(epPdf({}));
    ASSERT_EQ(pdf.pages(), 1);
    EXPECT_TRUE(pdf.has("Aucun travailleur actif."));
    EXPECT_FALSE(pdf.has("TOTAUX"));
    EXPECT_FALSE(pdf.has("Nom Poste"));
    EXPECT_TRUE(pdf.has("Vérifié par"));
    EXPECT_TRUE(pdf.has("1 / 1"));
    // A4 in landscape, in points: 297 mm is 841.89 and 210 mm is 595.28. The tolerance of one
    // point absorbs rounding.
    EXPECT_NEAR(pdf.size(0).width(), 841.89, 1);
    EXPECT_NEAR(pdf.size(0).height(), 595.28, 1);
}

TEST(EtatPaiePdf, LaterPagesCarryTheHeaderAndEveryPageItsNumber)
{
    const PdfReadBack pdf(epPdf(epLongEtat(80)));
    const int n = pdf.pages();
    // Asserted, not just expected: with a single page the checks on later pages would test
    // nothing, and the picture of page index 1 would have no page.
    ASSERT_GE(n, 2);
    const QString suite = QStringLiteral("État de paie - mars 2025 (suite)");
    EXPECT_FALSE(pdf.text(0).contains(suite));
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        if (i > 0) {
            EXPECT_TRUE(pdf.text(i).contains(suite));
        }
        EXPECT_TRUE(pdf.text(i).contains(QStringLiteral("%1 / %2").arg(i + 1).arg(n)));
    }
    // Without pay item columns: the seven columns. The headings are printed
    // once, at the top of the grid.
    EXPECT_TRUE(pdf.has("Nom Poste Base Brut Net Avances Reste"));
    // The rows print "Caissier" as the post, so the word "Poste" can come only from the headings.
    EXPECT_EQ(pdf.count(QStringLiteral("Poste")), 1);
    // The totals and the signatures follow the grid.
    EXPECT_GE(pdf.pageOf(QStringLiteral("TOTAUX")), pdf.pageOf(QStringLiteral("Travailleur 079")));
    EXPECT_EQ(pdf.pageOf(QStringLiteral("Approuvé par")), n - 1);
    pdf.shoot(0, QStringLiteral("etat_paie_pdf-page1"));
    pdf.shoot(1, QStringLiteral("etat_paie_pdf-page2"));
    pdf.shoot(pdf.pageOf(QStringLiteral("TOTAUX")), QStringLiteral("etat_paie_pdf-totaux"));
    pdf.shoot(n - 1, QStringLiteral("etat_paie_pdf-derniere"));
}

TEST(EtatPaiePdf, MalformedStatementFails)
{
    // Each entry puts one wrong type into an otherwise small statement. Amounts such as "1200"
    // could be converted, yet they must fail rather than reach a pay document.
    const struct {
        const char* nom;
        QVariantMap etat;
    } cas[] = {
        {"amount as text", {{"lignes", QVariantList{QVariantMap{{"nom", "A"}, {"net", "1200"}}}}}},
        {"pay item as text",
         {{"colonnes", QVariantList{QVariantMap{{"id", "p"}, {"nom", "Prime"}}}},
          {"lignes", QVariantList{QVariantMap{{"nom", "A"}, {"rubriques", QVariantMap{{"p", "x"}}}}}}}},
        {"row not a map", {{"lignes", QVariantList{QStringLiteral("A")}}}},
        {"column not a map", {{"colonnes", QVariantList{7}}}},
        {"totals not a map", {{"totaux", QVariantList{}}}},
        {"currency totals not a map", {{"totaux", QVariantMap{{"USD", 3}}}}},
        {"total as text", {{"totaux", QVariantMap{{"USD", QVariantMap{{"brut", "3"}}}}}}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Both steps run inside the expectation, so the test does not fix whether composing or
        // building finds the wrong type.
        EXPECT_THROW(epPdf(c.etat), UserFacingError);
    }
    // And through the asynchronous build, as the screen calls it.
    EXPECT_THROW(test::await(EtatPaiePdf::build(2025, cas[0].etat, 3, {})), UserFacingError);
}

TEST(EtatPaiePdf, LogoAndBlankCompanyName)
{
    QImage logo(80, 40, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    const QVariantMap etat{{"lignes", QVariantList{epLigne("Amani", 1000, 1200, 1100, 100, 1000)}}};
    // Composed directly because epPdf takes no logo and sets a name. Default settings leave the
    // company name blank, and the title then reads "Entreprise"; the logo must not push the text
    // to a second page.
    const PdfReadBack pdf(EtatPaiePdf::compose(2024, etat, 12, {}, logo).build());
    ASSERT_EQ(pdf.pages(), 1);
    EXPECT_TRUE(pdf.has("Entreprise ÉTAT DE PAIE décembre 2024"));
    pdf.shoot(0, QStringLiteral("etat_paie_pdf-logo"));
}
