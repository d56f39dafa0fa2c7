/*
 * Turns loose key-value documents into typed rows, field by field, with a default or none where a
 * key is absent. The row builders share the private helpers: msOrNull and msOr0 for times,
 * textForm for list elements. No state is kept and the database is not touched; apart from the
 * arguments, the only input is the clock, for serverUpdatedAt. The sync engine relies on this when
 * it maps large snapshots on the thread pool.
 */
#include "sync/conversation_mapper.h"

#include "base/clock.h"
#include "base/text.h"
#include "base/json_safe.h"
#include "base/values.h"
#include "common/models/record_reading.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <optional>

namespace zerya::sync {

namespace {

namespace reading = models::reading;

// Epoch milliseconds of a cloud timestamp (seconds × 1000 + nanoseconds ÷
// 10⁶); numbers and texts are not timestamps.
std::optional<qint64> msOrNull(const QVariant& v)
{
    if (const auto at = reading::cloudTimestamp(v))
        return at->toMSecsSinceEpoch();
    return std::nullopt;
}

// For the two columns that always carry a time. 0 is the start of 1970, so a row without a time
// comes last in a newest-first list.
qint64 msOr0(const QVariant& v)
{
    return msOrNull(v).value_or(0);
}

// What a list element reads as where texts are expected.
QString textForm(const QVariant& v)
{
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    // A null element keeps its place in the list as a word instead of dropping out.
    if (reading::isNull(v))
        return QStringLiteral("null");
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Kept apart from the real numbers below, because a double holds whole numbers exactly only up
    // to 2⁵³.
    if (values::isIntegerType(v.typeId()))
        return QString::number(v.toLongLong());
    // 17 significant digits let a double read back as the same value; the price is that 0.1
    // becomes "0.10000000000000001".
    if (values::isRealType(v.typeId()))
        return QString::number(v.toDouble(), 'g', 17);
    if (reading::isMap(v))
        return jsonEncodeSafe(values::asMap(v));
    if (v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList) {
        // Encoded as the single member of a map, then unwrapped.
        const QString wrapped = jsonEncodeSafe({{QStringLiteral("v"), v}});
        // The wrapper adds 5 characters before the value and 1 after it. For the list [1,2] the
        // text is {"v":[1,2]}, 11 characters long, and mid(5, 5) gives back [1,2]. This counts on
        // jsonEncodeSafe writing no spaces.
        return wrapped.mid(5, wrapped.size() - 6);
    }
    if (v.typeId() == QMetaType::QDateTime)
        return QString::number(v.toDateTime().toMSecsSinceEpoch());
    return v.toString();
}

std::optional<QString> jsonOfMap(const QVariant& v)
{
    // A text or a list in place of the map reads as none; it is not encoded.
    if (!reading::isMap(v))
        return std::nullopt;
    return jsonEncodeSafe(values::asMap(v));
}

} // namespace

// Absent keys are set as well, to none or to a default, so that a field removed in the cloud does
// not keep its former value on the device.
db::ConversationsCompanion conversationCompanionFromData(const QString& tenantId, const QString& conversationId,
                                                         const QVariantMap& data)
{
    namespace c = db::conversations;
    const auto text = [&data](const char* key) { return reading::text(data, QString::fromLatin1(key)); };
    const auto value = [&data](const char* key) { return data.value(QString::fromLatin1(key)); };
    const auto isTrue = [&](const char* key) { return reading::isTrue(value(key)); };

    // The id stands in for a missing name, as it does for a missing phone below, so the row has
    // something to show and to sort by. The folded name is built from this one when the document
    // brings none.
    const QString contactName = text("contactName").value_or(conversationId);
    // Folded on the device: its contacts list is in the French order, an
    // accented initial among its plain letter.
    const QString contactNameLower = sansAccentNiCasse(text("contactNameLower").value_or(contactName));
    const std::optional<QVariantMap> business = reading::map(data, QStringLiteral("business"));

    db::ConversationsCompanion row;
    row.set(c::id, conversationId);
    row.set(c::tenantId, tenantId);
    row.set(c::contactName, contactName);
    row.set(c::contactNameLower, contactNameLower);
    row.set(c::phone, text("phone").value_or(conversationId));
    row.set(c::avatarUrl, text("avatarUrl"));
    row.set(c::lastMessagePreview, text("lastMessagePreview").value_or(QString()));
    row.set(c::lastMessageTime, msOr0(value("lastMessageTime")));
    row.set(c::unreadCount, reading::integer(data, QStringLiteral("unreadCount")).value_or(0));
    row.set(c::hasUnread, isTrue("hasUnread"));
    row.set(c::lastFromMe, reading::boolean(data, QStringLiteral("lastFromMe")).value_or(false));
    row.set(c::windowExpiresAt, msOrNull(value("windowExpiresAt")));
    row.set(c::stage, text("stage"));
    row.set(c::stageAt, msOrNull(value("stageAt")));
    row.set(c::lostReason, text("lostReason"));
    row.set(c::stageNote, text("stageNote"));
    row.set(c::assignedTo, text("assignedTo"));
    row.set(c::assignedToName, text("assignedToName"));
    row.set(c::status, text("status").value_or(QStringLiteral("open")));
    row.set(c::city, text("city"));
    row.set(c::isWorker, isTrue("worker"));
    row.set(c::aiMuted, isTrue("aiMuted"));
    row.set(c::blocked, isTrue("blocked"));
    row.set(c::invalidPhone, isTrue("invalidPhone"));
    row.set(c::rawPhone, text("rawPhone").value_or(QString()));
    row.set(c::referralJson, jsonOfMap(value("referral")));
    row.set(c::freeWindowExpiresAt, msOrNull(value("freeWindowExpiresAt")));
    row.set(c::externalOriginJson, jsonOfMap(value("externalOrigin")));
    // Unlike the referral and external origin above, this column is never none: an absent business
    // is stored as an encoded empty map.
    row.set(c::businessJson, jsonEncodeSafe(business.value_or(QVariantMap())));
    row.set(c::followUpActive, isTrue("followUpActive"));
    row.set(c::followUpDueAt, msOrNull(value("followUpDueAt")));
    row.set(c::followUpStage, reading::truncatedNumber(data, QStringLiteral("followUpStage")).value_or(0));
    row.set(c::followUpStartedAt, msOrNull(value("followUpStartedAt")));
    row.set(c::followUpBlocked, isTrue("followUpBlocked"));
    // Taken from the clock at each call, so mapping the same document twice need not give equal
    // rows.
    row.set(c::serverUpdatedAt, zerya::now().toMSecsSinceEpoch());
    return row;
}

QStringList visibilityTokensFromData(const QVariantMap& data)
{
    const QVariant v = data.value(QStringLiteral("visibleTo"));
    // A lone text is not read as a list of one: "a" gives no token, ["a"] gives one.
    if (v.typeId() != QMetaType::QVariantList && v.typeId() != QMetaType::QStringList)
        return {};
    QStringList tokens;
    // Order and duplicates are kept, and an element that is not a text is converted, not dropped:
    // 12 becomes "12".
    for (const QVariant& item : v.toList())
        tokens << textForm(item);
    return tokens;
}

db::MessagesCompanion messageCompanionFromData(const QString& tenantId, const QString& conversationId,
                                               const QString& messageId, const QVariantMap& data)
{
    namespace m = db::messages;
    const auto text = [&data](const char* key) { return reading::text(data, QString::fromLatin1(key)); };

    // A fresh write's server time reads as null until the server answers.
    const QVariant at = data.value(QStringLiteral("timestamp"));
    // clientAt is tried only when the server time is null. A `timestamp` holding a text or a
    // number gives 0 without looking at clientAt, and so does a clientAt that is no timestamp
    // itself.
    const qint64 timestamp = msOr0(reading::isNull(at) ? data.value(QStringLiteral("clientAt")) : at);

    // Stays none when there is no list, while an empty list becomes "[]", so the two remain
    // distinct in the store.
    std::optional<QString> buttonsJson;
    const QVariant buttons = data.value(QStringLiteral("templateButtons"));
    if (buttons.typeId() == QMetaType::QVariantList || buttons.typeId() == QMetaType::QStringList) {
        QJsonArray array;
        for (const QVariant& item : buttons.toList())
            array.append(textForm(item));
        buttonsJson = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
    }

    db::MessagesCompanion row;
    row.set(m::id, messageId);
    row.set(m::tenantId, tenantId);
    // The document's own conversation id wins over the one the caller passes.
    row.set(m::conversationId, text("conversationId").value_or(conversationId));
    row.set(m::direction, text("direction").value_or(QStringLiteral("incoming")));
    row.set(m::type, text("type").value_or(QStringLiteral("text")));
    row.set(m::messageText, text("text").value_or(QString()));
    row.set(m::timestamp, timestamp);
    row.set(m::status, text("status").value_or(QStringLiteral("sent")));
    row.set(m::mediaUrl, text("mediaUrl"));
    row.set(m::mimeType, text("mimeType"));
    row.set(m::caption, text("caption"));
    row.set(m::mediaSize, reading::truncatedNumber(data, QStringLiteral("mediaSize")));
    row.set(m::mediaDurationMs, reading::truncatedNumber(data, QStringLiteral("mediaDurationMs")));
    row.set(m::transcript, text("transcript"));
    row.set(m::transcriptStatus, text("transcriptStatus"));
    row.set(m::agentName, text("agentName"));
    // Never none: a message without a wamid takes its document id.
    row.set(m::wamid, text("wamid").value_or(messageId));
    row.set(m::replyToWamid, text("replyToWamid"));
    row.set(m::replyToText, text("replyToText"));
    // Left as none when absent, whereas lastFromMe in the conversation row falls back to false.
    row.set(m::replyToFromMe, reading::boolean(data, QStringLiteral("replyToFromMe")));
    row.set(m::templateHeader, text("templateHeader"));
    row.set(m::templateFooter, text("templateFooter"));
    row.set(m::templateButtonsJson, buttonsJson);
    row.set(m::reaction, text("reaction"));
    row.set(m::localPath, text("localPath"));
    row.set(m::serverUpdatedAt, zerya::now().toMSecsSinceEpoch());
    return row;
}

} // namespace zerya::sync
