/*
 * Carries an operation from the checked form to its papers. run() registers it first, and the id
 * that comes back picks the path: empty means queued on the device, while an id leads on to the
 * invoice, provided the network is up. The invoice is then stored locally or uploaded and
 * attached, the person is told, and the second receipt, ticket and A4 copy follow once the sheet
 * may close. Ticket and invoice are both made from the single record recordOf() builds, so they
 * show the same figures and time.
 */
#include "operations/state/operation_registration.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/timeout.h"
#include "common/cloud/network_service.h"
#include "common/cloud/storage_media.h"
#include "operations/services/invoice_pdf.h"
#include "platform/paths/standard_paths.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <limits>
#include <stdexcept>

namespace zerya::operations {

namespace {

using models::OperationKind;

// Returns the full path, or throws with the path in the text; run() catches it with the other
// invoice failures.
QString opRegWriteLocal(const QString& folder, const QByteArray& bytes, const QString& name)
{
    if (!QDir().mkpath(folder))
        throw std::runtime_error("dossier " + folder.toStdString() + " impossible à créer");
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    // An existing file of that name is replaced. The byte count catches a short write, and flush()
    // brings out an error that would otherwise appear only when the file closes, where nobody
    // checks.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        throw std::runtime_error("écriture de " + path.toStdString() + " impossible");
    return path;
}

} // namespace

QString motsDuType(OperationKind kind)
{
    // There is no default, so a compiler can warn when a kind is added. An invoice leaves the
    // switch for the return below.
    switch (kind) {
    case OperationKind::demo:
        return QStringLiteral("Avance enregistrée");
    case OperationKind::sale:
        return QStringLiteral("Vente enregistrée");
    case OperationKind::invoice:
        break;
    }
    return QStringLiteral("Facture émise");
}

// Built from the entry alone, with no read back from the server, so it works for a queued
// operation too.
models::FieldOperation OperationRegistration::recordOf(const OperationEntry& entry, const QString& id,
                                                       const QDateTime& at)
{
    models::FieldOperation local;
    local.id = id;
    local.kind = entry.kind;
    local.conversationId = entry.conversation.conversationId;
    local.phone = entry.conversation.phone;
    local.contactName = entry.conversation.contactName;
    local.client = entry.client;
    local.lines = entry.lines;
    local.devise = entry.devise;
    local.paid = entry.paid;
    local.due = entry.due;
    local.dueDate = entry.dueDate;
    local.invoiceNumber = entry.invoiceNumber;
    local.iu = entry.iu;
    local.userName = entry.user.displayName;
    local.idSuc = entry.user.idSuc;
    local.createdAt = at;
    // The payments share one time and the entry's one mode. Payments of 50 and 20 in two
    // currencies give two lines with their own amount and currency but the same date, author and
    // mode label.
    for (const data::VersementInitial& p : entry.payments) {
        models::OperationPayment payment;
        payment.amount = p.amount;
        payment.devise = p.devise;
        payment.at = at;
        payment.byName = entry.user.displayName;
        payment.modeLabel = entry.mode.label;
        local.payments << payment;
    }
    local.paymentMode = entry.mode.code;
    local.paymentModeLabel = entry.mode.label;
    local.remiseType = entry.remiseType;
    local.remiseValeur = entry.remiseValeur;
    local.totalsDetail = entry.totals;
    return local;
}

// The parameters are taken by value and live in the coroutine's frame, which lets the helpers
// below hold `view` by reference across the waits. The helpers skip callbacks that were not set.
QCoro::Task<std::optional<QString>> OperationRegistration::run(OperationRegistrationDeps deps,
                                                               OperationRegistrationView view, OperationEntry entry)
{
    const bool nothingToSend = !entry.whatsapp && !entry.email;
    data::OperationRepository repository(deps.tenantId, deps.documents, data::CallableClient(), deps.file);
    repository.setFileAvantAppel(deps.avantAppel);
    const auto tell = [&view](RegistrationNotice notice, const models::FieldOperation& operation) {
        if (view.notice)
            view.notice(std::move(notice), operation);
    };
    const auto step = [&view](const QString& label) {
        if (view.step)
            view.step(label);
    };
    const auto close = [&view] {
        if (view.close)
            view.close();
    };
    const auto print = [&view](models::FieldOperation operation) -> QCoro::Task<void> {
        if (view.printTicket)
            co_await view.printTicket(std::move(operation));
    };

    try {
        data::RegisterOptions options;
        options.attenteMs = deps.attenteMs;
        options.delivered = entry.delivered;
        options.dueDate = entry.dueDate;
        options.gatewayTransactionId = entry.gatewayTransactionId;
        options.invoiceNumber = entry.invoiceNumber;
        options.iu = entry.iu;
        options.note = entry.note;
        options.paymentMode = entry.mode;
        options.payments = entry.payments;
        options.remiseType = entry.remiseType;
        options.remiseValeur = entry.remiseValeur;
        // The channel is "auto" as soon as WhatsApp is asked for, with or without e-mail, and
        // "email" otherwise. When both are wanted, the e-mail is sent separately near the end.
        const QString id = co_await repository.registerOperation(
            entry.client, entry.conversation.conversationId, entry.devise, entry.kind, entry.lines, entry.due,
            entry.paid, entry.whatsapp ? QStringLiteral("auto") : QStringLiteral("email"), options);
        step(QStringLiteral("Édition de la facture…"));
        // The time is taken once here, so a ticket printed much later still bears the time of
        // registration.
        const models::FieldOperation local = recordOf(entry, id, zerya::now());

        if (id.isEmpty()) {
            // Kept on this device until the network comes back.
            if (entry.ticket)
                co_await print(local);
            // Checked after the print, which can take long enough for the sheet to be closed
            // meanwhile; in that case no message is shown.
            if (view.open && !view.open())
                co_return std::nullopt;
            close();
            QString text = motsDuType(entry.kind)
                + QStringLiteral(" SANS RÉSEAU — elle partira toute seule dès le retour de la connexion. Le reçu au "
                                 "client suivra.");
            if (!entry.ticket)
                text += QStringLiteral(" Imprimez le ticket en attendant.");
            // Without a printed ticket the message stays until it is used or closed.
            tell({text, RegistrationTone::partial, entry.ticket ? 10000 : std::numeric_limits<int>::max(),
                  !entry.ticket},
                 local);
            // Being queued counts as success: a text returned here would tell the caller that the
            // registration had failed.
            co_return std::nullopt;
        }
        // The operation has an id, but building and uploading the invoice now is pointless without
        // a network. The message depends on whether the client was to receive anything.
        if (!services::NetworkService::instance().online()) {
            close();
            tell({nothingToSend ? QStringLiteral("Opération enregistrée. La facture sera à produire depuis "
                                                 "Encaissements, au retour du réseau.")
                                : QStringLiteral("Opération enregistrée SUR CET APPAREIL. Le reçu partira au client "
                                                 "dès le retour du réseau."),
                  RegistrationTone::partial, 8000, false},
                 local);
            co_return std::nullopt;
        }

        // These three outlive the inner try and steer what follows: the copy to open, whether the
        // invoice reached the operation, and whether the document steps all went through.
        QString localPath;
        bool attached = false;
        bool documentOk = true;
        const QString fileName = InvoicePdf::fileName(local);
        const QString folder = deps.dossierLocal.isEmpty()
            ? QDir(paths::documentsFolder()).filePath(QStringLiteral("zerya_pj"))
            : deps.dossierLocal;
        // The operation is already registered, so a failure with its invoice is handled here
        // rather than left to the outer catch, whose text reads as a failed registration.
        try {
            const QByteArray bytes = co_await InvoicePdf::build(local, deps.settings);
            step(nothingToSend ? QStringLiteral("Dépôt de la facture…") : QStringLiteral("Envoi au client…"));
            if (nothingToSend) {
                localPath = opRegWriteLocal(folder, bytes, fileName);
            } else {
                QString url;
                // Either way the upload is bounded by depotMs, 25 seconds unless set otherwise, so
                // a stalled transfer cannot hold the sheet indefinitely. The address it gives is
                // needed by the attachment below.
                if (deps.deposer) {
                    url = co_await withDeadline(deps.deposer(bytes, fileName), deps.depotMs);
                } else {
                    url = co_await withDeadline(services::uploadConfigMedia(bytes, fileName, QStringLiteral("invoices"),
                                                                            QStringLiteral("application/pdf"),
                                                                            deps.tenantId),
                                                deps.depotMs);
                }
                const QVariantMap reply = co_await repository.attachInvoice(id, url);
                Q_UNUSED(reply);
                // Set after the wait, so an upload or attachment that throws leaves it false.
                attached = true;
            }
            // With nothing to send, the file was already written above and localPath is filled, so
            // it is not written twice.
            if (entry.a4 && localPath.isEmpty())
                localPath = opRegWriteLocal(folder, bytes, fileName);
        } catch (...) {
            const QString failure = zerya::errorText(std::current_exception());
            qDebug().noquote() << QStringLiteral("Facture ") + entry.invoiceNumber + QStringLiteral(" : ") + failure;
            documentOk = false;
            // Keeps the A4 step at the end from opening a copy after a failure.
            localPath.clear();
            if (nothingToSend) {
                tell({QStringLiteral("Opération enregistrée, mais la facture n'a pas pu être produite : ") + failure
                          + QStringLiteral(" — réessayez depuis Encaissements."),
                      RegistrationTone::failure, 8000, false},
                     local);
                close();
                co_return std::nullopt;
            }
        }
        // C++ forbids co_await inside a catch handler, so the handler only records the failure and
        // the receipt is sent from here. The case with nothing to send has already returned, so
        // the client does expect something.
        if (!documentOk) {
            step(QStringLiteral("Envoi du reçu…"));
            const data::ReceiptDelivery delivery = co_await repository.sendReceipt(id, QStringLiteral("auto"));
            Q_UNUSED(delivery);
        }
        QString text;
        if (nothingToSend)
            text = QStringLiteral("Facture ") + entry.invoiceNumber
                + QStringLiteral(" émise — rien n'a été envoyé au client.");
        else if (attached)
            text = motsDuType(entry.kind) + QStringLiteral(", reçu et facture envoyés ✅");
        else
            text = motsDuType(entry.kind)
                + QStringLiteral(" — reçu envoyé, mais la facture n'a pas pu être jointe. Renvoyez-la depuis "
                                 "Encaissements.");
        // 6 seconds when the document steps went through, 8 when one failed and there is more to
        // read; both offer the ticket.
        tell({text, documentOk ? RegistrationTone::success : RegistrationTone::partial, documentOk ? 6000 : 8000, true},
             local);
        close();
        // E-mail alone was already the channel given at registration, so this second sending is
        // for both channels together. Its own try turns a failure into a message, since the
        // operation and the first receipt stand.
        if (entry.whatsapp && entry.email) {
            try {
                const data::ReceiptDelivery second = co_await repository.sendReceipt(id, QStringLiteral("email"));
                Q_UNUSED(second);
            } catch (...) {
                tell({QStringLiteral("Facture envoyée sur WhatsApp, mais l'e-mail n'est pas parti : ")
                          + zerya::errorText(std::current_exception()),
                      RegistrationTone::partial, 7000, false},
                     local);
            }
        }
        // Printing and opening wait until the sheet may close, so a slow printer does not keep it
        // on screen.
        if (entry.ticket)
            co_await print(local);
        // An invoice kept because nothing was to be sent is opened only if the A4 copy was asked
        // for.
        if (entry.a4 && !localPath.isEmpty() && view.openDocument)
            co_await view.openDocument(localPath, fileName);
    } catch (...) {
        // Turns what reaches this point into text, so the caller gets a value to show rather than
        // an exception.
        co_return zerya::errorText(std::current_exception());
    }
    co_return std::nullopt;
}

} // namespace zerya::operations
