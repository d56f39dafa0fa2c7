#pragma once

// What the local-first chat repository hands to the cloud chat repository
// of the same workspace: everything that needs the network by nature, and
// the cloud fall-backs of its searches and contact lists.

#include "base/stream.h"
#include "common/models/auto_message_content.h"
#include "common/models/chip_counts.h"
#include "common/models/client_details.h"
#include "common/models/conversation.h"
#include "common/models/fiche_contact.h"
#include "common/models/message.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zerya::data {

struct InteractiveOption {
    QString title;
    std::optional<QString> description;
};

class CloudChatRepository {
public:
    virtual ~CloudChatRepository() = default;

    virtual QCoro::Task<void> sendMediaFile(QString conversationId, std::optional<qint64> durationMs,
                                            std::optional<QString> caption, QString filePath, QString mimeType,
                                            models::MessageType type) = 0;
    virtual QCoro::Task<void> sendMediaUrl(QString conversationId, std::optional<QString> caption,
                                           std::optional<QString> text, QString mediaUrl,
                                           std::optional<QString> mimeType, models::MessageType type) = 0;
    virtual QCoro::Task<void> sendTemplate(QString conversationId, QStringList buttons, QString footer, QString header,
                                           QStringList params, QString renderedText, QString lang,
                                           QString templateName) = 0;
    virtual QCoro::Task<void> sendInteractive(QString conversationId, QString body, QString kind, QString buttonLabel,
                                              QList<InteractiveOption> options, std::optional<QString> header) = 0;
    virtual QCoro::Task<void> sendContacts(QString conversationId, QList<models::FicheContact> cards) = 0;
    // Text and media, or an interactive message, as an automatic message says.
    virtual QCoro::Task<void> sendAutoContent(QString conversationId, models::AutoMessageContent content) = 0;
    virtual QCoro::Task<void> sendLocation(QString conversationId, QString address, QString name, double latitude,
                                           double longitude) = 0;
    virtual Stream<models::ChipCounts> watchCounters() = 0;
    virtual QCoro::Task<void> annulerEnvoi(QString conversationId, QString messageId) = 0;
    virtual QCoro::Task<int> reprendreMediasEnAttente(int max) = 0;
    virtual QCoro::Task<std::optional<QString>> migratePhone(QString conversationId, models::ClientDetails details,
                                                             std::optional<QString> contactName) = 0;
    virtual QCoro::Task<void> deleteConversation(QString conversationId) = 0;
    virtual QCoro::Task<void> resendMessage(QString conversationId, models::Message message) = 0;
    virtual QCoro::Task<QList<models::Conversation>> searchConversations(QString query, int limit) = 0;
    virtual QCoro::Task<QList<models::Conversation>> listContacts(QString query, int limit) = 0;
    virtual QCoro::Task<QList<models::Conversation>> listContactsPage(std::optional<QString> afterNameLower,
                                                                      int limit) = 0;

    // What the outbox drain replays. The text keeps the identifier of its
    // optimistic local row and is written only when no message has it yet,
    // so a repeated delivery leaves the one already there as the server has it.
    virtual QCoro::Task<void> sendTextAs(QString conversationId, QString messageId, QString text,
                                         QDateTime clientAt, std::optional<bool> replyToFromMe,
                                         std::optional<QString> replyToText,
                                         std::optional<QString> replyToWamid) = 0;
    // Whether the server holds this message (read from the server, not the
    // device's copy); false for a repository that cannot tell.
    virtual QCoro::Task<bool> messageOnServer(QString conversationId, QString messageId)
    {
        Q_UNUSED(conversationId);
        Q_UNUSED(messageId);
        co_return false;
    }
    virtual QCoro::Task<void> markRead(QString conversationId) = 0;
    virtual QCoro::Task<void> markUnread(QString conversationId) = 0;
    virtual QCoro::Task<void> renameContact(QString conversationId, QString name) = 0;
    virtual QCoro::Task<void> updateBusiness(QString conversationId, models::ClientDetails details) = 0;
    virtual QCoro::Task<void> updateCity(QString conversationId, std::optional<QString> city) = 0;
    virtual QCoro::Task<void> setWorker(QString conversationId, bool worker) = 0;
    virtual QCoro::Task<void> setStage(QString conversationId, std::optional<QString> stage,
                                       std::optional<QString> lostReason, std::optional<QString> note) = 0;
    virtual QCoro::Task<void> setBlocked(QString conversationId, bool blocked) = 0;
};

} // namespace zerya::data
