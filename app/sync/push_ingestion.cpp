/*
 * Turns the data of a push notification into a stored incoming message and brings its conversation
 * up to date. The installed handler opens a database and hands the data to `ingestPushMessage`,
 * which checks the type and the ids before `ingest` writes anything. The message goes in first,
 * then the conversation is created or changed. A message already stored ends the work before
 * either write, so the same push can arrive twice.
 */
#include "sync/push_ingestion.h"

#include "base/clock.h"
#include "base/text.h"
#include "base/errors.h"
#include "base/log.h"
#include "base/tasks.h"
#include "base/values.h"
#include "common/services/notification_service.h"
#include "store/app_database.h"
#include "store/daos/conversation_dao.h"
#include "store/daos/message_dao.h"
#include "store/tables/conversations_table.h"
#include "store/tables/messages_table.h"

#include <optional>

namespace zerya::sync {

namespace {

// Text that is empty, not wholly a number or out of range gives no value: "120" gives 120, "120ko"
// nothing. A real 0 thus stays distinct from a missing size or duration.
std::optional<qint64> parseInteger(const QString& text)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

std::optional<QString> nonEmpty(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// The parameters are taken by value because the coroutine suspends: `field` refers to `data`,
// which must live in the coroutine's own frame until the last await.
QCoro::Task<void> ingest(std::shared_ptr<db::AppDatabase> db, QString tenantId, QString conversationId,
                         QString messageId, QVariantMap data)
{
    const auto field = [&data](const char* key) { return values::text(data, QString::fromLatin1(key)); };
    const qint64 timestampMs =
        parseInteger(field("timestampMs")).value_or(zerya::now().toMSecsSinceEpoch());
    const QString text = field("text");
    const QString caption = field("caption");
    QString msgType = field("msgType");
    if (msgType.isEmpty())
        msgType = QStringLiteral("text");

    // Must come before the writes: the unread count is raised by one further down, so a second
    // delivery of the same message would otherwise count it twice.
    if (co_await db->messageDao().exists(tenantId, conversationId, messageId))
        co_return;

    db::MessagesCompanion message = db::MessagesCompanion::insert(
        messageId, tenantId, conversationId, QStringLiteral("incoming"), msgType, timestampMs);
    message.set(db::messages::messageText, text);
    message.set(db::messages::status, QStringLiteral("delivered"));
    message.set(db::messages::wamid, messageId);
    // Optional fields that came empty are stored as no value rather than as an empty string.
    message.set(db::messages::caption, nonEmpty(caption));
    message.set(db::messages::mediaUrl, nonEmpty(field("mediaUrl")));
    message.set(db::messages::mimeType, nonEmpty(field("mimeType")));
    message.set(db::messages::mediaSize, parseInteger(field("mediaSize")));
    message.set(db::messages::mediaDurationMs, parseInteger(field("mediaDurationMs")));
    const QList<db::MessagesCompanion> messages{message};
    co_await db->messageDao().upsertBatch(messages);

    const QString preview = apercuPush(text, caption, msgType);
    const std::optional<db::ConversationRow> existing =
        co_await firstOf(db->conversationDao().watchOne(tenantId, conversationId));
    if (!existing) {
        QString name = field("contactName");
        if (name.isEmpty())
            name = conversationId;
        db::ConversationsCompanion row = db::ConversationsCompanion::insert(conversationId, tenantId, timestampMs);
        row.set(db::conversations::contactName, name);
        row.set(db::conversations::contactNameLower, sansAccentNiCasse(name));
        row.set(db::conversations::phone, conversationId);
        row.set(db::conversations::lastMessagePreview, preview);
        row.set(db::conversations::unreadCount, qint64(1));
        row.set(db::conversations::hasUnread, true);
        const QList<db::ConversationsCompanion> rows{row};
        // A message older than the conversation's last one is stored but leaves the conversation's
        // row alone. With a last time of 2000, one stamped 1500 changes neither preview nor unread
        // count, while one stamped 2000 or later updates both.
        co_await db->conversationDao().upsertBatch(tenantId, rows);
    } else if (existing->lastMessageTime <= timestampMs) {
        db::ConversationsCompanion change;
        change.set(db::conversations::lastMessagePreview, preview);
        change.set(db::conversations::lastMessageTime, timestampMs);
        change.set(db::conversations::unreadCount, existing->unreadCount + 1);
        change.set(db::conversations::hasUnread, true);
        // The previous last message may have been an outgoing one; this one is incoming.
        change.set(db::conversations::lastFromMe, false);
        co_await db->conversationDao().applyLocal(tenantId, conversationId, change);
    }
    zlog(LogTag::push, conversationId + QStringLiteral(" : message ") + messageId +
                           QStringLiteral(" écrit en base locale"));
}

// The shared pointer held in this frame keeps the connection alive until the awaited ingestion has
// finished. An empty path means the default database.
QCoro::Task<void> ingestFromFile(QString databasePath, QVariantMap data)
{
    // Our own connection, closed when this ends.
    std::shared_ptr<db::AppDatabase> database =
        db::AppDatabase::open(databasePath.isEmpty() ? db::AppDatabase::defaultPath() : databasePath);
    co_await ingestPushMessage(database, std::move(data));
}

} // namespace

// The first non-empty of text and caption wins, and only then does the type decide: an image
// captioned "Menu" gives "Menu", one without a caption "📷 Photo". An unknown type gives the
// general word, so the preview is never empty.
QString apercuPush(const QString& text, const QString& caption, const QString& msgType)
{
    if (!text.isEmpty())
        return text;
    if (!caption.isEmpty())
        return caption;
    if (msgType == QLatin1String("image"))
        return QStringLiteral("📷 Photo");
    if (msgType == QLatin1String("video"))
        return QStringLiteral("🎬 Vidéo");
    if (msgType == QLatin1String("audio"))
        return QStringLiteral("🎤 Message vocal");
    if (msgType == QLatin1String("document"))
        return QStringLiteral("📄 Document");
    return QStringLiteral("Message");
}

// Data of another type, an empty id or a null database ends it without a write or a log line. A
// failure while the database gets ready or during the writes is logged and goes no further, so the
// awaiting caller sees a normal end.
QCoro::Task<void> ingestPushMessage(std::shared_ptr<db::AppDatabase> db, QVariantMap data)
{
    if (values::text(data, QStringLiteral("type")) != QLatin1String("message"))
        co_return;
    const QString tenantId = values::text(data, QStringLiteral("tenantId"));
    const QString conversationId = values::text(data, QStringLiteral("conversationId"));
    const QString messageId = values::text(data, QStringLiteral("messageId"));
    if (tenantId.isEmpty() || conversationId.isEmpty() || messageId.isEmpty() || !db)
        co_return;
    try {
        co_await db->ready();
        co_await ingest(db, tenantId, conversationId, messageId, std::move(data));
    } catch (...) {
        zlog(LogTag::push, QStringLiteral("ingestion impossible : ") + errorText(std::current_exception()));
    }
}

void installPushIngestion(QString databasePath)
{
    // The lambda only starts the coroutine, which receives its own copy of the path; nothing
    // captured here is needed once the call has returned its task.
    services::setPushIngestion(
        [databasePath](QVariantMap data) { return ingestFromFile(databasePath, std::move(data)); });
}

} // namespace zerya::sync
