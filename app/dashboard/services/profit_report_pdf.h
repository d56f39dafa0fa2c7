#pragma once

// The profit report: the header, the totals per currency of the period and
// one row per day and currency, A4 portrait, written to the temporary folder
// as "profit_<branch>_<date>.pdf". It adds and subtracts the rows it is
// given, nothing more.

#include "common/documents/pdf_document.h"
#include "common/models/invoice_settings.h"
#include "dashboard/models/profit_report.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zerya::dashboard {

// The label, then one amount text per currency of the sorted list.
QStringList ligneTotal(const QString& label, const QStringList& devises, const std::function<double(const QString&)>& montant);

documents::PdfDocument profitReportDocument(const std::optional<QImage>& logo, const QList<LigneProfit>& lignes,
                                            const QString& succursale, const QString& periode,
                                            const models::InvoiceSettings& settings, bool tronque);

// The written file's path; failures reach the caller.
QCoro::Task<QString> profitReportPdf(QList<LigneProfit> lignes, QString succursale, QString periode,
                                     models::InvoiceSettings settings, bool tronque);

} // namespace zerya::dashboard
