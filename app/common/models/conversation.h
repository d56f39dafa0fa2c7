#pragma once

// The thread between the workspace and one WhatsApp contact, with the two
// small values nested in its document: the ad that brought the contact and
// the outside message that opened the conversation.

#include "common/models/client_details.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <optional>

namespace zerya::models {

struct Message;

// A click-to-WhatsApp ad, as WhatsApp reports it.
struct AdReferral {
    std::optional<QString> sourceId; // the ad's identifier
    QString headline;
    QString body;

    // Throws FormatError when sourceId, sourceType, sourceUrl, headline,
    // body or mediaType holds something else than a text.
    static AdReferral fromMap(const QVariantMap& map);
    QVariantMap toMap() const;

    // The trimmed headline, else the trimmed body, else "Publicité".
    QString title() const;

    bool operator==(const AdReferral&) const = default;
};

// The conversation was opened by a template sent outside the application.
struct ExternalOrigin {
    QString templateName;
    QString description; // what the workspace recorded about that message

    static ExternalOrigin fromMap(const QVariantMap& map);
    QVariantMap toMap() const;

    // The outside-origin banner shows only when there is something to say.
    bool hasContext() const;

    bool operator==(const ExternalOrigin&) const = default;
};

struct Conversation {
    QString conversationId; // for WhatsApp, the contact's number in digits
    QString contactName;
    QString phone;
    std::optional<QString> avatarUrl;
    QString lastMessagePreview;
    QDateTime lastMessageTime = QDateTime::fromMSecsSinceEpoch(0); // local
    int unreadCount = 0;
    bool hasUnread = false; // marked unread (the local row's flag)
    bool lastFromMe = false;
    std::optional<QDateTime> windowExpiresAt; // end of WhatsApp's 24-hour window
    std::optional<QString> stage;             // a stage's name
    std::optional<QDateTime> stageAt;
    std::optional<QString> lostReason;
    std::optional<QString> stageNote;
    std::optional<QString> assignedTo; // the agent's uid
    std::optional<QString> assignedToName;
    QString status = QStringLiteral("open"); // "open", "pending" or "resolved"
    std::optional<QString> city;             // the branch
    bool isWorker = false;                   // a member of the workspace's own team
    bool aiMuted = false;
    bool blocked = false;
    bool invalidPhone = false; // imported with a number WhatsApp cannot reach
    QString rawPhone;          // the number as read at import
    std::optional<AdReferral> referral;
    std::optional<QDateTime> freeWindowExpiresAt; // end of the ad's free window
    std::optional<ExternalOrigin> externalOrigin;
    ClientDetails business;
    bool followUpActive = false;
    std::optional<QDateTime> followUpDueAt;
    int followUpStage = 0;
    std::optional<QDateTime> followUpStartedAt;
    bool followUpBlocked = false;

    // Reads a cloud conversation document (an empty map for a document
    // without data). A missing contact name or phone is the id; missing or
    // malformed dates are absent, the last-message time the epoch start.
    // Throws FormatError when a text, count, flag or `business` key holds
    // another type; dates, the four true-only flags, `referral` and
    // `externalOrigin` never make the read fail.
    static Conversation fromMap(const QVariantMap& data, const QString& id);
    // The document form: what fromMap reads back to the same conversation.
    QVariantMap toMap() const;

    // windowExpiresAt lies strictly after now.
    bool windowOpenAt() const;
    bool windowOpenAt(const QDateTime& now) const;
    // WhatsApp's 24-hour rule over the loaded messages, oldest first: open
    // while windowExpiresAt lies ahead, else when the newest message that is
    // not outgoing is less than 24 hours old (or in the future).
    bool windowOpenWith(const QList<Message>& messages) const;
    bool windowOpenWith(const QList<Message>& messages, const QDateTime& now) const;
    // freeWindowExpiresAt lies strictly after now.
    bool freeWindowOpenAt() const;
    bool freeWindowOpenAt(const QDateTime& now) const;

    // Unread: messages counted unread, or marked unread. The list's unread
    // filter and counters apply the same rule to the stored rows.
    bool isUnread() const { return unreadCount > 0 || hasUnread; }
    // The unread badge's number: the count, at least 1 when unread; 0 for none.
    int unreadBadge() const { return isUnread() ? std::max(unreadCount, 1) : 0; }

    // The avatar's letters: first and last words' first characters, upper
    // case; "?" for a blank name.
    QString initials() const;

    // Copies after an edit, shown before the cloud echoes it. withStage keeps
    // stageAt; withContact keeps the name when none is given.
    Conversation withStage(std::optional<QString> newStage, std::optional<QString> newLostReason,
                           std::optional<QString> newStageNote) const;
    Conversation withContact(ClientDetails details, std::optional<QString> name = std::nullopt) const;

    bool operator==(const Conversation&) const = default;
};

} // namespace zerya::models
