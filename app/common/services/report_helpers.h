#pragma once

// What the business report documents (sales, profit, VAT) share: the header
// block with the company identity, the company logo, the French date and
// time texts, the style of table headers and the writing of the finished
// document to the temporary folder under a normalised name.
//
// In a report: logoRapport first (awaited before laying out), then the
// page content opening with enteteRapport, then ecrireRapport last.

#include "common/documents/pdf_block.h"
#include "common/documents/pdf_document.h"
#include "common/documents/text_style.h"
#include "common/models/invoice_settings.h"
#include "common/models/palette.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zerya::dashboard {

// Fixed whatever the workspace's brand colour.
inline const QColor kRapportTexteFonce = QColor::fromRgba(palette::paper::kInk);
inline const QColor kRapportTexteGris = QColor::fromRgba(palette::paper::kGreyText);
inline const QColor kRapportRouge = QColor::fromRgba(palette::kBrandRed); // titles, rules, table header background
inline const QColor kRapportEnteteTableauTexte = QColor(Qt::white);

// The text made safe for the documents' Latin-1 font (typographic signs
// to their ASCII forms, other characters above U+00FF dropped).
QString texteRapport(const QString& texte);

// "14/03/2025": day and month on two digits, the year as is.
QString dateFr(const QDateTime& moment);
// "09:05": hour (0-23) and minute on two digits.
QString heureFr(const QDateTime& moment);

// Table header cells: bold, white, that size; pair it with a background
// of kRapportRouge.
documents::TextStyle styleEnteteTableau(double taille);

// The company logo for the document, or none; never fails (no URL,
// offline, failed download or undecodable bytes all give none).
QCoro::Task<std::optional<QImage>> logoRapport(models::InvoiceSettings settings);

// The block that opens a report's first page: the logo (if any), the
// company identity on the left, the title, both lines and "Edite le …"
// (now, local time) on the right, then a red rule.
documents::PdfBlock enteteRapport(const std::optional<QImage>& logo, const QString& ligne1, const QString& ligne2,
                                  const models::InvoiceSettings& settings, const QString& titre);

// "<title cleaned>_<yyyyMMdd>.pdf": every run of characters outside
// A-Z, a-z, 0-9 becomes one "_", runs of "_" collapse, lower case; leading
// and trailing "_" stay.
QString nomFichierRapport(const QString& titre, const QDate& jour);

// Builds the document and writes it to the temporary folder under
// nomFichierRapport(titre, today), replacing any file of that name; the
// path. Failures reach the caller unchanged.
QCoro::Task<QString> ecrireRapport(documents::PdfDocument document, QString titre);

} // namespace zerya::dashboard
