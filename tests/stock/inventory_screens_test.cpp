/*
 * Drives the inventory list and count screens through their widgets, against a test document store
 * and a fake functions server. A test seeds documents, signs a user in, opens a screen and waits
 * for its data before touching the widgets that depend on it. Opening, validating and abandoning
 * an inventory go out as server calls whose replies are scripted here, while saving a count needs
 * no scripted reply. Navigation is replaced by recorders, so a test can see where a screen wanted
 * to go.
 */
#include "stock/ui/inventory/inventory_count_screen.h"
#include "stock/ui/inventory/inventory_screen.h"

#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "platform/settings/app_settings.h"
#include "session/auth_controller.h"
#include "stock/data/inventory_repository.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "tests/support/watched_network.h"
#include "tests/support/widget_shots.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QToolButton>

#include <atomic>

using namespace zerya;
using test::await;
using test::drainEvents;
using test::waitUntil;
using ui::InventoryCountScreen;
using ui::InventoryScreen;
using Reply = test::FakeFunctionsServer::Reply;

namespace {

// Holds one backend, server and network per test. Call signIn before opening a screen, because the
// screen receives auth.get() as a raw pointer when it is built.
class InventoryScreensTest : public ::testing::Test, protected test::SheetHost {
protected:
    InventoryScreensTest() { cloud::installCloudApp(cloud.services(), settings::AppSettings{}); }
    ~InventoryScreensTest() override
    {
        // The order matters: the screens hold raw pointers to auth and network, and their parent
        // host outlives the members of this class, so they are deleted by hand before auth goes.
        // If a test has already deleted a screen its QPointer is null, and deleting null does
        // nothing.
        delete list.data();
        delete count.data();
        closeSheets();
        auth.reset();
        cloud::resetCloudApp();
    }

    void put(const QString& path, const QVariantMap& data)
    {
        // Paths are relative to tenant t1, the tenantId expected in the requests. The write is
        // awaited, but an open screen may still need a waitUntil before it shows the change.
        await(cloud.documents()->doc("tenants/t1/" + path).set(data, true));
    }

    void signIn(const QString& role, const QVariantMap& profile = {})
    {
        const test::TestUser user = cloud.createUser(role);
        QVariantMap doc = profile;
        doc.insert("displayName", "Awa");
        // The profile is stored before the sign-in, and its displayName is the signal awaited at
        // the end: seeing Awa means the profile has been read, not just the account.
        put("users/" + user.uid, doc);
        state::AuthController::Deps deps;
        deps.auth = cloud.auth();
        deps.documents = cloud.documents();
        auto documents = cloud.documents();
        // The store handle is captured by value, since the controller can call this after signIn
        // has returned.
        deps.followDocument = [documents](const QString& path) { return documents->watchDocument(path, false); };
        auth = std::make_unique<state::AuthController>(deps);
        cloud.device.signIn(user);
        ASSERT_TRUE(waitUntil([&] { return auth->user() && auth->user()->displayName == "Awa"; }));
    }

    InventoryScreen* openList()
    {
        InventoryScreen::Deps deps;
        deps.context.auth = auth.get();
        deps.documents = cloud.documents();
        deps.client = data::CallableClient(server.url(), nullptr, &network);
        // Records the id instead of building a count screen, so a list test can check which
        // inventory would be opened.
        deps.openCount = [this](QWidget*, QString id) -> QCoro::Task<void> {
            opened << id;
            co_return;
        };
        list = new InventoryScreen(std::move(deps), &host);
        list->resize(host.size());
        list->show();
        drainEvents();
        return list;
    }

    InventoryCountScreen* openCount(const QString& id)
    {
        InventoryCountScreen::Deps deps;
        deps.inventoryId = id;
        deps.context.auth = auth.get();
        deps.documents = cloud.documents();
        deps.client = data::CallableClient(server.url(), nullptr, &network);
        deps.onBack = [this] { ++backs; };
        // This overwrites count, so a test that opens a second screen deletes the first one
        // beforehand; otherwise the old one would live on under host.
        count = new InventoryCountScreen(std::move(deps), &host);
        count->resize(host.size());
        count->show();
        drainEvents();
        return count;
    }

    // The dialog of that name once shown.
    static QDialog* dialog(const QString& name)
    {
        QDialog* found = nullptr;
        // Scans the top-level windows and keeps the first visible match. The result is null if
        // none shows up in time, so callers assert on it before use.
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!found && top->isVisible() && top->objectName() == name)
                    found = qobject_cast<QDialog*>(top);
            return found != nullptr;
        });
        return found;
    }
    static QString snack(QWidget* screen)
    {
        // Takes whichever bar is current and does not wait for a certain text. A test expecting a
        // second message must first wait for the action that shows it.
        waitUntil([&] { return ui::SnackBar::current(screen) != nullptr; });
        auto* bar = ui::SnackBar::current(screen);
        return bar ? bar->message() : QStringLiteral("<none>");
    }
    QString countText(const QString& name) const
    {
        auto* label = count->findChild<QLabel*>(name);
        // A placeholder instead of a null dereference lets waitUntil poll this while the label
        // does not exist yet, and makes a failed comparison readable.
        return label ? label->text() : QStringLiteral("<absent>");
    }
    ui::TapFrame* lineTile(const QString& productId) const
    {
        // Looked up afresh on each call, by product and not by position. Null means that no tile
        // shows the product, for instance because the filter hides it.
        for (auto* tile : count->findChildren<ui::TapFrame*>("inventoryLine"))
            if (tile->property("productId").toString() == productId)
                return tile;
        return nullptr;
    }
    // An open inventory of Goma with one uncounted and one counted line.
    void seedOpenInventory()
    {
        put("inventories/i1", {{"cityName", "Goma"}, {"status", "en_cours"}, {"lignes", 2}});
        put("inventories/i1/lines/p1", {{"name", "Savon"}, {"theorique", 4}, {"barcode", "6001"}});
        // Count equals expectation here, so the gap is 0 and the summary starts as "1 / 2
        // comptées" with no écart part.
        put("inventories/i1/lines/p2", {{"name", "Riz"}, {"theorique", 2}, {"compte", 2}});
    }
    // Wait for this before using lineTile, whose result most tests dereference directly.
    bool linesArrived(int n) { return waitUntil([&] { return count->lignes().size() == n; }); }

    test::CloudFixture cloud;
    test::FakeFunctionsServer server;
    test::WatchedNetwork network;
    std::unique_ptr<state::AuthController> auth;
    // QPointer turns null when the screen is deleted, whether by a test or by its parent.
    QPointer<InventoryScreen> list;
    QPointer<InventoryCountScreen> count;
    QStringList opened;
    int backs = 0;
};

} // namespace

TEST_F(InventoryScreensTest, UsersWhoManageOneBranchOnlyAreRefusedOnBothScreens)
{
    seedOpenInventory();
    // canManageStock tied to a city is not enough; the next test gets in with canManageStockAll.
    signIn("agent", {{"canManageStock", true}, {"cityId", "c1"}});
    openList();
    EXPECT_TRUE(list->refused());
    EXPECT_EQ(list->findChild<QLabel*>("inventoryRefused")->text(), data::InventoryRepository::refus());
    EXPECT_EQ(list->findChild<QPushButton*>("inventoryNew"), nullptr);
    // Called directly because there is no button to press: the method itself must refuse. The same
    // goes for valider and annuler below, and the empty request list proves that nothing was sent.
    await(list->ouvrir());

    openCount("i1");
    EXPECT_TRUE(count->refused());
    EXPECT_TRUE(count->findChild<QLabel*>("inventoryRefused")->isVisibleTo(count));
    // The count screen may keep the button but hide it, unlike the list, which has none.
    // isVisibleTo asks about visibility relative to the screen, whether or not the host window is
    // shown.
    EXPECT_FALSE(count->findChild<QPushButton*>("inventoryValidate")->isVisibleTo(count));
    await(count->valider());
    await(count->annuler());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(InventoryScreensTest, AnInventoryIsOpenedForTheChosenBranch)
{
    put("cities/c1", {{"name", "Goma"}});
    put("cities/c2", {{"name", "Kin"}});
    put("inventories/old", {{"cityName", "Goma"}, {"status", "valide"}, {"lignes", 1},
                            {"at", QDateTime(QDate(2025, 3, 5), QTime(12, 0))}, {"validatedByName", "Jean"}});
    server.on("inventoryOpen", [](const auto&) { return Reply::ok(QVariantMap{{"inventoryId", "inv9"}}); });
    signIn("agent", {{"canManageStockAll", true}});
    openList();
    // Both are needed: the tile comes from the inventories, and the dialog offers the branches.
    ASSERT_TRUE(waitUntil([&] { return list->branchesLoaded() && list->inventories(); }));
    EXPECT_EQ(list->findChild<QLabel*>("inventoryTileTitle")->text(), "Inventaire Goma");
    EXPECT_EQ(list->findChild<QLabel*>("inventoryTileSubtitle")->text(),
              "Goma · 1 référence · 05/03/2025 · validé par Jean");

    list->findChild<QPushButton*>("inventoryNew")->click();
    QDialog* box = dialog("inventoryOpenDialog");
    ASSERT_NE(box, nullptr);
    auto* city = box->findChild<ui::DropDown*>("inventoryOpenCity");
    EXPECT_EQ(city->currentData().toString(), "c1");
    EXPECT_FALSE(box->findChild<QCheckBox*>("inventoryOpenCatalogue")->isChecked());
    // A branch is a "succursale" here as everywhere, whatever the box says.
    EXPECT_EQ(box->findChild<QLabel*>("inventoryOpenCityTitle")->text(), "Succursale");
    test::shootWidget(box, "inventory-open-dialog");
    // The wording is checked with the box ticked and unticked. Ending on false matters, because
    // the request compared below is the one for an unticked box.
    for (bool whole : {true, false}) {
        box->findChild<QCheckBox*>("inventoryOpenCatalogue")->setChecked(whole);
        for (const QLabel* l : box->findChildren<QLabel*>())
            EXPECT_FALSE(l->text().contains("ville", Qt::CaseInsensitive)) << l->text().toStdString();
    }
    // Moves from the preselected Goma (c1) to Kin, which is why the request carries c2.
    city->setCurrentIndex(1);
    box->findChild<QLineEdit*>("inventoryOpenLabel")->setText("  Annuel  ");
    box->findChild<QPushButton*>("inventoryOpenConfirm")->click();
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{"inv9"});
    EXPECT_FALSE(list->isBusy());
    // The whole map is compared, so an extra key would fail too. The label has lost its outer
    // spaces.
    EXPECT_EQ(server.requests().first().data.toMap(),
              (QVariantMap{{"tenantId", "t1"}, {"cityId", "c2"}, {"label", "Annuel"}}));
}

TEST_F(InventoryScreensTest, WithoutABranchNoDialogOpens)
{
    signIn("tenant_admin");
    openList();
    // Without this wait, an empty branch list could just mean that the branches are not loaded
    // yet.
    ASSERT_TRUE(waitUntil([&] { return list->branchesLoaded(); }));
    await(list->ouvrir());
    EXPECT_EQ(snack(list), "Créez d’abord une succursale dans Réglages → Succursales.");
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(InventoryScreensTest, ACountOfZeroIsACountAndClearingMakesTheLineUncounted)
{
    seedOpenInventory();
    signIn("tenant_admin");
    openCount("i1");
    ASSERT_TRUE(linesArrived(2));
    EXPECT_EQ(countText("inventorySummary"), "1 / 2 comptées");

    lineTile("p1")->onTap();
    QDialog* box = dialog("inventoryCountDialog");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->findChild<QLabel*>("inventoryCountExpected")->text(), "Zerya en comptait 4 à l’ouverture.");
    // p1 has no count yet, so there is nothing to clear; p2, counted at 2, does get the button
    // below.
    EXPECT_EQ(box->findChild<QPushButton*>("inventoryCountClear"), nullptr);
    box->findChild<QLineEdit*>("inventoryCountQty")->setText("0");
    box->findChild<QPushButton*>("inventoryCountSave")->click();
    // The 0 counts as an answer: both lines are now counted, and p1 is off by 0 - 4 = -4, the
    // single écart.
    ASSERT_TRUE(waitUntil([&] { return countText("inventorySummary") == "2 / 2 comptées · 1 écart"; }))
        << qPrintable(countText("inventorySummary"));
    EXPECT_EQ(lineTile("p1")->findChild<QLabel*>("inventoryLineGap")->text(), "-4");

    // Clearing the count of the other line.
    lineTile("p2")->onTap();
    box = dialog("inventoryCountDialog");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->findChild<QLineEdit*>("inventoryCountQty")->text(), "2");
    box->findChild<QPushButton*>("inventoryCountClear")->click();
    // p2 drops out of the counted lines, while p1 keeps its zero and its gap.
    ASSERT_TRUE(waitUntil([&] { return countText("inventorySummary") == "1 / 2 comptées · 1 écart"; }))
        << qPrintable(countText("inventorySummary"));
    count->setFiltre(InventoryCountScreen::Filtre::aCompter);
    ASSERT_EQ(count->findChildren<ui::TapFrame*>("inventoryLine").size(), 1);
    EXPECT_NE(lineTile("p2"), nullptr);
}

TEST_F(InventoryScreensTest, ARefusedCountIsSaidAndKeepsTheOneRecorded)
{
    seedOpenInventory();
    signIn("tenant_admin");
    openCount("i1");
    ASSERT_TRUE(linesArrived(2));
    lineTile("p2")->onTap();
    QDialog* box = dialog("inventoryCountDialog");
    ASSERT_NE(box, nullptr);
    // inventoryCountToWrite gives nullopt for this text just as it does for a clear, so the screen
    // has to tell them apart or the recorded 2 would be erased.
    box->findChild<QLineEdit*>("inventoryCountQty")->setText("1e5");
    box->findChild<QPushButton*>("inventoryCountSave")->click();
    EXPECT_EQ(snack(count),
              "Comptage non enregistré : Montant invalide : écrivez des chiffres, par exemple 1 500 ou 12,50.");
    // Lets a write that should not happen reach the screen before the checks. A clear would have
    // given "0 / 2 comptées".
    drainEvents();
    EXPECT_EQ(countText("inventorySummary"), "1 / 2 comptées");
    for (const models::LigneInventaire& l : count->lignes()) {
        if (l.productId == "p2") {
            EXPECT_EQ(l.compte, std::optional<double>(2));
        }
    }
}

TEST_F(InventoryScreensTest, AValidationCutAfterSixtyBatchesSaysSoAndResumes)
{
    seedOpenInventory();
    // Atomic because the handler runs outside the test's thread.
    std::atomic<int> calls = 0;
    server.on("inventoryValidate", [&calls](const auto&) {
        const int n = ++calls;
        // Calls 1 to 60 answer done = false and call 61 answers true, so one press, which stops at
        // 60 batches, cannot finish the work.
        return Reply::ok(QVariantMap{{"applique", 1}, {"done", n > 60}});
    });
    signIn("tenant_admin");
    openCount("i1");
    ASSERT_TRUE(linesArrived(2));

    count->findChild<QPushButton*>("inventoryValidate")->click();
    QDialog* box = dialog("inventoryValidateDialog");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->findChild<QLabel*>("inventoryValidateTally")->text(), "1 référence comptée, 1 non comptée.");
    // Ticking zero must untick the keep option: the two exclude each other.
    box->findChild<QCheckBox*>("inventoryValidateZero")->click();
    EXPECT_FALSE(box->findChild<QCheckBox*>("inventoryValidateKeep")->isChecked());
    box->findChild<QPushButton*>("inventoryValidateConfirm")->click();
    // The >= lets a 61st call in the same press fail the exact check below instead of running into
    // the timeout.
    ASSERT_TRUE(waitUntil([&] { return calls >= 60 && !count->isValidating(); }));
    EXPECT_EQ(calls.load(), 60);
    EXPECT_TRUE(count->validationUnfinished());
    EXPECT_EQ(snack(count), "Validation inachevée : 60 références passées en stock jusqu’ici. Appuyez sur « Reprendre "
                            "la validation » pour terminer.");
    EXPECT_EQ(count->findChild<QPushButton*>("inventoryValidate")->text(), "Reprendre la validation");

    // The next press goes on with the same choice, without asking again.
    count->findChild<QPushButton*>("inventoryValidate")->click();
    ASSERT_TRUE(waitUntil([&] { return calls == 61 && !count->isValidating(); }));
    EXPECT_FALSE(count->validationUnfinished());
    // The total runs across both presses: 60 batches of 1, then 1 more, gives 61.
    EXPECT_EQ(snack(count), "Inventaire validé : 61 références passées en stock.");
    // Covers the resumed call as well, which shows that the choice was remembered.
    for (const auto& request : server.requests())
        EXPECT_EQ(request.data.toMap().value("nonComptees").toString(), "zero");
}

// The screen closed (or the session ended) while a batch is out: the answer
// reaches nothing that is gone, and no other batch is asked.
TEST_F(InventoryScreensTest, AScreenClosedWhileABatchIsOutStopsTheValidation)
{
    seedOpenInventory();
    std::atomic<int> calls = 0;
    std::atomic<bool> release = false;
    server.on("inventoryValidate", [&](const auto&) {
        ++calls;
        // Holds the first batch unanswered until the test has deleted the screen.
        while (!release)
            QThread::msleep(1);
        // done = false would make a validation still running ask for another batch.
        return Reply::ok(QVariantMap{{"applique", 1}, {"done", false}});
    });
    signIn("tenant_admin");
    openCount("i1");
    ASSERT_TRUE(linesArrived(2));
    count->findChild<QPushButton*>("inventoryValidate")->click();
    QDialog* box = dialog("inventoryValidateDialog");
    ASSERT_NE(box, nullptr);
    box->findChild<QPushButton*>("inventoryValidateConfirm")->click();
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    // Taken while the batch is out and before the screen goes, so a later request would raise
    // sent() above it.
    const int sent = network.sent();
    // Must come before release is set; otherwise the answer could reach a living screen.
    delete count.data();
    release = true;
    // Once the answer is in, a next batch would already have left.
    ASSERT_TRUE(waitUntil([&] { return network.answered() == sent; }));
    // Gives a leftover continuation the chance to run, so that the unchanged totals mean
    // something.
    drainEvents();
    EXPECT_EQ(network.sent(), sent);
    EXPECT_EQ(calls.load(), 1);
}

// A validation left unfinished is read back from the inventory, which keeps
// where it stopped and the choice made: the screen opened again (here or on
// another device) takes it up with that choice, without asking again.
TEST_F(InventoryScreensTest, AnUnfinishedValidationIsTakenUpWhenTheScreenOpensAgain)
{
    struct Case {
        const char* nonComptees;
        bool zero;
    };
    for (const Case c : {Case{"zero", true}, Case{"ignorer", false}}) {
        SCOPED_TRACE(c.nonComptees);
        seedOpenInventory();
        // A non-empty cursor on an open inventory marks a validation cut short; 60 is the number
        // of references already applied.
        put("inventories/i1", {{"curseur", "p1"}, {"nonComptees", c.nonComptees}, {"appliquees", 60}});
        std::atomic<int> calls = 0;
        // Registered again in each round, because the handler refers to that round's own counter.
        server.on("inventoryValidate", [&calls](const auto&) {
            ++calls;
            return Reply::ok(QVariantMap{{"applique", 1}, {"done", true}});
        });
        if (!auth)
            signIn("tenant_admin");
        // Null in the first round. In the second it removes the previous screen, so the state must
        // be read from the store again.
        delete count.data();
        openCount("i1");
        ASSERT_TRUE(linesArrived(2));
        ASSERT_TRUE(waitUntil([&] { return count->validationUnfinished(); }));
        EXPECT_EQ(count->findChild<QPushButton*>("inventoryValidate")->text(), "Reprendre la validation");
        count->findChild<QPushButton*>("inventoryValidate")->click();
        ASSERT_TRUE(waitUntil([&] { return calls == 1 && !count->isValidating(); }));
        // last() and not first(), because the same server serves both rounds.
        EXPECT_EQ(server.requests().last().data.toMap().value("nonComptees").toString(), c.nonComptees);
        // The stored 60 plus the 1 applied now gives 61.
        EXPECT_EQ(snack(count), "Inventaire validé : 61 références passées en stock.");
        // The stored cursor is still p1 here, so the screen goes by the server's done answer.
        EXPECT_FALSE(count->validationUnfinished());
        put("inventories/i1", {{"curseur", ""}});
    }
}

TEST_F(InventoryScreensTest, AnAbandonedInventoryIsLeftAndThenReadOnly)
{
    seedOpenInventory();
    server.on("inventoryCancel", [](const auto&) { return Reply::ok(QVariantMap{{"ok", true}}); });
    signIn("tenant_admin");
    openCount("i1");
    ASSERT_TRUE(linesArrived(2));
    count->findChild<QToolButton*>("inventoryAbandonAction")->click();
    QDialog* box = dialog("inventoryAbandonDialog");
    ASSERT_NE(box, nullptr);
    box->findChild<QPushButton*>("inventoryAbandonConfirm")->click();
    // Leaving goes through onBack, which only counts here, so the screen stays open for the second
    // half of the test.
    ASSERT_TRUE(waitUntil([&] { return backs == 1; }));
    EXPECT_EQ(server.requests().first().data.toMap(), (QVariantMap{{"tenantId", "t1"}, {"inventoryId", "i1"}}));

    // The scripted reply changes no document, so the test writes the new status itself.
    put("inventories/i1", {{"status", "annule"}});
    ASSERT_TRUE(waitUntil([&] { return count->inventaire()->status == models::StatutInventaire::annule; }));
    drainEvents();
    EXPECT_EQ(countText("inventoryBanner"), "Comptage abandonné : le stock n’a pas bougé.");
    EXPECT_FALSE(count->findChild<QPushButton*>("inventoryValidate")->isVisibleTo(count));
    EXPECT_FALSE(count->findChild<QToolButton*>("inventoryAbandonAction")->isVisibleTo(count));
    // A tile without an onTap handler cannot open the count dialog, which makes the line
    // read-only.
    EXPECT_FALSE(bool(lineTile("p1")->onTap));
}
