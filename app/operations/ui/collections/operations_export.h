#pragma once

// The spreadsheet of the collections screen: a heading row, then one row
// per shown operation; quantities and amounts are numbers and days are
// dates, so that the spreadsheet program can add them up and sort them.

#include "common/models/field_operation.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QVariantList>

namespace zerya::operations {

QList<QVariantList> lignesTableur(const QList<models::FieldOperation>& operations);
// "encaissements_20260301_20260331.xlsx".
QString nomTableur(const QDate& start, const QDate& end);
// The workbook's bytes. Throws when it cannot be written.
QByteArray classeurOperations(const QList<models::FieldOperation>& operations);

} // namespace zerya::operations
