#include "sync/conversation_backfill.h"

#include "base/errors.h"
#include "base/log.h"
#include "base/tasks.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "common/services/user_activity.h"
#include "platform/cloud/document_store.h"
#include "platform/prefs/preferences.h"
#include "store/app_database.h"
#include "store/daos/conversation_dao.h"
#include "sync/cloud_source.h"
#include "sync/conversation_mapper.h"

namespace zerya::sync {

struct ConversationBackfill::State {
    std::shared_ptr<db::AppDatabase> db;
    QString tenantId;
    std::shared_ptr<cloud::DocumentStore> documents;
    bool running = false;
    bool abandoned = false; // the owner is gone
    PauseGroup pauses;      // woken when the owner goes

    std::shared_ptr<cloud::DocumentStore> store() const { return storeOr(documents); }
    QString collectionPath() const { return cloudpath::conversations(tenantId); }
};

namespace {

using State = ConversationBackfill::State;

QDateTime cloudTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// Where the full load stands: after (time, id), or, for a cursor saved
// without its id, at that time (re-reading that instant is harmless,
// skipping part of it is not).
struct Cursor {
    qint64 ms = 0;
    QString id;
};

std::optional<Cursor> readCursor(const QString& tenantId)
{
    auto& prefs = prefs::Preferences::instance();
    const QVariant raw = prefs.value(ConversationBackfill::cursorKey(tenantId));
    if (!raw.isValid())
        return std::nullopt;
    bool ok = false;
    const qint64 ms = raw.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return Cursor{ms, prefs.text(ConversationBackfill::cursorIdKey(tenantId)).value_or(QString())};
}

void saveCursor(const QString& tenantId, const Cursor& cursor)
{
    auto& prefs = prefs::Preferences::instance();
    prefs.setValue(ConversationBackfill::cursorKey(tenantId), cursor.ms);
    prefs.setValue(ConversationBackfill::cursorIdKey(tenantId), cursor.id);
    prefs.sync();
}

cloud::Query pageQuery(const State& s, const std::optional<Cursor>& cursor)
{
    cloud::Query q = s.store()
                         ->collection(s.collectionPath())
                         .orderBy(QStringLiteral("lastMessageTime"), true)
                         .orderBy(cloud::kDocumentIdField, true);
    if (cursor) {
        if (cursor->id.isEmpty()) {
            q = q.startAt({cloudTime(cursor->ms)});
        } else {
            const cloud::DocumentPath ref{s.collectionPath() + QLatin1Char('/') + cursor->id};
            q = q.startAfter({cloudTime(cursor->ms), QVariant::fromValue(ref)});
        }
    }
    return q.limit(ConversationBackfill::kPageSize);
}

// One transaction for the whole page: rows and their visibility tokens.
QCoro::Task<void> upsertPage(std::shared_ptr<State> s, QList<cloud::DocumentSnapshot> docs)
{
    if (docs.isEmpty())
        co_return;
    QList<db::ConversationsCompanion> rows;
    db::VisibilityByConversation tokens;
    rows.reserve(docs.size());
    tokens.reserve(docs.size());
    for (const cloud::DocumentSnapshot& doc : docs) {
        rows.append(conversationCompanionFromData(s->tenantId, doc.id, doc.data));
        tokens.append({doc.id, visibilityTokensFromData(doc.data)});
    }
    co_await s->db->conversationDao().upsertBatch(s->tenantId, std::move(rows), std::move(tokens));
}

QCoro::Task<bool> runFullLoad(std::shared_ptr<State> s)
{
    if (s->running)
        co_return false;
    s->running = true;
    int loaded = 0;
    std::optional<bool> outcome;
    std::exception_ptr failure;
    try {
        auto& prefs = prefs::Preferences::instance();
        co_await s->db->ready();
        // An empty store in place of a damaged file: the cursor speaks of rows it no longer holds.
        if (s->db->takeFreshStart(s->tenantId)) {
            for (const QString& key : {ConversationBackfill::doneKey(s->tenantId), ConversationBackfill::cursorKey(s->tenantId),
                                       ConversationBackfill::cursorIdKey(s->tenantId)})
                prefs.remove(key);
            prefs.sync();
        }
        if (prefs.flag(ConversationBackfill::doneKey(s->tenantId)).value_or(false)) {
            s->running = false;
            co_return true;
        }
        std::optional<Cursor> cursor = readCursor(s->tenantId);
        int offline = 0;
        while (!outcome) {
            if (s->abandoned) {
                outcome = false;
                break;
            }
            cloud::Query query = pageQuery(*s, cursor);
            const cloud::QuerySnapshot page = co_await services::safeGet(std::move(query));
            if (page.metadata.fromCache) {
                if (++offline >= ConversationBackfill::kOfflineAnswersBeforeSuspend) {
                    zlog(LogTag::sync, QStringLiteral("rattrapage suspendu (hors ligne), %1 fiches cette session")
                                           .arg(loaded));
                    outcome = false;
                    break;
                }
                co_await s->pauses.pause(ConversationBackfill::kOfflineRetryMs);
                continue;
            }
            if (!page.isEmpty()) {
                co_await upsertPage(s, page.docs);
                loaded += page.size();
                const cloud::DocumentSnapshot& last = page.docs.last();
                const QVariant lastTime = last.get(QStringLiteral("lastMessageTime"));
                if (lastTime.typeId() == QMetaType::QDateTime) {
                    cursor = Cursor{lastTime.toDateTime().toMSecsSinceEpoch(), last.id};
                    saveCursor(s->tenantId, *cursor);
                    zlog(LogTag::sync, QStringLiteral("rattrapage : %1 fiches, curseur %2")
                                           .arg(loaded)
                                           .arg(cloudTime(cursor->ms).toLocalTime().toString(
                                               QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
                    if (page.size() == ConversationBackfill::kPageSize) {
                        // Paced only while someone uses the program.
                        if (services::UserActivity::activeWithin(ConversationBackfill::kUserActiveWindowMs))
                            co_await s->pauses.pause(ConversationBackfill::kPagePauseMs);
                        offline = 0;
                        continue;
                    }
                }
            }
            prefs.setValue(ConversationBackfill::doneKey(s->tenantId), true);
            prefs.sync();
            zlog(LogTag::sync, QStringLiteral("rattrapage terminé (%1 fiches cette session)").arg(loaded));
            outcome = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        zlog(LogTag::sync, QStringLiteral("rattrapage interrompu : ") + errorText(failure));
        outcome = false;
    }
    s->running = false;
    co_return *outcome;
}

QCoro::Task<int> fetchOlderPage(std::shared_ptr<State> s, QDateTime before, int count,
                                std::optional<QStringList> tokens)
{
    cloud::Query q = s->store()->collection(s->collectionPath());
    if (tokens && !tokens->isEmpty()) {
        QVariantList firsts;
        for (const QString& t : tokens->mid(0, ConversationBackfill::kMaxVisibilityTokens))
            firsts.append(t);
        q = q.where(QStringLiteral("visibleTo"), cloud::FilterOp::ArrayContainsAny, firsts);
    }
    q = q.orderBy(QStringLiteral("lastMessageTime"), true).startAfter({before.toUTC()}).limit(count);
    const cloud::QuerySnapshot page = co_await services::safeGet(q);
    co_await upsertPage(s, page.docs);
    co_return page.size();
}

} // namespace

ConversationBackfill::ConversationBackfill(std::shared_ptr<db::AppDatabase> db, QString tenantId,
                                           std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(tenantId)
    , m_state(std::make_shared<State>())
{
    m_state->db = std::move(db);
    m_state->tenantId = std::move(tenantId);
    m_state->documents = std::move(documents);
}

ConversationBackfill::~ConversationBackfill()
{
    m_state->abandoned = true;
    m_state->pauses.wakeAll();
}

QCoro::Task<bool> ConversationBackfill::runFull()
{
    return runFullLoad(m_state);
}

QCoro::Task<int> ConversationBackfill::fetchOlder(QDateTime before, int count, std::optional<QStringList> tokens)
{
    return fetchOlderPage(m_state, std::move(before), count, std::move(tokens));
}

bool ConversationBackfill::running() const
{
    return m_state->running;
}

QString ConversationBackfill::cursorKey(const QString& tenantId)
{
    return QStringLiteral("convBackfillCursor_") + tenantId;
}

QString ConversationBackfill::cursorIdKey(const QString& tenantId)
{
    return QStringLiteral("convBackfillCursorId_") + tenantId;
}

QString ConversationBackfill::doneKey(const QString& tenantId)
{
    return QStringLiteral("convBackfillDone_") + tenantId;
}

} // namespace zerya::sync
