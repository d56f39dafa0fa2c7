#pragma once

// The workspace's contract templates: one row each, a button for a new one,
// and the options menu that opens the contract settings.

#include "base/subscription.h"
#include "common/models/app_user.h"
#include "contracts/data/contract_repository.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class ContractTemplatesScreen : public QWidget {
    Q_OBJECT
public:
    // Opens the editor of a template (none: a new one) as a page.
    using EditorOpener = std::function<void(QWidget* from, std::optional<models::ContractTemplate> edited)>;
    using SettingsOpener =
        std::function<QCoro::Task<void>(QWidget* from, std::shared_ptr<const data::ContractRepository> repository)>;

    struct Deps {
        std::optional<models::AppUser> user;
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's
        EditorOpener openEditor;                         // none: the registered editor page
        SettingsOpener openSettings;                     // none: the settings sheet
        bool showBack = true;
        std::function<void()> onBack;
    };

    explicit ContractTemplatesScreen(Deps deps, QWidget* parent = nullptr);
    ~ContractTemplatesScreen() override;

    const QList<models::ContractTemplate>& templates() const { return m_templates; }
    bool isLoaded() const { return m_loaded; }
    void edit(std::optional<models::ContractTemplate> edited);
    QCoro::Task<void> confirmDelete(models::ContractTemplate doomed);
    QCoro::Task<void> openSettings();

private:
    void redraw();

    Deps m_deps;
    std::shared_ptr<const data::ContractRepository> m_repository;
    QList<models::ContractTemplate> m_templates;
    bool m_loaded = false;
    Subscription m_watch;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_listBox = nullptr;
    QVBoxLayout* m_list = nullptr;
};

// The editor page's arguments for a template (none: a new one).
QVariantMap contractEditorParams(const QString& tenantId, const std::optional<models::ContractTemplate>& edited);

} // namespace zerya::ui
