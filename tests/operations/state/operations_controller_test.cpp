/*
 * Drives an OperationsController over fake cloud documents, a queue stream fed by hand and a save
 * dialog whose answer the test chooses. One path goes from start and watchPeriod through live
 * reads to the list, the queue and the whole-period read; the other goes from exportSpreadsheet
 * through the workbook builder and the dialog to saved or failed. Reads arrive asynchronously, so
 * tests wait on a condition before they check values. Documents are written straight to the fake
 * store, both before the controller exists and while it is listening.
 */
#include "operations/state/operations_controller.h"

#include "base/clock.h"
#include "base/guarded_await.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/recording_save_dialog.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <stdexcept>

using namespace zerya;
using data::OperationRepository;
using models::ArgentEnFile;
using operations::OperationsController;

namespace {

// Due equals paid, so these sales leave nothing to collect, and the time is stored in UTC. Tests
// vary the branch, the amount and the age.
QVariantMap controllerDoc(const QString& city, double paid, const QDateTime& at)
{
    return {{"kind", "sale"},   {"city", city}, {"devise", "USD"}, {"paid", paid},          {"due", paid},
            {"userUid", "u-other"}, {"userName", "Agent"},         {"createdAt", at.toUTC()},
            {"contactName", QStringLiteral("Client ") + city}};
}

class OperationsControllerTest : public ::testing::Test {
protected:
    OperationsControllerTest()
    {
        cloud::installCloudApp(cloud.services(), settings::AppSettings());
        files::setSaveDialog(&saveDialog);
    }
    ~OperationsControllerTest() override
    {
        // The controller goes first, while the dialog and the cloud app are still installed. The
        // dialog is a member of this fixture, so the global pointer to it is cleared before the
        // member dies.
        delete controller.data();
        files::setSaveDialog(nullptr);
        cloud::resetCloudApp();
    }

    void put(const QString& path, const QVariantMap& data) { test::await(cloud.documents()->doc(path).set(data)); }

    OperationsController* make(const test::TestUser& who, const QString& role)
    {
        OperationsController::Deps deps;
        deps.user = models::AppUser(who.uid, QStringLiteral("Awa"), who.email, who.tenantId, role);
        deps.documents = cloud.documents();
        // Keeps the tenant that was asked for, so a test can check whose queue the controller
        // opened.
        deps.file = [this](const QString& tenantId) {
            askedQueueOf = tenantId;
            return queue.stream();
        };
        // Reads the build member at each call instead of copying it, so a test can swap the
        // builder after the controller has been made.
        deps.buildSpreadsheet = [this](const QList<models::FieldOperation>& rows) { return build(rows); };
        controller = new OperationsController(std::move(deps), &owner);
        return controller;
    }

    QStringList ids(const QList<models::FieldOperation>& ops) const
    {
        QStringList out;
        for (const models::FieldOperation& op : ops)
            out << op.id;
        return out;
    }

    test::CloudFixture cloud;
    QTemporaryDir dir;
    test::RecordingSaveDialog saveDialog;
    StreamController<QList<ArgentEnFile>> queue;
    QString askedQueueOf;
    std::function<QByteArray(const QList<models::FieldOperation>&)> build = [](const auto&) {
        return QByteArray("x");
    };
    QObject owner;
    QPointer<OperationsController> controller;
};

TEST_F(OperationsControllerTest, FollowsThePeriodTheBranchesAndTheQueue)
{
    const test::TestUser admin = cloud.signInAs(QStringLiteral("tenant_admin"));
    const QDateTime now = zerya::now();
    put("tenants/t1/cities/c1", {{"name", "Goma"}});
    put("tenants/t1/cities/c2", {{"name", "Bukavu"}});
    put("tenants/t1/operations/o1", controllerDoc("Goma", 10, now.addSecs(-3600)));
    put("tenants/t1/operations/o2", controllerDoc("Bukavu", 5, now.addSecs(-7200)));
    // Forty days old, outside the thirty-day period watched below; it must not show up in the
    // reads.
    put("tenants/t1/operations/old", controllerDoc("Goma", 99, now.addDays(-40)));
    OperationsController* c = make(admin, "tenant_admin");
    // One entry per periodRead signal: the ids in the order received, and whether it was announced
    // as the first read of the period.
    QList<std::pair<QStringList, bool>> reads;
    QObject::connect(c, &OperationsController::periodRead, c,
                     [&](const data::OperationsLues& lues, bool first) { reads.append({ids(lues.operations), first}); });
    c->start();
    EXPECT_TRUE(c->scopeKnown()) << "who sees all waits for no scope";
    EXPECT_EQ(askedQueueOf, "t1") << "only the signed-in workspace's queue";
    c->watchPeriod(now.addDays(-30), now, std::nullopt);
    // Operations and branches load separately, so both are waited for before the first read is
    // checked.
    ASSERT_TRUE(test::waitUntil([&] { return c->loaded() && c->cityNames().size() == 2; }));
    // o1 is one hour old and o2 two hours old, so this also checks that the newest comes first.
    EXPECT_EQ(reads.value(0), std::make_pair(QStringList{"o1", "o2"}, true));
    EXPECT_FALSE(c->tronque());
    EXPECT_FALSE(c->error());

    // The same period again reads nothing again.
    c->watchPeriod(now.addDays(-30), now, std::nullopt);
    put("tenants/t1/operations/o3", controllerDoc("Goma", 1, now.addSecs(-60)));
    // o3 lies a minute before the end of the period, so the listener opened by the first
    // watchPeriod must deliver it as the third id.
    ASSERT_TRUE(test::waitUntil([&] { return reads.last().first.size() == 3; }));
    EXPECT_FALSE(reads.last().second) << "a later value's changes are known";

    ArgentEnFile queued;
    queued.kind = "register_operation";
    queued.amount = 7;
    queue.add({queued});
    ASSERT_TRUE(test::waitUntil([&] { return c->queued().size() == 1; }));
}

TEST_F(OperationsControllerTest, ACappedPeriodIsReadWholeAndItsChangesTold)
{
    const test::TestUser admin = cloud.signInAs(QStringLiteral("tenant_admin"));
    const QDateTime now = zerya::now();
    const int count = 600;
    // A batch holds at most kMaxBatchWrites, so the 600 documents are written in slices and the
    // inner bound cuts the last one short. With a limit of 500, the slices would be 0–499 and
    // 500–599.
    for (int first = 0; first < count; first += cloud::kMaxBatchWrites) {
        cloud::WriteBatch batch = cloud.documents()->batch();
        // Document i is i + 10 seconds old, so x000 is the newest and x599 the oldest.
        for (int i = first; i < std::min(first + cloud::kMaxBatchWrites, count); ++i)
            batch.set(cloud.documents()->doc(QStringLiteral("tenants/t1/operations/x%1").arg(i, 3, 10, QChar('0'))),
                      controllerDoc("Goma", 1, now.addSecs(-i - 10)));
        test::await(batch.commit());
    }
    OperationsController* c = make(admin, "tenant_admin");
    c->start();
    // The end lies a minute ahead so that the operation dated now, added later, still falls inside
    // the period.
    c->watchPeriod(now.addDays(-30), now.addSecs(60), std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return c->wholeReady(); }));
    EXPECT_TRUE(c->tronque());
    // An assertion that stops the test, because first() on the next line needs a list that is not
    // empty.
    ASSERT_EQ(c->whole().size(), count);
    EXPECT_EQ(c->whole().first().id, "x000") << "newest first, as the list";
    EXPECT_EQ(c->takeWholeChanges(), std::nullopt) << "a first read has nothing to compare with";

    put("tenants/t1/operations/fresh", controllerDoc("Goma", 2, now));
    ASSERT_TRUE(test::waitUntil([&] { return c->whole().size() == count + 1; }));
    EXPECT_EQ(c->whole().first().id, "fresh");
    // Only the added id is named, although the list now holds 601 operations.
    EXPECT_EQ(c->takeWholeChanges(), (QSet<QString>{"fresh"}));

    // Another period drops the whole read until its own, and says so.
    QSignalSpy whole(c, &OperationsController::wholeChanged);
    c->watchPeriod(now.addDays(-2), now.addSecs(60), std::nullopt);
    // Checked without running the event loop after watchPeriod, so the signal and the emptied list
    // must both be there by the time that call returns.
    EXPECT_GE(whole.size(), 1);
    EXPECT_FALSE(c->wholeReady());
    EXPECT_TRUE(c->whole().isEmpty());
}

TEST_F(OperationsControllerTest, AFailedExportIsToldAndFreesTheScreen)
{
    const test::TestUser admin = cloud.signInAs(QStringLiteral("tenant_admin"));
    OperationsController* c = make(admin, "tenant_admin");
    QSignalSpy failed(c, &OperationsController::failed);
    QSignalSpy saved(c, &OperationsController::saved);
    const QList<models::FieldOperation> rows{models::FieldOperation{}};

    // The exception's text has to come through to the user after the fixed prefix, and busy must
    // still be cleared on this path.
    build = [](const auto&) -> QByteArray { throw std::runtime_error("disque plein"); };
    test::await(c->exportSpreadsheet(rows, "ventes.xlsx"));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), "Enregistrement impossible : disque plein");
    EXPECT_FALSE(c->busy());

    // Cancelled in the save dialog: neither saved nor failed.
    build = [](const auto&) { return QByteArray("x"); };
    saveDialog.answer.reset();
    test::await(c->exportSpreadsheet(rows, "ventes.xlsx"));
    // The one failure is still the earlier one; cancelling adds no signal of either kind.
    EXPECT_EQ(failed.size(), 1);
    EXPECT_EQ(saved.size(), 0);

    saveDialog.answer = dir.filePath("ventes.xlsx");
    test::await(c->exportSpreadsheet(rows, "ventes.xlsx"));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.at(0).at(0).toString(), dir.filePath("ventes.xlsx"));
    EXPECT_FALSE(c->busy());
}

TEST_F(OperationsControllerTest, DestroyedWhileTheWorkbookIsBuilt)
{
    const test::TestUser admin = cloud.signInAs(QStringLiteral("tenant_admin"));
    // Remembered so that the builder can tell whether it was moved off this thread.
    QThread* const ui = QThread::currentThread();
    std::atomic<bool> started{false};
    QSemaphore finish;
    build = [&](const auto&) {
        started = true;
        // Blocks only on another thread. On this one it would hang the test, because the release
        // below is called from here and the semaphore starts at zero.
        if (QThread::currentThread() != ui)
            finish.acquire();
        return QByteArray("x");
    };
    OperationsController* c = make(admin, "tenant_admin");
    saveDialog.answer = dir.filePath("ventes.xlsx");
    // A QCoro task starts running when it is called, so the export is already under way while the
    // task is held here to be awaited later.
    QCoro::Task<void> exporting = c->exportSpreadsheet({models::FieldOperation{}}, "ventes.xlsx");
    ASSERT_TRUE(test::waitUntil([&] { return started.load(); }));
    EXPECT_TRUE(c->busy());
    // Deleted while the builder is still blocked. The semaphore is released only afterwards, so
    // the workbook is finished for a controller that no longer exists.
    delete c;
    finish.release();
    EXPECT_THROW(test::await(std::move(exporting)), OwnerGone);
    EXPECT_FALSE(QFile::exists(dir.filePath("ventes.xlsx"))) << "nothing is saved for a closed screen";
}

} // namespace
