#pragma once

// What the operation sheet shows while it saves (busy, with what is being
// done, or the reason it stopped) and its calls: the branch a mobile
// payment is asked for, the registration, the ticket. The registration runs
// on once the sheet has closed; what it tells then goes through the
// presenter the sheet hands over, which does not need the sheet.

#include "common/models/field_operation.h"
#include "common/models/invoice_settings.h"
#include "operations/state/operation_registration.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::operations {

// Where the sheet was opened: each may be called once the sheet has closed.
struct OperationSheetPresenter {
    std::function<void(RegistrationNotice notice, models::FieldOperation operation)> notice;
    std::function<QCoro::Task<void>(models::FieldOperation operation)> printTicket;
    std::function<QCoro::Task<void>(QString path, QString name)> openDocument;
    // The registration was refused once the sheet had closed.
    std::function<void(QString failure)> lost;
};

class OperationSheetController : public QObject {
    Q_OBJECT
public:
    // `registration`: what each save is made with.
    OperationSheetController(OperationRegistrationDeps registration, QObject* parent);

    bool busy() const { return m_busy; }
    // What is being done, while busy.
    const QString& busyLabel() const { return m_busyLabel; }
    // Why the last save stopped; empty: none.
    const QString& error() const { return m_error; }
    void setError(const QString& text);
    void setBusy(bool busy, const QString& label = {});

    // The branch identifier a mobile payment is asked for; none when it
    // cannot be found, the reason then in error().
    QCoro::Task<std::optional<QString>> mobileBranch(QString cityId);
    // Registers the checked entry; `closeAfter` asks the sheet to close once
    // the operation is kept. A refusal is told in error(), or to the
    // presenter once the sheet has closed.
    QCoro::Task<void> save(OperationEntry entry, bool closeAfter, OperationSheetPresenter presenter);

    // The thermal ticket, with the client's earlier debts read from the workspace.
    static QCoro::Task<void> printThermal(std::shared_ptr<cloud::DocumentStore> documents,
                                          models::FieldOperation operation, models::InvoiceSettings settings,
                                          QString tenantId);

signals:
    void changed();
    // The sheet may close.
    void closeRequested();

private:
    OperationRegistrationDeps m_registration;
    bool m_busy = false;
    QString m_busyLabel;
    QString m_error;
};

} // namespace zerya::operations
