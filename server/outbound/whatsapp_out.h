#pragma once

// What the server sends on WhatsApp, as the platform's webhook would record
// it: an outgoing message written "pending" under its conversation, with the
// conversation's last-message fields; the sandbox then marks it "sent" and
// "delivered". And a client's message coming in.

#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::server {

class ServerTransaction;

// The conversation of a phone number in a workspace: its identifier is the
// number's digits (a leading + and separators dropped), a Congolese number
// typed nationally ("081…") written with its "243" as WhatsApp sends it.
QString conversationIdForPhone(const QString& phone);

// Writes the message (fields as the application's messages have them:
// "type", "text", template fields…; direction, status "pending" and
// conversationId are set here, the time too unless the message brings its
// own, which keeps several messages of one write in their order) and the
// conversation's last-message
// fields; creates the conversation when missing (with `contactName`).
// Returns the message identifier.
QString writeOutgoingMessage(ServerTransaction& tx, const QString& tenantId, const QString& conversationId,
                             QVariantMap message, const QString& contactName = {});

// tenants/{t}/conversations/{c}/messages/{m}
bool isConversationMessagePath(const QString& path);
// The conversation of such a message: tenants/{t}/conversations/{c}.
QString conversationPathOfMessage(const QString& messagePath);

// The name the AI agent's messages and notes are signed with.
inline const QString kAiAgentSignature = QStringLiteral("Agent IA");

struct IncomingMessage {
    QString tenantId;
    QString from;        // the client's number
    QString text;
    QString contactName; // the client's WhatsApp profile name, may be empty
    // The click-to-WhatsApp ad the client came from, as the platform
    // describes it: sourceId, sourceType "ad", headline, body, sourceUrl.
    QVariantMap referral = {};
};

// A branch's share of an ad's contacts: the branch whose ad list holds the
// ad, else the first whose keywords stand in the contact's first message;
// and, when an agent is wanted, its agent on duty whose turn it is (none
// when it has no agent).
struct AdBranchRoute {
    QString city;
    QString agentUid;
    QString agentName;
};
std::optional<AdBranchRoute> adBranchRoute(ServerTransaction& tx, const QString& tenantId, const QString& sourceId,
                                           const QString& firstMessage, bool withAgent);

// A client's message as the platform delivers it: conversation created or
// updated (last message, unread count, the 24-hour window), message stored.
// Returns the conversation identifier. Throws HttpsError on bad input.
QString writeIncomingMessage(ServerTransaction& tx, const IncomingMessage& message);

} // namespace zerya::server
