#pragma once

// The cloud of the tests with devices that each keep their own local store,
// and a store that can hold its server reads of single documents.

#include "cloud/document_store.h"
#include "core/clock.h"
#include "core/completion.h"
#include "core/log.h"
#include "db/app_database.h"
#include "db/daos/conversation_dao.h"
#include "db/daos/message_dao.h"
#include "fixtures/cloud_fixture.h"
#include "support/stream_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QMutexLocker>

namespace zerya::test {

inline QDateTime atMs(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// Server reads of single documents answer what the server held when they
// were asked, but only once the gate opens (while `gated`).
class GatedReadStore final : public cloud::DocumentStore {
public:
    explicit GatedReadStore(std::shared_ptr<cloud::DocumentStore> inner) : m_inner(std::move(inner)) {}

    bool gated = false;
    std::shared_ptr<Completion> gate = std::make_shared<Completion>();
    int serverReads = 0;

    QCoro::Task<cloud::DocumentSnapshot> getDocument(QString path, cloud::Source source) override
    {
        if (source != cloud::Source::Server || !gated)
            co_return co_await m_inner->getDocument(std::move(path), source);
        ++serverReads;
        cloud::DocumentSnapshot answer = co_await m_inner->getDocument(std::move(path), source);
        auto waitFor = gate;
        co_await Completion::wait(waitFor);
        co_return answer;
    }
    QCoro::Task<cloud::QuerySnapshot> runQuery(cloud::QuerySpec query, cloud::Source source) override
    {
        return m_inner->runQuery(std::move(query), source);
    }
    QCoro::Task<qint64> runCount(cloud::QuerySpec query) override { return m_inner->runCount(std::move(query)); }
    QCoro::Task<void> commit(QList<cloud::Write> writes) override { return m_inner->commit(std::move(writes)); }
    Stream<cloud::DocumentSnapshot> watchDocument(QString path, bool meta) override
    {
        return m_inner->watchDocument(std::move(path), meta);
    }
    Stream<cloud::QuerySnapshot> watchQuery(cloud::QuerySpec query, bool meta) override
    {
        return m_inner->watchQuery(std::move(query), meta);
    }
    QCoro::Task<void> disableNetwork() override { return m_inner->disableNetwork(); }
    QCoro::Task<void> enableNetwork() override { return m_inner->enableNetwork(); }

private:
    std::shared_ptr<cloud::DocumentStore> m_inner;
};

// The log lines written during its life.
class LogLines {
public:
    LogLines()
    {
        logging::setSink([this](const QString& line) {
            QMutexLocker lock(&m_mutex);
            m_lines << line;
        });
    }
    ~LogLines() { logging::setSink({}); }
    QStringList with(const QString& part) const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines.filter(part);
    }

private:
    mutable QMutex m_mutex;
    QStringList m_lines;
};

class SyncEngineTest : public ::testing::Test {
protected:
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
        ids.sort();
        return ids;
    }

    VirtualClock clock;
    ScopedClock scopedClock{clock};
    CloudFixture cloud;
    std::shared_ptr<db::AppDatabase> db = openLocalStore();
};

} // namespace zerya::test
