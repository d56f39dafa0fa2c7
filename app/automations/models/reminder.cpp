/*
 * Turns a stored reminder into a value whose dates are in local time, and answers what a list asks
 * of it: whom it concerns, whether it is late, how far off it is and whether it fits a search. The
 * enum tables at the top tie channels and statuses to their stored spellings. The overloads
 * without a time read the clock and hand over to the ones that take it, so a caller can also judge
 * many reminders at one same moment.
 */
#include "automations/models/reminder.h"

#include "base/clock.h"
#include "base/values.h"

#include <cstdlib>

namespace zerya::models {

namespace {

const values::EnumName<ReminderChannel> kReminderChannelNames[] = {
    {ReminderChannel::Manual, "manual"},
    {ReminderChannel::Email, "email"},
    {ReminderChannel::Whatsapp, "whatsapp"},
};

const values::EnumName<ReminderStatus> kReminderStatusNames[] = {
    {ReminderStatus::Pending, "pending"}, {ReminderStatus::Done, "done"},         {ReminderStatus::Skipped, "skipped"},
    {ReminderStatus::Failed, "failed"},   {ReminderStatus::Canceled, "canceled"},
};

// An absent date stays absent, so that closedAt, sentAt and canceledAt can tell "has not happened"
// from a time.
std::optional<QDateTime> reminderLocalDate(const QVariantMap& data, const QString& key)
{
    if (const std::optional<QDateTime> at = values::optionalDate(data, key))
        return at->toLocalTime();
    return std::nullopt;
}

// Whole minutes, hours and days, each truncated.
QString spellReminderDistance(qint64 ms)
{
    // 3 900 000 ms give m = 65, h = 1 and d = 0, so the result is "1 h 05".
    const qint64 m = ms / 60000;
    const qint64 h = m / 60;
    const qint64 d = h / 24;
    if (m < 1)
        return QStringLiteral("moins d'une minute");
    if (m < 60)
        return QStringLiteral("%1 min").arg(m);
    if (h < 24) {
        const qint64 r = m % 60;
        return r == 0 ? QStringLiteral("%1 h").arg(h) : QStringLiteral("%1 h %2").arg(h).arg(r, 2, 10, QLatin1Char('0'));
    }
    // Thirty days still read "30 j"; from 31 on a month counts as 30 days, so 31 days give "1 mois
    // 1 j" and 60 give "2 mois".
    if (d < 31) {
        const qint64 r = h % 24;
        return r == 0 ? QStringLiteral("%1 j").arg(d) : QStringLiteral("%1 j %2 h").arg(d).arg(r);
    }
    const qint64 n = d / 30;
    const qint64 r = d % 30;
    return r == 0 ? QStringLiteral("%1 mois").arg(n) : QStringLiteral("%1 mois %2 j").arg(n).arg(r);
}

} // namespace

ReminderChannel fromText(QStringView text, ReminderChannel fallback)
{
    return values::enumFromText(kReminderChannelNames, text, fallback);
}

QString toText(ReminderChannel channel)
{
    return values::enumToText(kReminderChannelNames, channel);
}

QString channelLabel(ReminderChannel channel)
{
    switch (channel) {
    case ReminderChannel::Email:
        return QStringLiteral("E-mail automatique");
    case ReminderChannel::Whatsapp:
        return QStringLiteral("WhatsApp automatique");
    case ReminderChannel::Manual:
        break;
    }
    // Manual leaves the switch by its break and lands here, as would a value outside the enum.
    return QStringLiteral("À faire moi-même");
}

ReminderStatus fromText(QStringView text, ReminderStatus fallback)
{
    return values::enumFromText(kReminderStatusNames, text, fallback);
}

QString toText(ReminderStatus status)
{
    return values::enumToText(kReminderStatusNames, status);
}

Reminder Reminder::fromMap(const QString& id, const QVariantMap& data)
{
    Reminder r;
    r.id = id;
    r.conversationId = values::text(data, QStringLiteral("conversationId"));
    r.contactName = values::text(data, QStringLiteral("contactName"));
    r.phone = values::text(data, QStringLiteral("phone"));
    r.email = values::text(data, QStringLiteral("email"));
    r.city = values::text(data, QStringLiteral("city"));
    r.channel = values::enumeration(data, QStringLiteral("channel"), ReminderChannel::Manual);
    r.status = values::enumeration(data, QStringLiteral("status"), ReminderStatus::Pending);
    // A pending reminder without a due date therefore turns overdue as soon as the clock moves
    // past the moment of reading.
    r.dueAt = reminderLocalDate(data, QStringLiteral("dueAt")).value_or(zerya::now().toLocalTime());
    r.note = values::text(data, QStringLiteral("note"));
    r.assignedTo = values::text(data, QStringLiteral("assignedTo"));
    r.outcome = values::text(data, QStringLiteral("outcome"));
    r.error = values::text(data, QStringLiteral("error"));
    // Only a stored true: the text "true" is not.
    const QVariant autoSent = data.value(QStringLiteral("auto"));
    r.autoSent = autoSent.typeId() == QMetaType::Bool && autoSent.toBool();
    r.closedAt = reminderLocalDate(data, QStringLiteral("closedAt"));
    r.closedByName = values::text(data, QStringLiteral("closedByName"));
    r.sentAt = reminderLocalDate(data, QStringLiteral("sentAt"));
    r.templateName = values::text(data, QStringLiteral("templateName"));
    r.canceledAt = reminderLocalDate(data, QStringLiteral("canceledAt"));
    r.canceledByName = values::text(data, QStringLiteral("canceledByName"));
    return r;
}

QString Reminder::displayName() const
{
    // Texts are taken as stored, without trimming: the first that is not empty wins.
    for (const QString* candidate : {&contactName, &phone, &email}) {
        if (!candidate->isEmpty())
            return *candidate;
    }
    return conversationId;
}

bool Reminder::isOverdue(const QDateTime& now) const
{
    // The comparison is strict: a reminder due at this very instant is not late yet, and one that
    // is no longer pending never is, however old its date.
    return status == ReminderStatus::Pending && dueAt < now;
}

bool Reminder::isOverdue() const
{
    return isOverdue(zerya::now());
}

QString Reminder::countdownLabel(const QDateTime& now) const
{
    // Positive while the due time lies ahead. With now at 10:00 and dueAt at 9:57 it is -180 000,
    // which reads "en retard de 3 min"; exactly 0 reads "dans moins d'une minute".
    const qint64 diff = now.msecsTo(dueAt);
    const QString spelled = spellReminderDistance(std::llabs(diff));
    return diff < 0 ? QStringLiteral("en retard de ") + spelled : QStringLiteral("dans ") + spelled;
}

QString Reminder::countdownLabel() const
{
    return countdownLabel(zerya::now());
}

bool Reminder::matches(const QString& query) const
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return true;
    return contactName.toLower().contains(q) || phone.toLower().contains(q) || email.toLower().contains(q);
}

} // namespace zerya::models
