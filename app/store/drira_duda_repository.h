#pragma once

// The local-first chat repository of one workspace: every list, conversation
// and message comes from live queries of the local store; a change made on
// this device is written to the local rows at once and queued in the outbox
// for the drain; what needs the network by nature goes to the cloud
// repository.

#include "base/stream.h"
#include "store/daos/conversation_dao.h"
#include "store/cloud_chat_repository.h"

#include <QDateTime>

#include <functional>
#include <memory>

namespace zerya::db {
class AppDatabase;
}

namespace zerya::data {

// The sync coordinator's services the repository calls.
struct ChatSyncHooks {
    // Starts (or widens) the cloud watch of a conversation's messages.
    std::function<void(const QString& conversationId, int limit)> watchConversationMessages;
    // Wakes the outbox drain; does not wait for it.
    std::function<void()> pokeOutbox;
    // Brings older conversations from the cloud into the local store.
    std::function<QCoro::Task<int>(QDateTime before, int count, std::optional<QStringList> tokens)>
        fetchOlderConversations;
    // The start-up trace's mark (step, detail); optional.
    std::function<void(const QString& step, const QString& detail)> traceMark;
};

class DriraDudaRepository : public std::enable_shared_from_this<DriraDudaRepository> {
public:
    DriraDudaRepository(QString tenantId, std::shared_ptr<db::AppDatabase> db,
                        std::shared_ptr<CloudChatRepository> cloud, QString agentName, ChatSyncHooks hooks);

    const QString& tenantId() const { return m_tenantId; }
    const QString& agentName() const { return m_agentName; }

    // Watches
    Stream<QList<models::Conversation>> watchConversations(int limit);
    Stream<QList<models::Conversation>> watchFiltered(std::optional<QString> assignedTo, std::optional<QString> city,
                                                      int limit, std::optional<QString> stage,
                                                      std::optional<QString> status, bool unreadOnly);
    Stream<std::optional<models::Conversation>> watchConversation(QString conversationId);
    // Oldest first; starts the cloud watch of the conversation's messages.
    Stream<QList<models::Message>> watchMessages(QString conversationId, int limit);
    Stream<QList<models::Conversation>> watchBlocked();
    // The cloud's live inbox counters, unchanged.
    Stream<models::ChipCounts> watchCounters();
    // The numbers of a counters document the counters sync copied into the
    // local store (a user's own: their "mine" counts); none while absent.
    Stream<std::optional<QMap<QString, qint64>>> watchLocalCounters(QString docId);

    // Reads
    QCoro::Task<QList<models::Conversation>> fetchOlder(QDateTime before);
    QCoro::Task<QList<models::Conversation>> searchConversations(QString query, int limit = 30);
    QCoro::Task<qint64> countConversations(std::optional<QString> assignedTo, std::optional<QString> city,
                                           std::optional<QString> stage, std::optional<QString> status,
                                           bool unreadOnly = false);
    // Every chip count at once; `assignee` gives "mine".
    QCoro::Task<db::OpenConversationCounts> countChips(QString assignee);
    QCoro::Task<QList<models::Conversation>> listContacts(QString query, int limit = 50);
    QCoro::Task<QList<models::Conversation>> listContactsPage(std::optional<QString> afterNameLower);

    // Local-first writes: the local rows and the outbox row in one
    // transaction, then the drain is woken.
    QCoro::Task<void> sendText(QString conversationId, QString text, std::optional<QString> replyToWamid = {},
                               std::optional<QString> replyToText = {}, std::optional<bool> replyToFromMe = {});
    QCoro::Task<void> markRead(QString conversationId);
    QCoro::Task<void> markUnread(QString conversationId);
    QCoro::Task<void> setStage(QString conversationId, std::optional<QString> stage, std::optional<QString> lostReason,
                               std::optional<QString> note);
    QCoro::Task<void> setWorker(QString conversationId, bool worker);
    QCoro::Task<void> updateCity(QString conversationId, std::optional<QString> city);
    QCoro::Task<void> updateBusiness(QString conversationId, models::ClientDetails details);
    QCoro::Task<void> renameContact(QString conversationId, QString name);
    QCoro::Task<void> setBlocked(QString conversationId, bool blocked);
    QCoro::Task<void> resendMessage(QString conversationId, models::Message message);

    // Handed to the cloud repository.
    QCoro::Task<void> sendMediaFile(QString conversationId, std::optional<qint64> durationMs,
                                    std::optional<QString> caption, QString filePath, QString mimeType,
                                    models::MessageType type);
    QCoro::Task<void> sendMediaUrl(QString conversationId, std::optional<QString> caption, std::optional<QString> text,
                                   QString mediaUrl, std::optional<QString> mimeType, models::MessageType type);
    QCoro::Task<void> sendTemplate(QString conversationId, QStringList buttons, QString footer, QString header,
                                   QStringList params, QString renderedText, QString lang, QString templateName);
    QCoro::Task<void> sendInteractive(QString conversationId, QString body, QString kind, QString buttonLabel,
                                      QList<InteractiveOption> options);
    QCoro::Task<void> sendContacts(QString conversationId, QList<models::FicheContact> cards);
    QCoro::Task<void> sendAutoContent(QString conversationId, models::AutoMessageContent content);
    QCoro::Task<void> sendLocation(QString conversationId, QString address, QString name, double latitude,
                                   double longitude);
    QCoro::Task<void> annulerEnvoi(QString conversationId, QString messageId);
    QCoro::Task<int> reprendreMediasEnAttente();
    QCoro::Task<std::optional<QString>> migratePhone(QString conversationId, models::ClientDetails details,
                                                     std::optional<QString> contactName);
    // The cloud first; the local rows only once it succeeded.
    QCoro::Task<void> deleteConversation(QString conversationId);

private:
    // The conversation's local change, marked dirty, and one
    // outbox row, in one transaction; then the drain is woken.
    QCoro::Task<void> writeLocalFirst(QString conversationId, db::ConversationsCompanion change,
                                      QString kind, QVariantMap payload);
    // The same with the row's UPDATE statement given.
    QCoro::Task<void> writeLocalFirst(QString conversationId, QPair<QString, QVariantList> update, QString kind,
                                      QVariantMap payload);

    QString m_tenantId;
    // Held by a running operation: its owner may let go of the repository
    // meanwhile (sign-out). None when the repository is not shared-owned.
    std::shared_ptr<DriraDudaRepository> keepAlive() { return weak_from_this().lock(); }

    std::shared_ptr<db::AppDatabase> m_db;
    std::shared_ptr<CloudChatRepository> m_cloud;
    QString m_agentName;
    ChatSyncHooks m_hooks;
};

} // namespace zerya::data
