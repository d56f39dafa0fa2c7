// Opening the device's store over files it cannot use: a damaged one is set
// aside and replaced, a folder where nothing can be written leaves a store
// whose every access fails in French instead of crashing.

#include "base/tasks.h"
#include "common/db/connection.h"
#include "common/db/db_error.h"
#include "platform/sqlite/sqlite.h"
#include "store/app_database.h"
#include "store/daos/chip_counter_dao.h"
#include "store/daos/conversation_dao.h"
#include "store/daos/outbox_dao.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>


using namespace zerya;
using namespace zerya::db;
using test::await;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A store of the application with enough rows to span many pages, closed.
QByteArray realDatabase(const QString& scratch)
{
    {
        auto db = AppDatabase::open(scratch);
        await(db->ready());
        auto fill = [](Transaction& tx) {
            for (int i = 0; i < 400; ++i) {
                tx.execute(QStringLiteral("INSERT INTO conversations (id, tenant_id, contact_name, phone, "
                                          "last_message_time, business_json) VALUES (?, 't1', ?, ?, ?, '{}')"),
                           {QStringLiteral("c%1").arg(i), QString(200, QChar(u'a' + i % 26)), QString::number(i), i});
            }
        };
        await(db->connection().transaction(std::move(fill)));
        await(db->connection().executeScript(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
    }
    return readAll(scratch);
}

qint64 storedConversations(AppDatabase& db)
{
    return await(db.conversationDao().count(QStringLiteral("t1")));
}

// A folder where no file can be made, even by root (who ignores permissions).
QString unwritableFolder(const QTemporaryDir& dir)
{
    const QString folder = dir.filePath(QStringLiteral("lecture-seule"));
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile probe(folder + QStringLiteral("/essai"));
    if (!probe.open(QIODevice::WriteOnly))
        return folder;
    probe.remove();
    return QStringLiteral("/proc/self");
}

template<class T>
bool endsInDbError(Stream<T> stream)
{
    try {
        await(firstOf(std::move(stream)));
    } catch (const DbError&) {
        return true;
    } catch (...) {
    }
    return false;
}

} // namespace

TEST(AppDatabaseOpen, ReadyStoreHasItsPageCacheAndPlannerStatistics)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("zerya.sqlite");
    realDatabase(path);

    auto db = AppDatabase::open(path);
    await(db->ready());
    const auto cache = await(db->connection().selectOne(QStringLiteral("PRAGMA cache_size")));
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->integer(QStringLiteral("cache_size")), -32000);
    // The statistics pass was queued behind the opening, on the writer.
    auto nothing = [](sqlite::Database&) {};
    await(db->connection().run(std::move(nothing)));
    const auto stat = await(db->connection().selectOne(
        QStringLiteral("SELECT stat FROM sqlite_stat1 WHERE tbl = 'conversations' AND idx = 'idx_open_list'")));
    ASSERT_TRUE(stat) << "the inbox's table was analysed";
    const QString counts = stat->text(QStringLiteral("stat"));
    EXPECT_TRUE(counts.startsWith(QStringLiteral("400 "))) << counts.toStdString();
}

TEST(AppDatabaseOpen, DamagedFileIsSetAsideAndAnEmptyStoreTakesItsPlace)
{
    QTemporaryDir dir;
    const QByteArray real = realDatabase(dir.filePath(QStringLiteral("source.sqlite")));
    ASSERT_GT(real.size(), 40 * 4096);
    struct Case {
        const char* name;
        QByteArray bytes;
        bool damaged;
    };
    const Case cases[] = {
        {"garbage", QByteArray(20000, '\x5a'), true},
        {"truncated database", real.left(real.size() / 2), true},
        {"header only", real.left(100), true},
        {"sound database", real, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = dir.filePath(QStringLiteral("cas%1").arg(++n));
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/zerya.sqlite");
        writeAll(path, c.bytes);
        if (c.damaged) {
            // Left beside it by the last run: they belong to the damaged file.
            writeAll(path + QStringLiteral("-wal"), QByteArray(64, '\x01'));
            writeAll(path + QStringLiteral("-shm"), QByteArray(64, '\x02'));
        }

        auto db = AppDatabase::open(path);
        // Asked before the store is ready: it follows the store that opens.
        QList<QList<ConversationRow>> seen;
        const Subscription sub =
            db->conversationDao().watchList(10, QStringLiteral("t1")).listen([&](const auto& rows) { seen << rows; });
        ASSERT_NO_THROW(await(db->ready()));
        ASSERT_TRUE(test::waitUntil([&] { return !seen.isEmpty(); }));

        if (!c.damaged) {
            EXPECT_TRUE(db->setAsidePath().isEmpty());
            EXPECT_EQ(db->takeNotice(), QString());
            EXPECT_EQ(storedConversations(*db), 400);
            EXPECT_FALSE(db->takeFreshStart(QStringLiteral("t1")));
            continue;
        }
        const QString aside = db->setAsidePath();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^zerya\\.sqlite\\.endommagee-\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d$"))
                        .match(QFileInfo(aside).fileName())
                        .hasMatch())
            << aside.toStdString();
        EXPECT_EQ(QFileInfo(aside).path(), folder);
        EXPECT_EQ(readAll(aside), c.bytes) << "kept as it was, never deleted";
        EXPECT_EQ(readAll(aside + QStringLiteral("-wal")), QByteArray(64, '\x01'));
        // The shared index is SQLite's own, rewritten from the journal: it moves along.
        EXPECT_TRUE(QFileInfo::exists(aside + QStringLiteral("-shm")));

        EXPECT_EQ(storedConversations(*db), 0);
        EXPECT_TRUE(seen.first().isEmpty());
        auto write = [](Transaction& tx) {
            tx.execute(QStringLiteral("INSERT INTO conversations (id, tenant_id, contact_name, phone, last_message_time) "
                                      "VALUES ('n1', 't1', 'Awa', '1', 1)"));
        };
        await(db->connection().transaction(std::move(write)));
        ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 2; })) << "the early live query follows the new store";
        EXPECT_EQ(seen.last().size(), 1);

        const QString notice = db->takeNotice();
        EXPECT_TRUE(notice.contains(u"endommagée")) << notice.toStdString();
        EXPECT_TRUE(notice.contains(QFileInfo(aside).fileName())) << notice.toStdString();
        EXPECT_TRUE(notice.contains(u"reviennent du cloud")) << notice.toStdString();
        EXPECT_EQ(db->takeNotice(), QString()) << "said once";
        EXPECT_TRUE(db->takeFreshStart(QStringLiteral("t1")));
        EXPECT_FALSE(db->takeFreshStart(QStringLiteral("t1")));
        EXPECT_TRUE(db->takeFreshStart(QStringLiteral("t2")));

        // The next start finds a sound store and leaves it be.
        db.reset();
        auto again = AppDatabase::open(path);
        await(again->ready());
        EXPECT_TRUE(again->setAsidePath().isEmpty());
        EXPECT_EQ(storedConversations(*again), 1);
    }
}

TEST(AppDatabaseOpen, StoreThatCannotBeMadeFailsEveryAccessInFrench)
{
    QTemporaryDir dir;
    const QString path = unwritableFolder(dir) + QStringLiteral("/zerya.sqlite");
    auto db = AppDatabase::open(path);

    try {
        await(db->ready());
        ADD_FAILURE() << "ready";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().startsWith(u"Impossible d'ouvrir la base de données locale")) << e.what();
    }
    EXPECT_THROW(db->connection(), DbError);
    EXPECT_THROW(await(db->conversationDao().count(QStringLiteral("t1"))), DbError);

    // Live queries end in an error instead of reaching a missing connection.
    ConversationFilter unread;
    unread.unreadOnly = true;
    auto& conversationDao = db->conversationDao();
    EXPECT_TRUE(endsInDbError(conversationDao.watchOne("t1", "c1")));
    EXPECT_TRUE(endsInDbError(conversationDao.watchList(10, "t1")));
    EXPECT_TRUE(endsInDbError(conversationDao.watchFiltered(10, "t1", unread)));
    EXPECT_TRUE(endsInDbError(conversationDao.watchFollowUpsDue("t1", 1)));
    EXPECT_TRUE(endsInDbError(db->outboxDao().watchPointages("t1")));
    EXPECT_TRUE(endsInDbError(db->chipCounterDao().watchJson("t1", "u1")));

    const QString notice = db->takeNotice();
    EXPECT_TRUE(notice.startsWith(u"Impossible d'ouvrir la base de données locale")) << notice.toStdString();
    EXPECT_TRUE(notice.contains(u"ne peut pas garder vos données")) << notice.toStdString();
    EXPECT_FALSE(notice.contains(u"unable to open")) << notice.toStdString();
    EXPECT_FALSE(db->takeFreshStart(QStringLiteral("t1")));
}
