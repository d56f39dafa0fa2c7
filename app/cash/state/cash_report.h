#pragma once

// The cash report of a period: the opening balances, the period's entries
// with the device's queued sales, the workspace's letterhead and logo, then
// the PDF and its file name. The screen asks for the variant and the days,
// shows the wait and opens the document.

#include "cash/data/cash_repository.h"
#include "catalogue/data/catalog_repository.h"
#include "common/documents/pdf_document.h"
#include "common/models/argent_en_file.h"
#include "common/models/cash_entry.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cash {

struct CashReportRequest {
    bool cashOnly = false; // the drawer's count: cash only
    QDate start;
    QDate end;
    QString city;  // empty: every branch
    QString byUid; // empty: everyone's entries
    // This device's money operations still in its queue.
    QList<models::ArgentEnFile> queued;
    QString perimetre; // the scope text
    QString userName;
    std::shared_ptr<documents::PdfBuildProgress> progress; // the PDF's; none: not followed
};

struct CashReportDocument {
    QByteArray bytes;
    QString name; // a safe file name
};

class CashReport {
public:
    // Throws what a read or the build threw.
    static QCoro::Task<CashReportDocument> make(data::CashRepository cash, data::CatalogRepository catalog,
                                                CashReportRequest request);

    // The lines of the period, from its first second to its last: the
    // entries read with the queued sales, which have no branch yet, kept to
    // the branch asked for.
    static QList<models::CashEntry> lignesDeLaPeriode(const QList<models::CashEntry>& entries,
                                                      const QList<models::ArgentEnFile>& queued,
                                                      const QDateTime& startAt, const QDateTime& endAt,
                                                      const QString& city);
};

} // namespace zerya::cash
