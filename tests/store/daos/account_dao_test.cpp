/*
 * Writes remembered accounts and counter snapshots through their DAOs and reads them back, to show
 * that writing the same key again replaces the row. A virtual clock separates the account writes,
 * so their order of recency is certain.
 */
#include "tests/common/db/db_fixture.h"

#include "base/clock.h"
#include "store/daos/account_dao.h"
#include "store/daos/chip_counter_dao.h"

using namespace zerya;
using namespace zerya::db;
using test::await;

namespace {
class LocalStoreDbTest : public test::DbTest {};
} // namespace

TEST_F(LocalStoreDbTest, LocalAccountsKeepOneRowPerAddressMostRecentFirst)
{
    VirtualClock clock;
    ScopedClock scope(clock);
    AccountDao& dao = db->accountDao();
    // A blank address leaves no row, so this entry never shows up below.
    await(dao.remember("Personne", "   ", "t1"));
    for (int i = 0; i < 10; ++i) {
        clock.advance(1000);
        await(dao.remember(QStringLiteral("Agent %1").arg(i), QStringLiteral("agent%1@t1.cd").arg(i), "t1"));
    }
    clock.advance(1000);
    await(dao.remember("  ", "  AGENT0@T1.cd ", "t2"));

    const QList<LocalAccountRow> recent = await(dao.recent());
    // Ten addresses are stored but eight come back. The eleventh write, trimmed and lowercased,
    // renewed agent0 instead of adding a row, which puts it ahead of agent9.
    ASSERT_EQ(recent.size(), 8);
    EXPECT_EQ(recent[0].email, "agent0@t1.cd");
    EXPECT_EQ(recent[0].displayName, "");
    EXPECT_EQ(recent[0].tenantId, "t2");
    EXPECT_EQ(recent[1].email, "agent9@t1.cd");
}

TEST_F(LocalStoreDbTest, CountersSnapshotsReplaceTheirRow)
{
    ChipCounterDao& dao = db->chipCounterDao();
    await(dao.upsert("t1", "_all", "{\"open\":3}", 1));
    await(dao.upsert("t1", "_pool", "{}", 1));
    await(dao.upsert("t1", "uid1", "{}", 1));
    await(dao.upsert("t1", "_all", "{\"open\":4}", 2));
    const auto rows = await(dao.all("t1"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].docId, "_all");
    EXPECT_EQ(rows[0].countersJson, "{\"open\":4}");
    EXPECT_EQ(rows[0].updatedAt, std::optional<qint64>(2));
}
