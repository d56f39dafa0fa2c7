/*
 * Turns a conversation document into a value and back, and answers questions about it: whether its
 * messaging windows are open, which initials stand for the contact, what an edited copy looks
 * like. Reading is strict on texts, counts and plain flags, whose errors reach the caller, and
 * lenient on dates, true-only flags and the two nested origins. Writing leaves unset dates and
 * nested values out, and reading takes a missing key as absent. The window checks without a time
 * argument read the clock and forward to those that take one, where the rule itself lives.
 */
#include "common/models/conversation.h"

#include "base/clock.h"
#include "base/values.h"
#include "common/models/message.h"
#include "common/models/record_reading.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace zerya::models {

namespace {

// Under 24 hours: at most 86,399,999,999 µs, i.e. at most 86,399,999 ms.
constexpr qint64 kWindowMs = 24LL * 60 * 60 * 1000;

// An unset date leaves its key out instead of writing null; a set one goes out in UTC, whatever
// zone the value carries.
void putDate(QVariantMap& m, const QString& key, const std::optional<QDateTime>& value)
{
    if (value)
        m.insert(key, value->toUTC());
}

// An invalid date counts as absent, and a window whose end equals `now` is already closed.
bool strictlyAfter(const std::optional<QDateTime>& at, const QDateTime& now)
{
    return at && at->isValid() && *at > now;
}

// The first user-perceived character, so that an emoji or a letter with a
// combining accent stays whole.
QString firstGrapheme(const QString& word)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    const qsizetype end = finder.toNextBoundary();
    // The finder answers -1 when it has no boundary to give; the fallback then takes one UTF-16
    // unit, or nothing from an empty word.
    return end > 0 ? word.left(end) : word.left(1);
}

} // namespace

// ---- AdReferral -------------------------------------------------------------

AdReferral AdReferral::fromMap(const QVariantMap& map)
{
    // The keys not carried into the value must still be texts.
    for (const char* key : {"sourceType", "sourceUrl", "mediaType"})
        reading::text(map, QString::fromLatin1(key));

    AdReferral r;
    // Stays optional, so a missing identifier remains distinct from an empty one, while a missing
    // headline or body becomes "".
    r.sourceId = reading::text(map, u"sourceId"_qs);
    r.headline = reading::text(map, u"headline"_qs).value_or(QString());
    r.body = reading::text(map, u"body"_qs).value_or(QString());
    return r;
}

QVariantMap AdReferral::toMap() const
{
    QVariantMap m{{u"headline"_qs, headline}, {u"body"_qs, body}};
    reading::putText(m, u"sourceId"_qs, sourceId);
    return m;
}

QString AdReferral::title() const
{
    // Trimming decides what counts as empty: a headline of spaces gives way to the body, and a
    // body of spaces to the fixed label.
    const QString h = headline.trimmed();
    if (!h.isEmpty())
        return h;
    const QString b = body.trimmed();
    if (!b.isEmpty())
        return b;
    return QStringLiteral("Publicité");
}

// ---- ExternalOrigin ---------------------------------------------------------

ExternalOrigin ExternalOrigin::fromMap(const QVariantMap& map)
{
    ExternalOrigin o;
    // Uses the values reader, not the strict one of AdReferral, because Conversation::fromMap
    // calls this outside any try block and its reading must not fail on this map.
    o.templateName = values::text(map, u"templateName"_qs);
    o.description = values::text(map, u"description"_qs);
    return o;
}

QVariantMap ExternalOrigin::toMap() const
{
    return {{u"templateName"_qs, templateName}, {u"description"_qs, description}};
}

bool ExternalOrigin::hasContext() const
{
    // A template name alone is not enough: without a description there is nothing to show.
    return !description.trimmed().isEmpty();
}

// ---- Conversation -----------------------------------------------------------

Conversation Conversation::fromMap(const QVariantMap& data, const QString& id)
{
    // Of these three shorthands, `text` lets FormatError out to the caller, while `date` and
    // `isTrue` take the raw value and fall back on an unsuitable one.
    const auto text = [&data](const char* key) { return reading::text(data, QString::fromLatin1(key)); };
    const auto date = [&data](const char* key) { return reading::cloudTimestamp(data.value(QString::fromLatin1(key))); };
    const auto isTrue = [&data](const char* key) { return reading::isTrue(data.value(QString::fromLatin1(key))); };

    Conversation c;
    c.conversationId = id;
    c.contactName = text("contactName").value_or(id); // an empty name stays empty
    c.phone = text("phone").value_or(id);
    c.avatarUrl = text("avatarUrl");
    c.lastMessagePreview = text("lastMessagePreview").value_or(QString());
    c.lastMessageTime = date("lastMessageTime").value_or(reading::epochStart());
    c.unreadCount = int(reading::integer(data, u"unreadCount"_qs).value_or(0));
    c.lastFromMe = reading::boolean(data, u"lastFromMe"_qs).value_or(false);
    c.windowExpiresAt = date("windowExpiresAt");
    c.stage = text("stage");
    c.stageAt = date("stageAt");
    c.lostReason = text("lostReason");
    c.stageNote = text("stageNote");
    c.assignedTo = text("assignedTo");
    c.assignedToName = text("assignedToName");
    c.status = text("status").value_or(QStringLiteral("open"));
    c.city = text("city");
    // These four flags become true only for a true value and otherwise stay false; lastFromMe and
    // the follow-up flags go through the strict reader, which throws on another type.
    c.isWorker = isTrue("worker");
    c.aiMuted = isTrue("aiMuted");
    c.blocked = isTrue("blocked");
    c.invalidPhone = isTrue("invalidPhone");
    c.rawPhone = text("rawPhone").value_or(QString());

    // A malformed referral is dropped rather than making the whole
    // conversation unreadable.
    const QVariant referral = data.value(u"referral"_qs);
    // A referral that is no map is skipped; one that is a map but holds a number as its headline,
    // for example, throws and is caught below.
    if (reading::isMap(referral)) {
        try {
            c.referral = AdReferral::fromMap(values::asMap(referral));
        } catch (const FormatError&) {
            c.referral = std::nullopt;
        }
    }
    c.freeWindowExpiresAt = date("freeWindowExpiresAt");
    const QVariant origin = data.value(u"externalOrigin"_qs);
    if (reading::isMap(origin))
        c.externalOrigin = ExternalOrigin::fromMap(values::asMap(origin));

    // A missing card gives the empty one, but a FormatError from a field inside it is not caught
    // here and makes the whole read fail.
    c.business = ClientDetails::fromMap(reading::map(data, u"business"_qs).value_or(QVariantMap()));
    c.followUpActive = reading::boolean(data, u"followUpActive"_qs).value_or(false);
    c.followUpDueAt = date("followUpDueAt");
    c.followUpStage = int(reading::truncatedNumber(data, u"followUpStage"_qs).value_or(0));
    c.followUpStartedAt = date("followUpStartedAt");
    c.followUpBlocked = reading::boolean(data, u"followUpBlocked"_qs).value_or(false);
    return c;
}

// The keys of the first block are written whatever their value, so an empty name or a false flag
// is stored as such. The identifier is not among them: fromMap receives it as its second argument.
// hasUnread belongs to the local row and is left out as well.
QVariantMap Conversation::toMap() const
{
    QVariantMap m{
        {u"contactName"_qs, contactName},
        {u"phone"_qs, phone},
        {u"lastMessagePreview"_qs, lastMessagePreview},
        {u"lastMessageTime"_qs, lastMessageTime.toUTC()},
        {u"unreadCount"_qs, unreadCount},
        {u"lastFromMe"_qs, lastFromMe},
        {u"status"_qs, status},
        {u"aiMuted"_qs, aiMuted},
        {u"blocked"_qs, blocked},
        {u"invalidPhone"_qs, invalidPhone},
        {u"rawPhone"_qs, rawPhone},
        {u"business"_qs, business.toMap()},
        {u"followUpActive"_qs, followUpActive},
        {u"followUpStage"_qs, followUpStage},
        {u"followUpBlocked"_qs, followUpBlocked},
    };
    reading::putText(m, u"avatarUrl"_qs, avatarUrl);
    putDate(m, u"windowExpiresAt"_qs, windowExpiresAt);
    reading::putText(m, u"stage"_qs, stage);
    putDate(m, u"stageAt"_qs, stageAt);
    reading::putText(m, u"lostReason"_qs, lostReason);
    reading::putText(m, u"stageNote"_qs, stageNote);
    reading::putText(m, u"assignedTo"_qs, assignedTo);
    reading::putText(m, u"assignedToName"_qs, assignedToName);
    reading::putText(m, u"city"_qs, city);
    // The team flag is removed rather than written false.
    if (isWorker)
        m.insert(u"worker"_qs, true);
    if (referral)
        m.insert(u"referral"_qs, referral->toMap());
    putDate(m, u"freeWindowExpiresAt"_qs, freeWindowExpiresAt);
    if (externalOrigin)
        m.insert(u"externalOrigin"_qs, externalOrigin->toMap());
    putDate(m, u"followUpDueAt"_qs, followUpDueAt);
    putDate(m, u"followUpStartedAt"_qs, followUpStartedAt);
    return m;
}

bool Conversation::windowOpenAt() const
{
    return windowOpenAt(zerya::now());
}

bool Conversation::windowOpenAt(const QDateTime& now) const
{
    return strictlyAfter(windowExpiresAt, now);
}

bool Conversation::windowOpenWith(const QList<Message>& messages) const
{
    // The clock is read once, so the stored end and the messages are judged against the same
    // instant.
    return windowOpenWith(messages, zerya::now());
}

bool Conversation::windowOpenWith(const QList<Message>& messages, const QDateTime& now) const
{
    // A stored end still ahead settles it, even with no message loaded; an absent or past one
    // leaves the decision to the messages, which may be newer than the stored date.
    if (windowOpenAt(now))
        return true;
    // Only the newest message that is not outgoing decides.
    for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
        // Walking backwards finds the newest message first only because the list is ordered oldest
        // first; outgoing ones are passed over since they do not open the window.
        if (it->direction == MessageDirection::Outgoing)
            continue;
        // An undated message ends the search with a closed window; no older message is tried in
        // its place.
        if (!it->timestamp.isValid())
            return false;
        // A message received at 09:00:00.000 UTC keeps the window open until 08:59:59.999 the next
        // day; at 09:00:00.000 the difference equals the limit and it closes.
        return now.toMSecsSinceEpoch() - it->timestamp.toMSecsSinceEpoch() < kWindowMs;
    }
    return false;
}

bool Conversation::freeWindowOpenAt() const
{
    return freeWindowOpenAt(zerya::now());
}

bool Conversation::freeWindowOpenAt(const QDateTime& now) const
{
    return strictlyAfter(freeWindowExpiresAt, now);
}

QString Conversation::initials() const
{
    // The Unicode option lets the pattern match blanks beyond ASCII, such as a no-break space, so
    // a name pasted with one still splits into words.
    static const QRegularExpression kBlanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QStringList words = contactName.trimmed().split(kBlanks, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("?");
    if (words.size() == 1)
        return firstGrapheme(words.first()).toUpper();
    // Middle words are ignored: "Hôtel du Lac" gives "HL".
    return (firstGrapheme(words.first()) + firstGrapheme(words.last())).toUpper();
}

// All three fields are replaced, and an absent argument clears its field instead of keeping it: a
// caller changing the stage alone must pass the current reason and note along.
Conversation Conversation::withStage(std::optional<QString> newStage, std::optional<QString> newLostReason,
                                     std::optional<QString> newStageNote) const
{
    Conversation c = *this;
    c.stage = std::move(newStage);
    c.lostReason = std::move(newLostReason);
    c.stageNote = std::move(newStageNote);
    return c;
}

// The card is replaced whole, not merged, so changing one field means starting from a copy of
// `business`. A name that is given but empty still replaces the old one.
Conversation Conversation::withContact(ClientDetails details, std::optional<QString> name) const
{
    Conversation c = *this;
    c.business = std::move(details);
    if (name)
        c.contactName = std::move(*name);
    return c;
}

} // namespace zerya::models
