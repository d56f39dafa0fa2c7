#pragma once

// What the conversation menu's entries read and write: the AI's voice, the
// unread mark, the team to assign to and the assignment, the Dosra refresh,
// the status, the follow-ups, the stage and the report of the contact. The
// menu asks the user (sheets, pickers), then calls this. It makes one per
// chosen entry, for as long as the entry's flow: a write and its message go
// on once the screen is gone (a conversation closed meanwhile), told through
// `tell`, which reaches the window then.

#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "common/models/conversation.h"
#include "sync/data/collaboration_repository.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {
class ContactRepository;
}

namespace zerya::state {
class ChatController;
}

namespace zerya::conversation {

// An outcome as the menu tells it.
struct MenuNotice {
    enum class Kind { Info, Success, Failure };
    QString text;
    Kind kind = Kind::Info;
    int durationMs = 0; // 0: the message bar's usual length
    bool closable = false;
    bool operator==(const MenuNotice&) const = default;
};

class ConversationMenuController : public QObject {
    Q_OBJECT
public:
    using CollaborationFactory = std::function<data::CollaborationRepository(const QString& tenantId)>;

    struct Deps {
        QPointer<state::ChatController> chat;
        std::optional<models::AppUser> user; // as the entry was chosen; none: nobody signed in
        // The client of the cloud functions (default: the process's).
        data::CallableClient functions;
        // Null: the process's cloud connection.
        std::shared_ptr<cloud::DocumentStore> documents;
        // None: the workspace's repository over `documents`.
        CollaborationFactory collaboration;
        std::function<void(const MenuNotice&)> tell;
    };

    ConversationMenuController(Deps deps, models::Conversation conversation, QObject* parent = nullptr);
    ~ConversationMenuController() override;

    const models::Conversation& conversation() const { return m_conversation; }
    // The user's workspace, empty when nobody is signed in.
    QString tenantId() const;

    // What the sheets that write themselves are handed: the notes sheet's
    // repository (null without a factory: the sheet's own), the contacts'
    // for a deletion.
    std::shared_ptr<data::CollaborationRepository> notesRepository() const;
    data::ContactRepository contacts() const;

    // Written only in a workspace; told once written.
    QCoro::Task<void> toggleAiMute();
    // `back` (none: stay) runs and the mark is told before the inbox
    // controller's write, which may outlast the screen `back` leaves.
    QCoro::Task<void> markUnread(std::function<void()> back);
    // The members to assign to, kept for assign().
    QCoro::Task<QList<data::TeamMember>> loadTeam();
    // To a member of the team loaded last; none: nobody.
    QCoro::Task<void> assign(std::optional<QString> uid);
    QCoro::Task<void> refreshDosra();
    // `label`: the status as the user chose it.
    QCoro::Task<void> setStatus(QString status, QString label);
    // "followup_start", "followup_done", "followup_snooze" or "followup_stop";
    // a failed write reaches the caller.
    QCoro::Task<void> followUp(QString key);
    QCoro::Task<void> setStage(std::optional<QString> stage, bool won, std::optional<QString> lostReason,
                               std::optional<QString> note);
    // The report to the administrator, then the block when asked for a
    // contact not blocked yet.
    QCoro::Task<void> report(QString motif, QString note, bool block);

private:
    data::CollaborationRepository collaborationRepository() const;

    Deps m_deps;
    models::Conversation m_conversation;
    // The team's read and the assignment go through the same repository.
    std::shared_ptr<const data::CollaborationRepository> m_teamRepository;
    QList<data::TeamMember> m_team;
};

} // namespace zerya::conversation
