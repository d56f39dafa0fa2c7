#pragma once

// "Accueil pub automatique": the workspace's ad welcome rules, listed live
// in priority order, each switched on or off at once, edited in a sheet or
// deleted with its media. Only an administrator of a workspace whose
// WhatsApp channel is on may open it.

#include "ads/data/ad_welcome_repository.h"
#include "ads/models/ad_welcome.h"
#include "ads/ui/ad_welcome_sheet.h"
#include "base/subscription.h"
#include "common/models/app_user.h"
#include "common/models/tenant.h"
#include "sync/data/collaboration_repository.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QStackedWidget;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class AdWelcomeScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user;   // none: nobody signed in
        std::optional<models::Tenant> tenant;  // the signed-in workspace, once read
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        bool showBack = true;
        std::function<void()> onBack;
        // Deletes a stored file by its address; empty: the storage.
        std::function<QCoro::Task<void>(std::optional<QString> url)> deleteMedia;
        // The time picker of the sheet; empty: the shared one.
        std::function<std::optional<QTime>(QWidget* parent, QTime initial)> pickTime;
        // What the message editor reaches outside itself (picker, upload…); empty: the real ones.
        AutoMessageForm::Options editorHooks;
    };

    explicit AdWelcomeScreen(Deps deps, QWidget* parent = nullptr);
    ~AdWelcomeScreen() override;

    // The sheet on a rule (none: a new one); a written rule is announced.
    QCoro::Task<void> openForm(std::optional<models::AdWelcome> rule);
    QCoro::Task<void> setEnabled(QString id, bool enabled);
    // Asks, then deletes the rule and its media file.
    QCoro::Task<void> confirmDelete(models::AdWelcome rule);

    bool allowed() const { return m_repository.has_value(); }
    const QList<models::AdWelcome>& rules() const { return m_rules; }
    bool loaded() const { return m_loaded; }
    const QList<data::TeamAgent>& agents() const { return m_agents; }
    bool agentsLoaded() const { return m_agentsLoaded; }

signals:
    // A press of the sheet's "Enregistrer" was answered (tests wait on it).
    void saveAttempted();
    // The sheet closed, saved or not.
    void formClosed();
    // A switch or a deletion ended, done or not.
    void writeFinished();

private:
    QCoro::Task<void> loadAgents();
    void showRules(const QList<models::AdWelcome>& rules);
    void redraw();
    QWidget* tile(const models::AdWelcome& rule, QWidget* parent);

    Deps m_deps;
    QString m_tenantId;
    std::optional<data::AdWelcomeRepository> m_repository;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_emptyPage = nullptr;
    QWidget* m_listPage = nullptr;
    QVBoxLayout* m_lines = nullptr;
    QList<models::AdWelcome> m_rules;
    bool m_loaded = false;
    QList<data::TeamAgent> m_agents;
    bool m_agentsLoaded = false;
    Subscription m_subscription;
};

} // namespace zerya::ui
