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
#include "tests/fixtures/disk_syncs.h"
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

// An unreadable or missing file gives an empty array, so a comparison with expected bytes fails on
// its own without a separate check that the file exists.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ASSERT macros return from the function they stand in, so a failed open ends this helper and
// marks the test failed, but the caller goes on.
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
        // The inner block destroys the store before the file is read back, so the bytes returned
        // are those of a closed database.
        auto db = AppDatabase::open(scratch);
        await(db->ready());
        auto fill = [](Transaction& tx) {
            for (int i = 0; i < 400; ++i) {
                // Each contact name is one letter repeated 200 times, picked by i % 26: row 27
                // gets 200 times 'b'. The long names make 400 rows fill many pages.
                tx.execute(QStringLiteral("INSERT INTO conversations (id, tenant_id, contact_name, phone, "
                                          "last_message_time, business_json) VALUES (?, 't1', ?, ?, ?, '{}')"),
                           {QStringLiteral("c%1").arg(i), QString(200, QChar(u'a' + i % 26)), QString::number(i), i});
            }
        };
        await(db->connection().transaction(std::move(fill)));
        // The rows may still sit in the write-ahead journal after the commit. This moves them into
        // the main file, which is the only one read back, and cuts the journal to zero bytes.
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
    // Permissions alone prove nothing, so a real file is tried. If it can be made, the folder is
    // no use to the test and a directory of the proc filesystem, where no file can be created,
    // stands in for it.
    QFile probe(folder + QStringLiteral("/essai"));
    if (!probe.open(QIODevice::WriteOnly))
        return folder;
    probe.remove();
    return QStringLiteral("/proc/self");
}

// Waits for the first thing the stream yields. A value counts as failure to end in an error, and
// so does an exception of another type, which is swallowed here and reported as false.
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

// The number is SQLite's own and starts at 1. In a leaf of a table that has a rowid, each cell is
// one row, so the cell count tells how many rows are lost with the page.
struct StorePage {
    qint64 number = 0;
    qint64 rows = 0; // cells on it
};

// The leaf pages of a table's tree in a closed file, in key order.
QList<StorePage> leafPagesOf(const QString& path, const QString& table)
{
    // This opens the file directly with SQLite, without AppDatabase, so reading the layout
    // triggers none of the store's own opening steps.
    sqlite::Database db(path);
    // The path column of dbstat describes the way from the root to a page, and sorting by it gives
    // the leaves from left to right. Sorting by pageno would give their place in the file instead.
    auto st = db.prepare(QStringLiteral("SELECT pageno, ncell FROM dbstat WHERE name = ? AND pagetype = 'leaf' "
                                        "ORDER BY path"));
    // Parameters are numbered from 1, while the result columns read below are numbered from 0.
    st.bindText(1, table);
    QList<StorePage> pages;
    while (st.step())
        pages << StorePage{st.columnInt(0), st.columnInt(1)};
    return pages;
}

void overwritePage(const QString& path, qint64 page)
{
    // ReadWrite keeps the existing content, where WriteOnly alone would empty the file. The offset
    // takes 4096-byte pages counted from 1, so page 3 starts at byte 8192.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek((page - 1) * 4096));
    f.write(QByteArray(4096, '\x5a'));
}

// Takes the first column of each row as text, in the order the query gives, so a caller that
// compares positions needs its own ORDER BY.
QStringList columnOf(Connection& connection, const QString& sql)
{
    QStringList values;
    for (const SqlRow& row : await(connection.select(sql)))
        values << row.values().value(0).toString();
    return values;
}

} // namespace

TEST(AppDatabaseOpen, ReadyStoreHasItsPageCacheAndPlannerStatistics)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("zerya.sqlite");
    // The file is filled and closed first, so the statistics checked below describe 400 rows that
    // were there when the store opened.
    realDatabase(path);

    auto db = AppDatabase::open(path);
    await(db->ready());
    const auto cache = await(db->connection().selectOne(QStringLiteral("PRAGMA cache_size")));
    ASSERT_TRUE(cache);
    // A negative cache_size is a size in KiB rather than a number of pages, so this is 32000 KiB
    // whatever the page size.
    EXPECT_EQ(cache->integer(QStringLiteral("cache_size")), -32000);
    // The statistics pass was queued behind the opening, on the writer.
    auto nothing = [](sqlite::Database&) {};
    // An empty job on the same queue completes after the statistics pass ahead of it, so the
    // select below cannot run too early.
    await(db->connection().run(std::move(nothing)));
    const auto stat = await(db->connection().selectOne(
        QStringLiteral("SELECT stat FROM sqlite_stat1 WHERE tbl = 'conversations' AND idx = 'idx_open_list'")));
    ASSERT_TRUE(stat) << "the inbox's table was analysed";
    const QString counts = stat->text(QStringLiteral("stat"));
    // The first number in sqlite_stat1 is the row count of the index. The trailing space matters:
    // without it, 4000 would pass as well.
    EXPECT_TRUE(counts.startsWith(QStringLiteral("400 "))) << counts.toStdString();
}

TEST(AppDatabaseOpen, DamagedFileIsSetAsideAndAnEmptyStoreTakesItsPlace)
{
    QTemporaryDir dir;
    const QByteArray real = realDatabase(dir.filePath(QStringLiteral("source.sqlite")));
    // The file must be well over 40 pages, so that cutting it in half below removes many pages
    // that its header still counts.
    ASSERT_GT(real.size(), 40 * 4096);
    struct Case {
        const char* name;
        QByteArray bytes;
        bool damaged;
    };
    // The cases fail at different depths: no SQLite header at all, a good header with half the
    // pages gone, and the 100 header bytes with nothing behind them. The sound file is the control
    // and must come through untouched.
    const Case cases[] = {
        {"garbage", QByteArray(20000, '\x5a'), true},
        {"truncated database", real.left(real.size() / 2), true},
        {"header only", real.left(100), true},
        {"sound database", real, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, cas1 to cas4, so a file set aside by one case cannot be
        // mistaken for that of another.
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
        // The listener fills the list by reference, and the list is declared before the
        // subscription, so it outlives it at the end of each turn.
        const Subscription sub =
            db->conversationDao().watchList(10, QStringLiteral("t1")).listen([&](const auto& rows) { seen << rows; });
        ASSERT_NO_THROW(await(db->ready()));
        // The first result must have arrived before the checks below read it, since the opening
        // being complete does not mean that the live query has already delivered.
        ASSERT_TRUE(test::waitUntil([&] { return !seen.isEmpty(); }));

        if (!c.damaged) {
            // A sound file leaves no trace of a repair: no path, no notice, no fresh start, and
            // the 400 rows still there.
            EXPECT_TRUE(db->setAsidePath().isEmpty());
            EXPECT_EQ(db->takeNotice(), QString());
            EXPECT_EQ(storedConversations(*db), 400);
            EXPECT_FALSE(db->takeFreshStart(QStringLiteral("t1")));
            continue;
        }
        const QString aside = db->setAsidePath();
        // The time is written with dashes instead of colons, and the anchors refuse anything
        // before or after the expected name.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^zerya\\.sqlite\\.endommagee-\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d$"))
                        .match(QFileInfo(aside).fileName())
                        .hasMatch())
            << aside.toStdString();
        EXPECT_EQ(QFileInfo(aside).path(), folder);
        EXPECT_EQ(readAll(aside), c.bytes) << "kept as it was, never deleted";
        // The journal must follow the damaged file under its new name. Left in place, it would lie
        // beside the new store under the name SQLite looks for.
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
        // Exactly two results are expected: the empty list of the new store, then the list with
        // the row just written.
        ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 2; })) << "the early live query follows the new store";
        EXPECT_EQ(seen.last().size(), 1);

        const QString notice = db->takeNotice();
        EXPECT_TRUE(notice.contains(u"endommagée")) << notice.toStdString();
        EXPECT_TRUE(notice.contains(QFileInfo(aside).fileName())) << notice.toStdString();
        EXPECT_TRUE(notice.contains(u"reviennent du cloud")) << notice.toStdString();
        EXPECT_EQ(db->takeNotice(), QString()) << "said once";
        // The answer is used up per workspace: t1 gets true once and then false, while t2 still
        // has its own true to take.
        EXPECT_TRUE(db->takeFreshStart(QStringLiteral("t1")));
        EXPECT_FALSE(db->takeFreshStart(QStringLiteral("t1")));
        EXPECT_TRUE(db->takeFreshStart(QStringLiteral("t2")));

        // The next start finds a sound store and leaves it be.
        db.reset();
        auto again = AppDatabase::open(path);
        await(again->ready());
        EXPECT_TRUE(again->setAsidePath().isEmpty());
        // The one row is the one written after the replacement, so the second opening kept the new
        // store rather than starting another.
        EXPECT_EQ(storedConversations(*again), 1);
    }
}

TEST(AppDatabaseOpen, StoreThatCannotBeMadeFailsEveryAccessInFrench)
{
    QTemporaryDir dir;
    const QString path = unwritableFolder(dir) + QStringLiteral("/zerya.sqlite");
    auto db = AppDatabase::open(path);

    // The ready task must fail with the store's own error type. ADD_FAILURE catches the case where
    // it succeeds, which would otherwise pass in silence.
    try {
        await(db->ready());
        ADD_FAILURE() << "ready";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().startsWith(u"Impossible d'ouvrir la base de données locale")) << e.what();
    }
    // The accessor itself throws here, so code that asks for the connection gets an error and not
    // a null reference. The DAO call below must fail with the same type.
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
    // SQLite's English wording must not reach the text shown to the user.
    EXPECT_FALSE(notice.contains(u"unable to open")) << notice.toStdString();
    // Nothing was replaced, so no workspace is told to start afresh, unlike after a damaged file.
    EXPECT_FALSE(db->takeFreshStart(QStringLiteral("t1")));
}

TEST(AppDatabaseOpen, WhatOnlyThisDeviceHeldIsTakenFromADamagedFile)
{
    struct Case {
        const char* name;
        const char* damagedTable;
        int queued; // outbox rows
        const char* told;
    };
    // The first case damages a table that the cloud can give back, so everything queued survives.
    // The second needs 60 queued rows of over 200 characters to spread the queue over at least
    // three leaves.
    const Case cases[] = {
        // Three sales queued offline, one page of the inbox unreadable.
        {"conversations' tree", "conversations", 3,
         "Tout ce qui attendait d'être envoyé depuis cet appareil a été récupéré (3 opérations en attente d'envoi et "
         "1 message pas encore envoyé) et partira dès que possible ; les autres données reviennent du cloud."},
        {"one page of the queue", "outbox", 60,
         "Une partie de ce qui attendait d'être envoyé depuis cet appareil n'a pas pu être relue : cela ne reviendra "
         "pas du cloud, qui ne l'a jamais reçu. Ont été récupérés : "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zerya.sqlite"));
        realDatabase(path);
        {
            auto db = AppDatabase::open(path);
            await(db->ready());
            // Keys are padded to three digits and created_at counts up, so the order by key, by
            // time and by insertion is the same: vente-000 first, then vente-001.
            auto queue = [n = c.queued](Transaction& tx) {
                for (int i = 0; i < n; ++i) {
                    tx.execute(QStringLiteral("INSERT INTO outbox (local_id, tenant_id, kind, payload_json, status, "
                                              "created_at, updated_at) VALUES (?, 't1', 'register_operation', ?, "
                                              "'pending', ?, ?)"),
                               {QStringLiteral("vente-%1").arg(i, 3, 10, QChar(u'0')),
                                QStringLiteral("{\"note\":\"%1\"}").arg(QString(200, QChar(u'v'))), i, i});
                }
                const QString message = QStringLiteral(
                    "INSERT INTO messages (id, tenant_id, conversation_id, direction, type, message_text, timestamp, "
                    "status, local_dirty) VALUES (?, 't1', 'c1', 'outgoing', 'text', 'Bonjour', 1, ?, ?)");
                // One message still has to be sent and one is already known to the cloud. Only the
                // first may turn up in the recovered store.
                tx.execute(message, {QStringLiteral("m-envoi"), QStringLiteral("pending"), 1});
                tx.execute(message, {QStringLiteral("m-recu"), QStringLiteral("sent"), 0});
                tx.execute(QStringLiteral("INSERT INTO local_accounts (email, display_name, tenant_id, last_login_at) "
                                          "VALUES ('awa@exemple.cd', 'Awa', 't1', 5)"));
            };
            await(db->connection().transaction(std::move(queue)));
        }
        // The store was closed at the end of the block above, so the page layout read here is
        // final and the file can be overwritten. With three leaves or more, the second one is
        // neither the first nor the last.
        const QList<StorePage> leaves = leafPagesOf(path, QString::fromLatin1(c.damagedTable));
        ASSERT_GE(leaves.size(), 3);
        const StorePage damaged = leaves[1];
        overwritePage(path, damaged.number);

        auto db = AppDatabase::open(path);
        ASSERT_NO_THROW(await(db->ready()));
        ASSERT_FALSE(db->setAsidePath().isEmpty());
        const bool queueDamaged = QLatin1String(c.damagedTable) == QLatin1String("outbox");
        const QStringList queued =
            columnOf(db->connection(), QStringLiteral("SELECT local_id FROM outbox ORDER BY created_at"));
        // If the overwritten page held 12 of the 60 queued rows, 48 must remain. When the inbox is
        // the damaged table, all three remain.
        EXPECT_EQ(queued.size(), c.queued - (queueDamaged ? damaged.rows : 0))
            << "every row outside the unreadable page is kept";
        // The first and last rows lie outside the damaged leaf. Finding both shows that the
        // recovery went on past the unreadable page instead of stopping at it.
        EXPECT_EQ(queued.value(0), QStringLiteral("vente-000"));
        EXPECT_EQ(queued.value(queued.size() - 1), QStringLiteral("vente-%1").arg(c.queued - 1, 3, 10, QChar(u'0')));
        // The payload must come back whole: 9 characters before the text, 200 of text and 2 to
        // close it make 211.
        EXPECT_EQ(columnOf(db->connection(), QStringLiteral("SELECT payload_json FROM outbox")).value(0).size(), 211);
        EXPECT_EQ(columnOf(db->connection(), QStringLiteral("SELECT id FROM messages")), QStringList{"m-envoi"})
            << "only what the cloud does not have yet";
        EXPECT_EQ(columnOf(db->connection(), QStringLiteral("SELECT email FROM local_accounts")),
                  QStringList{"awa@exemple.cd"});
        // No conversation is carried over, not even in the case where their table was intact.
        EXPECT_EQ(storedConversations(*db), 0) << "those come back from the cloud";

        const QString notice = db->takeNotice();
        EXPECT_TRUE(notice.startsWith(QStringLiteral("La copie locale de vos données était endommagée. Elle a été "
                                                     "mise de côté sous le nom « %1 ».")
                                          .arg(QFileInfo(db->setAsidePath()).fileName())))
            << notice.toStdString();
        EXPECT_TRUE(notice.contains(QString::fromUtf8(c.told))) << notice.toStdString();
        if (queueDamaged) {
            // The number told to the user is checked against the rows actually read back, so the
            // notice cannot count the lost ones.
            EXPECT_TRUE(notice.contains(QStringLiteral("%1 opérations en attente d'envoi et 1 message pas encore envoyé, "
                                                       "qui partiront dès que possible.")
                                            .arg(queued.size())))
                << notice.toStdString();
        }
    }
}

TEST(AppDatabaseOpen, AQueuedRowReachesTheDiskBeforeItIsDone)
{
    QTemporaryDir dir;
    test::DiskSyncs syncs;
    {
        auto db = AppDatabase::open(dir.filePath(QStringLiteral("zerya.sqlite")));
        await(db->ready());
        // The count is taken once the store is ready, so syncs made by the opening itself do not
        // count.
        const int before = syncs.walSyncs();
        await(db->outboxDao().enqueue(OutboxCompanion::insert("v1", "t1", outbox_kind::registerOperation, "{}", 1, 1)));
        // This is read while the store is still open, because closing it could sync the journal
        // too and hide a missing sync at the enqueue.
        EXPECT_GT(syncs.walSyncs(), before);
    }
}
