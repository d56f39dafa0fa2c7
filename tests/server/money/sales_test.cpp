#include "tests/server/server_fixture.h"

#include "base/values.h"
#include "common/models/cash_entry.h"
#include "operations/data/operation_repository.h"
#include "stock/data/stock_repository.h"

namespace zerya::test {
namespace {

class SalesFunctionsTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        makeTwoWorkspaces();
        seed({{"tenants/t1/cities/c1", {{"name", "Gombe"}}},
              {"tenants/t1/cities/c2", {{"name", "Limete"}}},
              {"tenants/t1/catalog/p1", {{"name", "Ciment"}, {"nature", "produit"}, {"devise", "USD"},
                                         {"pv", 10.0}, {"pa", 7.0}, {"idCategorie", "k1"}, {"active", true}}},
              {"tenants/t1/catalog/p2", {{"name", "Tôle"}, {"nature", "produit"}, {"devise", "USD"},
                                         {"pv", 25.0}, {"active", true}}},
              {"tenants/t1/catalog/s1", {{"name", "Pose"}, {"nature", "service"}, {"devise", "USD"},
                                         {"pv", 15.0}, {"active", true}}},
              {"tenants/t2/catalog/p9", {{"name", "Autre"}, {"nature", "produit"}, {"devise", "USD"},
                                         {"pv", 1.0}}},
              {"tenants/t1/automations/stock", {{"enabled", true}, {"blockSaleWithoutStock", false}}},
              {"tenants/t1/stockLevels/c1~p1", {{"cityId", "c1"}, {"productId", "p1"}, {"productName", "Ciment"},
                                                {"qteInit", 5.0}, {"qte", 5.0}}}});
    }

    // The signed-in user sells from branch c1.
    TestUser salesSeller(const QString& role = QStringLiteral("agent"),
                         const QStringList& rights = {QStringLiteral("canRegisterSale")})
    {
        TestUser user = signInAs(role, QStringLiteral("t1"), rights);
        const QString path = QStringLiteral("tenants/t1/users/") + user.uid;
        QVariantMap profile = stored(path).value_or(QVariantMap());
        profile.insert("cityId", "c1");
        profile.insert("displayName", "Awa");
        put(path, profile);
        return user;
    }

    static models::OperationLine salesLine(const QString& productId, const QString& name, double pv, qint64 qte,
                                           std::optional<double> tva = std::nullopt,
                                           const QString& nature = QStringLiteral("produit"))
    {
        models::OperationLine line;
        line.productId = productId;
        line.name = name;
        line.nature = nature;
        line.pv = pv;
        line.qte = qte;
        line.tvaPercent = tva;
        return line;
    }

    QVariantMap salesRequest(const QList<models::OperationLine>& lines, double paid,
                             models::OperationKind kind = models::OperationKind::sale,
                             data::RegisterOptions options = {})
    {
        const data::OperationRepository repository(QStringLiteral("t1"));
        if (paid > 0 && options.payments.isEmpty())
            options.payments = {{paid, QStringLiteral("USD")}};
        return repository.registrationRequest({}, {}, QStringLiteral("USD"), kind, lines, 0, paid,
                                              QStringLiteral("email"), options);
    }

    double salesLevel(const QString& productId, const QString& city = QStringLiteral("c1"))
    {
        return zerya::values::number(stored(QStringLiteral("tenants/t1/stockLevels/%1~%2").arg(city, productId))
                                  .value_or(QVariantMap()),
                              QStringLiteral("qte"));
    }

    qint64 salesCount(const QString& collection)
    {
        return cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
            cloud::QuerySpec spec;
            spec.collectionPath = QStringLiteral("tenants/t1/") + collection;
            return qint64(b.documents().query(spec).size());
        });
    }

    models::FieldOperation salesOperation(const QString& id)
    {
        return models::FieldOperation::fromMap(id, *stored(QStringLiteral("tenants/t1/operations/") + id));
    }
};

TEST_F(SalesFunctionsTest, UnitPricesKeepTheirDigitsAndEachLineIsRoundedToTheCent)
{
    salesSeller();
    // 1 000 at 0.125 cost 125, not 130; 3 at 0.125 cost 0.38, as printed.
    const QList<models::OperationLine> lines{salesLine("", "Vis", 0.125, 1000, std::nullopt, "service"),
                                             salesLine("", "Écrou", 0.125, 3, std::nullopt, "service")};
    const QVariantMap answer = call("registerOperation", salesRequest(lines, 0, models::OperationKind::invoice));
    const models::FieldOperation op = salesOperation(answer.value("id").toString());
    EXPECT_DOUBLE_EQ(op.totalsDetail.value("USD").brut, 125.38);
    EXPECT_DOUBLE_EQ(op.totalsDetail.value("USD").ttc, 125.38);
    EXPECT_DOUBLE_EQ(op.due, 125.38);
    ASSERT_EQ(op.lines.size(), 2);
    EXPECT_DOUBLE_EQ(op.lines[0].pv, 0.125);
}

TEST_F(SalesFunctionsTest, AnInvoiceIsRecomputedBookedInCashAndStockAndAnsweredOncePerKey)
{
    salesSeller();
    put("tenants/t1/automations/invoice", {{"tvaEnabled", true}, {"tvaPercent", 16.0}, {"tvaMode", "produit"}});
    data::RegisterOptions options;
    options.remiseType = models::RemiseType::pourcentage;
    options.remiseValeur = 10;
    options.iu = QStringLiteral("IU-1");
    options.invoiceNumber = QStringLiteral("F100");
    // 3 × 10 at 16 %, 1 × 25 at 16 %, a service of 15 without VAT; 10 % off.
    const QList<models::OperationLine> lines{salesLine("p1", "Ciment", 10, 3, 16.0), salesLine("p2", "Tôle", 25, 1, 16.0),
                                             salesLine("s1", "Pose", 15, 1, std::nullopt, "service")};
    QVariantMap request = salesRequest(lines, 40, models::OperationKind::invoice, options);
    // Whatever total the device claims, the server computes its own.
    request.insert("due", 1.0);

    const QVariantMap first = call("registerOperation", request);
    const QString id = first.value("id").toString();
    ASSERT_FALSE(id.isEmpty());
    // Gross 70, discount 7, net 63; VAT 16 % of 49.50 = 7.92; total 70.92.
    const models::FieldOperation op = salesOperation(id);
    EXPECT_DOUBLE_EQ(op.totalsDetail.value("USD").brut, 70);
    EXPECT_DOUBLE_EQ(op.totalsDetail.value("USD").remise, 7);
    EXPECT_DOUBLE_EQ(op.totalsDetail.value("USD").tva, 7.92);
    EXPECT_DOUBLE_EQ(op.totalsDetail.value("USD").ttc, 70.92);
    EXPECT_DOUBLE_EQ(op.due, 70.92);
    EXPECT_DOUBLE_EQ(op.paid, 40);
    EXPECT_DOUBLE_EQ(op.remainingByCurrency().value("USD"), 30.92);
    EXPECT_FALSE(op.isSettled());
    EXPECT_EQ(op.city, QStringLiteral("Gombe"));
    EXPECT_EQ(op.userName, QStringLiteral("Awa"));
    EXPECT_EQ(op.invoiceNumber, QStringLiteral("F100"));

    // The cash book knows the sale by its key, as the device's queue does.
    const auto entry = stored("tenants/t1/cashEntries/IU-1");
    ASSERT_TRUE(entry.has_value());
    const models::CashEntry cash = models::CashEntry::fromMap("IU-1", *entry);
    EXPECT_EQ(cash.kind, models::CashKind::vente);
    EXPECT_DOUBLE_EQ(cash.amountIn, 40);
    EXPECT_EQ(cash.city, QStringLiteral("Gombe"));
    EXPECT_EQ(zerya::values::text(*entry, "operationIu"), QStringLiteral("IU-1"));

    // Goods out of the branch: the app's stock repository reads it.
    const data::StockRepository stock(QStringLiteral("t1"));
    const QList<models::StockLevel> levels = await(stock.fetchLevels(QStringLiteral("c1")));
    const auto ciment = std::find_if(levels.begin(), levels.end(), [](const auto& l) { return l.productId == "p1"; });
    ASSERT_NE(ciment, levels.end());
    EXPECT_DOUBLE_EQ(ciment->qte, 2);
    EXPECT_DOUBLE_EQ(salesLevel("p2"), -1); // no blocking: the stock may go negative
    EXPECT_EQ(salesCount("stockMoves"), 2); // services hold no stock

    // The same request again, as the queue replays it: same answer, nothing twice.
    const QVariantMap again = call("registerOperation", request);
    EXPECT_EQ(again.value("id"), first.value("id"));
    EXPECT_EQ(salesCount("operations"), 1);
    EXPECT_EQ(salesCount("cashEntries"), 1);
    EXPECT_EQ(salesCount("stockMoves"), 2);
    EXPECT_DOUBLE_EQ(salesLevel("p1"), 2);
}

TEST_F(SalesFunctionsTest, RefusesWhatCannotBeRecorded)
{
    salesSeller();
    const QList<models::OperationLine> one{salesLine("p1", "Ciment", 10, 1)};
    const auto with = [&](const char* key, const QVariant& value) {
        QVariantMap r = salesRequest(one, 10);
        r.insert(QString::fromLatin1(key), value);
        return r;
    };
    const auto withLine = [&](const char* key, const QVariant& value) {
        QVariantMap r = salesRequest(one, 10);
        QVariantMap line = r.value("lines").toList().first().toMap();
        line.insert(QString::fromLatin1(key), value);
        r.insert("lines", QVariantList{line});
        return r;
    };
    const struct {
        const char* name;
        QVariantMap args;
        const char* status;
    } cases[] = {
        {"product of another workspace", withLine("productId", "p9"), "INVALID_ARGUMENT"},
        {"negative quantity", withLine("qte", -2), "INVALID_ARGUMENT"},
        {"zero quantity", withLine("qte", 0), "INVALID_ARGUMENT"},
        {"price as text", withLine("pv", "10"), "INVALID_ARGUMENT"},
        {"negative price", withLine("pv", -10), "INVALID_ARGUMENT"},
        {"rate above 100", withLine("tvaPercent", 150), "INVALID_ARGUMENT"},
        {"unknown currency", with("devise", "XYZ"), "INVALID_ARGUMENT"},
        {"payment above the total", with("payments", QVariantList{QVariantMap{{"amount", 10.01}, {"devise", "USD"}}}),
         "INVALID_ARGUMENT"},
        {"payment in a currency not invoiced",
         with("payments", QVariantList{QVariantMap{{"amount", 5}, {"devise", "CDF"}}}), "INVALID_ARGUMENT"},
        {"negative payment", with("payments", QVariantList{QVariantMap{{"amount", -5}, {"devise", "USD"}}}),
         "INVALID_ARGUMENT"},
        {"unknown kind", with("kind", "don"), "INVALID_ARGUMENT"},
        {"a sale without lines", with("lines", QVariantList{}), "INVALID_ARGUMENT"},
        {"key with a slash", with("iu", "a/b"), "INVALID_ARGUMENT"},
        {"no key", with("iu", ""), "INVALID_ARGUMENT"},
        {"another workspace named", with("tenantId", "t2"), "PERMISSION_DENIED"},
        {"unverifiable mobile money", with("gatewayTransactionId", "tx-1"), "UNAVAILABLE"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal("registerOperation", c.args), QString::fromLatin1(c.status)) << c.name;

    // A sale books money: the clock-in station, a technician or an agent
    // without the right to record sales (or follow the operations) books none.
    for (const char* role : {"presence", "technicien", "agent"}) {
        salesSeller(QString::fromLatin1(role), {QStringLiteral("canManageDebts")});
        EXPECT_EQ(refusal("registerOperation", salesRequest(one, 10)), QStringLiteral("PERMISSION_DENIED")) << role;
    }
    EXPECT_EQ(salesCount("operations"), 0);
    EXPECT_EQ(salesCount("cashEntries"), 0);
    EXPECT_DOUBLE_EQ(salesLevel("p1"), 5);

    // A user of another workspace reaches only his own: t1's article is unknown there.
    signInAs(QStringLiteral("tenant_admin"), QStringLiteral("t2"));
    EXPECT_EQ(refusal("registerOperation", salesRequest(one, 10)), QStringLiteral("PERMISSION_DENIED"));
    EXPECT_EQ(refusal("registerOperation", with("tenantId", "t2")), QStringLiteral("INVALID_ARGUMENT"));
}

TEST_F(SalesFunctionsTest, WithBlockingOnlyOneOfTwoSalesTakesTheLastUnits)
{
    salesSeller();
    put("tenants/t1/automations/stock", {{"enabled", true}, {"blockSaleWithoutStock", true}});
    const QList<models::OperationLine> all{salesLine("p1", "Ciment", 10, 5)};
    EXPECT_FALSE(call("registerOperation", salesRequest(all, 50)).value("id").toString().isEmpty());
    try {
        call("registerOperation", salesRequest({salesLine("p1", "Ciment", 10, 1)}, 10));
        ADD_FAILURE() << "a sale without stock went through";
    } catch (const data::CallableException& e) {
        EXPECT_EQ(e.status(), QStringLiteral("FAILED_PRECONDITION"));
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Stock insuffisant pour « Ciment » à Gombe"))) << e.message().toStdString();
    }
    EXPECT_DOUBLE_EQ(salesLevel("p1"), 0);
    EXPECT_EQ(salesCount("operations"), 1);
    EXPECT_EQ(salesCount("cashEntries"), 1);
}

// A seller attached to no branch sells from the branch the sale chose; a
// seller with one always sells from their own.
TEST_F(SalesFunctionsTest, ASellerWithoutBranchSellsFromTheOneTheSaleChose)
{
    put("tenants/t1/automations/stock", {{"enabled", true}, {"blockSaleWithoutStock", true}});
    put("tenants/t1/stockLevels/c2~p1",
        {{"cityId", "c2"}, {"productId", "p1"}, {"productName", "Ciment"}, {"qteInit", 4.0}, {"qte", 4.0}});
    struct Case {
        bool attached;
        QString chosen;
        QString city;    // the operation's branch
        double c1, c2;   // levels afterwards
    };
    const Case cases[] = {
        {false, "c2", "Limete", 5, 3},
        {false, "", "", 5, 3}, // refused: no branch to take the stock from
        {true, "c2", "Gombe", 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString() + (c.attached ? " attached" : " unattached"));
        if (c.attached) {
            salesSeller();
        } else {
            const TestUser user =
                signInAs(QStringLiteral("agent"), QStringLiteral("t1"), {QStringLiteral("canRegisterSale")});
            put(QStringLiteral("tenants/t1/users/") + user.uid,
                stored(QStringLiteral("tenants/t1/users/") + user.uid).value_or(QVariantMap()));
        }
        data::RegisterOptions options;
        options.stockCityId = c.chosen;
        try {
            const QString id =
                call("registerOperation", salesRequest({salesLine("p1", "Ciment", 10, 1)}, 10, models::OperationKind::sale,
                                                       options))
                    .value("id")
                    .toString();
            EXPECT_FALSE(c.city.isEmpty()) << "recorded without a branch";
            EXPECT_EQ(salesOperation(id).city, c.city);
        } catch (const data::CallableException& e) {
            EXPECT_TRUE(c.city.isEmpty()) << e.message().toStdString();
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Aucune succursale pour cette vente")))
                << e.message().toStdString();
        }
        EXPECT_DOUBLE_EQ(salesLevel("p1", "c1"), c.c1);
        EXPECT_DOUBLE_EQ(salesLevel("p1", "c2"), c.c2);
    }
}

TEST_F(SalesFunctionsTest, GoodsLeaveAtDeliveryAndComeBackWhenTheSaleIsDeleted)
{
    salesSeller(QStringLiteral("tenant_admin"));
    data::RegisterOptions later;
    later.delivered = false;
    const QString id = call("registerOperation", salesRequest({salesLine("p1", "Ciment", 10, 2)}, 20,
                                                              models::OperationKind::sale, later))
                           .value("id")
                           .toString();
    EXPECT_DOUBLE_EQ(salesLevel("p1"), 5);
    EXPECT_TRUE(salesOperation(id).awaitingDelivery());

    const data::OperationRepository repository(QStringLiteral("t1"));
    await(repository.markDelivered(id));
    await(repository.markDelivered(id)); // a second tap takes nothing more
    EXPECT_DOUBLE_EQ(salesLevel("p1"), 3);
    EXPECT_FALSE(salesOperation(id).awaitingDelivery());

    data::OperationRepository admin(QStringLiteral("t1"));
    admin.setAdministrateur(true);
    await(admin.deleteOperation(id));
    EXPECT_DOUBLE_EQ(salesLevel("p1"), 5);
    EXPECT_EQ(salesCount("cashEntries"), 0);
    // The journal explains both: the sale and its cancellation.
    EXPECT_EQ(salesCount("stockMoves"), 2);
    const auto move = stored(QStringLiteral("tenants/t1/stockMoves/%1-a0").arg(id));
    ASSERT_TRUE(move.has_value());
    EXPECT_EQ(zerya::values::text(*move, "type"), QStringLiteral("annulation"));
    EXPECT_DOUBLE_EQ(zerya::values::number(*move, "newQte"), 5);
}

TEST_F(SalesFunctionsTest, ValidationEntersTheBooksWithTheModeAndDrawerChosen)
{
    salesSeller();
    const QString id = call("registerOperation", salesRequest({salesLine("p1", "Ciment", 10, 1)}, 10))
                           .value("id")
                           .toString();
    // Only an administrator chooses the drawer.
    EXPECT_EQ(refusal("syncOperationToCrm", {{"tenantId", "t1"}, {"operationId", id}, {"paymentMode", 2},
                                             {"cashCity", "Limete"}}),
              QStringLiteral("PERMISSION_DENIED"));

    salesSeller(QStringLiteral("tenant_admin"));
    data::OperationRepository admin(QStringLiteral("t1"));
    admin.setAdministrateur(true);
    const auto [cash, crm] = await(admin.pushToCrm(id, false, QStringLiteral("Limete"), 2));
    EXPECT_TRUE(cash);
    EXPECT_FALSE(crm); // nothing sent to the accounting product from here
    const models::FieldOperation op = salesOperation(id);
    EXPECT_TRUE(op.cashEnteredAt.has_value());
    EXPECT_EQ(op.cashEnteredByName, QStringLiteral("Awa"));
    const models::CashEntry entry = models::CashEntry::fromMap(op.iu, *stored("tenants/t1/cashEntries/" + op.iu));
    EXPECT_EQ(entry.city, QStringLiteral("Limete"));
    EXPECT_EQ(entry.mode, 2);
    EXPECT_EQ(refusal("syncOperationToCrm", {{"operationId", id}, {"paymentMode", 1}, {"cashCity", "Nulle part"}}),
              QStringLiteral("INVALID_ARGUMENT"));
}

TEST_F(SalesFunctionsTest, RecategorisingFollowsTheCatalogueByPages)
{
    salesSeller(QStringLiteral("tenant_admin"));
    for (int i = 0; i < 3; ++i)
        call("registerOperation", salesRequest({salesLine("p1", "Ciment", 10, 1)}, 10));
    put("tenants/t1/catalog/p1", {{"name", "Ciment"}, {"nature", "produit"}, {"pv", 10.0}, {"idCategorie", "k2"}});

    QString after;
    qint64 corrected = 0;
    int pages = 0;
    for (bool done = false; !done && pages < 10; ++pages) {
        QVariantMap args{{"per", 2}};
        if (!after.isEmpty())
            args.insert("after", after);
        const QVariantMap page = call("recategorizeOperations", args);
        corrected += page.value("corrigees").toLongLong();
        after = page.value("after").toString();
        done = page.value("fini").toBool();
    }
    EXPECT_EQ(corrected, 3);
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(call("recategorizeOperations", {{"per", 300}}).value("corrigees").toLongLong(), 0);

    salesSeller();
    EXPECT_EQ(refusal("recategorizeOperations", {{"per", 300}}), QStringLiteral("PERMISSION_DENIED"));
}

} // namespace
} // namespace zerya::test
