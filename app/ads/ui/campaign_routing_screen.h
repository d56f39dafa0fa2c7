#pragma once

// "Routage par campagne": the rules that send the contacts of click-to-
// WhatsApp ads to an agent and/or a sales stage, live, each edited in a
// sheet. Administrators of a workspace with WhatsApp on only.

#include "ads/data/campaign_routing_repository.h"
#include "ads/models/campaign_rule.h"
#include "base/subscription.h"
#include "common/models/app_user.h"
#include "common/models/tenant.h"
#include "sync/data/collaboration_repository.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QStackedWidget;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class CampaignRoutingScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user;             // none: nobody is signed in
        std::optional<models::Tenant> tenant;            // the signed-in workspace, once read
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        bool showBack = true;
        std::function<void()> onBack;
    };

    explicit CampaignRoutingScreen(Deps deps, QWidget* parent = nullptr);
    ~CampaignRoutingScreen() override;

    // Opens the rule sheet (none: a new rule) and writes it on "Enregistrer".
    QCoro::Task<void> openForm(std::optional<models::CampaignRule> rule);
    // Asks, then deletes on "Supprimer".
    QCoro::Task<void> confirmDelete(models::CampaignRule rule);

    const QList<data::TeamMember>& members() const { return m_members; }
    const QStringList& stageNames() const { return m_stages; }
    bool loaded() const { return m_loaded; }

signals:
    // The members and the stages have been read (or failed to be).
    void loadedChanged();

private:
    QCoro::Task<void> load();
    void finishLoad(QList<data::TeamMember> members, QStringList stages, std::exception_ptr failure);
    QCoro::Task<void> writeEnabled(QString id, bool enabled, QPointer<QCheckBox> toggle);
    void showRules(const QList<models::CampaignRule>& rules);
    QWidget* tile(const models::CampaignRule& rule);

    Deps m_deps;
    QString m_tenantId;
    std::optional<data::CampaignRoutingRepository> m_repository;
    QList<data::TeamMember> m_members;
    QStringList m_stages;
    bool m_loaded = false;

    QStackedWidget* m_stack = nullptr;
    QVBoxLayout* m_rows = nullptr;
    Subscription m_rulesSub;
};

} // namespace zerya::ui
