#include "stock/ui/stock_tabs.h"

#include "base/stream.h"
#include "sync/argent_en_file.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>

#include <memory>

using namespace zerya;
using test::drainEvents;
using test::waitUntil;
using ui::StockLevelsTab;

namespace {

constexpr int kStockPagingProducts = 100;

QString stockPagingId(int i)
{
    return QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0'));
}

class StockLevelsPagingTest : public ::testing::Test {
protected:
    StockLevelsPagingTest()
    {
        cloud.signInAs(QStringLiteral("tenant_admin"), QStringLiteral("t1"));
        // Every other product has a level; one level names a product out of the catalogue.
        for (int i = 0; i < kStockPagingProducts; i += 2)
            level(stockPagingId(i), 10 + i);
        level(QStringLiteral("gone"), 4);
        for (int i = 0; i < kStockPagingProducts; ++i) {
            models::CatalogItem p;
            p.id = stockPagingId(i);
            p.name = QStringLiteral("Produit %1").arg(i);
            p.barcode = i % 7 == 0 ? QStringLiteral("code%1").arg(i) : QString();
            products << p;
        }
        const Stream<QList<models::ArgentEnFile>> file = queue.stream();
        tab = std::make_unique<StockLevelsTab>(data::StockRepository(QStringLiteral("t1"), cloud.documents()),
                                               [file] { return file; }, StockLevelsTab::OpenHandler{});
        tab->resize(900, 600);
        tab->show();
        tab->setBranch(QStringLiteral("c1"));
        tab->setProducts(products, false);
        EXPECT_TRUE(waitUntil([&] { return drawnIds().contains(stockPagingId(0)) && tab->rows().first().level; }));
        drainEvents();
    }

    void level(const QString& productId, double qte)
    {
        test::await(cloud.documents()
                        ->doc(QStringLiteral("tenants/t1/stockLevels/c1_") + productId)
                        .set({{"cityId", "c1"}, {"productId", productId}, {"productName", "Ancien " + productId},
                              {"qte", qte}}));
    }
    static models::ArgentEnFile move(const QString& type, const QString& city, QMap<QString, double> quantities)
    {
        models::ArgentEnFile row;
        row.tenantId = QStringLiteral("t1");
        row.kind = QStringLiteral("register_stock_moves");
        row.stockType = type;
        row.cityId = city;
        row.status = QStringLiteral("pending");
        row.quantities = std::move(quantities);
        return row;
    }
    // The products of the rows drawn, in order.
    QStringList drawnIds() const
    {
        QStringList out;
        for (auto* row : tab->findChildren<QWidget*>(QStringLiteral("stockRow")))
            out << row->property("productId").toString();
        return out;
    }
    static QStringList idsOf(const QList<StockLevelsTab::Row>& rows, qsizetype count)
    {
        QStringList out;
        for (const StockLevelsTab::Row& r : rows.first(std::min(count, rows.size())))
            out << r.product.id;
        return out;
    }
    void scrollToEnd()
    {
        QScrollBar* bar = tab->findChild<QScrollArea*>()->verticalScrollBar();
        bar->setValue(bar->maximum());
        drainEvents();
    }

    test::CloudFixture cloud;
    StreamController<QList<models::ArgentEnFile>> queue;
    QList<models::ArgentEnFile> queueRows;
    QList<models::CatalogItem> products;
    std::unique_ptr<StockLevelsTab> tab;
};

// Each page drawn is the next slice of the whole list, whatever the search.
TEST_F(StockLevelsPagingTest, EachPageDrawnIsTheNextSliceOfTheList)
{
    const struct {
        const char* query;
        qsizetype total;
    } cases[] = {{"", kStockPagingProducts + 1}, {"produit 1", 11}, {"code", 15}, {"ancien", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        tab->setQuery(QString::fromUtf8(c.query));
        drainEvents();
        const QList<StockLevelsTab::Row> all = tab->rows();
        ASSERT_EQ(all.size(), c.total);
        EXPECT_EQ(drawnIds(), idsOf(all, StockLevelsTab::kPage));
        for (int page = 2; tab->drawnRows() < all.size() && page < 10; ++page) {
            scrollToEnd();
            EXPECT_EQ(drawnIds(), idsOf(all, page * StockLevelsTab::kPage));
        }
        EXPECT_EQ(tab->drawnRows(), all.size());
    }
}

// The quantities kept as the queue and the levels change equal a merge of
// the whole branch's levels with the whole queue.
TEST_F(StockLevelsPagingTest, KeptQuantitiesEqualAFullMerge)
{
    const auto recount = [&] {
        QMap<QString, double> quantities;
        for (const StockLevelsTab::Row& r : tab->rows())
            if (r.level)
                quantities.insert(r.product.id, r.level->qte);
        return sync::stockAvecLaFile(quantities, queueRows, QStringLiteral("c1"), QStringLiteral("t1"));
    };
    const auto check = [&] {
        const QMap<QString, double> expected = recount();
        for (const StockLevelsTab::Row& r : tab->rows())
            EXPECT_EQ(r.shown, expected.value(r.product.id, 0.0)) << r.product.id.toStdString();
    };
    queueRows = {move("entree", "c1", {{stockPagingId(0), 2}, {stockPagingId(1), 3}}),
                 move("sortie", "c1", {{stockPagingId(2), 5}, {QStringLiteral("gone"), 1}}),
                 move("inventaire", "c1", {{stockPagingId(0), 7}}), move("entree", "c2", {{stockPagingId(4), 9}})};
    queue.add(queueRows);
    drainEvents();
    check();
    EXPECT_EQ(tab->rows().first().shown, 7);

    // A level arriving for a product the queue moves.
    level(stockPagingId(1), 20);
    ASSERT_TRUE(waitUntil([&] { return tab->rows().at(1).level.has_value(); }));
    check();
    EXPECT_EQ(tab->rows().at(1).shown, 23);

    queueRows.removeFirst();
    queue.add(queueRows);
    drainEvents();
    check();
}

} // namespace
