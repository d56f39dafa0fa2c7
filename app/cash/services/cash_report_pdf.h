#pragma once

// The printable statement of one cash book over a period: an A4 landscape
// PDF with the company header, the opening line, every entry with the
// running balance of each currency, the totals, the summaries per payment
// mode and per branch, and warnings when the data behind it was capped.

#include "common/documents/pdf_document.h"
#include "common/models/cash_entry.h"
#include "common/models/invoice_settings.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cash {

struct CashReportInput {
    QString userName;
    bool cashOnly = false; // the drawer's count: mode 1 only
    QString perimetre;     // the scope text
    QList<models::CashEntry> lignes;
    bool tronque = false; // the entries were capped
    QDate start;
    models::InvoiceSettings settings;
    QByteArray logo; // empty: none
    models::CashBalances soldes;
    QMap<QString, models::CashBalances> parVille;
    models::CashModeSplit split;
    bool ouvertureTronquee = false;
    bool allBranches = false;
    QDateTime end;
    // Followed and cancelled from the screen while the PDF is built; none: not.
    std::shared_ptr<documents::PdfBuildProgress> progress;
};

class CashReportPdf {
public:
    // The PDF bytes. Any thread. Throws documents::PdfBuildCancelled once
    // the input's progress is cancelled.
    static QByteArray build(const CashReportInput& input);
    // On the process's thread pool.
    static QCoro::Task<QByteArray> buildInBackground(CashReportInput input);
};

// "caisse_<branch or toutes>_<yyyyMMdd>_<yyyyMMdd>[_especes].pdf", made safe
// to put under a folder.
QString cashReportFileName(const QString& city, const QDate& start, const QDate& end, bool cashOnly);

} // namespace zerya::cash
