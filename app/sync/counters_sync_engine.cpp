/*
 * Follows up to three counter documents at once, each through its own queue that turns a snapshot
 * into JSON and upserts it under tenant and document id. Starting first drops the earlier
 * subscriptions, then opens one per id; stopping and destruction take the same path through
 * cancelAll. The shared state holds the followed queues plus a running total, so the count of
 * handled snapshots carries over from one start to the next.
 */
#include "sync/counters_sync_engine.h"

#include "base/clock.h"
#include "base/json_safe.h"
#include "base/log.h"
#include "base/stream.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/document_store.h"
#include "store/app_database.h"
#include "store/daos/chip_counter_dao.h"
#include "sync/cloud_source.h"
#include "sync/data/sync_paths.h"
#include "sync/snapshot_queue.h"

#include <vector>

namespace zerya::sync {

namespace {

// One followed document; its snapshots are written in arrival order.
struct CounterDoc : SnapshotQueue<CounterDoc, cloud::DocumentSnapshot> {
    std::shared_ptr<db::AppDatabase> db;
    QString tenantId;
    QString docId;
    Subscription subscription;

    // A failure while encoding or writing is logged and ends here, so that one snapshot is lost
    // and the exception does not leave the task.
    QCoro::Task<void> handle(cloud::DocumentSnapshot snapshot)
    {
        if (!snapshot.exists)
            co_return;
        try {
            const QString json = jsonEncodeSafe(snapshot.data);
            // The time stored is this device's clock at the moment of writing, in epoch ms, not a
            // time taken from the document.
            co_await db->chipCounterDao().upsert(tenantId, docId, json, zerya::now().toMSecsSinceEpoch());
        } catch (...) {
            zlog(LogTag::sync, QStringLiteral("compteurs %1 : échec d'écriture locale : %2")
                                   .arg(docId, errorText(std::current_exception())));
        }
    }
};

} // namespace

struct CountersSyncEngine::State {
    std::shared_ptr<db::AppDatabase> db;
    QString tenantId;
    std::shared_ptr<cloud::DocumentStore> documents;
    std::vector<std::shared_ptr<CounterDoc>> followed;
    bool running = false;
    int handledByEarlier = 0; // snapshots of documents no longer followed

    // Counts are added to handledByEarlier before the list is cleared, otherwise
    // handledSnapshots() would go backwards on a restart. With 3, 2 and 1 handled, 6 is added. A
    // second call finds an empty list and adds nothing.
    void cancelAll()
    {
        for (const auto& doc : followed) {
            doc->subscription.cancel();
            handledByEarlier += doc->handledSnapshots();
        }
        followed.clear();
    }
};

CountersSyncEngine::CountersSyncEngine(std::shared_ptr<db::AppDatabase> db, QString tenantId,
                                       std::shared_ptr<cloud::DocumentStore> documents)
    : m_state(std::make_shared<State>())
{
    m_state->db = std::move(db);
    m_state->tenantId = std::move(tenantId);
    m_state->documents = std::move(documents);
}

CountersSyncEngine::~CountersSyncEngine()
{
    stop();
}

void CountersSyncEngine::start(const QString& uid)
{
    State& s = *m_state;
    s.cancelAll();
    s.running = true;
    QStringList ids{QStringLiteral("_all"), QStringLiteral("_pool")};
    // "u1" gives three documents; "_all" is already in the list and gives two.
    if (!uid.isEmpty() && !ids.contains(uid))
        ids << uid;
    std::shared_ptr<cloud::DocumentStore> store;
    // Without a store the failure is logged and nothing is followed until the next start.
    try {
        store = storeOr(s.documents);
    } catch (...) {
        zlog(LogTag::sync, QStringLiteral("compteurs en panne : ") + errorText(std::current_exception()));
        return;
    }
    for (const QString& docId : ids) {
        auto doc = std::make_shared<CounterDoc>();
        doc->db = s.db;
        doc->tenantId = s.tenantId;
        doc->docId = docId;
        // Captures the loop's own variables by reference, so it is valid only during this pass of
        // the loop.
        const std::function<Stream<cloud::DocumentSnapshot>()> open = [&] {
            return services::SafeDocSnapshots::safeSnapshots(
                store->doc(cloudpath::counter(s.tenantId, docId)));
        };
        doc->subscription = CounterDoc::follow(doc, QStringLiteral("compteurs ") + docId, open);
        s.followed.push_back(std::move(doc));
    }
}

void CountersSyncEngine::stop()
{
    m_state->running = false;
    m_state->cancelAll();
}

bool CountersSyncEngine::running() const
{
    return m_state->running;
}

QStringList CountersSyncEngine::followedDocuments() const
{
    QStringList ids;
    for (const auto& doc : m_state->followed)
        ids << doc->docId;
    return ids;
}

// Adds the live queues to the total kept from those already dropped.
int CountersSyncEngine::handledSnapshots() const
{
    int n = m_state->handledByEarlier;
    for (const auto& doc : m_state->followed)
        n += doc->handledSnapshots();
    return n;
}

} // namespace zerya::sync
