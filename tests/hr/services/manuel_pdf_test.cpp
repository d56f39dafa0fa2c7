/*
 * Builds the manual's PDF through ManuelPdf::document(), reads it back with PdfReadBack and checks
 * the text of its pages, some pixel colours and the page counts. The helpers in the unnamed
 * namespace chain together: an article and the settings go into manuelTestPdf(), which builds in
 * the calling thread and hands back the read PDF. The tests share no state, so each one changes
 * its own copy of the settings. The last test takes the other way in, the awaited
 * ManuelPdf::build().
 */
#include "hr/services/manuel_pdf.h"

#include "tests/support/pdf_read_back.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using services::ManuelPdf;
using test::PdfReadBack;

namespace {

// With no text given, the body repeats the title: "Art 1" gets "Le texte de Art 1.". A title made
// this way therefore stands twice in the PDF, so a test that counts occurrences of it must pass a
// text of its own.
models::ArticleProcedure manuelTestArticle(const QString& section, const QString& titre, const QString& corps = {})
{
    models::ArticleProcedure a;
    a.section = section;
    a.titre = titre;
    a.corps = corps.isEmpty() ? QStringLiteral("Le texte de %1.").arg(titre) : corps;
    return a;
}

// Tests look for these exact values on the page, so a change here must be carried into their
// expectations. The footer is left unset on purpose of the default text: a test that wants another
// one sets it on its copy.
models::InvoiceSettings manuelTestReglages()
{
    models::InvoiceSettings s;
    s.companyName = QStringLiteral("Kivu Négoce");
    s.address = QStringLiteral("12 avenue du Lac, Goma");
    s.phone = QStringLiteral("+243 990 000 111");
    s.email = QStringLiteral("rh@kivu.cd");
    s.rccm = QStringLiteral("CD/GOM/RCCM/24-B-001");
    return s;
}

// The default logo is a null QImage, which stands for a manual without a logo. The build is
// synchronous here, so a test can read the pages at once.
PdfReadBack manuelTestPdf(const QList<models::ArticleProcedure>& articles,
                      const models::InvoiceSettings& reglages = manuelTestReglages(), const QImage& logo = {})
{
    return PdfReadBack(ManuelPdf::document(articles, reglages, logo).build());
}

// Enough articles of long paragraphs for several pages.
QList<models::ArticleProcedure> manuelTestLong(int n)
{
    QList<models::ArticleProcedure> out;
    // One sentence six times over, then a short ending, makes a paragraph of many lines. The page
    // counts expected below rest on this length: 3 such articles fit on one page, 12 need at least
    // two and 24 at least three.
    const QString paragraphe = QStringLiteral("Chaque agent respecte les horaires affichés et prévient son responsable "
                                              "avant toute absence, par écrit ou par message, ")
                                   .repeated(6) + QStringLiteral("sauf urgence.");
    // Four articles share a section: i = 1 to 4 give (i - 1) / 4 + 1 = 1, and i = 5 gives 2.
    // Twelve articles thus run through three sections.
    for (int i = 1; i <= n; ++i)
        out << manuelTestArticle(QStringLiteral("TITRE %1 — DISCIPLINE").arg((i - 1) / 4 + 1),
                                 QStringLiteral("Article %1 — Horaires").arg(i), paragraphe);
    return out;
}

} // namespace

TEST(ManuelPdf, FirstPageCarriesTheCompanysTitleBlockAndNoBand)
{
    // The empty section draws no heading, and the short default text keeps the manual on one page,
    // so page 0 is both the first and the last.
    const PdfReadBack pdf = manuelTestPdf({manuelTestArticle(QString(), QStringLiteral("Article 1 — Objet"))});
    ASSERT_EQ(pdf.pages(), 1);
    const QString page = pdf.text(0);
    EXPECT_TRUE(page.contains(QStringLiteral("Kivu Négoce")));
    EXPECT_TRUE(page.contains(QStringLiteral("12 avenue du Lac, Goma")));
    // Phone and e-mail come from two settings and are joined by " - " on one line.
    EXPECT_TRUE(page.contains(QStringLiteral("+243 990 000 111 - rh@kivu.cd")));
    // The comparison is case-sensitive, which is what tells the title block in capitals from the
    // band's title in small letters further down.
    EXPECT_TRUE(page.contains(QStringLiteral("MANUEL DES PROCÉDURES INTERNES")));
    // The article was given with a long dash; the PDF has a plain hyphen in its place.
    EXPECT_TRUE(page.contains(QStringLiteral("Article 1 - Objet")));
    // The band's title belongs to the later pages only.
    EXPECT_FALSE(page.contains(QStringLiteral("Manuel des procédures internes")));
    EXPECT_TRUE(page.contains(QStringLiteral("1 / 1")));
    // This is the document's own title, read apart from the page text: it exists even though page
    // 0 shows the title in capitals only.
    EXPECT_EQ(pdf.title(), QStringLiteral("Manuel des procédures internes"));
    EXPECT_EQ(ManuelPdf::fileName(), QStringLiteral("Manuel-des-procedures.pdf"));
}

TEST(ManuelPdf, WithoutCompanyNameTheManualsTitlePrintsOnce)
{
    // Default settings have no company name, so nomAffiche() gives an empty string, as the end of
    // the test checks.
    models::InvoiceSettings s;
    const PdfReadBack pdf = manuelTestPdf(manuelTestLong(12), s);
    // An assertion that stops the test, since page 1 is read below and must exist.
    ASSERT_GE(pdf.pages(), 2);
    pdf.shoot(0, QStringLiteral("hr-manuel-sans-nom-page1"));
    EXPECT_EQ(pdf.text(0).count(QStringLiteral("Manuel des procédures internes")), 0) << pdf.text(0).toStdString();
    EXPECT_EQ(pdf.text(0).count(QStringLiteral("MANUEL DES PROCÉDURES INTERNES")), 1);
    // The band shows it once, at its right.
    EXPECT_EQ(pdf.text(1).count(QStringLiteral("Manuel des procédures internes")), 1);
    // With no footer in the settings, the default text is printed, its dash turned into a hyphen.
    EXPECT_TRUE(pdf.text(0).contains(QStringLiteral("Document interne - ne pas diffuser")));
    EXPECT_EQ(services::ManuelPdf::nomAffiche(s), "");
}

TEST(ManuelPdf, LaterPagesHaveTheBandAndEveryPageItsNumberOutOfTheTotal)
{
    const PdfReadBack pdf = manuelTestPdf(manuelTestLong(24));
    const int n = pdf.pages();
    // Three pages are the least that show a first, a middle and a last page.
    ASSERT_GE(n, 3);
    // Page indexes start at 0 and printed numbers at 1: with three pages, index 0 must show "1 /
    // 3" and index 2 "3 / 3".
    for (int i = 0; i < n; ++i) {
        EXPECT_TRUE(pdf.text(i).contains(QStringLiteral("%1 / %2").arg(i + 1).arg(n))) << i;
        // Comparing with i > 0 checks both sides at once: no band title on the first page, and one
        // on each page after it.
        EXPECT_EQ(pdf.text(i).contains(QStringLiteral("Manuel des procédures internes")), i > 0) << i;
        EXPECT_TRUE(pdf.text(i).contains(QStringLiteral("Kivu Négoce"))) << i;
    }
    EXPECT_EQ(pdf.count(QStringLiteral("MANUEL DES PROCÉDURES INTERNES")), 1);
    pdf.shoot(1, QStringLiteral("hr-manuel-page2"));
}

TEST(ManuelPdf, TheFooterSettingReplacesTheDefaultText)
{
    models::InvoiceSettings s = manuelTestReglages();
    // The long dash given here is read back as a hyphen: the footer goes through the same cleaning
    // as the other texts.
    s.footer = QStringLiteral("Kivu Négoce – RCCM 24-B-001");
    const PdfReadBack pdf = manuelTestPdf({manuelTestArticle(QString(), QStringLiteral("A"))}, s);
    EXPECT_TRUE(pdf.all().contains(QStringLiteral("Kivu Négoce - RCCM 24-B-001")));
    EXPECT_FALSE(pdf.all().contains(QStringLiteral("Document interne")));
    // A footer of spaces counts as no footer, so the default text comes back.
    s.footer = QStringLiteral("   ");
    EXPECT_TRUE(manuelTestPdf({manuelTestArticle(QString(), QStringLiteral("A"))}, s)
                    .all()
                    .contains(QStringLiteral("Document interne - ne pas diffuser")));
}

TEST(ManuelPdf, ASectionHeadingOnceForConsecutiveArticlesAndAgainWhenItComesBack)
{
    const QString discipline = QStringLiteral("TITRE IX — RÉGIME DISCIPLINAIRE");
    const QString conges = QStringLiteral("TITRE X — CONGÉS");
    // A heading is drawn when the section differs from the last one named. Articles 1 to 4 give
    // one heading, because the empty section of article 3 does not reset it; article 5 gives the
    // second and article 6 brings the first back. That makes 2 for TITRE IX and 1 for TITRE X.
    const PdfReadBack pdf = manuelTestPdf({
        manuelTestArticle(discipline, QStringLiteral("Art 1")),
        manuelTestArticle(discipline, QStringLiteral("Art 2")),
        manuelTestArticle(QString(), QStringLiteral("Art 3")), // no section: the last one stays
        manuelTestArticle(discipline, QStringLiteral("Art 4")),
        manuelTestArticle(conges, QStringLiteral("Art 5")),
        manuelTestArticle(discipline, QStringLiteral("Art 6")),
    });
    EXPECT_EQ(pdf.count(QStringLiteral("TITRE IX - RÉGIME DISCIPLINAIRE")), 2);
    EXPECT_EQ(pdf.count(QStringLiteral("TITRE X - CONGÉS")), 1);
    for (int i = 1; i <= 6; ++i)
        EXPECT_TRUE(pdf.all().contains(QStringLiteral("Art %1").arg(i))) << i;
}

TEST(ManuelPdf, ASectionNamedLikeTheManualOrTheCompanyDrawsNoHeading)
{
    // The first section reads as the manual's title and the second folds to the company's name,
    // "Kivu Négoce". "Hygiène" is the control: an ordinary section must still get its heading.
    const PdfReadBack pdf = manuelTestPdf({
        manuelTestArticle(QStringLiteral("Manuel des Procédures"), QStringLiteral("Art 1")),
        manuelTestArticle(QStringLiteral("KIVU-NEGOCE !"), QStringLiteral("Art 2")),
        manuelTestArticle(QStringLiteral("Hygiène"), QStringLiteral("Art 3")),
    });
    // The capital P matters: the manual's own title has a small one, so this text could only come
    // from the section.
    EXPECT_FALSE(pdf.all().contains(QStringLiteral("Manuel des Procédures")));
    EXPECT_FALSE(pdf.all().contains(QStringLiteral("KIVU-NEGOCE")));
    EXPECT_TRUE(pdf.all().contains(QStringLiteral("Hygiène")));
    // Only the heading is dropped; the articles under it are still printed.
    EXPECT_TRUE(pdf.all().contains(QStringLiteral("Art 1")));
    EXPECT_TRUE(pdf.all().contains(QStringLiteral("Art 2")));
}

TEST(ManuelPdf, TheTitleTestFoldsCaseAccentsAndPunctuation)
{
    // Word order and the plural do not count for the manual's title, but "Manuel" alone is not
    // enough. For the company's name, punctuation acts as a space: "S.A.R.L." becomes four
    // separate letters and misses "sarl", while the dash of "Kora — SARL" leaves two words that
    // match. A section that folds to nothing never matches, even against an identical name.
    const struct {
        QString section;
        QString nom;
        bool titre;
    } cases[] = {
        {QStringLiteral("Manuel des procédures internes"), QStringLiteral("Kora"), true},
        {QStringLiteral("MANUEL DE PROCEDURE"), QStringLiteral("Kora"), true},
        {QStringLiteral("Procédures du manuel"), QString(), true},
        {QStringLiteral("  Kora  S.A.R.L. "), QStringLiteral("kora sarl"), false}, // "s a r l" against "sarl"
        {QStringLiteral("Kora — SARL"), QStringLiteral("KORA sarl"), true},
        {QStringLiteral("Éts Mbuyi"), QStringLiteral("ets mbuyi"), true},
        {QStringLiteral("Manuel"), QStringLiteral("Kora"), false},
        {QStringLiteral("!!!"), QStringLiteral("!!!"), false}, // folds to nothing
        {QString(), QString(), false},
        {QStringLiteral("Hygiène"), QString(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ManuelPdf::estLeTitreDuManuel(c.section, c.nom), c.titre) << c.section.toStdString();
}

TEST(ManuelPdf, SubPointsPrintTheirHeadingAndTheirTextWhenThereIsOne)
{
    // Each line of the text is taken by itself. "2.1 - Premier retard. Un avertissement oral." has
    // a heading up to its first full stop and a text after it; "2.2 - Récidive." is a heading
    // alone; "Fin." is an ordinary paragraph again.
    const PdfReadBack pdf = manuelTestPdf({manuelTestArticle(
        QString(), QStringLiteral("Article 2 — Retards"),
        QStringLiteral("Un retard se justifie.\n2.1 - Premier retard. Un avertissement oral.\n2.2 - Récidive.\nFin."))});
    const QString all = pdf.all();
    EXPECT_TRUE(all.contains(QStringLiteral("2.1 - Premier retard.")));
    EXPECT_TRUE(all.contains(QStringLiteral("Un avertissement oral.")));
    EXPECT_TRUE(all.contains(QStringLiteral("2.2 - Récidive.")));
    // The sub-points must stay in their place between the opening and closing paragraphs.
    EXPECT_LT(all.indexOf(QStringLiteral("Un retard se justifie.")), all.indexOf(QStringLiteral("2.1 - Premier")));
    EXPECT_LT(all.indexOf(QStringLiteral("2.2 - Récidive.")), all.indexOf(QStringLiteral("Fin.")));
}

TEST(ManuelPdf, TablesInPairFormHaveNoTitleRowLabelledOnesAShadedOne)
{
    // The shade of a title row. Looking for it in the rendered page tells the two table forms
    // apart: at most 2 filled rows for pairs, at least 8 for labelled lines.
    const QColor ombre(0xF3, 0xF4, 0xF6);
    // In pair form the arrow only separates the two cells, so it must not appear in the PDF, not
    // even as "->".
    const PdfReadBack paires = manuelTestPdf({manuelTestArticle(
        QString(), QStringLiteral("Sanctions"),
        QStringLiteral("• Retard → Blâme\n• Absence → Mise à pied\n• Vol → Licenciement"))});
    EXPECT_TRUE(paires.all().contains(QStringLiteral("Mise à pied")));
    EXPECT_TRUE(paires.all().contains(QStringLiteral("Licenciement")));
    EXPECT_FALSE(paires.all().contains(QStringLiteral("→")));
    paires.shoot(0, QStringLiteral("hr-manuel-paires"));
    EXPECT_LE(test::filledRows(paires.render(0), ombre), 2);

    // Each "label : value" part fills the column of its label, and a line may leave one out: the
    // second has no Délai and the third no Sanction. The columns are the three labels met over all
    // lines.
    const PdfReadBack titres = manuelTestPdf({manuelTestArticle(
        QString(), QStringLiteral("Sanctions"),
        QStringLiteral("• Faute : Retard — Sanction : Blâme — Délai : 24 h\n• Faute : Absence — Sanction : Mise à "
                       "pied\n• Faute : Vol — Délai : immédiat"))});
    const QString all = titres.all();
    for (const QString& mot : {QStringLiteral("Faute"), QStringLiteral("Sanction"), QStringLiteral("Délai"),
                               QStringLiteral("Retard"), QStringLiteral("immédiat")})
        EXPECT_TRUE(all.contains(mot)) << mot.toStdString();
    // Each title once: in its row, not before every cell.
    EXPECT_EQ(titres.count(QStringLiteral("Faute")), 1);
    EXPECT_GE(test::filledRows(titres.render(0), ombre), 8);
    titres.shoot(0, QStringLiteral("hr-manuel-tableaux"));
}

TEST(ManuelPdf, ALongTableFlowsOverPagesWithoutRepeatingItsTitles)
{
    QStringList lignes;
    // A single arg() fills both %1, so row 120 reads "Cas 120" and "Blâme numéro 120".
    for (int i = 1; i <= 120; ++i)
        lignes << QStringLiteral("• Faute : Cas %1 — Sanction : Blâme numéro %1").arg(i);
    const PdfReadBack pdf = manuelTestPdf({manuelTestArticle(QString(), QStringLiteral("Barème"), lignes.join('\n'))});
    ASSERT_GE(pdf.pages(), 2);
    // The last row is looked for, to show that the table goes on to the next page instead of being
    // cut.
    EXPECT_TRUE(pdf.all().contains(QStringLiteral("Cas 120")));
    EXPECT_EQ(pdf.count(QStringLiteral("Faute")), 1);
}

TEST(ManuelPdf, EveryTextIsCleanedForTheStandardFonts)
{
    models::InvoiceSettings s = manuelTestReglages();
    s.companyName = QStringLiteral("Cœur d’Afrique");
    // The special characters are spread over the company's name, the section, the title and the
    // body, since each is a separate way into the PDF.
    const PdfReadBack pdf = manuelTestPdf(
        {manuelTestArticle(QStringLiteral("Sœurs — Œuvres"), QStringLiteral("Article 3 — Retards"),
                           QStringLiteral("Une prime de 15 € → versée • chaque mois 😀 ΑΒΓ Жизнь “ok”."))},
        s);
    const QString all = pdf.all();
    EXPECT_TRUE(all.contains(QStringLiteral("Coeur d'Afrique")));
    EXPECT_TRUE(all.contains(QStringLiteral("Soeurs - OEuvres")));
    EXPECT_TRUE(all.contains(QStringLiteral("Article 3 - Retards")));
    // Within a sentence the arrow is written "->" and the bullet "-"; the euro sign becomes "EUR".
    EXPECT_TRUE(all.contains(QStringLiteral("15 EUR -> versée - chaque mois")));
    EXPECT_TRUE(all.contains(QStringLiteral("\"ok\"")));
    // Characters with a replacement and those with none, such as the Greek and Cyrillic letters,
    // must both be gone from the text.
    for (const QString& absent : {QStringLiteral("œ"), QStringLiteral("€"), QStringLiteral("Γ"), QStringLiteral("Ж"),
                                  QStringLiteral("😀"), QStringLiteral("→")})
        EXPECT_FALSE(all.contains(absent)) << absent.toStdString();
}

TEST(ManuelPdf, ALogoSitsBeforeTheCompanysName)
{
    // A flat colour that the page does not otherwise use lets the test find the logo by counting
    // pixels.
    QImage logo(60, 60, QImage::Format_RGB32);
    logo.fill(QColor(0x12, 0x34, 0xAB));
    const PdfReadBack avec = manuelTestPdf({manuelTestArticle(QString(), QStringLiteral("A"))}, manuelTestReglages(), logo);
    EXPECT_GT(test::pixelsOf(avec.render(0), QColor(0x12, 0x34, 0xAB), 8), 600);
    EXPECT_TRUE(avec.text(0).contains(QStringLiteral("Kivu Négoce")));
    avec.shoot(0, QStringLiteral("hr-manuel-page1"));
}

TEST(ManuelPdf, BuildsOffTheUiThreadWithoutALogo)
{
    models::InvoiceSettings s = manuelTestReglages();
    // build() takes no image, only the settings, so an empty logoUrl is what makes this a manual
    // without a logo.
    s.logoUrl.clear();
    const QByteArray bytes = test::await(ManuelPdf::build(manuelTestLong(3), s));
    const PdfReadBack pdf(bytes);
    EXPECT_EQ(pdf.pages(), 1);
    EXPECT_TRUE(pdf.all().contains(QStringLiteral("Article 3 - Horaires")));
}
