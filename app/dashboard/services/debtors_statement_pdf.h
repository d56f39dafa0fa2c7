#pragma once

// The statement of the year's debtors, "creances_<year>.pdf": one row per
// operation with money still due, in the order given, with what was paid,
// what remains and when it falls due.

#include "common/documents/pdf_document.h"
#include "common/models/field_operation.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace zerya::dashboard {

// "—" and "–" to "-", "…" to "...", "’" to "'"; the rest unchanged.
QString debtorsText(const QString& text);

// "creances_" + year + ".pdf".
QString debtorsFileName(int year);

// `now`: the edition date of the header.
documents::PdfDocument debtorsDocument(const QList<models::FieldOperation>& rows, int year, const QDateTime& now);

// Built off the UI thread. Failures reach the caller.
QCoro::Task<QByteArray> debtorsPdf(QList<models::FieldOperation> rows, int year);

} // namespace zerya::dashboard
