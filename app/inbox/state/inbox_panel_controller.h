#pragma once

// The shared inbox panel's flows: the workspace's stages it follows, the pull
// to refresh and the bulk actions over a selection, each through the inbox
// controller's repositories. The panel asks the user (sheets, pickers) and
// hands the answers here.

#include "base/stream.h"
#include "base/subscription.h"
#include "sync/data/collaboration_repository.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zerya::models {
struct AppUser;
struct Tenant;
} // namespace zerya::models

namespace zerya::state {
class ChatController;
}

namespace zerya::state::inbox {

// One entry of the panel's own menu.
struct InboxMenuEntry {
    QString key;
    QString label;
    QString icon;
    bool enabled = true;
    bool operator==(const InboxMenuEntry&) const = default;
};
// The panel's entries, before those of the navigation menu. `tenant` null:
// not loaded (WhatsApp then counts as on). `operatorTenantId`: the operator's
// own workspace, where non-administrators also get their clients directory.
QList<InboxMenuEntry> inboxMenuEntries(const models::AppUser* user, const models::Tenant* tenant, bool hasRows,
                                       const QString& operatorTenantId = QString());

// The bell's badge: the count, "99+" from 100; empty (no badge) for none or 0.
QString followUpBadgeText(std::optional<int> dueCount);

// The stage chips: the configured names in order, then the ones only seen on
// conversations, alphabetically.
QStringList inboxStageNames(const QStringList& configured, const QSet<QString>& seen);

// What the list shows when it is empty.
QString inboxEmptyText(bool searchOrFilter);

// The chosen stage of a bulk move: none takes the conversations out of the pipeline.
struct BulkStagePick {
    std::optional<QString> stage;
    std::optional<QString> lostReason;
    bool won = false;
    std::optional<QString> note;
};

class InboxPanelController : public QObject {
    Q_OBJECT
public:
    // `tenantId` empty: no stages are followed and no bulk action writes.
    InboxPanelController(ChatController* chat, QString tenantId, QObject* parent = nullptr);
    ~InboxPanelController() override;

    // The workspace's stages, as the stage stream gives them (or a test).
    const QStringList& configuredStages() const { return m_configuredStages; }
    const QSet<QString>& wonStages() const { return m_wonStages; }
    void setConfiguredStages(const QStringList& names, const QSet<QString>& wonNames);

    // Tells the CRM side about conversations moved to a won stage.
    void setWonSync(std::function<void(const QStringList&)> sync) { m_syncWonAll = std::move(sync); }

    // Pull to refresh: by default the network recycle (forced) and then the
    // inbox controller's recount.
    using RecycleStep = std::function<QCoro::Task<void>()>;
    void setRefreshSteps(RecycleStep recycle, std::function<void()> recount);
    bool isRefreshing() const { return m_refreshing; }
    // Does nothing while one runs.
    QCoro::Task<void> refresh();

    // The follow-up bell's count, live from `watch` for the controller's life;
    // `source` (what the stream reads) is kept as long. None until it first answers.
    void followDueCount(const std::function<Stream<int>()>& watch, std::shared_ptr<void> source);
    std::optional<int> dueCount() const { return m_dueCount; }

    // The bulk writes; each completes when its write is done.
    QCoro::Task<void> markUnread(QStringList ids);
    // The team, by name.
    QCoro::Task<QList<data::TeamMember>> teamMembers();
    // An empty uid takes the conversations off anyone.
    QCoro::Task<void> assign(QStringList ids, QString uid, QString name);
    // Once begun, the write and the CRM's word of a win go to their end even
    // when the controller goes meanwhile (its caller then sees OwnerGone).
    QCoro::Task<void> moveToStage(QStringList ids, BulkStagePick pick);
    QCoro::Task<void> setStatus(QStringList ids, QString status);

signals:
    void stagesChanged();
    void refreshingChanged();
    void refreshFinished();
    void dueCountChanged();

private:
    data::CollaborationRepository* collaboration() const;

    QPointer<ChatController> m_chat;
    QString m_tenantId;
    QStringList m_configuredStages;
    QSet<QString> m_wonStages;
    std::function<void(const QStringList&)> m_syncWonAll;
    std::shared_ptr<void> m_stageRepository; // outlives its subscription below
    Subscription m_stageSub;
    bool m_refreshing = false;
    RecycleStep m_recycleStep;
    std::function<void()> m_recountStep;
    std::shared_ptr<void> m_followUpSource; // outlives its count subscription below
    Subscription m_dueCountSub;
    std::optional<int> m_dueCount;
};

} // namespace zerya::state::inbox
