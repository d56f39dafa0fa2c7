/*
 * Checks how conversation counters travel from cloud documents to the local table, and how their
 * values are read back. The first two tests cover the pure parts: turning a label into a counter
 * key, and reading a number from shared or personal maps that may lack it. The fixture tests then
 * start an engine on a tenant, change documents in the cloud, wait on the engine's snapshot count
 * and compare the stored rows. Those steps must keep that order, because snapshots arrive
 * asynchronously and a row read too early would still be the old one.
 */
#include "common/models/chip_counts.h"
#include "store/daos/chip_counter_dao.h"
#include "sync/counters_sync_engine.h"
#include "sync_engines_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace zerya;
using namespace zerya::test;
using zerya::models::ChipCounts;
using zerya::models::counterKey;
using zerya::sync::CountersSyncEngine;

TEST(CounterKey, FoldsFrenchNamesIntoKeys)
{
    // The folding rules meet here: accents go, a run of other characters becomes one underscore,
    // none stays at either end, and the key stops at 40 characters. Letters outside the folded set
    // count as separators, so "Piñata cœur" gives pi_ata_c_ur.
    const struct {
        const char* name;
        const char* key;
    } cases[] = {
        {"Intéressé", "interesse"},
        {"Kinshasa / Gombe", "kinshasa_gombe"},
        {"Négociation en cours", "negociation_en_cours"},
        {"  Prospect chaud !!", "prospect_chaud"},
        {"Ça marche", "ca_marche"},
        {"ÀÉÈÊËÎÏÔÖÙÛÜÇ", "aeeeeiioouuuc"},
        {"Piñata cœur", "pi_ata_c_ur"},
        {"Devis n°12", "devis_n_12"},
        {"!!!", ""},
        {"abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghij", "abcdefghijabcdefghijabcdefghijabcdefghij"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(counterKey(QString::fromUtf8(c.name)), QString::fromUtf8(c.key)) << c.name;
}

TEST(ChipCountsValue, MissingCountersReadAsZero)
{
    const ChipCounts none;
    EXPECT_EQ(none.total(), 0);
    EXPECT_EQ(none.counter("stage_interesse"), 0);
    EXPECT_EQ(none.mine(), 0);

    // numbersOf keeps numeric entries, so 3.0 reads as 3 and the text under note is dropped.
    const ChipCounts fromAll{ChipCounts::numbersOf({{"total", 12}, {"unread", 3.0}, {"pending", 2}, {"resolved", 7},
                                                     {"stage_interesse", 4}, {"note", "x"}}),
                             std::nullopt};
    EXPECT_EQ(fromAll.total(), 12);
    EXPECT_EQ(fromAll.unread(), 3);
    EXPECT_EQ(fromAll.pending(), 2);
    EXPECT_EQ(fromAll.resolved(), 7);
    EXPECT_EQ(fromAll.counter("stage_" + counterKey("Intéressé")), 4);
    EXPECT_EQ(fromAll.counter("city_gombe"), 0);
    EXPECT_EQ(fromAll.mine(), 0);
    EXPECT_EQ((ChipCounts{std::nullopt, QMap<QString, qint64>{{"mine", 5}}}.mine()), 5);
}

namespace {

class CountersSyncTest : public SyncEngineTest {
protected:
    QMap<QString, db::ChipCounterRow> rows()
    {
        QMap<QString, db::ChipCounterRow> out;
        for (const db::ChipCounterRow& r : await(db->chipCounterDao().all("t1")))
            out.insert(r.docId, r);
        return out;
    }
    static QVariantMap json(const db::ChipCounterRow& row)
    {
        return QJsonDocument::fromJson(row.countersJson.toUtf8()).object().toVariantMap();
    }
};

} // namespace

TEST_F(CountersSyncTest, CopiesEachFollowedDocument)
{
    put("tenants/t1/counters/_all", {{"total", 12}, {"stage_interesse", 4}, {"at", atMs(1234)}});
    put("tenants/t1/counters/u1", {{"mine", 2}});
    put("tenants/t1/counters/u2", {{"mine", 9}});

    CountersSyncEngine engine(db, "t1", cloud.documents());
    engine.start("u1");
    EXPECT_EQ(engine.followedDocuments(), (QStringList{"_all", "_pool", "u1"}));
    // One snapshot per followed document, and the absent _pool counts too although it writes no
    // row.
    ASSERT_TRUE(waitUntil([&] { return engine.handledSnapshots() >= 3; }));
    auto copied = rows();
    EXPECT_EQ(copied.keys(), (QStringList{"_all", "u1"})) << "a missing document writes nothing";
    EXPECT_EQ(json(copied["_all"]), (QVariantMap{{"total", 12}, {"stage_interesse", 4}, {"at", 1234}}));
    EXPECT_EQ(copied["_all"].updatedAt, clock.nowMs());
    EXPECT_EQ(json(copied["u1"]), (QVariantMap{{"mine", 2}}));

    // Updated in place; a document deleted in the cloud keeps its last copy.
    clock.advance(5000);
    put("tenants/t1/counters/_pool", {{"waiting", 1}});
    put("tenants/t1/counters/u1", {{"mine", 3}});
    remove("tenants/t1/counters/_all");
    // Three first snapshots plus three changes make six; the deletion of _all is one of them.
    ASSERT_TRUE(waitUntil([&] { return engine.handledSnapshots() >= 6; }));
    copied = rows();
    EXPECT_EQ(copied.keys(), (QStringList{"_all", "_pool", "u1"}));
    EXPECT_EQ(json(copied["u1"]), (QVariantMap{{"mine", 3}}));
    EXPECT_EQ(copied["u1"].updatedAt, clock.nowMs());
    EXPECT_EQ(json(copied["_all"])["total"], 12);

    engine.stop();
    EXPECT_TRUE(engine.followedDocuments().isEmpty());
    put("tenants/t1/counters/u1", {{"mine", 4}});
    // After stop there is no snapshot to wait for, so pending events are run before checking that
    // the value 4 did not arrive.
    drainEvents();
    EXPECT_EQ(json(rows()["u1"]), (QVariantMap{{"mine", 3}}));
}

TEST_F(CountersSyncTest, FollowsEachDocumentOnce)
{
    CountersSyncEngine engine(db, "t1", cloud.documents());
    // A user id equal to a shared document's name must not add a second subscription.
    engine.start("_all");
    EXPECT_EQ(engine.followedDocuments(), (QStringList{"_all", "_pool"}));
    engine.start("");
    EXPECT_EQ(engine.followedDocuments(), (QStringList{"_all", "_pool"}));
}
