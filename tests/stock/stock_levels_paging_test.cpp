#include "stock/ui/stock_levels_tab.h"
#include "stock/ui/stock_tabs_parts.h"

#include "base/stream.h"
#include "common/theme/zerya_theme.h"
#include "sync/argent_en_file.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QThreadPool>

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

// Holds the backend's worker until released: what is handed to it after
// waits, what it was handed before is done.
class StockPagingWorkerHeld {
public:
    explicit StockPagingWorkerHeld(cloud::local::LocalBackend& backend) : m_backend(backend) {}
    ~StockPagingWorkerHeld() { release(); }
    // Once: a worker released stays free.
    void hold()
    {
        if (std::exchange(m_once, true))
            return;
        m_held = true;
        m_backend.post([this](cloud::local::LocalBackend&) { m_gate.acquire(); }, [](std::exception_ptr) {});
    }
    bool held() const { return m_held; }
    void release()
    {
        if (!std::exchange(m_held, false))
            return;
        m_gate.release();
        m_backend.runSync([](cloud::local::LocalBackend&) {});
    }

private:
    cloud::local::LocalBackend& m_backend;
    QSemaphore m_gate;
    bool m_held = false;
    bool m_once = false;
};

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
    QStringList drawnIds() const { return drawnIdsOf(*tab); }
    static QStringList drawnIdsOf(const StockLevelsTab& t, bool levelledOnly = false)
    {
        QStringList out;
        for (auto* row : t.findChildren<QWidget*>(QStringLiteral("stockRow")))
            if (!levelledOnly || row->property("hasLevel").toBool())
                out << row->property("productId").toString();
        return out;
    }
    std::unique_ptr<StockLevelsTab> newTab()
    {
        const Stream<QList<models::ArgentEnFile>> file = queue.stream();
        auto made = std::make_unique<StockLevelsTab>(data::StockRepository(QStringLiteral("t1"), cloud.documents()),
                                                     [file] { return file; }, StockLevelsTab::OpenHandler{});
        made->resize(900, 600);
        made->show();
        return made;
    }
    // Each row as "id|name|stored quantity|level's name", "-" without a level.
    static QStringList levelsOf(const StockLevelsTab& t)
    {
        QStringList out;
        for (const StockLevelsTab::Row& r : t.rows())
            out << r.product.id + "|" + r.product.name + "|"
                       + (r.level ? QString::number(r.stored) + "|" + r.level->productName : QStringLiteral("-"));
        return out;
    }
    static QWidget* tileOf(const StockLevelsTab& t, const QString& productId)
    {
        for (auto* row : t.findChildren<QWidget*>(QStringLiteral("stockRow")))
            if (row->property("productId").toString() == productId)
                return row;
        return nullptr;
    }
    static QStringList idsOf(const QList<StockLevelsTab::Row>& rows, qsizetype count)
    {
        QStringList out;
        for (const StockLevelsTab::Row& r : rows.first(std::min(count, rows.size())))
            out << r.product.id;
        return out;
    }
    void scrollToEnd() { scrollToEndOf(*tab); }
    static void scrollToEndOf(StockLevelsTab& t, bool drain = true)
    {
        QScrollBar* bar = t.findChild<QScrollArea*>()->verticalScrollBar();
        bar->setValue(bar->maximum());
        if (drain)
            drainEvents();
        else
            QCoreApplication::processEvents();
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

// The rows of one drawing are filled again by the next: each shows its new
// product's figures, colours and note.
TEST_F(StockLevelsPagingTest, RowsFilledAgainShowTheirNewProduct)
{
    // p002 below zero and moved on this device, p004 moved to nothing.
    queueRows = {move("sortie", "c1", {{stockPagingId(2), 50}}), move("inventaire", "c1", {{stockPagingId(4), 0}})};
    queue.add(queueRows);
    drainEvents();
    for (const char* query : {"", "produit 1", "produit 2", "produit 4", "ancien", "produit", ""}) {
        SCOPED_TRACE(query);
        tab->setQuery(QString::fromUtf8(query));
        drainEvents();
        const QList<StockLevelsTab::Row> all = tab->rows();
        const QList<QWidget*> drawn = tab->findChildren<QWidget*>(QStringLiteral("stockRow"));
        ASSERT_EQ(drawn.size(), std::min<qsizetype>(all.size(), StockLevelsTab::kPage));
        for (qsizetype k = 0; k < drawn.size(); ++k) {
            const StockLevelsTab::Row& row = all.at(k);
            SCOPED_TRACE(row.product.id.toStdString());
            QWidget* tile = drawn.at(k);
            const auto label = [tile](const char* name) { return tile->findChild<QLabel*>(QLatin1String(name)); };
            EXPECT_EQ(label("stockRowTitle")->text(), row.product.name);
            EXPECT_EQ(tile->property("hasLevel").toBool(), row.level.has_value());
            EXPECT_EQ(label("stockRowSubtitle")->text().startsWith(QStringLiteral("Initial ")), row.level.has_value());
            EXPECT_EQ(label("stockRowQte")->text(), ui::stockQte(row.shown));
            const QColor colour = row.shown == 0 ? theme::ZeryaTheme::current().hint
                                  : row.shown < 0 ? theme::brandRed()
                                                  : theme::successGreen();
            EXPECT_EQ(label("stockRowQte")->property("couleur").toString(), colour.name());
            EXPECT_TRUE(label("stockRowQte")->styleSheet().contains(theme::css(colour)));
            const bool local = row.shown != row.stored;
            EXPECT_EQ(label("stockRowNote")->text(), local ? QStringLiteral("en stock · local") : QStringLiteral("en stock"));
            EXPECT_EQ(label("stockRowNote")->styleSheet().contains(theme::css(theme::warningOrange())), local);
            EXPECT_EQ(label("stockRowNote")->property("textRole").toString(), local ? QString() : QStringLiteral("hint"));
        }
    }
}

// A long list is made again off the UI thread as the catalogue and the
// levels change: the newest catalogue asked is the one shown, and a branch
// changed shows none of the levels of the one before, even those still
// being read.
TEST_F(StockLevelsPagingTest, TheNewestCatalogueAndBranchWin)
{
    QList<models::CatalogItem> longer = products;
    for (int i = kStockPagingProducts; i < 2500; ++i) {
        models::CatalogItem p;
        p.id = QStringLiteral("q%1").arg(i);
        p.name = QStringLiteral("Autre %1").arg(i);
        longer << p;
    }
    const auto levelled = [&] {
        qsizetype n = 0;
        for (const StockLevelsTab::Row& r : tab->rows())
            n += r.level.has_value();
        return n;
    };
    const auto settle = [] {
        QThreadPool::globalInstance()->waitForDone();
        drainEvents();
    };
    tab->setProducts(longer, false);
    tab->setProducts(products.first(10), false);
    settle();
    // The ten products, then the levelled ones now out of the catalogue (45 and "gone").
    QStringList first;
    for (int i = 0; i < 10; ++i)
        first << stockPagingId(i);
    ASSERT_EQ(tab->rows().size(), 10 + 46);
    EXPECT_EQ(idsOf(tab->rows(), 10), first);
    EXPECT_EQ(levelled(), 5 + 46);

    tab->setProducts(longer, false);
    ASSERT_TRUE(waitUntil([&] { return tab->rows().size() == longer.size() + 1; }));
    tab->setProducts(longer.first(2400), false);
    tab->setBranch(QStringLiteral("c2"));
    EXPECT_EQ(levelled(), 0);
    ASSERT_TRUE(waitUntil([&] { return tab->rows().size() == 2400; }));
    settle();
    EXPECT_EQ(tab->rows().size(), 2400);
    EXPECT_EQ(levelled(), 0);
}

// A tab opened reads the levels of its first page before it asks for the
// whole branch: they are shown while the branch is still being read (the
// backend's worker held from then on). Pages drawn meanwhile wait for it;
// once in, every row drawn shows what the branch holds.
TEST_F(StockLevelsPagingTest, TheFirstPageShowsItsOwnLevelsBeforeTheWholeBranch)
{
    auto fresh = newTab();
    StockPagingWorkerHeld worker(*cloud.backend);
    QObject::connect(fresh.get(), &StockLevelsTab::redrawn, fresh.get(), [&] {
        if (!worker.held() && !drawnIdsOf(*fresh, true).isEmpty())
            worker.hold();
    });
    fresh->setBranch(QStringLiteral("c1"));
    fresh->setProducts(products, false);
    ASSERT_TRUE(waitUntil([&] { return worker.held(); }));
    QCoreApplication::processEvents();

    EXPECT_FALSE(fresh->hasAllLevels());
    QStringList page, levelled;
    for (int i = 0; i < StockLevelsTab::kPage; ++i) {
        page << stockPagingId(i);
        if (i % 2 == 0)
            levelled << stockPagingId(i);
    }
    EXPECT_EQ(drawnIdsOf(*fresh), page);
    EXPECT_EQ(drawnIdsOf(*fresh, true), levelled);
    EXPECT_EQ(tileOf(*fresh, stockPagingId(2))->findChild<QLabel*>(QStringLiteral("stockRowQte"))->text(), "12");
    // The product out of the catalogue is known from the whole branch alone.
    EXPECT_EQ(fresh->rows().size(), kStockPagingProducts);

    scrollToEndOf(*fresh, false);
    EXPECT_EQ(fresh->drawnRows(), 2 * StockLevelsTab::kPage);
    worker.release();
    ASSERT_TRUE(waitUntil([&] { return fresh->hasAllLevels(); }));
    drainEvents();
    EXPECT_EQ(levelsOf(*fresh), levelsOf(*tab));
    QStringList withLevel;
    for (const StockLevelsTab::Row& r : tab->rows().first(2 * StockLevelsTab::kPage))
        if (r.level)
            withLevel << r.product.id;
    EXPECT_EQ(drawnIdsOf(*fresh, true), withLevel);
}

// Levels changed, gone or new reach the open tab as changes: the rows drawn
// are filled again where they stand, and what it keeps equals the branch
// read whole by a tab opened afterwards.
TEST_F(StockLevelsPagingTest, ChangedLevelsReachTheOpenTabInPlace)
{
    scrollToEnd();
    ASSERT_EQ(tab->drawnRows(), 2 * StockLevelsTab::kPage);
    level(stockPagingId(3), 33);
    level(stockPagingId(40), 41);
    test::await(cloud.documents()->doc(QStringLiteral("tenants/t1/stockLevels/c1_") + stockPagingId(4)).remove());
    test::await(cloud.documents()->doc(QStringLiteral("tenants/t1/stockLevels/c1_gone")).remove());
    level(QStringLiteral("nouveau"), 5);
    const auto qteOf = [&](int i) {
        QWidget* tile = tileOf(*tab, stockPagingId(i));
        return tile ? tile->findChild<QLabel*>(QStringLiteral("stockRowQte"))->text() : QString();
    };
    ASSERT_TRUE(waitUntil([&] {
        const QStringList ids = idsOf(tab->rows(), kStockPagingProducts + 1);
        return qteOf(3) == "33" && qteOf(40) == "41" && qteOf(4) == "0" && ids.contains("nouveau") && !ids.contains("gone");
    }));
    EXPECT_TRUE(tileOf(*tab, stockPagingId(3))->property("hasLevel").toBool());
    EXPECT_FALSE(tileOf(*tab, stockPagingId(4))->property("hasLevel").toBool());
    EXPECT_EQ(tab->drawnRows(), 2 * StockLevelsTab::kPage);

    auto fresh = newTab();
    fresh->setBranch(QStringLiteral("c1"));
    fresh->setProducts(products, false);
    ASSERT_TRUE(waitUntil([&] { return fresh->hasAllLevels(); }));
    drainEvents();
    EXPECT_EQ(levelsOf(*tab), levelsOf(*fresh));
}

// A catalogue too long to index at once: without a search its first page is
// drawn at once; a search waits for the search texts (no "no match" before
// them), then finds its products over the whole catalogue.
TEST_F(StockLevelsPagingTest, ALongCatalogueIsDrawnAtOnceAndSearchedWhole)
{
    QList<models::CatalogItem> longer;
    for (int i = kStockPagingProducts; i < 2500; ++i) {
        models::CatalogItem p;
        p.id = QStringLiteral("q%1").arg(i);
        p.name = QStringLiteral("Autre %1").arg(i);
        longer << p;
    }
    longer << products;
    models::CatalogItem last;
    last.id = QStringLiteral("zebre");
    last.name = QStringLiteral("Zèbre rayé");
    longer << last;
    for (const bool searching : {false, true}) {
        SCOPED_TRACE(searching);
        test::PoolHeld held;
        longer.detach(); // a catalogue of its own, to make again
        tab->setProducts(longer, false);
        tab->setQuery(searching ? QStringLiteral("zèbre") : QString());
        if (searching) {
            EXPECT_TRUE(tab->findChild<QWidget*>(QStringLiteral("stockLoading")));
            EXPECT_FALSE(tab->findChild<QLabel*>(QStringLiteral("stockEmptyText1")));
            EXPECT_TRUE(drawnIds().isEmpty());
        } else {
            EXPECT_EQ(drawnIds(), idsOf(tab->rows(), StockLevelsTab::kPage));
            EXPECT_EQ(drawnIds().value(0), QStringLiteral("q100"));
        }
        held.release();
        ASSERT_TRUE(waitUntil([&] { return tab->rows().size() == (searching ? 1 : longer.size() + 1); }));
        drainEvents();
        EXPECT_EQ(drawnIds(), searching ? QStringList{QStringLiteral("zebre")} : idsOf(tab->rows(), StockLevelsTab::kPage));
    }
}

} // namespace

// A catalogue too large to list at once is made on the thread pool: a tab
// closed before it is made has nothing run on it afterwards, while the one
// still open gets its rows.
TEST_F(StockLevelsPagingTest, ATabClosedWhileItsRowsAreMadeHasNothingRunAfterwards)
{
    QList<models::CatalogItem> large;
    for (int i = 0; i < 2500; ++i) {
        models::CatalogItem p;
        p.id = QStringLiteral("grand%1").arg(i);
        p.name = QStringLiteral("Article %1").arg(i);
        large << p;
    }
    const Stream<QList<models::ArgentEnFile>> file = queue.stream();
    auto closed = std::make_unique<StockLevelsTab>(data::StockRepository(QStringLiteral("t1"), cloud.documents()),
                                                   [file] { return file; }, StockLevelsTab::OpenHandler{});
    closed->setBranch(QStringLiteral("c1"));
    ASSERT_TRUE(waitUntil([&] { return !closed->rows().isEmpty(); }));
    test::PoolHeld held;
    closed->setProducts(large, false);
    tab->setProducts(large, false);
    closed.reset();
    held.release();
    // The new catalogue, and after it the 51 levels of products it no longer holds.
    EXPECT_TRUE(waitUntil([&] { return tab->rows().size() == large.size() + kStockPagingProducts / 2 + 1; }));
    drainEvents();
    EXPECT_EQ(tab->rows().size(), large.size() + kStockPagingProducts / 2 + 1);
}
