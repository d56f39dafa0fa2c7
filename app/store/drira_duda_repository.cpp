/*
 * Reads go to the local database through the DAOs, where rows are turned into models; searches,
 * older pages and contact lists fall back to the cloud when the local answer is short, empty or
 * failing, while counts stay local. Single-field edits build a column change and a payload, then
 * meet in writeLocalFirst, which commits the conversation update with one outbox row and pokes the
 * drain afterwards. sendText and resendMessage run their own transactions because they also touch
 * a message row. Media, templates, contacts and locations bypass the outbox and return the cloud
 * repository's task as it is. Coroutines that use members after a suspension hold a keepAlive()
 * pointer, and statements are built before the transaction so its callback needs nothing from the
 * repository.
 */
#include "store/drira_duda_repository.h"

#include "base/clock.h"
#include "base/ids.h"
#include "base/json_safe.h"
#include "base/log.h"
#include "base/text.h"
#include "common/db/connection.h"
#include "common/models/chip_counts.h"
#include "store/app_database.h"
#include "store/daos/chip_counter_dao.h"
#include "store/daos/message_dao.h"
#include "store/daos/outbox_dao.h"
#include "store/row_mappers.h"

#include <QJsonDocument>
#include <QUuid>

#include <algorithm>

namespace zerya::data {

using models::Conversation;
using models::Message;

namespace {

// Also the threshold in fetchOlder: a local page with fewer rows than this is taken as a sign that
// the cloud may hold more.
constexpr int kOlderPage = 50;
constexpr int kContactsPage = 50;
constexpr int kResumedUploads = 20;


// Epoch milliseconds, the unit used for message times, the conversation's last message time and
// the outbox row's timestamps.
qint64 nowMs()
{
    return zerya::now().toMSecsSinceEpoch();
}

// Missing and empty count the same. Nothing is trimmed, so a string of spaces is not blank here.
bool isBlank(const std::optional<QString>& v)
{
    return !v || v->isEmpty();
}

// Keeps the order of the rows. The conversation watches hand this function over as their
// converter, and the reads call it directly.
QList<Conversation> toConversations(const QList<db::ConversationRow>& rows)
{
    QList<Conversation> out;
    out.reserve(rows.size());
    for (const auto& row : rows)
        out.append(conversationFromRow(row));
    return out;
}

// Shared by watchFiltered and countConversations so that a list and its count are built from the
// same criteria. An absent optional is passed on as absent.
db::ConversationFilter filterOf(std::optional<QString> assignedTo, std::optional<QString> city,
                                std::optional<QString> stage, std::optional<QString> status, bool unreadOnly)
{
    db::ConversationFilter f;
    f.assignedTo = std::move(assignedTo);
    f.city = std::move(city);
    f.stage = std::move(stage);
    f.status = std::move(status);
    f.unreadOnly = unreadOnly;
    return f;
}

} // namespace

// A name that is empty after trimming becomes "Vous", so sent messages never carry an empty agent
// name: "  Agent 1 " is stored as "Agent 1" and "   " as "Vous".
DriraDudaRepository::DriraDudaRepository(QString tenantId, std::shared_ptr<db::AppDatabase> db,
                                         std::shared_ptr<CloudChatRepository> cloud, QString agentName,
                                         ChatSyncHooks hooks)
    : m_tenantId(std::move(tenantId)), m_db(std::move(db)), m_cloud(std::move(cloud)),
      m_agentName(agentName.trimmed().isEmpty() ? QStringLiteral("Vous") : agentName.trimmed()),
      m_hooks(std::move(hooks))
{
}

// Watches ------------------------------------------------------------------

Stream<QList<Conversation>> DriraDudaRepository::watchConversations(int limit)
{
    // Records made where the rows are read; the mark stays on this thread.
    Stream<QList<Conversation>> list = m_db->conversationDao().watchList(limit, m_tenantId, toConversations);
    // The mark is copied out of the hooks so that the lambda below holds no pointer to the
    // repository, which the stream may outlive.
    auto mark = m_hooks.traceMark;
    if (!mark)
        return list;
    // The mapping only observes: the list goes through unchanged, and the mark receives its size.
    return list.map([mark](const QList<Conversation>& conversations) {
        mark(QStringLiteral("Première liste de discussions"),
             QStringLiteral("%1 fiches · base locale").arg(conversations.size()));
        return conversations;
    });
}

Stream<QList<Conversation>> DriraDudaRepository::watchFiltered(std::optional<QString> assignedTo,
                                                               std::optional<QString> city, int limit,
                                                               std::optional<QString> stage,
                                                               std::optional<QString> status, bool unreadOnly)
{
    return m_db->conversationDao()
        .watchFiltered(limit, m_tenantId, filterOf(assignedTo, city, stage, status, unreadOnly), toConversations);
}

// Emits an empty optional while no row matches the id, so a listener can tell a conversation that
// is absent or was deleted from one that has changed.
Stream<std::optional<Conversation>> DriraDudaRepository::watchConversation(QString conversationId)
{
    return m_db->conversationDao().watchOne(m_tenantId, conversationId).map(
        [](const std::optional<db::ConversationRow>& row) -> std::optional<Conversation> {
            if (!row)
                return std::nullopt;
            return conversationFromRow(*row);
        });
}

Stream<QList<Message>> DriraDudaRepository::watchMessages(QString conversationId, int limit)
{
    // Called as soon as the watch is requested, before the local stream is returned. Without this
    // hook the stream still works, but shows only what the local store receives by other means.
    if (m_hooks.watchConversationMessages)
        m_hooks.watchConversationMessages(conversationId, limit);
    return m_db->messageDao().watchForConversation(m_tenantId, conversationId, limit).map(
        [](const QList<db::MessageRow>& rows) {
            QList<Message> out;
            out.reserve(rows.size());
            for (const auto& row : rows)
                out.append(messageFromRow(row));
            // Puts the list in time order whatever order the query gives. The sort is stable, so
            // messages sharing a timestamp keep their query order: times 30, 10, 10 become the two
            // 10s in their original order, then 30, and equal messages do not swap places between
            // emissions.
            std::stable_sort(out.begin(), out.end(),
                             [](const Message& a, const Message& b) { return a.timestamp < b.timestamp; });
            return out;
        });
}

Stream<QList<Conversation>> DriraDudaRepository::watchBlocked()
{
    return m_db->conversationDao().watchBlocked(m_tenantId).map(toConversations);
}

// Unlike the other watches, this one does not read the local database; watchLocalCounters does.
Stream<models::ChipCounts> DriraDudaRepository::watchCounters()
{
    return m_cloud->watchCounters();
}

// An absent document and an unreadable one differ. With no stored JSON the result is an empty
// optional; with JSON that does not parse, Qt yields an empty map, so numbersOf still runs and the
// optional holds its result.
Stream<std::optional<QMap<QString, qint64>>> DriraDudaRepository::watchLocalCounters(QString docId)
{
    return m_db->chipCounterDao().watchJson(m_tenantId, docId).map([](const std::optional<QString>& json) {
        std::optional<QMap<QString, qint64>> numbers;
        if (json)
            numbers = models::ChipCounts::numbersOf(QJsonDocument::fromJson(json->toUtf8()).toVariant().toMap());
        return numbers;
    });
}

// Reads --------------------------------------------------------------------

QCoro::Task<QList<Conversation>> DriraDudaRepository::fetchOlder(QDateTime before)
{
    // The database and the hooks are used again after suspensions, so the repository has to
    // outlive each await.
    const auto alive = keepAlive();
    QList<db::ConversationRow> rows = co_await m_db->conversationDao().fetchOlder(before, m_tenantId);
    // With 12 local rows, for example, the hook is asked for 50 conversations before the same date
    // and the local query then runs again; with 50 rows the cloud is not contacted. The hook's own
    // result is ignored because what it brings is read back from the local store.
    if (rows.size() < kOlderPage && m_hooks.fetchOlderConversations) {
        // rows is reassigned only once the second query has completed, so a failure in either
        // await leaves the first page intact. Being offline therefore shortens the list instead of
        // raising an error.
        try {
            co_await m_hooks.fetchOlderConversations(before, kOlderPage, std::nullopt);
            rows = co_await m_db->conversationDao().fetchOlder(before, m_tenantId);
        } catch (...) {
            // The local page stands.
        }
    }
    co_return toConversations(rows);
}

// A blank query returns an empty list without touching the database or the cloud. Otherwise the
// full-text index is tried first, and the cloud is asked only when it finds nothing or throws.
QCoro::Task<QList<Conversation>> DriraDudaRepository::searchConversations(QString query, int limit)
{
    const auto alive = keepAlive();
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        co_return {};
    try {
        const auto rows = co_await m_db->conversationDao().searchFts(m_tenantId, trimmed, limit);
        if (!rows.isEmpty())
            co_return toConversations(rows);
    } catch (const std::exception& e) {
        zlog("[FTS]", QStringLiteral("recherche locale en échec : %1").arg(QString::fromUtf8(e.what())));
    }
    // Reached both after an empty local result and after a logged error. It stands outside the
    // handler because C++ does not allow co_await inside a catch block. An error from the cloud is
    // not caught and reaches the caller.
    co_return co_await m_cloud->searchConversations(query, limit);
}

// Purely local: the result counts the rows present in this database, with no fallback to the
// cloud.
QCoro::Task<qint64> DriraDudaRepository::countConversations(std::optional<QString> assignedTo,
                                                            std::optional<QString> city, std::optional<QString> stage,
                                                            std::optional<QString> status, bool unreadOnly)
{
    co_return co_await m_db->conversationDao().countFiltered(m_tenantId,
                                                             filterOf(assignedTo, city, stage, status, unreadOnly));
}

QCoro::Task<db::OpenConversationCounts> DriraDudaRepository::countChips(QString assignee)
{
    co_return co_await m_db->conversationDao().countOpen(m_tenantId, assignee);
}

// Text in the query turns this into a search with the same limit. A blank query gives the first
// local page, and the cloud is asked only if that page is empty.
QCoro::Task<QList<Conversation>> DriraDudaRepository::listContacts(QString query, int limit)
{
    const auto alive = keepAlive();
    const QString trimmed = query.trimmed();
    if (!trimmed.isEmpty())
        co_return co_await searchConversations(trimmed, limit);
    const auto rows = co_await m_db->conversationDao().listContactsPage(limit, m_tenantId, std::nullopt);
    if (!rows.isEmpty())
        co_return toConversations(rows);
    co_return co_await m_cloud->listContacts(query, limit);
}

// The cursor is the lowercase name after which the page starts; none or an empty one asks for the
// first page.
QCoro::Task<QList<Conversation>> DriraDudaRepository::listContactsPage(std::optional<QString> afterNameLower)
{
    const auto alive = keepAlive();
    const auto rows = co_await m_db->conversationDao().listContactsPage(kContactsPage, m_tenantId, afterNameLower);
    // An empty page after a cursor means the end of the list, so it is returned as it is. Only an
    // empty first page, as in a local store with no contacts yet, goes to the cloud. With 120
    // contacts the pages hold 50, 50 and 20 rows, and a further request returns an empty list
    // without a network call.
    if (!rows.isEmpty() || !isBlank(afterNameLower))
        co_return toConversations(rows);
    co_return co_await m_cloud->listContactsPage(afterNameLower, kContactsPage);
}

// Local-first writes ----------------------------------------------------------

QCoro::Task<void> DriraDudaRepository::writeLocalFirst(QString conversationId,
                                                       db::ConversationsCompanion change, QString kind,
                                                       QVariantMap payload)
{
    // Added here so that callers of this overload need not set it. The overload taking a ready
    // statement adds nothing, so such a statement has to set local_dirty itself.
    change.set(db::conversations::localDirty, true);
    // Tenant and id together select the row, which keeps the change inside this workspace.
    const auto update =
        change.updateSql({{QStringLiteral("tenant_id"), m_tenantId}, {QStringLiteral("id"), conversationId}});
    co_await writeLocalFirst(conversationId, update, std::move(kind), std::move(payload));
}

// Both overloads end here. The outbox row gets a fresh UUID of its own, and its conversation
// column names the target, which is why a payload may be empty, as it is for markRead and
// markUnread.
QCoro::Task<void> DriraDudaRepository::writeLocalFirst(QString conversationId, QPair<QString, QVariantList> update,
                                                       QString kind, QVariantMap payload)
{
    const auto alive = keepAlive();
    const qint64 now = nowMs();
    db::OutboxCompanion op =
        db::OutboxCompanion::insert(newUuid(), m_tenantId, kind, jsonEncodeSafe(payload), now, now);
    op.set(db::outbox::conversationId, std::optional<QString>(conversationId));
    // A key collision makes the insert fail instead of replacing an operation that is already
    // queued.
    const auto insert = op.insertSql(db::Companion::OnConflict::Fail);
    co_await m_db->ready();
    // The callback captures the two finished statements by value. A failure in either must undo
    // both: a local change without its operation would never reach the cloud, and an operation
    // without the change would leave the screen behind.
    auto work = [insert, update](db::Transaction& tx) {
        tx.execute(update.first, update.second);
        tx.execute(insert.first, insert.second);
    };
    co_await m_db->connection().transaction(std::move(work));
    // Only after the commit, so that the woken drain can find the new row. If the transaction
    // throws, this is not reached and nothing is poked.
    if (m_hooks.pokeOutbox)
        m_hooks.pokeOutbox();
}

// Writes three things in one transaction: the message as pending, the conversation's preview, and
// a send_text operation. The caller's wait ends once they are stored, not when the message has
// been sent.
QCoro::Task<void> DriraDudaRepository::sendText(QString conversationId, QString text,
                                                std::optional<QString> replyToWamid, std::optional<QString> replyToText,
                                                std::optional<bool> replyToFromMe)
{
    const auto alive = keepAlive();
    namespace m = db::messages;
    namespace c = db::conversations;
    const qint64 now = nowMs();
    // The same id goes into the message's id, its wamid and the operation's optimisticMessageId.
    // That last link is how resendMessage finds the operation for a message. The outbox row's own
    // key is a separate UUID.
    const QString id = newUuid(); // the message's identifier here and in the cloud

    db::MessagesCompanion message =
        db::MessagesCompanion::insert(id, m_tenantId, conversationId, QStringLiteral("outgoing"), QStringLiteral("text"), now);
    message.set(m::messageText, text);
    message.set(m::status, QStringLiteral("pending"));
    message.set(m::agentName, std::optional<QString>(m_agentName));
    message.set(m::wamid, std::optional<QString>(id));
    message.set(m::replyToWamid, replyToWamid);
    message.set(m::replyToText, replyToText);
    message.set(m::replyToFromMe, replyToFromMe);
    message.set(m::localDirty, true);

    db::ConversationsCompanion preview;
    // The prefix is fixed and does not use the agent's name: "Bonjour" gives the preview "Vous :
    // Bonjour".
    preview.set(c::lastMessagePreview, QStringLiteral("Vous : ") + text);
    preview.set(c::lastMessageTime, now);
    // Answering also clears the unread state locally. No separate mark_read operation is queued
    // for it.
    preview.set(c::unreadCount, qint64(0));
    preview.set(c::hasUnread, false);
    preview.set(c::lastFromMe, true);
    preview.set(c::localDirty, true);

    // clientAt repeats the local message time. The reply keys are added only when they have a
    // value, so a plain message carries just text and clientAt.
    QVariantMap payload{{QStringLiteral("text"), text}, {QStringLiteral("clientAt"), now}};
    if (replyToWamid)
        payload.insert(QStringLiteral("replyToWamid"), *replyToWamid);
    if (replyToText)
        payload.insert(QStringLiteral("replyToText"), *replyToText);
    if (replyToFromMe)
        payload.insert(QStringLiteral("replyToFromMe"), *replyToFromMe);
    db::OutboxCompanion op = db::OutboxCompanion::insert(newUuid(), m_tenantId, db::outbox_kind::sendText,
                                                         jsonEncodeSafe(payload), now, now);
    op.set(db::outbox::conversationId, std::optional<QString>(conversationId));
    op.set(db::outbox::optimisticMessageId, std::optional<QString>(id));

    // The message may replace a row with the same key, whereas the outbox insert further down must
    // fail on a duplicate.
    const auto messageSql = message.insertSql(db::Companion::OnConflict::Replace);
    const auto previewSql =
        preview.updateSql({{QStringLiteral("tenant_id"), m_tenantId}, {QStringLiteral("id"), conversationId}});
    const auto outboxSql = op.insertSql(db::Companion::OnConflict::Fail);
    co_await m_db->ready();
    // The message and its outbox row land together or not at all: a pending
    // message without its operation would never be sent nor fail.
    auto work = [messageSql, previewSql, outboxSql](db::Transaction& tx) {
        tx.execute(messageSql.first, messageSql.second);
        tx.execute(previewSql.first, previewSql.second);
        tx.execute(outboxSql.first, outboxSql.second);
    };
    co_await m_db->connection().transaction(std::move(work));
    if (m_hooks.pokeOutbox)
        m_hooks.pokeOutbox();
}

QCoro::Task<void> DriraDudaRepository::markRead(QString conversationId)
{
    db::ConversationsCompanion change;
    change.set(db::conversations::unreadCount, qint64(0));
    change.set(db::conversations::hasUnread, false);
    const QVariantMap none;
    co_await writeLocalFirst(conversationId, change, db::outbox_kind::markRead, none);
}

// The new count depends on the stored one (0 becomes 1, 4 stays 4), so the statement is written
// out by hand to let the database compute it. It goes to the overload that takes a statement,
// hence the explicit local_dirty = 1.
QCoro::Task<void> DriraDudaRepository::markUnread(QString conversationId)
{
    // Unread keeps the messages already counted: at least 1, never fewer.
    const QPair<QString, QVariantList> update{
        QStringLiteral("UPDATE conversations SET unread_count = MAX(unread_count, 1), has_unread = 1, "
                       "local_dirty = 1 WHERE tenant_id = ? AND id = ?"),
        {m_tenantId, conversationId}};
    const QVariantMap none;
    co_await writeLocalFirst(conversationId, update, db::outbox_kind::markUnread, none);
}

QCoro::Task<void> DriraDudaRepository::setStage(QString conversationId, std::optional<QString> stage,
                                                std::optional<QString> lostReason, std::optional<QString> note)
{
    // The column change is built from this one StageChange, and its clears() also decides whether
    // the payload sends a stage or a null.
    const models::StageChange staged = models::StageChange::of(stage, lostReason, note);
    const db::ConversationsCompanion change = db::ConversationsCompanion::stageChange(staged, nowMs());
    // All three keys are always present, with a null variant for a missing value, unlike the
    // optional keys in sendText. The stage is dereferenced only when clears() is false, so
    // clears() has to be true whenever no stage is given.
    const QVariantMap payload{
        {QStringLiteral("stage"), staged.clears() ? QVariant() : QVariant(*stage)},
        {QStringLiteral("lostReason"), lostReason ? QVariant(*lostReason) : QVariant()},
        {QStringLiteral("note"), note ? QVariant(*note) : QVariant()},
    };
    co_await writeLocalFirst(conversationId, change, db::outbox_kind::setStage, payload);
}

QCoro::Task<void> DriraDudaRepository::setWorker(QString conversationId, bool worker)
{
    db::ConversationsCompanion change;
    change.set(db::conversations::isWorker, worker);
    const QVariantMap payload{{QStringLiteral("worker"), worker}};
    co_await writeLocalFirst(conversationId, change, db::outbox_kind::setWorker, payload);
}

// Clearing and setting share one path: " Tunis " is stored and sent as "Tunis", while a missing or
// all-space city empties the column and sends a null under the city key.
QCoro::Task<void> DriraDudaRepository::updateCity(QString conversationId, std::optional<QString> city)
{
    const std::optional<QString> trimmed =
        city && !city->trimmed().isEmpty() ? std::optional(city->trimmed()) : std::nullopt;
    db::ConversationsCompanion change;
    change.set(db::conversations::city, trimmed);
    const QVariantMap payload{{QStringLiteral("city"), trimmed ? QVariant(*trimmed) : QVariant()}};
    co_await writeLocalFirst(conversationId, change, db::outbox_kind::updateCity, payload);
}

QCoro::Task<void> DriraDudaRepository::updateBusiness(QString conversationId, models::ClientDetails details)
{
    const QVariantMap map = details.toMap();
    db::ConversationsCompanion change;
    change.set(db::conversations::businessJson, jsonEncodeSafe(map));
    // The phone column follows the WhatsApp number only from 8 digits on. With 7 or fewer, the
    // column is left out of the update and keeps its stored value, while the details map is still
    // saved and queued whole.
    const QString digits = asciiDigitsOf(details.telWhatsapp);
    if (digits.size() >= 8)
        change.set(db::conversations::phone, digits);
    const QVariantMap payload{{QStringLiteral("business"), map}};
    co_await writeLocalFirst(conversationId, change, db::outbox_kind::updateBusiness, payload);
}

QCoro::Task<void> DriraDudaRepository::renameContact(QString conversationId, QString name)
{
    db::ConversationsCompanion change;
    change.set(db::conversations::contactName, name);
    // The folded name is derived from the same string in the same update, so it cannot lag behind
    // the displayed one. The name is stored as given, without trimming.
    change.set(db::conversations::contactNameLower, sansAccentNiCasse(name));
    const QVariantMap payload{{QStringLiteral("name"), name}};
    co_await writeLocalFirst(conversationId, change, db::outbox_kind::renameContact, payload);
}

QCoro::Task<void> DriraDudaRepository::setBlocked(QString conversationId, bool blocked)
{
    db::ConversationsCompanion change;
    change.set(db::conversations::blocked, blocked);
    const QVariantMap payload{{QStringLiteral("blocked"), blocked}};
    co_await writeLocalFirst(conversationId, change, db::outbox_kind::setBlocked, payload);
}

// Revives the operation already queued for this message instead of adding a second one, so its
// payload stays as first written. A message with no outbox row, such as one that did not go
// through sendText, is resent by the cloud repository.
QCoro::Task<void> DriraDudaRepository::resendMessage(QString conversationId, Message message)
{
    const auto alive = keepAlive();
    const auto row = co_await m_db->outboxDao().findByOptimisticMessage(m_tenantId, conversationId, message.id);
    if (!row) {
        co_await m_cloud->resendMessage(conversationId, message);
        co_return;
    }
    // Together: a "pending" message whose operation stayed failed would wait forever.
    const QString tenantId = m_tenantId;
    // These values are copied into locals so that the transaction callback captures neither the
    // repository nor the looked-up row.
    const QString messageId = message.id;
    const QString localId = row->localId;
    const qint64 now = nowMs();
    auto work = [tenantId, conversationId, messageId, localId, now](db::Transaction& tx) {
        tx.execute(QStringLiteral("UPDATE messages SET status = ? WHERE tenant_id = ? AND conversation_id = ? AND id = ?"),
                   {QStringLiteral("pending"), tenantId, conversationId, messageId});
        // The attempt count restarts at 0 and the old error is erased along with the status, so
        // the operation is pending again as if newly queued. Its creation time is not touched.
        tx.execute(QStringLiteral("UPDATE outbox SET status = ?, attempts = 0, last_error = NULL, updated_at = ? "
                                  "WHERE tenant_id = ? AND local_id = ?"),
                   {db::outbox_status::pending, now, tenantId, localId});
    };
    co_await m_db->connection().transaction(std::move(work));
    if (m_hooks.pokeOutbox)
        m_hooks.pokeOutbox();
}

// Handed to the cloud ------------------------------------------------------------

QCoro::Task<void> DriraDudaRepository::sendMediaFile(QString conversationId, std::optional<qint64> durationMs,
                                                     std::optional<QString> caption, QString filePath, QString mimeType,
                                                     models::MessageType type)
{
    // This method and the similar ones below are not coroutines: the cloud's task is returned
    // directly, so nothing of this object is used once the call has returned and keepAlive() is
    // not needed. Errors reach whoever awaits the task.
    return m_cloud->sendMediaFile(conversationId, durationMs, caption, filePath, mimeType, type);
}

QCoro::Task<void> DriraDudaRepository::sendMediaUrl(QString conversationId, std::optional<QString> caption,
                                                    std::optional<QString> text, QString mediaUrl,
                                                    std::optional<QString> mimeType, models::MessageType type)
{
    return m_cloud->sendMediaUrl(conversationId, caption, text, mediaUrl, mimeType, type);
}

QCoro::Task<void> DriraDudaRepository::sendTemplate(QString conversationId, QStringList buttons, QString footer,
                                                    QString header, QStringList params, QString renderedText,
                                                    QString lang, QString templateName)
{
    return m_cloud->sendTemplate(conversationId, buttons, footer, header, params, renderedText, lang, templateName);
}

QCoro::Task<void> DriraDudaRepository::sendInteractive(QString conversationId, QString body, QString kind,
                                                       QString buttonLabel, QList<InteractiveOption> options)
{
    // The cloud method takes one more optional argument, which this class does not offer to its
    // callers and always leaves empty.
    return m_cloud->sendInteractive(conversationId, body, kind, buttonLabel, options, std::nullopt);
}

QCoro::Task<void> DriraDudaRepository::sendContacts(QString conversationId, QList<models::FicheContact> cards)
{
    return m_cloud->sendContacts(conversationId, cards);
}

QCoro::Task<void> DriraDudaRepository::sendAutoContent(QString conversationId, models::AutoMessageContent content)
{
    return m_cloud->sendAutoContent(conversationId, content);
}

QCoro::Task<void> DriraDudaRepository::sendLocation(QString conversationId, QString address, QString name,
                                                    double latitude, double longitude)
{
    return m_cloud->sendLocation(conversationId, address, name, latitude, longitude);
}

QCoro::Task<void> DriraDudaRepository::annulerEnvoi(QString conversationId, QString messageId)
{
    return m_cloud->annulerEnvoi(conversationId, messageId);
}

QCoro::Task<int> DriraDudaRepository::reprendreMediasEnAttente()
{
    // Each call passes a cap of 20, so a long backlog is not requested in one go.
    return m_cloud->reprendreMediasEnAttente(kResumedUploads);
}

QCoro::Task<std::optional<QString>> DriraDudaRepository::migratePhone(QString conversationId,
                                                                      models::ClientDetails details,
                                                                      std::optional<QString> contactName)
{
    return m_cloud->migratePhone(conversationId, details, contactName);
}

QCoro::Task<void> DriraDudaRepository::deleteConversation(QString conversationId)
{
    // Needed because the database member is used after the cloud call has suspended.
    const auto alive = keepAlive();
    // An exception here leaves the coroutine before the local delete, so a refused or offline
    // deletion keeps the conversation and its messages visible on this device.
    co_await m_cloud->deleteConversation(conversationId);
    co_await m_db->conversationDao().deleteWithMessages(m_tenantId, conversationId);
}

} // namespace zerya::data
