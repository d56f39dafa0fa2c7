#pragma once

// Registering one operation of the operation sheet, once the form has been
// checked: the call (or the device's money queue), then the invoice built,
// sent to the client or kept on this device, the receipts, the ticket and
// the A4 copy. It runs on after the sheet closes, so it holds everything it
// needs; what the person sees goes through the view the sheet hands over.

#include "common/models/app_user.h"
#include "common/models/client_details.h"
#include "common/models/conversation.h"
#include "common/models/field_operation.h"
#include "common/models/invoice_settings.h"
#include "common/models/payment_mode.h"
#include "operations/data/operation_repository.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::operations {

// "Vente enregistrée", "Avance enregistrée", "Facture émise".
QString motsDuType(models::OperationKind kind);

// The operation as the form leaves it.
struct OperationEntry {
    models::Conversation conversation;
    models::AppUser user;
    models::ClientDetails client;
    models::OperationKind kind = models::OperationKind::sale;
    QList<models::OperationLine> lines;
    models::TotauxParDevise totals;
    QString devise;
    double due = 0;
    double paid = 0;
    QList<data::VersementInitial> payments;
    std::optional<QDateTime> dueDate;
    QString note;
    bool delivered = true;
    models::PaymentMode mode;
    models::RemiseType remiseType = models::RemiseType::aucune;
    double remiseValeur = 0;
    QString invoiceNumber;
    QString iu;
    QString gatewayTransactionId;
    bool whatsapp = true;
    bool email = false;
    bool ticket = false;
    bool a4 = false;
};

struct OperationRegistrationDeps {
    QString tenantId;
    // Null: the process's cloud connection.
    std::shared_ptr<cloud::DocumentStore> documents;
    data::MiseEnFileArgent file;
    data::FileAvantAppel avantAppel;
    models::InvoiceSettings settings;
    qint64 attenteMs = 8000;
    qint64 depotMs = 25000;
    // Uploads the invoice and gives its address; none: the workspace's storage.
    std::function<QCoro::Task<QString>(QByteArray bytes, QString fileName)> deposer;
    // Where invoices kept on this device go; empty: the documents folder's "zerya_pj".
    QString dossierLocal;
};

enum class RegistrationTone { success, partial, failure };

// A message for the person, shown where the sheet was opened.
struct RegistrationNotice {
    QString text;
    RegistrationTone tone = RegistrationTone::success;
    int durationMs = 0;
    // The message offers to print the operation's ticket.
    bool offerTicket = false;
};

// What the person sees; each may be called once the sheet has closed.
struct OperationRegistrationView {
    // Whether the sheet is still open.
    std::function<bool()> open;
    // What is being done, for the sheet's button.
    std::function<void(QString label)> step;
    // The sheet may close.
    std::function<void()> close;
    std::function<void(RegistrationNotice notice, models::FieldOperation operation)> notice;
    // Prints the ticket; says itself when it cannot.
    std::function<QCoro::Task<void>(models::FieldOperation operation)> printTicket;
    // Shows the A4 copy kept on this device.
    std::function<QCoro::Task<void>(QString path, QString name)> openDocument;
};

class OperationRegistration {
public:
    // Never throws: the failure's text when the operation could not be
    // registered (nothing was kept), none once it was.
    static QCoro::Task<std::optional<QString>> run(OperationRegistrationDeps deps, OperationRegistrationView view,
                                                   OperationEntry entry);

    // The operation as this device knows it once registered (id empty: in
    // the queue): what the ticket and the invoice print.
    static models::FieldOperation recordOf(const OperationEntry& entry, const QString& id, const QDateTime& at);
};

} // namespace zerya::operations
