#pragma once

// The five cloud functions of client debts. The cloud computes and changes
// every debt; this repository only sends the requests and reads the
// replies. Recording a payment, reminding and taking a debt over need the
// right to manage debts, giving a debt up needs an administrator: the
// repository refuses before calling, whatever a screen shows.

#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "common/models/field_operation.h"
#include "common/models/payment_mode.h"
#include "debts/models/debt.h"

#include <QDateTime>

#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

struct DebtSettlement {
    QList<QPair<QString, double>> imputations; // (invoice id, amount put on it)
    int soldees = 0;
};

struct DebtReminderCounts {
    int whatsapp = 0;
    int email = 0;
};

struct DebtTakeOverLine {
    QString name;
    double pv = 0;
    double qte = 0;
    QString devise;
};

struct DebtTakeOver {
    QString invoiceNumber;
    double reste = 0;
};

class DebtRepository {
public:
    // `user`: whose rights the changes are checked against (none: no change
    // is allowed, the totals can still be read).
    explicit DebtRepository(std::optional<models::AppUser> user, CallableClient client = CallableClient(),
                            std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    QCoro::Task<models::DebtReport> fetch(QString conversationId = {}) const;
    // One page of the workspace's debtors: `limite` of them from after the
    // cursor `apres` (empty: the first), those whose search text holds
    // `recherche`; the totals and the number of debtors are the workspace's.
    QCoro::Task<models::DebtReport> fetchPage(QString recherche, QString apres, int limite) const;
    // `cle`: the same settlement tried again (after an answer lost on the
    // way) carries the same key, and the server books it once.
    QCoro::Task<DebtSettlement> encaisser(QString conversationId, QString devise, models::PaymentMode mode,
                                          QString ordre, double montant, QString cle = {}) const;
    QCoro::Task<DebtReminderCounts> relancer(QString canal, QString conversationId, QString lang,
                                             QString templateName) const;
    QCoro::Task<int> annuler(QString conversationId, QString motif) const;
    QCoro::Task<DebtTakeOver> reprendre(QString conversationId, QDateTime date, QString devise,
                                        std::optional<QDateTime> dueDate, QString invoiceNumber, double du,
                                        double paye, QString libelle, QList<DebtTakeOverLine> lines,
                                        QString note) const;

    // The invoice's field operation as stored; none when it was deleted.
    QCoro::Task<std::optional<models::FieldOperation>> facture(QString tenantId, QString id) const;

    // The sentences of a refused change.
    static QString refusGestion();
    static QString refusAdmin();

private:
    void exigerGestion() const;
    QCoro::Task<models::DebtReport> lire(QVariantMap args) const;

    std::optional<models::AppUser> m_user;
    CallableClient m_client;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
