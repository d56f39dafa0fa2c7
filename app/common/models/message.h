#pragma once

// One item of a conversation's thread, incoming or outgoing, as the inbox
// and the conversation screen show it.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace zerya::models {

// The declaration orders are fixed: screens compare positions.
enum class MessageDirection { Incoming, Outgoing };
enum class MessageType { Text, Image, Audio, Video, Document, Template, Interactive, System };
enum class MessageStatus {
    Queued,    // media still uploading from this device
    Pending,   // waiting for the cloud to hand it to WhatsApp
    Sent,
    Delivered,
    Read,
    Failed,
};

// Stored texts: "incoming", "text", "queued", … (exact, case-sensitive).
// Readers of stored texts pass Incoming, Text and Sent as fallbacks, so that
// "contacts" and "location" read as Text and "sent" or no status as Sent.
MessageDirection fromText(QStringView text, MessageDirection fallback);
MessageType fromText(QStringView text, MessageType fallback);
MessageStatus fromText(QStringView text, MessageStatus fallback);
QString toText(MessageDirection value);
QString toText(MessageType value);
QString toText(MessageStatus value);
// For logs only, never stored: "MessageStatus.sent".
QString logText(MessageDirection value);
QString logText(MessageType value);
QString logText(MessageStatus value);

struct Message {
    QString id;
    QString conversationId;
    MessageDirection direction = MessageDirection::Incoming;
    MessageType type = MessageType::Text;
    // For a media file sent from here its name; for a template the rendered
    // body; for contact cards and positions a readable rendering.
    QString text;
    QDateTime timestamp = QDateTime::fromMSecsSinceEpoch(0); // local
    MessageStatus status = MessageStatus::Sent;
    std::optional<QString> mediaUrl;
    std::optional<QString> mimeType;
    std::optional<QString> caption;
    std::optional<qint64> mediaSize; // bytes
    std::optional<qint64> mediaDurationMs;
    std::optional<QString> agentName;
    std::optional<QString> wamid;
    std::optional<QString> replyToWamid;
    std::optional<QString> replyToText;
    std::optional<bool> replyToFromMe;
    std::optional<QString> templateHeader;
    std::optional<QString> templateFooter;
    std::optional<QStringList> templateButtons; // for interactive messages, the option titles
    std::optional<QString> reaction;
    std::optional<QString> localPath; // the sender device's copy of the media
    std::optional<QString> transcript;

    // Reads a cloud message document. conversationId falls back to the
    // parent conversation's id, wamid to the document id; the time is
    // `timestamp`, or `clientAt` while the server time is not yet known.
    // Throws FormatError when a text, number or flag key holds another type.
    static Message fromMap(const QVariantMap& data, const QString& id, const QString& parentConversationId = {});
    // The document form: what fromMap reads back to the same message.
    QVariantMap toMap() const;

    bool operator==(const Message&) const = default;
};

} // namespace zerya::models
