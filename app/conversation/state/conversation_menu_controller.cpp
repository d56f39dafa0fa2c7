/*
 * Carries out the conversation menu's choices against the cloud repositories and the inbox
 * controller, and reports each outcome as a short French notice. It works on the copy of the
 * conversation it was given at construction and does not update that copy after a write. Most
 * actions copy what they need into the coroutine before the first await, then touch only those
 * copies, because the controller may be destroyed while a write is out. Loading the team comes
 * before assigning, since the assignee's name is looked up in the loaded list.
 */
#include "conversation/state/conversation_menu_controller.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "inbox/data/contact_repository.h"
#include "inbox/data/follow_up_repository.h"
#include "inbox/state/chat_controller.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_services.h"
#include "users/data/report_repository.h"

#include <QStringList>

#include <utility>

namespace zerya::conversation {

namespace {

using Tell = std::function<void(const MenuNotice&)>;

// The three helpers fix the kind of notice; a duration of 0 leaves the length to the message bar.
// Success notices cannot be made closable.
MenuNotice info(QString text, int ms = 0, bool closable = false)
{
    return {std::move(text), MenuNotice::Kind::Info, ms, closable};
}

MenuNotice success(QString text, int ms = 0)
{
    return {std::move(text), MenuNotice::Kind::Success, ms, false};
}

MenuNotice failure(QString text, int ms = 0, bool closable = false)
{
    return {std::move(text), MenuNotice::Kind::Failure, ms, closable};
}

// The repository lives as long as its read, which may outlast the controller.
QCoro::Task<QList<data::TeamMember>> readTeam(std::shared_ptr<const data::CollaborationRepository> repository)
{
    co_return co_await repository->teamMembers();
}

} // namespace

ConversationMenuController::ConversationMenuController(Deps deps, models::Conversation conversation,
                                                       QObject* parent)
    : QObject(parent), m_deps(std::move(deps)), m_conversation(std::move(conversation))
{
}

ConversationMenuController::~ConversationMenuController() = default;

QString ConversationMenuController::tenantId() const
{
    // An empty string stands for nobody signed in, and callers test for that instead of for a
    // missing user.
    return m_deps.user ? m_deps.user->tenantId : QString();
}

data::CollaborationRepository ConversationMenuController::collaborationRepository() const
{
    // The sources are tried in order: the injected factory, then the injected store, then the
    // process's store if a cloud app exists. Without any of them the repository is built over a
    // null store.
    if (m_deps.collaboration)
        return m_deps.collaboration(tenantId());
    std::shared_ptr<cloud::DocumentStore> store = m_deps.documents;
    if (!store && cloud::hasCloudApp())
        store = cloud::cloudServices().documents;
    return data::CollaborationRepository(tenantId(), store);
}

std::shared_ptr<data::CollaborationRepository> ConversationMenuController::notesRepository() const
{
    if (!m_deps.collaboration || !m_deps.user)
        return nullptr;
    // The factory returns a repository by value; it is moved to shared ownership so that the sheet
    // can keep it beyond this controller.
    return std::make_shared<data::CollaborationRepository>(m_deps.collaboration(m_deps.user->tenantId));
}

data::ContactRepository ConversationMenuController::contacts() const
{
    return data::ContactRepository(m_deps.functions);
}

QCoro::Task<void> ConversationMenuController::toggleAiMute()
{
    // The target is the opposite of the state in the stored copy: a conversation not muted there
    // gives true, so the AI goes silent.
    const bool muted = !m_conversation.aiMuted;
    const Tell tell = m_deps.tell;
    if (!tenantId().isEmpty()) {
        // Repository and id are locals because the write may outlast this controller, and its
        // members with it.
        const data::CollaborationRepository repository = collaborationRepository();
        const QString id = m_conversation.conversationId;
        try {
            co_await repository.setAiMuted(id, muted);
        } catch (...) {
            // The failure notice ends the action here, so the confirmation below is not told after
            // a refused write.
            tell(failure(QStringLiteral("Changement impossible : ") + failureText(std::current_exception())));
            co_return;
        }
    }
    tell(info(muted ? QStringLiteral("L'IA ne répondra plus à ce client. Elle reprendra quand vous le lui rendrez.")
                    : QStringLiteral("L'IA répond de nouveau à ce client.")));
}

QCoro::Task<void> ConversationMenuController::markUnread(std::function<void()> back)
{
    // `back` may close the screen.
    const Tell tell = m_deps.tell;
    if (state::ChatController* chat = m_deps.chat) {
        const QStringList ids{m_conversation.conversationId};
        // The write is created before back() runs, while the inbox controller is certainly at
        // hand. A QCoro task starts at once, so the marking is already under way when the screen
        // closes.
        QCoro::Task<void> marking = chat->markUnread(ids);
        if (back)
            back();
        // From back() onwards only locals are used: the callback may have destroyed this
        // controller, which is why tell was copied first.
        tell(info(QStringLiteral("Marquée comme non lue."), 2000));
        // Awaited last, so the user is not kept waiting. An error from the write passes to whoever
        // awaits this action, after the notice was shown.
        co_await std::move(marking);
        co_return;
    }
    if (back)
        back();
    tell(info(QStringLiteral("Marquée comme non lue."), 2000));
}

QCoro::Task<QList<data::TeamMember>> ConversationMenuController::loadTeam()
{
    // A fresh repository for each load, kept in the member so that a following assign() writes
    // through the one that read the team.
    m_teamRepository = std::make_shared<const data::CollaborationRepository>(collaborationRepository());
    QCoro::Task<QList<data::TeamMember>> reading = readTeam(m_teamRepository);
    // The await is bound to this controller because the next line writes a member, unlike the
    // actions that finish on their own copies.
    const QList<data::TeamMember> team = co_await guarded(this, std::move(reading));
    m_team = team;
    co_return team;
}

QCoro::Task<void> ConversationMenuController::assign(std::optional<QString> uid)
{
    // The local shared pointer keeps the repository alive through the write. Without an earlier
    // loadTeam() a new one is made, and the team list is still empty.
    const std::shared_ptr<const data::CollaborationRepository> repository =
        m_teamRepository ? m_teamRepository
                         : std::make_shared<const data::CollaborationRepository>(collaborationRepository());
    const Tell tell = m_deps.tell;
    const QString id = m_conversation.conversationId;
    // No uid means removing the assignment, which is written by leaving out the member and the
    // name.
    if (!uid) {
        co_await repository->assign(id);
        tell(info(QStringLiteral("Assignation retirée."), 4000));
        co_return;
    }
    // The name is copied out of the team list before the await, because it is needed again for the
    // notice once the write is done.
    QString name;
    for (const data::TeamMember& m : m_team)
        if (m.uid == *uid)
            name = m.name;
    // There is no catch here: a failed write skips the notice and reaches the awaiting caller.
    co_await repository->assign(id, *uid, name);
    tell(info(QStringLiteral("Assignée à ") + name + QStringLiteral(".")));
}

QCoro::Task<void> ConversationMenuController::refreshDosra()
{
    // Trimmed first, so an identifier made only of spaces counts as absent and the action ends
    // without a notice.
    const QString idm = m_conversation.business.idmClient.trimmed();
    if (idm.isEmpty())
        co_return;
    const Tell tell = m_deps.tell;
    // Told before the read because it goes over the network; the result replaces this message with
    // one of its own.
    tell(info(QStringLiteral("Lecture des infos Dosra…"), 2000));
    const data::ContactRepository repository = contacts();
    try {
        const data::RefreshResult result = co_await repository.refreshDosraInfo(idm);
        // A count of 0 means that nothing was changed, which is told as plain information; 1 or
        // more is a success.
        if (result.updated < 1)
            tell(info(QStringLiteral("La fiche était déjà à jour."), 3000));
        else
            tell(success(QStringLiteral("Fiche actualisée depuis Dosra."), 3000));
    } catch (...) {
        // Kept for six seconds and closable, since the error text can be longer than the usual
        // confirmations.
        tell(failure(failureText(std::current_exception()), 6000, true));
    }
}

QCoro::Task<void> ConversationMenuController::setStatus(QString status, QString label)
{
    const Tell tell = m_deps.tell;
    const data::CollaborationRepository repository = collaborationRepository();
    const QString id = m_conversation.conversationId;
    try {
        co_await repository.setStatus(id, status);
        // Only the label is shown, while the status value is what gets written; the caller must
        // pass a matching pair.
        tell(info(QStringLiteral("Statut : ") + label + QStringLiteral(" ✅"), 2000));
    } catch (...) {
        tell(failure(QStringLiteral("Changement de statut impossible : ") + failureText(std::current_exception())));
    }
}

QCoro::Task<void> ConversationMenuController::followUp(QString key)
{
    if (!m_deps.user)
        co_return;
    const Tell tell = m_deps.tell;
    // Takes the injected store as it is, without the fallback that collaborationRepository()
    // applies.
    const data::FollowUpRepository repository(m_deps.user->tenantId, m_deps.documents);
    // The whole conversation is copied because markDone() takes it entire, where the other three
    // writes need only its id.
    const models::Conversation conversation = m_conversation;
    const QString id = conversation.conversationId;
    // An unknown key matches no branch, so nothing is written and nothing is told.
    if (key == QStringLiteral("followup_start")) {
        co_await repository.start(id);
        tell(info(QStringLiteral("Relance programmée (J+1) 🔔")));
    } else if (key == QStringLiteral("followup_done")) {
        co_await repository.markDone(conversation);
        tell(info(QStringLiteral("Relance suivante programmée ✅")));
    } else if (key == QStringLiteral("followup_snooze")) {
        co_await repository.snooze(id);
        tell(info(QStringLiteral("Relance reportée à demain ⏰")));
    } else if (key == QStringLiteral("followup_stop")) {
        co_await repository.stop(id);
        tell(info(QStringLiteral("Relances arrêtées.")));
    }
}

QCoro::Task<void> ConversationMenuController::setStage(std::optional<QString> stage, bool won,
                                                       std::optional<QString> lostReason,
                                                       std::optional<QString> note)
{
    if (!m_deps.chat)
        co_return;
    state::ChatController* chat = m_deps.chat;
    const Tell tell = m_deps.tell;
    // Copied before the stage is moved into the call below; reading it afterwards for the notice
    // would find a moved-from value.
    const QString shown = stage.value_or(QString());
    try {
        co_await chat->setStage(m_conversation.conversationId, std::move(stage), won, std::move(lostReason),
                                std::move(note));
        tell(info(QStringLiteral("Étape enregistrée : ") + shown + QStringLiteral(" ✅"), 2000));
    } catch (...) {
        tell(failure(QStringLiteral("Étape non enregistrée : ") + failureText(std::current_exception())));
    }
}

QCoro::Task<void> ConversationMenuController::report(QString motif, QString note, bool block)
{
    // A report belongs to a workspace, so with nobody signed in the action ends before anything is
    // sent.
    const QString tenant = tenantId();
    if (tenant.isEmpty())
        co_return;
    const Tell tell = m_deps.tell;
    // Blocked only while the inbox is open.
    const QPointer<state::ChatController> inbox = m_deps.chat;
    // Conversation, user and store are copied for the same reason as tell: two writes follow, and
    // the controller may be gone before the second.
    const models::Conversation conversation = m_conversation;
    const std::optional<models::AppUser> user = m_deps.user;
    const std::shared_ptr<cloud::DocumentStore> documents = m_deps.documents;
    try {
        const data::ReportRepository reports(tenant, user, documents);
        // The report goes first: if it throws, the block below is not attempted.
        co_await reports.signaler(conversation.conversationId, conversation.contactName, motif, note);
        tell(info(QStringLiteral("Signalement transmis à votre administrateur ✅"), 3000));
        // Skipped for a contact already blocked in the copy, so the user gets only the report's
        // notice.
        if (block && !conversation.blocked) {
            // The weak pointer is tested after the report's await, since the inbox may have closed
            // while the report was being written.
            if (!inbox)
                throw UserFacingError(QStringLiteral("la boîte de réception n'est plus ouverte"));
            co_await inbox->setBlocked(conversation.conversationId, true);
            tell(info(QStringLiteral("Contact bloqué 🚫"), 2000));
        }
    } catch (...) {
        tell(failure(QStringLiteral("Signalement non transmis : ") + failureText(std::current_exception())));
    }
}

} // namespace zerya::conversation
