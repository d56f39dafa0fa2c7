#pragma once

// One debtor's flows: the figures read again after a payment, the account
// statement made and printed, an invoice found again to be re-sent, and the
// debt given up with its written reason. Holds the debtor shown; says when
// there is nothing left to show (the debt is gone), after which the screen
// closes.

#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "common/models/field_operation.h"
#include "common/models/invoice_settings.h"
#include "debts/models/debt.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zerya::state {

class DebtorController : public QObject {
    Q_OBJECT
public:
    // Empty members: the catalogue's invoice settings and the printer.
    struct Services {
        std::function<QCoro::Task<models::InvoiceSettings>(QString tenantId)> lireReglages;
        std::function<QCoro::Task<bool>(QByteArray pdf, QString jobName)> imprimer;
    };
    // Hands a found invoice on (the delivery sheet); finishes once it is done.
    using Remise = std::function<QCoro::Task<void>(models::FieldOperation operation, QString tenantId)>;

    DebtorController(models::Debtor debtor, std::optional<models::AppUser> user, data::CallableClient client,
                     Services services = {}, QObject* parent = nullptr);

    const models::Debtor& debtor() const { return m_debtor; }
    bool busy() const { return m_busy; }
    // Something was recorded since the debtor opened.
    bool modifie() const { return m_modifie; }
    bool mayManage() const { return m_user && m_user->mayManageDebts(); }
    bool mayGiveUp() const { return m_user && m_user->isAdmin(); }

    // Reads the debtor again; a failure keeps the figures shown.
    QCoro::Task<void> recharger();
    // A payment was recorded: the debtor is read again.
    QCoro::Task<void> encaisse();
    // The statement in the form asked ("thermique", else A4), printed.
    // Nothing without a workspace.
    QCoro::Task<void> imprimer(QString forme);
    // Finds the invoice's operation and hands it to `remettre`. Nothing while
    // busy or without a workspace.
    QCoro::Task<void> remettreFacture(models::DebtInvoice facture, Remise remettre);
    // Gives the debt up, for an administrator, with the reason written (an
    // empty one is refused). Nothing while busy.
    QCoro::Task<void> annuler(QString motif);

signals:
    // The debtor or the busy state changed: what is shown is drawn again.
    void changed();
    void failed(const QString& text);
    void notice(const QString& text);
    void succeeded(const QString& text);
    // Nothing left to show: the debt is paid or given up.
    void finished();

private:
    void setBusy(bool busy);

    models::Debtor m_debtor;
    std::optional<models::AppUser> m_user;
    data::CallableClient m_client;
    Services m_services;
    bool m_busy = false;
    bool m_modifie = false;
};

} // namespace zerya::state
