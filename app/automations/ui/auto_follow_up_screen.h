#pragma once

// "Relance automatique": the workspace's follow-up sequences. Every change
// is saved at once; steps are edited in a sheet and saved when it is
// confirmed. A change made while a save runs is saved when it ends (the
// latest one only).

#include "automations/data/follow_up_config_repository.h"
#include "automations/models/follow_up_config.h"
#include "automations/state/latest_save_queue.h"
#include "base/subscription.h"
#include "common/models/sale_stage.h"
#include "common/models/whatsapp_template.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace zerya::ui {

class StageField;
class ToggleSwitch;

class AutoFollowUpScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<QString> tenantId; // none: no workspace
        bool canEdit = false;            // administrators only
        QString companyName;             // shown in the message preview
        std::optional<data::FollowUpConfigRepository> repository; // none: the process's documents
        // Empty: the workspace's templates and sales stages.
        std::function<QCoro::Task<QList<models::WhatsAppTemplate>>()> loadTemplates;
        std::function<QCoro::Task<QList<models::SaleStage>>()> loadStages;
        bool showBack = true;
        std::function<void()> onBack;
    };

    // The step tile's subtitle.
    static QString stepSubtitle(const models::FollowUpStep& step);
    // The delay a new step starts with after `count` steps of its sequence.
    static int newStepDelay(int count);

    explicit AutoFollowUpScreen(Deps deps, QWidget* parent = nullptr);
    ~AutoFollowUpScreen() override;

    // What the screen shows: the value being saved, else the stored one.
    models::FollowUpConfig shown() const;
    bool saving() const { return m_saves.busy(); }
    // Saves the value (or queues it behind the save in progress).
    void apply(models::FollowUpConfig value);
    // Opens the step sheet on a step of a sequence; none: a new step.
    QCoro::Task<void> editStep(bool advertisement, std::optional<int> index);

signals:
    // Each time the saves in progress have all ended (tests wait on it).
    void settled();

private:
    struct NumberField {
        QLineEdit* edit = nullptr;
        int min = 0;
        int max = 0;
        std::function<int(const models::FollowUpConfig&)> read;
        std::function<models::FollowUpConfig(const models::FollowUpConfig&, int)> write;
    };

    QCoro::Task<void> loadLists();
    void refresh();
    QWidget* buildPage();
    QWidget* numberField(const QString& label, const QString& help, NumberField field);
    void takeNumber(const NumberField& field);
    void fillSteps(QVBoxLayout* into, const QList<models::FollowUpStep>& steps, bool advertisement);
    void removeStep(bool advertisement, int index);

    Deps m_deps;
    std::optional<data::FollowUpConfigRepository> m_repo;
    Subscription m_sub;
    std::optional<models::FollowUpConfig> m_stored; // none before the first snapshot
    QList<models::WhatsAppTemplate> m_templates;     // approved ones only
    QList<models::SaleStage> m_stages;
    state::LatestSaveQueue<models::FollowUpConfig> m_saves;

    QStackedWidget* m_stack = nullptr;
    ToggleSwitch* m_enabled = nullptr;
    ToggleSwitch* m_autoStart = nullptr;
    QLabel* m_autoStartHelp = nullptr;
    QList<NumberField> m_numbers;
    QWidget* m_pubStopBox = nullptr;
    QList<StageField*> m_stageFields;
    QList<std::function<QString(const models::FollowUpConfig&)>> m_stageReads;
    QComboBox* m_fastReply = nullptr;
    QWidget* m_emptySteps = nullptr;
    QVBoxLayout* m_stepTiles = nullptr;
    QLabel* m_pubText = nullptr;
    QVBoxLayout* m_pubTiles = nullptr;
    QPushButton* m_addPub = nullptr;
    QList<QWidget*> m_editors; // disabled for a non-administrator
};

} // namespace zerya::ui
