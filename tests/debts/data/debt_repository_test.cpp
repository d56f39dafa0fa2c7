/*
 * Runs the debt repository against a fake functions server and checks both directions of the
 * traffic: the argument maps that arrive and the values read from the replies. The fixture builds
 * a repository for a given user over its one server, and last() reads back what that server
 * recorded. The first test follows four calls through; the second shows that a refused change
 * throws before a request leaves.
 */
#include "debts/data/debt_repository.h"

#include "base/errors.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using test::await;
using test::FakeFunctionsServer;

namespace {

models::AppUser debtRepoUser(const QString& role, bool manage)
{
    models::AppUser user;
    user.uid = "u1";
    user.tenantId = "t1";
    user.role = role;
    user.canManageDebts = manage;
    return user;
}

class DebtRepositoryTest : public ::testing::Test {
protected:
    data::DebtRepository repo(const std::optional<models::AppUser>& user)
    {
        return data::DebtRepository(user, data::CallableClient(server.url(), nullptr));
    }
    // Gives the first recorded request of that name, which is enough while a test calls each
    // function once. Without a match the map is empty, just as for a call sent without arguments.
    QVariantMap last(const QString& name)
    {
        for (const auto& r : server.requests())
            if (r.function == name)
                return r.data.toMap();
        return {};
    }
    FakeFunctionsServer server;
};

} // namespace

TEST_F(DebtRepositoryTest, SendsTheArgumentMapsAndReadsTheReplies)
{
    server.on("listDebts", [](const auto&) { return FakeFunctionsServer::Reply::ok(QVariantMap{}); });
    server.on("remindDebtors", [](const auto&) { return FakeFunctionsServer::Reply::ok(QVariantMap{{"whatsapp", 3}}); });
    server.on("settleClientDebt", [](const auto&) {
        // Three entries give two imputations: the text "x" is skipped, and b, which has no
        // montant, reads as 0. The soldees list is kept as its size.
        return FakeFunctionsServer::Reply::ok(QVariantMap{
            {"imputations", QVariantList{QVariantMap{{"id", "a"}, {"montant", 40}}, "x", QVariantMap{{"id", "b"}}}},
            {"soldees", QVariantList{"a"}}});
    });
    server.on("importClientDebt", [](const auto&) { return FakeFunctionsServer::Reply::ok(QVariantMap{{"reste", 70}}); });
    const data::DebtRepository r = repo(debtRepoUser("agent", true));

    EXPECT_TRUE(await(r.fetch()).vide());
    EXPECT_TRUE(last("listDebts").isEmpty());

    // The empty conversationId must be left out of the map, not sent as empty text; the email
    // count missing from the reply reads as 0.
    const data::DebtReminderCounts counts = await(r.relancer("email", "", "fr", ""));
    EXPECT_EQ(counts.whatsapp, 3);
    EXPECT_EQ(counts.email, 0);
    EXPECT_FALSE(last("remindDebtors").contains("conversationId"));
    EXPECT_EQ(last("remindDebtors").value("canal"), "email");

    const data::DebtSettlement s = await(r.encaisser("243", "USD", models::PaymentMode{}, "recentes", 70));
    ASSERT_EQ(s.imputations.size(), 2);
    EXPECT_EQ(s.imputations[1].first, "b");
    EXPECT_EQ(s.imputations[1].second, 0);
    EXPECT_EQ(s.soldees, 1);
    const QVariantMap settle = last("settleClientDebt");
    EXPECT_EQ(settle.value("note"), QString());
    EXPECT_EQ(settle.value("mode").toInt(), 1);
    EXPECT_EQ(settle.value("modeLabel"), "Cash");
    EXPECT_EQ(settle.value("ordre"), "recentes");

    // Without a due date and with an empty invoice number, both keys stay out of the request.
    const data::DebtTakeOver t = await(r.reprendre("243", QDateTime::currentDateTime(), "USD", std::nullopt, "", 100,
                                                   30, "", {{"Riz", 10, 2, "USD"}}, "vieux"));
    EXPECT_EQ(t.invoiceNumber, "");
    EXPECT_EQ(t.reste, 70);
    const QVariantMap take = last("importClientDebt");
    EXPECT_FALSE(take.contains("dueDate"));
    EXPECT_FALSE(take.contains("invoiceNumber"));
    EXPECT_EQ(take.value("lines").toList().first().toMap().value("name"), "Riz");
}

TEST_F(DebtRepositoryTest, ChangesNeedTheRightToManageDebts)
{
    // These handlers would answer normally, so a call let through by mistake would not throw and
    // the test would notice.
    server.on("settleClientDebt", [](const auto&) { return FakeFunctionsServer::Reply::ok(QVariantMap{}); });
    server.on("remindDebtors", [](const auto&) { return FakeFunctionsServer::Reply::ok(QVariantMap{}); });
    server.on("cancelClientDebt", [](const auto&) { return FakeFunctionsServer::Reply::ok(QVariantMap{{"factures", 2}}); });
    for (const std::optional<models::AppUser>& user :
         {std::optional<models::AppUser>{}, std::optional(debtRepoUser("agent", false))}) {
        const data::DebtRepository r = repo(user);
        EXPECT_THROW(await(r.encaisser("243", "USD", models::PaymentMode{}, "anciennes", 5)), UserFacingError);
        EXPECT_THROW(await(r.relancer("whatsapp", "243", "fr", "t")), UserFacingError);
        EXPECT_THROW(await(r.annuler("243", "motif")), UserFacingError);
    }
    // A manager who is not an administrator may not give a debt up.
    EXPECT_THROW(await(repo(debtRepoUser("agent", true)).annuler("243", "motif")), UserFacingError);
    // Seven refusals so far, and none of them reached the server.
    EXPECT_EQ(server.requests().size(), 0);
    // An administrator may give a debt up even with canManageDebts false; 2 is the factures value
    // of the reply.
    EXPECT_EQ(await(repo(debtRepoUser("tenant_admin", false)).annuler("243", "motif")), 2);
}
