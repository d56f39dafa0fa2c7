#pragma once

// One dated follow-up of one client conversation, as the cloud records it in
// "tenants/{tenantId}/reminders/{id}": an automatic e-mail or WhatsApp
// message the server sends at the due time, or a task for a person, ticked
// afterwards. Only the cloud functions write these documents.

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

// The order matters: channel lists are built in it.
enum class ReminderChannel { Manual, Email, Whatsapp };

inline constexpr ReminderChannel kReminderChannels[] = {ReminderChannel::Manual, ReminderChannel::Email,
                                                        ReminderChannel::Whatsapp};

ReminderChannel fromText(QStringView text, ReminderChannel fallback);
QString toText(ReminderChannel channel);
// The one label of a channel, wherever it is shown.
QString channelLabel(ReminderChannel channel);

enum class ReminderStatus { Pending, Done, Skipped, Failed, Canceled };

ReminderStatus fromText(QStringView text, ReminderStatus fallback);
QString toText(ReminderStatus status);

struct Reminder {
    QString id;
    QString conversationId;
    QString contactName;
    QString phone;
    QString email;
    QString city; // branch name
    ReminderChannel channel = ReminderChannel::Manual;
    ReminderStatus status = ReminderStatus::Pending;
    QDateTime dueAt; // local
    QString note;
    QString assignedTo;
    QString outcome; // the closing report, or the reason of a cancellation
    QString error;   // why an automatic send failed
    bool autoSent = false; // "auto": the cloud sent it by itself
    std::optional<QDateTime> closedAt;
    QString closedByName;
    std::optional<QDateTime> sentAt;
    QString templateName;
    std::optional<QDateTime> canceledAt;
    QString canceledByName;

    // Never fails; a missing due time is the time of reading.
    static Reminder fromMap(const QString& id, const QVariantMap& data);

    bool usesTemplate() const { return !templateName.isEmpty(); }
    // The name, else the phone, else the e-mail, else the conversation.
    QString displayName() const;
    bool isOverdue(const QDateTime& now) const;
    bool isOverdue() const;
    // "dans 1 h 05", "en retard de 3 min".
    QString countdownLabel(const QDateTime& now) const;
    QString countdownLabel() const;
    // Name, phone or e-mail contains the trimmed query, case ignored; an
    // empty query matches everything.
    bool matches(const QString& query) const;
};

} // namespace zerya::models
