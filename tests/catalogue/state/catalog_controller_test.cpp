/*
 * Drives CatalogController against the document store and functions server that SettingsWorld
 * supplies, and checks its signals, the stored documents and the requests sent. A test calls
 * make() for a watching controller with fresh spies, then awaits its coroutines. For edit(), the
 * form and the photo deletion are callbacks that share the fixture's fields: they read outcome and
 * closing, and fill opened and deleted, so a test sets outcome before it calls edit(). Watched
 * state arrives some time after a write, so it is polled with waitUntil, while signals and stored
 * documents are checked straight after the awaited call.
 */
#include "catalogue/state/catalog_controller.h"

#include "base/completion.h"
#include "catalogue/data/category_repository.h"
#include "common/cloud/storage_media.h"
#include "tests/settings/settings_world.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace zerya;
using models::CatalogItem;
using state::CatalogController;
using test::await;
using test::FakeFunctionsServer;

namespace {

// The workspace t1 with one category; the form is played by the test: it
// says what it was opened with and gives back what the test chose.
class CatalogControllerTest : public ::testing::Test, protected test::SettingsWorld {
protected:
    // The category is stored before a controller exists, so the first edit() already finds it. Its
    // id c1 is the one saving() puts on its items.
    CatalogControllerTest()
    {
        await(data::CategoryRepository("t1", cloud.documents()).save({"c1", "Terminaux", true, 0}));
    }
    // The fixture owns this raw pointer. Deleting it in the destructor's body means it goes before
    // the spies and before the SettingsWorld base whose store it uses.
    ~CatalogControllerTest() override { delete controller; }

    // Replaces the controller and its spies, so a loop that calls this for each case starts again
    // with empty signal lists. Documents already stored stay, and later cases see them.
    CatalogController* make()
    {
        delete controller;
        controller = new CatalogController("t1", cloud.documents());
        failed = std::make_unique<QSignalSpy>(controller, &CatalogController::failed);
        dosraFailed = std::make_unique<QSignalSpy>(controller, &CatalogController::dosraFailed);
        succeeded = std::make_unique<QSignalSpy>(controller, &CatalogController::succeeded);
        busy = std::make_unique<QSignalSpy>(controller, &CatalogController::busyChanged);
        // Comes after the spies are attached, so that a signal emitted from within watch() is
        // recorded too.
        controller->watch();
        return controller;
    }
    // Writes the document straight to the collection, without the controller, and returns the id
    // the store gave it.
    QString addItem(const QString& name)
    {
        return await(cloud.documents()->collection("tenants/t1/catalog").add(QVariantMap{{"name", name}, {"pv", 10}}))
            .id();
    }
    QList<cloud::DocumentSnapshot> catalogue()
    {
        return await(cloud.documents()->collection("tenants/t1/catalog").get(cloud::Source::Server)).docs;
    }
    // The first argument of each emission, in order. Comparing the result with a list checks the
    // wording and the number of signals at once.
    static QStringList texts(const QSignalSpy& spy)
    {
        QStringList out;
        for (const QList<QVariant>& args : spy)
            out << args.at(0).toString();
        return out;
    }
    // The form: records what it opened with, then gives `outcome` once `closing` finishes (none: at once).
    CatalogController::OpenForm form()
    {
        // The lambda captures the fixture and not the controller, so the form can still finish
        // after the controller is deleted. The coroutine reaches that capture through the lambda
        // object, which must therefore live until the task ends.
        return [this](CatalogController::FormFacts facts) -> QCoro::Task<CatalogController::FormOutcome> {
            opened = facts;
            if (closing)
                co_await Completion::wait(closing);
            // Read after the wait: the form gives back what outcome holds when it closes, not when
            // it opened.
            const auto copy = outcome;
            co_return copy;
        };
    }
    CatalogController::DeleteMedia deleting()
    {
        return [this](std::optional<QString> url) -> QCoro::Task<void> {
            // A missing url is recorded as an empty entry, so a needless call still shows: a case
            // that expects an empty list fails if deletion is called with no photo.
            deleted << url.value_or(QString());
            co_return;
        };
    }
    // The item carries no id, so saving it adds a document. replaced is the photo the save makes
    // useless, uploaded the one that must go if the save is refused.
    static CatalogController::Saving saving(const QString& name, bool push, const QString& replaced,
                                            const QString& uploaded)
    {
        CatalogItem item;
        item.name = name;
        item.pv = 10;
        item.idCategorie = "c1";
        return {item, push, replaced, uploaded};
    }

    CatalogController* controller = nullptr;
    std::unique_ptr<QSignalSpy> failed;
    std::unique_ptr<QSignalSpy> dosraFailed;
    std::unique_ptr<QSignalSpy> succeeded;
    std::unique_ptr<QSignalSpy> busy;
    std::optional<CatalogController::FormFacts> opened;
    // The saving, or nothing when the form is dismissed, then the photo to delete in that
    // dismissed case.
    CatalogController::FormOutcome outcome;
    // Null lets the form answer at once; otherwise it stays open until a test calls finish().
    std::shared_ptr<Completion> closing;
    QStringList deleted;
};

TEST_F(CatalogControllerTest, TheCatalogueTheOnlineListAndTheAdProductAreWatchedAndToggled)
{
    const QString id = addItem("Terminal");
    make();
    QSignalSpy items(controller, &CatalogController::itemsChanged);
    ASSERT_TRUE(test::waitUntil([&] { return controller->loaded() && controller->items().size() == 1; }));
    EXPECT_GE(items.count(), 1);
    EXPECT_TRUE(controller->streamError().isEmpty());
    // A copy, because the watched list may change during the toggles. The same copy serves every
    // toggle below, so the direction cannot come from the item.
    const CatalogItem item = controller->items().first();
    EXPECT_EQ(item.id, id);
    EXPECT_FALSE(controller->isOnline(id));
    EXPECT_FALSE(controller->isAdProduct(id));
    // No ad product is set yet, and an empty id must not pass for a match with that empty state.
    EXPECT_FALSE(controller->isAdProduct(QString()));

    await(controller->toggleOnline(item));
    ASSERT_TRUE(test::waitUntil([&] { return controller->isOnline(id); }));
    await(controller->toggleOnline(item));
    ASSERT_TRUE(test::waitUntil([&] { return !controller->isOnline(id); }));

    await(controller->toggleAdProduct(item));
    ASSERT_TRUE(test::waitUntil([&] { return controller->isAdProduct(id); }));
    EXPECT_EQ(controller->adProduct().productName, "Terminal");
    await(controller->toggleAdProduct(item));
    ASSERT_TRUE(test::waitUntil([&] { return !controller->isAdProduct(id); }));
    // Set once more so that removeAdProduct(), which takes no item, has something to clear.
    await(controller->toggleAdProduct(item));
    ASSERT_TRUE(test::waitUntil([&] { return controller->isAdProduct(id); }));
    await(controller->removeAdProduct());
    ASSERT_TRUE(test::waitUntil([&] { return !controller->adProduct().isSet(); }));
    EXPECT_TRUE(failed->isEmpty());
    EXPECT_TRUE(busy->isEmpty()) << "only Dosra makes the screen busy";
}

TEST_F(CatalogControllerTest, RefusedWritesAreToldInTheirOwnWords)
{
    addItem("Terminal");
    make();
    ASSERT_TRUE(test::waitUntil([&] { return controller->items().size() == 1; }));
    const CatalogItem item = controller->items().first();
    // Set after the list has loaded, so the watch itself is not refused. The path covers the whole
    // workspace, hence all three writes below. Their awaits still end normally: each refusal comes
    // out as one failed signal.
    cloud.faults()->refuse("permission-denied", "tenants/t1/");
    await(controller->toggleOnline(item));
    await(controller->toggleAdProduct(item));
    await(controller->remove(item.id));
    // Lifted before catalogue() reads, since that path lies under the refused one.
    cloud.faults()->clear();
    const QStringList told = texts(*failed);
    ASSERT_EQ(told.size(), 3);
    for (const QString& text : told)
        EXPECT_TRUE(text.contains("permission-denied")) << text.toStdString();
    EXPECT_EQ(catalogue().size(), 1);
}

TEST_F(CatalogControllerTest, TheFormOpensWithTheCategoriesAndWhetherDosraIsThere)
{
    // An id made of blanks counts as no account: two spaces must give false, just as "M-77" gives
    // true.
    const struct {
        const char* crmIdm;
        bool account;
    } cases[] = {{"M-77", true}, {"  ", false}};
    for (const auto& c : cases) {
        await(cloud.documents()->doc("tenants/t1/automations/invoice").set({{"crmIdm", c.crmIdm}}));
        make();
        // Emptied so that a form which never opens fails the case instead of showing the previous
        // one's facts.
        opened.reset();
        await(controller->edit(form(), deleting()));
        ASSERT_TRUE(opened.has_value()) << c.crmIdm;
        ASSERT_EQ(opened->categories.size(), 1);
        EXPECT_EQ(opened->categories[0].name, "Terminaux");
        EXPECT_EQ(opened->dosraAccount, c.account) << c.crmIdm;
    }
}

TEST_F(CatalogControllerTest, WhatTheFormLeavesBehindGoesAccordingToItsSave)
{
    // stored is what the case adds, not the total. The cases share one store, so the expected
    // totals run 0, 1, 1, 2.
    struct Case {
        const char* name;
        std::optional<CatalogController::Saving> saving;
        bool refused;
        QStringList deleted;
        int stored;
    };
    // One photo at most goes in each case. A dismissed form loses its unsaved upload and a good
    // save loses the replaced photo. A refused save loses the new upload and keeps "old", which
    // the unchanged record may still name.
    const QList<Case> cases{
        {"dismissed", std::nullopt, false, {"unsaved"}, 0},
        {"saved", saving("Terminal", false, "old", "new"), false, {"old"}, 1},
        {"refused", saving("Terminal", false, "old", "new"), true, {"new"}, 0},
        {"saved without photos", saving("Câble", false, "", ""), false, {}, 1},
    };
    int stored = 0;
    for (const Case& c : cases) {
        make();
        outcome = {c.saving, "unsaved"};
        deleted.clear();
        if (c.refused)
            cloud.faults()->refuse("permission-denied", "tenants/t1/catalog");
        await(controller->edit(form(), deleting()));
        cloud.faults()->clear();
        stored += c.stored;
        EXPECT_EQ(deleted, c.deleted) << c.name;
        EXPECT_EQ(catalogue().size(), stored) << c.name;
        EXPECT_EQ(failed->count(), c.refused ? 1 : 0) << c.name;
        EXPECT_TRUE(server.requests().isEmpty()) << c.name << ": nothing asked to go to Dosra";
    }
}

TEST_F(CatalogControllerTest, ASavedItemAskedForDosraGoesThereAlone)
{
    server.on("exportCatalogToCrm", [](const auto&) { return FakeFunctionsServer::Reply::ok(QVariantMap{{"created", 1}}); });
    make();
    outcome = {saving("Terminal A920", true, "", ""), ""};
    await(controller->edit(form(), deleting()));
    const auto docs = catalogue();
    ASSERT_EQ(docs.size(), 1);
    ASSERT_EQ(server.requests().size(), 1);
    // The id is the one the store gave the new item, so the save has to come first and hand its id
    // on to the export.
    EXPECT_EQ(server.requests()[0].data.toMap().value("itemIds").toList(), QVariantList{docs[0].id});
    EXPECT_EQ(texts(*succeeded), QStringList{"1 référence(s) créée(s) dans Dosra."});
    // One change to busy and one back.
    ASSERT_EQ(busy->count(), 2);
    EXPECT_FALSE(controller->busy());
}

// The form outlives the screen: what it returns is still saved and its old
// photo deleted, but nothing is sent to Dosra from a screen that is gone.
TEST_F(CatalogControllerTest, ASaveGoesOnOnceTheControllerIsGone)
{
    server.on("exportCatalogToCrm", [](const auto&) { return FakeFunctionsServer::Reply::ok(QVariantMap{}); });
    make();
    closing = std::make_shared<Completion>();
    outcome = {saving("Terminal", true, "old", "new"), ""};
    bool ended = false;
    QCoro::Task<void> editing = test::awaitToTheEnd(controller->edit(form(), deleting()), &ended);
    // The controller must go while the form is open, so the test waits for the form before
    // deleting it.
    ASSERT_TRUE(test::waitUntil([&] { return opened.has_value(); }));
    delete controller;
    // The fixture's destructor deletes this pointer again, which is harmless only when it is null.
    controller = nullptr;
    closing->finish();
    await(std::move(editing));
    EXPECT_TRUE(ended);
    EXPECT_EQ(catalogue().size(), 1);
    EXPECT_EQ(deleted, QStringList{"old"});
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(CatalogControllerTest, DosraSaysWhatItDidOrWhyNot)
{
    server.on("importCatalogFromCrm", [](const auto&) {
        return FakeFunctionsServer::Reply::ok(QVariantMap{{"created", 1}, {"updated", 4}, {"skipped", 2}});
    });
    server.on("exportCatalogToCrm", [](const auto&) {
        return FakeFunctionsServer::Reply::error("FAILED_PRECONDITION", "Dosra n'est pas relié.", 400);
    });
    make();
    await(controller->importFromDosra());
    // Without a list of items the request carries the workspace alone and no itemIds key, as the
    // check on the last request shows.
    await(controller->exportToDosra(std::nullopt));
    EXPECT_EQ(texts(*succeeded), QStringList{"1 ajoutée(s), 4 mise(s) à jour, 2 sans code-barres ignorée(s)."});
    EXPECT_EQ(texts(*dosraFailed), QStringList{"Dosra n'est pas relié."});
    EXPECT_TRUE(failed->isEmpty());
    EXPECT_EQ(server.requests().last().data.toMap(), (QVariantMap{{"tenantId", "t1"}}));
    QList<bool> steps;
    for (const QList<QVariant>& args : *busy)
        steps << args.at(0).toBool();
    // One true and false pair for the import and one for the export: the refused export must
    // release the screen as well.
    EXPECT_EQ(steps, (QList<bool>{true, false, true, false}));
}

} // namespace
