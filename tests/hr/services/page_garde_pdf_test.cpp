/*
 * Checks the cover page from its model keys and file name to the drawn PDF, by text and by pixel.
 * gardeTestContenu() fills in a complete cover, a test changes the fields it cares about, and
 * gardeTestPdf() builds and reads it back at once. The last test also goes through the awaited
 * PageGardePdf::build(), which starts from raw logo bytes.
 */
#include "hr/models/date_en_lettres.h"
#include "hr/models/page_garde.h"
#include "hr/services/page_garde_pdf.h"

#include "tests/support/pdf_read_back.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using services::PageGardePdf;
using test::PdfReadBack;

namespace {

// Used both to draw the page and to look for its shapes in the render, so the pixel tests compare
// against this exact value.
const QColor kGardeTestMarque(0x15, 0x65, 0xC0);

// Each optional text is filled in, so a test about a missing one has to blank it. The model key is
// passed on unchecked, which lets tests give an unknown one.
services::ContenuPageGarde gardeTestContenu(const QString& modele)
{
    services::ContenuPageGarde c;
    c.modele = modele;
    c.reglages.companyName = QStringLiteral("Kivu Négoce");
    c.reglages.address = QStringLiteral("12 avenue du Lac, Goma");
    c.reglages.phone = QStringLiteral("+243 990 000 111");
    c.reglages.email = QStringLiteral("rh@kivu.cd");
    c.reglages.rccm = QStringLiteral("CD/GOM/24-B-001");
    c.reglages.idNational = QStringLiteral("01-93-N4567");
    c.couleur = kGardeTestMarque;
    c.titre = QStringLiteral("Manuel des procédures internes");
    c.sousTitre = QStringLiteral("Édition 2026 · Applicable à tout le personnel");
    c.mention = QStringLiteral("Document interne — reproduction interdite");
    // A fixed day, so that the edition date can be compared with a literal text.
    c.date = QDate(2026, 7, 14);
    return c;
}

PdfReadBack gardeTestPdf(const services::ContenuPageGarde& c)
{
    return PdfReadBack(PageGardePdf::document(c).build());
}

} // namespace

TEST(PageGarde, TheThreeModelsInTheSheetsOrder)
{
    const QList<models::ModelePageGarde>& m = models::modelesPageGarde();
    // Stops the test before the indexing below if the list has another size.
    ASSERT_EQ(m.size(), 3);
    EXPECT_EQ(m[0].cle, QStringLiteral("filet"));
    EXPECT_EQ(m[0].nom, QStringLiteral("Officielle"));
    EXPECT_EQ(m[1].cle, QStringLiteral("bandeau"));
    EXPECT_EQ(m[1].nom, QStringLiteral("Moderne"));
    EXPECT_EQ(m[2].cle, QStringLiteral("laterale"));
    EXPECT_EQ(m[2].nom, QStringLiteral("Sobre"));
    EXPECT_EQ(m[2].description,
              QStringLiteral("Une bande fine, beaucoup de blanc. Celle qu'on tire en cinquante exemplaires."));
    EXPECT_EQ(models::modeleDessine(QStringLiteral("bandeau")), QStringLiteral("bandeau"));
    // An unknown or empty key falls back to "filet", the first model of the list.
    EXPECT_EQ(models::modeleDessine(QStringLiteral("inconnu")), QStringLiteral("filet"));
    EXPECT_EQ(models::modeleDessine(QString()), QStringLiteral("filet"));
}

TEST(PageGarde, FileNameKeepsLettersDigitsAndSpacesAsDashes)
{
    // Letters, accented ones included, digits and spaces are kept, then a run of spaces becomes
    // one dash: "Note : RH / 2026" loses its colon and slash and gives "Note-RH-2026". A space
    // left at the end is not trimmed, hence "Bienvenue-". When nothing but spaces remains,
    // "document" stands in for the title.
    const struct {
        QString titre;
        QString nom;
    } cases[] = {
        {QStringLiteral("Manuel des procédures internes"), QStringLiteral("Page-de-garde-Manuel-des-procédures-internes.pdf")},
        {QStringLiteral("Note : RH / 2026"), QStringLiteral("Page-de-garde-Note-RH-2026.pdf")},
        {QStringLiteral("Bienvenue !"), QStringLiteral("Page-de-garde-Bienvenue-.pdf")},
        {QStringLiteral("  ?!… "), QStringLiteral("Page-de-garde-document.pdf")},
        {QString(), QStringLiteral("Page-de-garde-document.pdf")},
        {QStringLiteral("Règlement\tintérieur"), QStringLiteral("Page-de-garde-Règlementintérieur.pdf")}, // a tab is removed
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageGardePdf::fileName(c.titre), c.nom) << c.titre.toStdString();
}

TEST(PageGarde, ThePdfColourIsTheScreensRoundedAndOpaque)
{
    EXPECT_EQ(PageGardePdf::pdfDe(QColor(0xE4, 0x32, 0x2B)).rgba(), QColor(0xE4, 0x32, 0x2B).rgba());
    // Each channel is scaled to 255 and rounded: 0.5 gives 127.5, so 128; 0.2 gives 51; 0.999
    // gives 254.7, so 255. The alpha of 0.3 is dropped, not blended into the colour.
    QColor translucide = QColor::fromRgbF(0.5f, 0.2f, 0.999f, 0.3f);
    const QColor pdf = PageGardePdf::pdfDe(translucide);
    EXPECT_EQ(pdf.alpha(), 255);
    EXPECT_EQ(pdf.red(), 128);
    EXPECT_EQ(pdf.green(), 51);
    EXPECT_EQ(pdf.blue(), 255);
}

TEST(PageGarde, EachModelIsOneA4PageWithTheCompanyTitleAndEditionDate)
{
    for (const QString& modele : {QStringLiteral("filet"), QStringLiteral("bandeau"), QStringLiteral("laterale")}) {
        SCOPED_TRACE(modele.toStdString());
        const PdfReadBack pdf = gardeTestPdf(gardeTestContenu(modele));
        ASSERT_EQ(pdf.pages(), 1);
        // A4 in points of 1/72 inch: 210 mm / 25.4 × 72 = 595.28 wide, and 297 mm gives 841.89
        // high.
        EXPECT_NEAR(pdf.size(0).width(), 595.28, 0.5);
        EXPECT_NEAR(pdf.size(0).height(), 841.89, 0.5);
        const QString t = pdf.flat();
        // The company's name is in capitals in all three models, unlike the title.
        EXPECT_TRUE(t.contains(QStringLiteral("KIVU NÉGOCE")));
        // The filet model writes the title in capitals; the others as typed.
        EXPECT_TRUE(t.contains(modele == QLatin1String("filet") ? QStringLiteral("MANUEL DES PROCÉDURES INTERNES")
                                                                 : QStringLiteral("Manuel des procédures internes")));
        // The middle dot is kept as it is, while the long dash of the mention on the next check
        // turns into a hyphen.
        EXPECT_TRUE(t.contains(QStringLiteral("Édition 2026 · Applicable à tout le personnel")));
        EXPECT_TRUE(t.contains(QStringLiteral("Document interne - reproduction interdite")));
        EXPECT_TRUE(t.contains(QStringLiteral("+243 990 000 111 · rh@kivu.cd")));
        // The page adds the labels "RCCM" and "Id. Nat." itself; the settings hold only the
        // numbers.
        EXPECT_TRUE(t.contains(QStringLiteral("RCCM CD/GOM/24-B-001 · Id. Nat. 01-93-N4567")));
        // dateEnLettres() takes a date with a time; noon is only a filler, as the cover has a day
        // and no hour. The literal date checked next keeps the test from relying on that function
        // alone.
        EXPECT_TRUE(t.contains(QStringLiteral("Édition du ") + models::dateEnLettres(QDateTime(QDate(2026, 7, 14), QTime(12, 0)))));
        EXPECT_TRUE(t.contains(QStringLiteral("14 juillet 2026")));
        // The document's title stays as typed, even for the model that prints it in capitals.
        EXPECT_EQ(pdf.title(), QStringLiteral("Manuel des procédures internes"));
        pdf.shoot(0, QStringLiteral("hr-page-garde-") + modele);
    }
}

TEST(PageGarde, EachModelDrawsItsOwnShapesInTheBrandColour)
{
    // Renders the cover of one model with the same contents each time, so the images differ by
    // their model only.
    const auto page = [](const QString& modele) { return gardeTestPdf(gardeTestContenu(modele)).render(0); };
    const QImage filet = page(QStringLiteral("filet"));
    const QImage bandeau = page(QStringLiteral("bandeau"));
    const QImage laterale = page(QStringLiteral("laterale"));
    // The band across the top, the band down the left edge, the frames.
    EXPECT_EQ(QColor(bandeau.pixel(bandeau.width() / 2, 10)).rgb(), kGardeTestMarque.rgb());
    // White at the foot of the page shows that the colour is a band at the top and not a full
    // background.
    EXPECT_EQ(QColor(bandeau.pixel(bandeau.width() / 2, bandeau.height() - 10)).rgb(), QColor(Qt::white).rgb());
    EXPECT_EQ(QColor(laterale.pixel(10, laterale.height() / 2)).rgb(), kGardeTestMarque.rgb());
    EXPECT_EQ(QColor(laterale.pixel(laterale.width() / 2, 10)).rgb(), QColor(Qt::white).rgb());
    // Column 10 lies in the white margin outside the frame, and column 34 on the frame's left
    // line.
    EXPECT_EQ(QColor(filet.pixel(10, filet.height() / 2)).rgb(), QColor(Qt::white).rgb());
    EXPECT_EQ(QColor(filet.pixel(34, filet.height() / 2)).rgb(), kGardeTestMarque.rgb());
    // The three models rank by how much colour they put down: the top band most, then the side
    // band, then the thin frames.
    const int bandeauPixels = test::pixelsOf(bandeau, kGardeTestMarque);
    EXPECT_GT(bandeauPixels, test::pixelsOf(laterale, kGardeTestMarque));
    EXPECT_GT(test::pixelsOf(laterale, kGardeTestMarque), test::pixelsOf(filet, kGardeTestMarque));
}

TEST(PageGarde, BlankOptionalTextsAreLeftOutAndAnyOtherKeyIsDrawnAsFilet)
{
    // "autre" is no known key and goes straight to the drawing, which must fall back by itself.
    services::ContenuPageGarde c = gardeTestContenu(QStringLiteral("autre"));
    // The subtitle holds a middle dot of its own, so it has to be blank for the check below that
    // no dot is left on the page. Spaces are used here and in two other fields because they must
    // count as blank, just like an empty text.
    c.sousTitre = QStringLiteral("   ");
    c.mention = QStringLiteral(" ");
    c.reglages.phone.clear();
    c.reglages.email = QStringLiteral("  ");
    c.reglages.rccm.clear();
    const PdfReadBack pdf = gardeTestPdf(c);
    const QString t = pdf.flat();
    EXPECT_TRUE(t.contains(QStringLiteral("MANUEL DES PROCÉDURES INTERNES"))); // the filet model's capitals
    EXPECT_FALSE(t.contains(QStringLiteral("RCCM")));
    EXPECT_TRUE(t.contains(QStringLiteral("Id. Nat. 01-93-N4567")));
    // The dot only joins two parts that are both there: with the phone, the e-mail and the RCCM
    // number blank, no separator may remain.
    EXPECT_FALSE(t.contains(QStringLiteral("·")));
    EXPECT_EQ(QColor(pdf.render(0).pixel(34, 420)).rgb(), kGardeTestMarque.rgb());
}

TEST(PageGarde, TextsAreCleanedBeforeCapitalsAndLongTitlesWrapInFull)
{
    services::ContenuPageGarde c = gardeTestContenu(QStringLiteral("filet"));
    // Has curly quotes, a ligature, a euro sign and a long dash, and is too long for one line. Its
    // last word is looked for in both models, to show that the title wraps and is not cut.
    c.titre = QStringLiteral("Prime “œuvre” 15 € — règlement intérieur des agences de Goma, Bukavu et Uvira");
    c.reglages.companyName = QStringLiteral("Cœur d’Afrique");
    const QString t = gardeTestPdf(c).flat();
    EXPECT_TRUE(t.contains(QStringLiteral("COEUR D'AFRIQUE")));
    EXPECT_TRUE(t.contains(QStringLiteral("\"OEUVRE\" 15 EUR")));
    EXPECT_TRUE(t.contains(QStringLiteral("UVIRA")));

    // The same contents in a model that keeps the title as typed, where the cleaning shows without
    // the capitals.
    c.modele = QStringLiteral("laterale");
    const QString l = gardeTestPdf(c).flat();
    EXPECT_TRUE(l.contains(QStringLiteral("Prime \"oeuvre\" 15 EUR - règlement")));
    EXPECT_TRUE(l.contains(QStringLiteral("Uvira")));
}

TEST(PageGarde, ALogoIsDrawnAndUnreadableBytesLeaveItOut)
{
    QImage logo(80, 80, QImage::Format_RGB32);
    logo.fill(QColor(0x22, 0xAA, 0x33));
    for (const QString& modele : {QStringLiteral("filet"), QStringLiteral("bandeau"), QStringLiteral("laterale")}) {
        // The contents are made anew for each model, with the logo given as an image that is
        // already decoded.
        services::ContenuPageGarde c = gardeTestContenu(modele);
        c.logo = logo;
        EXPECT_GT(test::pixelsOf(gardeTestPdf(c).render(0), QColor(0x22, 0xAA, 0x33), 8), 500) << modele.toStdString();
    }
    // Only the settings are wanted here, so the model key does not matter.
    models::InvoiceSettings s = gardeTestContenu(QString()).reglages;
    // These bytes are not an image: the page must still be built, simply without a logo. The call
    // gives no date either, and the cover is expected to carry today's.
    const QByteArray bytes = test::await(PageGardePdf::build(kGardeTestMarque, QByteArray("pas une image"), QString(),
                                                             QStringLiteral("bandeau"), s, QString(),
                                                             QStringLiteral("Bienvenue")));
    const PdfReadBack pdf(bytes);
    ASSERT_EQ(pdf.pages(), 1);
    EXPECT_TRUE(pdf.all().contains(QStringLiteral("Bienvenue")));
    EXPECT_TRUE(pdf.all().contains(QStringLiteral("Édition du ") + models::dateEnLettres(QDateTime::currentDateTime())));
}
