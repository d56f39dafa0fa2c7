/*
 * Builds the parts shared by printed reports: the text styles, the logo, the page header, the file
 * name and the written file. A caller awaits logoRapport first and gives its result to
 * enteteRapport, which lays out the header with or without a picture. Once the document is
 * complete, ecrireRapport names it, builds it in the background and writes it to a temporary file.
 * Header text passes through texteRapport before it reaches a block.
 */
#include "common/services/report_helpers.h"

#include "common/documents/document_text.h"
#include "common/documents/logo_cache.h"
#include "common/models/date_texte.h"
#include "common/services/file_export.h"

#include <QStringList>

#include <exception>
#include <utility>
#include <vector>

namespace zerya::dashboard {

namespace {

constexpr double kRapportLogo = 46;    // the logo's square box, points
constexpr double kRapportLogoGap = 10; // between the logo and the company column
const QString kRapportSeparateur = QStringLiteral("  -  ");

documents::TextStyle rapportStyle(double size, bool bold, const QColor& color, Qt::Alignment alignment)
{
    return documents::TextStyle{size, bold, false, alignment, color};
}

// The trimmed parts that are not empty, joined by the separator; empty when none.
QString rapportJoined(const QStringList& parts)
{
    // Parts are tested as they come, so callers trim them first; a part made of spaces would
    // otherwise be kept. A, an empty part and B give "A  -  B", with no doubled separator.
    QStringList kept;
    for (const QString& part : parts) {
        if (!part.isEmpty())
            kept << part;
    }
    return kept.join(kRapportSeparateur);
}

QString rapportPrefixed(const QString& prefix, const QString& value)
{
    // A blank value gives an empty string without its prefix, which rapportJoined then leaves out.
    // Otherwise a company with no phone would show a lone "Tel. ".
    const QString trimmed = value.trimmed();
    return trimmed.isEmpty() ? QString() : prefix + trimmed;
}

} // namespace

QString texteRapport(const QString& texte)
{
    return documents::printable(texte);
}

QString dateFr(const QDateTime& moment)
{
    return documents::dateFr(moment);
}

QString heureFr(const QDateTime& moment)
{
    return models::heureTexte(moment);
}

documents::TextStyle styleEnteteTableau(double taille)
{
    return rapportStyle(taille, true, kRapportEnteteTableauTexte, Qt::AlignLeft);
}

QCoro::Task<std::optional<QImage>> logoRapport(models::InvoiceSettings settings)
{
    // The settings are taken by value, so they stay valid in the coroutine while the logo is
    // fetched.
    const QString url = settings.logoUrl.trimmed();
    if (url.isEmpty())
        co_return std::nullopt;
    // A report is never refused for want of a logo.
    try {
        const std::optional<QByteArray> bytes = co_await documents::fetchLogo(url);
        if (!bytes || bytes->isEmpty())
            co_return std::nullopt;
        // Bytes that are not a readable picture count as no logo, like a blank address or a failed
        // fetch, so the caller has one case to handle.
        QImage image = QImage::fromData(*bytes);
        if (image.isNull())
            co_return std::nullopt;
        co_return image;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

documents::PdfBlock enteteRapport(const std::optional<QImage>& logo, const QString& ligne1, const QString& ligne2,
                                  const models::InvoiceSettings& settings, const QString& titre)
{
    // Read once, so the date and the hour printed below belong to the same moment even around
    // midnight.
    const QDateTime now = QDateTime::currentDateTime();

    documents::PdfBlock left;
    left.text(texteRapport(settings.companyName), rapportStyle(13, true, kRapportTexteFonce, Qt::AlignLeft));
    const documents::TextStyle small = rapportStyle(8, false, kRapportTexteGris, Qt::AlignLeft);
    // The mention, contact and legal lines are added only when they have content, so a sparse
    // company profile gives a shorter column and no blank lines.
    if (const QString mention = settings.mention.trimmed(); !mention.isEmpty())
        left.text(texteRapport(mention), small);
    const QString contact = rapportJoined({settings.address.trimmed(), rapportPrefixed(QStringLiteral("Tel. "), settings.phone),
                                           settings.email.trimmed()});
    if (!contact.isEmpty())
        left.text(texteRapport(contact), small);
    const QString legal = rapportJoined({rapportPrefixed(QStringLiteral("RCCM : "), settings.rccm),
                                         rapportPrefixed(QStringLiteral("Id. Nat. : "), settings.idNational)});
    if (!legal.isEmpty())
        left.text(texteRapport(legal), small);

    documents::PdfBlock right;
    right.text(texteRapport(titre), rapportStyle(15, true, kRapportRouge, Qt::AlignRight));
    right.text(texteRapport(ligne1), rapportStyle(9, false, kRapportTexteFonce, Qt::AlignRight));
    right.text(texteRapport(ligne2), rapportStyle(8.5, false, kRapportTexteGris, Qt::AlignRight));
    right.text(texteRapport(QStringLiteral("Edite le ") + dateFr(now) + QStringLiteral(" a ") + heureFr(now)),
               rapportStyle(8, false, kRapportTexteGris, Qt::AlignRight));

    std::vector<documents::PdfBlock> parts;
    QList<double> shares;
    QList<double> points;
    // Parts, shares and points must stay the same length and in the same order, one entry for each
    // column. With a logo they describe picture, gap, left and right: shares 0, 0, 1, 1 and points
    // 46, 10, 0, 0. Without one, just left and right remain.
    if (logo && !logo->isNull()) {
        // Scaled to fit whole, centred in its square box.
        const QSizeF fitted = QSizeF(logo->size()).scaled(QSizeF(kRapportLogo, kRapportLogo), Qt::KeepAspectRatio);
        // The room above and below the picture in its box: a 200x100 logo fits as 46x23, leaving
        // 11.5 on each side. A square or tall logo fills the height and gets no spacing.
        const double above = (kRapportLogo - fitted.height()) / 2;
        documents::PdfBlock picture;
        if (above > 0)
            picture.space(above);
        picture.image(*logo, QSizeF(kRapportLogo, kRapportLogo), Qt::AlignHCenter);
        if (above > 0)
            picture.space(above);
        parts.push_back(std::move(picture));
        parts.emplace_back();
        shares << 0 << 0;
        points << kRapportLogo << kRapportLogoGap;
    }
    parts.push_back(std::move(left));
    parts.push_back(std::move(right));
    shares << 1 << 1;
    points << 0 << 0;

    documents::PdfBlock header;
    header.columns(shares, std::move(parts), points);
    // A rule draws 2 pt of room on each side of its thickness: with half a
    // point more on each side it sits in a 6 pt band between two 6 pt gaps.
    header.space(6.5).rule(1, kRapportRouge).space(6.5);
    return header;
}

QString nomFichierRapport(const QString& titre, const QDate& jour)
{
    QString cleaned;
    cleaned.reserve(titre.size());
    // True while the last character written stands for a run of replaced ones. "Relevé (mars)"
    // becomes "Relev_mars_": the accent, the space and the bracket share one underscore. Accented
    // letters are replaced too, since only ASCII letters and digits are kept.
    bool inRun = false;
    for (const QChar c : titre) {
        const char16_t u = c.unicode();
        const bool kept = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
        if (kept) {
            cleaned += c;
            inRun = false;
        } else if (!inRun) {
            cleaned += QLatin1Char('_');
            inRun = true;
        }
    }
    // "_" is itself outside the kept characters: runs of it collapsed above too.
    return cleaned.toLower() + QLatin1Char('_') + QString::number(jour.year())
           + QStringLiteral("%1%2.pdf").arg(jour.month(), 2, 10, QLatin1Char('0')).arg(jour.day(), 2, 10, QLatin1Char('0'));
}

QCoro::Task<QString> ecrireRapport(documents::PdfDocument document, QString titre)
{
    // The name is fixed before the waits, so a report built across midnight carries the day it was
    // asked for. Month and day are padded to two digits, month 3 and day 5 giving 0305, which
    // makes names with the same title sort by date.
    const QString nom = nomFichierRapport(titre, QDate::currentDate());
    // The document is moved into the build and must not be used after this line; the bytes stay in
    // this coroutine until the file has been written.
    const QByteArray bytes = co_await documents::buildInBackground(std::move(document));
    const QString path = co_await services::ecrireTemporaire(bytes, nom);
    co_return path;
}

} // namespace zerya::dashboard
