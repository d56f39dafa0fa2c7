#pragma once

// Writes small .xlsx workbooks (templates to fill in, exports), zipped with
// QuaZip.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace zerya::services {

// The look of a sheet's first row: bold, centred, in these colours
// (AARRGGBB, as "FFFFFFFF").
struct SpreadsheetHeaderStyle {
    QString fontArgb;
    QString fillArgb;
    bool operator==(const SpreadsheetHeaderStyle&) const = default;
};

struct SpreadsheetSheet {
    // Empty: the writer's default name ("Sheet1", …). Cleaned, shortened and
    // numbered into a name spreadsheet programs accept.
    QString name;
    // Cells: QString as text, numbers, bool, QDate (shown yyyy-mm-dd);
    // an invalid QVariant, NaN and infinity leave the cell empty.
    QList<QVariantList> rows;
    // Widths in characters from column A; 0 or none: the program's default.
    QList<double> columnWidths = {};
    std::optional<SpreadsheetHeaderStyle> header = std::nullopt;
    // Columns (0 for A) whose numbers are amounts, shown with two decimals
    // and grouped thousands; the value stays the exact number.
    QList<int> amountColumns = {};
};

// Throws SpreadsheetError (spreadsheet_reader.h) when the workbook cannot
// be written.
QByteArray writeXlsx(const QList<SpreadsheetSheet>& sheets);

} // namespace zerya::services
