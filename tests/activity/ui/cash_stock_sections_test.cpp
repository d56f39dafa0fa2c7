/*
 * Drives the cash, stock and collections sections as real widgets and checks the texts and states
 * they show. Entries are written straight to the fixture's documents, while the cash and stock
 * sections read through a store that can hold queries back. A virtual clock makes deadlines exact:
 * a test starts a load, waits until its query is held, then advances the time. Page and sheet
 * openers are replaced to record what a button asks for. Two plain tests check the calculations
 * behind the cash cards and the stock table without widgets.
 */
#include "activity/ui/cash_section.h"
#include "activity/ui/collections_section.h"
#include "activity/ui/painted_rows.h"
#include "activity/ui/stock_section.h"

#include "base/clock.h"
#include "base/completion.h"
#include "base/stream.h"
#include "cash/data/cash_repository.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "session/section_registry.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/forwarding_store.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/app_nav_menu.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

using namespace zerya;
using test::await;
using test::drainEvents;
using test::waitUntil;

namespace {

// 14:00 local on a weekday: today's entries are dated this morning.
const QDateTime kCsNow(QDate(2026, 3, 5), QTime(14, 0));

// Holds every query while `holding`, until released; a held read is one
// slow enough for the deadline or overtaken by a later load.
class CsHoldingStore final : public test::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;
    bool holding = false;
    // One gate per held query, in order of arrival. A test waits for this to be non-empty to know
    // that a load has really reached the store.
    std::vector<std::shared_ptr<Completion>> gates;
    bool silentWatches = false; // live queries that never give a first value
    // Shared by the silent live queries; a test can add a value later to let an abandoned listener
    // end.
    StreamController<cloud::QuerySnapshot> silence;

    Stream<cloud::QuerySnapshot> watchQuery(cloud::QuerySpec query, bool meta) override
    {
        if (silentWatches)
            return silence.stream();
        return ForwardingStore::watchQuery(std::move(query), meta);
    }

    QCoro::Task<cloud::QuerySnapshot> runQuery(cloud::QuerySpec query, cloud::Source source) override
    {
        if (holding) {
            // The coroutine keeps its own reference to the gate, so a test may take the list away
            // and finish the gates later.
            auto gate = std::make_shared<Completion>();
            gates.push_back(gate);
            co_await Completion::wait(gate);
        }
        // The real query is issued after the gate opens, not before the wait.
        QCoro::Task<cloud::QuerySnapshot> read = ForwardingStore::runQuery(std::move(query), source);
        co_return co_await std::move(read);
    }
    void release()
    {
        // Cleared before any gate finishes, so that a query started by a resumed load passes
        // straight through.
        holding = false;
        // The list is emptied before the loop: finishing a gate may resume code that adds to
        // gates, which would upset an iteration over it.
        for (const auto& g : std::exchange(gates, {}))
            g->finish();
    }
};

// The labels' texts, then what the painted tables draw.
QStringList csTexts(const QWidget* root)
{
    // Hidden labels are included, so a text found here is not proof that the user sees it; csShows
    // checks that.
    QStringList out;
    for (const QLabel* l : root->findChildren<QLabel*>())
        if (!l->text().isEmpty())
            out << l->text();
    // Painted rows have no label of their own, so their texts are read from the model's role, on
    // column 0.
    for (const QAbstractItemView* view : root->findChildren<QAbstractItemView*>()) {
        const QAbstractItemModel* model = view->model();
        for (int r = 0; r < model->rowCount(); ++r)
            for (const QString& text : model->index(r, 0).data(ui::paintedTextsRole).toStringList())
                if (!text.isEmpty())
                    out << text;
    }
    return out;
}

// Takes one field, chosen by member pointer, from the lines of one kind, in the order displayed.
QStringList csStock(const QList<ui::StockLine>& lines, ui::StockLine::Kind kind, QString ui::StockLine::*field)
{
    QStringList out;
    for (const ui::StockLine& l : lines)
        if (l.kind == kind)
            out << l.*field;
    return out;
}

bool csHas(const QWidget* root, const QString& text)
{
    return csTexts(root).contains(text);
}

// A label in sight with this text: the cash section keeps its states'
// widgets and hides those it does not show.
bool csShows(const QWidget* root, const QString& text)
{
    // isVisibleTo asks whether the label would show if root did, so a label inside a hidden parent
    // does not count.
    for (const QLabel* l : root->findChildren<QLabel*>())
        if (l->text() == text && l->isVisibleTo(root))
            return true;
    return false;
}

qsizetype csShown(const QWidget* root, const QString& name)
{
    // Counts the widgets in sight; findChildren alone would also count those kept hidden for later
    // use.
    qsizetype n = 0;
    for (const QWidget* w : root->findChildren<QWidget*>(name))
        n += w->isVisibleTo(root) ? 1 : 0;
    return n;
}

// In the expected figures, mode 1 goes to the first part of a balance, the "espèces", and modes 2
// and 3 to the second.
models::CashEntry csEntry(double in, const QString& deviseIn, double out, const QString& deviseOut, int mode = 1)
{
    models::CashEntry e;
    e.amountIn = in;
    e.deviseIn = deviseIn;
    e.amountOut = out;
    e.deviseOut = deviseOut;
    e.mode = mode;
    return e;
}

// A column of the width the shots take, as the screen's list would be.
struct CsColumn {
    // Declared before the layout, whose initializer takes its address.
    QWidget window;
    QVBoxLayout* lay = new QVBoxLayout(&window);
    explicit CsColumn(QWidget* section)
    {
        // The layout gives the section to the window as its child, so the section is destroyed
        // with the column and must not be used after it.
        lay->addWidget(section);
        // The stretch takes the spare height, leaving the section at its own height at the top.
        lay->addStretch(1);
        window.resize(1400, 900);
        window.show();
    }
};

// Signs in, installs the app-wide cloud and replaces the page opener before each test, then undoes
// this in reverse. Tests create sections with a bare new and hand them to a CsColumn, which owns
// them.
class CashStockSectionsTest : public ::testing::Test {
protected:
    CashStockSectionsTest()
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
        // Records the request and opens no page. The lambda holds this fixture, so it must not
        // outlive it.
        ui::setPageOpener([this](const QString& name, const ui::ScreenArgs& args, QWidget*) -> QWidget* {
            opened << name;
            openedParams = args.params;
            return nullptr;
        });
    }
    ~CashStockSectionsTest() override
    {
        // Loads still held are let go and drained here, while the store, the clock and the
        // documents they use still exist as members.
        store->release();
        drainEvents();
        ui::setPageOpener({});
        cloud::resetCloudApp();
    }

    // Writes around the holding store and waits for the end, so data can be added while reads are
    // held.
    void put(const QString& path, const QVariantMap& data)
    {
        await(cloud.documents()->doc(QStringLiteral("tenants/t1/") + path).set(data));
    }
    // The kind follows from the amount: an income above zero gives "entree", anything else
    // "depense". The time is stored in UTC, as the clock gives it.
    void cash(const QString& id, const QString& city, double in, const QString& deviseIn, double out,
              const QString& deviseOut, int mode, const QDateTime& at)
    {
        put(QStringLiteral("cashEntries/") + id, {{"kind", in > 0 ? "entree" : "depense"},
                                                  {"city", city},
                                                  {"amountIn", in},
                                                  {"deviseIn", deviseIn},
                                                  {"amountOut", out},
                                                  {"deviseOut", deviseOut},
                                                  {"mode", mode},
                                                  {"byUid", "me"},
                                                  {"at", at.toUTC()}});
    }
    // Stock is allowed as soon as a branch is given, so one argument sets up both.
    ui::ActivityIdentity identity(QStringList cities = {}, QString cityId = {})
    {
        ui::ActivityIdentity id;
        id.tenantId = QStringLiteral("t1");
        id.uid = QStringLiteral("me");
        id.displayName = QStringLiteral("Awa");
        id.cashCities = cities;
        id.cityId = cityId;
        id.stockAllowed = !cityId.isEmpty();
        return id;
    }
    ui::CashSection* cashSection(QStringList cities, std::optional<data::CashReadLimits> limits = {})
    {
        ui::CashSection::Deps deps;
        // Without this the section would not read through the store that the tests hold back.
        deps.documents = store;
        auto* section = new ui::CashSection(identity(std::move(cities)), {}, nullptr, deps);
        if (limits)
            section->setReadLimits(*limits);
        return section;
    }

    test::CloudFixture cloud;
    // Member order matters: the scoped clock takes this one, and the store below is built on the
    // documents of the cloud above. Destruction runs the other way.
    VirtualClock clock{kCsNow.toUTC()};
    ScopedClock scoped{clock};
    std::shared_ptr<CsHoldingStore> store = std::make_shared<CsHoldingStore>(cloud.documents());
    QStringList opened;
    QVariantMap openedParams;
};

} // namespace

TEST(CashCardFigures, BalancePerPartAndCurrency)
{
    using models::CashBalance;
    // USD goes in before EUR, while the expected cards are sorted by code, whatever the order of
    // insertion.
    models::CashBalances opening;
    opening.insert(QStringLiteral("USD"), CashBalance{100, 20});
    opening.insert(QStringLiteral("EUR"), CashBalance{5, 0});
    struct Case {
        const char* name;
        models::CashBalances opening;
        QList<models::CashEntry> entries;
        QList<ui::CashCardFigures> expected;
    };
    // Each expected card is the code, the balance, the day's income and the day's expenses, each
    // split into its two parts. In the fourth case USD opens at 100 and 20: the first part becomes
    // 100 + 12.5 - 60 = 52.5 and the second stays 20. EUR has no flow but keeps its card because
    // it has an opening.
    const QList<Case> cases = {
        {"nothing", {}, {}, {}},
        {"opening only: no flow today",
         opening,
         {},
         {{"EUR", {5, 0}, {}, {}}, {"USD", {100, 20}, {}, {}}}},
        {"flows only: the balance is today's flows",
         {},
         {csEntry(1500, "CDF", 0, ""), csEntry(500, "CDF", 0, "", 2), csEntry(0, "", 40, "CDF", 2)},
         {{"CDF", {1500, 460}, {1500, 500}, {0, 40}}}},
        {"opening + income - expenses, parts apart, sorted by code",
         opening,
         {csEntry(12.5, "USD", 0, ""), csEntry(0, "", 60, "USD"), csEntry(10, "AOA", 0, "", 3)},
         {{"AOA", {0, 10}, {0, 10}, {}}, {"EUR", {5, 0}, {}, {}}, {"USD", {52.5, 20}, {12.5, 0}, {60, 0}}}},
        {"zero, negative and blank currencies change nothing; codes trimmed",
         {},
         {csEntry(0, "USD", 0, "USD"), csEntry(-5, "USD", -3, "USD"), csEntry(7, "  ", 7, ""),
          csEntry(9, " USD ", 0, "")},
         {{"USD", {9, 0}, {9, 0}, {}}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::cashCardFigures(c.opening, c.entries), c.expected) << c.name;
}

TEST_F(CashStockSectionsTest, CashCardsChipsAndTheDayOfTheSelectedBranch)
{
    const QDateTime morning(kCsNow.date(), QTime(9, 0));
    cash("a1", "Kin", 1500, "USD", 0, "", 1, morning);
    cash("a2", "Kin", 500, "USD", 0, "", 2, morning.addSecs(60));
    cash("a3", "Kin", 0, "", 2540, "USD", 1, morning.addSecs(120));
    cash("a4", "Kin", 12.5, "CDF", 0, "", 1, morning.addSecs(180));
    // Dated the day before, so it enters the opening balance. The USD balance is then 100 + 1500 +
    // 500 - 2540 = -440, and the day's own result 2000 - 2540 = -540.
    cash("old", "Kin", 100, "USD", 0, "", 1, morning.addDays(-1));
    cash("g1", "Goma", 7, "EUR", 0, "", 1, morning);

    auto* section = cashSection({"Kin", "Goma"});
    CsColumn column(section);
    // Puts the section in its loading state ahead of the load itself, which charger() then runs.
    section->debutRechargement();
    EXPECT_TRUE(section->enChargement());
    await(section->charger());
    ASSERT_FALSE(section->echec());
    EXPECT_TRUE(csShows(section, "Caisse — Kin"));
    EXPECT_TRUE(csShows(section, "Situation du 05/03/2026"));
    // Yesterday's 100 is in the drawer, not in today's flows.
    EXPECT_TRUE(csShows(section, "-440 USD"));
    EXPECT_TRUE(csShows(section, "-540 USD")) << csTexts(section).join('|').toStdString();
    // The total covers both modes, 1500 + 500; the part in brackets is mode 1 alone.
    EXPECT_TRUE(csShows(section, "+2 000 (dont 1 500 espèces)"));
    EXPECT_TRUE(csShows(section, "-2 540 (dont 2 540 espèces)"));
    EXPECT_TRUE(csShows(section, "12,50 CDF"));
    EXPECT_EQ(section->findChildren<QPushButton*>("cashChip").size(), 2);
    test::shootWidget(&column.window, "activity-cash");

    // Another chip switches the whole section.
    section->choisirSuccursale("Goma");
    // Choosing a branch starts its own load, so the test waits both for the end of loading and for
    // a figure that only Goma has.
    ASSERT_TRUE(waitUntil([&] { return !section->enChargement() && csShows(section, "7 EUR"); }));
    EXPECT_TRUE(csShows(section, "Caisse — Goma"));
    EXPECT_FALSE(csShows(section, "12,50 CDF"));

    // The cash book by name for the branch, then a reload.
    section->findChild<QPushButton*>("cashHistory")->click();
    ASSERT_TRUE(waitUntil([&] { return opened.contains("CashScreen"); }));
    EXPECT_EQ(openedParams.value("city"), "Goma");
}

TEST_F(CashStockSectionsTest, CashSheetsByNameAndAReloadWhenOneWrote)
{
    // With a single branch there is nothing to choose between, hence no chip below.
    auto* section = cashSection({"Kin"});
    CsColumn column(section);
    await(section->charger());
    EXPECT_TRUE(csShows(section, "Aucun mouvement de caisse. Les ventes y entrent dès leur enregistrement."));
    EXPECT_TRUE(section->findChildren<QPushButton*>("cashChip").isEmpty());
    test::shootWidget(&column.window, "activity-cash-empty");

    QVariantMap asked;
    // Stands in for the income sheet: it notes its arguments, writes an entry as a real one would,
    // and answers true. The section must then reload by itself for the 30 to appear.
    ui::registerSheet(QStringLiteral("CashIncomeSheet"),
                      ui::SheetOpener([&](QWidget*, const ui::ScreenArgs& args) -> QCoro::Task<QVariant> {
                          asked = args.params;
                          cash("s1", "Kin", 30, "USD", 0, "", 1, QDateTime(kCsNow.date(), QTime(10, 0)));
                          co_return QVariant(true);
                      }));
    section->findChild<QPushButton*>("cashIncome")->click();
    // EXPECT and not ASSERT: the test must go on to the last line even when the figure never
    // comes.
    EXPECT_TRUE(waitUntil([&] { return csShows(section, "+30 (dont 30 espèces)"); }));
    EXPECT_EQ(asked.value("city"), "Kin");
    EXPECT_EQ(asked.value("uid"), "me");
    EXPECT_EQ(asked.value("name"), "Awa");
    // The registry outlives the test, and the opener refers to the local variable asked and to the
    // fixture, so an empty opener takes its place.
    ui::registerSheet(QStringLiteral("CashIncomeSheet"), ui::SheetOpener());
}

TEST_F(CashStockSectionsTest, CashLoadsBoundedStaleDroppedAndCapsTold)
{
    cash("k1", "Kin", 5, "USD", 0, "", 1, QDateTime(kCsNow.date(), QTime(9, 0)));
    cash("g1", "Goma", 7, "EUR", 0, "", 1, QDateTime(kCsNow.date(), QTime(9, 0)));
    auto* section = cashSection({"Kin", "Goma"});
    CsColumn column(section);

    // Slower than 20 s: the error line, and nothing else.
    store->holding = true;
    bool ended = false;
    // The task is kept in a variable while the test moves the clock; ended turns true when the
    // load finishes.
    QCoro::Task<void> slow = test::awaitToTheEnd(section->charger(), &ended);
    // The clock must not move before the query is held, otherwise the load might not yet be
    // waiting when its time runs out.
    ASSERT_TRUE(waitUntil([&] { return !store->gates.empty(); }));
    // One millisecond short of the limit the section still loads; the next millisecond makes 20
    // 000 and fails it.
    clock.advance(19999);
    drainEvents();
    EXPECT_TRUE(section->enChargement());
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_TRUE(section->echec());
    EXPECT_TRUE(csShows(section, "Caisse illisible — tirez l'écran vers le bas pour réessayer."));
    EXPECT_EQ(csShown(section, "cashIncome"), 0);
    EXPECT_EQ(csShown(section, "cashCard"), 0);
    EXPECT_EQ(csShown(section, "activitySectionLoader"), 0);
    // The held queries answer after the failure was shown; they are drained now so that they do
    // not mix with the next load.
    store->release();
    drainEvents();

    // Kin's load is overtaken by Goma's: when it ends, Goma's figures stay.
    store->holding = true;
    ended = false;
    QCoro::Task<void> stale = test::awaitToTheEnd(section->charger(), &ended);
    ASSERT_TRUE(waitUntil([&] { return !store->gates.empty(); }));
    // Kin's gates are taken out of the store and kept here, so that they can be finished after
    // Goma's load and not before.
    std::vector<std::shared_ptr<Completion>> kin = std::exchange(store->gates, {});
    // Goma's queries must pass at once; only those of Kin stay held.
    store->holding = false;
    section->choisirSuccursale("Goma");
    ASSERT_TRUE(waitUntil([&] { return !section->enChargement(); }));
    EXPECT_TRUE(csShows(section, "7 EUR"));
    for (const auto& g : kin)
        g->finish();
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    drainEvents();
    // The late answer must change nothing: not the figures, nor the loading state, nor the error.
    EXPECT_TRUE(csShows(section, "7 EUR"));
    EXPECT_FALSE(csShows(section, "5 USD"));
    EXPECT_FALSE(section->enChargement());
    EXPECT_FALSE(section->echec());

    // A day read stopped at its cap says so under the figures.
    EXPECT_FALSE(section->tronque());
    // The limits are set before the first load. Eleven entries of the day against a readCap of 10
    // leave one unread.
    auto* capped = cashSection({"Kin"}, data::CashReadLimits{.live = 5, .openingPage = 50, .readCap = 10});
    CsColumn column2(capped);
    // The number is padded to two digits, c00 to c10, and also serves as the minute, so ids and
    // times run in the same order.
    for (int i = 0; i < 11; ++i)
        cash(QStringLiteral("c%1").arg(i, 2, 10, QChar('0')), "Kin", 1, "USD", 0, "", 1,
             QDateTime(kCsNow.date(), QTime(10, i)));
    await(capped->charger());
    EXPECT_TRUE(capped->tronque());
    EXPECT_TRUE(csShows(capped, "Caisse trop chargée : ces chiffres ne portent que sur les premières écritures lues."));
}

// A reload keeps the cards of the same currencies and changes their
// figures; while it runs only the spinner shows, and a day with other
// currencies, or none, shows its own cards or the empty message alone.
TEST_F(CashStockSectionsTest, AReloadChangesTheCardsInPlaceAndEachStateShowsAlone)
{
    const QDateTime morning(kCsNow.date(), QTime(9, 0));
    cash("u1", "Kin", 100, "USD", 0, "", 1, morning);
    cash("c1", "Kin", 50, "CDF", 0, "", 1, morning);
    auto* section = cashSection({"Kin", "Goma", "Lubumbashi"});
    CsColumn column(section);
    await(section->charger());
    ASSERT_EQ(csShown(section, "cashCard"), 2);
    // The widgets themselves are remembered, to be compared by address after the reload.
    const QList<QWidget*> before = section->findChildren<QWidget*>("cashCard");
    EXPECT_TRUE(csShows(section, "+100 (dont 100 espèces)"));

    // Mode 2, so the income rises to 130 while its "espèces" part stays at 100.
    cash("u2", "Kin", 30, "USD", 0, "", 2, morning.addSecs(60));
    store->holding = true;
    bool ended = false;
    QCoro::Task<void> reload = test::awaitToTheEnd(section->charger(), &ended);
    ASSERT_TRUE(waitUntil([&] { return !store->gates.empty(); }));
    // During the reload the old cards still exist but are hidden, with the income button, so that
    // no outdated figure is read as current.
    EXPECT_EQ(csShown(section, "activitySectionLoader"), 1);
    EXPECT_EQ(csShown(section, "cashCard"), 0);
    EXPECT_EQ(csShown(section, "cashIncome"), 0);
    store->release();
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    // Same addresses in the same order, and no extra card, hidden or not: the reload filled the
    // existing cards.
    EXPECT_EQ(section->findChildren<QWidget*>("cashCard"), before);
    EXPECT_EQ(csShown(section, "cashCard"), 2);
    EXPECT_EQ(csShown(section, "activitySectionLoader"), 0);
    EXPECT_EQ(csShown(section, "cashIncome"), 1);
    EXPECT_TRUE(csShows(section, "+130 (dont 100 espèces)"));
    EXPECT_FALSE(csShows(section, "+100 (dont 100 espèces)"));
    EXPECT_TRUE(csShows(section, "130 USD"));
    EXPECT_TRUE(csShows(section, "50 CDF"));

    // Three currencies in Goma, none in Lubumbashi.
    cash("g1", "Goma", 7, "EUR", 0, "", 1, morning);
    cash("g2", "Goma", 8, "USD", 0, "", 1, morning);
    cash("g3", "Goma", 9, "CDF", 0, "", 1, morning);
    section->choisirSuccursale("Goma");
    // Goma's own currency is awaited, since the end of loading alone would not tell whose figures
    // are shown.
    ASSERT_TRUE(waitUntil([&] { return !section->enChargement() && csShows(section, "7 EUR"); }));
    EXPECT_EQ(csShown(section, "cashCard"), 3);
    EXPECT_TRUE(csShows(section, "8 USD"));
    EXPECT_FALSE(csShows(section, "130 USD"));
    EXPECT_EQ(csShown(section, "cashEmpty"), 0);
    section->choisirSuccursale("Lubumbashi");
    ASSERT_TRUE(waitUntil([&] { return !section->enChargement(); }));
    EXPECT_EQ(csShown(section, "cashCard"), 0);
    EXPECT_TRUE(csShows(section, "Aucun mouvement de caisse. Les ventes y entrent dès leur enregistrement."));
    // An empty day still offers the income button; only the error and loading states hide it.
    EXPECT_EQ(csShown(section, "cashIncome"), 1);
    test::shootWidget(&column.window, "activity-cash-reloaded-empty");
}

TEST(StockAllocationsTotals, SignsAgentsAndNames)
{
    const auto row = [](QString uid, QString name, QString product, double qte) {
        models::AgentStock a;
        a.uid = uid;
        a.userName = name;
        a.productId = product;
        a.qte = qte;
        return a;
    };
    // The rows mix a zero, a negative quantity, a blank name, and one agent met twice under two
    // spellings.
    const ui::StockAllocations got = ui::stockAllocations({
        row("u1", "Awa", "p1", 3),
        row("u2", "Ben", "p1", 0),
        row("u3", "Célia", "p1", -1),
        row("u4", "  ", "p2", 2.5),
        row("u1", " Awa ", "p2", 1),
        row("u1", "Awa", "p2", 2),
    });
    // The product's total takes the negative row into account: 3 + 0 - 1 = 2.
    EXPECT_EQ(got.parProduit.value("p1"), 2);
    // The agents' list keeps quantities above zero only, so it can add up to more than the
    // product's total.
    EXPECT_EQ(got.parAgent.value("p1").keys(), QStringList{"Awa"});
    EXPECT_EQ(got.parAgent.value("p1").value("Awa"), 3);
    // 2.5 + 1 + 2, whoever holds them.
    EXPECT_EQ(got.parProduit.value("p2"), 5.5);
    // The uid for a blank name; one line per agent, in the order met.
    EXPECT_EQ(got.parAgent.value("p2").keys(), (QStringList{"u4", "Awa"}));
    // " Awa " and "Awa" make one line once trimmed: 1 + 2.
    EXPECT_EQ(got.parAgent.value("p2").value("Awa"), 3);
}

TEST_F(CashStockSectionsTest, StockTableByProductWithAgentsLinesAndTheAgentsScreen)
{
    // The document id joins branch and product, so each product has one level in a branch.
    const auto level = [&](QString product, QString name, double qte) {
        put("stockLevels/kin_" + product,
            {{"cityId", "kin"}, {"productId", product}, {"productName", name}, {"qte", qte}});
    };
    const auto share = [&](QString uid, QString name, QString product, double qte) {
        put("stockAgents/kin_" + uid + "_" + product,
            {{"cityId", "kin"}, {"uid", uid}, {"userName", name}, {"productId", product}, {"qte", qte}});
    };
    level("p1", "riz", 10);
    level("p2", "Huile", 2.5);
    level("p3", "", 4);
    // The table shows what is left after the agents' shares: 10 - 3 = 7 for p1, and 2.5 - 4 = -1.5
    // for p2, which must stay negative rather than stop at zero. The zero share of u2 gives no
    // agent line.
    share("u1", "Awa", "p1", 3);
    share("u2", "", "p1", 0);
    share("u3", "Ben", "p2", 4);
    // Same product in another branch: were it read too, "riz" would appear twice or with another
    // quantity.
    put("stockLevels/goma_p1", {{"cityId", "goma"}, {"productId", "p1"}, {"productName", "riz"}, {"qte", 99}});

    ui::StockSection::Deps deps;
    deps.documents = store;
    auto* section = new ui::StockSection(identity({}, "kin"), {}, nullptr, deps);
    CsColumn column(section);
    // The section counts as loading from its construction, before charger() is called.
    EXPECT_TRUE(section->enChargement());
    await(section->charger());
    ASSERT_FALSE(section->echec());
    // Nameless first, then upper case before lower case.
    using Kind = ui::StockLine::Kind;
    const QList<ui::StockLine> lines = section->lignesAffichees();
    // The product without a name shows its id, p3, but is sorted by its empty name.
    EXPECT_EQ(csStock(lines, Kind::level, &ui::StockLine::name), (QStringList{"p3", "Huile", "riz"}));
    EXPECT_TRUE(csHas(section, "2,50"));
    EXPECT_TRUE(csHas(section, "-1,50")); // agents hold more than the level shows
    // Agents come under their product, so Ben, who holds Huile, precedes Awa, who holds riz,
    // whatever their own names.
    EXPECT_EQ(csStock(lines, Kind::agent, &ui::StockLine::name), (QStringList{"Ben", "Awa"}));
    // On an agent's line the depot field carries the quantity that agent holds.
    EXPECT_EQ(csStock(lines, Kind::agent, &ui::StockLine::depot), (QStringList{"4", "3"}));
    // The table is as tall as its lines: none cut, no scrolling of its own.
    auto* rows = section->findChild<QListView*>("stockRows");
    ASSERT_NE(rows, nullptr);
    const QModelIndex last = rows->model()->index(int(lines.size()) - 1, 0);
    // QRect's bottom is its last pixel inside, hence the + 1 to compare it with a height. The
    // layout settles over several events, so the test waits for it.
    EXPECT_TRUE(waitUntil([&] { return rows->visualRect(last).bottom() + 1 == rows->height(); }));
    test::shootWidget(&column.window, "activity-stock");

    section->findChild<QPushButton*>("stockByAgent")->click();
    ASSERT_TRUE(waitUntil([&] { return opened.contains("CityAgentsReportScreen"); }));
    EXPECT_EQ(openedParams.value("cityId"), "kin");

    // Slower than 20 s: the error line; "Par agent" stays.
    store->holding = true;
    bool ended = false;
    QCoro::Task<void> slow = test::awaitToTheEnd(section->charger(), &ended);
    ASSERT_TRUE(waitUntil([&] { return !store->gates.empty(); }));
    clock.advance(20000);
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_TRUE(csHas(section, "Stock illisible — tirez l'écran vers le bas pour réessayer."));
    // The agents' screen must remain reachable when the table could not be read.
    EXPECT_TRUE(section->findChild<QPushButton*>("stockByAgent")->isEnabled());
}

TEST_F(CashStockSectionsTest, StockLeftOfTheAgentNeverFails)
{
    const auto share = [&](QString uid, QString city, QString product, QString name, double qte) {
        put("stockAgents/" + city + "_" + uid + "_" + product,
            {{"cityId", city}, {"uid", uid}, {"productId", product}, {"productName", name}, {"qte", qte}});
    };
    // One agent with the same product in two branches: the quantities add up to 3 + 2 = 5, and the
    // name that is not blank is kept as written, with its final space.
    share("me", "kin", "p1", "Riz ", 3);
    share("me", "goma", "p1", "  ", 2);
    share("me", "kin", "p2", "", 1);
    // Another agent's share, which must not reach the result.
    share("other", "kin", "p3", "Sel", 9);
    QObject column;
    const ui::StockLeft left = await(ui::fetchStockLeft("t1", "me", store));
    EXPECT_EQ(left.quantites, (QMap<QString, double>{{"p1", 5}, {"p2", 1}}));
    // A product without any usable name has no entry here, though its quantity is present, so a
    // reader of noms must allow for a missing key.
    EXPECT_EQ(left.noms, (QMap<QString, QString>{{"p1", "Riz "}}));

    // Slower than 10 s: two empty maps, no failure.
    store->silentWatches = true;
    // Empty until the read answers, which tells "not yet" apart from an answer with two empty
    // maps.
    std::optional<ui::StockLeft> late;
    QCoro::Task<ui::StockLeft> read = ui::fetchStockLeft("t1", "me", store);
    // The callback is tied to the QObject above, which serves as its context.
    QCoro::connect(std::move(read), &column, [&](ui::StockLeft v) { late = std::move(v); });
    // Lets the read start and wait on its live query before the clock moves.
    drainEvents();
    clock.advance(9999);
    drainEvents();
    EXPECT_FALSE(late);
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return late.has_value(); }));
    EXPECT_EQ(*late, ui::StockLeft());
    // The abandoned read still listens: its first value lets it go.
    store->silence.add(cloud::QuerySnapshot{});
    drainEvents();
}

// This section is given no store: its operations, stock and state are handed to it through
// appliquer. The third argument marks a load in progress and the fourth a failure.
TEST_F(CashStockSectionsTest, CollectionsFollowTheOperationsBlock)
{
    auto* section = new ui::CollectionsSection(identity(), {}, nullptr);
    CsColumn column(section);
    EXPECT_TRUE(section->enChargement());
    EXPECT_EQ(section->findChildren<QWidget*>("activitySectionLoader").size(), 1);
    // The date is the first of the month of the fixture's clock, 5 March 2026.
    EXPECT_TRUE(csHas(section, "Depuis le 01/03/2026 — toutes opérations, frais de démonstration compris, et stock "
                               "confié."));

    section->appliquer({}, {}, false, true);
    EXPECT_TRUE(csHas(section, "Encaissements illisibles — tirez l'écran vers le bas pour réessayer."));
    section->appliquer({}, {}, false, false);
    EXPECT_TRUE(csHas(section, "Aucun encaissement ce mois-ci, et aucun stock confié."));

    const auto line = [](QString id, QString name, QString nature, QString devise, double pv, int qte) {
        models::OperationLine l;
        l.productId = id;
        l.name = name;
        l.nature = nature;
        l.devise = devise;
        l.pv = pv;
        l.qte = qte;
        return l;
    };
    models::FieldOperation sale;
    sale.lines = {line("p1", "Riz", "produit", "USD", 12.5, 2), line("s1", "Pose", "service", "USD", 20, 1)};
    models::FieldOperation other;
    other.lines = {line("p1", "Riz long", "produit", "CDF", 1000, 1)};
    ui::StockLeft stock;
    // Covers a product both sold and held, a service with an allocation, and p9, held but absent
    // from the operations.
    stock.quantites = {{"p1", 4}, {"s1", 2}, {"p9", 1.5}};
    stock.noms = {{"p9", "Sel"}};
    section->appliquer({sale, other}, stock, false, false);
    // Wide: the table, with its totals per currency.
    EXPECT_FALSE(section->findChild<QWidget*>("collectionsTable") == nullptr);
    // The same product sold in two currencies stays on one line, with the amounts side by side: 2
    // × 12.5 USD and 1 × 1000 CDF. They are never added together.
    EXPECT_TRUE(csHas(section, "25 USD + 1 000 CDF"));
    EXPECT_TRUE(csHas(section, "TOTAL USD"));
    // 25 for the product and 20 for the service.
    EXPECT_TRUE(csHas(section, "45 USD"));
    EXPECT_TRUE(csHas(section, "1 000 CDF"));
    QStringList stocks;
    // Total lines are left out, as they are lines of the same list and would add their own stock
    // text.
    for (const ui::CollectionsLine& l : section->lignesAffichees())
        if (!l.total)
            stocks << l.stock;
    // A service shows no stock even with an allocation of its id.
    EXPECT_EQ(stocks, (QStringList{"4", "—", "1,50"}));
    test::shootWidget(&column.window, "activity-collections");

    // Narrow: the cards; the held product unsold reads 0 and "—".
    column.window.resize(819, 900);
    // The resize reaches the section through events, so the layout is checked once they have run.
    // The window's width decides: 819 gives cards, 820 the table.
    drainEvents();
    EXPECT_EQ(section->findChild<QWidget*>("collectionsTable"), nullptr);
    EXPECT_TRUE(csHas(section, "Vendus : 0"));
    EXPECT_TRUE(csHas(section, "Stock : 1,50"));
    column.window.resize(820, 900);
    drainEvents();
    EXPECT_FALSE(section->findChild<QWidget*>("collectionsTable") == nullptr);

    // A reload in progress shows the spinner again.
    section->appliquer({sale}, stock, true, false);
    // The figures passed with the call are not shown while loading is set: the table is gone, not
    // merely hidden, since findChild would still find a hidden one.
    EXPECT_EQ(section->findChildren<QWidget*>("activitySectionLoader").size(), 1);
    EXPECT_EQ(section->findChild<QWidget*>("collectionsTable"), nullptr);
}
