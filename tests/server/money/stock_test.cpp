#include "tests/server/server_fixture.h"

#include "stock/data/stock_repository.h"
#include "stock/models/stock.h"
#include "tests/support/stream_support.h"
#include "tests/support/test_support.h"

#include <algorithm>

namespace zerya::test {
namespace {

using models::StockMoveLine;

const QString kStkT1 = QStringLiteral("t1");

class StockFunctionsTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        makeTwoWorkspaces();
        seed({{QStringLiteral("tenants/t1/cities/c1"), {{"name", "Gombe"}}},
              {QStringLiteral("tenants/t1/cities/c2"), {{"name", "Limete"}}},
              {QStringLiteral("tenants/t1/catalog/p1"), stkProduct("Savon", 2, 3)},
              {QStringLiteral("tenants/t1/catalog/p2"), stkProduct("Riz", 10, 15)},
              {QStringLiteral("tenants/t1/catalog/svc"),
               {{"name", "Livraison"}, {"nature", "service"}, {"devise", "USD"}, {"pv", 5.0}}},
              {QStringLiteral("tenants/t2/cities/x1"), {{"name", "Autre"}}},
              {QStringLiteral("tenants/t2/catalog/px"), stkProduct("Étranger", 1, 2)}});
        stkSettings({});
    }

    static QVariantMap stkProduct(const char* name, double pa, double pv)
    {
        return {{"name", QString::fromUtf8(name)}, {"nature", "produit"}, {"devise", "USD"},
                {"pa", pa},                        {"pv", pv},            {"active", true}};
    }

    void stkSettings(const QVariantMap& extra)
    {
        QVariantMap s{{"enabled", true}, {"blockSaleWithoutStock", false},
                      {"agentEntryProductIds", QVariantList{}}, {"entryNeedsApproval", false}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            s.insert(it.key(), it.value());
        put(QStringLiteral("tenants/t1/automations/stock"), s);
    }

    // The profile's name and home branch, as the users' screen stores them.
    void stkProfile(const TestUser& user, const QString& name, const QString& cityId = {})
    {
        const QString path = QStringLiteral("tenants/%1/users/%2").arg(user.tenantId, user.uid);
        QVariantMap profile = stored(path).value_or(QVariantMap());
        profile.insert(QStringLiteral("displayName"), name);
        if (!cityId.isEmpty())
            profile.insert(QStringLiteral("cityId"), cityId);
        put(path, profile);
    }

    void stkUse(const TestUser& user)
    {
        cloud.device.signIn(user);
        installApp();
    }

    static QList<StockMoveLine> stkLine(const QString& productId, double qte, std::optional<double> pa = {},
                                        std::optional<double> pv = {})
    {
        return {StockMoveLine{productId, qte, pa, pv}};
    }

    QVariantMap stkArgs(const QString& type, const QVariant& qte, const QVariantMap& extra = {},
                        const QString& productId = QStringLiteral("p1"))
    {
        QVariantMap a{{"tenantId", "t1"},
                      {"type", type},
                      {"cityId", "c1"},
                      {"motif", "casse"},
                      {"invoiceNumber", ""},
                      {"mu", QStringLiteral("MTEST%1").arg(++m_mu)},
                      {"lines", QVariantList{QVariantMap{{"productId", productId}, {"qte", qte}}}}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            a.insert(it.key(), it.value());
        return a;
    }

    template<class T>
    static QString stkMessageOf(QCoro::Task<T>&& task)
    {
        try {
            await(std::move(task));
        } catch (const models::StockException& e) {
            return e.message();
        }
        return {};
    }

    // The branch's quantity of a product as the stock tab reads it; none without a level.
    std::optional<double> stkQte(const data::StockRepository& repo, const QString& cityId, const QString& productId)
    {
        for (const models::StockLevel& l : firstValue(repo.watchLevels(cityId)))
            if (l.productId == productId)
                return l.qte;
        return std::nullopt;
    }

    int stkCount(const QString& collection)
    {
        return cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
            cloud::QuerySpec spec;
            spec.collectionPath = collection;
            return int(b.documents().query(spec).size());
        });
    }

    int m_mu = 0;
};

// Entries, exits and counts -----------------------------------------------------------------

TEST_F(StockFunctionsTest, AdministratorEntersExitsAndCountsAndTheJournalExplainsTheLevel)
{
    const TestUser admin = signInAs(QStringLiteral("tenant_admin"));
    stkProfile(admin, QStringLiteral("Patronne"));
    const data::StockRepository repo(kStkT1);

    const models::StockMoveResult in = await(repo.registerMoves(
        QStringLiteral("c1"), QStringLiteral("FA-12"), stkLine(QStringLiteral("p1"), 10, 2.5), QString(),
        QStringLiteral("entree")));
    EXPECT_EQ(in, models::StockMoveResult{});
    EXPECT_EQ(stored(QStringLiteral("tenants/t1/catalog/p1"))->value("pa").toDouble(), 2.5);
    await(repo.registerMoves(QStringLiteral("c1"), QString(), stkLine(QStringLiteral("p1"), 3), QStringLiteral("casse"),
                             QStringLiteral("sortie")));
    EXPECT_EQ(stkQte(repo, QStringLiteral("c1"), QStringLiteral("p1")), 7.0);
    await(repo.registerMoves(QStringLiteral("c1"), QString(), stkLine(QStringLiteral("p1"), 5), QString(),
                             QStringLiteral("inventaire")));

    const QList<models::StockLevel> levels = firstValue(repo.watchLevels(QStringLiteral("c1")));
    ASSERT_EQ(levels.size(), 1);
    EXPECT_EQ(levels.first().qteInit, 5);
    EXPECT_EQ(levels.first().entrees, 0);
    EXPECT_EQ(levels.first().sorties, 0);
    EXPECT_EQ(levels.first().qte, 5);
    const QList<models::StockMove> moves = firstValue(repo.watchMoves(QStringLiteral("c1")));
    ASSERT_EQ(moves.size(), 3);
    QStringList types;
    for (const models::StockMove& m : moves)
        types << m.type + QLatin1Char(':') + QString::number(m.newQte);
    EXPECT_EQ(types, (QStringList{"inventaire:5", "sortie:7", "entree:10"}));
    EXPECT_EQ(moves.last().invoiceNumber, "FA-12");
    EXPECT_EQ(moves.last().byName, "Patronne");
    EXPECT_EQ(moves.at(1).motif, "casse");
    EXPECT_FALSE(moves.last().crmSynced);

    // Every counter follows from its journal.
    const models::StockAuditResult audit = await(repo.controler(QStringLiteral("c1")));
    EXPECT_EQ(audit.controles, 1);
    EXPECT_TRUE(audit.ecarts.isEmpty());
}

TEST_F(StockFunctionsTest, StockManagerEntersOnlyOpenProductsAndWaitsForApprovalWhenAsked)
{
    const TestUser manager = signInAs(QStringLiteral("agent"), kStkT1, {QStringLiteral("canManageStock")});
    stkProfile(manager, QStringLiteral("Gérant Kasa"), QStringLiteral("c1"));
    stkSettings({{"agentEntryProductIds", QVariantList{"p1"}}});
    const data::StockRepository repo(kStkT1);

    // Prices sent by a manager do not reach the catalogue.
    await(repo.registerMoves(QStringLiteral("c1"), QString(), stkLine(QStringLiteral("p1"), 4, 99), QString(),
                             QStringLiteral("entree")));
    EXPECT_EQ(stkQte(repo, QStringLiteral("c1"), QStringLiteral("p1")), 4.0);
    EXPECT_EQ(stored(QStringLiteral("tenants/t1/catalog/p1"))->value("pa").toDouble(), 2);
    EXPECT_EQ(stkMessageOf(repo.registerMoves(QStringLiteral("c1"), QString(), stkLine(QStringLiteral("p2"), 1),
                                              QString(), QStringLiteral("entree"))),
              "Les entrées de « Riz » sont réservées à l'administrateur.");

    stkSettings({{"agentEntryProductIds", QVariantList{"p1"}}, {"entryNeedsApproval", true}});
    const models::StockMoveResult waiting = await(repo.registerMoves(
        QStringLiteral("c1"), QStringLiteral("BL-7"), stkLine(QStringLiteral("p1"), 2.5), QStringLiteral("livraison"),
        QStringLiteral("entree")));
    EXPECT_TRUE(waiting.pending);
    EXPECT_FALSE(waiting.crmSynced);
    EXPECT_EQ(stkQte(repo, QStringLiteral("c1"), QStringLiteral("p1")), 4.0);
    const QList<models::PendingStockEntry> mine = firstValue(repo.watchMyEntries(manager.uid));
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine.first().status, "pending");
    EXPECT_EQ(mine.first().cityName, "Gombe");
    EXPECT_EQ(mine.first().invoiceNumber, "BL-7");
    EXPECT_EQ(mine.first().byName, "Gérant Kasa");
    EXPECT_EQ(mine.first().lines, (QList<models::PendingStockLine>{{"Savon", 2.5}}));
    EXPECT_EQ(firstValue(repo.watchPendingEntries()).size(), 1);
}

TEST_F(StockFunctionsTest, MoveRefusals)
{
    struct Case {
        const char* role;
        const char* tenant;
        QStringList rights;
        QVariantMap data;
        const char* status;
    };
    const QVariantMap lineOf2{{"lines", QVariantList{QVariantMap{{"productId", "p1"}, {"qte", 1}},
                                                     QVariantMap{{"productId", "p1"}, {"qte", 2}}}}};
    const QStringList manager{QStringLiteral("canManageStock")};
    const QList<Case> cases{
        {"tenant_admin", "t1", {}, stkArgs("transfert", 1), "INVALID_ARGUMENT"},
        {"tenant_admin", "t1", {}, stkArgs("entree", 0), "INVALID_ARGUMENT"},
        {"tenant_admin", "t1", {}, stkArgs("entree", -2), "INVALID_ARGUMENT"},
        {"tenant_admin", "t1", {}, stkArgs("entree", "3"), "INVALID_ARGUMENT"},
        {"tenant_admin", "t1", {}, stkArgs("inventaire", -1), "INVALID_ARGUMENT"},
        {"tenant_admin", "t1", {}, stkArgs("entree", 1, {}, "px"), "INVALID_ARGUMENT"},
        {"tenant_admin", "t1", {}, stkArgs("entree", 1, {}, "svc"), "INVALID_ARGUMENT"},
        {"tenant_admin", "t1", {}, stkArgs("entree", 1, {}, "../p1"), "INVALID_ARGUMENT"},
        {"tenant_admin", "t1", {}, stkArgs("entree", 1, {{"cityId", "x1"}}), "INVALID_ARGUMENT"},
        {"tenant_admin", "t1", {}, stkArgs("sortie", 1, {{"motif", "  "}}), "INVALID_ARGUMENT"},
        {"tenant_admin", "t1", {}, stkArgs("entree", 1, {{"lines", QVariantList{}}}), "INVALID_ARGUMENT"},
        {"tenant_admin", "t1", {}, stkArgs("entree", 1, lineOf2), "INVALID_ARGUMENT"},
        {"tenant_admin", "t1", {}, stkArgs("entree", 1, {{"mu", "a/b"}}), "INVALID_ARGUMENT"},
        {"agent", "t1", {}, stkArgs("entree", 1), "PERMISSION_DENIED"},
        {"agent", "t1", manager, stkArgs("sortie", 1), "PERMISSION_DENIED"},
        {"agent", "t1", manager, stkArgs("inventaire", 1), "PERMISSION_DENIED"},
        {"agent", "t1", manager, stkArgs("entree", 1, {}, "p2"), "PERMISSION_DENIED"},
        {"agent", "t1", manager, stkArgs("entree", 1, {{"cityId", "c2"}}), "PERMISSION_DENIED"},
        {"tenant_admin", "t2", {}, stkArgs("entree", 1), "PERMISSION_DENIED"},
        {"tenant_admin", "t2", {}, stkArgs("entree", 1, {{"tenantId", ""}}), "INVALID_ARGUMENT"},
    };
    stkSettings({{"agentEntryProductIds", QVariantList{"p1"}}});
    for (const Case& c : cases) {
        const TestUser user = signInAs(QString::fromLatin1(c.role), QString::fromLatin1(c.tenant), c.rights);
        stkProfile(user, QStringLiteral("Quelqu'un"), QStringLiteral("c1"));
        EXPECT_EQ(refusal(QStringLiteral("stockRegisterMoves"), c.data), QString::fromLatin1(c.status))
            << c.role << " " << c.tenant << " " << c.data.value("type").toString().toStdString() << " "
            << c.data.value("lines").toList().value(0).toMap().value("qte").toString().toStdString();
    }
    EXPECT_EQ(stkCount(QStringLiteral("tenants/t1/stockMoves")), 0);
    EXPECT_EQ(stkCount(QStringLiteral("tenants/t1/stockLevels")), 0);
    EXPECT_EQ(stkCount(QStringLiteral("tenants/t2/stockLevels")), 0);
}

TEST_F(StockFunctionsTest, AReplayedKeyAnswersAsTheFirstTimeAndBooksNothingAgain)
{
    signInAs(QStringLiteral("tenant_admin"));
    const QVariantMap first = stkArgs(QStringLiteral("entree"), 4);
    const QVariantMap answer = call(QStringLiteral("stockRegisterMoves"), first);
    EXPECT_FALSE(answer.value("pending").toBool());
    QVariantMap changed = first;
    changed.insert(QStringLiteral("lines"), QVariantList{QVariantMap{{"productId", "p1"}, {"qte", 100}}});
    EXPECT_EQ(call(QStringLiteral("stockRegisterMoves"), first), answer);
    EXPECT_EQ(call(QStringLiteral("stockRegisterMoves"), changed), answer);
    const data::StockRepository repo(kStkT1);
    EXPECT_EQ(stkQte(repo, QStringLiteral("c1"), QStringLiteral("p1")), 4.0);
    EXPECT_EQ(stkCount(QStringLiteral("tenants/t1/stockMoves")), 1);
}

TEST_F(StockFunctionsTest, TwoExitsOfTheLastUnitWithBlockingOnOneIsRefused)
{
    signInAs(QStringLiteral("tenant_admin"));
    stkSettings({{"blockSaleWithoutStock", true}});
    const data::StockRepository repo(kStkT1);
    await(repo.registerMoves(QStringLiteral("c1"), QString(), stkLine(QStringLiteral("p1"), 1), QString(),
                             QStringLiteral("entree")));

    // Both requests are in flight at once; the server's transactions decide.
    QCoro::Task<models::StockMoveResult> a = repo.registerMoves(QStringLiteral("c1"), QString(),
                                                                stkLine(QStringLiteral("p1"), 1),
                                                                QStringLiteral("don"), QStringLiteral("sortie"));
    QCoro::Task<models::StockMoveResult> b = repo.registerMoves(QStringLiteral("c1"), QString(),
                                                                stkLine(QStringLiteral("p1"), 1),
                                                                QStringLiteral("don"), QStringLiteral("sortie"));
    const QStringList messages{stkMessageOf(std::move(a)), stkMessageOf(std::move(b))};
    EXPECT_EQ(messages.count(QString()), 1) << messages.join(" | ").toStdString();
    EXPECT_TRUE(messages.contains("Stock insuffisant pour « Savon » : 0 en stock, 1 demandé(s)."))
        << messages.join(" | ").toStdString();
    EXPECT_EQ(stkQte(repo, QStringLiteral("c1"), QStringLiteral("p1")), 0.0);
    EXPECT_EQ(stkCount(QStringLiteral("tenants/t1/stockMoves")), 2);
}

// Allocations and hand-overs -----------------------------------------------------------------

TEST_F(StockFunctionsTest, HandOverWaitsForTheAgentAndEntersHisShareOnceHeConfirms)
{
    const TestUser agent = cloud.createUser(QStringLiteral("agent"));
    stkProfile(agent, QStringLiteral("Kasa"));
    const TestUser admin = signInAs(QStringLiteral("tenant_admin"));
    stkProfile(admin, QStringLiteral("Patronne"));
    stkSettings({{"blockSaleWithoutStock", true}});
    const data::StockRepository repo(kStkT1);
    await(repo.registerMoves(QStringLiteral("c1"), QString(), stkLine(QStringLiteral("p1"), 10), QString(),
                             QStringLiteral("entree")));

    EXPECT_TRUE(await(repo.allocate(agent.uid, false, QStringLiteral("c1"), QStringLiteral("p1"), 4)));
    const QList<models::StockHandover> waiting = firstValue(repo.watchHandovers(QString(), QStringLiteral("c1")));
    ASSERT_EQ(waiting.size(), 1);
    EXPECT_EQ(waiting.first().qte, 4);
    EXPECT_EQ(waiting.first().agentName, "Kasa");
    EXPECT_EQ(waiting.first().byName, "Patronne");
    EXPECT_EQ(waiting.first().productName, "Savon");
    // What waits stays reserved on the branch.
    EXPECT_EQ(stkMessageOf(repo.allocate(agent.uid, false, QStringLiteral("c1"), QStringLiteral("p1"), 7)),
              "Stock disponible insuffisant pour « Savon » : 6 libre(s) dans la succursale, 7 demandé(s).");

    stkUse(agent);
    const data::StockRepository mine(kStkT1);
    ASSERT_EQ(firstValue(mine.watchHandovers(agent.uid)).size(), 1);
    const QVariantMap accept{{"mu", "MACCEPT1"}, {"tenantId", "t1"}, {"handoverId", waiting.first().id},
                             {"verdict", "accept"}, {"reason", ""}};
    const QVariantMap answer = call(QStringLiteral("stockConfirmHandover"), accept);
    EXPECT_EQ(call(QStringLiteral("stockConfirmHandover"), accept), answer);
    EXPECT_TRUE(firstValue(mine.watchHandovers(agent.uid)).isEmpty());
    const QList<models::AgentStock> shares = firstValue(mine.watchAllocations(QString(), agent.uid));
    ASSERT_EQ(shares.size(), 1);
    EXPECT_EQ(shares.first().qte, 4);
    EXPECT_EQ(shares.first().userName, "Kasa");
    const QList<models::StockMove> moves = firstValue(mine.watchAgentMoves(agent.uid));
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves.first().type, "affectation");
    EXPECT_EQ(moves.first().byName, "Patronne");
    EXPECT_TRUE(moves.first().allocatedAt && moves.first().receivedAt);
    EXPECT_EQ(stkQte(mine, QStringLiteral("c1"), QStringLiteral("p1")), 10.0);
    EXPECT_EQ(stored("tenants/t1/stockHandovers/" + waiting.first().id)->value("status").toString(), "accepted");

    // Taken back at once; never more than he holds.
    stkUse(admin);
    const data::StockRepository back(kStkT1);
    EXPECT_FALSE(await(back.allocate(agent.uid, true, QStringLiteral("c1"), QStringLiteral("p1"), 1)));
    EXPECT_EQ(stkMessageOf(back.allocate(agent.uid, true, QStringLiteral("c1"), QStringLiteral("p1"), 5)),
              "Kasa ne détient que 3 de « Savon ».");
    EXPECT_EQ(firstValue(back.watchAllocations(QStringLiteral("c1"))).value(0).qte, 3);
    EXPECT_TRUE(await(back.controler(QString())).ecarts.isEmpty());
}

TEST_F(StockFunctionsTest, AgentRefusesAndManagerCancelsHandOvers)
{
    const TestUser agent = cloud.createUser(QStringLiteral("agent"));
    const TestUser manager = signInAs(QStringLiteral("agent"), kStkT1, {QStringLiteral("canManageStock")});
    stkProfile(manager, QStringLiteral("Gérant"), QStringLiteral("c1"));
    const data::StockRepository repo(kStkT1);
    ASSERT_TRUE(await(repo.allocate(agent.uid, false, QStringLiteral("c1"), QStringLiteral("p1"), 2)));
    ASSERT_TRUE(await(repo.allocate(agent.uid, false, QStringLiteral("c1"), QStringLiteral("p2"), 1)));
    QList<models::StockHandover> waiting = firstValue(repo.watchHandovers(QString(), QStringLiteral("c1")));
    ASSERT_EQ(waiting.size(), 2);
    const auto idOf = [&](const char* product) {
        return std::find_if(waiting.begin(), waiting.end(),
                            [&](const auto& h) { return h.productName == QString::fromUtf8(product); })
            ->id;
    };
    const QString savon = idOf("Savon");
    const QString riz = idOf("Riz");

    await(repo.confirmHandover(riz, QStringLiteral("cancel")));
    stkUse(agent);
    const data::StockRepository mine(kStkT1);
    await(mine.confirmHandover(savon, QStringLiteral("refuse"), QStringLiteral("seulement 1 reçu")));
    EXPECT_EQ(stkMessageOf(mine.confirmHandover(savon, QStringLiteral("accept"))),
              "Cette remise n'attend plus de réponse.");
    EXPECT_TRUE(firstValue(mine.watchHandovers(agent.uid)).isEmpty());
    EXPECT_TRUE(firstValue(mine.watchAllocations(QString(), agent.uid)).isEmpty());
    const QVariantMap refused = stored("tenants/t1/stockHandovers/" + savon).value_or(QVariantMap());
    EXPECT_EQ(refused.value("status").toString(), "refused");
    EXPECT_EQ(refused.value("closeReason").toString(), "seulement 1 reçu");
    EXPECT_EQ(stored("tenants/t1/stockHandovers/" + riz)->value("status").toString(), "cancelled");
    EXPECT_EQ(stkCount(QStringLiteral("tenants/t1/stockMoves")), 0);
}

TEST_F(StockFunctionsTest, AllocationAndHandOverRefusals)
{
    const TestUser agent = cloud.createUser(QStringLiteral("agent"));
    const TestUser other = cloud.createUser(QStringLiteral("agent"));
    const QVariantMap handover{{"status", "pending"}, {"cityId", "c1"},       {"cityName", "Gombe"},
                               {"productId", "p1"},   {"productName", "Savon"}, {"qte", 2.0},
                               {"agentUid", agent.uid}, {"byUid", "x"},        {"at", QDateTime::currentDateTimeUtc()}};
    QVariantMap closed = handover;
    closed.insert(QStringLiteral("status"), QStringLiteral("accepted"));
    seed({{QStringLiteral("tenants/t1/stockHandovers/h1"), handover},
          {QStringLiteral("tenants/t1/stockHandovers/h2"), closed}});
    const auto give = [&](const QVariantMap& extra) {
        QVariantMap a{{"mu", QStringLiteral("MG%1").arg(++m_mu)}, {"tenantId", "t1"}, {"cityId", "c1"},
                      {"productId", "p1"}, {"agentUid", agent.uid}, {"qte", 1.0}, {"direction", "give"}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            a.insert(it.key(), it.value());
        return a;
    };
    const auto answer = [&](const char* id, const char* verdict) {
        return QVariantMap{{"mu", QStringLiteral("MC%1").arg(++m_mu)}, {"tenantId", "t1"},
                           {"handoverId", id}, {"verdict", verdict}, {"reason", ""}};
    };
    struct Case {
        std::optional<TestUser> as; // else a new user of this role and workspace
        const char* role;
        const char* tenant;
        QStringList rights;
        const char* function;
        QVariantMap data;
        const char* status;
    };
    const QStringList manager{QStringLiteral("canManageStock")};
    const QList<Case> cases{
        {{}, "tenant_admin", "t1", {}, "stockAllocate", give({{"direction", "lend"}}), "INVALID_ARGUMENT"},
        {{}, "tenant_admin", "t1", {}, "stockAllocate", give({{"qte", 0}}), "INVALID_ARGUMENT"},
        {{}, "tenant_admin", "t1", {}, "stockAllocate", give({{"agentUid", "nobody"}}), "INVALID_ARGUMENT"},
        {{}, "tenant_admin", "t1", {}, "stockAllocate", give({{"productId", "px"}}), "INVALID_ARGUMENT"},
        {{}, "agent", "t1", {}, "stockAllocate", give({}), "PERMISSION_DENIED"},
        {{}, "agent", "t1", manager, "stockAllocate", give({}), "PERMISSION_DENIED"},
        {{}, "tenant_admin", "t2", {}, "stockAllocate", give({}), "PERMISSION_DENIED"},
        {other, "", "", {}, "stockConfirmHandover", answer("h1", "accept"), "PERMISSION_DENIED"},
        {{}, "tenant_admin", "t1", {}, "stockConfirmHandover", answer("h1", "accept"), "PERMISSION_DENIED"},
        {agent, "", "", {}, "stockConfirmHandover", answer("h1", "cancel"), "PERMISSION_DENIED"},
        {agent, "", "", {}, "stockConfirmHandover", answer("h1", "maybe"), "INVALID_ARGUMENT"},
        {agent, "", "", {}, "stockConfirmHandover", answer("a/b", "accept"), "INVALID_ARGUMENT"},
        {agent, "", "", {}, "stockConfirmHandover", answer("none", "accept"), "NOT_FOUND"},
        {agent, "", "", {}, "stockConfirmHandover", answer("h2", "refuse"), "FAILED_PRECONDITION"},
        {{}, "agent", "t1", manager, "stockConfirmHandover", answer("h1", "cancel"), "PERMISSION_DENIED"},
        {{}, "tenant_admin", "t2", {}, "stockConfirmHandover", answer("h1", "cancel"), "PERMISSION_DENIED"},
    };
    for (const Case& c : cases) {
        if (c.as) {
            stkUse(*c.as);
        } else {
            const TestUser user = signInAs(QString::fromLatin1(c.role), QString::fromLatin1(c.tenant), c.rights);
            // A manager of the other branch.
            stkProfile(user, QStringLiteral("Quelqu'un"), QStringLiteral("c2"));
        }
        EXPECT_EQ(refusal(QString::fromLatin1(c.function), c.data), QString::fromLatin1(c.status))
            << c.function << " " << c.role << " " << c.data.value("verdict").toString().toStdString()
            << c.data.value("direction").toString().toStdString();
    }
    EXPECT_EQ(stored(QStringLiteral("tenants/t1/stockHandovers/h1"))->value("status").toString(), "pending");
    EXPECT_EQ(stkCount(QStringLiteral("tenants/t1/stockHandovers")), 2);
    EXPECT_EQ(stkCount(QStringLiteral("tenants/t1/stockMoves")), 0);
}

// Entries waiting for approval ---------------------------------------------------------------

class StockReviewTest : public StockFunctionsTest {
protected:
    void SetUp() override
    {
        StockFunctionsTest::SetUp();
        stkSettings({{"agentEntryProductIds", QVariantList{"p1", "p2"}}, {"entryNeedsApproval", true}});
        manager = signInAs(QStringLiteral("agent"), kStkT1, {QStringLiteral("canManageStock")});
        stkProfile(manager, QStringLiteral("Gérant"), QStringLiteral("c1"));
        const data::StockRepository repo(kStkT1);
        QList<StockMoveLine> lines = stkLine(QStringLiteral("p1"), 3);
        lines << StockMoveLine{QStringLiteral("p2"), 1.5, {}, {}};
        ASSERT_TRUE(await(repo.registerMoves(QStringLiteral("c1"), QStringLiteral("BL-1"), lines,
                                             QStringLiteral("arrivage"), QStringLiteral("entree")))
                        .pending);
        const QList<models::PendingStockEntry> mine = firstValue(repo.watchMyEntries(manager.uid));
        ASSERT_EQ(mine.size(), 1);
        pendingId = mine.first().id;
        admin = signInAs(QStringLiteral("tenant_admin"));
        stkProfile(admin, QStringLiteral("Patronne"));
    }

    TestUser manager;
    TestUser admin;
    QString pendingId;
};

TEST_F(StockReviewTest, ApprovalBooksTheLinesInTheAuthorsNameAtTodaysPrices)
{
    // The price of the day of approval is the one kept.
    put(QStringLiteral("tenants/t1/catalog/p1"), stkProduct("Savon", 2.25, 3));
    const data::StockRepository repo(kStkT1);
    const QVariantMap approve{{"mu", "MREVIEW1"}, {"tenantId", "t1"}, {"pendingId", pendingId},
                              {"approve", true},  {"reason", ""}};
    const QVariantMap answer = call(QStringLiteral("stockReviewEntry"), approve);
    EXPECT_FALSE(answer.value("pending").toBool());
    EXPECT_FALSE(answer.value("crmSynced").toBool());
    EXPECT_EQ(answer.value("crmDetail").toString(), "");
    EXPECT_EQ(call(QStringLiteral("stockReviewEntry"), approve), answer);
    EXPECT_EQ(stkMessageOf(repo.reviewEntry(pendingId, false, QStringLiteral("non"))),
              "Cette entrée a déjà été traitée.");

    EXPECT_EQ(stkQte(repo, QStringLiteral("c1"), QStringLiteral("p1")), 3.0);
    EXPECT_EQ(stkQte(repo, QStringLiteral("c1"), QStringLiteral("p2")), 1.5);
    const QList<models::StockMove> moves = firstValue(repo.watchProductMoves(QStringLiteral("c1"), {}, QStringLiteral("p1")));
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves.first().type, "entree");
    EXPECT_EQ(moves.first().byName, "Gérant");
    EXPECT_EQ(moves.first().approvedByName, "Patronne");
    EXPECT_EQ(moves.first().invoiceNumber, "BL-1");
    EXPECT_EQ(stored("tenants/t1/stockMoves/" + moves.first().id)->value("pa").toDouble(), 2.25);
    EXPECT_EQ(stkCount(QStringLiteral("tenants/t1/stockMoves")), 2);
    EXPECT_TRUE(firstValue(repo.watchPendingEntries()).isEmpty());
    EXPECT_TRUE(firstValue(repo.watchMyEntries(manager.uid)).isEmpty());
}

TEST_F(StockReviewTest, TheAuthorSeesARefusalWithItsReasonThenDismissesIt)
{
    const data::StockRepository repo(kStkT1);
    const models::StockMoveResult r = await(repo.reviewEntry(pendingId, false, QStringLiteral("Mauvais bon")));
    EXPECT_EQ(r, models::StockMoveResult{});
    EXPECT_EQ(stkCount(QStringLiteral("tenants/t1/stockMoves")), 0);
    // Only the author withdraws it from his screen.
    EXPECT_EQ(refusal(QStringLiteral("dismissStockEntryRequest"), {{"tenantId", "t1"}, {"pendingId", pendingId}}),
              "PERMISSION_DENIED");

    stkUse(manager);
    const data::StockRepository mine(kStkT1);
    const QList<models::PendingStockEntry> entries = firstValue(mine.watchMyEntries(manager.uid));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().status, "rejected");
    EXPECT_EQ(entries.first().reviewReason, "Mauvais bon");
    EXPECT_EQ(entries.first().reviewedByName, "Patronne");
    await(mine.dismissMyEntry(pendingId));
    await(mine.dismissMyEntry(pendingId));
    EXPECT_TRUE(waitUntil([&] { return firstValue(mine.watchMyEntries(manager.uid)).isEmpty(); }));
    EXPECT_TRUE(stored("tenants/t1/stockPendingEntries/" + pendingId)->contains("dismissedAt"));
}

TEST_F(StockReviewTest, ReviewRefusals)
{
    const auto review = [&](const QVariantMap& extra) {
        QVariantMap a{{"mu", QStringLiteral("MR%1").arg(++m_mu)}, {"tenantId", "t1"}, {"pendingId", pendingId},
                      {"approve", true}, {"reason", ""}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            a.insert(it.key(), it.value());
        return a;
    };
    struct Case {
        std::optional<TestUser> as;
        const char* role;
        const char* tenant;
        QStringList rights;
        const char* function;
        QVariantMap data;
        const char* status;
    };
    const QList<Case> cases{
        {admin, "", "", {}, "stockReviewEntry", review({{"approve", "oui"}}), "INVALID_ARGUMENT"},
        {admin, "", "", {}, "stockReviewEntry", review({{"pendingId", "x/y"}}), "INVALID_ARGUMENT"},
        {admin, "", "", {}, "stockReviewEntry", review({{"pendingId", "none"}}), "NOT_FOUND"},
        {manager, "", "", {}, "stockReviewEntry", review({}), "PERMISSION_DENIED"},
        {{}, "agent", "t1", {QStringLiteral("canManageStockAll")}, "stockReviewEntry", review({}), "PERMISSION_DENIED"},
        {{}, "tenant_admin", "t2", {}, "stockReviewEntry", review({}), "PERMISSION_DENIED"},
        {manager, "", "", {}, "dismissStockEntryRequest", {{"tenantId", "t1"}, {"pendingId", pendingId}},
         "FAILED_PRECONDITION"},
        {{}, "agent", "t2", {}, "dismissStockEntryRequest", {{"tenantId", "t1"}, {"pendingId", pendingId}},
         "PERMISSION_DENIED"},
    };
    for (const Case& c : cases) {
        if (c.as)
            stkUse(*c.as);
        else
            signInAs(QString::fromLatin1(c.role), QString::fromLatin1(c.tenant), c.rights);
        EXPECT_EQ(refusal(QString::fromLatin1(c.function), c.data), QString::fromLatin1(c.status))
            << c.function << " " << c.role << " " << c.data.value("pendingId").toString().toStdString();
    }
    const QVariantMap entry = stored("tenants/t1/stockPendingEntries/" + pendingId).value_or(QVariantMap());
    EXPECT_EQ(entry.value("status").toString(), "pending");
    EXPECT_FALSE(entry.contains("dismissedAt"));
    EXPECT_EQ(stkCount(QStringLiteral("tenants/t1/stockMoves")), 0);
}

// Cancelling a journal line ------------------------------------------------------------------

TEST_F(StockFunctionsTest, CancellingAMoveBooksItsCounterMoveAndKeepsTheLine)
{
    const TestUser admin = signInAs(QStringLiteral("tenant_admin"));
    const data::StockRepository repo(kStkT1);
    await(repo.registerMoves(QStringLiteral("c1"), QString(), stkLine(QStringLiteral("p1"), 10), QString(),
                             QStringLiteral("entree")));
    await(repo.registerMoves(QStringLiteral("c1"), QString(), stkLine(QStringLiteral("p1"), 3), QStringLiteral("casse"),
                             QStringLiteral("sortie")));
    // Handed to oneself: no receipt to wait for.
    EXPECT_FALSE(await(repo.allocate(admin.uid, false, QStringLiteral("c1"), QStringLiteral("p1"), 2)));
    const QList<models::StockMove> before = firstValue(repo.watchMoves(QStringLiteral("c1")));
    ASSERT_EQ(before.size(), 3);
    const auto idOfType = [&](const char* type) {
        for (const models::StockMove& m : before)
            if (m.type == QLatin1String(type))
                return m.id;
        return QString();
    };
    const QString allocation = idOfType("affectation");
    const QString exit = idOfType("sortie");

    const QVariantMap cancel{{"tenantId", "t1"}, {"moveId", exit}, {"motif", "Erreur de saisie"}, {"mu", "MDEL1"}};
    const QVariantMap answer = call(QStringLiteral("stockDeleteMove"), cancel);
    EXPECT_EQ(answer.value("newQte").toDouble(), 10);
    EXPECT_EQ(call(QStringLiteral("stockDeleteMove"), cancel), answer);
    EXPECT_EQ(stkMessageOf(repo.deleteMove(exit, QStringLiteral("encore"))), "Ce mouvement a déjà été annulé.");
    await(repo.deleteMove(allocation, QStringLiteral("mauvais agent")));

    EXPECT_EQ(stkQte(repo, QStringLiteral("c1"), QStringLiteral("p1")), 10.0);
    EXPECT_EQ(firstValue(repo.watchAllocations(QStringLiteral("c1"))).value(0).qte, 0);
    const QList<models::StockMove> after = firstValue(repo.watchMoves(QStringLiteral("c1")));
    ASSERT_EQ(after.size(), 5);
    const auto counter = std::find_if(after.begin(), after.end(),
                                      [&](const auto& m) { return m.id == answer.value("moveId").toString(); });
    ASSERT_NE(counter, after.end());
    EXPECT_EQ(counter->type, "entree");
    EXPECT_EQ(counter->motif, "Annulation : Erreur de saisie");
    const QVariantMap original = stored("tenants/t1/stockMoves/" + exit).value_or(QVariantMap());
    EXPECT_EQ(original.value("cancelMoveId").toString(), counter->id);
    EXPECT_EQ(original.value("cancelMotif").toString(), "Erreur de saisie");
    EXPECT_EQ(refusal(QStringLiteral("stockDeleteMove"),
                      {{"tenantId", "t1"}, {"moveId", counter->id}, {"motif", "x"}, {"mu", "MDEL2"}}),
              "FAILED_PRECONDITION");
    EXPECT_TRUE(await(repo.controler(QString())).ecarts.isEmpty());
}

TEST_F(StockFunctionsTest, CancellationRefusals)
{
    signInAs(QStringLiteral("tenant_admin"));
    const data::StockRepository repo(kStkT1);
    await(repo.registerMoves(QStringLiteral("c1"), QString(), stkLine(QStringLiteral("p1"), 5), QString(),
                             QStringLiteral("entree")));
    const QString entryP1 = firstValue(repo.watchMoves(QStringLiteral("c1"))).value(0).id;
    // A count after an entry, a second apart.
    const QDateTime t0 = QDateTime::currentDateTimeUtc().addSecs(-60);
    const auto journalLine = [&](const char* type, const char* product, int second) {
        return QVariantMap{{"type", type}, {"cityId", "c1"}, {"productId", product}, {"qte", 1.0},
                           {"at", t0.addSecs(second)}};
    };
    QVariantMap sale = journalLine("vente", "p1", 0);
    sale.insert(QStringLiteral("operationId"), QStringLiteral("op1"));
    seed({{QStringLiteral("tenants/t1/stockMoves/sale1"), sale},
          {QStringLiteral("tenants/t1/stockMoves/inP2"), journalLine("entree", "p2", 0)},
          {QStringLiteral("tenants/t1/stockMoves/countP2"), journalLine("inventaire", "p2", 1)}});
    const QString entryP2 = QStringLiteral("inP2");
    const QString count = QStringLiteral("countP2");
    const auto cancel = [&](const QString& moveId, const char* motif = "erreur") {
        return QVariantMap{{"tenantId", "t1"}, {"moveId", moveId}, {"motif", motif},
                           {"mu", QStringLiteral("MD%1").arg(++m_mu)}};
    };
    struct Case {
        const char* role;
        const char* tenant;
        QStringList rights;
        QVariantMap data;
        const char* status;
    };
    const QList<Case> cases{
        {"tenant_admin", "t1", {}, cancel(QStringLiteral("sale1")), "FAILED_PRECONDITION"},
        {"tenant_admin", "t1", {}, cancel(count), "FAILED_PRECONDITION"},
        // A count since then holds the truth.
        {"tenant_admin", "t1", {}, cancel(entryP2), "FAILED_PRECONDITION"},
        {"tenant_admin", "t1", {}, cancel(entryP1, "  "), "INVALID_ARGUMENT"},
        {"tenant_admin", "t1", {}, cancel(QStringLiteral("none")), "NOT_FOUND"},
        {"agent", "t1", {QStringLiteral("canManageStock")}, cancel(entryP1), "PERMISSION_DENIED"},
        {"tenant_admin", "t2", {}, cancel(entryP1), "PERMISSION_DENIED"},
    };
    for (const Case& c : cases) {
        const TestUser user = signInAs(QString::fromLatin1(c.role), QString::fromLatin1(c.tenant), c.rights);
        stkProfile(user, QStringLiteral("Quelqu'un"), QStringLiteral("c1"));
        EXPECT_EQ(refusal(QStringLiteral("stockDeleteMove"), c.data), QString::fromLatin1(c.status))
            << c.role << " " << c.data.value("moveId").toString().toStdString();
    }
    EXPECT_EQ(stkCount(QStringLiteral("tenants/t1/stockMoves")), 4);

    // Every branch's manager may cancel.
    signInAs(QStringLiteral("agent"), kStkT1, {QStringLiteral("canManageStockAll")});
    const data::StockRepository all(kStkT1);
    await(all.deleteMove(entryP1, QStringLiteral("retour fournisseur")));
    EXPECT_EQ(stkQte(all, QStringLiteral("c1"), QStringLiteral("p1")), 0.0);
}

// Audit --------------------------------------------------------------------------------------

TEST_F(StockFunctionsTest, AuditReportsCountersThatNoLongerFollowFromTheirJournal)
{
    const QDateTime t0 = QDateTime::currentDateTimeUtc().addSecs(-3600);
    const auto level = [](const char* city, const char* cityName, const char* product, double qte) {
        return QVariantMap{{"cityId", city}, {"cityName", cityName}, {"productId", product},
                           {"productName", product}, {"qte", qte}};
    };
    const auto move = [&](const char* city, const char* product, const char* type, double qte, double newQte,
                          int second) {
        return QVariantMap{{"cityId", city}, {"productId", product}, {"type", type}, {"qte", qte},
                           {"newQte", newQte}, {"at", t0.addSecs(second)}};
    };
    seed({{QStringLiteral("tenants/t1/stockLevels/c1~p1"), level("c1", "Gombe", "p1", 7)},
          {QStringLiteral("tenants/t1/stockLevels/c1~p2"), level("c1", "Gombe", "p2", 5)},
          {QStringLiteral("tenants/t1/stockLevels/c2~p1"), level("c2", "Limete", "p1", 0)},
          {QStringLiteral("tenants/t1/stockLevels/c2~p2"), level("c2", "Limete", "p2", 3)},
          {QStringLiteral("tenants/t1/stockMoves/m1"), move("c1", "p1", "entree", 10, 10, 1)},
          {QStringLiteral("tenants/t1/stockMoves/m2"), move("c1", "p1", "affectation", 4, 10, 2)},
          {QStringLiteral("tenants/t1/stockMoves/m3"), move("c1", "p1", "vente", 3, 7, 3)},
          {QStringLiteral("tenants/t1/stockMoves/m4"), move("c1", "p2", "entree", 9, 9, 1)},
          {QStringLiteral("tenants/t1/stockMoves/m5"), move("c1", "p2", "inventaire", 4, 4, 2)}});
    signInAs(QStringLiteral("tenant_admin"));
    const data::StockRepository repo(kStkT1);

    const models::StockAuditResult all = await(repo.controler(QString()));
    EXPECT_EQ(all.controles, 4);
    EXPECT_EQ(all.sansJournal, 2);
    ASSERT_EQ(all.ecarts.size(), 2);
    QList<models::StockAuditEcart> ecarts = all.ecarts;
    std::sort(ecarts.begin(), ecarts.end(), [](const auto& a, const auto& b) { return a.cityName < b.cityName; });
    EXPECT_EQ(ecarts.at(0).cityName, "Gombe");
    EXPECT_EQ(ecarts.at(0).productId, "p2");
    EXPECT_EQ(ecarts.at(0).compteur, 5);
    EXPECT_EQ(ecarts.at(0).journal, 4);
    EXPECT_EQ(ecarts.at(0).ecart, 1);
    EXPECT_EQ(ecarts.at(0).raison, "Le compteur a changé sans mouvement au journal : le dernier mouvement annonçait 4.");
    EXPECT_EQ(ecarts.at(1).cityName, "Limete");
    EXPECT_EQ(ecarts.at(1).ecart, 3);
    EXPECT_EQ(ecarts.at(1).raison, "Aucun mouvement au journal n'explique ce solde.");

    const models::StockAuditResult gombe = await(repo.controler(QStringLiteral("c1")));
    EXPECT_EQ(gombe.controles, 2);
    EXPECT_EQ(gombe.sansJournal, 0);
    EXPECT_EQ(gombe.ecarts.size(), 1);
    // It changes no stock; it is kept as found.
    EXPECT_EQ(stored(QStringLiteral("tenants/t1/stockLevels/c1~p2"))->value("qte").toDouble(), 5);
    EXPECT_EQ(stkCount(QStringLiteral("tenants/t1/stockAudits")), 2);

    struct Case {
        const char* role;
        const char* tenant;
        QStringList rights;
        QVariantMap data;
        const char* status;
    };
    const QList<Case> cases{
        {"tenant_admin", "t1", {}, {{"tenantId", "t1"}, {"cityId", "x1"}}, "INVALID_ARGUMENT"},
        {"agent", "t1", {QStringLiteral("canManageStockAll")}, {{"tenantId", "t1"}}, "PERMISSION_DENIED"},
        {"tenant_admin", "t2", {}, {{"tenantId", "t1"}}, "PERMISSION_DENIED"},
    };
    for (const Case& c : cases) {
        signInAs(QString::fromLatin1(c.role), QString::fromLatin1(c.tenant), c.rights);
        EXPECT_EQ(refusal(QStringLiteral("stockAudit"), c.data), QString::fromLatin1(c.status)) << c.role;
    }
}

} // namespace
} // namespace zerya::test
