#include "dashboard/data/sales_charts_repository.h"

#include "platform/cloud/local/document_server.h"
#include "server/embedded_server.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace zerya;
using test::await;

namespace {

constexpr int kScrYear = 2026;

class SalesChartsRepositoryTest : public ::testing::Test {
protected:
    SalesChartsRepositoryTest() { signedIn = cloud.signInAs(QStringLiteral("tenant_admin")); }

    void startServer() { server = server::EmbeddedServer::start(cloud.backend, server::ServerOptions{}); }
    data::CallableClient client() const { return data::CallableClient(server->url(), cloud.auth()); }
    data::VentesAnnee byServer(int year = kScrYear) const
    {
        return await(data::SalesChartsRepository("t1", cloud.documents(), client()).fetchYear(year));
    }
    // The device's own read, as on a computer without the workspace's server.
    data::VentesAnnee byDevice(int year = kScrYear) const
    {
        const data::CallableClient none(QString(), nullptr);
        return await(data::SalesChartsRepository("t1", cloud.documents(), none).fetchYear(year));
    }
    void write(const QString& path, const std::optional<QVariantMap>& data)
    {
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
            b.documents().commit({data ? cloud::Write{cloud::WriteKind::Set, "tenants/t1/" + path, *data}
                                       : cloud::Write{cloud::WriteKind::Delete, "tenants/t1/" + path, {}}});
        });
    }
    QVariantMap sale(const QDateTime& at) const
    {
        return {{"kind", "sale"},
                {"city", "Goma"},
                {"lines", QVariantList{QVariantMap{{"productId", "p1"}, {"pv", 2.5}, {"qte", 2}, {"devise", "USD"}}}},
                {"createdAt", at.toUTC()}};
    }

    test::CloudFixture cloud;
    test::TestUser signedIn;
    std::unique_ptr<server::EmbeddedServer> server;
};

} // namespace

// Whatever is written, rewritten or deleted — sales, invoices, demos and
// kinds the device does not know, branches, currencies (or none), lines with
// and without a product id, names in other cases and with spaces,
// categories, amounts with cents, moments on the year's and months' edges
// or not timestamps at all — the server's cells are those the device makes
// of its own read, and the charts' figures from them are those the device
// works out from the operations, for every choice.
TEST_F(SalesChartsRepositoryTest, TheServersCellsAreTheDevicesWorkingOutWhateverIsWritten)
{
    QRandomGenerator rng(7);
    const QStringList villes{"Goma", "Bukavu", " Goma", ""};
    const QStringList devises{"USD", "CDF", "EUR"};
    const QStringList kinds{"sale", "sale", "invoice", "intervention", "demo", "autre"};
    const QStringList produits{"p1", "p2", "p3", ""};
    const QStringList noms{"Kit", " kit ", "KIT solaire", "Lampe"};
    const QStringList categories{"c1", "c2", "", "c9"};
    const auto moment = [&]() -> QVariant {
        const int pick = rng.bounded(24);
        if (pick == 0)
            return QStringLiteral("2026-03-01T10:00:00Z"); // text: in no year
        if (pick == 1)
            return QDateTime(QDate(kScrYear, 1, 1), QTime(0, 0)).toUTC();
        if (pick == 2)
            return QDateTime(QDate(kScrYear, 12, 31), QTime(23, 59, 59, 500)).toUTC(); // after the year's end
        if (pick == 3)
            return QDateTime(QDate(kScrYear - 1, 12, 31), QTime(23, 59, 59, 999)).toUTC();
        if (pick == 4) {
            const QDate month(kScrYear, 1 + rng.bounded(12), 1);
            return (rng.bounded(2) ? QDateTime(month, QTime(0, 0)) : QDateTime(month.addDays(-1), QTime(23, 59, 59, 999)))
                .toUTC();
        }
        return QDateTime(QDate(kScrYear, 1, 1).addDays(rng.bounded(365)),
                         QTime(rng.bounded(24), rng.bounded(60), rng.bounded(60)))
            .toUTC();
    };
    const auto operation = [&]() {
        QVariantList lines;
        for (int l = rng.bounded(4); l > 0; --l) {
            QVariantMap line{{"name", noms.at(rng.bounded(noms.size()))},
                             {"pv", double(rng.bounded(100000)) / 100.0},
                             {"qte", rng.bounded(5)},
                             {"idCategorie", categories.at(rng.bounded(categories.size()))}};
            if (const QString p = produits.at(rng.bounded(produits.size())); !p.isEmpty())
                line.insert("productId", p);
            if (rng.bounded(6))
                line.insert("devise", devises.at(rng.bounded(devises.size())));
            lines << line;
        }
        return QVariantMap{{"kind", kinds.at(rng.bounded(kinds.size()))},
                           {"city", villes.at(rng.bounded(villes.size()))},
                           {"lines", lines},
                           {"createdAt", moment()}};
    };
    const models::CatalogueIndex catalogue = models::CatalogueIndex::fromItems(
        {models::CatalogItem::fromMap("p1", {{"name", "Kit"}, {"idCategorie", "c1"}, {"categoryName", "Énergie"}}),
         models::CatalogItem::fromMap("p3", {{"name", "Lampe"}, {"idCategorie", "c7"}})});
    const QHash<QString, QString> names{{"c1", "Énergie"}, {"c2", "Éclairage"}};
    const auto choices = [] {
        QList<models::SalesChoices> out;
        for (const char* branch : {"", "Goma", " Goma", "Kindu"})
            for (const char* devise : {"", "CDF"})
                for (const std::optional<models::ProduitFiltre>& p :
                     {std::optional<models::ProduitFiltre>(), std::optional(models::ProduitFiltre{"p1", "Kit"}),
                      std::optional(models::ProduitFiltre{"", "kit"})})
                    for (int month : {1, 6, 12})
                        out << models::SalesChoices{branch, devise, p, month};
        return out;
    }();

    // Some written before the server starts, read when it warms up; the rest as it runs.
    for (int i = 0; i < 40; ++i)
        write(QStringLiteral("operations/o%1").arg(rng.bounded(80)), operation());
    startServer();
    for (int step = 0; step < 360; ++step) {
        const QString path = QStringLiteral("operations/o%1").arg(rng.bounded(80));
        write(path, rng.bounded(8) == 0 ? std::nullopt : std::optional<QVariantMap>(operation()));
        if (step % 60 != 59)
            continue;
        const data::VentesAnnee server = byServer();
        const data::VentesAnnee device = byDevice();
        ASSERT_TRUE(server.operations.isEmpty()) << step; // the year was not read
        ASSERT_FALSE(device.cellules.isEmpty()) << step;
        ASSERT_TRUE(server.cellules == device.cellules) << "step " << step;
        for (const models::SalesChoices& c : choices)
            ASSERT_TRUE(models::salesFigures(server.cellules, c, names, catalogue) ==
                        models::salesFigures(device.operations, c, names, catalogue))
                << "step " << step << ", « " << c.branch.toStdString() << " » " << c.currency.toStdString() << " "
                << (c.produit ? c.produit->id.toStdString() + "/" + c.produit->name.toStdString() : "-") << " "
                << c.month;
    }
    // Another year asks its own months.
    EXPECT_TRUE(byServer(kScrYear - 1).cellules == byDevice(kScrYear - 1).cellules);
}

// The charts' cells go to those whose screens show the charts (the
// administrators and the sales trend's right), for a period of a year at
// most in a known time zone; the repository does not read the year itself
// after a refusal. A computer without the server, or with one that does not
// know the function, reads the year itself.
TEST_F(SalesChartsRepositoryTest, RefusalsAndTheDevicesOwnRead)
{
    const QDateTime at(QDate(kScrYear, 3, 10), QTime(9, 0));
    write("operations/o1", sale(at));
    startServer();
    const QDateTime from(QDate(kScrYear, 1, 1), QTime(0, 0));
    const QVariantMap good{{"debut", from.toMSecsSinceEpoch()},
                           {"fin", from.addYears(1).addSecs(-1).toMSecsSinceEpoch()}};
    struct Bad {
        const char* what;
        QVariantMap args;
    };
    const Bad bad[] = {
        {"no start", {{"fin", good.value("fin")}}},
        {"no end", {{"debut", good.value("debut")}}},
        {"end before start", {{"debut", good.value("fin")}, {"fin", good.value("debut")}}},
        {"two years", {{"debut", good.value("debut")}, {"fin", from.addYears(2).toMSecsSinceEpoch()}}},
        {"unknown zone", {{"debut", good.value("debut")}, {"fin", good.value("fin")}, {"fuseau", "Nulle/Part"}}},
    };
    for (const Bad& b : bad) {
        try {
            await(client().call("ventesGraphiques", b.args));
            ADD_FAILURE() << b.what << " was answered";
        } catch (const data::CallableException& e) {
            EXPECT_EQ(e.status(), "INVALID_ARGUMENT") << b.what;
        }
    }
    const models::CellulesVentes one = data::SalesChartsRepository::cellulesDe(await(client().call("ventesGraphiques", good)));
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one.at(0), (models::CelluleVentes{3, "Goma", "USD", "p1", "", "", 500}));

    cloud.signInAs(QStringLiteral("commercial"), QStringLiteral("t1"), {QStringLiteral("canSalesTrend")});
    EXPECT_EQ(byServer().cellules.size(), 1);
    for (const char* role : {"agent", "commercial", "presence"}) {
        cloud.signInAs(QString::fromLatin1(role));
        try {
            await(client().call("ventesGraphiques", good));
            ADD_FAILURE() << role << " read the cells";
        } catch (const data::CallableException& e) {
            EXPECT_EQ(e.status(), "PERMISSION_DENIED") << role;
        }
        EXPECT_THROW(byServer(), data::CallableException) << role;
    }

    cloud.signInAs(QStringLiteral("tenant_admin"));
    test::FakeFunctionsServer older; // every function unknown
    for (const data::CallableClient& c : {data::CallableClient(QString(), nullptr), data::CallableClient(older.url(), nullptr)}) {
        const data::VentesAnnee lue = await(data::SalesChartsRepository("t1", cloud.documents(), c).fetchYear(kScrYear));
        EXPECT_EQ(lue.operations.size(), 1);
        EXPECT_TRUE(lue.cellules == one);
    }
}
