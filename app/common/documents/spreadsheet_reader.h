#pragma once

// Reads the rows of a contact or price list a user picks: CSV (RFC 4180,
// separator guessed among ';', ',' and tab) and .xlsx workbooks. Every cell
// comes back as text; numbers are written without exponent so long digit
// strings (phone numbers, identifiers) keep all their digits, and cells
// formatted as dates come back as "YYYY-MM-DD".

#include <QByteArray>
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

// UTF-8 with or without BOM, malformed sequences replaced; never fails.
// Quoted fields may hold separators, doubled quotes and line breaks.
SpreadsheetRows readCsv(const QByteArray& bytes);

// The rows of every sheet, sheet after sheet in the workbook's order; a
// missing row inside a sheet comes back empty so row positions hold.
// Throws SpreadsheetError when the bytes are not a readable workbook.
SpreadsheetRows readXlsx(const QByteArray& bytes);

// The text of a number cell: integers in plain digits, others shortest.
QString spreadsheetNumberText(double value);

} // namespace zerya::services
