/*
 * Exercises the sales charts section, and the trend screen that holds it, against a local cloud
 * backend. Documents are written straight into the backend, a widget is built and shown, and the
 * tests drive it through its choose methods or its buttons. A change of year starts a load, while
 * the other filters recompute figures from what is loaded, so the tests wait on isLoading,
 * isComputing or both before they compare texts and slices. The same figures are reached by two
 * ways: operations read on the device, or cells summed by a server.
 */
#include "dashboard/ui/sales_charts_section.h"
#include "dashboard/ui/sales_trend_screen.h"
#include "operations/data/operation_repository.h"

#include "base/clock.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/local/document_server.h"
#include "server/embedded_server.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/fixtures/forwarding_store.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"

#include <QAbstractAnimation>
#include <QChartView>
#include <QComboBox>
#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QLabel>
#include <QPieSeries>
#include <QScrollArea>
#include <QScopeGuard>
#include <QSemaphore>
#include <QStackedLayout>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace zerya;
using ui::SalesChartsSection;
using ui::SalesTrendScreen;

namespace {

// An empty productId or idCategorie stands for a line typed without a catalogue entry; the tests
// use it to reach the matching by name and the fallback category labels.
QVariantMap scsLine(const QString& devise, double pv, qint64 qte, const QString& productId, const QString& name,
                    const QString& idCategorie)
{
    return {{"devise", devise}, {"pv", pv},     {"qte", qte},
            {"productId", productId}, {"name", name}, {"idCategorie", idCategorie}};
}

// The operation says USD whatever its lines say. The figures go by the line's own currency: o2 in
// seed counts 50 000 in CDF and 1 250 in USD.
QVariantMap scsOp(const QString& kind, const QString& city, const QDateTime& at, const QVariantList& lines)
{
    return {{"kind", kind}, {"city", city}, {"createdAt", at.toUTC()}, {"lines", lines}, {"devise", "USD"}};
}

// Refuses every read of the operations: a failed load.
class ScsFailingStore final : public test::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;
    // Not a coroutine, since it has no co_await or co_return: the refusal is thrown by the call
    // itself, before there is a task to await. Queries on other collections, such as cities and
    // categories, pass through.
    QCoro::Task<cloud::QuerySnapshot> runQuery(cloud::QuerySpec query, cloud::Source source) override
    {
        if (query.collectionPath.endsWith(QStringLiteral("/operations")))
            throw std::runtime_error("refusé");
        return ForwardingStore::runQuery(std::move(query), source);
    }
};

class SalesChartsSectionTest : public ::testing::Test {
protected:
    // The year and month come from the system date, as the section opens on the current ones; the
    // seeded sales have to fall in them to be seen.
    void SetUp() override
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), {});
        year = QDate::currentDate().year();
        month = QDate::currentDate().month();
    }
    // The widget goes first and the queued events are then drained, so that what it left behind
    // runs while the cloud app is still installed.
    void TearDown() override
    {
        delete widget;
        test::drainEvents();
        cloud::resetCloudApp();
    }

    // Commits on the backend itself through runSync, so the data is in place when the call returns
    // and the widget's first read finds it.
    void poser(const QString& path, const QVariantMap& data)
    {
        const QList<cloud::Write> writes{cloud::Write{cloud::WriteKind::Set, QStringLiteral("tenants/t1/") + path, data}};
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
    }

    // Two branches, two categories, a catalogue, sales in USD and CDF this
    // month, a demo, an older sale two years back.
    void seed()
    {
        poser("cities/g", {{"name", "Gombe"}});
        poser("cities/l", {{"name", "Limete"}});
        poser("categories/c1", {{"name", "Boissons"}, {"ordre", 1}, {"active", true}});
        poser("categories/c2", {{"name", "Snacks"}, {"ordre", 2}, {"active", true}});
        poser("catalog/p1", {{"name", "Coca Cola"}, {"idCategorie", "c1"}, {"categoryName", "Boissons"}});
        poser("catalog/p2", {{"name", "Chips"}, {"idCategorie", "c2"}, {"categoryName", "Snacks"}});
        // The first of the month exists in every month, and it puts these operations in both the
        // year and the month selected at the start.
        const QDateTime now(QDate(year, month, 1), QTime(12, 0));
        poser("operations/o1", scsOp("sale", "Gombe", now,
                                     {scsLine("USD", 10, 3, "p1", "Coca Cola", "c1"),
                                      scsLine("USD", 4, 5, "p2", "Chips", "c2")}));
        // The first line has no product id and a name that differs from the catalogue's in case
        // and spaces: it tests the match by name. The second has a category id that no category
        // document bears.
        poser("operations/o2", scsOp("invoice", "Limete", now,
                                     {scsLine("CDF", 25000, 2, "", " coca cola ", ""),
                                      scsLine("USD", 1250, 1, "", "Sans fiche", "a1b2c3d4e5")}));
        poser("operations/o3", scsOp("demo", "Gombe", now, {scsLine("USD", 999, 1, "p1", "Coca Cola", "c1")}));
        poser("operations/o4", scsOp("sale", "Gombe", QDateTime(QDate(year - 2, 6, 1), QTime(12, 0)),
                                     {scsLine("USD", 1, 1, "p1", "Coca Cola", "c1")}));
    }

    // Without documents the section still loads, from the cloud app installed in SetUp. Functions
    // are set when a server is running, which is what makes the section take its cells from there.
    SalesChartsSection* make(std::shared_ptr<cloud::DocumentStore> documents = nullptr)
    {
        SalesChartsSection::Deps deps;
        deps.documents = documents;
        if (server)
            deps.functions = data::CallableClient(server->url(), cloud.auth());
        // Answers at once, in the same call, with whatever pickerAnswer holds at that time. A test
        // must set it before clicking the search button.
        deps.choisirProduit = [this](auto current, auto done) {
            pickerCurrent = current;
            done(pickerAnswer);
        };
        auto* section = new SalesChartsSection(QStringLiteral("t1"), std::move(deps));
        widget = section;
        section->resize(1200, 900);
        section->show();
        return section;
    }
    // ASSERT_TRUE leaves this helper and not the test: on a timeout the failure is recorded and
    // the caller goes on to its next line.
    static void computed(SalesChartsSection* s) { ASSERT_TRUE(test::waitUntil([&] { return !s->isComputing(); })); }
    // The list of years is waited for as well, because it is read apart from the year's operations
    // and may come later. The result is returned so that the caller can stop the test on a
    // timeout.
    bool settled(SalesChartsSection* s) const
    {
        return test::waitUntil([&] { return !s->isLoading() && !s->years().isEmpty() && !s->isComputing(); });
    }
    // A chart's animations belong to the items of its scene.
    static bool chartsStill(QWidget* w)
    {
        for (QChartView* view : w->findChildren<QChartView*>())
            for (QGraphicsItem* item : view->scene()->items())
                if (const QGraphicsObject* o = item->toGraphicsObject())
                    for (const QAbstractAnimation* a : o->findChildren<QAbstractAnimation*>())
                        if (a->state() == QAbstractAnimation::Running)
                            return false;
        return true;
    }
    // The pictures show the drawn charts, not a frame of their animation.
    static void shoot(QWidget* w, const QString& name)
    {
        // Left before the wait when no pictures are asked for, so ordinary runs do not spend time
        // on animations.
        if (qEnvironmentVariableIsEmpty("ZERYA_TEST_SHOTS"))
            return;
        // Only the pictures wait for the charts' animations to end.
        ASSERT_TRUE(test::waitUntil([w] { return chartsStill(w); }));
        for (QChartView* view : w->findChildren<QChartView*>())
            view->chart()->setAnimationOptions(QChart::NoAnimation);
        test::shootWidget(w, name);
    }
    // The ring's slices in sight, as (amount, label); the others, kept for
    // a later choice, have no angle and no label.
    static QList<QPair<double, QString>> ring(QWidget* w)
    {
        // Slices come back in the order of the series, which lets the result be compared item by
        // item with ringOf. Without a chart, or with an empty one, the list is empty.
        QList<QPair<double, QString>> out;
        auto* view = w->findChild<QChartView*>("scsPieChart");
        if (!view || view->chart()->series().isEmpty())
            return out;
        for (const QPieSlice* slice : static_cast<QPieSeries*>(view->chart()->series().first())->slices()) {
            if (slice->value() > 0)
                out.append({slice->value(), slice->isLabelVisible() ? slice->label() : QString()});
            else
                EXPECT_FALSE(slice->isLabelVisible());
        }
        return out;
    }
    // The ring as it should look for these figures: amounts from the pie, labels from
    // partsPourcent, paired by index. Comparing it with ring shows that the chart followed the
    // last computation.
    static QList<QPair<double, QString>> ringOf(const models::SalesFigures& figures)
    {
        QList<QPair<double, QString>> out;
        const QStringList parts = models::partsPourcent(figures.pie);
        for (int i = 0; i < figures.pie.size(); ++i)
            out.append({figures.pie.at(i).second, parts.at(i)});
        return out;
    }
    static QStringList texts(QWidget* w, const QString& name)
    {
        QStringList out;
        // Replaced cards linger, hidden, until they are deleted.
        const auto retired = [w](QWidget* l) {
            for (QWidget* p = l->parentWidget(); p && p != w; p = p->parentWidget())
                if (p->isHidden() && p->testAttribute(Qt::WA_WState_ExplicitShowHide))
                    return true;
            return false;
        };
        for (QLabel* l : w->findChildren<QLabel*>(name))
            if (!retired(l))
                out << l->text();
        return out;
    }

    test::CloudFixture cloud;
    // None: the section reads the year itself, as on a computer without the workspace's server.
    std::unique_ptr<server::EmbeddedServer> server;
    // Owned here until TearDown deletes it. A test that builds a second widget has to delete the
    // first and clear this pointer, since make overwrites it.
    QWidget* widget = nullptr;
    int year = 0;
    int month = 0;
    std::optional<models::ProduitFiltre> pickerCurrent;
    std::optional<models::ProduitFiltre> pickerAnswer;
};

} // namespace

TEST_F(SalesChartsSectionTest, LoadsTheYearAndDrawsBothCards)
{
    seed();
    SalesChartsSection* s = make();
    ASSERT_TRUE(settled(s));
    // The list runs without gaps from the current year down to that of the oldest operation, so
    // the year between is offered although it has no sale.
    EXPECT_EQ(s->years(), (QList<int>{year, year - 1, year - 2}));
    EXPECT_EQ(s->operations().size(), 2); // the demo and the older year left out
    EXPECT_EQ(s->branches().size(), 2);
    EXPECT_EQ(s->chartType(), models::ChartType::aire);
    ASSERT_TRUE(test::waitUntil([&] { return !s->figures().pie.isEmpty(); }));

    // USD is 3 x 10 + 5 x 4 from o1 and 1 250 from o2; CDF is 2 x 25 000. The demo's 999 is in
    // neither.
    EXPECT_EQ(texts(s, "scsTotalValeur"), (QStringList{"1 300", "50 000"})); // USD then CDF, first met
    EXPECT_EQ(texts(s, "scsLegendEntry").mid(0, 2), (QStringList{"CDF", "USD"}));
    // Category names from the categories, the fallback label of an unknown id.
    QStringList labels;
    for (const auto& e : s->figures().pie)
        labels << e.first;
    // Largest amount first: 50 000, 1 250, 30, 20. The amounts are ranked as plain numbers across
    // currencies. The fallback label keeps the last four characters of the unknown id.
    EXPECT_EQ(labels, (QStringList{"Sans catégorie", "Catégorie …d4e5", "Boissons", "Snacks"}));
    ASSERT_TRUE(s->findChild<QChartView*>("scsPieChart"));
    EXPECT_EQ(ring(s), ringOf(s->figures()));
    EXPECT_EQ(ring(s).size(), 4);
    EXPECT_FALSE(s->findChild<QLabel*>("scsTronque"));
    shoot(s, "sales_charts_all");

    // A branch and a currency narrow both cards.
    s->chooseBranch("Gombe");
    computed(s);
    // Gombe has o1 alone, 30 + 20 in USD, so the CDF total disappears.
    EXPECT_EQ(texts(s, "scsTotalValeur"), QStringList{"50"});
    s->chooseBranch({});
    computed(s);
    s->chooseCurrency("CDF");
    computed(s);
    EXPECT_EQ(texts(s, "scsTotalValeur"), QStringList{"50 000"});
    s->chooseCurrency({});
    computed(s);

    // The product field: chosen from the picker, then cleared by its button.
    pickerAnswer = models::ProduitFiltre{"p1", "Coca Cola"};
    s->findChild<QToolButton*>("scsProduitChercher")->click();
    computed(s);
    ASSERT_TRUE(s->productFilter());
    // The 30 USD match by product id. The 50 000 CDF come from " coca cola ", which has no id and
    // matches by name, whatever its case and outer spaces. Chips and the unlisted product drop
    // out, which leaves two categories.
    EXPECT_EQ(texts(s, "scsTotalValeur"), (QStringList{"30", "50 000"}));
    // Fewer categories, then all of them again: the ring follows.
    EXPECT_EQ(ring(s), ringOf(s->figures()));
    EXPECT_EQ(ring(s).size(), 2);
    EXPECT_EQ(texts(s, "scsProduitTexte"), QStringList{"Coca Cola"});
    s->chooseChartType(models::ChartType::barres);
    shoot(s, "sales_charts_product_bars");
    s->findChild<QToolButton*>("scsProduitEffacer")->click();
    computed(s);
    EXPECT_FALSE(s->productFilter());
    EXPECT_EQ(ring(s), ringOf(s->figures()));
    EXPECT_EQ(ring(s).size(), 4);
    // The first two legend entries are the currencies of the trend card; those of the ring follow,
    // each with its amount.
    EXPECT_EQ(texts(s, "scsLegendEntry").mid(2), (QStringList{"Sans catégorie — 50 000", "Catégorie …d4e5 — 1 250",
                                                              "Boissons — 30", "Snacks — 20"}));

    // Another month: nothing there, and the trend card stays.
    s->chooseMonth(month == 12 ? 11 : month + 1);
    // The month picked stays within the same year, December going back to November, so nothing is
    // reloaded. It empties the ring alone: the trend card covers the whole year and keeps both
    // totals.
    computed(s);
    EXPECT_TRUE(s->findChild<QLabel*>("scsPieVide"));
    EXPECT_EQ(texts(s, "scsTotalValeur").size(), 2);

    // Another year reloads: no sale there.
    s->chooseYear(year - 1);
    // chooseYear raises isLoading before it returns, so this wait cannot end on the state of the
    // previous year.
    ASSERT_TRUE(test::waitUntil([&] { return !s->isLoading() && !s->isComputing(); }));
    EXPECT_TRUE(s->operations().isEmpty());
    EXPECT_TRUE(s->findChild<QLabel*>("scsTrendVide"));
}

// With the workspace's server the section shows the same figures for each
// choice, and the year is not read on the device.
TEST_F(SalesChartsSectionTest, TheServersCellsShowTheSameFigures)
{
    seed();
    // The choices add up: the three results are for no filter, for Limete, and for Limete with the
    // product. Both ways of reading go through the same steps, so the lists can be compared whole.
    const auto each = [&](SalesChartsSection* s) {
        QList<models::SalesFigures> out;
        EXPECT_TRUE(settled(s));
        EXPECT_TRUE(test::waitUntil([&] { return !s->figures().pie.isEmpty(); }));
        out << s->figures();
        s->chooseBranch("Limete");
        computed(s);
        out << s->figures();
        s->chooseProduct(models::ProduitFiltre{"p1", "Coca Cola"});
        computed(s);
        out << s->figures();
        return out;
    };
    const QList<models::SalesFigures> device = each(make());
    EXPECT_EQ(qobject_cast<SalesChartsSection*>(widget)->operations().size(), 2);
    // The device section is gone before the server starts, and the next make sees the server and
    // gives the new section its functions.
    delete std::exchange(widget, nullptr);
    server = server::EmbeddedServer::start(cloud.backend, server::ServerOptions{});
    SalesChartsSection* s = make();
    EXPECT_TRUE(each(s) == device);
    // Equal figures alone would not tell which way was taken. No operations and some cells show
    // that the server did the summing.
    EXPECT_TRUE(s->operations().isEmpty());
    EXPECT_FALSE(s->cellules().isEmpty());
}

// The cards stay while another year loads, until the load has run for a
// moment: then its ring takes their place, until the year has come.
TEST_F(SalesChartsSectionTest, ALoadThatTakesAWhileShowsItsRing)
{
    seed();
    // The order of these declarations matters: on leaving the test the guard releases the
    // semaphore first, then the server ends, and the semaphore it waits on is destroyed last.
    QSemaphore answer;
    test::FakeFunctionsServer slow;
    // A test that stops early does not leave the server waiting.
    const auto letGo = qScopeGuard([&answer] { answer.release(8); });
    // The handler blocks in acquire, so it has to run off the test's thread, whose event loop must
    // keep turning for the ring to appear.
    slow.on("ventesGraphiques", [&answer](const test::FakeFunctionsServer::Request& r) {
        const QVariantMap args = r.data.toMap();
        // The current year at once, the other once the test lets it go.
        if (QDateTime::fromMSecsSinceEpoch(args.value("debut").toLongLong()).date().year() != QDate::currentDate().year())
            answer.acquire();
        return test::FakeFunctionsServer::Reply::ok(
            QVariantMap{{"textes", QVariantList{"Gombe", "USD", "p1", "", "c1"}},
                        {"cellules", QVariantList{1, 0, 1, 2, 3, 4, 700}}});
    });
    // Built by hand because make takes its functions from the embedded server, while this section
    // must talk to the slow one.
    SalesChartsSection::Deps deps;
    deps.documents = cloud.documents();
    deps.functions = data::CallableClient(slow.url(), nullptr);
    auto* s = new SalesChartsSection(QStringLiteral("t1"), std::move(deps));
    widget = s;
    s->resize(1200, 900);
    s->show();
    ASSERT_TRUE(settled(s));
    auto* stack = s->findChild<QStackedLayout*>();
    ASSERT_TRUE(stack);
    // Page 1 of the stack holds the cards and page 0 the loading ring.
    EXPECT_EQ(stack->currentIndex(), 1);
    EXPECT_EQ(s->cellules().size(), 1);

    s->chooseYear(year - 1);
    EXPECT_TRUE(s->isLoading());
    EXPECT_EQ(stack->currentIndex(), 1); // the cards, not yet the ring
    // The request is still held by the semaphore, so the ring cannot be missed by an answer that
    // comes too soon. One release then lets the held request go.
    EXPECT_TRUE(test::waitUntil([&] { return stack->currentIndex() == 0; }));
    answer.release();
    EXPECT_TRUE(test::waitUntil([&] { return !s->isLoading() && !s->isComputing() && stack->currentIndex() == 1; }));
    EXPECT_EQ(s->selectedYear(), year - 1);
}

TEST_F(SalesChartsSectionTest, AFailedLoadLeavesTheEmptyCards)
{
    // The sales are there, so the empty cards below come from the refused reads and not from an
    // empty workspace.
    seed();
    SalesChartsSection* s = make(std::make_shared<ScsFailingStore>(cloud.documents()));
    ASSERT_TRUE(test::waitUntil([&] { return !s->isLoading() && !s->isComputing(); }));
    EXPECT_TRUE(s->operations().isEmpty());
    EXPECT_TRUE(s->findChild<QLabel*>("scsTrendVide"));
    EXPECT_TRUE(s->findChild<QLabel*>("scsPieVide"));
    // The years read failed too: only the current year.
    ASSERT_TRUE(test::waitUntil([&] { return !s->years().isEmpty(); }));
    EXPECT_EQ(s->years(), QList<int>{year});
}

TEST_F(SalesChartsSectionTest, AYearOverSeveralPagesIsReadWhole)
{
    // One sale of 1 USD a document, past two pages of reads, a demo in every
    // seven left out; written in another order than their times.
    const int count = 2 * data::OperationRepository::kPeriodPage + 1;
    // With one document more than two full pages, the reading has to go on to a third page.
    const QDateTime at(QDate(year, 1, 15), QTime(12, 0));
    int demos = 0;
    // The documents are committed in batches of at most kMaxBatchWrites; the inner bound cuts the
    // last batch at count.
    for (int first = 0; first < count; first += cloud::kMaxBatchWrites) {
        QList<cloud::Write> writes;
        for (int i = first; i < std::min(first + cloud::kMaxBatchWrites, count); ++i) {
            // Documents 3, 10, 17 and so on are demos, spread over the pages, so leaving them out
            // must not end the reading early or shift the next page.
            const bool demo = i % 7 == 3;
            demos += demo ? 1 : 0;
            // Multiplying by 37 modulo count shuffles the seconds. They stay distinct as long as
            // 37 does not divide count, and the strict comparison of times below relies on that.
            writes << cloud::Write{cloud::WriteKind::Set, QStringLiteral("tenants/t1/operations/op%1").arg(i),
                                   scsOp(demo ? "demo" : "sale", "Gombe", at.addSecs((i * 37) % count),
                                         {scsLine("USD", 1, 1, "", "x", "")})};
        }
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
    }
    SalesChartsSection* s = make();
    ASSERT_TRUE(test::waitUntil([&] { return !s->isLoading() && !s->isComputing(); }));
    ASSERT_EQ(s->operations().size(), count - demos);
    // Oldest first, every sale once.
    QSet<QString> ids;
    for (qsizetype i = 0; i < s->operations().size(); ++i) {
        const models::FieldOperation& op = s->operations().at(i);
        EXPECT_NE(op.kind, models::OperationKind::demo);
        if (i > 0) {
            EXPECT_LT(s->operations().at(i - 1).createdAt, op.createdAt) << i;
        }
        // The set would end up smaller than the list if a document at the border of two pages were
        // read twice.
        ids.insert(op.id);
    }
    EXPECT_EQ(ids.size(), count - demos);
    // At 1 USD a sale the total equals the number of sales, so a skipped or doubled one would show
    // here too.
    EXPECT_EQ(texts(s, "scsTotalValeur"), QStringList{models::montantTexte(count - demos)});
    EXPECT_EQ(s->findChild<QLabel*>("scsTronque"), nullptr);
}

TEST_F(SalesChartsSectionTest, TrendScreenWithoutWorkspace)
{
    SalesTrendScreen::Deps deps;
    // A default user belongs to no tenant: the screen shows its message and builds neither the
    // list nor a section.
    deps.user = models::AppUser();
    auto* screen = new SalesTrendScreen(std::move(deps));
    widget = screen;
    screen->show();
    auto* message = screen->findChild<QLabel*>("salesTrendSansEntreprise");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), QStringLiteral("Entreprise inconnue."));
    EXPECT_FALSE(screen->findChild<QScrollArea*>("salesTrendList"));
    EXPECT_FALSE(screen->section());
}

TEST_F(SalesChartsSectionTest, TrendScreenRefreshStartsAFreshSection)
{
    seed();
    // A few more months, so that the picture shows lines.
    for (const int m : {2, 5, 8, 10})
        poser(QStringLiteral("operations/m%1").arg(m),
              scsOp("sale", "Limete", QDateTime(QDate(year, m, 3), QTime(12, 0)),
                    {scsLine("USD", 150.0 * m, 1, "p2", "Chips", "c2"), scsLine("CDF", 9000.0 * (12 - m), 1, "", "", "")}));
    // Starts at the present time, so the year the screen opens on matches the seeded one, and then
    // moves when the test advances it. That lets the refresh delay be checked to the millisecond.
    VirtualClock clock(QDateTime::currentDateTimeUtc());
    ScopedClock scoped(clock);
    SalesTrendScreen::Deps deps;
    models::AppUser user;
    user.tenantId = QStringLiteral("t1");
    deps.user = user;
    deps.showBack = true;
    auto* screen = new SalesTrendScreen(std::move(deps));
    widget = screen;
    screen->resize(1400, 900);
    screen->show();
    SalesChartsSection* first = screen->section();
    ASSERT_TRUE(first && settled(first));
    shoot(screen, "sales_trend_screen");

    // Choices away from the defaults, so that the empty filters and current year found after the
    // refresh prove that a new section was built and not the old one reloaded.
    first->chooseBranch("Gombe");
    first->chooseCurrency("USD");
    first->chooseYear(year - 1);
    ASSERT_TRUE(test::waitUntil([&] { return !first->isLoading(); }));

    screen->rafraichir();
    EXPECT_EQ(screen->refreshCounter(), 1);
    EXPECT_TRUE(screen->refreshing());
    // The new section is in place as soon as rafraichir returns. From here first serves as an
    // address to compare with and is no longer used as an object.
    SalesChartsSection* second = screen->section();
    ASSERT_NE(second, first);
    EXPECT_EQ(second->selectedYear(), year);
    EXPECT_TRUE(second->selectedBranch().isEmpty());
    EXPECT_TRUE(second->selectedCurrency().isEmpty());
    EXPECT_FALSE(second->productFilter());
    EXPECT_EQ(second->chartType(), models::ChartType::aire);

    // One millisecond short of the delay the refresh must still be on; the next one ends it.
    clock.advance(SalesTrendScreen::kRefreshMs - 1);
    test::drainEvents();
    EXPECT_TRUE(screen->refreshing());
    clock.advance(1);
    ASSERT_TRUE(test::waitUntil([&] { return !screen->refreshing(); }));
    ASSERT_TRUE(settled(second));
    // Four monthly sales plus o1 and o2; the demo and the older sale are left out.
    EXPECT_EQ(second->operations().size(), 6);
}
