#pragma once

// "Réponses automatiques": the welcome and away messages with the opening
// hours, saved together by one button, and below them the keyword rules,
// live, each written from its own sheet. Only administrators write.

#include "automations/data/automation_repository.h"
#include "automations/models/automation_config.h"
#include "automations/ui/auto_message_form.h"
#include "base/subscription.h"
#include "common/models/app_user.h"
#include "common/models/sale_stage.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QTime>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class AutomationScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user;             // none: nobody is signed in
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        QString companyName;                             // shown in the previews
        bool showBack = true;
        std::function<void()> onBack;
        // The time picked from `initial`; none when dismissed. Empty: the toolkit's picker.
        std::function<std::optional<QTime>(QWidget* parent, QTime initial)> pickTime;
        // Lets the caller set what every message editor reaches outside itself
        // (file picker, recorder, storage); empty: the real ones.
        std::function<void(AutoMessageForm::Options& options)> editorServices;
    };

    // What the rule sheet holds while it is open; kept when a form is refused
    // so that it opens again as typed.
    struct RuleDraft {
        QString keywordsText;
        QString matchType = models::KeywordRule::kContains;
        models::AutoMessageContent reply;
        QString fallbackAgent;
        QString applyStage;
        bool enabled = true;
    };

    explicit AutomationScreen(Deps deps, QWidget* parent = nullptr);
    ~AutomationScreen() override;

    // Writes both messages and the opening hours.
    QCoro::Task<void> save();
    // The rule sheet on `rule` (none: a new rule), or on `draft` when given;
    // writes the rule when confirmed and acceptable.
    QCoro::Task<void> openRuleForm(std::optional<models::KeywordRule> rule, std::optional<RuleDraft> draft = {});

    const models::AutomationConfig& config() const { return m_config; }
    const QList<models::SaleStage>& stages() const { return m_stages; }
    bool loaded() const { return m_loaded; }
    bool canEdit() const { return m_canEdit; }

signals:
    // The configuration and the stages have been read.
    void loadedChanged();

private:
    QCoro::Task<void> load();
    void build();
    QWidget* messageSection(bool welcome);
    QWidget* hoursBox();
    QWidget* rulesSection();
    void showRules(const QList<models::KeywordRule>& rules);
    QWidget* ruleCard(const models::KeywordRule& rule);
    void refreshTimes();
    void refreshDays();
    void refreshSaveButton();
    void pickTime(bool start);

    Deps m_deps;
    QString m_tenantId;
    bool m_canEdit = false;
    std::optional<data::AutomationRepository> m_repository;
    models::AutomationConfig m_config;
    QList<models::SaleStage> m_stages;
    bool m_loaded = false;
    bool m_saving = false;
    bool m_welcomeUploading = false;
    bool m_awayUploading = false;

    QStackedWidget* m_stack = nullptr;
    QPointer<AutoMessageForm> m_welcomeEditor;
    QPointer<AutoMessageForm> m_awayEditor;
    QLineEdit* m_welcomeFallback = nullptr;
    QLineEdit* m_awayFallback = nullptr;
    QWidget* m_hoursDetails = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_endButton = nullptr;
    QList<QPushButton*> m_dayChips;
    QPushButton* m_save = nullptr;
    QVBoxLayout* m_ruleRows = nullptr;
    Subscription m_rulesSub;
};

} // namespace zerya::ui
