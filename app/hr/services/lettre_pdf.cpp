/*
 * Lays a letter out under the workspace's letterhead and turns it into PDF bytes. build waits for
 * the logo, then for the signature picture, hands both to compose, and passes the finished
 * document to a background step. compose fetches nothing and fills the page from top to bottom, so
 * the order of its calls is the order on paper. Texts it places in a block go through pdfTexte
 * first.
 */
#include "hr/services/lettre_pdf.h"

#include "common/documents/entete_rh_pdf.h"
#include "common/documents/logo_cache.h"
#include "common/models/palette.h"
#include "common/services/file_export.h"
#include "hr/models/date_en_lettres.h"

#include <QRegularExpression>

namespace zerya::hr {

namespace {

const QColor kLettreEncre = QColor::fromRgba(palette::paper::kInk);
const QColor kLettreGris = QColor::fromRgba(palette::paper::kGreyText);
const QColor kLettreFilet = QColor::fromRgba(palette::paper::kRule);

// Blank lines separate paragraphs; a single line break stays inside its paragraph. The "\r\n"
// pairs are folded first, because "\r\n\r\n" holds no two adjacent "\n" for the pattern to find.
// "A\n\n\nB\nC" gives "A" and "B\nC"; a body of blanks gives an empty list.
QStringList lettrePdfParagraphes(const QString& corps)
{
    static const QRegularExpression coupure(QStringLiteral("\n{2,}"));
    QString texte = corps;
    texte.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList paragraphes;
    for (const QString& piece : texte.split(coupure)) {
        const QString p = piece.trimmed();
        if (!p.isEmpty())
            paragraphes << p;
    }
    return paragraphes;
}

// Both branches end on the same rule, so the author's name stands under a line with or without a
// picture. The post is added only when it holds more than blanks.
documents::PdfBlock lettrePdfSignature(const models::Lettre& lettre, const QImage& signature)
{
    documents::PdfBlock bloc;
    if (signature.isNull()) {
        documents::filetRh(bloc, 34, 0.7, kLettreFilet, 3);
    } else {
        bloc.image(signature, QSizeF(110, 38), Qt::AlignHCenter);
        documents::filetRh(bloc, 2, 0.7, kLettreFilet, 3);
    }
    bloc.text(documents::pdfTexte(lettre.auteurNom), documents::styleRh(9.5, true, kLettreEncre, Qt::AlignHCenter));
    if (!lettre.auteurPoste.trimmed().isEmpty())
        bloc.text(documents::pdfTexte(lettre.auteurPoste), documents::styleRh(8, false, kLettreGris, Qt::AlignHCenter));
    return bloc;
}

} // namespace

QString LettrePdf::fileName(const models::Lettre& lettre)
{
    const QString fallback = QStringLiteral("Lettre.pdf");
    if (lettre.numero.trimmed().isEmpty())
        return fallback;
    // A number such as "12/RH/2026" stays whole instead of losing its head
    // to the folder cut of the shared rule.
    QString base = lettre.numero.trimmed();
    // Number "12/RH/2026" is handed to the shared rule as "12-RH-2026.pdf".
    base.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('\\'), QLatin1Char('-'));
    return services::nomDeFichierSur(base + QStringLiteral(".pdf"), fallback);
}

QString LettrePdf::dateEnLettres(const QDateTime& at)
{
    return models::dateEnLettres(at);
}

documents::PdfDocument LettrePdf::compose(const models::Lettre& lettre, const models::InvoiceSettings& settings,
                                          const QImage& logo, const QImage& signature)
{
    documents::PdfDocument doc(documents::formatRh());
    doc.setTitle(lettre.numero + QStringLiteral(" — ") + lettre.objet);
    doc.setAuthor(settings.companyName);
    documents::piedRh(doc, settings, kLettreGris, kLettreFilet);

    documents::PdfBlock numero;
    numero.text(documents::pdfTexte(lettre.numero), documents::styleRh(8, true, kLettreGris));
    documents::PdfBlock objet;
    objet.text(documents::pdfTexte(lettre.objet), documents::styleRh(8, false, kLettreGris, Qt::AlignRight));
    // The blocks are moved in one by one; a braced list would copy them.
    std::vector<documents::PdfBlock> rappelColonnes;
    rappelColonnes.push_back(std::move(numero));
    rappelColonnes.push_back(std::move(objet));
    documents::PdfBlock rappel;
    rappel.columns({1, 2}, std::move(rappelColonnes)).space(14);
    doc.setLaterPageHeader(std::move(rappel));

    documents::PdfBlock& corps = doc.body();
    corps.keepTogether(documents::enteteRh(settings, logo, kLettreEncre, kLettreGris));
    corps.text(documents::pdfTexte(dateEnLettres(lettre.creeeLe)), documents::styleRh(9.5, false, kLettreEncre, Qt::AlignRight))
        .space(18)
        .text(documents::pdfTexte(lettre.ligneDestinataire()), documents::styleRh(10, true, kLettreEncre));
    // The gap is added with the names, so a letter without any leaves no extra space above the
    // subject.
    const QString noms = lettre.nomsDestinataires();
    if (!noms.isEmpty())
        corps.space(2).text(documents::pdfTexte(noms), documents::styleRh(8.5, false, kLettreGris));
    corps.space(16)
        .text(documents::pdfTexte(QStringLiteral("Objet : ") + lettre.objet), documents::styleRh(10.5, true, kLettreEncre))
        .space(14);
    documents::TextStyle justifie = documents::styleRh(10, false, kLettreEncre, Qt::AlignJustify);
    justifie.leading = 2.6;
    for (const QString& paragraphe : lettrePdfParagraphes(lettre.corps))
        corps.text(documents::pdfTexte(paragraphe), justifie).space(9);
    corps.space(22);

    // The empty first column has the only weight and takes the free width, which pushes the
    // signature, fixed at 150, to the right edge.
    std::vector<documents::PdfBlock> colonnes;
    colonnes.emplace_back();
    colonnes.push_back(lettrePdfSignature(lettre, signature));
    corps.columns({1, 0}, std::move(colonnes), {0, 150});
    return doc;
}

// The parameters are taken by value because the coroutine still reads them after it has been
// suspended, when a caller's own objects may be gone.
QCoro::Task<QByteArray> LettrePdf::build(models::Lettre lettre, models::InvoiceSettings settings)
{
    const QString urlLogo = settings.logoUrl;
    const std::optional<QByteArray> logo = co_await documents::fetchLogo(urlLogo);
    std::optional<QByteArray> signature;
    // A blank address skips the second fetch; signature then stays empty and the block keeps just
    // its rule, name and post.
    if (!lettre.signatureUrl.trimmed().isEmpty()) {
        const QString urlSignature = lettre.signatureUrl;
        signature = co_await documents::fetchLogo(urlSignature);
    }
    documents::PdfDocument doc = compose(lettre, settings, documents::imageRh(logo), documents::imageRh(signature));
    QByteArray pdf = co_await documents::buildInBackground(std::move(doc));
    co_return pdf;
}

} // namespace zerya::hr
