#include "sync/conversation_backfill.h"

#include "sync_test_support.h"

#include "common/services/user_activity.h"
#include "store/daos/conversation_dao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace zerya;
using sync::ConversationBackfill;
using test::await;
using test::Running;

namespace {

const QString kTenant = QStringLiteral("t1");
const QString kConvs = QStringLiteral("tenants/t1/conversations");
const QDateTime kBase(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);

struct Doc {
    QString id;
    QDateTime time;
    QVariantList visibleTo = {};
};

class BackfillTest : public test::SyncTest {
protected:
    ~BackfillTest() override { services::UserActivity::forget(); }

    void put(const QList<Doc>& docs)
    {
        for (qsizetype start = 0; start < docs.size(); start += cloud::kMaxBatchWrites) {
            auto batch = writer->documents->batch();
            for (qsizetype i = start; i < std::min(docs.size(), start + cloud::kMaxBatchWrites); ++i) {
                const Doc& d = docs.at(i);
                QVariantMap data{{"contactName", QStringLiteral("Client %1").arg(d.id)},
                                 {"lastMessageTime", d.time},
                                 {"lastMessagePreview", QStringLiteral("Bonjour")}};
                if (!d.visibleTo.isEmpty())
                    data.insert("visibleTo", d.visibleTo);
                batch.set(writer->documents->doc(kConvs + '/' + d.id), data);
            }
            await(batch.commit());
        }
    }
    // `count` conversations one minute apart, the newest first; ids c0000…
    static QList<Doc> spaced(int count, int from = 0)
    {
        QList<Doc> docs;
        for (int i = from; i < from + count; ++i)
            docs.append({QStringLiteral("c%1").arg(i, 4, 10, QLatin1Char('0')), kBase.addSecs(-60 * i)});
        return docs;
    }
    qint64 localCount() { return await(db->conversationDao().count(kTenant)); }
    std::unique_ptr<ConversationBackfill> backfill()
    {
        return std::make_unique<ConversationBackfill>(db, kTenant, cloud.documents());
    }
    bool done() const
    {
        return prefs::Preferences::instance().flag(ConversationBackfill::doneKey(kTenant)).value_or(false);
    }
};

} // namespace

TEST_F(BackfillTest, FullLoadWalksPagesToTheOldestThenIsDone)
{
    struct Case {
        int conversations;
        int cursorLogs; // pages that held documents
    };
    // 650: 300, 300, 50. 600: 300, 300, then an empty page ends it.
    for (const Case c : {Case{650, 3}, Case{600, 2}}) {
        SCOPED_TRACE(c.conversations);
        const QString tenant = QStringLiteral("w%1").arg(c.conversations);
        QList<Doc> docs = spaced(c.conversations);
        for (qsizetype start = 0; start < docs.size(); start += cloud::kMaxBatchWrites) {
            auto b = writer->documents->batch();
            for (qsizetype i = start; i < std::min(docs.size(), start + cloud::kMaxBatchWrites); ++i)
                b.set(writer->documents->doc(QStringLiteral("tenants/%1/conversations/%2").arg(tenant, docs[i].id)),
                      {{"lastMessageTime", docs[i].time}});
            await(b.commit());
        }
        const int before = int(logLines("rattrapage : ").size());
        ConversationBackfill full(db, tenant, cloud.documents());
        Running<bool> run(full.runFull());
        EXPECT_TRUE(finish(run));
        EXPECT_EQ(await(db->conversationDao().count(tenant)), c.conversations);
        EXPECT_EQ(int(logLines("rattrapage : ").size()) - before, c.cursorLogs);
        EXPECT_TRUE(prefs::Preferences::instance().flag(ConversationBackfill::doneKey(tenant)).value_or(false));
        EXPECT_EQ(logLines(QStringLiteral("rattrapage terminé (%1 fiches cette session)").arg(c.conversations)).size(), 1);
        // The oldest conversation is the cursor.
        EXPECT_EQ(prefs::Preferences::instance().value(ConversationBackfill::cursorKey(tenant)).toLongLong(),
                  docs.last().time.toMSecsSinceEpoch());
        EXPECT_EQ(prefs::Preferences::instance().text(ConversationBackfill::cursorIdKey(tenant)), docs.last().id);

        // Done: a later start answers at once, even with the server gone.
        cloud.faults()->setUnreachable(true);
        ConversationBackfill again(db, tenant, cloud.documents());
        Running<bool> second(again.runFull());
        EXPECT_TRUE(finish(second, 0));
        cloud.faults()->clear();
    }
}

TEST_F(BackfillTest, PagesArePacedOnlyWhileSomeoneUsesTheProgram)
{
    put(spaced(650));
    struct Case {
        bool active;
        qint64 minPausedMs; // virtual time the load must have waited
    };
    for (const Case c : {Case{false, 0}, Case{true, 2 * ConversationBackfill::kPagePauseMs}}) {
        SCOPED_TRACE(c.active);
        prefs::Preferences::instance().remove(ConversationBackfill::doneKey(kTenant));
        prefs::Preferences::instance().remove(ConversationBackfill::cursorKey(kTenant));
        prefs::Preferences::instance().remove(ConversationBackfill::cursorIdKey(kTenant));
        services::UserActivity::forget();
        if (c.active)
            services::UserActivity::noteInput();
        const qint64 started = clock.nowMs();
        auto full = backfill();
        Running<bool> run(full->runFull());
        // Away: the whole load ends without virtual time passing.
        EXPECT_TRUE(finish(run, c.active ? 50 : 0));
        EXPECT_EQ(localCount(), 650);
        EXPECT_GE(clock.nowMs() - started, c.minPausedMs);
    }
}

TEST_F(BackfillTest, ConversationsSharingTheBoundaryTimeAreAllLoaded)
{
    // 320 conversations at the same instant straddle the first page's end.
    QList<Doc> docs;
    for (int i = 0; i < 320; ++i)
        docs.append({QStringLiteral("s%1").arg(i, 4, 10, QLatin1Char('0')), kBase});
    docs += spaced(30, 1);
    put(docs);

    auto full = backfill();
    Running<bool> run(full->runFull());
    EXPECT_TRUE(finish(run));
    EXPECT_EQ(localCount(), 350);
}

TEST_F(BackfillTest, ResumesAfterItsCursorWhenInterruptedOffline)
{
    // The first page ends inside a run of conversations sharing one time.
    QList<Doc> docs = spaced(290);
    for (int i = 0; i < 40; ++i)
        docs.append({QStringLiteral("z%1").arg(i, 4, 10, QLatin1Char('0')), kBase.addDays(-1)});
    docs += spaced(20, 2000);
    put(docs);

    // Someone at the screen: the load pauses between pages.
    services::UserActivity::noteInput();
    auto first = backfill();
    Running<bool> run(first->runFull());
    // The first page is stored and the load pauses before the next one.
    ASSERT_TRUE(pump([&] { return prefs::Preferences::instance().contains(ConversationBackfill::cursorKey(kTenant)); },
                     0));
    cloud.faults()->setUnreachable(true);
    // Three cache answers, 5 s apart, suspend it.
    EXPECT_FALSE(finish(run));
    EXPECT_EQ(logLines("rattrapage suspendu (hors ligne), 300 fiches cette session").size(), 1);
    EXPECT_EQ(localCount(), 300);
    EXPECT_FALSE(done());
    // Its cursor: the 300th conversation, time and id.
    EXPECT_EQ(prefs::Preferences::instance().value(ConversationBackfill::cursorKey(kTenant)).toLongLong(),
              kBase.addDays(-1).toMSecsSinceEpoch());
    EXPECT_EQ(prefs::Preferences::instance().text(ConversationBackfill::cursorIdKey(kTenant)),
              QStringLiteral("z0030")); // same time: ids descending

    // The next start reads only what comes after the cursor.
    cloud.faults()->clear();
    auto second = backfill();
    Running<bool> rerun(second->runFull());
    EXPECT_TRUE(finish(rerun));
    EXPECT_EQ(localCount(), 350);
    EXPECT_EQ(logLines("rattrapage terminé (50 fiches cette session)").size(), 1);
    EXPECT_TRUE(done());
}

TEST_F(BackfillTest, CursorSavedWithoutIdRereadsItsInstantRatherThanSkippingIt)
{
    QList<Doc> docs = spaced(10);
    for (int i = 0; i < 5; ++i)
        docs.append({QStringLiteral("m%1").arg(i), kBase.addDays(-2)});
    docs += spaced(3, 5000);
    put(docs);
    // Left by an earlier version: the time alone.
    prefs::Preferences::instance().setValue(ConversationBackfill::cursorKey(kTenant),
                                            kBase.addDays(-2).toMSecsSinceEpoch());

    auto full = backfill();
    Running<bool> run(full->runFull());
    EXPECT_TRUE(finish(run));
    EXPECT_EQ(localCount(), 8); // the 5 at the cursor's time and the 3 older
}

// A damaged store replaced by an empty one: what the device remembered of
// the old file's load no longer holds, and the whole history comes again.
TEST_F(BackfillTest, StoreThatReplacedADamagedFileLoadsEverythingAgain)
{
    put(spaced(12));
    auto& prefs = prefs::Preferences::instance();
    prefs.setValue(ConversationBackfill::doneKey(kTenant), true);
    prefs.setValue(ConversationBackfill::cursorKey(kTenant), kBase.addSecs(-60 * 11).toMSecsSinceEpoch());
    prefs.setValue(ConversationBackfill::cursorIdKey(kTenant), QStringLiteral("c0011"));
    const QString path = dbDir.filePath(QStringLiteral("abime/zerya.sqlite"));
    QDir().mkpath(QFileInfo(path).path());
    {
        QFile damaged(path);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray(9000, '#'));
    }
    db = db::AppDatabase::open(path);

    auto full = backfill();
    Running<bool> run(full->runFull());
    EXPECT_TRUE(finish(run));
    ASSERT_FALSE(db->setAsidePath().isEmpty());
    EXPECT_EQ(localCount(), 12);
    EXPECT_TRUE(done());

    // Forgotten once: a later run trusts the load it just finished.
    cloud.faults()->setUnreachable(true);
    auto later = backfill();
    Running<bool> second(later->runFull());
    EXPECT_TRUE(finish(second, 0));
    cloud.faults()->clear();
}

TEST_F(BackfillTest, OneRunAtATimeAndFailuresKeepTheCursor)
{
    put(spaced(301));
    // A malformed document on the second page.
    await(writer->documents->doc(kConvs + "/c0300").set({{"lastMessageTime", kBase.addSecs(-60 * 300)},
                                                           {"contactName", 42}}));

    auto full = backfill();
    Running<bool> run(full->runFull());
    Running<bool> concurrent(full->runFull());
    ASSERT_TRUE(pump([&] { return concurrent.done(); }, 0));
    EXPECT_FALSE(concurrent.result());
    EXPECT_TRUE(full->running());

    EXPECT_FALSE(finish(run));
    EXPECT_FALSE(full->running());
    EXPECT_EQ(logLines("rattrapage interrompu : ").size(), 1);
    EXPECT_EQ(localCount(), 300); // the failed page wrote nothing
    EXPECT_EQ(prefs::Preferences::instance().text(ConversationBackfill::cursorIdKey(kTenant)),
              QStringLiteral("c0299"));
    EXPECT_FALSE(done());
}

TEST_F(BackfillTest, FetchOlderReadsOnePageFilteredOnTheFirstThirtyTokens)
{
    QStringList tokens;
    for (int i = 0; i < 40; ++i)
        tokens << QStringLiteral("tok%1").arg(i);
    put({
        {"new", kBase, {"tok0"}},                   // not older than `before`
        {"a", kBase.addSecs(-10), {"tok3", "x"}},   // visible
        {"b", kBase.addSecs(-20), {"tok35"}},       // only a token past the 30th
        {"c", kBase.addSecs(-30), {"tok29"}},       // visible
        {"d", kBase.addSecs(-40), {}},              // no tokens at all
        {"e", kBase.addSecs(-50), {"tok1"}},        // visible, beyond the count
    });

    auto older = backfill();
    EXPECT_EQ(await(older->fetchOlder(kBase, 2, tokens)), 2);
    const auto rows = await(db->conversationDao().fetchOlder(kBase.addSecs(1), kTenant));
    QStringList ids;
    for (const auto& r : rows)
        ids << r.id;
    EXPECT_EQ(ids, (QStringList{"a", "c"}));
    EXPECT_EQ(await(db->conversationDao().visibilityTokens(kTenant, "a")), (QStringList{"tok3", "x"}));

    // Without tokens (or an empty list), every older conversation counts.
    EXPECT_EQ(await(older->fetchOlder(kBase, 10, std::nullopt)), 5);
    EXPECT_EQ(await(older->fetchOlder(kBase, 10, QStringList{})), 5);
    EXPECT_EQ(localCount(), 5);
}

TEST_F(BackfillTest, FetchOlderFailuresReachTheCaller)
{
    put({{QStringLiteral("bad"), kBase.addSecs(-10)}});
    await(writer->documents->doc(kConvs + "/bad").set({{"lastMessageTime", kBase.addSecs(-10)}, {"phone", true}}));
    auto older = backfill();
    EXPECT_ANY_THROW(await(older->fetchOlder(kBase, 50, std::nullopt)));
}
