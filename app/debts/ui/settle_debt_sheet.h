#pragma once

// Records money received from one debtor, in one currency at a time. The
// cloud spreads it over the open invoices; the sheet previews that cascade
// before anything is sent. Mobile money is collected first, and recorded
// only once the operator confirmed the payment.

#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "common/models/invoice_settings.h"
#include "common/models/payment_mode.h"
#include "debts/models/debt.h"
#include "debts/debt_hooks.h"
#include "debts/state/debt_settling.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zerya::ui {

class ZeryaSheet;

class SettleDebtSheet : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        models::Debtor debtor;
        std::optional<models::AppUser> user;
        data::CallableClient client;
        // None: the field operations' page, through the session's handle.
        OuvrirPaiementMobile ouvrirMobile;
        // None: the workspace's settings and the branch's gateway identifier.
        std::function<QCoro::Task<models::InvoiceSettings>(QString tenantId)> lireReglages;
        std::function<QCoro::Task<QString>(QString cityId, QString tenantId)> idSuc;
    };

    SettleDebtSheet(Deps deps, ZeryaSheet* sheet, QWidget* parent = nullptr);

    // True when a payment was recorded; false on "Annuler"; none when dismissed.
    static QCoro::Task<std::optional<bool>> show(QWidget* context, Deps deps);

    QString devise() const { return m_settling->devise(); }
    QString ordre() const { return m_settling->ordre(); }
    models::PaymentMode mode() const { return m_settling->mode(); }
    double saisi() const;
    double totalDu() const { return m_settling->totalDu(); }
    QList<models::Imputation> apercu() const { return m_settling->apercu(saisi()); }
    QString error() const { return m_settling->error(); }
    bool busy() const { return m_settling->busy(); }

    void choisirDevise(const QString& devise);
    void choisirMode(const models::PaymentMode& mode);
    void choisirOrdre(const QString& ordre);
    void remplirTotal();
    QCoro::Task<void> valider();

private:
    QCoro::Task<void> imputer(bool silencieux);
    QCoro::Task<void> payerParMobile();
    void construire();
    void redessiner();
    void fermer(bool valeur);

    Deps m_deps;
    QPointer<ZeryaSheet> m_sheet;
    state::DebtSettling* m_settling = nullptr;

    QLabel* m_amountLabel = nullptr;
    QLineEdit* m_amount = nullptr;
    QPushButton* m_tout = nullptr;
    QList<QPushButton*> m_deviseChips;
    QList<QPushButton*> m_modeChips;
    QPushButton* m_anciennes = nullptr;
    QPushButton* m_recentes = nullptr;
    QWidget* m_preview = nullptr;
    QVBoxLayout* m_previewLayout = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_submit = nullptr;
};

} // namespace zerya::ui
