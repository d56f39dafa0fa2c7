/*
 * Runs a StagesController against the fixture's document store and a fake function server, and
 * compares what the controller shows with what is stored. Stages are seeded through the repository
 * first, then make() builds the controller on a copy of that repository, starts it and waits for
 * its streams. A test awaits the tasks the controller returns, then reads the store back past the
 * controller. The failed and settled spies start from zero at each make(), so their counts cover
 * one controller's life.
 */
#include "automations/state/stages_controller.h"

#include "base/guarded_await.h"
#include "common/cloud/callable_client.h"
#include "contacts/stage_repository.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <functional>
#include <memory>

using namespace zerya;
using automations::StageDraft;
using automations::StagesController;
using models::SaleStage;
using test::FakeFunctionsServer;
using test::waitUntil;

namespace {

SaleStage plainStage(const QString& id, const QString& name, int order, bool dosra = false)
{
    SaleStage s;
    s.id = id;
    s.name = name;
    s.order = order;
    s.isDosra = dosra;
    return s;
}

class StagesControllerTest : public ::testing::Test {
protected:
    // The client is built inside the lambda, so the server address and the signed-in user are read
    // when the repository asks for a client, not here. The lambda keeps this, which holds because
    // the repository is declared after the fixture and the server and so is destroyed before them.
    StagesControllerTest()
    {
        fixture.signInAs(QStringLiteral("tenant_admin"));
        repo.setFunctions([this] { return data::CallableClient(server.url(), fixture.auth()); });
    }
    ~StagesControllerTest() override
    {
        controller.reset();
        fixture.faults()->clear();
    }

    void seed(const QList<SaleStage>& stages)
    {
        for (const SaleStage& s : stages)
            test::await(repo.save(s));
    }
    // Started, with the pipeline and the reasons in.
    void make(bool canEdit = true, bool workspace = true)
    {
        controller = std::make_unique<StagesController>(workspace ? std::optional(repo) : std::nullopt, canEdit);
        failures = std::make_unique<QSignalSpy>(controller.get(), &StagesController::failed);
        settled = std::make_unique<QSignalSpy>(controller.get(), &StagesController::settled);
        // This spy is connected before start() so that a signal sent during start() is counted
        // too. Stages and reasons arrive separately, hence the wait for both; without a workspace
        // neither is awaited.
        QSignalSpy reasons(controller.get(), &StagesController::reasonsChanged);
        controller->start();
        if (workspace) {
            ASSERT_TRUE(waitUntil([&] { return controller->stagesLoaded() && reasons.count() > 0; }));
        }
    }
    QList<SaleStage> stored() const { return test::await(repo.fetch()); }
    QStringList storedNames() const
    {
        QStringList out;
        for (const SaleStage& s : stored())
            out << QStringLiteral("%1%2").arg(s.name).arg(s.order);
        return out;
    }
    QStringList storedReasons() const
    {
        // Read straight from the document. A missing field becomes an empty list, so an empty
        // result means that no reasons are stored, even while the controller shows the default
        // ones.
        const auto doc = test::await(fixture.documents()->doc(QStringLiteral("tenants/t1/automations/pipeline")).get());
        return doc.data.value(QStringLiteral("lostReasons")).toStringList();
    }
    QString lastFailure() const
    {
        return failures->isEmpty() ? QString() : failures->constLast().at(0).toString();
    }

    test::CloudFixture fixture;
    FakeFunctionsServer server;
    data::StageRepository repo{QStringLiteral("t1"), fixture.documents()};
    std::unique_ptr<StagesController> controller;
    std::unique_ptr<QSignalSpy> failures;
    std::unique_ptr<QSignalSpy> settled;
};

TEST_F(StagesControllerTest, TheStreamsFillThePipelineAndAMoveShowsAtOnce)
{
    // The orders 0, 1, 5 have a gap. Moving row 0 to 2 takes A out, leaves B and C, puts A last,
    // and the save renumbers from zero: B0, C1, A2.
    seed({plainStage("a", "A", 0), plainStage("b", "B", 1), plainStage("c", "C", 5)});
    make();
    ASSERT_EQ(controller->stages().size(), 3);
    EXPECT_EQ(controller->reasons(), data::defaultLostReasons());

    QSignalSpy changed(controller.get(), &StagesController::stagesChanged);
    // A QCoro task runs at once up to its first suspension, so the checks below see the state
    // reached before the write is awaited. The signal count is a minimum because the store's
    // stream may report the change as well.
    QCoro::Task<void> move = controller->moveStage(0, 2);
    // Before the write ends: the dropped row needs the new order now.
    ASSERT_GE(changed.count(), 1);
    EXPECT_EQ(controller->stages().constLast().id, QStringLiteral("a"));
    test::await(std::move(move));
    EXPECT_EQ(storedNames(), (QStringList{"B0", "C1", "A2"}));
    EXPECT_EQ(settled->count(), 1);
    EXPECT_EQ(failures->count(), 0);

    // Out of range: nothing moves, nothing is written.
    test::await(controller->moveStage(3, 0));
    EXPECT_EQ(settled->count(), 1);
}

TEST_F(StagesControllerTest, NothingIsWrittenWithoutAWorkspaceOrByANonAdministrator)
{
    seed({plainStage("a", "Nouveau", 0)});
    // Each entry takes the controller as an argument because the loop below replaces it between
    // rounds. One stage is seeded, so 0 to 0 is the one move whose indexes are in range.
    const std::function<QCoro::Task<void>(StagesController&)> writes[] = {
        [](StagesController& c) { return c.saveStage(std::nullopt, {QStringLiteral("B"), {}, false, false, false}); },
        [](StagesController& c) { return c.deleteStage(plainStage("a", "Nouveau", 0)); },
        [](StagesController& c) { return c.moveStage(0, 0); },
        [](StagesController& c) { return c.addReason(QStringLiteral("Trop cher")); },
        [](StagesController& c) { return c.removeReason(QStringLiteral("Reporté")); },
    };
    for (const bool workspace : {false, true}) {
        SCOPED_TRACE(workspace ? "read-only" : "no workspace");
        make(false, workspace);
        EXPECT_EQ(controller->hasWorkspace(), workspace);
        EXPECT_FALSE(controller->canRemoveReasons());
        for (const auto& write : writes)
            test::await(write(*controller));
        EXPECT_EQ(settled->count(), 0);
        EXPECT_EQ(storedNames(), QStringList{"Nouveau0"});
        EXPECT_TRUE(storedReasons().isEmpty());
    }
}

TEST_F(StagesControllerTest, ADosraStageTakesTheMarkAndARenameGoesThroughTheServer)
{
    seed({plainStage("a", "Nouveau", 0), plainStage("b", "Prospects", 1, true)});
    // The handler only acknowledges the call and changes no document, so the rename is checked
    // through the recorded request and not through the stored name.
    server.on("renameStage", [](const FakeFunctionsServer::Request&) { return FakeFunctionsServer::Reply::ok(QVariantMap{}); });
    make();

    // A draft is filled by position: name, description, then three flags, of which the first ends
    // up as isWon and the last as isDosra.
    test::await(controller->saveStage(plainStage("a", "Nouveau", 0),
                                      {QStringLiteral(" Nouveau "), QStringLiteral(" Premier contact "), false, false, true}));
    EXPECT_EQ(server.callCount("renameStage"), 0); // the same name, trimmed
    QList<SaleStage> now = stored();
    EXPECT_TRUE(now.at(0).isDosra);
    EXPECT_FALSE(now.at(1).isDosra);
    EXPECT_EQ(now.at(0).description, QStringLiteral("Premier contact"));

    test::await(controller->saveStage(now.at(1), {QStringLiteral("Relance"), {}, true, false, false}));
    ASSERT_EQ(server.callCount("renameStage"), 1);
    EXPECT_EQ(server.requests().constLast().data.toMap().value("newName"), QStringLiteral("Relance"));
    now = stored();
    EXPECT_TRUE(now.at(1).isWon);
    EXPECT_TRUE(now.at(0).isDosra); // a stage saved without the mark leaves it where it is

    // A blank name writes nothing and settles nothing.
    test::await(controller->saveStage(std::nullopt, {QStringLiteral("   "), {}, false, false, false}));
    EXPECT_EQ(stored().size(), 2);
    EXPECT_EQ(settled->count(), 2);
    EXPECT_EQ(failures->count(), 0);
}

TEST_F(StagesControllerTest, ReasonsAreTrimmedNeverDoubledAndTheLastOneStays)
{
    make();
    // The cases run in order on one list, so each expectation builds on the case before: Délai is
    // added, survives a duplicate and a blank, and is still last once the first default is
    // removed. The writes are wrapped in functions so that none starts before its turn.
    struct Case {
        const char* label;
        std::function<QCoro::Task<void>()> write;
        QStringList expected;
    };
    const QStringList defaults = data::defaultLostReasons();
    const Case cases[] = {
        {"added, trimmed", [&] { return controller->addReason(QStringLiteral("  Délai  ")); },
         defaults + QStringList{QStringLiteral("Délai")}},
        {"already there", [&] { return controller->addReason(QStringLiteral("Délai")); },
         defaults + QStringList{QStringLiteral("Délai")}},
        {"blank", [&] { return controller->addReason(QStringLiteral("   ")); },
         defaults + QStringList{QStringLiteral("Délai")}},
        {"removed", [&] { return controller->removeReason(defaults.first()); },
         defaults.mid(1) + QStringList{QStringLiteral("Délai")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::await(c.write());
        // The controller's list follows the stream, so it may lag behind the finished write. For
        // the duplicate and the blank it matches at once, and the store check shows that nothing
        // was added.
        ASSERT_TRUE(waitUntil([&] { return controller->reasons() == c.expected; }));
        EXPECT_EQ(storedReasons(), c.expected);
    }

    test::await(repo.saveLostReasons({QStringLiteral("Prix")}));
    ASSERT_TRUE(waitUntil([&] { return controller->reasons() == QStringList{QStringLiteral("Prix")}; }));
    EXPECT_FALSE(controller->canRemoveReasons());
    test::await(controller->removeReason(QStringLiteral("Prix")));
    EXPECT_EQ(storedReasons(), QStringList{QStringLiteral("Prix")});
    EXPECT_EQ(failures->count(), 0);
}

TEST_F(StagesControllerTest, EachRefusedWriteIsToldThenSettled)
{
    seed({plainStage("a", "Nouveau", 0), plainStage("b", "Contacté", 1)});
    server.on("renameStage", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::error("PERMISSION_DENIED", "Seul un administrateur renomme une étape.", 403);
    });
    make();
    struct Case {
        const char* label;
        std::function<QCoro::Task<void>()> write;
        QString message;
    };
    const Case cases[] = {
        {"new stage", [&] { return controller->saveStage(std::nullopt, {QStringLiteral("B"), {}, false, false, false}); },
         QStringLiteral("L'étape n'a pas pu être enregistrée. Réessayez.")},
        {"rename, in the server's words",
         [&] { return controller->saveStage(plainStage("a", "Nouveau", 0), {QStringLiteral("Neuf"), {}, false, false, false}); },
         QStringLiteral("Seul un administrateur renomme une étape.")},
        {"deletion", [&] { return controller->deleteStage(plainStage("a", "Nouveau", 0)); },
         QStringLiteral("L'étape n'a pas pu être supprimée. Réessayez.")},
        {"order", [&] { return controller->moveStage(0, 1); },
         QStringLiteral("Le nouvel ordre des étapes n'a pas pu être enregistré. Réessayez.")},
        {"reasons", [&] { return controller->addReason(QStringLiteral("Trop cher")); },
         QStringLiteral("Les motifs de perte n'ont pas pu être enregistrés. Réessayez.")},
    };
    // Set after make(), so the streams have loaded before documents under this path are refused.
    fixture.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/"));
    int writes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::await(c.write());
        ++writes;
        // Both counts rise by exactly one per case, from 1 and 1 to 5 and 5. For the rename this
        // means a single report, although the server and the store would both refuse.
        EXPECT_EQ(failures->count(), writes);
        EXPECT_EQ(lastFailure(), c.message);
        EXPECT_EQ(settled->count(), writes);
    }
    fixture.faults()->clear();
    EXPECT_EQ(storedNames(), (QStringList{"Nouveau0", "Contacté1"}));
}

TEST_F(StagesControllerTest, ASaveUnderWayEndsItsWritesOnceTheControllerIsGone)
{
    make();
    bool gone = false;
    // The lambda is a coroutine, and its captures live in the lambda object, so run and gone have
    // to stay in scope until it has finished. OwnerGone is how the awaiting caller learns that the
    // controller was destroyed.
    auto run = [&]() -> QCoro::Task<void> {
        try {
            co_await controller->saveStage(std::nullopt, {QStringLiteral("Relance"), {}, false, false, false});
        } catch (const OwnerGone&) {
            gone = true;
        }
    };
    // The save runs up to its first suspension here, so it is under way when the controller is
    // destroyed on the next line.
    QCoro::Task<void> saving = run();
    controller.reset();
    ASSERT_TRUE(waitUntil([&] { return gone; }));
    ASSERT_TRUE(waitUntil([&] { return stored().size() == 1; }));
    EXPECT_EQ(stored().at(0).name, QStringLiteral("Relance"));
}

} // namespace
