#pragma once

// The two CSV exports of the dashboard: the summary of every table of the
// analytics report ("Excel / CSV", cells joined by ";") and the offline
// conversion events for the ad platform's events manager ("Événements
// Meta", cells joined by ","). Both texts start with U+FEFF; utf8Bytes
// gives the file's bytes (EF BB BF first).

#include "dashboard/models/analytics_report.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zerya::dashboard::ReportExport {

// What the events dialog returns.
struct MetaOptions {
    QString currency = QStringLiteral("USD");
    bool leads = true;
    double value = 0;
};

// The dialog's fields read as the export takes them: the value with every
// "," as "." (0 when unreadable), the currency trimmed and upper-cased
// ("USD" when empty).
MetaOptions metaOptions(const QString& valueText, const QString& currencyText, bool leads);

// A summary cell: wrapped in double quotes (inner ones doubled) when it
// holds a double quote, a ";" or a line feed; otherwise as it is.
QString cell(const QString& text);
// A cell whose text comes from outside (a contact, an ad, a stage, a loss
// reason): one starting with "=", "+", "-" or "@" gets a leading "'" so a
// spreadsheet does not run it as a formula; then cell().
QString outsideCell(const QString& text);
// The cells (already made) joined by ";".
QString row(const QStringList& cells);

// The summary; `head` is the first row's second cell (the workspace).
QString csvSummary(const models::AnalyticsReport& report, const QString& head);
// The events file: "Purchase" events, and the others too with `leads`.
QString csvMeta(const models::AnalyticsReport& report, const QString& currency, bool leads, double value);

QByteArray utf8Bytes(const QString& text);

} // namespace zerya::dashboard::ReportExport
