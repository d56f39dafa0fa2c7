/*
 * Pages through the customer records that have no branch and assigns them to one, with a fake
 * functions server giving the pages and a virtual clock driving the retries. Each test sets its
 * replies first, then calls start, which builds the controller, connects its signals and waits for
 * the first page. After that, paging, retrying and assigning are checked through the controller's
 * state, the cursors the server was asked for and the sentences collected in `asked` and `said`.
 * An assignment needs both a chosen branch and a confirmed question before a request goes out.
 */
#include "contacts/state/clients_sans_ville_controller.h"

#include "base/clock.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

using namespace zerya;
using state::ClientsSansVilleController;
using test::FakeFunctionsServer;
using test::waitUntil;

namespace {

using Reply = FakeFunctionsServer::Reply;

// A free coroutine, so `yes` is copied into its own frame. Were the lambda in start() itself a
// coroutine, its captures would live in the lambda object and be lost if that went first.
QCoro::Task<bool> sansVilleCtrlAnswer(bool yes)
{
    co_return yes;
}

// Ids are the prefix and an index: ("a", 3) gives a0, a1 and a2, so a test can tell which page a
// record came from.
QVariantList sansVilleCtrlFiches(const QString& prefix, int count)
{
    QVariantList out;
    for (int i = 0; i < count; ++i)
        out << QVariantMap{{"id", prefix + QString::number(i)}, {"nom", "Client " + prefix + QString::number(i)}};
    return out;
}

class ClientsSansVilleControllerTest : public ::testing::Test {
protected:
    ClientsSansVilleControllerTest() { cloud.signInAs(QStringLiteral("tenant_admin")); }

    void branches(const QStringList& names)
    {
        // The document id is the name in lower case, so the branch shown as "Goma" is chosen and
        // sent as "goma".
        for (const QString& name : names)
            test::await(cloud.documents()->doc("tenants/t1/cities/" + name.toLower()).set({{"name", name}}));
    }
    // Pages answered by the cursor asked for ("": the first).
    void pages(QHash<QString, QVariantMap> byCursor)
    {
        // The first request carries no "apres", which reads as "" and so finds the first page. The
        // table is copied into the handler because requests come in after this method has
        // returned.
        server.on("clientsSansVille", [byCursor](const FakeFunctionsServer::Request& r) {
            return Reply::ok(byCursor.value(r.data.toMap().value("apres").toString()));
        });
    }
    // Started, with the answer every assignment question gets (none: no way to ask).
    void start(std::optional<bool> answer = true, const QString& tenantId = QStringLiteral("t1"))
    {
        // Replaces the controller of an earlier start, so a test that loops over cases begins each
        // with no ticks, branch or message.
        c = std::make_unique<ClientsSansVilleController>(tenantId, data::CallableClient(server.url(), nullptr),
                                                         cloud.documents());
        // With no answer given, setDemandes isn't called at all, which is a different case from a
        // question answered with no.
        if (answer) {
            const bool yes = *answer;
            c->setDemandes({.confirmer = [this, yes](QString title, QString) {
                asked << title;
                return sansVilleCtrlAnswer(yes);
            }});
        }
        // The signals are connected before demarrer, since the first page lands during that call
        // and would otherwise be missed in `landed`.
        QObject::connect(c.get(), &ClientsSansVilleController::said, [this](const QString& t) { said << t; });
        QObject::connect(c.get(), &ClientsSansVilleController::pageLanded, [this] { ++landed; });
        test::await(c->demarrer());
    }
    QStringList ids() const
    {
        QStringList out;
        for (const auto& f : c->fiches())
            out << f.id;
        return out;
    }
    QStringList cursorsAsked(const QString& function) const
    {
        QStringList out;
        for (const auto& r : server.requests())
            if (r.function == function)
                out << r.data.toMap().value("apres", "-").toString();
        return out;
    }

    VirtualClock clock;
    ScopedClock scopedClock{clock};
    test::CloudFixture cloud;
    FakeFunctionsServer server;
    // Declared after the clock, the cloud and the server, so it is destroyed before them.
    std::unique_ptr<ClientsSansVilleController> c;
    QStringList asked;
    QStringList said;
    int landed = 0;
};

} // namespace

TEST_F(ClientsSansVilleControllerTest, WithoutAWorkspaceNothingIsRead)
{
    pages({{"", {{"fiches", sansVilleCtrlFiches("a", 1)}}}});
    // An empty tenant id stops demarrer before any request, although a page is ready to be served.
    start(true, QString());
    EXPECT_EQ(server.callCount("clientsSansVille"), 0);
    EXPECT_FALSE(c->started());
    EXPECT_FALSE(c->mayPage());
}

TEST_F(ClientsSansVilleControllerTest, TheOnlyBranchIsChosenAndAnEmptyPageIsFollowedAtOnce)
{
    branches({"Goma"});
    // Three pages chained by "suite"; the last has none, which ends the scan. The middle one has
    // no records but does have a next cursor.
    pages({{"", {{"fiches", sansVilleCtrlFiches("a", 2)}, {"vues", 50.7}, {"suite", "p2"}}},
           {"p2", {{"fiches", QVariantList{}}, {"vues", 100}, {"suite", "p3"}}},
           {"p3", {{"fiches", sansVilleCtrlFiches("c", 1)}, {"vues", 20}}}});
    start();
    EXPECT_TRUE(c->started());
    EXPECT_EQ(c->chosenBranch(), "goma");
    // The count is cut to a whole number: 50.7 gives 50. The later pages add 100 and 20, hence 170
    // below.
    EXPECT_EQ(c->vues(), 50);
    EXPECT_EQ(landed, 1);
    EXPECT_TRUE(c->mayPage());
    EXPECT_EQ(cursorsAsked("clientsSansVille"), QStringList{"-"}) << "the next page waits to be asked for";

    // One request brings two calls: p2 is empty, so p3 is fetched without waiting for the user,
    // who would otherwise see nothing happen.
    c->pageSuivante();
    ASSERT_TRUE(waitUntil([&] { return c->finished(); }));
    EXPECT_EQ(cursorsAsked("clientsSansVille"), (QStringList{"-", "p2", "p3"}));
    EXPECT_EQ(ids(), (QStringList{"a0", "a1", "c0"}));
    EXPECT_EQ(c->vues(), 170);
    EXPECT_EQ(landed, 2) << "the empty page asked for the next itself";
    EXPECT_FALSE(c->mayPage());
    c->pageSuivante();
    // Gives a wrongly sent request the time to reach the server before the calls are counted.
    test::drainEvents();
    EXPECT_EQ(server.callCount("clientsSansVille"), 3);
}

TEST_F(ClientsSansVilleControllerTest, SeveralBranchesLeaveTheChoiceAndAMalformedPageFailsLikeACall)
{
    branches({"Bunia", "Goma"});
    // Text in place of the list makes the page fail as a whole: its cursor isn't followed, and a
    // retry is planned as after a failed call.
    pages({{"", {{"fiches", "pas une liste"}, {"suite", "p2"}}}});
    start();
    EXPECT_EQ(c->branches().size(), 2);
    // Only a single branch is chosen on the user's behalf; with two, the choice stays empty.
    EXPECT_TRUE(c->chosenBranch().isEmpty());
    EXPECT_TRUE(c->started());
    EXPECT_FALSE(c->message().isEmpty());
    EXPECT_EQ(c->failures(), 1);
    EXPECT_TRUE(c->retryPending());
    EXPECT_TRUE(ids().isEmpty());
}

// A failing page is asked again after 2, 4, 8… seconds, or at once on demand.
TEST_F(ClientsSansVilleControllerTest, AFailedPageWaitsLongerAfterEachFailure)
{
    // Held by shared pointers because the handler belongs to the server, which outlives this
    // test's body. The mutex covers the count, since requests may be handled on another thread.
    auto lock = std::make_shared<std::mutex>();
    auto failuresLeft = std::make_shared<int>(2);
    server.on("clientsSansVille", [lock, failuresLeft](const FakeFunctionsServer::Request&) {
        std::lock_guard guard(*lock);
        // With 2 to start from, the first two calls fail and the third succeeds.
        if ((*failuresLeft)-- > 0)
            return Reply::error("UNAVAILABLE", "Exception: Base occupée", 503);
        return Reply::ok(QVariantMap{{"fiches", sansVilleCtrlFiches("a", 2)}});
    });
    start();
    const auto calls = [&] { return server.callCount("clientsSansVille"); };
    // The leading "Exception: " is removed before the text is shown.
    EXPECT_EQ(c->message(), "Base occupée");
    EXPECT_TRUE(c->retryPending());
    EXPECT_FALSE(c->mayPage());
    // While a retry is pending, asking for the next page does nothing; otherwise scrolling would
    // get round the pause.
    c->pageSuivante();
    // Stops one millisecond short of the first pause, and the next advance completes it, so the
    // exact delay is tested and not just the fact of a retry.
    clock.advance(ClientsSansVilleController::retryDelayMs(1) - 1);
    test::drainEvents();
    EXPECT_EQ(calls(), 1) << "neither a request nor the clock asked before the pause";
    clock.advance(1);
    // The server counts a call before the controller has dealt with its reply, so loading must end
    // too, or failures() could still be 1.
    ASSERT_TRUE(waitUntil([&] { return calls() == 2 && !c->loading(); }));
    EXPECT_EQ(c->failures(), 2);

    c->retryNow();
    ASSERT_TRUE(waitUntil([&] { return c->finished(); }));
    EXPECT_EQ(calls(), 3);
    // Lets the whole second pause go by: a timer that retryNow had left running would fire here
    // and make a fourth call.
    clock.advance(ClientsSansVilleController::retryDelayMs(2));
    test::drainEvents();
    EXPECT_EQ(calls(), 3) << "asking at once replaced the pending retry";
    EXPECT_EQ(c->failures(), 0);
    EXPECT_TRUE(c->message().isEmpty());
    EXPECT_EQ(ids(), (QStringList{"a0", "a1"}));
}

TEST_F(ClientsSansVilleControllerTest, TheTickedAreAssignedOnlyOnceConfirmed)
{
    struct Case {
        const char* name;
        std::optional<bool> answer;
        bool fails;
        QStringList left;
        QString message;
    };
    // `left` is what the list holds afterwards. Only the confirmed row loses a0 and a2; a refusal
    // by the user or the server, or having no way to ask, leaves all three.
    const QList<Case> cases{
        {"confirmed", true, false, {"a1"}, {}},
        {"declined", false, false, {"a0", "a1", "a2"}, {}},
        {"nobody to ask", std::nullopt, false, {"a0", "a1", "a2"}, {}},
        {"refused", true, true, {"a0", "a1", "a2"}, "refusé"},
    };
    branches({"Bunia", "Goma"});
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Calls, questions and messages are checked for each case, so they must start again from
        // nothing.
        server.clear();
        asked.clear();
        said.clear();
        pages({{"", {{"fiches", sansVilleCtrlFiches("a", 3)}}}});
        // Copied so that the handler holds a plain value and no reference to the loop's row.
        const bool fails = k.fails;
        server.on("affecterVilleEnMasse", [fails](const FakeFunctionsServer::Request& r) {
            if (fails)
                return Reply::error("PERMISSION_DENIED", "Exception: refusé", 403);
            return Reply::ok(QVariantMap{{"faits", r.data.toMap().value("ids").toList().size()}});
        });
        start(k.answer);
        // Ticked in reverse, a2 before a0, so that the order of the ids sent can only come from
        // the list.
        c->setTicked("a2", true);
        c->setTicked("a0", true);
        // Without a branch the method ends before the question too: `asked` later holds one entry
        // at most, from the second try.
        test::await(c->affecterCoches());
        EXPECT_EQ(server.callCount("affecterVilleEnMasse"), 0) << "no branch chosen yet";
        c->chooseBranch("bunia");
        test::await(c->affecterCoches());

        EXPECT_EQ(asked, k.answer ? QStringList{"Affecter 2 fiche(s) à « Bunia » ?"} : QStringList());
        const bool sent = k.answer.value_or(false);
        ASSERT_EQ(server.callCount("affecterVilleEnMasse"), sent ? 1 : 0);
        if (sent) {
            const QVariantMap args = server.requests().last().data.toMap();
            EXPECT_EQ(args.value("city"), "bunia");
            EXPECT_EQ(args.value("ids").toList(), (QVariantList{"a0", "a2"})) << "in the list's order";
        }
        EXPECT_EQ(ids(), k.left);
        // The ticks go only with a successful assignment. After a no or an error both remain, so
        // the user can try again without ticking anew.
        EXPECT_EQ(c->ticked().size(), k.left.size() == 1 ? 0 : 2);
        EXPECT_EQ(c->message(), k.message);
        EXPECT_FALSE(c->assigning());
        EXPECT_EQ(said, k.left.size() == 1 ? QStringList{"2 fiche(s) rattachée(s) à « Bunia »."} : QStringList());
    }
}

TEST_F(ClientsSansVilleControllerTest, EveryRecordIsAssignedPageByPageAndHoldsStillMeanwhile)
{
    branches({"Bunia", "Goma"});
    pages({{"", {{"fiches", sansVilleCtrlFiches("a", 3)}, {"suite", "p2"}}}});
    server.on("affecterVilleEnMasse", [](const FakeFunctionsServer::Request& r) {
        if (r.data.toMap().value("apres").toString().isEmpty())
            return Reply::ok(QVariantMap{{"faits", 40}, {"suite", "x"}});
        // A null "suite" ends the run, and 2.9 counts as 2, so the total is 40 + 2 = 42.
        return Reply::ok(QVariantMap{{"faits", 2.9}, {"suite", QVariant()}});
    });
    start();
    c->chooseBranch("goma");
    c->setTicked("a1", true);
    QList<qint64> steps;
    QObject::connect(c.get(), &ClientsSansVilleController::updated, [&] {
        // Keeps only the signals sent during the run; the final one, once assigning() is false,
        // isn't a step.
        if (!c->assigning())
            return;
        steps << c->attached();
        // Nothing moves while the run goes.
        c->setTicked("a0", true);
        // Each of these must be ignored without a signal of its own: an `updated` sent from here
        // would re-enter this handler and add steps beyond the two expected.
        c->toggleAll();
        c->chooseBranch("bunia");
    });
    test::await(c->affecterTout());
    EXPECT_EQ(asked, QStringList{"Affecter TOUTES les fiches sans succursale à « Goma » ?"});
    EXPECT_EQ(steps, (QList<qint64>{40, 42})); // each page told, the last one too
    EXPECT_EQ(cursorsAsked("affecterVilleEnMasse"), (QStringList{"-", "x"}));
    EXPECT_EQ(server.requests().last().data.toMap().value("city"), "goma");
    EXPECT_EQ(said, QStringList{"42 fiche(s) rattachée(s) à « Goma »."});
    EXPECT_TRUE(ids().isEmpty());
    EXPECT_TRUE(c->ticked().isEmpty());
    // The first page had announced p2, but every record now has a branch, so the list, the count
    // and the pending cursor are all dropped.
    EXPECT_TRUE(c->finished());
    EXPECT_EQ(c->vues(), 0);
    EXPECT_FALSE(c->mayPage()) << "the scan is over with the run";
}

TEST_F(ClientsSansVilleControllerTest, AnInterruptedRunSaysHowFarItWentAndKeepsTheList)
{
    branches({"Goma"});
    pages({{"", {{"fiches", sansVilleCtrlFiches("a", 1)}}}});
    server.on("affecterVilleEnMasse", [](const FakeFunctionsServer::Request& r) {
        if (r.data.toMap().value("apres").toString().isEmpty())
            return Reply::ok(QVariantMap{{"faits", 7}, {"suite", "x"}});
        return Reply::error("INTERNAL", "Exception: délai dépassé", 500);
    });
    // The only branch is chosen by the start itself, so the run needs no chooseBranch.
    start();
    test::await(c->affecterTout());
    // The first page's 7 are already assigned and stay so; the message gives that number because
    // the second page failed.
    EXPECT_EQ(c->message(), "Interrompu après 7 fiche(s) : délai dépassé");
    EXPECT_FALSE(c->assigning());
    // The list stays as it was, even after a partial run, and no success sentence is sent.
    EXPECT_EQ(ids(), QStringList{"a0"});
    EXPECT_TRUE(said.isEmpty());
}
