#pragma once

// Registering one counter sale once the screen has checked what was typed:
// the call (the request written first to the device's queue, which sends it
// again when the call finds no network), then the ticket. It runs on after
// the screen closes, so that a sale taken is always printed; what the person
// sees goes through the view the screen hands over.

#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "common/models/field_operation.h"
#include "common/models/invoice_settings.h"
#include "common/models/payment_mode.h"
#include "common/models/tax_totals.h"
#include "operations/data/operation_repository.h"
#include "operations/state/operation_registration.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::operations {

// The sale as the counter leaves it.
struct CounterSaleEntry {
    models::AppUser user;
    models::OperationKind kind = models::OperationKind::sale;
    QString clientName;
    QString whatsappDigits;
    // The client's record the sale is kept under, created when new; empty: none.
    QString conversationId;
    QList<models::OperationLine> lines;
    models::TotauxParDevise totals;
    QString devise;
    double total = 0;
    // What was handed over: a paid sale takes its total, an invoice what was
    // received up to its total.
    double received = 0;
    // Invoices only.
    QDateTime dueDate;
    models::PaymentMode mode;
    // The branch chosen on the device; empty: the seller's own.
    QString stockCityId;
    bool whatsappReceipt = false;
    bool ticket = true;
    // Drawn here when empty.
    QString invoiceNumber;
    QString iu;
};

struct CounterSaleDeps {
    using Imprimeur = std::function<QCoro::Task<void>(models::FieldOperation operation,
                                                      models::InvoiceSettings settings, QString tenantId)>;

    QString tenantId;
    // Null: the process's cloud connection.
    std::shared_ptr<cloud::DocumentStore> documents;
    data::CallableClient client;
    data::MiseEnFileArgent file;
    data::FileAvantAppel avantAppel;
    models::InvoiceSettings settings;
    qint64 attenteMs = 6000;
    Imprimeur imprimer; // empty: the thermal ticket on the system printer
};

// What the person sees while the sale goes on; each may be called once the
// screen has closed.
struct CounterSaleView {
    // What is being done, for the screen's button.
    std::function<void(QString label)> step;
    // The ticket could not print; the sale stands.
    std::function<void(QString text)> printFailed;
};

struct CounterSaleOutcome {
    enum class Result { registered, queued, refused };
    Result result = Result::refused;
    // Refused: why, nothing was kept.
    QString failure;
    // Registered (its id) or queued (no id): what the ticket printed.
    models::FieldOperation operation;
    // Registered or queued: what to tell the person.
    RegistrationNotice notice;
};

class CounterSale {
public:
    // Never throws.
    static QCoro::Task<CounterSaleOutcome> run(CounterSaleDeps deps, CounterSaleView view, CounterSaleEntry entry);
};

} // namespace zerya::operations
