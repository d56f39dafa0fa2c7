/*
 * Sets up one cloud, a virtual clock and in-memory local stores for tests of the sync engines,
 * under tenant "t1". A test writes documents with put() and remove(), lets an engine work on a
 * local store, and reads the result back from the store it names. To test late answers it puts
 * GatedReadStore in front of the cloud, changes a document while a read is held, and then opens
 * the gate.
 */
#pragma once

// The cloud of the tests with devices that each keep their own local store,
// and a store that can hold its server reads of single documents.

#include "base/clock.h"
#include "base/completion.h"
#include "store/app_database.h"
#include "store/daos/conversation_dao.h"
#include "store/daos/message_dao.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/forwarding_store.h"
#include "tests/fixtures/log_capture.h"
#include "tests/support/stream_support.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace zerya::test {

inline QDateTime atMs(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// Server reads of single documents answer what the server held when they
// were asked, but only once the gate opens (while `gated`).
class GatedReadStore final : public ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;

    bool gated = false;
    std::shared_ptr<Completion> gate = std::make_shared<Completion>();
    int serverReads = 0;

    QCoro::Task<cloud::DocumentSnapshot> getDocument(QString path, cloud::Source source) override
    {
        // Cache reads, and all reads while the gate is off, pass straight through and are not
        // counted.
        if (source != cloud::Source::Server || !gated)
            co_return co_await inner().getDocument(std::move(path), source);
        ++serverReads;
        cloud::DocumentSnapshot answer = co_await inner().getDocument(std::move(path), source);
        // Keeps its own reference, so a test can put a new gate in place for later reads while
        // this one still waits on the old.
        auto waitFor = gate;
        co_await Completion::wait(waitFor);
        co_return answer;
    }
};

class SyncEngineTest : public ::testing::Test {
protected:
    // Each call opens a separate in-memory database, so two stores in one test act as two devices.
    static std::shared_ptr<db::AppDatabase> openLocalStore()
    {
        auto db = db::AppDatabase::open(QStringLiteral(":memory:"));
        await(db->ready());
        return db;
    }

    static QString conversationPath(const QString& id) { return QStringLiteral("tenants/t1/conversations/") + id; }
    static QString messagePath(const QString& conversationId, const QString& id)
    {
        return conversationPath(conversationId) + QStringLiteral("/messages/") + id;
    }

    void put(const QString& path, const QVariantMap& data, bool merge = false)
    {
        await(cloud.documents()->doc(path).set(data, merge));
    }
    void remove(const QString& path) { await(cloud.documents()->doc(path).remove()); }

    static std::optional<db::ConversationRow> localConversation(db::AppDatabase& db, const QString& id)
    {
        return firstValue(db.conversationDao().watchOne(QStringLiteral("t1"), id));
    }
    static QStringList localMessageIds(db::AppDatabase& db, const QString& conversationId)
    {
        QStringList ids;
        for (const db::MessageRow& r :
             firstValue(db.messageDao().watchForConversation(QStringLiteral("t1"), conversationId, 1000)))
            ids << r.id;
        // Sorted by id, so comparisons do not depend on message times.
        ids.sort();
        return ids;
    }

    // Clock and scope come first, so the cloud and the store below are created under virtual time.
    VirtualClock clock;
    ScopedClock scopedClock{clock};
    CloudFixture cloud;
    std::shared_ptr<db::AppDatabase> db = openLocalStore();
};

} // namespace zerya::test
