#pragma once

// The workspace's choice, made by its administrator, of notifying clients
// by WhatsApp after an intervention, and of the approved template that
// carries the notice when the 24-hour window is closed. Every change is
// written at once.

#include "common/models/whatsapp_template.h"
#include "operations/data/intervention_repository.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class ToggleSwitch;

// Approved templates with exactly one body variable, by name.
QList<models::WhatsAppTemplate> interventionTemplates(const QList<models::WhatsAppTemplate>& all);

struct InterventionSettingsDeps {
    QString tenantId;
    // Null: the process's cloud connection.
    std::shared_ptr<cloud::DocumentStore> documents;
    // The workspace's templates; none: the template repository's list.
    std::function<QCoro::Task<QList<models::WhatsAppTemplate>>()> listTemplates;
};

class InterventionSettingsContent : public QWidget {
    Q_OBJECT
public:
    explicit InterventionSettingsContent(InterventionSettingsDeps deps, QWidget* parent = nullptr);
    ~InterventionSettingsContent() override;

    QCoro::Task<void> toggle(bool value);
    QCoro::Task<void> pickTemplate();

    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    const models::InterventionSettings& settings() const { return m_settings; }

private:
    QCoro::Task<void> charger();
    void redraw();

    InterventionSettingsDeps m_deps;
    data::InterventionRepository m_repository;
    models::InterventionSettings m_settings;
    bool m_loading = true;
    bool m_busy = false;

    QStackedWidget* m_stack = nullptr;
    ToggleSwitch* m_switch = nullptr;
    QPushButton* m_templateRow = nullptr;
    QLabel* m_templateSubtitle = nullptr;
};

class InterventionSettingsSheet {
public:
    // Completes when the sheet closes.
    static QCoro::Task<void> show(QWidget* context, QString tenantId,
                                  std::shared_ptr<cloud::DocumentStore> documents = nullptr);
};

} // namespace zerya::ui
