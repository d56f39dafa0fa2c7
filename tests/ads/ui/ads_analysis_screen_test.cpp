/*
 * Drives AdsAnalysisScreen with a fake functions server that answers adPerformance, and checks the
 * figures, chart, table and messages drawn from the reply. A test sets the reply with serve(),
 * then open() builds the screen and waits for the first load. Choices are made through the chip
 * strips or by real clicks and keys, and the number of server calls tells a mere redraw from a
 * reload. The campaign form is played by a coroutine that stays open until the test finishes its
 * completion.
 */
#include "ads/ui/ads_analysis_screen.h"

#include "ads/ui/ads_chart_card.h"
#include "ads/ui/ads_chip_strip.h"
#include "ads/ui/ads_detail_table.h"
#include "base/completion.h"
#include "session/section_registry.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/zerya_search_field.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QAreaSeries>
#include <QBarSet>
#include <QChart>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLineSeries>
#include <QListWidget>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedBarSeries>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <mutex>

using namespace zerya;
using test::FakeFunctionsServer;
using ui::AdsAnalysisScreen;

namespace {

using Reply = FakeFunctionsServer::Reply;

// Builds one ad whose amounts are all in a single currency. An ad with no spending counts as
// undeclared, and the sales are half the contacts, rounded down: 5 contacts give 2 sales. The
// extra entries go in last and replace those of the same key.
QVariantMap adsScreenLine(const QString& id, const QString& nom, const QString& devise, double marge, double depense,
                          double ca, int contacts, const QVariantMap& more = {})
{
    QVariantMap l{{"sourceId", id},
                  {"nom", nom},
                  {"city", "Gombe"},
                  {"declaree", depense > 0},
                  {"marge", QVariantMap{{devise, marge}}},
                  {"depense", QVariantMap{{devise, depense}}},
                  {"ca", QVariantMap{{devise, ca}}},
                  {"contacts", contacts},
                  {"contactsRoutes", contacts},
                  {"ventes", contacts / 2}};
    for (auto it = more.begin(); it != more.end(); ++it)
        l.insert(it.key(), it.value());
    return l;
}

// Six ads in three currencies, one losing money, one without a budget.
QVariantList adsScreenReport()
{
    // In USD the profits are 900 - 300 = 600, 150 - 400 = -250 and 60 - 20 = 40. In CDF they are
    // 150 000 and 90 000. The last ad has neither name nor title, and its sourceId is replaced by
    // 120210000, so that is what the screen has to show for it.
    return {adsScreenLine("s1", "Promo rentrée", "USD", 900, 300, 1500, 12),
            adsScreenLine("s2", "Soldes d'hiver à Gombe", "USD", 150, 400, 600, 8,
                          {{"city", "Boutique centrale"}, {"enAttente", 2}}),
            adsScreenLine("s3", "Pagnes", "CDF", 250000, 100000, 600000, 20),
            adsScreenLine("s4", "Téléphones", "CDF", 90000, 0, 300000, 5, {{"investissement", QVariantMap{{"CDF", 50000}}}}),
            adsScreenLine("s5", "Rentrée Lubumbashi", "EUR", 300, 120, 700, 6),
            adsScreenLine("s6", "", "USD", 60, 20, 100, 4, {{"titre", ""}, {"sourceId", "120210000"}})};
}

// The campaign form, played by the test: its last parameters, and when it closes.
struct AdsScreenForm {
    QVariantMap params;
    int opened = 0;
    // Shared between this struct and the waiting coroutine, so it stays valid for whichever of
    // them lets go last.
    std::shared_ptr<Completion> closed;
};
// The form is registered as a plain function, which can't capture the fixture, so its state lives
// here. The count runs on from one opening to the next.
AdsScreenForm& adsScreenForm()
{
    static AdsScreenForm form;
    return form;
}

// Suspends until the test finishes the completion, as a form would stay open until the user closes
// it. A new completion is made for each opening, since the one before is already finished.
QCoro::Task<void> adsScreenPlayForm(QWidget*, const ui::ScreenArgs& args)
{
    AdsScreenForm& form = adsScreenForm();
    form.params = args.params;
    ++form.opened;
    form.closed = std::make_shared<Completion>();
    co_await Completion::wait(form.closed);
}

class AdsAnalysisScreenTest : public ::testing::Test {
protected:
    // The initialiser of admin uses cloud, so cloud has to be declared before it below.
    AdsAnalysisScreenTest() : admin(cloud.signInAs(QStringLiteral("tenant_admin"))) {}

    // The screen goes first, while the server and the cloud still exist, and the events it left
    // behind run before those are torn down.
    ~AdsAnalysisScreenTest() override
    {
        screen.reset();
        test::drainEvents();
    }

    // Sets the answer for the calls to come, so a test can change it between two loads. The reply
    // is captured by value and outlives this call.
    void serve(const QVariantList& lignes, bool partiel = false)
    {
        const QVariantMap reply{{"lignes", lignes}, {"partiel", partiel}};
        server.on(QStringLiteral("adPerformance"), [reply](const auto&) { return Reply::ok(reply); });
    }

    QVariantMap lastArgs() const
    {
        const QList<FakeFunctionsServer::Request> calls = server.requests();
        return calls.isEmpty() ? QVariantMap() : calls.last().data.toMap();
    }

    // Keeps what the caller put in deps, such as a range picker, and fills in the rest. A refused
    // screen may have no chart or controller, so both are tested before use and the wait is
    // skipped.
    void open(const QString& role = QStringLiteral("tenant_admin"), const QString& tenantId = {},
              AdsAnalysisScreen::Deps deps = {})
    {
        deps.user = models::AppUser(admin.uid, QStringLiteral("Patron"), admin.email, admin.tenantId, role);
        deps.tenantId = tenantId;
        deps.documents = cloud.documents();
        deps.client = data::CallableClient(server.url(), cloud.auth());
        screen = std::make_unique<AdsAnalysisScreen>(std::move(deps));
        screen->resize(1000, 900);
        if (screen->chart()) {
            // Pictures show the drawing as it ends.
            screen->chart()->axesChart()->setAnimationOptions(QChart::NoAnimation);
            screen->chart()->pieChart()->setAnimationOptions(QChart::NoAnimation);
        }
        screen->show();
        if (screen->controller()) {
            ASSERT_TRUE(test::waitUntil([&] { return !screen->controller()->chargement(); }));
            test::drainEvents();
        }
    }

    void reload()
    {
        // The count is read before loading starts. Waiting for the end of loading alone could
        // succeed too soon, before the request had reached the server.
        const int before = server.callCount(QStringLiteral("adPerformance"));
        screen->controller()->charger();
        ASSERT_TRUE(test::waitUntil([&] {
            return server.callCount(QStringLiteral("adPerformance")) > before && !screen->controller()->chargement();
        }));
        test::drainEvents();
    }

    QString text(const char* name) const
    {
        auto* label = screen->findChild<QLabel*>(QString::fromLatin1(name));
        // A missing label gives a text that no check expects, so it can't pass for an empty one.
        return label ? label->text() : QStringLiteral("<absent>");
    }
    // For pictures: the drawing as it ends, the page scrolled to it.
    void showChart()
    {
        if (auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("adsAnalysisScroll")))
            scroll->ensureWidgetVisible(screen->chart(), 0, 0);
        test::drainEvents();
    }

    bool shown(const char* name) const
    {
        auto* w = screen->findChild<QWidget*>(QString::fromLatin1(name));
        return w && w->isVisibleTo(screen.get());
    }

    FakeFunctionsServer server;
    test::CloudFixture cloud;
    test::TestUser admin;
    std::unique_ptr<AdsAnalysisScreen> screen;
};

} // namespace

TEST_F(AdsAnalysisScreenTest, DrawsTheReportInItsCurrencies)
{
    serve(adsScreenReport(), true);
    open();
    const QVariantMap args = lastArgs();
    EXPECT_TRUE(args.contains("du"));
    EXPECT_TRUE(args.contains("au"));
    // With no workspace asked for, none is sent, and the investment option is likewise left out
    // until it is ticked.
    EXPECT_FALSE(args.contains("tenantId"));
    EXPECT_FALSE(args.contains("inclureInvestissement"));

    // The first currency of the report, its lines first under "Profit net".
    EXPECT_EQ(screen->devises()->keys(), (QStringList{"CDF", "EUR", "USD"}));
    EXPECT_TRUE(screen->devises()->isVisibleTo(screen.get()));
    EXPECT_EQ(screen->devises()->current(), QStringLiteral("CDF"));
    // The ads of all three currencies stay on offer, in the order of the report, whatever currency
    // is chosen.
    EXPECT_EQ(screen->annonces()->labels(),
              (QStringList{"Toutes", "Promo rentrée", "Soldes d'hiver à Gombe", "Pagnes", "Téléphones",
                           "Rentrée Lubumbashi", "120210000"}));
    EXPECT_TRUE(shown("adsAnalysisPartial"));
    // In CDF the spending is 100 000 and the margins are 250 000 + 90 000, so the profit is 240
    // 000. The return is 900 000 / 100 000 = 9. The counts cover all six ads: 55 contacts and 6 +
    // 4 + 10 + 2 + 3 + 2 = 27 sales.
    EXPECT_EQ(text("adsAnalysisSpent"), QStringLiteral("100 000 CDF"));
    EXPECT_EQ(text("adsAnalysisProfit"), QStringLiteral("240 000 CDF"));
    EXPECT_EQ(text("adsAnalysisCounts"), QStringLiteral("6 annonces · 55 contacts · 27 ventes · retour ×9,00"));
    // The investment of the period, left out until included.
    ASSERT_TRUE(shown("adsAnalysisInvest"));
    auto* invest = screen->findChild<QCheckBox*>(QStringLiteral("adsAnalysisInvest"));
    EXPECT_EQ(invest->text(), QStringLiteral("50 000 CDF d'investissement sur la période, hors profit. Toucher pour l'inclure."));
    EXPECT_EQ(text("adsAnalysisSentence0"), QStringLiteral("« Pagnes » est la plus rentable : 150 000 CDF de profit net (retour ×6,00)."));
    // The table keeps a row for each ad, including the four with no amount in CDF.
    EXPECT_EQ(screen->table()->model()->rowCount(), 6);
    test::shootWidget(screen.get(), QStringLiteral("ads-analysis-cdf-barres"));

    // Choosing only redraws.
    screen->devises()->choose(QStringLiteral("USD"));
    test::drainEvents();
    EXPECT_EQ(server.callCount(QStringLiteral("adPerformance")), 1);
    // 300 + 400 + 20 = 720 spent and 900 + 150 + 60 = 1110 of margin leave 390. The ad losing
    // money spent 400 for a margin of 150, hence the 250 in the sentence about it.
    EXPECT_EQ(text("adsAnalysisSpent"), QStringLiteral("720 USD"));
    EXPECT_EQ(text("adsAnalysisProfit"), QStringLiteral("390 USD"));
    EXPECT_TRUE(text("adsAnalysisSentence1").startsWith(QStringLiteral("« Soldes d'hiver à Gombe » coûte 250 USD de plus")));
    EXPECT_TRUE(text("adsAnalysisSentence3").startsWith(QStringLiteral("2 clients venus de la publicité attendent")));
    EXPECT_FALSE(shown("adsAnalysisSentence4"));
    ui::AdsChartCard* chart = screen->chart();
    EXPECT_EQ(chart->message(), QString());
    // One bar per ad, the loss in red.
    QList<QBarSet*> bars;
    // The chart may hold other series that are hidden for the current shape, so the visible one is
    // picked out.
    for (QAbstractSeries* series : chart->axesChart()->series())
        if (auto* stacked = qobject_cast<QStackedBarSeries*>(series); stacked && stacked->isVisible())
            bars = stacked->barSets();
    ASSERT_EQ(bars.size(), 3);
    EXPECT_EQ(bars[0]->color(), QColor(QStringLiteral("#00897B")));
    EXPECT_EQ(bars[2]->color(), QColor(QStringLiteral("#E4322B")));
    // Each ad has its own set, which lets it have its own colour. The third ad's value therefore
    // stands at index 2 of the third set, after the profits of 600 and 40.
    EXPECT_EQ(bars[2]->at(2), -250);
    // Touching a bar names its ad, uncut, and its value.
    QStackedBarSeries* series = qobject_cast<QStackedBarSeries*>(bars[0]->parent());
    ASSERT_TRUE(series);
    // Emitted by hand, as no real pointer moves over the bars here. The second bar is the unnamed
    // ad, with 60 - 20 = 40.
    emit series->hovered(true, 1, bars[1]);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("120210000\n40 USD"));
    emit series->hovered(false, 1, bars[1]);
    showChart();
    test::shootWidget(screen.get(), QStringLiteral("ads-analysis-usd-barres"));

    // A tap on a chip, as the user makes it.
    QListView* formes = screen->formes()->view();
    // visualRect is in viewport coordinates, so the click goes to the viewport and not to the list
    // itself. Row 3 is the fourth shape, the pie.
    QTest::mouseClick(formes->viewport(), Qt::LeftButton, {}, formes->visualRect(formes->model()->index(3, 0)).center());
    test::drainEvents();
    EXPECT_EQ(screen->controller()->forme(), models::Forme::secteurs);
    ASSERT_TRUE(chart->pieShown());
    QStringList parts;
    for (QPieSlice* slice : chart->pie()->slices())
        parts << slice->label();
    // The shares are taken of the gains alone, 600 + 40 = 640: 93.75 % rounds to 94 and 6.25 % to
    // 6. A negative part would have no meaning in a pie.
    EXPECT_EQ(parts, (QStringList{"94%", "6%"})); // the loss left out
    EXPECT_EQ(chart->legend()->count(), 2);
    emit chart->pie()->slices().first()->hovered(true);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Promo rentrée\n600 USD"));
    emit chart->pie()->slices().first()->hovered(false);
    showChart();
    test::shootWidget(screen.get(), QStringLiteral("ads-analysis-usd-secteurs"));

    screen->mesures()->choose(QStringLiteral("roas"));
    test::drainEvents();
    // The pie is still the chosen shape, and ratios don't add up to a whole. A message takes the
    // place of the drawing until the line shape, which can show them, is chosen.
    EXPECT_TRUE(chart->message().contains(QStringLiteral("« Retour sur dépense » est un ratio")));
    screen->formes()->choose(QStringLiteral("ligne"));
    test::drainEvents();
    EXPECT_EQ(chart->message(), QString());
    showChart();
    test::shootWidget(screen.get(), QStringLiteral("ads-analysis-usd-ligne"));
    screen->formes()->choose(QStringLiteral("aires"));
    screen->mesures()->choose(QStringLiteral("profit"));
    screen->devises()->choose(QStringLiteral("CDF"));
    test::drainEvents();
    showChart();
    test::shootWidget(screen.get(), QStringLiteral("ads-analysis-cdf-aires"));
    // The area's line goes with the area, the area with the chart.
    int areas = 0;
    for (QAbstractSeries* series : chart->axesChart()->series()) {
        auto* area = qobject_cast<QAreaSeries*>(series);
        if (!area)
            continue;
        ++areas;
        EXPECT_EQ(area->upperSeries()->parent(), area);
    }
    EXPECT_EQ(areas, 1);
    if (auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("adsAnalysisScroll")))
        scroll->ensureWidgetVisible(screen->table(), 0, 0);
    test::shootWidget(screen.get(), QStringLiteral("ads-analysis-cdf-table"));
    // Still the one call made on opening: currency, shape and measure are all worked out from the
    // report already held.
    EXPECT_EQ(server.callCount(QStringLiteral("adPerformance")), 1);
}

TEST_F(AdsAnalysisScreenTest, TheTableFiltersAloneAndTheInvestmentSwitchReloads)
{
    serve(adsScreenReport());
    open();
    screen->devises()->choose(QStringLiteral("USD"));
    test::drainEvents();
    ui::AdsDetailTable* table = screen->table();
    QLineEdit* field = table->filterField()->lineEdit();
    // Spaces around and capitals are typed on purpose: the controller keeps "boutique". It matches
    // the city of the second ad, as none of the names contains the word.
    QTest::keyClicks(field, QStringLiteral("  BOUTIQUE "));
    test::drainEvents();
    EXPECT_EQ(screen->controller()->filtre(), QStringLiteral("boutique"));
    ASSERT_EQ(table->model()->rowCount(), 1);
    EXPECT_EQ(table->model()->index(0, 0).data().toString(), QStringLiteral("Soldes d'hiver à Gombe"));
    // Column 8 holds the profit in the chosen currency, 150 - 400.
    EXPECT_EQ(table->model()->index(0, 8).data().toString(), QStringLiteral("-250 USD"));
    EXPECT_EQ(table->note()->text(),
              QStringLiteral("1 annonce(s) sur 6 — les totaux et le graphique, eux, portent sur toute la période."));
    // The summary keeps all the shown lines.
    EXPECT_EQ(text("adsAnalysisCounts"), QStringLiteral("6 annonces · 55 contacts · 27 ventes · retour ×3,06"));
    field->setText(QStringLiteral("zzz"));
    // setText doesn't emit textEdited, which Qt keeps for typing by the user, so the signal is
    // sent by hand. The same goes for clear() further down.
    emit field->textEdited(field->text());
    test::drainEvents();
    EXPECT_EQ(table->model()->rowCount(), 0);
    EXPECT_EQ(table->note()->text(), QStringLiteral("Aucune annonce ne correspond à « zzz »."));
    EXPECT_EQ(server.callCount(QStringLiteral("adPerformance")), 1);

    // Undeclared ads say so by their name.
    field->clear();
    emit field->textEdited(QString());
    test::drainEvents();
    EXPECT_FALSE(table->note()->isVisibleTo(screen.get()));
    screen->devises()->choose(QStringLiteral("CDF"));
    test::drainEvents();
    // Second by profit in CDF, with 90 000 after the 150 000 of "Pagnes". It has no spending,
    // which makes it undeclared and gives it the tooltip.
    EXPECT_EQ(table->model()->index(1, 0).data().toString(), QStringLiteral("Téléphones"));
    EXPECT_EQ(table->model()->index(1, 0).data(Qt::ToolTipRole).toString(),
              QStringLiteral("Campagne non déclarée : aucun budget connu"));

    auto* invest = screen->findChild<QCheckBox*>(QStringLiteral("adsAnalysisInvest"));
    ASSERT_TRUE(invest->isVisibleTo(screen.get()));
    // Unlike the filter and the chips, this box changes what is asked of the server, so a second
    // call is due.
    invest->click();
    ASSERT_TRUE(test::waitUntil([&] {
        return server.callCount(QStringLiteral("adPerformance")) == 2 && !screen->controller()->chargement();
    }));
    test::drainEvents();
    EXPECT_EQ(lastArgs().value("inclureInvestissement"), QVariant(true));
    EXPECT_TRUE(invest->isChecked());
    EXPECT_EQ(invest->text(), QStringLiteral("Investissements compris dans le profit"));
    EXPECT_EQ(screen->devises()->current(), QStringLiteral("CDF")); // kept across loads
}

TEST_F(AdsAnalysisScreenTest, WorkspaceAndRights)
{
    // The account signed in stays the same and the role given to the screen varies. A tenant admin
    // may name t1 but not t2, a super admin may open t2, and an agent is refused even without
    // naming a workspace.
    const struct {
        const char* role;
        const char* asked;
        bool allowed;
        const char* sent; // the "tenantId" sent; empty: none
    } cases[] = {
        {"tenant_admin", "", true, ""},
        {"tenant_admin", "t1", true, "t1"},
        {"tenant_admin", "t2", false, ""},
        {"agent", "", false, ""},
        {"super_admin", "t2", true, "t2"},
    };
    serve({});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.role) + " " + c.asked);
        // Forgets the calls of the case before, so that the count and the last arguments belong to
        // this one.
        server.clear();
        open(QString::fromLatin1(c.role), QString::fromLatin1(c.asked));
        EXPECT_EQ(screen->refused(), !c.allowed);
        if (!c.allowed) {
            EXPECT_EQ(text("adsAnalysisRefused"), QStringLiteral("Accès refusé : réservé à l'administrateur."));
            EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("adsAnalysisScroll")));
            // A request started by mistake would still be waiting in the event loop. Letting it
            // run first gives the zero below its meaning.
            test::drainEvents();
            EXPECT_EQ(server.callCount(QStringLiteral("adPerformance")), 0);
            continue;
        }
        // A missing tenantId reads as an empty text, so the cases that send none fit the same
        // check.
        EXPECT_EQ(lastArgs().value("tenantId").toString(), QString::fromLatin1(c.sent));
    }
}

TEST_F(AdsAnalysisScreenTest, EmptyPeriodFailureAndRetry)
{
    serve({});
    open();
    EXPECT_TRUE(shown("adsAnalysisEmpty"));
    EXPECT_EQ(text("adsAnalysisEmptyTitle"), QStringLiteral("Aucun contact publicitaire sur cette période."));
    EXPECT_FALSE(shown("adsAnalysisSummary"));
    EXPECT_FALSE(screen->devises()->isVisibleTo(screen.get()));
    EXPECT_FALSE(shown("adsAnalysisInvest"));
    EXPECT_FALSE(shown("adsAnalysisPartial"));
    // With no ad in the report, just the entry for all of them is left.
    EXPECT_EQ(screen->annonces()->labels(), QStringList{"Toutes"});
    test::shootWidget(screen.get(), QStringLiteral("ads-analysis-empty"));

    // Replaces the answer for the next load. The server's own message has to reach the failure
    // page, as checked below.
    server.on(QStringLiteral("adPerformance"), [](const auto&) {
        return Reply::error(QStringLiteral("PERMISSION_DENIED"), QStringLiteral("Réservé à l'administrateur"), 403);
    });
    reload();
    ASSERT_TRUE(test::waitUntil([&] { return shown("adsAnalysisFailure"); }));
    EXPECT_EQ(screen->shownPage()->objectName(), QStringLiteral("adsAnalysisFailure"));
    EXPECT_TRUE(text("adsAnalysisFailureText").contains(QStringLiteral("Réservé à l'administrateur")));
    // Must be in place before the click on retry, which asks the server again.
    serve({adsScreenLine("s1", "Promo", "USD", 10, 5, 20, 1)});
    auto* retry = screen->findChild<QPushButton*>(QStringLiteral("adsAnalysisFailureRetry"));
    ASSERT_TRUE(retry);
    retry->click();
    // Checked with no wait: the loading page replaces the failure within the click itself.
    EXPECT_EQ(screen->shownPage()->objectName(), QStringLiteral("adsAnalysisLoading"));
    ASSERT_TRUE(test::waitUntil([&] { return shown("adsAnalysisSummary"); }));
    EXPECT_EQ(screen->shownPage(), screen->findChild<QWidget*>(QStringLiteral("adsAnalysisScroll")));
    EXPECT_FALSE(shown("adsAnalysisFailure"));
    // 10 of margin less 5 spent. The figure comes from the new reply, so the retry did fetch it.
    EXPECT_EQ(text("adsAnalysisProfit"), QStringLiteral("5 USD"));
}

TEST_F(AdsAnalysisScreenTest, FreePeriodAndTheCampaignForm)
{
    serve({});
    std::optional<ui::DateRange> picked;
    AdsAnalysisScreen::Deps deps;
    // Captured by reference, so the test changes the answer between two openings by setting the
    // variable. While it is empty the picker behaves as if dismissed.
    deps.pickRange = [&picked](QWidget*, QDate first, QDate, ui::DateRange) -> QCoro::Task<std::optional<ui::DateRange>> {
        EXPECT_EQ(first, QDate(2020, 1, 1));
        const std::optional<ui::DateRange> answer = picked;
        co_return answer;
    };
    open(QStringLiteral("super_admin"), QStringLiteral("t9"), std::move(deps));

    // Dismissed: nothing changes.
    screen->periodes()->choose(QStringLiteral("libre"));
    test::drainEvents();
    // The one call is the load on opening. A dismissed picker must leave the period at "mois" and
    // ask for nothing.
    EXPECT_EQ(server.callCount(QStringLiteral("adPerformance")), 1);
    EXPECT_EQ(screen->controller()->cleperiode(), QStringLiteral("mois"));

    const QDate day(2025, 11, 3);
    // Both ends are midnight of the same day, which taken as they stand would cover no time at
    // all. The request sends 23:59:59 as its end, so the chosen day counts in full.
    picked = ui::DateRange{QDateTime(day, QTime(0, 0)), QDateTime(day, QTime(0, 0))};
    screen->periodes()->choose(QStringLiteral("libre"));
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount(QStringLiteral("adPerformance")) == 2; }));
    EXPECT_EQ(lastArgs().value("du").toString(), QStringLiteral("2025-11-03T00:00:00.000"));
    EXPECT_EQ(lastArgs().value("au").toString(), QStringLiteral("2025-11-03T23:59:59.000"));
    // The call is counted when the request arrives, which is before the screen has handled the
    // reply, so the end of loading needs a wait of its own.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->controller()->chargement(); }));
    test::drainEvents();
    EXPECT_EQ(screen->periodes()->current(), QStringLiteral("libre"));
    EXPECT_EQ(text("adsAnalysisDates"), QStringLiteral("Du 03/11/2025 au 03/11/2025"));

    // The form opens by name with the workspace; its closing reloads.
    ui::registerSheet(QStringLiteral("AdCampaignFormScreen"), adsScreenPlayForm);
    screen->declareButton()->click();
    ASSERT_TRUE(test::waitUntil([] { return adsScreenForm().opened == 1; }));
    EXPECT_EQ(adsScreenForm().params.value("tenantId").toString(), QStringLiteral("t9"));
    test::drainEvents();
    // Opening the form isn't a reason to reload. The third call comes after finish(), when the
    // form closes.
    EXPECT_EQ(server.callCount(QStringLiteral("adPerformance")), 2);
    adsScreenForm().closed->finish();
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount(QStringLiteral("adPerformance")) == 3; }));
    EXPECT_EQ(lastArgs().value("tenantId").toString(), QStringLiteral("t9"));

    // Closed after the screen: nothing more.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->controller()->chargement(); }));
    screen->declareButton()->click();
    ASSERT_TRUE(test::waitUntil([] { return adsScreenForm().opened == 2; }));
    // The form is still open at this point. Finishing its completion resumes code that was waiting
    // on behalf of a screen now gone, which must notice this and stop: the count stays at 3.
    screen.reset();
    adsScreenForm().closed->finish();
    test::drainEvents();
    EXPECT_EQ(server.callCount(QStringLiteral("adPerformance")), 3);
}
