#pragma once

// "Agent IA": this month's consumption and every setting of the workspace's
// AI agent, edited on a copy in memory (switches and choices at once, the
// text fields when saving) and written by "Enregistrer". Leads to the
// knowledge editor and the library of web pages. Administrators only, on a
// workspace whose WhatsApp channel is on.

#include "agent/data/ai_agent_repository.h"
#include "agent/models/ai_config.h"
#include "agent/models/ai_usage.h"
#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "common/models/tenant.h"
#include "session/app_context.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class AiAgentScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kKnowledgeScreen = QStringLiteral("KnowledgeScreen");
    static inline const QString kWebPagesScreen = QStringLiteral("AiWebPagesScreen");

    struct Deps {
        std::optional<models::AppUser> user;   // none: nobody signed in
        std::optional<models::Tenant> tenant;  // the signed-in workspace, once read
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        data::CallableClient client;               // the consumption report's functions
        state::AppContext context;             // handed to the screens it opens
        bool showBack = true;
        std::function<void()> onBack;
        // Opens a screen by name over this one, completing when it closes;
        // empty: the screen registry.
        std::function<QCoro::Task<void>(QWidget* from, QString name)> openScreen;
    };

    explicit AiAgentScreen(Deps deps, QWidget* parent = nullptr);
    ~AiAgentScreen() override;

    // Reads the configuration, then this month's consumption.
    QCoro::Task<void> reload();
    // Writes the working copy with the typed texts; refused until a read
    // went through.
    QCoro::Task<void> save();
    QCoro::Task<void> openKnowledge();
    QCoro::Task<void> openWebPages();

    bool allowed() const { return m_repository.has_value(); }
    bool loaded() const { return m_loaded; }
    bool loadFailed() const { return m_loadFailed; }
    bool saving() const { return m_saving; }
    const models::AiConfig& working() const { return m_working; }
    const std::optional<models::AiUsageReport>& usage() const { return m_usage; }

signals:
    // A read of the configuration ended, read or not.
    void loadFinished();
    // The consumption request ended, answered or not.
    void usageFinished();
    // A save ended; `written` tells whether it went through.
    void saveFinished(bool written);

private:
    enum class Gate { always, agent, agentAndContext };
    struct SwitchBinding {
        QCheckBox* box;
        bool models::AiConfig::*field;
        Gate gate;
    };
    struct ChoiceBinding {
        QPushButton* button;
        QString models::AiConfig::*field;
        QString value;
    };
    struct DomainBinding {
        QCheckBox* box;
        QString key;
    };

    void buildForm(QWidget* page);
    QWidget* switchRow(const QString& name, const QString& title, const QString& subtitle,
                       bool models::AiConfig::*field, Gate gate, QWidget* parent);
    QWidget* choiceRow(const QString& name, const QString& title,
                       const QList<std::pair<QString, QString>>& choices, QString models::AiConfig::*field,
                       QWidget* parent);
    QWidget* businessSection(QWidget* parent);
    void fillFields();
    void refresh();
    void refreshKnowledge();
    void showUsage();
    void showLoadFailure(const QString& text);
    void setSaving(bool saving);

    Deps m_deps;
    QString m_tenantId;
    std::optional<data::AiAgentRepository> m_repository;
    models::AiConfig m_working;
    std::optional<models::AiUsageReport> m_usage;
    bool m_loaded = false;
    bool m_loadFailed = false;
    bool m_saving = false;

    QStackedWidget* m_stack = nullptr;
    QWidget* m_loadingPage = nullptr;
    QWidget* m_failurePage = nullptr;
    QWidget* m_formPage = nullptr;
    QVBoxLayout* m_cardHolder = nullptr;
    QLabel* m_cardKnowledge = nullptr;
    std::vector<SwitchBinding> m_switches;
    std::vector<ChoiceBinding> m_choices;
    std::vector<DomainBinding> m_domains;
    QWidget* m_domainsPanel = nullptr;
    QLineEdit* m_tone = nullptr;
    QPlainTextEdit* m_objective = nullptr;
    QPlainTextEdit* m_knowledge = nullptr;
    QLineEdit* m_delay = nullptr;
    QLineEdit* m_followUp = nullptr;
    QPlainTextEdit* m_entrepriseKnowledge = nullptr;
    QLabel* m_knowledgeSubtitle = nullptr;
    QPushButton* m_saveButton = nullptr;
};

} // namespace zerya::ui
