/*
 * Checks how PresenceRepository reads and writes pay items and conduct notes, against a cloud
 * fixture signed in as a tenant administrator. Tests store raw maps, so that odd or missing values
 * reach the model's reading code, then compare the typed lists that come back from a fetch or a
 * watch. The last tests need no cloud: they cover the sorting of notes, the stored form of a blank
 * item, and a staff hook without a provider.
 */
#include "attendance/data/presence_repository.h"

#include "attendance/register.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "session/staff_hooks.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/stream_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::PresenceRepository;
using models::NoteConduite;
using models::RubriquePaie;
using test::await;

namespace {

class PresenceRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    }
    // The installed app is global and refers to this fixture's services, so it is withdrawn before
    // the cloud member is destroyed.
    void TearDown() override { cloud::resetCloudApp(); }

    // Writes the map as it stands, without going through RubriquePaie::toMap(), so a test can
    // store values the app itself would not write.
    void put(const QString& id, const QVariantMap& data)
    {
        await(cloud.documents()->doc("tenants/t1/rhRubriques/" + id).set(data));
    }

    test::CloudFixture cloud;
};

} // namespace

TEST_F(PresenceRepositoryTest, PayItemsComeInTheirOrderWithTheirDefaults)
{
    // Stored out of order on purpose: the list must come back sorted by "ordre", not in the order
    // of writing.
    put("prime", {{"nom", "Prime de transport"}, {"sens", "gain"}, {"ordre", qint64(2)}, {"modeDefaut", "abs"},
                  {"valeurDefaut", qint64(15)}});
    // A fractional place is cut to a whole number, so 1.7 reads as 1. With no "sens" the item is a
    // deduction.
    put("cnss", {{"nom", "CNSS"}, {"ordre", 1.7}, {"actif", false}});
    // "actif" is the text "false", not a boolean, so the default applies and the item stays
    // active. "Gain" is kept as written.
    put("ipr", {{"nom", "IPR"}, {"sens", "Gain"}, {"ordre", qint64(3)}, {"actif", "false"}});
    // An item of another tenant, which must not appear in the list for t1.
    await(cloud.documents()->doc("tenants/t2/rhRubriques/x").set({{"nom", "Ailleurs"}}));

    const QList<RubriquePaie> items = await(PresenceRepository("t1", cloud.documents()).fetchRubriques());
    EXPECT_EQ(items, (QList<RubriquePaie>{
                         {"cnss", "CNSS", "retenue", 1, false, "pct", 0}, // withdrawn, still listed
                         {"prime", "Prime de transport", "gain", 2, true, "abs", 15},
                         {"ipr", "IPR", "Gain", 3, true, "pct", 0},
                     }));
    EXPECT_TRUE(items.at(1).estGain());
    EXPECT_FALSE(items.at(2).estGain()); // only "gain" exactly adds to the net pay

    // The attendance module hands the same list to the worker sheet.
    registerAttendance();
    // Checked first because a hook without a provider also answers, with an empty list.
    ASSERT_TRUE(session::payItems.provided());
    EXPECT_EQ(await(session::payItems.fetch(QStringLiteral("t1"))), items);
}

TEST_F(PresenceRepositoryTest, SavingAnItemKeepsItsPlaceAndWithdrawingKeepsItListed)
{
    put("cnss", {{"nom", "CNSS"}, {"ordre", qint64(4)}, {"valeurDefaut", 3.5}});
    const PresenceRepository repository("t1", cloud.documents());

    RubriquePaie edited = await(repository.fetchRubriques()).first();
    edited.nom = "CNSS employé";
    edited.sens = "gain";
    EXPECT_EQ(await(repository.enregistrerRubrique(edited)), "cnss");
    // No id is set, so saving has to create one and return it; an item that already has an id
    // keeps it, as "cnss" did above.
    RubriquePaie fresh;
    fresh.nom = "Prime";
    const QString freshId = await(repository.enregistrerRubrique(fresh));
    ASSERT_FALSE(freshId.isEmpty());
    await(repository.desactiverRubrique("cnss"));

    const QList<RubriquePaie> live = test::firstValue(repository.watchRubriques());
    RubriquePaie stored = fresh;
    stored.id = freshId;
    // The new item has place 0 and comes before place 4. Withdrawing changed "actif" alone: the
    // edited name and the default value of 3.5 are still there.
    EXPECT_EQ(live, (QList<RubriquePaie>{stored, {"cnss", "CNSS employé", "gain", 4, false, "pct", 3.5}}));
}

TEST_F(PresenceRepositoryTest, AWorkersFileKeepsTheNewestNotesNewestFirstWithTheirAuthor)
{
    const PresenceRepository repository("t1", cloud.documents());
    // More notes than the file shows, the oldest with the first identifiers:
    // the cap must keep the newest, not the first in the store's order.
    const QDateTime first(QDate(2025, 3, 1), QTime(9, 0));
    const int count = PresenceRepository::kMaxNotesConduite + 5;
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char(u'0'));
        await(cloud.documents()->doc("tenants/t1/rhConduite/" + id)
                  .set({{"travailleurId", "w1"}, {"texte", QString::number(i)}, {"at", first.addSecs(60 * i)}}));
    }
    // A note about another worker, which must stay out of the file of w1.
    await(cloud.documents()->doc("tenants/t1/rhConduite/other").set({{"travailleurId", "w2"}, {"at", first}}));

    const QList<NoteConduite> notes = test::firstValue(repository.watchConduite("w1"));
    ASSERT_EQ(notes.size(), PresenceRepository::kMaxNotesConduite);
    EXPECT_EQ(notes.first().texte, QString::number(count - 1));
    // With five notes too many, texts "0" to "4" are dropped, so the last one shown is "5".
    EXPECT_EQ(notes.last().texte, QString::number(count - PresenceRepository::kMaxNotesConduite));
    EXPECT_EQ(notes.first().type, "observation"); // no type stored

    await(repository.noterConduite("Awa", "Chef", "Trois retards les 3, 7 et 12", "w2", "blame", "u-chef"));
    const QList<NoteConduite> file = test::firstValue(repository.watchConduite("w2"));
    ASSERT_EQ(file.size(), 2);
    EXPECT_EQ(file.first().texte, "Trois retards les 3, 7 et 12"); // the server's stamp is the newest
    EXPECT_EQ(file.first().type, "blame");
    EXPECT_EQ(file.first().parNom, "Chef");
    EXPECT_EQ(file.first().parUid, "u-chef");
    EXPECT_TRUE(file.first().at.has_value());
}

TEST(NoteConduiteTest, ANoteNotStampedYetComesAfterEveryDatedOne)
{
    const QDateTime at(QDate(2025, 3, 7), QTime(8, 0));
    // The undated note is put first, so the expected order can't come from leaving the list as it
    // was.
    QList<NoteConduite> notes = {NoteConduite::fromMap("a", {{"texte", "pending"}}),
                                 NoteConduite::fromMap("b", {{"texte", "old"}, {"at", at}}),
                                 NoteConduite::fromMap("c", {{"texte", "new"}, {"at", at.addDays(1)}})};
    models::trierNotesConduite(notes);
    QStringList order;
    for (const NoteConduite& n : notes)
        order << n.texte;
    EXPECT_EQ(order, (QStringList{"new", "old", "pending"}));
}

TEST(RubriquePaieTest, TheBlankItemIsStoredWithItsSixKeys)
{
    const QVariantMap stored = RubriquePaie{}.toMap();
    EXPECT_EQ(stored, (QVariantMap{{"nom", ""},
                                   {"sens", "retenue"},
                                   {"ordre", qint64(0)},
                                   {"actif", true},
                                   {"modeDefaut", "pct"},
                                   {"valeurDefaut", 0.0}}));
    // Comparing the maps is not enough: QVariant holds an integer 0 equal to 0.0, so the stored
    // type is checked separately.
    EXPECT_EQ(stored.value("valeurDefaut").typeId(), QMetaType::Double);
    RubriquePaie blank;
    blank.id = "r";
    // The id comes from the document's name, which is why it is not among the six keys.
    EXPECT_EQ(RubriquePaie::fromMap("r", {}), blank);
}

TEST(StaffHooksTest, AHookNobodyProvidesGivesAnEmptyList)
{
    const session::StaffHook<RubriquePaie, QString> hook;
    EXPECT_FALSE(hook.provided());
    EXPECT_TRUE(await(hook.fetch(QStringLiteral("t1"))).isEmpty());
}
