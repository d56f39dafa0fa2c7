/*
 * Carries a counter sale from the typed entry to the notice shown at the end. run settles the
 * amount paid and the numbers, registers the sale, rebuilds the operation from the entry, prints
 * the ticket if asked and chooses the notice. Registration comes first because its failure ends
 * the run, whereas a printing failure is only reported.
 */
#include "operations/state/counter_sale.h"

#include "base/clock.h"
#include "base/errors.h"
#include "operations/services/receipt_printer.h"

#include <algorithm>

namespace zerya::operations {

namespace {

// Parameters are taken by value so that the coroutine owns them while it is suspended.
QCoro::Task<void> counterSaleTicket(std::shared_ptr<cloud::DocumentStore> documents, models::FieldOperation operation,
                                    models::InvoiceSettings settings, QString tenantId)
{
    co_await ReceiptPrinter::thermique(std::move(operation), std::move(settings), std::move(tenantId),
                                       ReceiptPrinter::nonSoldeesDe(std::move(documents)));
}

} // namespace

QCoro::Task<CounterSaleOutcome> CounterSale::run(CounterSaleDeps deps, CounterSaleView view, CounterSaleEntry entry)
{
    using models::OperationKind;
    // The result starts as refused, so the early return below only has to fill in the reason.
    CounterSaleOutcome outcome;
    const bool invoice = entry.kind == OperationKind::invoice;
    // With a total of 50, a sale counts 50 whatever was received; an invoice counts 20 for 20
    // received and 50 for 60. std::clamp needs a total that is not negative.
    const double paid = entry.kind == OperationKind::sale ? entry.total : std::clamp(entry.received, 0.0, entry.total);
    // Both numbers are fixed before the call, so the request and the ticket carry the same ones.
    if (entry.invoiceNumber.isEmpty())
        entry.invoiceNumber = data::OperationRepository::newInvoiceNumber();
    if (entry.iu.isEmpty())
        entry.iu = data::OperationRepository::newIu();
    models::ClientDetails carte;
    carte.entreprise = entry.clientName;
    carte.telWhatsapp = entry.whatsappDigits;

    data::RegisterOptions options;
    options.attenteMs = deps.attenteMs;
    options.avecFacture = false;
    options.creerFiche = !entry.conversationId.isEmpty();
    if (invoice)
        options.dueDate = entry.dueDate;
    options.invoiceNumber = entry.invoiceNumber;
    options.iu = entry.iu;
    options.paymentMode = entry.mode;
    options.stockCityId = entry.stockCityId;
    if (paid > 0)
        options.payments = {data::VersementInitial{paid, entry.devise}};

    data::OperationRepository repository(deps.tenantId, deps.documents, deps.client, deps.file);
    repository.setFileAvantAppel(deps.avantAppel);

    QString id;
    try {
        // Returns once the server answered, or once the request sits in the
        // device's queue: only then may the screen say where it went.
        id = co_await repository.registerOperation(
            carte, entry.conversationId, entry.devise, entry.kind, entry.lines, entry.total, paid,
            entry.whatsappReceipt ? QStringLiteral("auto") : QStringLiteral("email"), options);
    } catch (...) {
        outcome.failure = failureText(std::current_exception());
        co_return outcome;
    }

    // Filled from the entry, not read back from the server, so a queued sale can be printed as
    // well. Being a reference into outcome, it is also what the caller receives.
    models::FieldOperation& operation = outcome.operation;
    operation.id = id;
    operation.kind = entry.kind;
    operation.conversationId = entry.conversationId;
    operation.phone = entry.whatsappDigits;
    operation.contactName = entry.clientName;
    operation.client = carte;
    operation.lines = entry.lines;
    operation.devise = entry.devise;
    operation.paid = paid;
    operation.due = entry.total;
    if (invoice)
        operation.dueDate = entry.dueDate;
    operation.invoiceNumber = entry.invoiceNumber;
    operation.iu = entry.iu;
    operation.userName = entry.user.displayName;
    operation.idSuc = entry.user.idSuc;
    operation.createdAt = zerya::now();
    operation.paymentModeLabel = entry.mode.label;
    operation.delivered = true;
    operation.totalsDetail = entry.totals;

    if (entry.ticket) {
        if (view.step)
            view.step(QStringLiteral("Impression…"));
        // The sale is already kept at this point, so a printing error must not reach the caller as
        // a refusal, which would invite typing the sale again.
        try {
            if (deps.imprimer)
                co_await deps.imprimer(operation, deps.settings, deps.tenantId);
            else
                co_await counterSaleTicket(deps.documents, operation, deps.settings, deps.tenantId);
        } catch (...) {
            const QString why = failureText(std::current_exception());
            if (view.printFailed)
                view.printFailed(QStringLiteral("Impression impossible : ") + why);
        }
    }

    const QString debut = invoice ? QStringLiteral("Facture émise") : QStringLiteral("Vente enregistrée");
    // An empty id is how registerOperation says that the request is still waiting in the device's
    // queue.
    if (id.isEmpty()) {
        outcome.result = CounterSaleOutcome::Result::queued;
        outcome.notice = {debut + QStringLiteral(" SUR CET APPAREIL — elle partira toute seule dès le retour du "
                                                 "réseau. Ne la ressaisissez pas."),
                          RegistrationTone::partial, 8000, false};
    } else {
        outcome.result = CounterSaleOutcome::Result::registered;
        outcome.notice = {debut + QStringLiteral("."), RegistrationTone::success, 3000, false};
    }
    co_return outcome;
}

} // namespace zerya::operations
