#pragma once

// Sends debt reminders to one client or to every debtor, by WhatsApp with
// an approved two-variable template, by e-mail, or both. The cloud writes
// each client's own figures into the message.

#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "common/models/tenant.h"
#include "common/models/whatsapp_template.h"
#include "debts/models/debt.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace zerya::ui {

class ZeryaSheet;

class DebtReminderSheet : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        QString title;
        int count = 1;
        QString conversationId; // empty: every debtor
        std::optional<models::Debtor> debtor;
        std::optional<models::AppUser> user;
        std::optional<models::TenantModules> modules;
        data::CallableClient client;
        // None: the workspace's templates.
        std::function<QCoro::Task<QList<models::WhatsAppTemplate>>()> listTemplates;
    };

    DebtReminderSheet(Deps deps, ZeryaSheet* sheet, QWidget* parent = nullptr);

    static QCoro::Task<std::optional<bool>> show(QWidget* context, Deps deps);

    // The approved templates with exactly two variables, in list order.
    static QList<models::WhatsAppTemplate> utilisables(const QList<models::WhatsAppTemplate>& all);
    // What a client reads for this template.
    static QString apercu(const std::optional<models::WhatsAppTemplate>& chosen,
                          const std::optional<models::Debtor>& debtor);

    QCoro::Task<void> charger();
    QCoro::Task<void> envoyer();
    void choisirCanal(const QString& canal);
    QString canal() const { return m_canal; }
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }

private:
    void redessiner();

    Deps m_deps;
    QPointer<ZeryaSheet> m_sheet;
    QList<models::WhatsAppTemplate> m_templates;
    std::optional<models::WhatsAppTemplate> m_template;
    QString m_canal = QStringLiteral("whatsapp");
    bool m_loading = true;
    bool m_templatesFailed = false; // the list could not be read
    bool m_sending = false;
    QString m_error;

    QList<QPushButton*> m_chips;
    QLabel* m_emailNote = nullptr;
    QWidget* m_templateBlock = nullptr;
    QLabel* m_loadingLabel = nullptr;
    QLabel* m_none = nullptr;
    QWidget* m_templatesFailure = nullptr;
    QComboBox* m_choice = nullptr;
    QLabel* m_preview = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_send = nullptr;
};

} // namespace zerya::ui
