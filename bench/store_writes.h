#pragma once

// What SQLite writes to the files of every connection opened after install,
// whatever the rest of the process writes: bytes, write calls and flushes of
// the database files and of their write-ahead logs, the frames of those logs
// and, kept apart, the page each frame holds. Installed once for the
// process as the default file system (never removed: a connection keeps it).

#include <sqlite3.h>

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <cstring>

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

private:
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
        bool wal;
        bool database;
    };

    StoreWrites()
    {
        s_real = sqlite3_vfs_find("unix");
        m_vfs = *s_real;
        m_vfs.zName = "zerya-store-writes";
        m_vfs.szOsFile = int(sizeof(File)) + s_real->szOsFile;
        m_vfs.xOpen = &StoreWrites::open;
        m_vfs.pNext = nullptr;
        s_self = this;
        sqlite3_vfs_register(&m_vfs, 1);
    }

    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
    {
        auto* wrapper = reinterpret_cast<File*>(file);
        wrapper->real = reinterpret_cast<sqlite3_file*>(wrapper + 1);
        wrapper->wal = (flags & SQLITE_OPEN_WAL) != 0;
        wrapper->database = (flags & SQLITE_OPEN_MAIN_DB) != 0;
        const int rc = s_real->xOpen(s_real, name, wrapper->real, flags, outFlags);
        file->pMethods = wrapper->real->pMethods ? &s_methods : nullptr;
        return rc;
    }

    static quint32 bigEndian(const void* p)
    {
        const auto* b = static_cast<const unsigned char*>(p);
        return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
    }

    static int write(sqlite3_file* f, const void* buffer, int n, sqlite3_int64 offset)
    {
        const File* file = reinterpret_cast<File*>(f);
        if (file->wal) {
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
        } else if (file->database) {
            s_self->m_dbBytes += n;
            ++s_self->m_dbCalls;
        }
        return real(f)->pMethods->xWrite(real(f), buffer, n, offset);
    }

    static int sync(sqlite3_file* f, int flags)
    {
        const File* file = reinterpret_cast<File*>(f);
        if (file->wal)
            ++s_self->m_walSyncs;
        else if (file->database)
            ++s_self->m_dbSyncs;
        return real(f)->pMethods->xSync(real(f), flags);
    }

    static inline const sqlite3_io_methods s_methods = {
        3,
        [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); },
        [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), b, n, o); },
        &StoreWrites::write,
        [](sqlite3_file* f, sqlite3_int64 n) { return real(f)->pMethods->xTruncate(real(f), n); },
        &StoreWrites::sync,
        [](sqlite3_file* f, sqlite3_int64* n) { return real(f)->pMethods->xFileSize(real(f), n); },
        [](sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); },
        [](sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); },
        [](sqlite3_file* f, int* r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); },
        [](sqlite3_file* f, int op, void* a) { return real(f)->pMethods->xFileControl(real(f), op, a); },
        [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); },
        [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
        [](sqlite3_file* f, int p, int s, int e, void volatile** m) {
            return real(f)->pMethods->xShmMap(real(f), p, s, e, m);
        },
        [](sqlite3_file* f, int o, int n, int fl) { return real(f)->pMethods->xShmLock(real(f), o, n, fl); },
        [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); },
        [](sqlite3_file* f, int d) { return real(f)->pMethods->xShmUnmap(real(f), d); },
        [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return real(f)->pMethods->xFetch(real(f), o, n, p); },
        [](sqlite3_file* f, sqlite3_int64 o, void* p) { return real(f)->pMethods->xUnfetch(real(f), o, p); },
    };

    static inline sqlite3_vfs* s_real = nullptr;
    static inline StoreWrites* s_self = nullptr;
    sqlite3_vfs m_vfs{};
    std::atomic<qint64> m_dbBytes{0}, m_dbCalls{0}, m_dbSyncs{0};
    std::atomic<qint64> m_walBytes{0}, m_walCalls{0}, m_walSyncs{0};
    std::atomic<qint64> m_frames{0}, m_commits{0};
    QMutex m_mutex;
    QHash<quint32, qint64> m_pages;
};

} // namespace zerya::bench
