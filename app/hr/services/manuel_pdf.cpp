/*
 * Lays the procedures manual out as one flowing document. build waits for the logo, document
 * composes the pages, and the result goes to a background step that returns the bytes. Each
 * article's body is cut by blocsDuCorps into tables, subtitled points and plain paragraphs, and
 * each kind has its own helper or branch here. The trimmed company name is worked out once in
 * document and shared by the title block, the later pages' band and the test that drops redundant
 * section headings.
 */
#include "hr/services/manuel_pdf.h"

#include "common/documents/entete_rh_pdf.h"
#include "common/documents/logo_cache.h"
#include "common/documents/texte_pdf.h"
#include "common/models/palette.h"
#include "hr/models/blancs.h"
#include "hr/models/blocs_manuel.h"

#include <QRegularExpression>

#include <algorithm>

namespace zerya::services {

using documents::PdfBlock;
using documents::PdfTable;
using documents::TextStyle;
using documents::nettoyerPourPdf;

namespace {

const QColor kManuelPdfRouge = QColor::fromRgba(palette::kBrandRed);
const QColor kManuelPdfSombre = QColor::fromRgba(palette::paper::kInk);
const QColor kManuelPdfGris = QColor::fromRgba(palette::paper::kGreyText);
const QColor kManuelPdfFilet = QColor::fromRgba(palette::paper::kRule);
const QColor kManuelPdfOmbre = QColor::fromRgba(palette::paper::kShade);

const QString kManuelPdfTitre = QStringLiteral("Manuel des procédures internes");

// The layer's rules stand 2 points clear above and below: the gaps around
// them are given without those.
constexpr double kManuelPdfRegleMarge = 2;
// Left inset of a subtitled point, which sets it in from the article's plain paragraphs.
constexpr double kManuelPdfRetrait = 10;

TextStyle manuelPdfStyle(double size, const QColor& color, bool bold = false,
                         Qt::Alignment align = Qt::AlignLeft, double leading = 0)
{
    TextStyle style{size, bold, false, align, color};
    style.leading = leading;
    return style;
}

bool manuelPdfBlanc(const QString& texte)
{
    return models::rogner(texte).isEmpty();
}

// A wanted gap of 14 becomes 12, the rule's own 2 making up the rest. The floor at zero keeps a
// wish under 2 from turning into a negative space.
double manuelPdfAutourDeLaRegle(double espace)
{
    return std::max(0.0, espace - kManuelPdfRegleMarge);
}

// Lower case, the accents of French folded, every other character but
// a-z, digits and spaces a space, runs of blanks one space, trimmed.
QString manuelPdfPele(const QString& texte)
{
    // The two strings are read in parallel: the accent at an index is replaced by the letter at
    // the same index. An addition to one needs its partner at the same place in the other.
    static const QString accents = QStringLiteral("àâäáãçèéêëìíîïñòóôöõùúûüýÿ");
    static const QString lettres = QStringLiteral("aaaaaceeeeiiiinooooouuuuyy");
    static const QRegularExpression blancs(QStringLiteral("\\s+"));
    const QString bas = texte.toLower();
    QString out;
    out.reserve(bas.size());
    // Going by code points makes a character beyond 0xFFFF one space instead of two surrogate
    // halves.
    for (const uint point : bas.toUcs4()) {
        QChar c = point <= 0xFFFF ? QChar(char16_t(point)) : QChar(u' ');
        const qsizetype at = accents.indexOf(c);
        if (at >= 0)
            c = lettres.at(at);
        const bool garde = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u' ';
        out.append(garde ? c : QChar(u' '));
    }
    // Punctuation is already spaces here, so this last step is what makes "RH & Paie" and "rh -
    // paie" equal: both end as "rh paie".
    return out.replace(blancs, QStringLiteral(" ")).trimmed();
}

PdfBlock manuelPdfCouverture(const models::InvoiceSettings& s, const QString& nom, const QImage& logo)
{
    PdfBlock identite;
    // Without a name, the red title below says what the document is: once.
    if (!manuelPdfBlanc(nom))
        identite.text(documents::nettoyerPourPdf(nom), manuelPdfStyle(13, kManuelPdfSombre, true));
    if (!manuelPdfBlanc(s.address))
        identite.text(documents::nettoyerPourPdf(s.address), manuelPdfStyle(8, kManuelPdfGris));
    const QString contact = documents::joindreRenseignes({s.phone, s.email}, QStringLiteral(" - "));
    if (!manuelPdfBlanc(contact))
        identite.text(documents::nettoyerPourPdf(contact), manuelPdfStyle(8, kManuelPdfGris));

    PdfBlock out;
    // The logo's column has no weight and a fixed width of 48, the 38 of the picture plus a gap of
    // 10; the identity takes the rest. Without a logo the identity gets the full width.
    if (!logo.isNull()) {
        PdfBlock image;
        image.image(logo, QSizeF(38, 38));
        out.columns({0, 1}, {std::move(image), std::move(identite)}, {38 + 10, 0});
    } else {
        out.columns({1}, {std::move(identite)});
    }
    out.space(14);
    out.text(documents::nettoyerPourPdf(QStringLiteral("MANUEL DES PROCÉDURES INTERNES")),
             manuelPdfStyle(16, kManuelPdfRouge, true, Qt::AlignHCenter));
    out.space(manuelPdfAutourDeLaRegle(4));
    out.rule(1.4, kManuelPdfRouge);
    out.space(manuelPdfAutourDeLaRegle(14));
    return out;
}

// With a blank name the left half stays empty and the manual's title keeps its place on the right.
PdfBlock manuelPdfBandeau(const QString& nom)
{
    PdfBlock gauche;
    gauche.text(documents::nettoyerPourPdf(nom), manuelPdfStyle(8, kManuelPdfGris, true));
    PdfBlock droite;
    droite.text(documents::nettoyerPourPdf(kManuelPdfTitre), manuelPdfStyle(8, kManuelPdfGris, false, Qt::AlignRight));
    PdfBlock out;
    out.columns({1, 1}, {std::move(gauche), std::move(droite)});
    out.space(manuelPdfAutourDeLaRegle(3));
    out.rule(0.5, kManuelPdfFilet);
    out.space(manuelPdfAutourDeLaRegle(10));
    return out;
}

void manuelPdfParagraphe(PdfBlock& out, const QString& texte)
{
    out.text(documents::nettoyerPourPdf(texte), manuelPdfStyle(9, kManuelPdfSombre, false, Qt::AlignJustify, 2.2));
    out.space(5);
}

void manuelPdfTableau(PdfBlock& out, const QStringList& lignes)
{
    // A grid without body rows draws nothing, not even its headings or the spaces around it.
    const models::TableauManuel grille = models::grilleDuTableau(lignes);
    if (grille.lignes.isEmpty())
        return;
    // The headings set the number of columns; without headings there are two. The rows are fitted
    // to that number below.
    const qsizetype colonnes = grille.entetes.isEmpty() ? 2 : grille.entetes.size();
    PdfTable t;
    // The first column is wider than the others: with three columns the weights are 1.4, 1 and 1,
    // which gives it about 41% of the width.
    t.widths = {1.4};
    for (qsizetype c = 1; c < colonnes; ++c)
        t.widths << 1;
    for (const QString& titre : grille.entetes)
        t.heading << documents::nettoyerPourPdf(titre);
    t.repeatHeading = false;
    t.headingStyle = manuelPdfStyle(8, kManuelPdfGris, true);
    t.headingBackground = kManuelPdfOmbre;
    t.style = manuelPdfStyle(8.5, kManuelPdfSombre, false, Qt::AlignLeft, 1.2);
    t.gridColor = kManuelPdfFilet;
    t.gridWidth = 0.6;
    t.padding = 5;
    t.verticalPadding = 3;
    for (const QStringList& ligne : grille.lignes) {
        PdfTable::Row row;
        // A short row is completed with empty cells, since value() returns an empty string past
        // the end, and cells beyond the last column are left out.
        for (qsizetype c = 0; c < colonnes; ++c)
            row.cells << documents::nettoyerPourPdf(ligne.value(c));
        row.boldCells = {0};
        t.rows << row;
    }
    out.space(3);
    out.table(std::move(t));
    out.space(7);
}

void manuelPdfCorps(PdfBlock& body, const QList<models::ArticleProcedure>& articles, const QString& nom)
{
    QString derniereSection;
    for (const models::ArticleProcedure& article : articles) {
        // The heading and the article's title stay on one page.
        PdfBlock tete;
        // A heading appears when the section differs from the last one named. An article without a
        // section does not reset that memory, so A, none, A prints one heading, while A, B, A
        // prints A twice: articles of one section must be adjacent.
        if (!article.section.isEmpty() && article.section != derniereSection) {
            // Recorded even when the heading is then dropped, so a section that repeats the
            // manual's title still separates its neighbours.
            derniereSection = article.section;
            if (!ManuelPdf::estLeTitreDuManuel(article.section, nom)) {
                tete.space(16);
                tete.text(documents::nettoyerPourPdf(article.section), manuelPdfStyle(11.5, kManuelPdfRouge, true));
                tete.space(manuelPdfAutourDeLaRegle(3));
                tete.rule(0.8, kManuelPdfRouge);
                tete.space(manuelPdfAutourDeLaRegle(8));
            }
        }
        tete.space(6);
        tete.text(documents::nettoyerPourPdf(article.titre), manuelPdfStyle(10.5, kManuelPdfSombre, true));
        tete.space(4);
        body.keepTogether(std::move(tete));

        for (const models::BlocManuel& bloc : models::blocsDuCorps(article.corps)) {
            // A table wins over a subtitle, and a subtitle over plain text; a block with none of
            // them adds nothing.
            if (bloc.tableau) {
                manuelPdfTableau(body, *bloc.tableau);
            } else if (bloc.sousTitre) {
                // The subtitle and its text are gathered in one block so that both receive the
                // same left inset.
                PdfBlock point;
                point.space(6);
                point.text(documents::nettoyerPourPdf(*bloc.sousTitre), manuelPdfStyle(9.5, kManuelPdfSombre, true));
                point.space(2);
                // A blank text is skipped along with the space a paragraph adds after itself.
                if (bloc.texte && !manuelPdfBlanc(*bloc.texte))
                    manuelPdfParagraphe(point, *bloc.texte);
                body.box(std::move(point), QColor(), QColor(), QMarginsF(kManuelPdfRetrait, 0, 0, 0));
            } else if (bloc.texte) {
                manuelPdfParagraphe(body, *bloc.texte);
            }
        }
        body.space(8);
    }
}

} // namespace

QString ManuelPdf::nomAffiche(const models::InvoiceSettings& reglages)
{
    return reglages.companyName.trimmed();
}

bool ManuelPdf::estLeTitreDuManuel(const QString& section, const QString& nomAffiche)
{
    const QString pelee = manuelPdfPele(section);
    // A section made only of punctuation folds to nothing; it counts as an ordinary heading and is
    // printed.
    if (pelee.isEmpty())
        return false;
    // Two fragments are enough, in any order: "Manuel de procédure" and "Procédures : manuel 2026"
    // both match, singular or plural.
    if (pelee.contains(QLatin1String("manuel")) && pelee.contains(QLatin1String("procedur")))
        return true;
    const QString nom = manuelPdfPele(nomAffiche);
    // The company's name must be the whole section, so a heading that merely contains it is kept.
    // The empty test stops a missing name from being compared at all.
    return !nom.isEmpty() && nom == pelee;
}

documents::PdfDocument ManuelPdf::document(const QList<models::ArticleProcedure>& articles,
                                           const models::InvoiceSettings& reglages, const QImage& logo)
{
    // A4 in points, with margins in Qt's order: left 44, top 40, right 44, bottom 34.
    documents::PdfDocument doc(documents::PageFormat::custom(QSizeF(595.28, 841.89), QMarginsF(44, 40, 44, 34)));
    doc.setTitle(kManuelPdfTitre);
    doc.setAuthor(reglages.companyName);
    const QString nom = nomAffiche(reglages);

    doc.setPageNumbers(true, manuelPdfStyle(7, kManuelPdfGris, false, Qt::AlignRight));
    doc.setPageNumberFormat(QStringLiteral("%1 / %2"));
    const QString pied = manuelPdfBlanc(reglages.footer) ? QStringLiteral("Document interne — ne pas diffuser")
                                                           : reglages.footer;
    doc.setFooterNote(documents::nettoyerPourPdf(pied), kManuelPdfFilet, 6);
    // The band is for later pages only; the first page carries the title block added to the body
    // below.
    doc.setLaterPageHeader(manuelPdfBandeau(nom));

    PdfBlock& body = doc.body();
    body.keepTogether(manuelPdfCouverture(reglages, nom, logo));
    manuelPdfCorps(body, articles, nom);
    return doc;
}

QCoro::Task<QByteArray> ManuelPdf::build(QList<models::ArticleProcedure> articles, models::InvoiceSettings reglages)
{
    QImage logo;
    if (const std::optional<QByteArray> octets = co_await documents::fetchLogo(reglages.logoUrl))
        logo = QImage::fromData(*octets); // unreadable bytes: a null image, no logo
    // The layout is finished here before the document is handed over, so the background step needs
    // neither the articles nor the settings.
    co_return co_await documents::buildInBackground(document(articles, reglages, logo));
}

} // namespace zerya::services
