/*
 * Checks the statistics page of one template: the period it asks for, the view it picks for each
 * kind of reply, the switching on of analytics and the geometry of its chart. The fixture serves
 * two replaceable replies from a fake server, opens the screen and waits until it is idle. Replies
 * therefore have to be set before the opening or click that triggers the request. Assertions look
 * up widgets by object name or text and compare them with the requests recorded. The last tests
 * need no fixture: they cover error recognition, chart positions, painting and opening the page by
 * name.
 */
#include "templates/ui/template_analytics_screen.h"

#include "base/clock.h"
#include "session/section_registry.h"
#include "templates/register.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"

#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

using namespace zerya;
using test::FakeFunctionsServer;
using ui::TemplateAnalyticsScreen;
using ui::TemplateLineChart;
using StatsReply = FakeFunctionsServer::Reply;

namespace {

// Local midnight of the current day. The expected period bounds are offsets from this instant.
QDateTime statsToday()
{
    return QDateTime(zerya::now().toLocalTime().date(), QTime(0, 0));
}

// The locale is fixed, so the expected dates do not depend on the language of the machine running
// the tests.
QString frenchDay(QDate day)
{
    return QLocale(QLocale::French, QLocale::France).toString(day, "d MMM yyyy");
}

// The extra entries go in first, so totals and daily win if the same keys appear there.
QVariantMap statsReply(QVariantMap totals, QVariantList daily = {}, QVariantMap extra = {})
{
    QVariantMap reply = extra;
    reply.insert("totals", totals);
    reply.insert("daily", daily);
    return reply;
}

// The handlers are installed once and read the current reply at each request, so a test can change
// the answer between two loads without touching the server.
class TemplateAnalyticsScreenTest : public ::testing::Test {
protected:
    TemplateAnalyticsScreenTest()
    {
        server.on("templateAnalytics", [this](const auto&) {
            std::lock_guard lock(mutex);
            return analyticsReply;
        });
        server.on("enableTemplateInsights", [this](const auto&) {
            std::lock_guard lock(mutex);
            return enableReply;
        });
    }

    // Applies to the next request; a screen that has already loaded is not affected.
    void answer(StatsReply reply)
    {
        std::lock_guard lock(mutex);
        analyticsReply = std::move(reply);
    }

    // May be called several times in a test: assigning the new screen destroys the previous one.
    void open(bool isAdmin = true, const QString& category = "MARKETING")
    {
        TemplateAnalyticsScreen::Deps deps;
        deps.category = category;
        deps.templateId = "1234567890";
        deps.name = "relance_facture";
        deps.isAdmin = isAdmin;
        deps.repository = data::TemplateRepository(data::CallableClient(server.url(), nullptr));
        // Records the title, initial date and limits given to the picker, then returns picked.
        // While picked is empty, this acts as a cancelled dialog.
        deps.pickDate = [this](QWidget*, const QString& title, QDate initial, QDate first, QDate last) {
            pickerCalls << QStringList{title, initial.toString(Qt::ISODate), first.toString(Qt::ISODate),
                                       last.toString(Qt::ISODate)};
            return picked;
        };
        screen = std::make_unique<TemplateAnalyticsScreen>(std::move(deps));
        screen->resize(420, 900);
        screen->show();
        settle();
    }

    // Both flags are needed: after a successful activation the screen goes on to load the figures.
    // A failed ASSERT leaves this function, not the test that called it.
    void settle() const { ASSERT_TRUE(test::waitUntil([&] { return !screen->isLoading() && !screen->isEnabling(); })); }

    // Goes through the whole log, so a later request replaces an earlier one. The map is empty if
    // no figures were asked for.
    QVariantMap lastRequest() const
    {
        QVariantMap last;
        for (const auto& request : server.requests()) {
            if (request.function == "templateAnalytics")
                last = request.data.toMap();
        }
        return last;
    }

    QStringList texts() const
    {
        QStringList out;
        for (const QLabel* label : screen->findChildren<QLabel*>())
            out << label->text();
        return out;
    }

    // The marker "<absent>" tells a missing label apart from one whose text is empty.
    QString textOf(const QString& objectName) const
    {
        const auto* label = screen->findChild<QLabel*>(objectName);
        return label ? label->text() : QStringLiteral("<absent>");
    }

    // Returns null when no button has exactly this text, which tests use to check that an action
    // is not offered.
    QPushButton* button(const QString& text) const
    {
        for (QPushButton* b : screen->findChildren<QPushButton*>()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }

    bool chipSelected(int days) const
    {
        return screen->findChild<QPushButton*>(QStringLiteral("chip%1").arg(days))->isChecked();
    }

    // Goes by the existence of the named widgets, not their visibility, so a view must be removed
    // and not merely hidden when another takes over.
    QString shownView() const
    {
        for (const char* name : {"statisticsView", "emptyView", "errorView"}) {
            if (screen->findChild<QWidget*>(name))
                return name;
        }
        return {};
    }

    FakeFunctionsServer server;
    // Guards the two replies, which the handlers read while a test may be replacing them.
    std::mutex mutex;
    StatsReply analyticsReply = StatsReply::ok(QVariantMap());
    StatsReply enableReply = StatsReply::ok(QVariantMap{{"ok", true}});
    std::unique_ptr<TemplateAnalyticsScreen> screen;
    QList<QStringList> pickerCalls;
    std::optional<QDate> picked;
};

// Compared as a whole with a label, so it must match the screen's wording to the letter, blank
// line included.
const QString kAnalyticsOffHelp =
    "Les statistiques de modèles doivent être activées une seule fois pour ce compte WhatsApp Business.\n\nSinon "
    "manuellement : WhatsApp Manager → Paramètres du compte → Insights → activer. Les données commencent à se "
    "cumuler après activation (l'historique antérieur peut rester vide).";
const QString kSendFirstTip =
    "Astuce : les statistiques ne sont disponibles qu'une fois le modèle réellement envoyé.";

} // namespace

TEST_F(TemplateAnalyticsScreenTest, AsksForTheLastThirtyDaysAndShowsTheFigures)
{
    // The two daily points lie one day apart, and their 600 and 634 add up to the 1234 of the
    // totals.
    const qint64 day = statsToday().addDays(-1).toSecsSinceEpoch();
    answer(StatsReply::ok(statsReply(
        {{"sent", 1234}, {"delivered", 1000}, {"read", 250}, {"clicked", 12}},
        {QVariantMap{{"start", day - 86400}, {"sent", 600}}, QVariantMap{{"start", day}, {"sent", 634}}},
        {{"cost",
          QVariantMap{{"category", "SERVICE"}, {"unit", 0.00123}, {"estimated", 1.5}, {"categoryCost", 42.125},
                      {"categoryConversations", 3400}}}})));
    open();

    const QDateTime today = statsToday();
    const QVariantMap sent = lastRequest();
    EXPECT_EQ(sent.value("templateId").toString(), "1234567890");
    EXPECT_EQ(sent.value("category").toString(), "MARKETING");
    // The request runs from midnight thirty days back to 23:59:00 today, since 86340 is 86400 -
    // 60. The screen itself keeps both bounds at midnight, exactly 30 days apart, so the extra
    // time is added just for the request.
    EXPECT_EQ(sent.value("start").toLongLong(), today.toSecsSinceEpoch() - 30 * 86400);
    EXPECT_EQ(sent.value("end").toLongLong(), today.toSecsSinceEpoch() + 86340);
    EXPECT_EQ(screen->start().secsTo(screen->end()), 30 * 86400);
    EXPECT_TRUE(chipSelected(30));
    EXPECT_FALSE(chipSelected(7));
    EXPECT_FALSE(chipSelected(90));

    ASSERT_EQ(shownView(), "statisticsView");
    // Expected thousands are formatted with the same locale, because the French group separator is
    // a special space that is easy to mistype.
    const QLocale french(QLocale::French, QLocale::France);
    EXPECT_EQ(textOf("sentCardValue"), french.toString(1234));
    EXPECT_EQ(textOf("deliveredCardValue"), french.toString(1000));
    EXPECT_EQ(textOf("readCardValue"), "250");
    EXPECT_EQ(textOf("clickedCardValue"), "12");
    // Deliveries are measured against sends, 1000 / 1234 = 81.0 %, but reads against deliveries,
    // 250 / 1000 = 25.0 %. Dividing reads by sends would give about 20.3 %.
    EXPECT_EQ(textOf("deliveryRate"), "81,0 %");
    EXPECT_EQ(textOf("readRate"), "25,0 %");
    // No currency: the amounts end with their digits; an unknown category in lower case.
    EXPECT_EQ(textOf("estimatedCost"), "1,50");
    // The unit cost keeps four decimals, 0.00123 becoming 0,0012, while the other amounts keep
    // two, 42.125 becoming 42,13.
    EXPECT_EQ(textOf("unitCost"), "0,0012");
    EXPECT_EQ(textOf("categoryCost"), "42,13");
    // The tag follows the category in the cost data, SERVICE, and not the MARKETING the screen was
    // opened with.
    EXPECT_EQ(textOf("categoryTag"), "service");
    EXPECT_TRUE(texts().contains("Facturé par Meta — catégorie service"));
    EXPECT_TRUE(texts().contains("Évolution journalière"));
    EXPECT_NE(screen->findChild<TemplateLineChart*>(), nullptr);
    EXPECT_EQ(button("Activer les statistiques"), nullptr);
    test::shootWidget(screen.get(), QStringLiteral("template_analytics_screen"));
}

TEST_F(TemplateAnalyticsScreenTest, EachReplyShowsItsView)
{
    const qint64 day = statsToday().toSecsSinceEpoch();
    // These days carry a date but no figures, so the period has points and still counts as empty.
    const QVariantList someDays{QVariantMap{{"start", day}}, QVariantMap{{"start", day}}};
    const QVariantMap noSeries{{"series", 0}, {"points", 0}, {"notice", "Rien reçu de Meta"}};
    // The texts in shown and absent are looked for among both labels and buttons. Reads without
    // any send still open the statistics, with a rate of "0,0 %" in place of a division by zero.
    // Failures about analytics bring the activation help, with the button for administrators only,
    // and other failures bring the advice to send first. Replies of the wrong shape end in a fixed
    // error text.
    const struct {
        const char* name;
        StatsReply reply;
        bool admin;
        QString view;
        QStringList shown;
        QStringList absent;
    } cases[] = {
        {"all zero with days",
         StatsReply::ok(statsReply({{"sent", 0}}, someDays, {{"debug", QVariantMap{{"series", 2}, {"points", 60}}}})),
         true, "emptyView",
         {"Meta a renvoyé 2 série(s) et 60 point(s), tous à zéro sur la période.", "Voir les 90 derniers jours"},
         {"Activer les statistiques chez Meta"}},
        {"no series, administrator",
         StatsReply::ok(statsReply({}, {}, {{"debug", noSeries}, {"activation", "Activation demandée hier."}})), true,
         "emptyView",
         {"Meta n'a renvoyé aucune série pour ce modèle : les statistiques ne sont pas encore activées sur le compte, "
          "ou aucun envoi n'a eu lieu depuis leur activation.",
          "Rien reçu de Meta", "Activation demandée hier.", "Activer les statistiques chez Meta"},
         {}},
        {"no series, agent", StatsReply::ok(statsReply({}, {}, {{"debug", noSeries}})), false, "emptyView",
         {"Rien reçu de Meta"}, {"Activer les statistiques chez Meta"}},
        {"reads without sends", StatsReply::ok(statsReply({{"read", 3}})), false, "statisticsView",
         {"0,0 %", "Aucun point sur cette période."}, {}},
        {"analytics off, administrator",
         StatsReply::error("FAILED_PRECONDITION", "Template INSIGHTS are off for this WABA", 400), true,
         "errorView", {"Template INSIGHTS are off for this WABA", "Activer les statistiques", kAnalyticsOffHelp,
                       "Réessayer"},
         {kSendFirstTip}},
        {"analytics off, agent", StatsReply::error("FAILED_PRECONDITION", "Statistiques désactivées", 400), false,
         "errorView", {kAnalyticsOffHelp}, {"Activer les statistiques", kSendFirstTip}},
        {"other failure", StatsReply::error("NOT_FOUND", "Modèle introuvable.", 404), true, "errorView",
         {"Modèle introuvable.", kSendFirstTip, "Réessayer"}, {"Activer les statistiques", kAnalyticsOffHelp}},
        {"unexpected shape", StatsReply::ok(QVariantMap{{"daily", QVariantList{3}}}), true, "errorView",
         {"Chargement impossible.", kSendFirstTip}, {}},
        {"debug not a map", StatsReply::ok(QVariantMap{{"debug", "x"}}), true, "errorView",
         {"Chargement impossible."}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reply must be in place before open(), which loads straight away. Each case gets a
        // fresh screen on the same server.
        answer(c.reply);
        open(c.admin);
        EXPECT_EQ(shownView(), c.view);
        const QStringList shown = texts();
        for (const QString& text : c.shown)
            EXPECT_TRUE(shown.contains(text) || button(text)) << text.toStdString();
        for (const QString& text : c.absent)
            EXPECT_FALSE(shown.contains(text) || button(text)) << text.toStdString();
        // Holds for the statistics view too: its one case here has no daily points, so a sentence
        // takes the place of the chart.
        EXPECT_EQ(screen->findChild<TemplateLineChart*>(), nullptr);
    }
}

TEST_F(TemplateAnalyticsScreenTest, ThePeriodFollowsThePickersAndTheChips)
{
    // Empty totals lead to the empty view, which is where the 90-day shortcut appears.
    answer(StatsReply::ok(statsReply({})));
    open();
    const QDate today = statsToday().date();
    // Looks the button up at each use, so the test does not depend on the same widget surviving a
    // reload.
    const auto from = [&] { return screen->findChild<QPushButton*>("fromButton"); };
    EXPECT_EQ(from()->text(), "Du " + frenchDay(today.addDays(-30)));
    ASSERT_NE(button("Voir les 90 derniers jours"), nullptr);

    // A cancelled picker changes nothing.
    from()->click();
    ASSERT_EQ(pickerCalls.size(), 1);
    // The start can be chosen from 400 days back up to today, and the picker opens on the current
    // start.
    EXPECT_EQ(pickerCalls[0], (QStringList{"Du", today.addDays(-30).toString(Qt::ISODate),
                                           today.addDays(-400).toString(Qt::ISODate), today.toString(Qt::ISODate)}));
    // Still the one request made on opening.
    EXPECT_EQ(server.callCount("templateAnalytics"), 1);

    picked = today.addDays(-10);
    from()->click();
    settle();
    EXPECT_EQ(server.callCount("templateAnalytics"), 2);
    EXPECT_EQ(lastRequest().value("start").toLongLong(), QDateTime(today.addDays(-10), QTime(0, 0)).toSecsSinceEpoch());
    // A start picked by hand matches no preset, so all three chips are off.
    for (const int days : {7, 30, 90})
        EXPECT_FALSE(chipSelected(days)) << days;

    picked = today.addDays(-2);
    screen->findChild<QPushButton*>("toButton")->click();
    settle();
    // The earliest end on offer is the start chosen above, which keeps the period from being
    // reversed.
    EXPECT_EQ(pickerCalls.last(), (QStringList{"Au", today.toString(Qt::ISODate),
                                               today.addDays(-10).toString(Qt::ISODate), today.toString(Qt::ISODate)}));
    EXPECT_EQ(lastRequest().value("end").toLongLong(),
              QDateTime(today.addDays(-2), QTime(0, 0)).toSecsSinceEpoch() + 86340);

    // A chip resets both bounds: the start is counted back from today and not from the end picked
    // two days ago, and the message below names today as the end again.
    screen->findChild<QPushButton*>("chip90")->click();
    settle();
    EXPECT_TRUE(chipSelected(90));
    EXPECT_FALSE(chipSelected(30));
    EXPECT_EQ(lastRequest().value("start").toLongLong(), statsToday().toSecsSinceEpoch() - 90 * 86400);
    EXPECT_EQ(shownView(), "emptyView");
    // The shortcut to 90 days is gone once that period is already displayed.
    EXPECT_EQ(button("Voir les 90 derniers jours"), nullptr);
    EXPECT_TRUE(texts().contains(QStringLiteral("Aucun envoi de ce modèle entre le %1 et le %2.")
                                     .arg(frenchDay(today.addDays(-90)),
                                          frenchDay(today))));
}

TEST_F(TemplateAnalyticsScreenTest, AnAdministratorSwitchesAnalyticsOn)
{
    // The wording matters: it has to be recognised as analytics being off for the activation
    // button to appear.
    answer(StatsReply::error("FAILED_PRECONDITION", "Insights not enabled", 400));
    open();

    // Refused: the server's words in red, the error view stays.
    {
        // The inner block releases the lock before the click. Holding it longer would keep the
        // handler from answering while settle() waits.
        std::lock_guard lock(mutex);
        enableReply = StatsReply::error("PERMISSION_DENIED", "Jeton Meta expiré.", 403);
    }
    ASSERT_NE(button("Activer les statistiques"), nullptr);
    button("Activer les statistiques")->click();
    // Checked before settle(): the request is still under way, so the screen must already show
    // that it is busy.
    EXPECT_TRUE(screen->isEnabling());
    EXPECT_NE(screen->findChild<QWidget*>("enablingRing"), nullptr);
    settle();
    ASSERT_NE(ui::SnackBar::current(screen.get()), nullptr);
    EXPECT_EQ(ui::SnackBar::current(screen.get())->kind(), ui::SnackKind::Failure);
    EXPECT_EQ(ui::SnackBar::current(screen.get())->message(), "Jeton Meta expiré.");
    // A refused activation does not reload the figures, and the button stays available for another
    // try.
    EXPECT_EQ(server.callCount("templateAnalytics"), 1);
    ASSERT_NE(button("Activer les statistiques"), nullptr);

    // Accepted: green message, then the figures are loaded again.
    {
        std::lock_guard lock(mutex);
        enableReply = StatsReply::ok(QVariantMap{{"ok", true}});
    }
    // Set before the click because a successful activation reloads the figures without further
    // action.
    answer(StatsReply::ok(statsReply({{"sent", 4}, {"delivered", 4}})));
    button("Activer les statistiques")->click();
    settle();
    EXPECT_EQ(server.callCount("enableTemplateInsights"), 2);
    // One load on opening and one after the accepted activation.
    EXPECT_EQ(server.callCount("templateAnalytics"), 2);
    ASSERT_NE(ui::SnackBar::current(screen.get()), nullptr);
    EXPECT_EQ(ui::SnackBar::current(screen.get())->kind(), ui::SnackKind::Success);
    EXPECT_EQ(ui::SnackBar::current(screen.get())->message(), "Statistiques activées ✅ Les données vont apparaître.");
    EXPECT_EQ(shownView(), "statisticsView");
    EXPECT_EQ(textOf("deliveryRate"), "100,0 %");
}

TEST_F(TemplateAnalyticsScreenTest, RetryLoadsAgain)
{
    answer(StatsReply::error("UNAVAILABLE", "Service indisponible.", 503));
    open(false);
    ASSERT_EQ(shownView(), "errorView");
    // Replaces the failure before the retry, so the second load succeeds.
    answer(StatsReply::ok(statsReply({{"sent", 2}})));
    button("Réessayer")->click();
    settle();
    EXPECT_EQ(server.callCount("templateAnalytics"), 2);
    EXPECT_EQ(shownView(), "statisticsView");
    // A successful load must also clear the error kept from the first one.
    EXPECT_EQ(screen->error(), std::nullopt);
}

// The decision rests on the text of the error, in French or English and in any letter case. An
// empty text, or one about something else, does not count.
TEST(TemplateAnalyticsErrors, WhichFailuresMeanAnalyticsAreOff)
{
    const std::pair<const char*, bool> cases[] = {
        {"Activez d'abord les statistiques", true}, {"Analytics not ENABLED", true},
        {"No insight data", true},                  {"STATISTIQUES indisponibles", true},
        {"Modèle introuvable.", false},             {"Chargement impossible.", false},
        {"", false},
    };
    for (const auto& [error, off] : cases)
        EXPECT_EQ(TemplateAnalyticsScreen::saysAnalyticsOff(error), off) << error;
}

// The labels go to the first, middle and last points, the middle being count / 2: four points give
// 0, 2 and 3, and 31 give 0, 15 and 30. With one or two points some of these coincide and are
// listed once.
TEST(TemplateLineChartLayout, PointsAndDateLabels)
{
    const struct {
        int count;
        QList<int> labelled;
    } labels[] = {{0, {}}, {1, {0}}, {2, {0, 1}}, {3, {0, 1, 2}}, {4, {0, 2, 3}}, {31, {0, 15, 30}}};
    for (const auto& c : labels)
        EXPECT_EQ(TemplateLineChart::labelledPositions(c.count), c.labelled) << c.count;

    // The plot begins 34 pixels from the left, and points are spread over the width in count - 1
    // steps: the second of three lies at 34 + 300 / 2. A single point has no step to divide by and
    // goes to the middle.
    EXPECT_DOUBLE_EQ(TemplateLineChart::pointX(0, 1, 300), 34 + 150);
    EXPECT_DOUBLE_EQ(TemplateLineChart::pointX(0, 3, 300), 34);
    EXPECT_DOUBLE_EQ(TemplateLineChart::pointX(1, 3, 300), 34 + 150);
    EXPECT_DOUBLE_EQ(TemplateLineChart::pointX(2, 3, 300), 34 + 300);
}

TEST(TemplateLineChartLayout, ASinglePointIsPaintedAtTheMiddleWithReadsOnTop)
{
    // Deliveries and reads keep their value of 0, so they fall on the bottom line while the sends
    // reach the top.
    models::TemplateDailyPoint point;
    point.sent = 5; // the top of the scale: the highest line
    TemplateLineChart chart({point});
    chart.resize(300, TemplateLineChart::kHeight);
    const QImage image = chart.grab().toImage();
    // Of the 300 pixels, 42 are margins, leaving a plot 258 wide. The lone point is therefore at
    // 34 + 129 = 163.
    const double middle = TemplateLineChart::pointX(0, 1, 300 - 42);
    EXPECT_EQ(image.pixelColor(qRound(middle), 8), QColor(0x60, 0x7D, 0x8B));
    // Deliveries and reads are both 0; reads are drawn last.
    EXPECT_EQ(image.pixelColor(qRound(middle), 200 - 22), QColor(0xE4, 0x32, 0x2B));
}

TEST(TemplateAnalyticsRegistration, TheTemplateListOpensThePageByName)
{
    // Must come before createScreen(), which can find the page by name only once it is registered.
    registerTemplates();
    ui::ScreenArgs args;
    args.params = {{"category", "UTILITY"}, {"id", "99"}, {"name", "rappel_rdv"}};
    // The unique_ptr takes the returned page, so it is deleted even if an assertion below ends the
    // test early.
    std::unique_ptr<QWidget> page(ui::createScreen(QStringLiteral("TemplateAnalyticsScreen"), args));
    auto* screen = qobject_cast<TemplateAnalyticsScreen*>(page.get());
    ASSERT_NE(screen, nullptr);
    // Waits for the load to end, since the error checked next is known only then.
    EXPECT_TRUE(test::waitUntil([&] { return !screen->isLoading(); }));
    EXPECT_TRUE(screen->error().has_value()) << "no functions host in the tests";
}
