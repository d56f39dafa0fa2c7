#pragma once

// How the staff of a workspace work together on conversations: the team
// lists, assignment, handling status, AI mute, bulk changes and internal
// notes. Every change to a conversation is shown at once through its local
// row (marked as changed locally), then written to the cloud document; the
// next cloud snapshot of that conversation replaces the local row.

#include "base/stream.h"
#include "common/models/internal_note.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::db {
class AppDatabase;
}

namespace zerya::data {

struct TeamMember {
    QString name;
    QString uid;
    bool operator==(const TeamMember&) const = default;
};

struct TeamAgent {
    QString civility; // trimmed, lower case
    QString displayName;
    QString label; // "M. " / "Mme " prefix, then the display name
    QString uid;
    bool operator==(const TeamAgent&) const = default;
};

class CollaborationRepository {
public:
    // Conversations per cloud write batch.
    static constexpr int kBatchSize = 400;

    // `local`: the local database; none means the sync coordinator's, opened
    // on first use.
    CollaborationRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                            std::shared_ptr<db::AppDatabase> local = nullptr);

    // The workspace's profiles, sorted by name (lower case).
    QCoro::Task<QList<TeamMember>> teamMembers() const;
    // The same profiles as agents with their civility, sorted by label.
    QCoro::Task<QList<TeamAgent>> teamAgents() const;

    // Without uid and name the conversation is unassigned. With a uid the
    // server is asked to notify that member; the notice never fails this.
    QCoro::Task<void> assign(QString conversationId, std::optional<QString> uid = std::nullopt,
                             std::optional<QString> name = std::nullopt) const;
    QCoro::Task<void> bulkAssign(QStringList conversationIds, std::optional<QString> uid = std::nullopt,
                                 std::optional<QString> name = std::nullopt) const;
    // "open", "pending" or "resolved"; any text is written as given.
    QCoro::Task<void> setStatus(QString conversationId, QString status) const;
    QCoro::Task<void> bulkStatus(QStringList conversationIds, QString status) const;
    // A missing or empty stage takes the conversations out of the pipeline.
    QCoro::Task<void> bulkStage(QStringList conversationIds, std::optional<QString> stage,
                                std::optional<QString> lostReason = std::nullopt,
                                std::optional<QString> note = std::nullopt) const;
    QCoro::Task<void> setAiMuted(QString conversationId, bool muted) const;

    // Newest first, again on each change.
    Stream<QList<models::InternalNote>> watchNotes(const QString& conversationId) const;
    QCoro::Task<void> addNote(QString conversationId, QString text, QString authorUid, QString authorName) const;
    // Only the note's author or an administrator may delete it; anyone else
    // gets a UserFacingError and the note stays.
    QCoro::Task<void> deleteNote(QString conversationId, QString noteId, QString callerUid,
                                 bool callerIsAdmin) const;

    struct State;

private:
    // Shared with running operations, so the repository may go meanwhile.
    std::shared_ptr<const State> m_state;
};

} // namespace zerya::data
