/*
 * Runs the shared inbox panel's flows and works out its menu, badge, stage chips and empty text.
 * Two live streams, the workspace's stages and the follow-up count, feed fields whose changes are
 * announced by signals. Bulk actions fetch the collaboration repository through the chat
 * controller at each call and do nothing when there is none or when no id is given. Their waits
 * are bound to the controller, but a stage move is written by a free coroutine that can outlast
 * it.
 */
#include "inbox/state/inbox_panel_controller.h"

#include "base/guarded_await.h"
#include "base/log.h"
#include "common/cloud/network_service.h"
#include "common/models/app_user.h"
#include "common/models/sale_stage.h"
#include "common/models/stage_change.h"
#include "common/models/tenant.h"
#include "contacts/stage_repository.h"
#include "inbox/state/chat_controller.h"

#include <algorithm>
#include <exception>

namespace zerya::state::inbox {

namespace {

// Not tied to the controller: a write begun ends, and a win reaches the CRM
// side, whatever happens to the panel meanwhile.
QCoro::Task<void> writeStage(data::CollaborationRepository* repo, QStringList ids, BulkStagePick pick,
                             std::function<void(const QStringList&)> syncWon)
{
    // The arguments are taken by value, so the coroutine's own frame holds them across this wait.
    // If the write throws, the line below is not reached and the CRM side hears of no win.
    co_await repo->bulkStage(ids, pick.stage, pick.lostReason, pick.note);
    if (syncWon)
        syncWon(ids); // not awaited: the CRM side logs its own failures
}

} // namespace

QString followUpBadgeText(std::optional<int> dueCount)
{
    const int n = dueCount.value_or(0);
    // No count yet, zero and negative numbers all give the empty text; 99 gives "99" and 100 gives
    // "99+".
    if (n <= 0)
        return {};
    return n >= 100 ? QStringLiteral("99+") : QString::number(n);
}

QList<InboxMenuEntry> inboxMenuEntries(const models::AppUser* user, const models::Tenant* tenant, bool hasRows,
                                       const QString& operatorTenantId)
{
    QList<InboxMenuEntry> out;
    out << InboxMenuEntry{QStringLiteral("select"), QStringLiteral("Sélectionner des discussions"),
                          QStringLiteral("checklist"), hasRows};
    out << InboxMenuEntry{QStringLiteral("search_messages"), QStringLiteral("Rechercher dans les messages"),
                          QStringLiteral("manage_search"), true};
    // A null user is treated as having no rights: this entry and the clients directory are left
    // out.
    if (user && user->mayCreateContact())
        out << InboxMenuEntry{QStringLiteral("add_contacts"), QStringLiteral("Enregistrer des contacts"),
                              QStringLiteral("person_add"), true};
    // An empty operator id switches the directory off, so an empty tenantId on the user cannot
    // match it by accident.
    if (user && !operatorTenantId.isEmpty() && user->tenantId == operatorTenantId && !user->isAdmin())
        out << InboxMenuEntry{QStringLiteral("clients"),
                              user->isCommercial() ? QStringLiteral("Mes clients")
                                                   : QStringLiteral("Clients (tous les contacts)"),
                              QStringLiteral("contacts"), true};
    out << InboxMenuEntry{QStringLiteral("blocked"), QStringLiteral("Contacts bloqués"), QStringLiteral("block"), true};
    if (!tenant || tenant->modules.whatsapp)
        out << InboxMenuEntry{QStringLiteral("broadcast"), QStringLiteral("Envoyer un modèle"),
                              QStringLiteral("campaign"), true};
    return out;
}

// Configured B, A with seen A, D, C gives B, A, C, D: the configured order is kept and only the
// extras are sorted. A set has no fixed order, so without the sort the extra chips could change
// places between calls.
QStringList inboxStageNames(const QStringList& configured, const QSet<QString>& seen)
{
    QStringList extra;
    for (const auto& s : seen)
        if (!configured.contains(s))
            extra << s;
    std::sort(extra.begin(), extra.end());
    return configured + extra;
}

QString inboxEmptyText(bool searchOrFilter)
{
    return searchOrFilter ? QStringLiteral("Aucun résultat.") : QStringLiteral("Aucune conversation pour le moment.");
}

InboxPanelController::InboxPanelController(ChatController* chat, QString tenantId, QObject* parent)
    : QObject(parent), m_chat(chat), m_tenantId(std::move(tenantId))
{
    // m_syncWonAll stays empty on this path too; moveToStage still stops earlier, since
    // collaboration() gives null for an empty tenant.
    if (m_tenantId.isEmpty())
        return;
    // Without a cloud connection the stage chips show only the stages seen.
    try {
        auto stages = std::make_shared<data::StageRepository>(m_tenantId);
        // The subscription goes with the controller and cancels at once.
        m_stageSub = stages->watch().listen([this](const QList<models::SaleStage>& list) {
            QStringList names;
            QSet<QString> won;
            for (const auto& st : list) {
                names << st.name;
                if (st.isWon)
                    won.insert(st.name);
            }
            setConfiguredStages(names, won);
        });
        // Kept in a member so the repository lives as long as the stream that reads it. Members
        // are destroyed in reverse order of declaration, so the subscription goes first.
        m_stageRepository = stages;
    } catch (const std::exception&) {
    }
    m_syncWonAll = [](const QStringList& ids) {
        auto crm = std::make_shared<data::CrmStageRepository>();
        // The repository and the ids are parameters, not captures: this lambda is a temporary, and
        // its captures would be gone when the coroutine resumes. The coroutine goes on although
        // its task is dropped.
        [](std::shared_ptr<data::CrmStageRepository> repo, QStringList list) -> QCoro::Task<void> {
            co_await repo->syncWonAll(list); // failures are logged on the CRM side
        }(crm, ids);
    };
}

InboxPanelController::~InboxPanelController() = default;

void InboxPanelController::setConfiguredStages(const QStringList& names, const QSet<QString>& wonNames)
{
    m_configuredStages = names;
    m_wonStages = wonNames;
    // Sent once both fields are set, so a listener never reads new names with old won stages.
    emit stagesChanged();
}

void InboxPanelController::setRefreshSteps(RecycleStep recycle, std::function<void()> recount)
{
    m_recycleStep = std::move(recycle);
    m_recountStep = std::move(recount);
}

QCoro::Task<void> InboxPanelController::refresh()
{
    if (m_refreshing)
        co_return;
    // Set before the first wait, so a second pull made while the recycle is pending returns at
    // once.
    m_refreshing = true;
    emit refreshingChanged();
    std::optional<QCoro::Task<void>> recycle;
    if (m_recycleStep)
        recycle.emplace(m_recycleStep());
    else
        recycle.emplace(services::NetworkService::instance().recycle(true));
    // A failed recycle comes back as a value instead of ending the flow: it is logged, and the
    // recount and closing signals still follow.
    const auto recycled = co_await attempt(this, std::move(*recycle));
    if (!recycled) {
        try {
            std::rethrow_exception(recycled.error());
        } catch (const std::exception& e) {
            // Not expected: the recycle swallows its own failures.
            zlog(LogTag::reseau, QStringLiteral("actualisation de la boîte : %1").arg(QString::fromUtf8(e.what())));
        }
    }
    // A recount step that was set replaces the chat controller's own; the two never both run.
    if (m_recountStep)
        m_recountStep();
    else if (m_chat)
        m_chat->refreshCounts();
    m_refreshing = false;
    emit refreshingChanged();
    emit refreshFinished();
}

void InboxPanelController::followDueCount(const std::function<Stream<int>()>& watch, std::shared_ptr<void> source)
{
    // The old subscription is cancelled before its source is let go, since its stream may still
    // read from it. m_dueCount keeps its last number until the new stream answers.
    m_dueCountSub.cancel();
    m_followUpSource = std::move(source);
    // The subscription goes with the controller and cancels at once.
    m_dueCountSub = watch().listen([this](int count) {
        m_dueCount = count;
        emit dueCountChanged();
    });
}

data::CollaborationRepository* InboxPanelController::collaboration() const
{
    // m_chat is a QPointer and turns null when the chat controller is destroyed, so callers must
    // test the result at each call and not store it.
    if (m_tenantId.isEmpty() || !m_chat)
        return nullptr;
    return m_chat->collaboration();
}

QCoro::Task<void> InboxPanelController::markUnread(QStringList ids)
{
    if (ids.isEmpty() || !m_chat)
        co_return;
    co_await guarded(this, m_chat->markUnread(std::move(ids)));
}

QCoro::Task<QList<data::TeamMember>> InboxPanelController::teamMembers()
{
    auto* repo = collaboration();
    if (!repo)
        co_return {};
    QList<data::TeamMember> members = co_await guarded(this, repo->teamMembers());
    // Compared without regard to case, so "anna" comes before "Bob"; a plain comparison would put
    // capitals first.
    std::sort(members.begin(), members.end(), [](const data::TeamMember& a, const data::TeamMember& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    co_return members;
}

QCoro::Task<void> InboxPanelController::assign(QStringList ids, QString uid, QString name)
{
    auto* repo = collaboration();
    if (!repo || ids.isEmpty())
        co_return;
    // Taking the assignment away is the overload without uid and name, so an empty uid is never
    // passed on as an assignee.
    if (uid.isEmpty())
        co_await guarded(this, repo->bulkAssign(std::move(ids)));
    else
        co_await guarded(this, repo->bulkAssign(std::move(ids), uid, name));
}

QCoro::Task<void> InboxPanelController::moveToStage(QStringList ids, BulkStagePick pick)
{
    auto* repo = collaboration();
    if (!repo || ids.isEmpty())
        co_return;
    // Taken now: the CRM side hears of a won stage even if the controller goes meanwhile.
    const bool won = models::StageChange::of(pick.stage, pick.lostReason, pick.note, pick.won).won;
    std::function<void(const QStringList&)> syncWon;
    // A copy, so replacing the callback through setWonSync, or losing the controller, does not
    // affect a move already begun. For a move that is no win it stays empty, and writeStage skips
    // it.
    if (won)
        syncWon = m_syncWonAll;
    // The write holds its own ids, pick and callback and reads nothing from the controller;
    // guarded only waits for it on the caller's behalf.
    auto write = writeStage(repo, std::move(ids), std::move(pick), std::move(syncWon));
    co_await guarded(this, std::move(write));
}

QCoro::Task<void> InboxPanelController::setStatus(QStringList ids, QString status)
{
    auto* repo = collaboration();
    if (!repo || ids.isEmpty())
        co_return;
    co_await guarded(this, repo->bulkStatus(std::move(ids), std::move(status)));
}

} // namespace zerya::state::inbox
