#pragma once

// The missed-call reply screen's flows: the settings and the agents'
// messages, live, and the workspace's members; the writes behind each
// control (the switch, the mode, an agent's switch and removal, the whole
// configuration deleted) and the message its sheet confirms, with the
// stored file it replaced or carried away. Only an administrator writes.
// The screen asks the user, then calls it with the answer, and redraws on
// changed(); each write ends with writeFinished(), a refusal told first.

#include "automations/data/missed_call_repository.h"
#include "automations/models/missed_call.h"
#include "base/subscription.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::automations {

struct MissedCallMember {
    QString name;
    QString uid;
};

class MissedCallController : public QObject {
    Q_OBJECT
public:
    // Deletes a stored file by its address.
    using DeleteMedia = std::function<QCoro::Task<void>(std::optional<QString> url)>;

    // What the message sheet opens with.
    struct MessageStart {
        QString agentName;                  // empty for the default message
        models::AutoMessageContent content; // as stored; empty for an agent without one
        models::AgentBranch branch;
    };

    // `tenantId` empty: no workspace, nothing is read nor written;
    // `documents` null: the process's cloud connection.
    MissedCallController(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents, bool canEdit,
                         DeleteMedia deleteMedia, QObject* parent = nullptr);
    ~MissedCallController() override;

    // Follows the settings and the agents, reads the members; call once the
    // signals are connected.
    void start();

    bool hasWorkspace() const { return m_repository.has_value(); }
    bool canEdit() const { return m_canEdit; }
    // Empty when they could not be read.
    const QList<MissedCallMember>& members() const { return m_members; }
    bool membersLoaded() const { return m_membersLoaded; }
    // None until first read.
    const std::optional<models::MissedCallSettings>& settings() const { return m_settings; }
    const QMap<QString, models::MissedCallAgent>& agents() const { return m_agents; }
    bool agentsLoaded() const { return m_agentsLoaded; }
    // The default message (no uid) or that member's.
    MessageStart messageStart(const std::optional<QString>& uid) const;

    // Refused while the default message is not valid.
    QCoro::Task<void> setEnabled(bool enabled);
    QCoro::Task<void> chooseMode(QString mode);
    // The sheet's answer over `before`, what it opened with: the default
    // message (no uid) or that member's with their branch. An invalid one
    // writes nothing; a first valid default message switches the reply on.
    QCoro::Task<void> saveMessage(std::optional<QString> uid, models::AutoMessageContent before,
                                  models::AutoMessageContent content, models::AgentBranch branch);
    QCoro::Task<void> setAgentEnabled(QString uid, bool enabled);
    QCoro::Task<void> removeAgent(QString uid);
    QCoro::Task<void> deleteAll();

signals:
    // What is shown moved, or a refused change goes back to what is stored.
    void changed();
    // A change refused, with the text to show.
    void failed(const QString& text);
    void messageSaved();
    // A write ended, done or not.
    void writeFinished();

private:
    QCoro::Task<void> loadMembers();
    QCoro::Task<void> write(QCoro::Task<void> work, QString failureText);
    QCoro::Task<void> removeWithMedia(QCoro::Task<void> work, std::optional<QString> media, QString failureText);

    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    bool m_canEdit = false;
    DeleteMedia m_deleteMedia;
    std::optional<data::MissedCallRepository> m_repository;
    QList<MissedCallMember> m_members;
    bool m_membersLoaded = false;
    std::optional<models::MissedCallSettings> m_settings;
    QMap<QString, models::MissedCallAgent> m_agents;
    bool m_agentsLoaded = false;
    Subscription m_settingsSub;
    Subscription m_agentsSub;
};

} // namespace zerya::automations
