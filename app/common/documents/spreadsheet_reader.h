#pragma once

// Reads the rows of a contact or price list a user picks: CSV (RFC 4180,
// separator guessed among ';', ',' and tab) and .xlsx workbooks. Every cell
// comes back as text; numbers are written without exponent so long digit
// strings (phone numbers, identifiers) keep all their digits (a whole
// number keeps the digits the workbook stores, however many), and cells
// formatted as dates come back as "YYYY-MM-DD". Workbooks are read in
// memory only; nothing is extracted to disk.

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace zerya::services {

class SpreadsheetError : public std::runtime_error {
public:
    explicit SpreadsheetError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

using SpreadsheetRows = QList<QStringList>;

// The text of a CSV file: UTF-16 (LE or BE) or UTF-8 by its byte-order
// mark, else UTF-8 when the bytes are valid UTF-8, else Windows-1252.
// Never fails.
QString decodeCsv(const QByteArray& bytes);

// Quoted fields may hold separators, doubled quotes and line breaks.
SpreadsheetRows readCsv(const QByteArray& bytes);
SpreadsheetRows readCsvText(const QString& text);

// A workbook cell that holds text; column 0 is A.
struct SpreadsheetCell {
    int column = 0;
    QString text;
    bool operator==(const SpreadsheetCell&) const = default;
};

// A workbook row that holds at least one cell. Rows without cells are left
// out, so a row far down a sheet costs no more than one at the top; the
// position keeps its place: 0 is the first row of the first sheet, and each
// sheet starts after the last row of the one before.
struct SpreadsheetRow {
    qsizetype position = 0;
    QList<SpreadsheetCell> cells; // left to right

    // The text at a column; empty where the row has no cell.
    QString at(int column) const;
};

// Limits of the format; a reference beyond them is refused.
inline constexpr qsizetype kSpreadsheetMaxRows = 1048576;
inline constexpr int kSpreadsheetMaxColumns = 16384;
// What a workbook may inflate to, per part and in all.
inline constexpr qint64 kSpreadsheetMaxPartBytes = 64LL * 1024 * 1024;
inline constexpr qint64 kSpreadsheetMaxWorkbookBytes = 128LL * 1024 * 1024;

// The largest file a person picks to be read (contacts, catalogue, numbers,
// an attachment shown as a workbook or text): anything larger is refused
// before it is parsed, and never read whole.
inline constexpr qint64 kSpreadsheetMaxFileBytes = 20LL * 1024 * 1024;
// "Fichier trop volumineux : 20 Mo au plus."
QString spreadsheetFileTooLargeText();
// Throws SpreadsheetError with that text when the bytes are over the bound.
void refuseOversizedFile(const QByteArray& bytes);
// The bytes of an opened file, at most one past the bound: enough for
// refuseOversizedFile to refuse it, never a huge file whole.
QByteArray readWithinFileBound(QIODevice& file);

// The rows of every sheet, sheet after sheet in the workbook's order.
// Throws SpreadsheetError, with a French message, when the bytes are not a
// readable workbook, are damaged or reach beyond the limits above.
QList<SpreadsheetRow> readXlsx(const QByteArray& bytes);

// One sheet as read: its name and its rows that hold cells, placed from
// 0 (the sheet's first row), so empty rows keep their numbers.
struct SpreadsheetSheetRows {
    QString name;
    QList<SpreadsheetRow> rows;
    qsizetype rowCount = 0; // one past the last row the sheet names
};

// Every sheet in the workbook's order, same errors as readXlsx.
QList<SpreadsheetSheetRows> readXlsxSheets(const QByteArray& bytes);

// A file a user picked that may be a workbook or a CSV text: a zip is read
// as a workbook, text as CSV (one sheet without name, a row per line).
// Throws SpreadsheetError, with a French message, for anything else (an
// old .xls workbook, a binary file) and for a workbook readXlsx refuses.
QList<SpreadsheetSheetRows> readSpreadsheetFile(const QByteArray& bytes);

// The text of a number cell: integers in plain digits, others shortest.
QString spreadsheetNumberText(double value);

} // namespace zerya::services
