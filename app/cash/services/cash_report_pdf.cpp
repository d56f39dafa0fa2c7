#include "cash/services/cash_report_pdf.h"

namespace zerya::cash {

// Placeholders until the report lands.

QByteArray CashReportPdf::build(const CashReportInput&)
{
    return {};
}

QCoro::Task<QByteArray> CashReportPdf::buildInBackground(CashReportInput input)
{
    co_return build(input);
}

QString cashReportFileName(const QString&, const QDate&, const QDate&, bool)
{
    return {};
}

} // namespace zerya::cash
