/*
 * Keeps a live copy of the missed-call settings and the agents' messages for a screen, and carries
 * out its edits. start() opens two watches whose listeners replace the copies and emit changed();
 * the edits write through the repository, so a saved value comes back by the watch rather than
 * being set here. A write that passes its first test reports failure by failed() and ends with
 * writeFinished(), provided the controller still lives; one turned away for want of a repository,
 * settings or the right to edit emits nothing.
 */
#include "automations/state/missed_call_controller.h"

#include "base/guarded_await.h"
#include "base/log.h"
#include "base/logged_write.h"
#include "platform/cloud/cloud_app.h"
#include "sync/data/collaboration_repository.h"

#include <QPointer>

#include <utility>

namespace zerya::automations {

using models::AgentBranch;
using models::AutoMessageContent;
using models::MissedCallAgent;
using models::MissedCallSettings;

namespace {

const char kMissedCallTag[] = "[APPEL MANQUE]";

} // namespace

MissedCallController::MissedCallController(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                                           bool canEdit, DeleteMedia deleteMedia, QObject* parent)
    : QObject(parent), m_tenantId(std::move(tenantId)), m_documents(std::move(documents)), m_canEdit(canEdit),
      m_deleteMedia(std::move(deleteMedia))
{
    // Without a workspace m_repository stays empty, which start() and the edits test before doing
    // anything.
    if (m_tenantId.isEmpty())
        return;
    // The shared store is looked up only when none was passed in, so a caller with its own store
    // does not depend on it here.
    if (!m_documents)
        m_documents = cloud::cloudServices().documents;
    m_repository.emplace(m_tenantId, m_documents);
}

MissedCallController::~MissedCallController() = default;

void MissedCallController::start()
{
    if (!m_repository)
        return;
    m_settingsSub = m_repository->watch().listen(
        [this](const MissedCallSettings& settings) {
            // From the first reading on m_settings holds a value; setEnabled(), saveMessage() and
            // deleteAll() do nothing before that.
            m_settings = settings;
            emit changed();
        },
        [](std::exception_ptr) { zlog(kMissedCallTag, QStringLiteral("réglages illisibles")); });
    m_agentsSub = m_repository->watchAgents().listen(
        [this](const QMap<QString, MissedCallAgent>& agents) {
            m_agents = agents;
            m_agentsLoaded = true;
            emit changed();
        },
        [](std::exception_ptr) { zlog(kMissedCallTag, QStringLiteral("messages des agents illisibles")); });
    // The task is not awaited: QCoro starts it at once and it runs on by itself, so the watches do
    // not wait for the team list.
    loadMembers();
}

QCoro::Task<void> MissedCallController::loadMembers()
{
    const data::CollaborationRepository team(m_tenantId, m_documents);
    QList<MissedCallMember> members;
    // Unreported: the list stays empty.
    const Attempt<QList<data::TeamMember>> found = co_await attempt(this, team.teamMembers());
    if (found)
        for (const data::TeamMember& m : *found)
            members << MissedCallMember{m.name, m.uid};
    m_members = members;
    // Set after a failed reading too, so it means the attempt is over, not that members were
    // found.
    m_membersLoaded = true;
    emit changed();
}

MissedCallController::MessageStart MissedCallController::messageStart(const std::optional<QString>& uid) const
{
    MessageStart start;
    if (!uid) {
        start.content = m_settings ? m_settings->content : AutoMessageContent::empty();
        return start;
    }
    for (const MissedCallMember& m : m_members)
        if (m.uid == *uid)
            start.agentName = m.name;
    const auto it = m_agents.constFind(*uid);
    // An agent without a stored message starts from empty content; a uid missing from the team
    // list leaves the name empty.
    start.content = it != m_agents.constEnd() ? it->content : AutoMessageContent::empty();
    if (it != m_agents.constEnd())
        start.branch = it->branch;
    return start;
}

QCoro::Task<void> MissedCallController::write(QCoro::Task<void> work, QString failureText)
{
    const bool saved = co_await guarded(this, loggedWrite(std::move(work), failureText));
    if (!saved) {
        emit failed(failureText);
        emit changed(); // back to the stored state
    }
    emit writeFinished();
}

QCoro::Task<void> MissedCallController::setEnabled(bool enabled)
{
    if (!m_repository || !m_settings || !m_canEdit)
        co_return;
    // Only switching on needs a valid message; switching off goes through whatever the content.
    if (enabled && !m_settings->content.isValid()) {
        emit failed(QStringLiteral("Configurez d'abord le message à envoyer."));
        emit changed(); // the switch goes back off
        emit writeFinished();
        co_return;
    }
    // A copy in the coroutine's frame, so the repository behind the running write does not vanish
    // with the controller.
    const data::MissedCallRepository repository = *m_repository;
    QCoro::Task<void> work = repository.setEnabled(enabled);
    co_await write(std::move(work), QStringLiteral("La réponse automatique n'a pas pu être modifiée. Réessayez."));
}

QCoro::Task<void> MissedCallController::chooseMode(QString mode)
{
    if (!m_repository || !m_canEdit)
        co_return;
    const data::MissedCallRepository repository = *m_repository;
    QCoro::Task<void> work = repository.setMode(mode);
    co_await write(std::move(work), QStringLiteral("Le mode n'a pas pu être enregistré. Réessayez."));
}

QCoro::Task<void> MissedCallController::saveMessage(std::optional<QString> uid, AutoMessageContent before,
                                                    AutoMessageContent content, AgentBranch branch)
{
    if (!m_repository || !m_settings || !m_canEdit)
        co_return;
    if (!content.isValid()) {
        emit failed(content.isSimple() ? QStringLiteral("Ajoutez un texte ou un média.")
                                       : QStringLiteral("Un message à boutons ou à liste exige un texte et au moins "
                                                        "une option."));
        emit writeFinished();
        co_return;
    }
    // What is needed after the first await is copied beforehand, since the controller may be
    // destroyed while the save runs; self then tells whether it still exists.
    QPointer<MissedCallController> self(this);
    const data::MissedCallRepository repository = *m_repository;
    const auto deleteMedia = m_deleteMedia;
    // A first valid message switches the reply on; one switched off stays off.
    const bool enabled = m_settings->enabled || !m_settings->content.isValid();
    bool refused = false;
    try {
        // An agent's save carries the branch but not the flag above, which serves the default
        // message alone.
        if (uid)
            co_await repository.saveAgent(*uid, content, branch);
        else
            co_await repository.save(content, enabled);
    } catch (const std::exception& e) {
        refused = true;
        zlog(kMissedCallTag, QStringLiteral("enregistrement refusé : ") + QString::fromUtf8(e.what()));
    } catch (...) {
        refused = true;
        zlog(kMissedCallTag, QStringLiteral("enregistrement refusé"));
    }
    if (refused) {
        endIfGone(self);
        emit failed(QStringLiteral("Le message n'a pas pu être enregistré. Réessayez."));
        emit writeFinished();
        co_return;
    }
    // The replaced file is no longer referenced by anything stored, even once the screen is gone.
    if (before.mediaUrl && before.mediaUrl != content.mediaUrl && deleteMedia) {
        // Reached only after a successful save, so a refused one leaves the stored message its
        // file. Going from a.jpg to b.jpg or to no media deletes a.jpg; the same URL kept deletes
        // nothing.
        const std::optional<QString> old = before.mediaUrl;
        co_await deleteMedia(old);
    }
    // From here the object itself is needed for the signals, so this check must stay before them
    // and after the deletion.
    endIfGone(self);
    emit messageSaved();
    emit writeFinished();
}

QCoro::Task<void> MissedCallController::setAgentEnabled(QString uid, bool enabled)
{
    if (!m_repository || !m_canEdit)
        co_return;
    const data::MissedCallRepository repository = *m_repository;
    QCoro::Task<void> work = repository.setAgentEnabled(uid, enabled);
    co_await write(std::move(work), QStringLiteral("Le message de l'agent n'a pas pu être modifié. Réessayez."));
}

// The file goes with what is removed, even once the screen is gone.
QCoro::Task<void> MissedCallController::removeWithMedia(QCoro::Task<void> work, std::optional<QString> media,
                                                        QString failureText)
{
    QPointer<MissedCallController> self(this);
    const auto deleteMedia = m_deleteMedia;
    // Awaited without guarded(), unlike in write(): the deletion of the file has to follow even if
    // the controller is gone. After a failed removal the file is kept, as the stored message may
    // still use it.
    const bool removed = co_await loggedWrite(std::move(work), failureText);
    if (!removed)
        ifAlive(self, [&] { emit failed(failureText); });
    if (removed && media && deleteMedia)
        co_await deleteMedia(media);
    endIfGone(self);
    emit writeFinished();
}

QCoro::Task<void> MissedCallController::removeAgent(QString uid)
{
    if (!m_repository || !m_canEdit)
        co_return;
    // Read before the deletion starts, because the agents' watch may drop the entry while the
    // write runs. A uid not in m_agents gives no media, and the document's deletion is still asked
    // for.
    const std::optional<QString> media =
        m_agents.contains(uid) ? m_agents.value(uid).content.mediaUrl : std::optional<QString>();
    const data::MissedCallRepository repository = *m_repository;
    QCoro::Task<void> work = repository.deleteAgent(uid);
    co_await removeWithMedia(std::move(work), media,
                             QStringLiteral("Le message de l'agent n'a pas pu être retiré. Réessayez."));
}

QCoro::Task<void> MissedCallController::deleteAll()
{
    if (!m_repository || !m_settings || !m_canEdit)
        co_return;
    // Taken now for the same reason: the settings watch may replace m_settings before the write
    // ends.
    const std::optional<QString> media = m_settings->content.mediaUrl;
    const data::MissedCallRepository repository = *m_repository;
    QCoro::Task<void> work = repository.deleteAll();
    co_await removeWithMedia(std::move(work), media,
                             QStringLiteral("La configuration n'a pas pu être supprimée. Réessayez."));
}

} // namespace zerya::automations
