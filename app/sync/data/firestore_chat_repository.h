#pragma once

// The cloud chat repository of one workspace, over
// `tenants/{tenantId}/conversations` and their messages: cloud reads and
// searches, conversation edits, outgoing messages and media uploads. It
// keeps no cache of its own.

#include "common/cloud/conversation_reach.h"
#include "store/cloud_chat_repository.h"

#include <memory>
#include <stdexcept>

namespace zerya::cloud {
class DocumentStore;
class DocumentReference;
class CollectionReference;
class Storage;
} // namespace zerya::cloud

namespace zerya::data {

class Transferts;

// A send that could not be prepared (the file to send cannot be read); the
// message is French.
class ChatRepositoryException : public std::runtime_error {
public:
    explicit ChatRepositoryException(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

class FirestoreChatRepository final : public CloudChatRepository {
public:
    // Where a shared position's map link points; "?q=lat,lng" follows.
    static QString defaultMapSearchUrl();

    // The agent name is trimmed; blank gives "Vous". Documents and storage
    // are those of the process's cloud connection.
    FirestoreChatRepository(QString tenantId, QString agentName);
    // `uploads`: the session's registry of uploads in progress; none: one of its own.
    FirestoreChatRepository(QString tenantId, QString agentName, std::shared_ptr<cloud::DocumentStore> documents,
                            std::shared_ptr<cloud::Storage> storage, std::shared_ptr<Transferts> uploads = {});
    ~FirestoreChatRepository() override;

    const QString& tenantId() const { return m_tenantId; }
    const QString& agentName() const { return m_agentName; }
    const QString& mapSearchUrl() const { return m_mapSearchUrl; }
    void setMapSearchUrl(const QString& url) { m_mapSearchUrl = url; }
    // The conversations its lists and searches read; the whole workspace by default.
    void setReach(cloud::ConversationReach reach) { m_reach = std::move(reach); }
    const cloud::ConversationReach& reach() const { return m_reach; }
    Transferts& uploads() const { return *m_uploads; }

    // Media --------------------------------------------------------------------
    // Writes the message "queued" with the conversation's preview, notes the
    // upload as pending and starts it; returns once it has started. `fileName`
    // is the name shown for a document (none for photos, videos, voice notes).
    QCoro::Task<void> sendMediaFile(QString conversationId, std::optional<qint64> durationMs,
                                    std::optional<QString> fileName, QString filePath, QString mimeType,
                                    models::MessageType type) override;
    QCoro::Task<void> sendMediaUrl(QString conversationId, std::optional<QString> caption,
                                   std::optional<QString> fileName, QString mediaUrl, std::optional<QString> mimeType,
                                   models::MessageType type) override;
    // Restarts up to `max` uploads noted as pending; how many it restarted.
    QCoro::Task<int> reprendreMediasEnAttente(int max) override;
    // Cancels the upload, deletes the local copy, the note and the message.
    QCoro::Task<void> annulerEnvoi(QString conversationId, QString messageId) override;

    // Other sends ----------------------------------------------------------------
    // A new message id, the device's time, then sendTextAs.
    QCoro::Task<void> sendText(QString conversationId, QString text, std::optional<QString> replyToWamid = {},
                               std::optional<QString> replyToText = {}, std::optional<bool> replyToFromMe = {});
    QCoro::Task<bool> messageOnServer(QString conversationId, QString messageId) override;
    QCoro::Task<void> sendTextAs(QString conversationId, QString messageId, QString text, QDateTime clientAt,
                                 std::optional<bool> replyToFromMe, std::optional<QString> replyToText,
                                 std::optional<QString> replyToWamid) override;
    QCoro::Task<void> sendTemplate(QString conversationId, QStringList buttons, QString footer, QString header,
                                   QStringList params, QString renderedText, QString lang,
                                   QString templateName) override;
    // Kind "list" gives a list message, any other a button message; a header
    // with media is added to a button message only.
    QCoro::Task<void> sendInteractiveWithHeader(QString conversationId, QString body, QString kind,
                                                QString buttonLabel, QList<InteractiveOption> options,
                                                std::optional<models::AutoMessageContent> header);
    // The header here is a media address; its type is told by its file name.
    QCoro::Task<void> sendInteractive(QString conversationId, QString body, QString kind, QString buttonLabel,
                                      QList<InteractiveOption> options, std::optional<QString> header) override;
    QCoro::Task<void> sendContacts(QString conversationId, QList<models::FicheContact> cards) override;
    QCoro::Task<void> sendAutoContent(QString conversationId, models::AutoMessageContent content) override;
    QCoro::Task<void> sendLocation(QString conversationId, QString address, QString name, double latitude,
                                   double longitude) override;
    QCoro::Task<void> resendMessage(QString conversationId, models::Message message) override;

    // Reads ------------------------------------------------------------------------
    Stream<models::ChipCounts> watchCounters() override;
    QCoro::Task<QList<models::Conversation>> searchConversations(QString query, int limit) override;
    QCoro::Task<QList<models::Conversation>> listContacts(QString query, int limit) override;
    QCoro::Task<QList<models::Conversation>> listContactsPage(std::optional<QString> afterNameLower,
                                                              int limit) override;

    // Conversation edits and lifecycle -------------------------------------------
    QCoro::Task<void> markRead(QString conversationId) override;
    QCoro::Task<void> markUnread(QString conversationId) override;
    QCoro::Task<void> renameContact(QString conversationId, QString name) override;
    QCoro::Task<void> updateBusiness(QString conversationId, models::ClientDetails details) override;
    QCoro::Task<void> updateCity(QString conversationId, std::optional<QString> city) override;
    QCoro::Task<void> setWorker(QString conversationId, bool worker) override;
    QCoro::Task<void> setStage(QString conversationId, std::optional<QString> stage, std::optional<QString> lostReason,
                               std::optional<QString> note) override;
    QCoro::Task<void> setBlocked(QString conversationId, bool blocked) override;
    QCoro::Task<std::optional<QString>> migratePhone(QString conversationId, models::ClientDetails details,
                                                     std::optional<QString> contactName) override;
    // The cloud function first; the application deletes the documents itself
    // only when the function could not be reached.
    QCoro::Task<void> deleteConversation(QString conversationId) override;

private:
    // Throws FirestoreException "unavailable" when no cloud connection is open.
    std::shared_ptr<cloud::DocumentStore> documents() const;
    std::shared_ptr<cloud::Storage> storage() const;
    // Throw FirestoreException "invalid-argument" for an identifier that is
    // empty or holds '/', before anything is written.
    cloud::DocumentReference conversationRef(const QString& conversationId) const;
    cloud::CollectionReference messagesOf(const QString& conversationId) const;
    cloud::DocumentReference messageRef(const QString& conversationId, const QString& messageId) const;
    QVariantMap commonKeys(const QString& conversationId, const QString& type, const QString& text,
                           const QString& status) const;
    QCoro::Task<void> addMessage(QString conversationId, QVariantMap data);
    QCoro::Task<void> mergeConversation(QString conversationId, QVariantMap fields);
    QCoro::Task<QList<models::Conversation>> fichesParIds(QStringList ids);
    QCoro::Task<QList<models::Conversation>> searchByPrefix(QString query, int limit);
    QCoro::Task<void> propagateCompanyInfo(QString conversationId, models::ClientDetails details);
    QCoro::Task<void> deleteConversationLocalement(QString conversationId);
    QCoro::Task<void> callFunction(QString name, QVariantMap payload);

    QString m_tenantId;
    QString m_agentName;
    cloud::ConversationReach m_reach;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    std::shared_ptr<cloud::Storage> m_storage;
    std::shared_ptr<Transferts> m_uploads;
    QString m_mapSearchUrl;
};

} // namespace zerya::data
