/*
 * Runs the Dosra import screen against scripted server replies and a fixed clock. A run makes two
 * paged loops, first importing sales and then recategorizing operations, and the tests check the
 * arguments of each call, when each loop stops and the totals shown at the end. Branches and the
 * remembered points of sale come from the document store and have to be written before open(),
 * which waits for the screen to load them.
 */
#include "settings/ui/dosra_import_screen.h"

#include "base/clock.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/fixtures/installed_app.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <memory>

using namespace zerya;
using test::await;
using test::FakeFunctionsServer;
using ui::settings::DosraImportScreen;

namespace {

// Replies page after page from a list the test fills before the run.
FakeFunctionsServer::Handler pagedReplies(QList<FakeFunctionsServer::Reply> replies)
{
    // Shared through a pointer so that copies of the handler advance the same position.
    auto next = std::make_shared<int>(0);
    return [replies, next](const FakeFunctionsServer::Request&) {
        // Past the end of the list the last reply is repeated: with two replies, three calls get
        // entries 0, 1 and 1. A loop that runs too long therefore shows up in the call count. The
        // list must not be empty.
        const int i = std::min<int>((*next)++, replies.size() - 1);
        return replies.at(i);
    };
}

FakeFunctionsServer::Reply pageOf(QVariantMap map)
{
    return FakeFunctionsServer::Reply::ok(map);
}

class DosraImportScreenTest : public ::testing::Test {
protected:
    // The fixed day, 17 December 2026, is what the screen takes as today, so the expected dates do
    // not depend on when the tests run.
    DosraImportScreenTest() : clock(QDateTime(QDate(2026, 12, 17), QTime(10, 0), Qt::UTC)), scoped(clock)
    {
        test::installSignedInApp(cloud, server, QStringLiteral("tenant_admin"));
    }
    ~DosraImportScreenTest() override
    {
        // The screen is destroyed while the cloud app it was opened under is still installed; only
        // then is the app reset.
        screen.reset();
        cloud::resetCloudApp();
    }

    void open(bool allowed = true)
    {
        DosraImportScreen::Deps deps;
        deps.tenantId = QStringLiteral("t1");
        deps.allowed = allowed;
        deps.documents = cloud.documents();
        deps.client = data::CallableClient(server.url(), nullptr);
        screen = std::make_unique<DosraImportScreen>(std::move(deps));
        await(screen->load());
    }
    void putBranch(const QString& id, const QString& name, const QString& idSuc)
    {
        await(cloud.documents()->doc("tenants/t1/cities/" + id).set({{"name", name}, {"idSuc", idSuc}}));
    }
    // The index counts only calls to the given function, not all requests. An index past the last
    // call gives an empty map.
    QVariantMap argsOf(const QString& function, int index) const
    {
        QList<QVariantMap> out;
        for (const auto& r : server.requests())
            if (r.function == function)
                out << r.data.toMap();
        return out.value(index);
    }
    // Brings the screen to the point where lancer() is accepted. The branch is stored without a
    // point of sale, so the one set here is the one used.
    void ready(const QString& branch = QStringLiteral("Kinshasa"), const QString& point = QStringLiteral("268"))
    {
        putBranch("c1", branch, QString());
        open();
        screen->chooseBranch(branch);
        screen->setPointDeVente(point);
    }

    // Declared before `scoped`, which is built from it and is destroyed first.
    VirtualClock clock;
    ScopedClock scoped;
    test::CloudFixture cloud;
    FakeFunctionsServer server;
    std::unique_ptr<DosraImportScreen> screen;
};

} // namespace

TEST_F(DosraImportScreenTest, RunsBothLoopsPageByPageAndSumsUp)
{
    // The second page has no "natives", which counts as zero, so the totals are 150 + 5 taken
    // over, 40 + 1 already there and 10 set aside.
    server.on("importDosraSales", pagedReplies({pageOf({{"fini", false}, {"importees", 150}, {"deja", 40}, {"natives", 10}}),
                                                pageOf({{"fini", true}, {"importees", 5}, {"deja", 1}})}));
    // The first page gives a cursor, the second gives none and stops the loop although "fini" is
    // false. That makes 7 + 2 = 9; the 99 of the third page would show in the total if it were
    // asked for.
    server.on("recategorizeOperations",
              pagedReplies({pageOf({{"fini", false}, {"after", "op-300"}, {"corrigees", 7}}),
                            pageOf({{"fini", false}, {"corrigees", 2}}), // no cursor: the loop ends
                            pageOf({{"fini", true}, {"corrigees", 99}})}));
    ready();
    await(screen->lancer());

    EXPECT_EQ(server.callCount("importDosraSales"), 2);
    // Pages count from 0. The dates are the defaults of the screen, the end being the day of the
    // fixed clock.
    EXPECT_EQ(argsOf("importDosraSales", 0),
              (QVariantMap{{"city", "Kinshasa"}, {"idSuc", "268"}, {"from", "2020-01-01"}, {"to", "2026-12-17"},
                           {"page", 0}, {"per", 200}}));
    EXPECT_EQ(argsOf("importDosraSales", 1).value("page").toInt(), 1);
    EXPECT_EQ(server.callCount("recategorizeOperations"), 2);
    // The first call has no "after" key at all; the second passes on the cursor from the first
    // reply.
    EXPECT_EQ(argsOf("recategorizeOperations", 0), (QVariantMap{{"per", 300}}));
    EXPECT_EQ(argsOf("recategorizeOperations", 1), (QVariantMap{{"per", 300}, {"after", "op-300"}}));

    EXPECT_FALSE(screen->running());
    EXPECT_EQ(screen->error(), QString());
    EXPECT_EQ(screen->success(), QStringLiteral("155 vente(s) reprises, 41 déjà présentes, 10 écartées (nées dans "
                                                 "Zerya). 9 opération(s) recatégorisées."));
    // Read from the server source to prove that the choice was written there, filed under the
    // branch's name.
    const auto remembered =
        await(cloud.documents()->doc("tenants/t1/automations/dosraImport").get(cloud::Source::Server)).data;
    EXPECT_EQ(remembered.value("idSuc").toMap(), (QVariantMap{{"Kinshasa", "268"}}));
}

TEST_F(DosraImportScreenTest, AResultWithoutFiniEndsEachLoop)
{
    server.on("importDosraSales", pagedReplies({pageOf({{"importees", 1}})}));
    // A missing "fini" ends the loop even though this reply carries a cursor. Otherwise the
    // repeated last reply would keep the loop going.
    server.on("recategorizeOperations", pagedReplies({pageOf({{"after", "x"}, {"corrigees", 1}})}));
    ready();
    await(screen->lancer());
    EXPECT_EQ(server.callCount("importDosraSales"), 1);
    EXPECT_EQ(server.callCount("recategorizeOperations"), 1);
}

TEST_F(DosraImportScreenTest, ProgressFollowsTheFirstTotalGiven)
{
    // The total is unknown on page one, 500 on page two and 900 on page three, where the later
    // figure is ignored.
    server.on("importDosraSales",
              pagedReplies({pageOf({{"fini", false}, {"importees", 100}}),
                            pageOf({{"fini", false}, {"importees", 100}, {"total", 500}}),
                            pageOf({{"fini", true}, {"importees", 100}, {"total", 900}})}));
    server.on("recategorizeOperations", pagedReplies({pageOf({{"fini", true}})}));
    ready();
    QList<QPair<QString, std::optional<double>>> seen;
    // The signal can fire several times with the same text, so repeats in a row are dropped, and
    // the filter leaves out the progress of the second loop.
    QObject::connect(screen.get(), &DosraImportScreen::changed, screen.get(), [&] {
        const QString t = screen->progressText();
        if (t.contains(QStringLiteral("vente(s)")) && (seen.isEmpty() || seen.last().first != t))
            seen << qMakePair(t, screen->fraction());
    });
    await(screen->lancer());
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0].first, QStringLiteral("100 vente(s) lues…"));
    // Without a total there is no fraction, only a count.
    EXPECT_FALSE(seen[0].second.has_value());
    EXPECT_EQ(seen[1].first, QStringLiteral("200 sur 500 vente(s)…"));
    // 200 of 500 sales; the next page brings it to 300 of 500, or 0.6.
    EXPECT_DOUBLE_EQ(seen[1].second.value_or(-1), 0.4);
    EXPECT_EQ(seen[2].first, QStringLiteral("300 sur 500 vente(s)…"));
    EXPECT_DOUBLE_EQ(seen[2].second.value_or(-1), 0.6);
}

TEST_F(DosraImportScreenTest, RefusesWithoutBranchOrPointOfSaleAndKeepsAnEarlierSuccess)
{
    server.on("recategorizeOperations", pagedReplies({pageOf({{"fini", true}, {"corrigees", 4}})}));
    putBranch("c1", "Kinshasa", QString());
    open();
    // Recategorizing alone needs neither a branch nor a point of sale.
    await(screen->lancerCategories());
    EXPECT_EQ(screen->success(), QStringLiteral("4 opération(s) recatégorisées."));

    const QString refusal = QStringLiteral("Choisissez la succursale et saisissez son point de vente (id_suc).");
    await(screen->lancer()); // no branch chosen
    EXPECT_EQ(screen->error(), refusal);
    screen->chooseBranch("Kinshasa");
    // Spaces alone count as no point of sale.
    screen->setPointDeVente("   ");
    await(screen->lancer());
    EXPECT_EQ(screen->error(), refusal);
    // A refused start must leave the message of the earlier run in place.
    EXPECT_EQ(screen->success(), QStringLiteral("4 opération(s) recatégorisées."));
    EXPECT_EQ(server.callCount("importDosraSales"), 0);
}

TEST_F(DosraImportScreenTest, AFailedPageEndsTheRunWithTheServersMessageAndKeepsTheCounts)
{
    // The second page fails after three sales were taken over. The run stops there, shows the
    // server's message as it came and does not go on to the second loop.
    server.on("importDosraSales",
              pagedReplies({pageOf({{"fini", false}, {"importees", 3}}),
                            FakeFunctionsServer::Reply::error("UNAVAILABLE", QStringLiteral("Dosra ne répond pas."), 503)}));
    ready();
    await(screen->lancer());
    EXPECT_FALSE(screen->running());
    EXPECT_EQ(screen->progressText(), QString());
    EXPECT_EQ(screen->error(), QStringLiteral("Dosra ne répond pas."));
    EXPECT_EQ(screen->success(), QString());
    EXPECT_EQ(server.callCount("recategorizeOperations"), 0);
}

TEST_F(DosraImportScreenTest, RememberedPointOfSaleWinsOverTheBranchsOwn)
{
    // Names are trimmed, so this branch is listed as "Kinshasa" and matches the key remembered
    // below. The third has a blank name and is left out.
    putBranch("c1", "  Kinshasa ", "111");
    putBranch("c2", "Lubumbashi", "2729");
    putBranch("c3", "   ", "5");
    await(cloud.documents()->doc("tenants/t1/automations/dosraImport").set({{"idSuc", QVariantMap{{"Kinshasa", "268"}}}}));
    open();
    EXPECT_EQ(screen->branches(), (QStringList{"Kinshasa", "Lubumbashi"}));
    screen->chooseBranch("Kinshasa");
    // The remembered 268 wins over the branch's own 111; Lubumbashi has nothing remembered and
    // falls back to its own 2729.
    EXPECT_EQ(screen->pointDeVente(), "268");
    screen->chooseBranch("Lubumbashi");
    EXPECT_EQ(screen->pointDeVente(), "2729");
}

TEST_F(DosraImportScreenTest, PeriodStartsTodayAndItsBoundsFollowEachOther)
{
    open();
    // The default period runs from 1 January 2020 to the current day of the clock.
    EXPECT_EQ(screen->du(), QDate(2020, 1, 1));
    EXPECT_EQ(screen->au(), QDate(2026, 12, 17));
    screen->setAu(QDate(2024, 6, 1));
    // The new start lies after the end of June 2024, so the end moves up to it. Below, an end in
    // 2021 pulls the start down in the same way, and the period never runs backwards.
    screen->setDu(QDate(2025, 3, 3));
    EXPECT_EQ(screen->au(), QDate(2025, 3, 3));
    screen->setAu(QDate(2021, 1, 1));
    EXPECT_EQ(screen->du(), QDate(2021, 1, 1));
}

TEST_F(DosraImportScreenTest, ClosedToOtherUsers)
{
    open(false);
    auto* notice = screen->findChild<QLabel*>("centredNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), QStringLiteral("Cette reprise n'est ouverte qu'à l'administrateur de Groupe Tesoru."));
    // The button is not built at all for a user without access, rather than being disabled.
    EXPECT_EQ(screen->findChild<QWidget*>("importButton"), nullptr);
}
