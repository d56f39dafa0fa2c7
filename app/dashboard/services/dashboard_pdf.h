#pragma once

// The dashboard's exports of one analytics report: the formats they share,
// the file names, the A4 PDF report, and the saving of an export into the
// downloads folder, where the system's own application opens it. The CSV
// texts are in dashboard_csv.h.

#include "common/documents/pdf_document.h"
#include "dashboard/models/analytics_report.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zerya::dashboard::ReportExport {

// "—" when none, else one decimal with a decimal comma and " %" ("12,5 %").
QString percent(std::optional<double> value);
// "—" when none; "45 s" below a minute (negatives too), "5 min 7 s", then
// "2 h 05" (seconds dropped).
QString duration(std::optional<qint64> seconds);

// "2025-03-14", from the date-time's local fields.
QString d(const QDateTime& at);
// "2025-03-14 09:05".
QString dt(const QDateTime& at);
// Dashes, ellipsis, curly apostrophe, guillemets, middle dot, euro sign and
// no-break space to their plain forms; anything else (such as "≥") kept.
QString ascii(const QString& text);
// d(from) + "_" + d(to): "2025-03-01_2025-03-31".
QString slug(const models::AnalyticsReport& report);
// The campaign title of the PDF: its first 40 characters as the user sees
// them, then "...", when it is longer.
QString shortTitle(const QString& title);

enum class ExportKind { pdf, csv, meta };
// "zerya-rapport-<slug>.pdf" / ".csv", "zerya-meta-events-<slug>.csv".
QString fileName(const models::AnalyticsReport& report, ExportKind kind);

// The report as a document (any thread).
documents::PdfDocument pdfDocument(const models::AnalyticsReport& report, const QString& subtitle);
// The finished PDF, built off the UI thread.
QCoro::Task<QByteArray> pdfReport(models::AnalyticsReport report, QString subtitle);

// The user's downloads folder, else the application's documents folder.
QString exportDir();

// Opens a URL with the system's application; the result is not looked at.
using UrlOpener = std::function<bool(const QUrl&)>;

// Writes the bytes (off the UI thread, replacing any file of that name,
// flushed to disk) into exportDir(), asks `open` (empty: the system) to open
// it, and gives the full path. Throws services::FileExportException.
QCoro::Task<QString> saveAndOpen(QByteArray bytes, QString fileName, UrlOpener open = {});

} // namespace zerya::dashboard::ReportExport
