#pragma once

// What SQLite writes to the files of every connection opened after install,
// whatever the rest of the process writes: bytes, write calls and flushes of
// the database files and of their write-ahead logs, the frames of those logs
// and, kept apart, the page each frame holds. Installed once for the
// process as the default file system (never removed: a connection keeps it).

#include "tests/fixtures/passthrough_vfs.h"

#include <sqlite3.h>

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <utility>

namespace zerya::bench {

struct StoreFileWrites {
    qint64 bytes = 0;
    qint64 calls = 0;
    qint64 syncs = 0;
};

struct StoreWritesNow {
    StoreFileWrites database;
    StoreFileWrites wal;
    qint64 frames = 0;  // pages appended to a log
    qint64 commits = 0; // frames that end a transaction
};

class StoreWrites {
public:
    static StoreWrites& install()
    {
        static StoreWrites writes;
        return writes;
    }

    StoreWritesNow now() const
    {
        StoreWritesNow n;
        n.database = {m_dbBytes.load(), m_dbCalls.load(), m_dbSyncs.load()};
        n.wal = {m_walBytes.load(), m_walCalls.load(), m_walSyncs.load()};
        n.frames = m_frames.load();
        n.commits = m_commits.load();
        return n;
    }

    // How many frames held each page number since the last call.
    QHash<quint32, qint64> takePages()
    {
        QMutexLocker lock(&m_mutex);
        return std::exchange(m_pages, {});
    }

    // What the file system hands over.
    static void opened(const test::PassFile&) {}
    static void written(const test::PassFile& file, const void* buffer, int n, sqlite3_int64 offset)
    {
        if (file.wal()) {
            s_self->m_walBytes += n;
            ++s_self->m_walCalls;
            // A frame's header goes alone before its page: page number, then
            // the size of the database after a commit (0 inside a transaction).
            if (n == 24 && offset >= 32) {
                ++s_self->m_frames;
                if (bigEndian(static_cast<const char*>(buffer) + 4) != 0)
                    ++s_self->m_commits;
                QMutexLocker lock(&s_self->m_mutex);
                ++s_self->m_pages[bigEndian(buffer)];
            }
        } else if (file.database()) {
            s_self->m_dbBytes += n;
            ++s_self->m_dbCalls;
        }
    }
    static void synced(const test::PassFile& file)
    {
        if (file.wal())
            ++s_self->m_walSyncs;
        else if (file.database())
            ++s_self->m_dbSyncs;
    }

private:
    StoreWrites()
    {
        s_self = this;
        m_vfs.makeDefault();
    }

    static quint32 bigEndian(const void* p)
    {
        const auto* b = static_cast<const unsigned char*>(p);
        return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
    }

    static inline StoreWrites* s_self = nullptr;
    test::PassThroughVfs<StoreWrites> m_vfs{"zerya-store-writes", sqlite3_vfs_find("unix")};
    std::atomic<qint64> m_dbBytes{0}, m_dbCalls{0}, m_dbSyncs{0};
    std::atomic<qint64> m_walBytes{0}, m_walCalls{0}, m_walSyncs{0};
    std::atomic<qint64> m_frames{0}, m_commits{0};
    QMutex m_mutex;
    QHash<quint32, qint64> m_pages;
};

} // namespace zerya::bench
