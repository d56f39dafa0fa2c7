/*
 * Builds letters as PDF bytes and reads them back to check wording, layout across pages,
 * letterhead, images and file name. One sample letter feeds most tests, with the number of
 * recipients, the settings or the images varied around it. Text is checked by searching each
 * extracted page, images by counting coloured pixels in a region of the rendered page. File names
 * and dates in words are checked without building a document.
 */
#include "hr/services/lettre_pdf.h"

#include "common/documents/entete_rh_pdf.h"

#include "tests/hr/letters_data/letters_pdf_support.h"
#include "tests/support/pdf_read_back.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::DestinataireLettre;
using models::Lettre;
using test::PdfReadBack;

namespace {

// `destinataires` may go from 0 to 7, since there are seven names to draw from.
Lettre lettrePdfExemple(int destinataires = 1)
{
    Lettre l;
    l.numero = QStringLiteral("LT-2026-0007");
    l.objet = QStringLiteral("Rappel des horaires — service du soir");
    // Holds runs of blank lines, a line of spaces, typographic apostrophes, a euro sign and an
    // emoji, which the text checks below rely on.
    l.corps = QStringLiteral("Madame, Monsieur,\n\n\n\nLe service commence à 8 h.\nMerci d’être à l’heure.\n\n   \n\n"
                             "Une prime de 15 € est prévue 🎉.");
    l.auteurNom = QStringLiteral("Jean Mbala");
    l.auteurPoste = QStringLiteral("Directeur Général");
    l.creeeLe = QDateTime(QDate(2026, 3, 5), QTime(10, 0));
    const QStringList noms{"Awa", "Ben", "Céline", "Dan", "Eve", "Fifi", "Guy"};
    for (int i = 0; i < destinataires; ++i)
        l.destinataires << DestinataireLettre{QString::number(i), noms.at(i), {}, {}, {}};
    return l;
}

// Logo and signature are empty images unless given, so most tests also cover a letter without
// either.
QByteArray lettrePdfBytes(const Lettre& l, const models::InvoiceSettings& s = test::lettresReglages(),
                          const QImage& logo = {}, const QImage& signature = {})
{
    return hr::LettrePdf::compose(l, s, logo, signature).build();
}

} // namespace

TEST(LettrePdf, LetterheadDateRecipientSubjectBodyAndSignature)
{
    const PdfReadBack pdf(lettrePdfBytes(lettrePdfExemple()));
    ASSERT_EQ(pdf.pages(), 1);
    const QString t = pdf.text(0);
    // The dash of the subject is printed as a hyphen, curly apostrophes as straight ones and the
    // euro sign as "EUR". The emoji vanishes but the space before it stays, hence "est prévue ."
    // with a gap.
    for (const char* attendu : {"Boutique Étoile", "12 avenue du Lac, Kolwezi", "+243 810 000 001 · contact@etoile.cd",
                                "RCCM CD/KZI/123 · ID Nat. 01-234", "5 mars 2026", "À Awa",
                                "Objet : Rappel des horaires - service du soir", "Madame, Monsieur,",
                                "Merci d'être à l'heure.", "Une prime de 15 EUR est prévue .", "Jean Mbala",
                                "Directeur Général", "Merci de votre confiance"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(attendu))) << attendu << "\n" << t.toStdString();
    // The number only heads later pages; one page carries no page count.
    EXPECT_FALSE(t.contains("LT-2026-0007"));
    EXPECT_FALSE(t.contains("1 / 1"));
    // Three blank lines part paragraphs as one does; a blank paragraph goes.
    EXPECT_LT(t.indexOf("Madame, Monsieur,"), t.indexOf("Le service commence"));
}

TEST(LettrePdf, RecipientLinesByCount)
{
    struct Cas {
        int n;
        const char* ligne;
        const char* noms; // "" : no names line
    };
    // One row for each wording: nobody, a single person by name, a small team with its names, and
    // a team of seven, too large for the names line.
    const Cas cas[] = {
        {0, "", ""},
        {1, "À Awa", ""},
        {3, "À l'attention de l'équipe", "Awa · Ben · Céline"},
        {7, "À l'attention de l'équipe", ""},
    };
    for (const Cas& c : cas) {
        // Adds the recipient count to any failure in this pass, as the checks below do not print
        // it themselves.
        SCOPED_TRACE(c.n);
        const QString t = PdfReadBack(lettrePdfBytes(lettrePdfExemple(c.n))).text(0);
        if (*c.ligne) {
            EXPECT_TRUE(t.contains(QString::fromUtf8(c.ligne)));
        }
        // Below two recipients, the line addressed to the team must be absent.
        EXPECT_FALSE(t.contains(QStringLiteral("À l'attention")) && c.n < 2);
        if (*c.noms) {
            EXPECT_TRUE(t.contains(QString::fromUtf8(c.noms)));
        }
        // Where no names line is expected, the start of one must not appear. This matters most for
        // seven recipients, who have names that could have been listed.
        EXPECT_FALSE(t.contains(QStringLiteral("Awa · Ben")) && !*c.noms);
    }
}

TEST(LettrePdf, EmptyCompanyAndSparseSettings)
{
    // Only the telephone is set, so the name falls back to the placeholder and the registration
    // line must go altogether, label included.
    models::InvoiceSettings s;
    s.phone = QStringLiteral("0810000001");
    const QString t = PdfReadBack(lettrePdfBytes(lettrePdfExemple(), s)).text(0);
    EXPECT_TRUE(t.contains("Entreprise"));
    EXPECT_TRUE(t.contains("0810000001"));
    EXPECT_FALSE(t.contains("RCCM"));
    // The dot parts items sharing a line, and a lone telephone has nothing to be parted from. The
    // sample has one recipient, so no names line can bring in a dot of its own.
    EXPECT_FALSE(t.contains(QStringLiteral(" · ")));
}

// The letterhead names the business: the settings' name, else the
// workspace's, else its WhatsApp name; the placeholder only without any.
TEST(LettrePdf, TheLetterheadNamesTheBusiness)
{
    const auto espace = [](const char* nom, const char* verifie) {
        models::Tenant t;
        t.displayName = QString::fromUtf8(nom);
        t.verifiedName = QString::fromUtf8(verifie);
        return std::optional<models::Tenant>(t);
    };
    // A name made of spaces counts as absent, and the one chosen is trimmed: "  " in the settings
    // gives way to " Boutique Amani ", printed without its outer spaces. A workspace without names
    // and no workspace at all both end at the placeholder.
    const struct {
        const char* reglages;
        std::optional<models::Tenant> espace;
        const char* entete;
    } cas[] = {
        {"Boutique Étoile", espace("Autre nom", ""), "Boutique Étoile"},
        {"  ", espace(" Boutique Amani ", "Amani WA"), "Boutique Amani"},
        {"", espace("", "Amani WA"), "Amani WA"},
        {"", espace("", ""), "Entreprise"},
        {"", std::nullopt, "Entreprise"},
    };
    for (const auto& c : cas) {
        models::InvoiceSettings s;
        s.companyName = QString::fromUtf8(c.reglages);
        const QString t =
            PdfReadBack(lettrePdfBytes(lettrePdfExemple(), documents::nommerEntreprise(s, c.espace))).text(0);
        // The name has to open the page's text; finding it further down would not show that the
        // letterhead uses it.
        EXPECT_TRUE(t.startsWith(QString::fromUtf8(c.entete))) << c.entete << "\n" << t.toStdString();
    }
}

TEST(LettrePdf, TwoPagesCarryTheCountAndTheReminder)
{
    Lettre l = lettrePdfExemple();
    QStringList paragraphes;
    // The amount of text fixes the page count expected below: 40 one-sentence paragraphs, parted
    // by blank lines, fill two pages.
    for (int i = 0; i < 40; ++i)
        paragraphes << QStringLiteral("Paragraphe %1 : le règlement intérieur s'applique à toute l'équipe sans exception.").arg(i);
    l.corps = paragraphes.join("\n\n");
    const PdfReadBack pdf(lettrePdfBytes(l));
    // Stops the test if the count differs, as the second page is read next.
    ASSERT_EQ(pdf.pages(), 2);
    EXPECT_TRUE(pdf.text(0).contains("1 / 2"));
    EXPECT_TRUE(pdf.text(1).contains("2 / 2"));
    EXPECT_FALSE(pdf.text(0).contains("LT-2026-0007"));
    // The later page carries the number and the subject in place of the full letterhead.
    EXPECT_TRUE(pdf.text(1).contains("LT-2026-0007"));
    EXPECT_TRUE(pdf.text(1).contains("Rappel des horaires - service du soir"));
    EXPECT_FALSE(pdf.text(1).contains("12 avenue du Lac")) << "the letterhead is the first page's";
}

TEST(LettrePdf, LogoAtTheTopLeftAndSignatureAtTheBottomRight)
{
    const QColor bleu(0x20, 0x40, 0xE0);
    const QColor rouge(0xE0, 0x20, 0x20);
    const QImage avec = test::lettresPage(lettrePdfBytes(lettrePdfExemple(3), test::lettresReglages(),
                                                         test::lettresImageUnie(bleu), test::lettresImageUnie(rouge)),
                                          0, QStringLiteral("lettre_page1"));
    // The same letter without images gives the reference: with no such pixels in either region,
    // those counted in the other rendering come from the logo and the signature.
    const QImage sans = test::lettresPage(lettrePdfBytes(lettrePdfExemple(3)), 0);
    const QRect hautGauche(0, 0, avec.width() / 3, avec.height() / 6);
    // The right half of the page below the top sixth, so it cannot overlap the logo's region.
    const QRect droite(avec.width() / 2, avec.height() / 6, avec.width() / 2, avec.height() * 5 / 6);
    EXPECT_GT(test::lettresPixels(avec, bleu, hautGauche), 500);
    EXPECT_GT(test::lettresPixels(avec, rouge, droite), 500);
    EXPECT_EQ(test::lettresPixels(sans, bleu, hautGauche), 0);
    EXPECT_EQ(test::lettresPixels(sans, rouge, droite), 0);
}

// A blank number, even one made of spaces, gives the name "Lettre.pdf". Slashes become hyphens, so
// 12/RH/2026 still reads as a number.
TEST(LettrePdf, FileNameIsTheNumberMadeSafe)
{
    const auto nom = [](const QString& numero) {
        Lettre l;
        l.numero = numero;
        return hr::LettrePdf::fileName(l);
    };
    EXPECT_EQ(nom(""), "Lettre.pdf");
    EXPECT_EQ(nom("  "), "Lettre.pdf");
    EXPECT_EQ(nom("LT-2026-0012"), "LT-2026-0012.pdf");
    EXPECT_EQ(nom("12/RH/2026"), "12-RH-2026.pdf");
    // Path separators, parent directories, control characters and an overlong number. These check
    // properties rather than exact names, so the replacement characters can change without
    // touching the test.
    for (const QString& hostile : {QStringLiteral("../../etc/passwd"), QStringLiteral("..\\..\\x"),
                                   QStringLiteral("a\nb\tc"), QString(300, QLatin1Char('L'))}) {
        const QString n = nom(hostile);
        EXPECT_FALSE(n.contains('/') || n.contains('\\') || n.contains('\n') || n.startsWith('.')) << n.toStdString();
        EXPECT_TRUE(n.endsWith(".pdf")) << n.toStdString();
        // The limit covers the extension: a number of 300 characters has to be cut so that ".pdf"
        // still fits within 120.
        EXPECT_LE(n.size(), 120);
    }
}

// The day is written without a leading zero and the month in French, accent included, as in "1
// août 2027".
TEST(LettrePdf, DateInWords)
{
    EXPECT_EQ(hr::LettrePdf::dateEnLettres(QDateTime(QDate(2026, 3, 5), QTime(9, 0))), "5 mars 2026");
    EXPECT_EQ(hr::LettrePdf::dateEnLettres(QDateTime(QDate(2027, 8, 1), QTime(0, 0))), QString::fromUtf8("1 août 2027"));
}
