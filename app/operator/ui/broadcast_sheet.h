#pragma once

// "Écrire à …": one message from the operator to the workspaces ticked in the
// list, by notification, e-mail or a template of the operator's own WhatsApp
// account. The server sends it and answers workspace by workspace; after
// failures the operator may send again to the failed ones only.

#include "agent/data/super_admin_repository.h"
#include "common/cloud/callable_client.h"
#include "common/models/tenant_summary.h"
#include "common/models/whatsapp_template.h"
#include "session/section_registry.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace zerya::ui {

// Opens the sheet over `from` for these workspaces, in the list's order.
QCoro::Task<void> ouvrirBroadcastSheet(QWidget* from, const ui::ScreenArgs& args,
                                       std::shared_ptr<data::SuperAdminRepository> repo,
                                       QList<models::TenantSummary> selection);
// The same, true when a send reached every workspace without a failure (the
// list then empties its selection); false when dismissed.
QCoro::Task<bool> ouvrirBroadcastSheetPourEnvoi(QWidget* from, const ui::ScreenArgs& args,
                                                std::shared_ptr<data::SuperAdminRepository> repo,
                                                QList<models::TenantSummary> selection);

// How many of the workspaces the channel reaches: for "whatsapp" those with a
// contact number, otherwise all of them.
int broadcastReachable(const QString& channel, const QList<models::TenantSummary>& selection);

// The seven members of one send, as they go to the repository.
struct BroadcastPayload {
    QString channel;
    QStringList tenantIds;
    QString title;
    QString body;
    QString templateName;
    QString templateLang;
    QString audience;
    bool operator==(const BroadcastPayload&) const = default;
};

// Texts trimmed; an empty language is "fr".
BroadcastPayload broadcastPayload(const QString& channel, const QStringList& tenantIds, const QString& title,
                                  const QString& body, const QString& templateName, const QString& templateLang,
                                  const QString& audience);

// Why a WhatsApp send cannot go (empty: it can). The variable count is the
// selected template's, none when the name was typed (one variable then).
QString broadcastWhatsAppRefusal(const QString& templateName, std::optional<int> selectedVariables,
                                 const QString& message);

// The workspaces a failed row names and no reached row does: a name shared
// by a reached workspace is never sent to again.
QStringList broadcastFailedIds(const models::BroadcastReport& report, const QList<models::TenantSummary>& selection);

class BroadcastSheet : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::shared_ptr<data::SuperAdminRepository> repository;
        QList<models::TenantSummary> selection;
        std::optional<data::CallableClient> templatesClient; // none: the process's
        QPointer<QWidget> from;                              // where the sent message shows
    };

    explicit BroadcastSheet(Deps deps, QWidget* parent = nullptr);
    ~BroadcastSheet() override;

    void setChannel(const QString& channel);
    void setAudience(const QString& audience);
    // Picks the template at this index of templates().
    void choisirModele(int index);
    QCoro::Task<void> chargerModeles();
    // "Envoyer": checks, asks, then sends to every given workspace.
    QCoro::Task<void> envoyer();
    // After failures: the same message to the failed workspaces only.
    QCoro::Task<void> renvoyerEchecs();

    QString channel() const { return m_channel; }
    QString audience() const { return m_audience; }
    const QList<models::WhatsAppTemplate>& templates() const { return m_templates; }
    std::optional<models::WhatsAppTemplate> selectedTemplate() const;
    bool loadingTemplates() const { return m_loadingTemplates; }
    bool templatesUnavailable() const { return m_templatesUnavailable; }
    bool sending() const { return m_sending; }
    QString error() const { return m_error; }
    const std::optional<models::BroadcastReport>& report() const { return m_report; }
    int reachable() const { return broadcastReachable(m_channel, m_deps.selection); }

signals:
    void changed();

private:
    QCoro::Task<void> send(QStringList tenantIds, QString question);
    void refresh();
    void fillTemplates();
    void fitMessage();
    QWidget* buildReport(QWidget* parent) const;

    Deps m_deps;
    QString m_channel = QStringLiteral("push");
    QString m_audience = QStringLiteral("all");
    QList<models::WhatsAppTemplate> m_templates;
    std::optional<int> m_selected;
    bool m_loadingTemplates = false;
    bool m_templatesUnavailable = false;
    bool m_sending = false;
    QString m_error;
    std::optional<models::BroadcastReport> m_report;
    QStringList m_lastIds; // the workspaces of the last send

    QList<QPushButton*> m_channels;
    QLabel* m_reach = nullptr;
    QWidget* m_audienceBox = nullptr;
    QList<QPushButton*> m_audiences;
    QLabel* m_audienceNote = nullptr;
    QWidget* m_whatsappBox = nullptr;
    QWidget* m_templatesLoading = nullptr;
    QWidget* m_pickerBox = nullptr;
    QComboBox* m_picker = nullptr;
    QLabel* m_templateBody = nullptr;
    QWidget* m_templateBodyBox = nullptr;
    QLabel* m_templateNote = nullptr;
    QWidget* m_typedBox = nullptr;
    QLineEdit* m_templateName = nullptr;
    QLineEdit* m_templateLang = nullptr;
    QPushButton* m_reload = nullptr;
    QLabel* m_unavailable = nullptr;
    QWidget* m_titleBox = nullptr;
    QLineEdit* m_title = nullptr;
    QLabel* m_titleCount = nullptr;
    QWidget* m_messageBox = nullptr;
    QLabel* m_messageLabel = nullptr;
    QPlainTextEdit* m_message = nullptr;
    QLabel* m_messageHint = nullptr;
    QLabel* m_messageCount = nullptr;
    QLabel* m_errorLabel = nullptr;
    QVBoxLayout* m_reportSlot = nullptr;
    QPushButton* m_retry = nullptr;
    QPushButton* m_send = nullptr;
    int m_messageMaxLines = 0;
};

} // namespace zerya::ui
