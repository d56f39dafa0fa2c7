/*
 * Turns database rows into the shared conversation and message records. Plain columns are copied;
 * small helpers handle the others, making local dates of epoch milliseconds and maps, typed
 * records or string lists of JSON text. The JSON helpers answer nothing on a parse failure, so a
 * bad column costs its own field and the rest of the row still loads.
 */
#include "store/row_mappers.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zerya::data {

namespace {

QDateTime dateOf(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}

// A null column stays nullopt, while a stored 0 is a real date, the epoch.
std::optional<QDateTime> dateOrNull(const std::optional<qint64>& ms)
{
    return ms ? std::optional(dateOf(*ms)) : std::nullopt;
}

// Null, empty, unparsable and non-object text such as "[1]" all give nullopt; "{}" gives an empty
// map, which counts as a value.
std::optional<QVariantMap> jsonObject(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object().toVariantMap();
}

// T needs a static fromMap that takes a QVariantMap; whatever it throws ends here as nullopt.
template<class T>
std::optional<T> mapOrNull(const std::optional<QString>& text)
{
    try {
        if (const auto map = jsonObject(text))
            return T::fromMap(*map);
    } catch (...) {
        // A malformed value reads as absent.
    }
    return std::nullopt;
}

// Flattens a JSON array to one string per element, so positions are kept: ["Oui", 3, 2.5, null,
// {"a":1}] gives Oui, 3, 2.5, null and {"a":1}.
std::optional<QStringList> stringListFromJson(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue& v : doc.array()) {
        // Whole numbers are printed through qint64, because QString::number on a double keeps six
        // significant digits: 1234567 would read 1.23457e+06.
        if (v.isString())
            out << v.toString();
        else if (v.isBool())
            out << (v.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        else if (v.isDouble())
            out << (v.toDouble() == double(qint64(v.toDouble())) ? QString::number(qint64(v.toDouble()))
                                                                  : QString::number(v.toDouble()));
        else if (v.isNull())
            out << QStringLiteral("null");
        else {
            // A QJsonDocument is built from an array or an object, so the element is unwrapped to
            // the matching kind before it is written out.
            const QJsonDocument nested = v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject());
            out << QString::fromUtf8(nested.toJson(QJsonDocument::Compact));
        }
    }
    return out;
}

} // namespace

models::ClientDetails businessFromJson(const QString& json)
{
    // Rows without business details are answered here without running the parser.
    if (json.isEmpty() || json == u"{}")
        return models::ClientDetails{};
    try {
        auto map = jsonObject(json);
        if (!map)
            return models::ClientDetails{};
        // The store keeps cloud dates as epoch milliseconds: the subscription
        // end goes back to its "YYYY-MM-DD" text.
        const QVariant end = map->value(QStringLiteral("finAbonnement"));
        // Text passes through untouched, as do a null and a missing key; other types are rewritten
        // as text before fromMap sees them.
        if (end.isValid() && !end.isNull() && end.typeId() != QMetaType::QString) {
            const double d = end.toDouble();
            const bool number = end.typeId() == QMetaType::Double || end.typeId() == QMetaType::LongLong
                                || end.typeId() == QMetaType::Int;
            // A whole number is read as milliseconds in local time, and the first ten characters
            // of its ISO text are the day: at UTC+1, 1767225600000 gives 2026-01-01T01:00:00, then
            // 2026-01-01. A number with a fraction is kept as its own text.
            if (number && d == double(qint64(d)))
                map->insert(QStringLiteral("finAbonnement"), dateOf(qint64(d)).toString(Qt::ISODate).left(10));
            else
                map->insert(QStringLiteral("finAbonnement"), end.toString());
        }
        return models::ClientDetails::fromMap(*map);
    } catch (...) {
        return models::ClientDetails{}; // a malformed column never fails a row
    }
}

models::Conversation conversationFromRow(const db::ConversationRow& row)
{
    models::Conversation c;
    c.conversationId = row.id;
    // The conversation id stands in for an empty name, and below for an empty phone, so both
    // fields have something to show.
    c.contactName = row.contactName.isEmpty() ? row.id : row.contactName;
    c.phone = row.phone.isEmpty() ? row.id : row.phone;
    c.avatarUrl = row.avatarUrl;
    c.lastMessagePreview = row.lastMessagePreview;
    c.lastMessageTime = dateOf(row.lastMessageTime);
    c.unreadCount = row.unreadCount;
    c.hasUnread = row.hasUnread;
    c.lastFromMe = row.lastFromMe;
    c.windowExpiresAt = dateOrNull(row.windowExpiresAt);
    c.stage = row.stage;
    c.stageAt = dateOrNull(row.stageAt);
    c.lostReason = row.lostReason;
    c.stageNote = row.stageNote;
    c.assignedTo = row.assignedTo;
    c.assignedToName = row.assignedToName;
    c.status = row.status;
    c.city = row.city;
    c.isWorker = row.isWorker;
    c.aiMuted = row.aiMuted;
    c.blocked = row.blocked;
    c.invalidPhone = row.invalidPhone;
    c.rawPhone = row.rawPhone;
    c.referral = mapOrNull<models::AdReferral>(row.referralJson);
    c.freeWindowExpiresAt = dateOrNull(row.freeWindowExpiresAt);
    c.externalOrigin = mapOrNull<models::ExternalOrigin>(row.externalOriginJson);
    // Unlike the referral and the external origin, this field is not optional: bad or empty JSON
    // gives default details.
    c.business = businessFromJson(row.businessJson);
    c.followUpActive = row.followUpActive;
    c.followUpDueAt = dateOrNull(row.followUpDueAt);
    c.followUpStage = row.followUpStage;
    c.followUpStartedAt = dateOrNull(row.followUpStartedAt);
    c.followUpBlocked = row.followUpBlocked;
    return c;
}

models::Message messageFromRow(const db::MessageRow& row)
{
    models::Message m;
    m.id = row.id;
    m.conversationId = row.conversationId;
    // Only the exact text "outgoing" counts as outgoing; an empty or unknown direction reads as
    // incoming.
    m.direction = row.direction == u"outgoing" ? models::MessageDirection::Outgoing : models::MessageDirection::Incoming;
    m.type = models::fromText(QStringView(row.type), models::MessageType::Text);
    m.text = row.messageText;
    m.timestamp = dateOf(row.timestamp);
    m.status = models::fromText(QStringView(row.status), models::MessageStatus::Sent);
    m.mediaUrl = row.mediaUrl;
    m.mimeType = row.mimeType;
    m.caption = row.caption;
    m.mediaSize = row.mediaSize;
    m.mediaDurationMs = row.mediaDurationMs;
    m.agentName = row.agentName;
    m.wamid = row.wamid;
    m.replyToWamid = row.replyToWamid;
    m.replyToText = row.replyToText;
    m.replyToFromMe = row.replyToFromMe;
    m.templateHeader = row.templateHeader;
    m.templateFooter = row.templateFooter;
    m.templateButtons = stringListFromJson(row.templateButtonsJson);
    m.reaction = row.reaction;
    m.localPath = row.localPath;
    m.transcript = row.transcript;
    return m;
}

} // namespace zerya::data
