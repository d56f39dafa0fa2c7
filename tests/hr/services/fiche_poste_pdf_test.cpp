/*
 * Builds job description PDFs in memory and reads them back to check text, order, page count and
 * logo. The helpers turn a raw description into a post and a post into bytes, with a fixed date so
 * that the printed day is known. Most checks search the extracted text; the logo is checked by
 * rendering the page and counting coloured pixels.
 */
#include "hr/services/fiche_poste_pdf.h"

#include "tests/support/pdf_read_back.h"
#include "tests/hr/letters_data/letters_pdf_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using test::PdfReadBack;

namespace {

models::Poste fichePdfPoste(QString fiche)
{
    models::Poste p;
    p.id = QStringLiteral("p1");
    p.titre = QStringLiteral("Chargé de relation client");
    p.fiche = std::move(fiche);
    return p;
}

// Company settings come from the shared letter fixtures unless given, and no logo is drawn by
// default.
QByteArray fichePdfBytes(const models::Poste& p, const models::InvoiceSettings& s = test::lettresReglages(),
                         const QImage& logo = {})
{
    return hr::FichePostePdf::compose(p, s, logo, QDateTime(QDate(2026, 3, 5), QTime(11, 0))).build();
}

} // namespace

TEST(FichePostePdf, HeadingSectionsLinesAndSignatureBoxes)
{
    // Mixes both line endings, the three bullet marks and a title sharing its line with text. Some
    // characters are expected in a simpler form in the PDF: the arrow as "->", curly quotes as
    // straight ones, the euro sign as "EUR" and the ellipsis as three points.
    const QString fiche = QStringLiteral("Poste rattaché à la direction.\r\n"
                                         "MISSION : Accueillir les clients\r\n"
                                         "- Répondre aux appels → vite\r\n"
                                         "ACTIVITÉS PRINCIPALES\n"
                                         "* Vendre “au mieux” 15 €\n"
                                         "• Suivre les relances…\n");
    const PdfReadBack pdf(fichePdfBytes(fichePdfPoste(fiche)));
    ASSERT_EQ(pdf.pages(), 1);
    const QString t = pdf.text(0);
    const QStringList dansLOrdre{"Boutique Étoile", "FICHE DE POSTE", "Chargé de relation client", "5 mars 2026",
                                 "Poste rattaché à la direction.", "MISSION", "Accueillir les clients",
                                 "Répondre aux appels -> vite", "ACTIVITÉS PRINCIPALES", "Vendre \"au mieux\" 15 EUR",
                                 "Suivre les relances...", "Pour l'entreprise", "Le titulaire du poste"};
    // Each search resumes where the previous text was found, so the list checks order as well as
    // presence. A missing text fails but leaves the position alone, so the following ones are
    // still looked for.
    qsizetype depuis = 0;
    for (const QString& attendu : dansLOrdre) {
        const qsizetype ou = t.indexOf(attendu, depuis);
        EXPECT_GE(ou, 0) << attendu.toStdString() << "\n" << t.toStdString();
        if (ou >= 0)
            depuis = ou;
    }
    // Once in each of the two signature boxes, the company's and the job holder's.
    EXPECT_EQ(t.count("Nom, date et signature"), 2);
    EXPECT_TRUE(t.contains("RCCM CD/KZI/123 · ID Nat. 01-234"));
    EXPECT_TRUE(t.contains("Merci de votre confiance"));
    EXPECT_FALSE(t.contains("1 / 1"));
    EXPECT_FALSE(t.contains(QStringLiteral("MISSION :"))) << "the title is cut from its line";
}

// With neither description nor settings the document is still built: the placeholder "Entreprise"
// heads it and the signature boxes remain.
TEST(FichePostePdf, EmptyFicheAndEmptyCompany)
{
    const QString t = PdfReadBack(fichePdfBytes(fichePdfPoste({}), models::InvoiceSettings{})).text(0);
    EXPECT_TRUE(t.contains("Entreprise"));
    EXPECT_TRUE(t.contains("FICHE DE POSTE"));
    EXPECT_TRUE(t.contains("Le titulaire du poste"));
}

TEST(FichePostePdf, LaterPagesCarryTheReminderAndTheCount)
{
    // Five titles with eight tasks each make 45 lines, enough to spill onto a second page; the
    // page count below depends on this amount of text.
    QStringList lignes;
    for (int s = 0; s < 5; ++s) {
        lignes << QStringLiteral("SECTION %1").arg(QChar(u'A' + s));
        for (int i = 0; i < 8; ++i)
            lignes << QStringLiteral("- Tâche %1.%2 : tenir le registre des ventes et des retours à jour.").arg(s).arg(i);
    }
    const QByteArray bytes = fichePdfBytes(fichePdfPoste(lignes.join('\n')), test::lettresReglages(),
                                           test::lettresImageUnie(QColor(0x20, 0x40, 0xE0)));
    const PdfReadBack pdf(bytes);
    // Fatal, because the checks that follow read the second page.
    ASSERT_EQ(pdf.pages(), 2);
    EXPECT_TRUE(pdf.text(0).contains("1 / 2"));
    EXPECT_TRUE(pdf.text(1).contains("2 / 2"));
    EXPECT_TRUE(pdf.text(1).contains("Fiche de poste - Chargé de relation client"));
    EXPECT_FALSE(pdf.text(1).contains("12 avenue du Lac"));
    EXPECT_TRUE(pdf.text(1).contains("Le titulaire du poste")) << "the boxes follow the last section";
    const QImage page = test::lettresPage(bytes, 0, QStringLiteral("fiche_poste_page1"));
    // The logo is one flat colour, so counting its pixels in the top left corner (a third of the
    // width, a sixth of the height) shows that it was drawn there without fixing its exact size.
    EXPECT_GT(test::lettresPixels(page, QColor(0x20, 0x40, 0xE0), QRect(0, 0, page.width() / 3, page.height() / 6)), 500);
}

// The title is lowercased and its words joined by hyphens. The accented letter is not turned into
// a plain one: "Chargé de" gives "charg-de".
TEST(FichePostePdf, FileName)
{
    EXPECT_EQ(hr::FichePostePdf::fileName(fichePdfPoste({})), "fiche-poste-charg-de-relation-client.pdf");
}
