#pragma once

// Settling one debtor's debt, in one currency at a time: the currency, the
// payment mode and which invoices go first, the cascade the server will
// make of an amount, the settlement call itself with a key drawn once, so
// that the same settlement pressed again after a failure is booked once,
// and, for mobile money, what the payment page needs before it opens.
// Destroyed while a call is out, it drops the answer and calls nothing more.

#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "common/models/invoice_settings.h"
#include "common/models/payment_mode.h"
#include "debts/data/debt_repository.h"
#include "debts/models/debt.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zerya::state {

// The workspace's invoice settings, as the catalogue keeps them: what a
// settlement's receipt and an account statement are headed with.
QCoro::Task<models::InvoiceSettings> reglagesFacture(QString tenantId);

class DebtSettling : public QObject {
    Q_OBJECT
public:
    // Empty members: the debts repository, the workspace's invoice settings
    // and the branch's gateway identifier.
    struct Services {
        std::function<QCoro::Task<data::DebtSettlement>(QString conversationId, QString devise,
                                                        models::PaymentMode mode, QString ordre, double montant,
                                                        QString cle)>
            encaisser;
        std::function<QCoro::Task<models::InvoiceSettings>(QString tenantId)> lireReglages;
        std::function<QCoro::Task<QString>(QString cityId, QString tenantId)> idSuc;
    };

    // What the mobile payment page is opened with.
    struct Mobile {
        QString idm;
        QString idSuc;
        QString operateur;
    };

    DebtSettling(models::Debtor debtor, std::optional<models::AppUser> user, data::CallableClient client,
                 Services services = {}, QObject* parent = nullptr);

    const models::Debtor& debtor() const { return m_debtor; }
    const QString& devise() const { return m_devise; }
    const models::PaymentMode& mode() const { return m_mode; }
    const QString& ordre() const { return m_ordre; }
    bool busy() const { return m_busy; }
    const QString& error() const { return m_error; }

    double totalDu() const;
    QList<models::Imputation> apercu(double montant) const;
    // More than is due, beyond the tolerance of a cent.
    bool depasse(double montant) const;
    bool mayRecord(double montant) const { return !m_busy && montant > 0 && !depasse(montant); }

    // Refused while a call is out.
    bool choisirDevise(const QString& devise);
    bool choisirMode(const models::PaymentMode& mode);
    bool choisirOrdre(const QString& ordre);

    // Records the amount; gives the sentence that says what it did. A
    // failure is kept in error() and raised again. Busy stays on after a
    // success: the settlement is over.
    QCoro::Task<QString> encaisser(double montant);
    // What the payment page needs; none without a user, or when it could not
    // be read (error() says why).
    QCoro::Task<std::optional<Mobile>> preparerMobile();
    // The payment page came back without a recorded payment.
    void mobileNonAbouti();

signals:
    void changed();

private:
    void setBusy(bool busy, QString error = {});

    models::Debtor m_debtor;
    std::optional<models::AppUser> m_user;
    Services m_services;
    QString m_devise;
    models::PaymentMode m_mode;
    QString m_ordre = QStringLiteral("anciennes");
    // Drawn when the settlement opens: the same settlement pressed again
    // after a failure is the same request for the server.
    QString m_cle;
    bool m_busy = false;
    QString m_error;
};

} // namespace zerya::state
