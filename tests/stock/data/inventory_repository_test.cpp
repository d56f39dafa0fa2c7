/*
 * Checks the inventory repository on its two routes: opening, validating and cancelling call named
 * functions on a fake server, while counts are written straight into the line documents of the
 * cloud fixture. Most tests build a fresh repository for each call, so the state that carries over
 * lies in the documents and in the server's list of requests. The right to manage stock is handed
 * in as a function, and the last two tests cover its refusal and its changes over time. The cloud
 * app is installed before each test and reset after it.
 */
#include "stock/data/inventory_repository.h"

#include "common/models/app_user.h"
#include "common/models/record_reading.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"
#include "platform/settings/app_settings.h"
#include "stock/models/stock.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zerya;
using data::InventoryRepository;
using models::LigneInventaire;
using models::StockException;
using test::await;
using test::FakeFunctionsServer;
using Reply = FakeFunctionsServer::Reply;

namespace {

class InventoryRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    }
    void TearDown() override { cloud::resetCloudApp(); }

    // Returned by value; a temporary made inside an await expression lives until the whole
    // expression ends, so the awaited task can still use it.
    InventoryRepository repo(bool allowed = true) const
    {
        return InventoryRepository(QStringLiteral("t1"), [allowed] { return allowed; }, cloud.documents(),
                                   data::CallableClient(server.url(), nullptr));
    }

    // Reads the stored map itself and not the model, so a test can tell a missing key from a null
    // and a null from zero.
    QVariantMap line(const QString& inventoryId, const QString& productId) const
    {
        const cloud::DocumentSnapshot snap =
            await(cloud.documents()->doc("tenants/t1/inventories/" + inventoryId + "/lines/" + productId).get());
        return snap.data;
    }

    // The latest list the stream gave once `condition` holds for it.
    QList<LigneInventaire> linesWhere(const Stream<QList<LigneInventaire>>& stream,
                                      const std::function<bool(const QList<LigneInventaire>&)>& condition)
    {
        std::optional<QList<LigneInventaire>> last;
        Subscription sub = stream.listen([&](const QList<LigneInventaire>& v) { last = v; });
        // The result of the wait is not checked here: on a timeout the latest list, or an empty
        // one, is returned and the caller's own size check reports it.
        test::waitUntil([&] { return last && condition(*last); });
        return last.value_or(QList<LigneInventaire>{});
    }

    test::CloudFixture cloud;
    FakeFunctionsServer server;
};

} // namespace

TEST_F(InventoryRepositoryTest, OpeningSendsTheBranchAndAsksForTheCatalogueOnlyWhenTicked)
{
    server.on("inventoryOpen", [](const auto&) { return Reply::ok(QVariantMap{{"inventoryId", "inv7"}}); });
    EXPECT_EQ(await(repo().ouvrir("kin", "Annuel", false)), "inv7");
    EXPECT_EQ(await(repo().ouvrir("goma", "", true)), "inv7");
    ASSERT_EQ(server.requests().size(), 2);
    // Unticked, the request has no scope key at all, whereas an empty label is still sent as an
    // empty string.
    EXPECT_EQ(server.requests()[0].data.toMap(),
              (QVariantMap{{"tenantId", "t1"}, {"cityId", "kin"}, {"label", "Annuel"}}));
    EXPECT_EQ(server.requests()[1].data.toMap(),
              (QVariantMap{{"tenantId", "t1"}, {"cityId", "goma"}, {"label", ""}, {"scope", "catalogue"}}));

    // A successful reply without an id gives an empty string, not an exception.
    server.on("inventoryOpen", [](const auto&) { return Reply::ok(QVariantMap{}); });
    EXPECT_EQ(await(repo().ouvrir("kin", "", false)), "");
    server.on("inventoryOpen",
              [](const auto&) { return Reply::error("FAILED_PRECONDITION", "Un inventaire est déjà en cours.", 400); });
    // The failure is thrown out of the await as a StockException carrying the server's own
    // message; reaching the line after it means that no error came.
    try {
        await(repo().ouvrir("kin", "", false));
        ADD_FAILURE() << "no failure";
    } catch (const StockException& e) {
        EXPECT_EQ(e.message(), "Un inventaire est déjà en cours.");
    }
}

TEST_F(InventoryRepositoryTest, ACountIsWrittenIntoTheLineAndClearedAsNull)
{
    // The line exists beforehand with a name, so that the check on the name below shows the count
    // being merged and not replacing the document.
    await(cloud.documents()->doc("tenants/t1/inventories/i1/lines/p1").set({{"name", "Savon"}, {"theorique", 4}}));
    await(repo().compter("i1", "p1", 0.0, "Casse", "Awa"));
    QVariantMap data = line("i1", "p1");
    EXPECT_EQ(data.value("compte").toDouble(), 0.0);
    // Needed beside the check on 0.0, because a null also converts to 0.0: counting zero items is
    // a count, not the lack of one.
    EXPECT_FALSE(models::reading::isNull(data.value("compte")));
    EXPECT_EQ(data.value("compteParNom").toString(), "Awa");
    EXPECT_EQ(data.value("note").toString(), "Casse");
    EXPECT_TRUE(models::reading::cloudTimestamp(data.value("compteAt")));
    EXPECT_EQ(data.value("name").toString(), "Savon");

    await(repo().compter("i1", "p1", std::nullopt, "", "Jean"));
    data = line("i1", "p1");
    // Clearing keeps the key and stores a null in it, which the model reads as not counted. The
    // name of the person who cleared it is still recorded.
    EXPECT_TRUE(data.contains("compte"));
    EXPECT_TRUE(models::reading::isNull(data.value("compte")));
    EXPECT_EQ(data.value("compteParNom").toString(), "Jean");
    EXPECT_FALSE(LigneInventaire::fromMap("p1", data).estComptee());
}

TEST_F(InventoryRepositoryTest, EveryLineIsReadPastOneThousandAndFollowedLive)
{
    // 1 500 lines: ids in one order, names in the other.
    constexpr int kCount = 1500;
    for (int start = 0; start < kCount; start += 500) {
        cloud::WriteBatch batch = cloud.documents()->batch();
        // Line i gets the name numbered 1500 - i: p0000 is "Article 1500" and p1499 is "Article
        // 0001". Padding to four digits makes text order agree with number order.
        for (int i = start; i < start + 500; ++i)
            batch.set(cloud.documents()->doc(QStringLiteral("tenants/t1/inventories/i1/lines/p%1").arg(i, 4, 10, QLatin1Char('0'))),
                      {{"name", QStringLiteral("Article %1").arg(kCount - i, 4, 10, QLatin1Char('0'))}, {"theorique", 1}});
        await(batch.commit());
    }
    const InventoryRepository repository = repo();
    QList<LigneInventaire> lines =
        linesWhere(repository.watchLines("i1"), [](const auto& l) { return l.size() == kCount; });
    ASSERT_EQ(lines.size(), kCount);
    // By name, p1499 comes first; a list left in id order would begin with p0000.
    EXPECT_EQ(lines.first().productId, "p1499");
    EXPECT_EQ(lines.last().productId, "p0000");

    // A line of the last page is counted like any other.
    await(repository.compter("i1", "p1400", 3.0, "", "Awa"));
    // Waits for a counted line and not for the size, which was already 1500 before the count.
    lines = linesWhere(repository.watchLines("i1"), [](const auto& l) {
        return std::any_of(l.begin(), l.end(), [](const LigneInventaire& x) { return x.estComptee(); });
    });
    ASSERT_EQ(lines.size(), kCount);
    const auto counted = std::find_if(lines.begin(), lines.end(), [](const auto& x) { return x.estComptee(); });
    // By id this line is the 1401st, far past the first thousand, though its name "Article 0100"
    // puts it near the top of the sorted list.
    EXPECT_EQ(counted->productId, "p1400");
    EXPECT_EQ(counted->compte, 3.0);
}

TEST_F(InventoryRepositoryTest, ValidationBatchesReadTheirReply)
{
    server.on("inventoryValidate", [](const auto&) { return Reply::ok(QVariantMap{{"applique", 40}, {"ignorees", 2}}); });
    // Fields missing from the reply take their defaults: without "done" the validation is
    // unfinished, and in the next reply, which has only "done", both counts read as 0.
    EXPECT_EQ(await(repo().validerPaquet("i1", true)), (models::PaquetValidation{40, false, 2}));
    server.on("inventoryValidate", [](const auto&) { return Reply::ok(QVariantMap{{"done", true}}); });
    EXPECT_EQ(await(repo().validerPaquet("i1", false)), (models::PaquetValidation{0, true, 0}));
    ASSERT_EQ(server.requests().size(), 2);
    // The flag travels as a word: true sends "zero" for the uncounted lines, false sends
    // "ignorer".
    EXPECT_EQ(server.requests()[0].data.toMap(),
              (QVariantMap{{"tenantId", "t1"}, {"inventoryId", "i1"}, {"nonComptees", "zero"}}));
    EXPECT_EQ(server.requests()[1].data.toMap().value("nonComptees").toString(), "ignorer");

    server.on("inventoryCancel",
              [](const auto&) { return Reply::error("FAILED_PRECONDITION", "Inventaire déjà validé.", 400); });
    try {
        await(repo().annuler("i1"));
        ADD_FAILURE() << "no failure";
    } catch (const StockException& e) {
        EXPECT_EQ(e.message(), "Inventaire déjà validé.");
    }
}

TEST_F(InventoryRepositoryTest, WithoutTheRightNothingIsSentNorWritten)
{
    // The line must exist, so that the missing count at the end proves that nothing was written
    // and not merely that there was no document.
    await(cloud.documents()->doc("tenants/t1/inventories/i1/lines/p1").set({{"name", "Savon"}}));
    const InventoryRepository refused = repo(false);
    // Generic because the four methods return different task types. The refusal has to come out of
    // the awaited task: a throw from the call itself would happen while the argument is built,
    // outside this try.
    const auto expectRefused = [](auto task) {
        try {
            await(std::move(task));
            ADD_FAILURE() << "not refused";
        } catch (const StockException& e) {
            EXPECT_EQ(e.message(), InventoryRepository::refus());
        }
    };
    expectRefused(refused.ouvrir("kin", "", false));
    expectRefused(refused.compter("i1", "p1", 2.0, "", "Awa"));
    expectRefused(refused.validerPaquet("i1", true));
    expectRefused(refused.annuler("i1"));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(line("i1", "p1").contains("compte"));
    // An empty function for the right means no right.
    EXPECT_FALSE(InventoryRepository(QStringLiteral("t1"), {}).autorise());
}

TEST_F(InventoryRepositoryTest, TheRightFollowsTheSignedInUserAtEachRequest)
{
    std::optional<models::AppUser> signedIn;
    // The right is worked out from the user at the time of each question, so one repository
    // follows the changes to signedIn below without being rebuilt.
    const InventoryRepository repository(QStringLiteral("t1"),
                                         InventoryRepository::droitDe([&signedIn] { return signedIn; }),
                                         cloud.documents());
    EXPECT_FALSE(repository.autorise()) << "nobody signed in";
    models::AppUser agent;
    agent.role = QStringLiteral("agent");
    signedIn = agent;
    EXPECT_FALSE(repository.autorise());
    agent.canManageStockAll = true;
    // signedIn holds a copy, so the changed agent has to be assigned again before the repository
    // can see the new right.
    signedIn = agent;
    EXPECT_TRUE(repository.autorise()) << "the right of every branch";
    signedIn.reset();
    EXPECT_FALSE(repository.autorise()) << "signed out since";
    EXPECT_FALSE(InventoryRepository(QStringLiteral("t1"), InventoryRepository::droitDe({}), cloud.documents())
                     .autorise());
}
