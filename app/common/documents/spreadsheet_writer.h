#pragma once

// Writes small .xlsx workbooks (templates to fill in, exports), zipped with
// QuaZip.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

namespace zerya::services {

struct SpreadsheetSheet {
    QString name; // empty: the writer's default name ("Sheet1", …)
    // Cells: QString as text, numbers, bool, QDate (shown yyyy-mm-dd);
    // an invalid QVariant leaves the cell empty.
    QList<QVariantList> rows;
};

// Throws SpreadsheetError (spreadsheet_reader.h) when the workbook cannot
// be written.
QByteArray writeXlsx(const QList<SpreadsheetSheet>& sheets);

} // namespace zerya::services
