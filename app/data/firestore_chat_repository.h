/*
 * Declares the chat repository for one workspace and one agent name, both held as members for the
 * life of the object. Most methods override the interface of CloudChatRepository and return a
 * QCoro task, which the caller awaits to learn that the work ended or to get its result. Counters
 * come as a stream instead, and a controller is kept among the members for them.
 */
#pragma once

// The cloud chat repository of one workspace, over
// `tenants/{tenantId}/conversations` and their messages.

#include "data/cloud_chat_repository.h"

namespace zerya::data {

// Every override takes its arguments by value. Keep this when adding one: a coroutine given a
// reference may resume after the caller's variable is gone.
class FirestoreChatRepository final : public CloudChatRepository {
public:
    // The agent name is trimmed; blank gives "Vous".
    FirestoreChatRepository(QString tenantId, QString agentName);

    // Returns a reference into this object, so copy it for work that may outlive the repository.
    const QString& tenantId() const { return m_tenantId; }
    const QString& agentName() const { return m_agentName; }

    // An empty optional is distinct from a duration of 0 or an empty caption. The path and the
    // MIME type are both plain strings, so swapping them still compiles.
    QCoro::Task<void> sendMediaFile(QString conversationId, std::optional<qint64> durationMs,
                                    std::optional<QString> caption, QString filePath, QString mimeType,
                                    models::MessageType type) override;
    QCoro::Task<void> sendMediaUrl(QString conversationId, std::optional<QString> caption, std::optional<QString> text,
                                   QString mediaUrl, std::optional<QString> mimeType, models::MessageType type) override;
    // Six of the arguments are plain strings and two are string lists, so the compiler catches no
    // swap; check the order at each call.
    QCoro::Task<void> sendTemplate(QString conversationId, QStringList buttons, QString footer, QString header,
                                   QStringList params, QString renderedText, QString lang,
                                   QString templateName) override;
    QCoro::Task<void> sendInteractive(QString conversationId, QString body, QString kind, QString buttonLabel,
                                      QList<InteractiveOption> options, std::optional<QString> header) override;
    QCoro::Task<void> sendContacts(QString conversationId, QList<models::FicheContact> cards) override;
    QCoro::Task<void> sendAutoContent(QString conversationId, models::AutoMessageContent content) override;
    // Address comes before name and latitude before longitude; each pair shares one type.
    QCoro::Task<void> sendLocation(QString conversationId, QString address, QString name, double latitude,
                                   double longitude) override;
    Stream<models::ChipCounts> watchCounters() override;
    QCoro::Task<void> annulerEnvoi(QString conversationId, QString messageId) override;
    QCoro::Task<int> reprendreMediasEnAttente(int max) override;
    QCoro::Task<std::optional<QString>> migratePhone(QString conversationId, models::ClientDetails details,
                                                     std::optional<QString> contactName) override;
    QCoro::Task<void> deleteConversation(QString conversationId) override;
    QCoro::Task<void> resendMessage(QString conversationId, models::Message message) override;
    QCoro::Task<QList<models::Conversation>> searchConversations(QString query, int limit) override;
    QCoro::Task<QList<models::Conversation>> listContacts(QString query, int limit) override;
    QCoro::Task<QList<models::Conversation>> listContactsPage(std::optional<QString> afterNameLower,
                                                              int limit) override;

    // The caller supplies the message id and the time. The three reply fields are separate
    // optionals, so the signature does not force them to be given together.
    QCoro::Task<void> sendTextAs(QString conversationId, QString messageId, QString text, QDateTime clientAt,
                                 std::optional<bool> replyToFromMe, std::optional<QString> replyToText,
                                 std::optional<QString> replyToWamid) override;
    QCoro::Task<void> markRead(QString conversationId) override;
    QCoro::Task<void> markUnread(QString conversationId) override;
    QCoro::Task<void> renameContact(QString conversationId, QString name) override;
    QCoro::Task<void> updateBusiness(QString conversationId, models::ClientDetails details) override;
    QCoro::Task<void> updateCity(QString conversationId, std::optional<QString> city) override;
    QCoro::Task<void> setWorker(QString conversationId, bool worker) override;
    QCoro::Task<void> setStage(QString conversationId, std::optional<QString> stage, std::optional<QString> lostReason,
                               std::optional<QString> note) override;
    QCoro::Task<void> setBlocked(QString conversationId, bool blocked) override;
    // The Raw methods take an untyped map: a misspelt key or a wrong value type compiles without a
    // word.
    QCoro::Task<void> registerOperationRaw(QVariantMap payload) override;
    QCoro::Task<void> registerPaymentRaw(QVariantMap payload) override;
    QCoro::Task<void> pointerPresenceRaw(QVariantMap payload) override;
    QCoro::Task<void> presenceManuelleRaw(QVariantMap payload) override;
    QCoro::Task<void> registerStockMovesRaw(QVariantMap payload) override;

private:
    QString m_tenantId;
    QString m_agentName;
    StreamController<models::ChipCounts> m_counters;
};

} // namespace zerya::data
