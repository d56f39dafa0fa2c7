/*
 * Builds the PDF report of a period from reads that run side by side. make() turns the requested
 * days into exact bounds, waits for the opening balances, the entries and the invoice settings,
 * then fetches the logo those settings point to. lignesDeLaPeriode merges the entries with the
 * queued operations, and the gathered input is moved into a background build.
 */
#include "cash/state/cash_report.h"

#include "cash/services/cash_report_pdf.h"
#include "common/documents/logo_cache.h"
#include "sync/argent_en_file.h"

#include <QTime>

#include <optional>

namespace zerya::cash {

QList<models::CashEntry> CashReport::lignesDeLaPeriode(const QList<models::CashEntry>& entries,
                                                       const QList<models::ArgentEnFile>& queued,
                                                       const QDateTime& startAt, const QDateTime& endAt,
                                                       const QString& city)
{
    QList<models::CashEntry> lines;
    for (const auto& e : sync::journalAvecLaFile(entries, queued)) {
        // Both bounds are included. The test runs after the merge because the queued operations
        // are not limited to the period beforehand.
        if (e.at < startAt || e.at > endAt)
            continue;
        // With a branch asked for, a line whose city is empty is dropped too; it appears only when
        // the report covers every branch.
        if (!city.isEmpty() && e.city != city)
            continue;
        lines << e;
    }
    return lines;
}

QCoro::Task<CashReportDocument> CashReport::make(data::CashRepository cash, data::CatalogRepository catalog,
                                                 CashReportRequest request)
{
    // The end of the end day, local time.
    const QDateTime endAt(request.end, QTime(23, 59, 59));
    const QDateTime startAt(request.start, QTime(0, 0));
    // Started together, awaited in turn.
    QCoro::Task<data::OpeningBalance> openingTask = cash.openingBalance(startAt, request.city, request.byUid);
    QCoro::Task<data::CashPeriod> entriesTask = cash.fetchEntries(request.city, startAt, endAt, request.byUid);
    QCoro::Task<models::InvoiceSettings> invoiceTask = catalog.fetchInvoice();
    // Awaited in a fixed order, so if several reads fail, the opening balance's failure is the one
    // thrown.
    const data::OpeningBalance opening = co_await std::move(openingTask);
    const data::CashPeriod period = co_await std::move(entriesTask);
    const models::InvoiceSettings invoice = co_await std::move(invoiceTask);
    // A logo that cannot be read is none.
    const std::optional<QByteArray> logo = co_await documents::fetchLogo(invoice.logoUrl);

    CashReportInput input;
    input.userName = request.userName;
    input.cashOnly = request.cashOnly;
    input.perimetre = request.perimetre;
    // Uses the same startAt, endAt and city as the reads above, so the lines follow on from the
    // opening balance.
    input.lignes = lignesDeLaPeriode(period.lignes.toList(), request.queued, startAt, endAt, request.city);
    input.tronque = period.tronque;
    input.start = request.start;
    input.settings = invoice;
    input.logo = logo.value_or(QByteArray());
    input.soldes = opening.soldes;
    input.parVille = opening.parVille;
    input.split = opening.split;
    input.ouvertureTronquee = opening.tronque;
    input.allBranches = request.city.isEmpty();
    input.end = endAt;
    input.progress = request.progress;
    CashReportDocument document;
    document.bytes = co_await CashReportPdf::buildInBackground(std::move(input));
    // The name goes through the shared safe-name rule.
    document.name = cashReportFileName(request.city, request.start, request.end, request.cashOnly);
    co_return document;
}

} // namespace zerya::cash
