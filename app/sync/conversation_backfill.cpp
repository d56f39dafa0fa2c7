/*
 * Runs a resumable history load as coroutines over a shared State, so that a run in progress can
 * outlive the object that began it. runFullLoad reads a page from the cursor, maps it and hands it
 * to the store; settleBackfillPage then waits for that write before it saves the page's cursor.
 * That order is what makes a restart correct: a saved cursor speaks only of rows already stored.
 * fetchOlderPage uses the same reach, store and mapping but touches neither the cursor nor the
 * done key.
 */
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

// Held through shared_ptr by the object and by its coroutines, so the fields stay valid after the
// object is destroyed.
struct ConversationBackfill::State {
    std::shared_ptr<db::AppDatabase> db;
    QString tenantId;
    std::shared_ptr<cloud::DocumentStore> documents;
    cloud::ConversationReach reach;
    // True for the length of one full load. fetchOlderPage neither reads nor sets it, so an older
    // page can be fetched while the load runs.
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

// None means starting from the newest conversation: no key was saved, or its value does not
// convert to an integer. A time saved without an id gives a cursor with an empty id, which
// pageQuery treats apart.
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

// Called only by settleBackfillPage, once the rows are stored: saved any earlier, a stop in
// between would make the next start skip a page that was never written.
void saveCursor(const QString& tenantId, const Cursor& cursor)
{
    auto& prefs = prefs::Preferences::instance();
    prefs.setValue(ConversationBackfill::cursorKey(tenantId), cursor.ms);
    prefs.setValue(ConversationBackfill::cursorIdKey(tenantId), cursor.id);
    prefs.sync();
}

// The document id is the second sort key because several conversations can share one
// lastMessageTime; a page ending among them could not be continued exactly by time alone. The
// bounds below follow the order of the two orderBy calls: time, then document.
cloud::Query pageQuery(const State& s, const std::optional<Cursor>& cursor)
{
    cloud::Query q = s.reach.apply(s.store()->collection(s.collectionPath()))
                         .orderBy(QStringLiteral("lastMessageTime"), true)
                         .orderBy(cloud::kDocumentIdField, true);
    if (cursor) {
        // With ms = 5000 and no id, the page begins with the conversations at 5000. With id "b" it
        // begins just after b: first "a" if it shares that time, since ids descend too, then
        // earlier times.
        if (cursor->id.isEmpty()) {
            q = q.startAt({cloudTime(cursor->ms)});
        } else {
            const cloud::DocumentPath ref{s.collectionPath() + QLatin1Char('/') + cursor->id};
            q = q.startAfter({cloudTime(cursor->ms), QVariant::fromValue(ref)});
        }
    }
    return q.limit(ConversationBackfill::kPageSize);
}

// Both lists hold one entry for each document, in the same order.
struct BackfillPage {
    QList<db::ConversationsCompanion> rows;
    db::VisibilityByConversation tokens;
};

// A document the mapper refuses throws from here, before any row of its page is handed to the
// store: in the full load this ends the run, in fetchOlderPage it reaches the caller.
BackfillPage mapBackfillPage(const State& s, const QList<cloud::DocumentSnapshot>& docs)
{
    BackfillPage page;
    page.rows.reserve(docs.size());
    page.tokens.reserve(docs.size());
    for (const cloud::DocumentSnapshot& doc : docs) {
        page.rows.append(conversationCompanionFromData(s.tenantId, doc.id, doc.data));
        page.tokens.append({doc.id, visibilityTokensFromData(doc.data)});
    }
    return page;
}

// One transaction for the whole page: rows and their visibility tokens.
QCoro::Task<void> storeBackfillPage(std::shared_ptr<State> s, BackfillPage page)
{
    if (page.rows.isEmpty())
        co_return;
    co_await s->db->conversationDao().upsertBatch(s->tenantId, std::move(page.rows), std::move(page.tokens));
}

// Mapping and storing in a row, for fetchOlderPage, which has no next page to overlap them with.
QCoro::Task<void> upsertPage(std::shared_ptr<State> s, QList<cloud::DocumentSnapshot> docs)
{
    BackfillPage page = mapBackfillPage(*s, docs);
    co_await storeBackfillPage(std::move(s), std::move(page));
}

// A QCoro task starts running when it is called, so calling this without co_await is what puts a
// page read in flight. The arguments are taken by value because the caller's cursor moves on
// meanwhile.
QCoro::Task<cloud::QuerySnapshot> readBackfillPage(std::shared_ptr<State> s, std::optional<Cursor> cursor)
{
    cloud::Query query = pageQuery(*s, cursor);
    co_return co_await services::safeGet(std::move(query));
}

// A page handed to the store and not yet known stored: its cursor is saved
// once it is.
struct BackfillPageInStore {
    QCoro::Task<void> stored;
    std::optional<Cursor> cursor;
    int size = 0;
};

// Waits for the page in the store, if any, then saves its cursor; returns
// the conversations loaded this session.
QCoro::Task<int> settleBackfillPage(std::shared_ptr<State> s, std::optional<BackfillPageInStore>& storing, int loaded)
{
    if (!storing)
        co_return loaded;
    // Taken out of `storing` before the wait: if the write throws, the slot is already empty and
    // the last settle in runFullLoad does not await the same task again.
    BackfillPageInStore page = std::move(*storing);
    storing.reset();
    co_await std::move(page.stored);
    // Reached only when the write succeeded. A failed one throws above and leaves the earlier
    // cursor in place, so the next run reads this page again.
    loaded += page.size;
    // Without a cursor (the page's last conversation had no usable time) the rows are kept and the
    // saved position does not move.
    if (page.cursor) {
        saveCursor(s->tenantId, *page.cursor);
        zlog(LogTag::sync, QStringLiteral("rattrapage : %1 fiches, curseur %2")
                               .arg(loaded)
                               .arg(cloudTime(page.cursor->ms).toLocalTime().toString(
                                   QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    }
    co_return loaded;
}

// Each turn reads a page, settles the write before it, then starts its own, so at most one write
// is in flight. The load is complete on an empty page, on one shorter than kPageSize, or on one
// whose last document gives no time to continue from. The done key is set only then; after a
// failure or a suspension, a later run goes on from the saved cursor.
QCoro::Task<bool> runFullLoad(std::shared_ptr<State> s)
{
    if (s->running)
        co_return false;
    s->running = true;
    int loaded = 0;
    // Empty while the load goes on; giving it a value is what ends the loop.
    std::optional<bool> outcome;
    // C++ allows no co_await inside a catch block, so the exception is kept here and the last page
    // is settled after the handler.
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
        // This return leaves before the common end, so it clears `running` itself; otherwise each
        // later call would be turned away.
        if (prefs.flag(ConversationBackfill::doneKey(s->tenantId)).value_or(false)) {
            s->running = false;
            co_return true;
        }
        // The cursor of the last page read; saved once that page is stored.
        std::optional<Cursor> cursor = readCursor(s->tenantId);
        // Cached answers in a row; back to 0 after a server page that has more behind it.
        int offline = 0;
        // While nobody uses the program, the next page is read, and mapped,
        // as this one is being stored.
        std::optional<QCoro::Task<cloud::QuerySnapshot>> ahead;
        std::optional<BackfillPageInStore> storing;
        try {
            while (!outcome) {
                if (s->abandoned) {
                    outcome = false;
                    break;
                }
                std::optional<cloud::QuerySnapshot> read;
                const bool readAhead = ahead.has_value();
                if (readAhead) {
                    // Moved out and the slot emptied before the wait, so the next turn cannot find
                    // a spent task there.
                    QCoro::Task<cloud::QuerySnapshot> next = std::move(*ahead);
                    ahead.reset();
                    read.emplace(co_await std::move(next));
                } else {
                    read.emplace(co_await readBackfillPage(s, cursor));
                }
                // A page read ahead when the owner went is not stored: the
                // load stops after the page it was storing.
                if (readAhead && s->abandoned) {
                    outcome = false;
                    break;
                }
                const cloud::QuerySnapshot& page = *read;
                // The cache may hold only part of the history, so its answer neither moves the
                // cursor nor ends the load: the same position is read again. Two such answers each
                // cost a pause of 5 s; the third in a row suspends the run.
                if (page.metadata.fromCache) {
                    loaded = co_await settleBackfillPage(s, storing, loaded);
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
                    const cloud::DocumentSnapshot& last = page.docs.last();
                    const QVariant lastTime = last.get(QStringLiteral("lastMessageTime"));
                    std::optional<Cursor> reached;
                    if (lastTime.typeId() == QMetaType::QDateTime)
                        reached = Cursor{lastTime.toDateTime().toMSecsSinceEpoch(), last.id};
                    // 300 documents may have more behind them, 299 cannot. A history of exactly
                    // 600 therefore takes a third read, which comes back empty and ends the load.
                    const bool more = reached && page.size() == ConversationBackfill::kPageSize;
                    // Paced only while someone uses the program: then each
                    // page is stored, and a pause passes, before the next read.
                    const bool paced =
                        more && services::UserActivity::activeWithin(ConversationBackfill::kUserActiveWindowMs);
                    // Starts from `reached` because `cursor` is moved on only further down.
                    if (more && !paced && !s->abandoned)
                        ahead.emplace(readBackfillPage(s, reached));
                    // If mapping throws, `storing` still holds the previous page, which is settled
                    // after the loop.
                    BackfillPage mapped = mapBackfillPage(*s, page.docs);
                    // The slot holds one page, so the previous one is settled before it is filled
                    // again. This also saves the cursors in reading order.
                    loaded = co_await settleBackfillPage(s, storing, loaded);
                    storing.emplace(BackfillPageInStore{storeBackfillPage(s, std::move(mapped)), reached, int(page.size())});
                    if (reached)
                        cursor = reached;
                    if (more) {
                        if (paced) {
                            loaded = co_await settleBackfillPage(s, storing, loaded);
                            co_await s->pauses.pause(ConversationBackfill::kPagePauseMs);
                        }
                        offline = 0;
                        continue;
                    }
                }
                // The last page read ahead may be empty: the one before it ends the load.
                loaded = co_await settleBackfillPage(s, storing, loaded);
                // Comes after the settle above: a last write that fails throws before the flag is
                // set, and the load is not taken for complete.
                prefs.setValue(ConversationBackfill::doneKey(s->tenantId), true);
                prefs.sync();
                zlog(LogTag::sync, QStringLiteral("rattrapage terminé (%1 fiches cette session)").arg(loaded));
                outcome = true;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        // A page handed to the store before the failure or the end is
        // stored, and its cursor kept, before the run answers.
        try {
            loaded = co_await settleBackfillPage(s, storing, loaded);
        } catch (...) {
            failure = std::current_exception();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        zlog(LogTag::sync, QStringLiteral("rattrapage interrompu : ") + errorText(failure));
        // A failure can arrive before the loop has chosen an outcome; this gives the dereference
        // below a value in that case too.
        outcome = false;
    }
    s->running = false;
    co_return *outcome;
}

// startAfter gets the time alone, so all conversations at exactly `before` are left out. An empty
// token list filters nothing, like no list at all. The result is the number of documents read.
QCoro::Task<int> fetchOlderPage(std::shared_ptr<State> s, QDateTime before, int count,
                                std::optional<QStringList> tokens)
{
    cloud::Query q = s->reach.apply(s->store()->collection(s->collectionPath()));
    if (tokens && !tokens->isEmpty()) {
        QVariantList firsts;
        // Firestore limits how many values such a filter takes: of 45 tokens, the first 30 are
        // sent.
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
                                           std::shared_ptr<cloud::DocumentStore> documents,
                                           cloud::ConversationReach reach)
    : m_tenantId(tenantId)
    , m_state(std::make_shared<State>())
{
    m_state->db = std::move(db);
    // Moved only here, since the initialiser list above has already copied it into m_tenantId.
    m_state->tenantId = std::move(tenantId);
    m_state->documents = std::move(documents);
    m_state->reach = std::move(reach);
}

// Does not wait for a load in progress. The flag is raised before the wake-up, so a run sleeping
// between pages sees it as it resumes instead of going on to another page.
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

// The workspace id is part of the key, so each workspace resumes from its own position.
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
