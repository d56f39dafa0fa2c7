#pragma once

// "Étapes de vente": the workspace's sales pipeline (add, rename, describe,
// reorder, delete, winning and losing stages, the Dosra landing stage) and
// the loss reasons asked for when a conversation moves to a losing stage.

#include "automations/state/stages_controller.h"
#include "common/models/sale_stage.h"
#include "contacts/stage_repository.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace zerya::ui {

class StagesScreen : public QWidget {
    Q_OBJECT
public:
    using StageDraft = automations::StageDraft;

    struct Deps {
        std::optional<QString> tenantId; // none: no workspace
        bool canEdit = false;            // administrators only
        QString operatorTenantId;        // the platform operator's own workspace; empty: none
        std::optional<data::StageRepository> repository; // none: the process's documents
        bool showBack = true;
        std::function<void()> onBack;
    };

    explicit StagesScreen(Deps deps, QWidget* parent = nullptr);
    ~StagesScreen() override;

    // The writes behind the dialogs and the drag; each failure shows in a
    // red snack bar and the streams keep showing what is stored.
    QCoro::Task<void> saveStage(std::optional<models::SaleStage> existing, StageDraft draft);
    QCoro::Task<void> deleteStage(models::SaleStage stage);
    QCoro::Task<void> moveStage(int from, int to);
    QCoro::Task<void> addReason(QString reason);
    QCoro::Task<void> removeReason(QString reason);

    const QList<models::SaleStage>& stages() const { return m_controller->stages(); }
    QStringList reasons() const { return m_controller->reasons(); }
    bool isHomeTenant() const;

signals:
    // Each time a write ends (tests wait on it).
    void settled();

private:
    QCoro::Task<void> edit(std::optional<models::SaleStage> stage);
    QCoro::Task<void> confirmDelete(models::SaleStage stage);
    QCoro::Task<void> askReason();
    QWidget* tile(const models::SaleStage& stage);
    void rebuildStages();
    void rebuildReasons();
    void refresh();

    Deps m_deps;
    automations::StagesController* m_controller = nullptr;

    QStackedWidget* m_stack = nullptr;
    QListWidget* m_list = nullptr;
    QWidget* m_reasonChips = nullptr;
    QPushButton* m_addStage = nullptr;
};

} // namespace zerya::ui
