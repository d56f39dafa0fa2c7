/*
 * Turns cloud documents into the AiHandoff lines of the staff lists and works out how long each
 * client has waited. fromHandoffDoc reads the agent's own record, while fromConversation builds a
 * waiting line from the live conversation and may take such a record as its second source. Both
 * set createdAt, from which heures derives the wait; age and urgence both start from that hour
 * count, so they agree on the instant they are given. The overloads without an argument read the
 * clock and pass it on.
 */
#include "agent/models/ai_handoff.h"

#include "base/clock.h"
#include "base/values.h"
#include "platform/cloud/document_store.h"

namespace zerya::models {

namespace {

// A cloud time stamp (or a date-time value) as local time; anything else
// gives no date.
std::optional<QDateTime> aiHandoffDate(const QVariant& v)
{
    // QVariant would also convert a date written as text, so the type is tested first: an ISO
    // string gives no date here.
    if (v.typeId() != QMetaType::QDateTime)
        return std::nullopt;
    const QDateTime d = v.toDateTime();
    if (!d.isValid())
        return std::nullopt;
    return d.toLocalTime();
}

QString aiHandoffText(const QVariantMap& m, const QString& key)
{
    // A number is not turned into digits: a phone stored as a number reads as empty.
    const QVariant v = m.value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

} // namespace

AiHandoff AiHandoff::fromHandoffDoc(const cloud::DocumentSnapshot& doc)
{
    const QVariantMap& d = doc.data;
    const QVariantMap business = values::asMap(d.value(QStringLiteral("business")));
    AiHandoff h;
    h.id = doc.id;
    // Only "commande", spaces around it ignored, changes the type; other values keep the default
    // "attente". The status below is compared untrimmed, so " resolved " stays pending.
    if (aiHandoffText(d, QStringLiteral("type")).trimmed() == QLatin1String("commande"))
        h.type = QStringLiteral("commande");
    if (aiHandoffText(d, QStringLiteral("status")) == QLatin1String("resolved"))
        h.status = QStringLiteral("resolved");
    h.conversationId = aiHandoffText(d, QStringLiteral("conversationId"));
    h.contactName = aiHandoffText(d, QStringLiteral("contactName"));
    h.entreprise = aiHandoffText(business, QStringLiteral("entreprise"));
    h.email = aiHandoffText(business, QStringLiteral("email"));
    h.phone = aiHandoffText(d, QStringLiteral("phone"));
    h.city = aiHandoffText(d, QStringLiteral("city"));
    h.motif = aiHandoffText(d, QStringLiteral("motif"));
    h.detail = aiHandoffText(d, QStringLiteral("detail"));
    const QVariant rappels = d.value(QStringLiteral("rappels"));
    // A count stored as text, such as "3", gives 0.
    h.rappels = values::isNumberType(rappels.typeId()) ? int(values::asInteger(rappels, 0)) : 0;
    h.createdAt = aiHandoffDate(d.value(QStringLiteral("createdAt")));
    h.resolvedByName = aiHandoffText(d, QStringLiteral("resolvedByName"));
    h.hasHandoffDoc = true;
    return h;
}

AiHandoff AiHandoff::fromConversation(const cloud::DocumentSnapshot& conversation,
                                      const std::optional<AiHandoff>& handoff)
{
    const QVariantMap& d = conversation.data;
    const QVariantMap business = values::asMap(d.value(QStringLiteral("business")));
    AiHandoff h;
    // Without a handoff, id stays empty and hasHandoffDoc false, so the line has no record to
    // point to.
    if (handoff) {
        h.id = handoff->id;
        h.type = handoff->type;
        h.motif = handoff->motif;
        h.detail = handoff->detail;
        h.rappels = handoff->rappels;
        h.createdAt = handoff->createdAt;
        h.hasHandoffDoc = true;
    }
    // Pending whatever the handoff says, and resolvedByName is not taken over: an earlier resolved
    // record does not close a client who waits again.
    h.status = QStringLiteral("pending");
    h.conversationId = conversation.id;
    h.contactName = aiHandoffText(d, QStringLiteral("contactName"));
    h.entreprise = aiHandoffText(business, QStringLiteral("entreprise"));
    h.email = aiHandoffText(business, QStringLiteral("email"));
    const QString phone = aiHandoffText(d, QStringLiteral("phone"));
    // The conversation's id stands in for a missing number, and titre() then shows it after a "+".
    h.phone = phone.isEmpty() ? conversation.id : phone;
    h.city = aiHandoffText(d, QStringLiteral("city"));
    // Also reached when the handoff exists but carries no readable date.
    if (!h.createdAt)
        h.createdAt = aiHandoffDate(d.value(QStringLiteral("lastMessageTime")));
    return h;
}

int AiHandoff::heures(const QDateTime& now) const
{
    if (!createdAt)
        return 0;
    const qint64 ms = createdAt->msecsTo(now);
    // Division drops the started hour: 3 h 59 min counts as 3. A createdAt ahead of the clock
    // gives 0.
    return ms <= 0 ? 0 : int(ms / 3'600'000);
}

int AiHandoff::heures() const { return heures(zerya::now()); }

QString ageTexte(int heures)
{
    if (heures < 1)
        return QStringLiteral("à l'instant");
    // Adding 12 rounds to the nearest day: 35 h gives 47 / 24 = 1 j, 36 h gives 48 / 24 = 2 j.
    if (heures >= 24)
        return QStringLiteral("%1 j").arg((heures + 12) / 24);
    return QStringLiteral("%1 h").arg(heures);
}

int urgenceDe(int heures)
{
    // The levels start at 4, 24 and 72 whole hours, without the rounding of ageTexte: 71 h reads
    // "3 j" but is still level 2.
    if (heures > 71)
        return 3;
    if (heures > 23)
        return 2;
    if (heures > 3)
        return 1;
    return 0;
}

QString AiHandoff::age(const QDateTime& now) const { return ageTexte(heures(now)); }
QString AiHandoff::age() const { return age(zerya::now()); }

QString AiHandoff::titre() const
{
    if (!contactName.isEmpty())
        return contactName;
    if (!phone.isEmpty())
        return QLatin1Char('+') + phone;
    return conversationId;
}

int AiHandoff::urgence(const QDateTime& now) const { return isResolved() ? 0 : urgenceDe(heures(now)); }
int AiHandoff::urgence() const { return urgence(zerya::now()); }

std::pair<QDateTime, QDateTime> bornes(PeriodeHandoff periode, const QDateTime& now)
{
    // Converted before the date is taken, since late evening in UTC may already be the next day
    // here.
    const QDateTime local = now.toLocalTime();
    const QDate day = local.date();
    const QDateTime today = day.startOfDay();
    QDateTime start = today;
    switch (periode) {
    case PeriodeHandoff::semaine:
        // Qt numbers Monday 1 to Sunday 7, so a Wednesday goes back (3 - 1) * 24 = 48 hours, and a
        // Monday not at all.
        start = today.addMSecs(-qint64(day.dayOfWeek() - 1) * 24 * 3'600'000);
        break;
    case PeriodeHandoff::mois:
        start = QDate(day.year(), day.month(), 1).startOfDay();
        break;
    case PeriodeHandoff::aujourdhui:
    case PeriodeHandoff::personnalisee:
        break;
    }
    // The end depends on today alone: week and month run up to the current day, not to their own
    // last day.
    return {start, today.addMSecs(qint64(24) * 3'600'000)};
}

} // namespace zerya::models
