/*
 * Covers the registry of running uploads and the list of pending media kept in the preferences.
 * The registry follows each task's event stream, copies state and byte counts into a Transfert and
 * removes the entry once the upload ends; ScriptedTask lets a test send those events by hand, and
 * one test uses a real storage task. The pending list is stored as JSON text under a single key,
 * so its tests point the preferences at a temporary file and also write raw text there.
 */
#include "sync/data/transferts.h"

#include "platform/cloud/storage.h"
#include "platform/prefs/preferences.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace zerya;
using data::EtatTransfert;
using data::Transfert;
using data::Transferts;

namespace {

// An upload that moves only when the test says so.
class ScriptedTask final : public cloud::UploadTask {
public:
    StreamController<cloud::TaskSnapshot> events;
    cloud::TaskSnapshot current;

    Stream<cloud::TaskSnapshot> snapshotEvents() override { return events.stream(); }
    cloud::TaskSnapshot snapshot() const override { return current; }
    // Answers whether a pause is possible but changes nothing; the state moves through report
    // alone, as does the one after resume.
    bool pause() override { return current.state == cloud::TaskState::Running; }
    bool resume() override { return current.state == cloud::TaskState::Paused; }
    bool cancel() override { return true; }
    // Ends with the last reported state without waiting for the upload to finish.
    QCoro::Task<cloud::TaskSnapshot> result() override { const auto copy = current; co_return copy; }

    // Updates current before sending the event, so a listener that calls snapshot() sees the same
    // values as the event.
    void report(cloud::TaskState state, qint64 sent, qint64 total)
    {
        current = {state, sent, total, QString()};
        events.add(current);
    }
};

// A total of 0 gives no progress instead of a division by zero. 50 of 200 is 0.25, and 900 of 200
// would be 4.5 but is capped at 1.
TEST(TransfertTest, ProgressIsNoneWithoutATotalAndNeverAboveOne)
{
    Transfert t;
    EXPECT_EQ(t.avancement(), std::nullopt);
    t.totalBytes = 200;
    t.bytesSent = 50;
    EXPECT_DOUBLE_EQ(*t.avancement(), 0.25);
    t.bytesSent = 900;
    EXPECT_DOUBLE_EQ(*t.avancement(), 1.0);
    EXPECT_FALSE(t.pause()); // no task
}

TEST(TransfertsTest, FollowsTheTaskEventsThenForgetsTheUploadWhenTheyEnd)
{
    Transferts registry;
    int changes = 0;
    const auto watch = QObject::connect(&registry, &Transferts::changed, [&] { ++changes; });
    auto task = std::make_shared<ScriptedTask>();

    // A total of 0 stands for an unknown size; the first event that carries a total fills it in.
    registry.suivre("m1", task, 0);
    ASSERT_TRUE(registry.contains("m1"));
    EXPECT_EQ(changes, 1);
    // Holding the entry itself keeps it readable after the registry has replaced or removed it,
    // which the checks on t below rely on.
    const auto t = registry["m1"];
    EXPECT_EQ(t->avancement(), std::nullopt); // size unknown and no event yet
    EXPECT_EQ(t->etat, EtatTransfert::EnCours);

    task->report(cloud::TaskState::Running, 10, 40);
    ASSERT_TRUE(test::waitUntil([&] { return t->bytesSent == 10; }));
    EXPECT_EQ(t->totalBytes, 40);
    task->report(cloud::TaskState::Paused, 20, 0); // a total of 0 keeps the known one
    ASSERT_TRUE(test::waitUntil([&] { return t->etat == EtatTransfert::EnPause; }));
    EXPECT_EQ(t->totalBytes, 40);
    // 20 bytes sent of the remembered 40.
    EXPECT_DOUBLE_EQ(*t->avancement(), 0.5);

    // A later upload of the same message is not removed by the first one's end.
    auto second = std::make_shared<ScriptedTask>();
    // Tracking the same id again replaces the entry and stops following the first task, so its
    // cancellation and the end of its stream reach neither the new entry nor the old one.
    registry.suivre("m1", second, 100);
    task->report(cloud::TaskState::Canceled, 20, 40);
    task->events.close();
    test::drainEvents();
    ASSERT_TRUE(registry.contains("m1"));
    EXPECT_EQ(registry["m1"]->tache, second);
    EXPECT_EQ(t->etat, EtatTransfert::EnPause); // its events are no longer followed

    second->report(cloud::TaskState::Success, 100, 100);
    second->events.close();
    ASSERT_TRUE(test::waitUntil([&] { return !registry.contains("m1"); }));
    // changes is declared after registry and dies first; disconnecting keeps a late signal from
    // writing to it.
    QObject::disconnect(watch);

    registry.oublier("absent"); // nothing to do
    EXPECT_EQ(registry.size(), 0);
}

TEST(TransfertsTest, PausesResumesAndCancelsARealUpload)
{
    test::CloudFixture cloud;
    auto task = cloud.storage()->putData("tenants/t1/outbox/a.bin", QByteArray(3 * 256 * 1024, 'a'), "x/y");
    Transferts registry;
    registry.suivre("m2", task, 3 * 256 * 1024);
    const auto t = registry["m2"];
    // The call just reports that the request was accepted; the state follows with the task's
    // event, hence the wait.
    EXPECT_TRUE(t->pause());
    ASSERT_TRUE(test::waitUntil([&] { return t->etat == EtatTransfert::EnPause; }));
    EXPECT_TRUE(t->reprendre());
    EXPECT_TRUE(t->annuler());
    // A second cancellation is refused because the upload is already cancelled.
    EXPECT_FALSE(t->annuler());
    ASSERT_TRUE(test::waitUntil([&] { return !registry.contains("m2"); }));
    // The removed entry still tells how the upload ended.
    EXPECT_EQ(t->etat, EtatTransfert::Annule);
}

class PendingUploadsTest : public ::testing::Test {
protected:
    void SetUp() override { prefs::Preferences::useFile(folder.filePath("prefs.ini")); }
    // Runs while folder still exists, since members are destroyed after TearDown, so the
    // preferences let go of the file before it is deleted.
    void TearDown() override { prefs::Preferences::useFile({}); }

    void setRaw(const QString& text) { prefs::Preferences::instance().setValue(data::kOutboxMediasKey, text); }
    QString raw() { return prefs::Preferences::instance().value(data::kOutboxMediasKey).toString(); }

    QTemporaryDir folder;
};

// m0 to m50 are 51 entries for 50 places: the oldest, m0, is dropped and m1 comes first. Noting m5
// again replaces its entry and moves it to the end, so the count stays at 50.
TEST_F(PendingUploadsTest, KeepsTheFiftyNewestAndOneEntryPerMessage)
{
    for (int i = 0; i < 51; ++i)
        data::noterMediaEnAttente("c", QStringLiteral("m%1").arg(i), QStringLiteral("/p/%1.jpg").arg(i), "image/jpeg");
    QVariantList entries = data::lireMediasEnAttente();
    ASSERT_EQ(entries.size(), 50);
    EXPECT_EQ(entries.first().toMap().value("m"), "m1");
    EXPECT_EQ(entries.last().toMap(), (QVariantMap{{"c", "c"}, {"m", "m50"}, {"p", "/p/50.jpg"}, {"t", "image/jpeg"}}));

    data::noterMediaEnAttente("c", "m5", "/autre.jpg", "image/jpeg");
    entries = data::lireMediasEnAttente();
    ASSERT_EQ(entries.size(), 50);
    EXPECT_EQ(entries.last().toMap().value("p"), "/autre.jpg");

    data::oublierMediaEnAttente("m5");
    // Forgetting an id that is already gone changes nothing: 49 entries remain, not 48.
    data::oublierMediaEnAttente("m5");
    EXPECT_EQ(data::lireMediasEnAttente().size(), 49);
}

TEST_F(PendingUploadsTest, UnreadableValuesReadAsEmptyAndAreLeftAlone)
{
    // Absent text, text that is not JSON, and valid JSON that is an object instead of an array.
    for (const QString& text : {QString(), QStringLiteral("pas du json"), QStringLiteral("{\"m\":\"x\"}")}) {
        setRaw(text);
        EXPECT_TRUE(data::lireMediasEnAttente().isEmpty()) << text.toStdString();
        data::oublierMediaEnAttente("x");
        EXPECT_EQ(raw(), text); // nothing dropped: nothing written
    }
    // Within a readable array the unusable elements are skipped one by one: the number, the string
    // and the null go, the map stays.
    setRaw(R"([1, "a", {"c":"c","m":"x","p":"/p","t":"image/png"}, null])");
    const QVariantList entries = data::lireMediasEnAttente();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].toMap().value("m"), "x");
}

} // namespace
