/*
 * Builds a receipt PDF, adds the client's earlier unpaid invoices to it and hands the bytes to the
 * print service. The thermal and A4 paths keep the same order: debts, document, job name, print.
 * Debts come through a read function supplied by the caller, and a failure there only empties the
 * list, whereas a failure to build stops the job before anything is printed.
 */
#include "operations/services/receipt_printer.h"

#include "base/log.h"
#include "common/services/print_service.h"
#include "operations/data/operation_repository.h"
#include "operations/services/invoice_pdf.h"
#include "operations/services/thermal_receipt_pdf.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace zerya::operations {

namespace {

QCoro::Task<QList<models::FieldOperation>> lireNonSoldees(std::shared_ptr<cloud::DocumentStore> documents,
                                                          QString tenantId, QString conversationId, int limit)
{
    const data::OperationRepository repository(std::move(tenantId), std::move(documents));
    // The repository is a local of this coroutine, so the read is awaited here to keep it alive
    // until the result is in.
    QList<models::FieldOperation> found = co_await repository.fetchUnsettled(std::move(conversationId), limit);
    co_return found;
}

} // namespace

OperationsNonSoldees ReceiptPrinter::nonSoldeesDe(std::shared_ptr<cloud::DocumentStore> documents)
{
    // The lambda is deliberately not a coroutine: a coroutine lambda's captures live in the lambda
    // object, which could be destroyed during the read. Here the store is copied into
    // lireNonSoldees's own frame instead.
    return [documents](QString tenantId, QString conversationId, int limit) {
        return lireNonSoldees(documents, std::move(tenantId), std::move(conversationId), limit);
    };
}

using models::FieldOperation;

QCoro::Task<QList<FieldOperation>> ReceiptPrinter::dettesAnterieures(FieldOperation operation, QString tenantId,
                                                                     OperationsNonSoldees read)
{
    const QString conversationId = operation.conversationId.trimmed();
    // Calling an empty std::function would throw, so a missing reader is treated like a missing
    // conversation.
    if (conversationId.isEmpty() || !read)
        co_return QList<FieldOperation>{};
    QList<FieldOperation> found;
    try {
        found = co_await read(tenantId, conversationId, kDettesLues);
    } catch (const std::exception& error) {
        zlog("", QStringLiteral("Dettes antérieures illisibles : ") + QString::fromUtf8(error.what()));
        co_return QList<FieldOperation>{};
    } catch (...) {
        zlog("", QStringLiteral("Dettes antérieures illisibles : erreur inconnue"));
        co_return QList<FieldOperation>{};
    }
    // Never more than one read's worth, whatever the source answered.
    if (found.size() > kDettesLues)
        found.resize(kDettesLues);
    QList<FieldOperation> dettes;
    for (const auto& other : std::as_const(found)) {
        // The operation being printed may itself be unsettled and come back from the read; it must
        // not appear among its own earlier debts.
        if (other.id == operation.id || other.kind != models::OperationKind::invoice)
            continue;
        const models::MontantsParDevise remaining = other.remainingByCurrency();
        const QList<QString>& currencies = remaining.keys();
        // One currency with something left is enough: 0 USD and 5000 CDF keeps the invoice, while
        // 0 in one and an overpayment in the other drops it.
        if (std::any_of(currencies.begin(), currencies.end(),
                        [&](const QString& currency) { return remaining.value(currency) > 0; }))
            dettes << other;
    }
    // Sorted before the cut, so with 25 debts the 5 newest are the ones left out. Invoices with
    // the same creation time keep the order in which they were read.
    std::stable_sort(dettes.begin(), dettes.end(),
                     [](const FieldOperation& a, const FieldOperation& b) { return a.createdAt < b.createdAt; });
    if (dettes.size() > kDettesImprimees)
        dettes.resize(kDettesImprimees);
    co_return dettes;
}

QCoro::Task<void> ReceiptPrinter::thermique(FieldOperation operation, models::InvoiceSettings settings,
                                            QString tenantId, OperationsNonSoldees read, ReceiptPrintOptions options)
{
    QList<FieldOperation> dettes = co_await dettesAnterieures(operation, tenantId, read);
    QByteArray pdf = co_await ThermalReceiptPdf::build(operation, settings, dettes, options.duplicata, options.logo);
    const QString job = ThermalReceiptPdf::fileName(operation, options.duplicata);
    co_await services::PrintService::instance().printPdfBytes(pdf, job);
}

QCoro::Task<void> ReceiptPrinter::a4(FieldOperation operation, models::InvoiceSettings settings, QString tenantId,
                                     OperationsNonSoldees read, ReceiptPrintOptions options)
{
    InvoicePdfOptions invoiceOptions;
    // Without a workspace there is no collection to read, so the list keeps its empty default and
    // the reader is never called.
    if (!tenantId.isEmpty())
        invoiceOptions.dettesAnterieures = co_await dettesAnterieures(operation, tenantId, read);
    // An absent logo is passed on as absent, which makes the build fetch it.
    invoiceOptions.logo = options.logo;
    if (options.duplicata)
        invoiceOptions.watermarkText = QStringLiteral("DUPLICATA");
    QByteArray pdf = co_await InvoicePdf::build(operation, settings, invoiceOptions);
    const QString job = InvoicePdf::fileName(operation);
    co_await services::PrintService::instance().printPdfBytes(pdf, job);
}

} // namespace zerya::operations
