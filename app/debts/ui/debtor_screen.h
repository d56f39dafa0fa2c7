#pragma once

// One client who owes: the debt per currency and each open invoice with its
// lines. Records payments, reminds, prints the account statement, re-sends
// an invoice and, for administrators, gives the debt up. Closing reports
// whether anything was recorded.

#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "common/models/field_operation.h"
#include "common/models/invoice_settings.h"
#include "common/models/tenant.h"
#include "debts/models/debt.h"
#include "debts/state/debtor_controller.h"
#include "debts/ui/debt_reminder_sheet.h"
#include "debts/ui/settle_debt_sheet.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace zerya::ui {

class ZeryaAppBar;

class DebtorScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        models::Debtor debtor;
        std::optional<models::AppUser> user;
        std::optional<models::TenantModules> modules;
        data::CallableClient client;
        // Test seams; none: the real sheets, settings and printer.
        std::function<QCoro::Task<std::optional<bool>>(QWidget*, SettleDebtSheet::Deps)> encaisser;
        std::function<QCoro::Task<std::optional<bool>>(QWidget*, DebtReminderSheet::Deps)> relancer;
        std::function<QCoro::Task<models::InvoiceSettings>(QString tenantId)> lireReglages;
        std::function<QCoro::Task<bool>(QByteArray pdf, QString jobName)> imprimer;
        std::function<QCoro::Task<void>(QWidget*, models::FieldOperation, QString tenantId)> remettre;
        std::function<QCoro::Task<bool>(QWidget*, QString texte, QString* motif)> demanderMotif;
        bool showBack = true;
        std::function<void()> onBack;
    };

    explicit DebtorScreen(Deps deps, QWidget* parent = nullptr);

    const models::Debtor& debtor() const { return m_controller->debtor(); }
    bool changed() const { return m_controller->modifie(); }
    bool busy() const { return m_controller->busy(); }
    bool mayManage() const { return m_controller->mayManage(); }
    std::optional<bool> resultat() const { return m_resultat; }

    QCoro::Task<void> encaisser();
    QCoro::Task<void> recharger();
    QCoro::Task<void> relancer();
    QCoro::Task<void> imprimer(QString forme);
    QCoro::Task<void> remettreFacture(models::DebtInvoice facture);
    QCoro::Task<void> annuler();
    void quitter();

signals:
    void termine(bool changed);

private:
    void construire();
    void redessiner();
    void fermer(bool valeur);

    // The debtor, the user and the client are the controller's.
    Deps m_deps;
    state::DebtorController* m_controller = nullptr;
    bool m_fermeture = false;
    std::optional<bool> m_resultat;

    ZeryaAppBar* m_bar = nullptr;
    QToolButton* m_remind = nullptr;
    QToolButton* m_print = nullptr;
    QProgressBar* m_progress = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QPushButton* m_cancelDebt = nullptr;
    QPushButton* m_settle = nullptr;
};

} // namespace zerya::ui

#include <memory>
Q_DECLARE_METATYPE(std::shared_ptr<zerya::ui::DebtorScreen::Deps>)
