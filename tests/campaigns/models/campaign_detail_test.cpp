/*
 * Runs the campaign detail screen against a fake functions server and reads the result back from
 * its widgets by object name. A test first sets the reply, then opens the screen, waits until no
 * call is running and checks texts, figures, rates, the Meta section and the failure list. Server
 * handlers and tests share the replies under a mutex, and requests to open another page are
 * recorded instead of carried out. The scale of the chart is checked apart, through static
 * functions that need no widget.
 */
#include "campaigns/ui/campaign_detail_screen.h"

#include "campaigns/register.h"
#include "campaigns/ui/campaign_detail_chart.h"
#include "common/theme/zerya_theme.h"
#include "session/section_registry.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>

#include <mutex>

using namespace zerya;
using test::FakeFunctionsServer;
using test::waitUntil;
using ui::CampaignDetailChart;
using ui::CampaignDetailScreen;
using DetailReply = FakeFunctionsServer::Reply;

namespace {

// Launch time in seconds since the epoch, the unit of the record's at field. The points of the
// Meta series start from it and lie 86400 seconds, one day, apart.
const qint64 kDetailAt = 1741185000;

// Builds a full WhatsApp record in which extra wins: insert replaces the value of a key that is
// already there and adds the others. With {"sent", 3} the 8 sent become 3 while the 10 recipients
// stay, so a test states just what matters to it.
QVariantMap whatsappRecord(QVariantMap extra = {})
{
    QVariantMap record{{"id", "c1"},         {"channel", "whatsapp"}, {"templateName", "promo_mars"},
                       {"audience", "Tous"}, {"recipients", 10},      {"sent", 8},
                       {"delivered", 7},     {"read", 4},             {"reactions", 2},
                       {"failed", 0},        {"at", kDetailAt}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        record.insert(it.key(), it.value());
    return record;
}

// Fixture that owns the fake server, the replies it gives next and the screen under test. Replies
// have to be set before open() or load(), because those calls fetch the detail.
class CampaignDetailTest : public ::testing::Test {
protected:
    CampaignDetailTest()
    {
        // The handler reads detailReply when a call comes in, not when it is registered, so a test
        // can change the answer between two loads of the same screen.
        server.on("campaignDetail", [this](const auto&) {
            std::lock_guard lock(mutex);
            return detailReply;
        });
        server.on("enableTemplateInsights", [this](const auto&) {
            std::lock_guard lock(mutex);
            return enableReply;
        });
        // Stands in for the real page opener: it notes the screen name and its parameters and
        // returns nullptr, so no second page is built. It captures this, hence the reset in the
        // destructor.
        ui::setPageOpener([this](const QString& screen, const ui::ScreenArgs& args, QWidget*) -> QWidget* {
            opened.append({screen, args.params});
            return nullptr;
        });
    }
    // The order counts. The screen goes first, while the server and the opener still exist; then
    // the opener is cleared, since it points into this fixture; the remaining events run last,
    // before the members are destroyed.
    ~CampaignDetailTest() override
    {
        screen.reset();
        ui::setPageOpener(nullptr);
        test::drainEvents();
    }

    // Replaces the reply under the mutex, so that a handler can't read it half assigned. It
    // affects later calls and doesn't reload anything by itself.
    void answer(DetailReply reply)
    {
        std::lock_guard lock(mutex);
        detailReply = std::move(reply);
    }
    // Puts the record under "campaign", beside the entries of extra. Keys such as metaAvailable,
    // meta, reason and reasonCode belong to the reply and not to the record, so they go in extra.
    void answerDetail(const QVariantMap& record, QVariantMap extra = {})
    {
        extra.insert("campaign", record);
        answer(DetailReply::ok(extra));
    }

    // Builds the screen for campaign c1 and comes back once its first load is over. initial is the
    // record a previous page would hand over; without it the page depends on the reply alone. A
    // host that nobody listens on gives a network failure, while an empty one means the fake
    // server.
    void open(std::optional<models::Campaign> initial = std::nullopt, bool isAdmin = true,
              const QString& host = QString())
    {
        CampaignDetailScreen::Deps deps;
        deps.campaignId = "c1";
        deps.campaign = std::move(initial);
        deps.repository.emplace("t1", nullptr, data::CallableClient(host.isEmpty() ? server.url() : host, nullptr));
        deps.isAdmin = isAdmin;
        screen = std::make_unique<CampaignDetailScreen>(std::move(deps));
        // The width matters: at 420 the figure cards stand two to a row, which the test of the
        // figures relies on.
        screen->resize(420, 1400);
        screen->show();
        settle();
    }
    // Waits until neither a load nor the switching on of statistics is running, then lets pending
    // events finish so that the widgets match the new state. On a timeout the ASSERT leaves this
    // function alone: the test is marked as failed but its body goes on.
    void settle() const
    {
        ASSERT_TRUE(waitUntil([&] { return !screen->isLoading() && !screen->isEnabling(); }));
        test::drainEvents();
    }

    // Gives "<absent>" for a missing label, so that a single EXPECT_EQ can state either a text or
    // an absence. Names like noticeText occur in several notices, so in narrows the search to one
    // part. A null in, which is also what part() returns when it finds nothing, searches the whole
    // screen.
    QString textOf(const QString& objectName, QWidget* in = nullptr) const
    {
        auto* label = (in ? in : screen.get())->findChild<QLabel*>(objectName);
        return label ? label->text() : QStringLiteral("<absent>");
    }
    QWidget* part(const QString& objectName) const { return screen->findChild<QWidget*>(objectName); }
    // Collects the non-empty label texts below a widget, for sentences whose label is looked up by
    // content instead of by object name.
    QStringList texts(QWidget* in) const
    {
        QStringList out;
        for (const QLabel* label : in->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                out << label->text();
        return out;
    }
    // Maps the title of each card in figureGrid to the value shown. The title comes from a
    // property of the card, the value from its label. Being a map, it loses the order of the
    // cards; figureTitles() covers that. The grid must exist, so a record has to be on screen.
    QMap<QString, QString> figureValues() const
    {
        QMap<QString, QString> out;
        for (QWidget* card : part("figureGrid")->findChildren<QWidget*>("figureCard"))
            out.insert(card->property("title").toString(), card->findChild<QLabel*>("figureValue")->text());
        return out;
    }
    // Takes the titles from the static figures() applied to the screen's campaign, not from the
    // widgets, and so keeps the order in which the figures are listed. A campaign must be present,
    // as the optional is dereferenced.
    QStringList figureTitles() const
    {
        QStringList out;
        for (const auto& f : CampaignDetailScreen::figures(*screen->campaign()))
            out << f.title;
        return out;
    }
    // Maps the title of each rate to three texts: the percentage, the position of the bar and the
    // detail, which is empty when the row has no detail label. The bar counts in thousandths, so
    // "25,0 %" goes with "250".
    QMap<QString, QStringList> rateRows() const
    {
        QMap<QString, QStringList> out;
        for (QWidget* row : screen->findChildren<QWidget*>("rateRow")) {
            auto* detail = row->findChild<QLabel*>("rateDetail");
            out.insert(row->property("title").toString(),
                       {row->findChild<QLabel*>("rateValue")->text(),
                        QString::number(row->findChild<QProgressBar*>("rateBar")->value()),
                        detail ? detail->text() : QString()});
        }
        return out;
    }
    // An empty text means that no bar is up, which lets a test check that nothing was said.
    QString snack() const
    {
        const ui::SnackBar* bar = ui::SnackBar::current(screen.get());
        return bar ? bar->message() : QString();
    }

    // One request to open a page, as the recording opener received it.
    struct Opened {
        QString screen;
        QVariantMap params;
    };

    FakeFunctionsServer server;
    // Guards detailReply and enableReply, which the handlers read and the tests replace.
    std::mutex mutex;
    // By default the call succeeds but brings no campaign, so a test that needs a record has to
    // call answerDetail() first.
    DetailReply detailReply = DetailReply::ok(QVariantMap());
    DetailReply enableReply = DetailReply::ok(QVariantMap{{"ok", true}});
    // Held by pointer so that a test can destroy one page and open another on the same server,
    // whose call counts then run on.
    std::unique_ptr<CampaignDetailScreen> screen;
    QList<Opened> opened;
};

} // namespace

TEST(CampaignDetailChartScale, TheAxisCoversEverySeriesClicksIncluded)
{
    // The arguments are sent, delivered, read and clicked, in that order.
    const auto day = [](qint64 sent, qint64 delivered, qint64 read, qint64 clicked) {
        models::TemplateDailyPoint p;
        p.sent = sent;
        p.delivered = delivered;
        p.read = read;
        p.clicked = clicked;
        return p;
    };
    // The top of the axis is the largest count of the four series raised to a round value, and at
    // least 5 even without data. The grid holds zero, the middle and the top, with the middle
    // rounded up to a whole number. With 23 clicks the top is 25 and half of it, 12.5, becomes 13;
    // 250 is already round and stays, while 501 goes up to 1000.
    const struct {
        const char* name;
        QList<models::TemplateDailyPoint> series;
        qint64 top;
        QList<qint64> grid;
    } cases[] = {
        {"no point", {}, 5, {0, 3, 5}},
        {"all zero", {day(0, 0, 0, 0)}, 5, {0, 3, 5}},
        {"a largest count of 5", {day(5, 4, 1, 0)}, 5, {0, 3, 5}},
        {"7 read", {day(3, 3, 7, 0)}, 10, {0, 5, 10}},
        {"23 clicks above the rest", {day(20, 10, 2, 0), day(1, 1, 1, 23)}, 25, {0, 13, 25}},
        {"120 sent", {day(120, 0, 0, 0)}, 200, {0, 100, 200}},
        {"250 delivered", {day(0, 250, 0, 0)}, 250, {0, 125, 250}},
        {"501 sent", {day(501, 0, 0, 0)}, 1000, {0, 500, 1000}},
    };
    for (const auto& c : cases) {
        const CampaignDetailChart::Axis axis = CampaignDetailChart::axisFor(c.series);
        EXPECT_EQ(axis.top, c.top) << c.name;
        EXPECT_EQ(axis.grid, c.grid) << c.name;
    }

    // The first, the middle and the last point get a label, each index once: 7 points give 0, 3
    // and 6, while one point gives just 0.
    EXPECT_EQ(CampaignDetailChart::labelledPoints(1), QList<int>{0});
    EXPECT_EQ(CampaignDetailChart::labelledPoints(2), (QList<int>{0, 1}));
    EXPECT_EQ(CampaignDetailChart::labelledPoints(7), (QList<int>{0, 3, 6}));
    // The arguments are the index, the number of points and the width, and 34 is the offset on the
    // left. A single point has no interval to be spread over, so it takes half of the width.
    EXPECT_DOUBLE_EQ(CampaignDetailChart::pointX(0, 1, 300), 34 + 150) << "a single point sits in the middle";
    EXPECT_DOUBLE_EQ(CampaignDetailChart::pointX(2, 3, 300), 34 + 300);
}

TEST_F(CampaignDetailTest, OpenedWithTheRecordAndNoNetworkItShowsTheRecordAndOffersARetry)
{
    // The host has no listener, so the load fails while the handed record is already on the page.
    // The failure must stay within the Meta section and leave the rest readable.
    open(models::Campaign::fromMap("c1", whatsappRecord({{"city", "Abidjan"}, {"byName", "Awa"}})), true,
         "http://127.0.0.1:1");
    EXPECT_EQ(*screen->error(), "Réseau indisponible. Vérifiez votre connexion.");
    EXPECT_EQ(textOf("channelText"), "Diffusion WhatsApp");
    EXPECT_EQ(textOf("campaignTitle"), "promo_mars");
    EXPECT_EQ(textOf("templateLine"), "Modèle : promo_mars");
    EXPECT_EQ(textOf("audienceLine"), "Audience : Tous");
    EXPECT_EQ(textOf("branchLine"), "Succursale : Abidjan");
    EXPECT_EQ(textOf("byLine"), "Lancée par Awa");
    // The expected date goes through launchText as well, so the check doesn't depend on the time
    // zone of the machine.
    EXPECT_EQ(textOf("dateLine"), CampaignDetailScreen::launchText(QDateTime::fromSecsSinceEpoch(kDetailAt)));
    EXPECT_EQ(figureValues().value("Envoyés"), "8");
    ASSERT_NE(part("metaError"), nullptr);
    EXPECT_EQ(textOf("noticeText", part("metaError")), "Réseau indisponible. Vérifiez votre connexion.");
    EXPECT_NE(part("metaError")->findChild<QPushButton*>("retryButton"), nullptr);
    // The record counts 0 failures, and a failed load must not turn that into missing information.
    EXPECT_EQ(textOf("noFailures"), "Aucun échec — tout est parti.");
}

TEST_F(CampaignDetailTest, WithoutARecordAFailedLoadFillsThePage)
{
    answer(DetailReply::error("NOT_FOUND", "Campagne supprimée.", 404));
    open();
    // Nothing was handed over, so there is no record to fall back on: the notice takes the place
    // of the page, header included, and shows the server's own words.
    ASSERT_NE(part("detailMissing"), nullptr);
    EXPECT_EQ(textOf("noticeText", part("detailMissing")), "Campagne supprimée.");
    EXPECT_EQ(part("headerCard"), nullptr);

    // The retry loads again and the page fills.
    answerDetail(whatsappRecord());
    part("detailMissing")->findChild<QPushButton*>("retryButton")->click();
    settle();
    EXPECT_EQ(part("detailMissing"), nullptr);
    EXPECT_EQ(textOf("campaignTitle"), "promo_mars");
    // One call for the opening and one for the retry. The comparison below takes the whole map, so
    // the request holds the campaign id and nothing else.
    EXPECT_EQ(server.callCount("campaignDetail"), 2);
    EXPECT_EQ(server.requests().constLast().data.toMap(), (QVariantMap{{"campaignId", "c1"}}));
}

TEST_F(CampaignDetailTest, FiguresAndRatesOfEachChannel)
{
    // Delivered and read are 0 here, and both serve as a base or a count in the rates below.
    // noDate is there to bring out the "Sans date" figure, and 1500 recipients to show the
    // grouping of thousands.
    answerDetail(whatsappRecord({{"recipients", 1500}, {"sent", 3}, {"delivered", 0}, {"read", 0}, {"reactions", 0},
                                 {"failed", 1}, {"noDate", 2}}));
    open();
    EXPECT_EQ(figureTitles(), (QStringList{"Ciblés", "Envoyés", "Délivrés", "Lus", "Réactions", "Échecs", "Sans date"}));
    // The expected text is made with QLocale because French groups thousands with a special space
    // that a typed literal would easily get wrong.
    EXPECT_EQ(figureValues().value("Ciblés"), QLocale(QLocale::French, QLocale::France).toString(1500));
    // Counts the columns as the number of different x positions among the cards, whatever the
    // number of rows.
    const auto columns = [&] {
        QSet<int> xs;
        for (QWidget* card : part("figureGrid")->findChildren<QWidget*>("figureCard"))
            xs.insert(card->x());
        return xs.size();
    };
    EXPECT_EQ(columns(), 2) << "a narrow page";
    screen->resize(800, 1400);
    // The cards move when the layout handles the resize, not within resize() itself, so the count
    // is polled.
    ASSERT_TRUE(waitUntil([&] { return columns() == 3; })) << "three to a row from 560 wide";
    screen->resize(420, 1400);
    ASSERT_TRUE(waitUntil([&] { return columns() == 2; }));
    const QMap<QString, QStringList> rows = rateRows();
    EXPECT_EQ(rows.value("Taux de délivrance"), (QStringList{"0,0 %", "0", "0 délivrés sur 3 envoyés"}));
    // A rate over 0 delivered must read as 0,0 % with an empty bar instead of dividing by zero.
    EXPECT_EQ(rows.value("Taux de lecture"), (QStringList{"0,0 %", "0", "0 lus sur 0 délivrés"}));
    EXPECT_EQ(rows.value("Taux de réaction"), (QStringList{"0,0 %", "0", "0 réactions sur 0 délivrés"}));
    // Attempts are sent plus failed and leave the 1500 recipients aside: 1 / (3 + 1) is 25 %,
    // hence 250 on the bar.
    EXPECT_EQ(rows.value("Taux d'échec"), (QStringList{"25,0 %", "250", "1 échecs sur 4 tentatives"}));

    // The same screen now gets an e-mail record, so the refresh must also remove what belonged to
    // WhatsApp, such as the template line. The record has no date, which shows as a dash, and its
    // 3 reactions must not produce a figure.
    answerDetail({{"id", "c1"}, {"channel", "email"}, {"subject", "Soldes"}, {"sent", 7}, {"failed", 1},
                  {"noEmail", 4}, {"reactions", 3}});
    screen->findChild<QAction*>("refreshAction")->trigger();
    settle();
    EXPECT_EQ(textOf("channelText"), "Campagne e-mail");
    EXPECT_EQ(textOf("templateLine"), "<absent>");
    EXPECT_EQ(textOf("dateLine"), "—");
    EXPECT_EQ(figureTitles(), (QStringList{"Ciblés", "Envoyés", "Échecs", "Sans e-mail"}));
    EXPECT_EQ(rateRows().keys(), QStringList{"Taux d'échec"});
    // 1 failed out of 7 + 1 attempts is 12,5 %, or 125 on the bar. The e-mail row has no detail
    // line, so the third text is empty.
    EXPECT_EQ(rateRows().value("Taux d'échec"), (QStringList{"12,5 %", "125", ""}));
    EXPECT_TRUE(texts(part("ratesBlock"))
                    .contains("Le canal e-mail ne renvoie ni accusé de réception ni accusé de lecture : seuls les "
                              "refus du serveur d'envoi sont connus."));
}

TEST_F(CampaignDetailTest, AnUnfinishedCampaignShowsItsProgressAndResumes)
{
    answerDetail(whatsappRecord({{"recipients", 10}, {"remaining", 1}}));
    open();
    EXPECT_EQ(textOf("remainingText"), "1 restant");
    // Served means recipients minus remaining, not sent: 10 - 1 is 9 of 10, so 900 thousandths,
    // although the record counts 8 sent.
    EXPECT_EQ(screen->findChild<QProgressBar*>("progressBar")->value(), 900);
    EXPECT_EQ(textOf("progressText"), "9 sur 10 contacts servis. Envoyez les lots suivants avec « Reprendre l'envoi ».");
    auto* resume = screen->findChild<QPushButton*>("resumeButton");
    ASSERT_NE(resume, nullptr);
    EXPECT_EQ(resume->text(), "Reprendre l'envoi");
    // The composer is asked for by name and gets the campaign id alone. The recording opener
    // catches the request, so this page stays as it is.
    resume->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].screen, "CampaignComposerScreen");
    EXPECT_EQ(opened[0].params, (QVariantMap{{"resumeCampaignId", "c1"}}));

    // Four left instead of one brings out the plural "restants".
    answerDetail(whatsappRecord({{"recipients", 10}, {"remaining", 4}}));
    screen->load();
    settle();
    EXPECT_EQ(textOf("remainingText"), "4 restants");

    // Finished since: the progress and its action go.
    answerDetail(whatsappRecord({{"remaining", 0}}));
    screen->load();
    settle();
    EXPECT_EQ(part("progressCard"), nullptr);
    EXPECT_EQ(screen->findChild<QPushButton*>("resumeButton"), nullptr);
}

TEST_F(CampaignDetailTest, ReactionEmojisShowTheTwelveMostUsed)
{
    // The counts rise with the position, from 1 for the first face to 15 for the last. The map
    // sorts by key, so the order of the chips has to come from the counts. Going down from 15, the
    // twelfth chip has 4, which belongs to the fourth face, and the faces with 3, 2 and 1 drop
    // out.
    QVariantMap emojis;
    const QStringList faces{"😀", "😁", "😂", "🤣", "😃", "😄", "😅", "😆", "😉", "😊", "😋", "😎", "😍", "😘", "🥰"};
    for (int i = 0; i < faces.size(); ++i)
        emojis.insert(faces[i], i + 1);
    answerDetail(whatsappRecord({{"reactionEmojis", emojis}}));
    open();
    QStringList chips;
    for (QLabel* chip : screen->findChildren<QLabel*>("emojiChip"))
        chips << chip->text();
    ASSERT_EQ(chips.size(), 12);
    EXPECT_EQ(chips.first(), "🥰 15");
    EXPECT_EQ(chips.last(), "🤣 4");
}

TEST_F(CampaignDetailTest, TheMetaSectionFollowsTheReply)
{
    // Each point leaves out some counters, as a reply may, and no point has a delivered count.
    const QVariantList series{QVariantMap{{"start", kDetailAt}, {"sent", 5}, {"clicked", 1}},
                              QVariantMap{{"start", kDetailAt + 86400}, {"sent", 9}, {"read", 3}}};
    answerDetail(whatsappRecord(),
                 {{"metaAvailable", true}, {"meta", QVariantMap{{"sent", 1234}, {"clicked", 7}, {"series", series}}}});
    open();
    QWidget* block = part("metaBlock");
    ASSERT_NE(block, nullptr);
    QMap<QString, QString> cards;
    // These cards lie inside metaBlock, so they are read here and not through figureValues(),
    // which looks in figureGrid.
    for (QWidget* card : block->findChildren<QWidget*>("figureCard"))
        cards.insert(card->property("title").toString(), card->findChild<QLabel*>("figureValue")->text());
    EXPECT_EQ(cards.value("Envoyés (Meta)"), QLocale(QLocale::French, QLocale::France).toString(1234));
    EXPECT_EQ(cards.value("Clics"), "7");
    auto* chart = block->findChild<CampaignDetailChart*>();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->series().size(), 2);
    EXPECT_EQ(chart->height(), 200);
    QStringList legend;
    for (QWidget* entry : block->findChildren<QWidget*>("legendEntry"))
        legend << entry->findChild<QLabel*>()->text();
    // The legend names the four series even though no point here carries a delivered count.
    EXPECT_EQ(legend, (QStringList{"Envoyés", "Délivrés", "Lus", "Clics"}));
    EXPECT_EQ(textOf("metaNote"),
              "Données Meta pour le modèle « promo_mars », de la date d'envoi à 7 jours après. Elles couvrent TOUS les "
              "envois de ce modèle sur la période, campagne comprise — les chiffres ci-dessus, eux, ne comptent que "
              "cette campagne.");

    // A failed reload keeps the figures above and reports in the section.
    answer(DetailReply::error("UNAVAILABLE", "Serveur occupé.", 503));
    screen->load();
    settle();
    EXPECT_EQ(textOf("campaignTitle"), "promo_mars");
    EXPECT_EQ(textOf("noticeText", part("metaError")), "Serveur occupé.");

    // Metrics available but without a single point is a case of its own: a notice says the data
    // may come late, where the chart would otherwise stand.
    answerDetail(whatsappRecord(), {{"metaAvailable", true}, {"meta", QVariantMap{{"series", QVariantList{}}}}});
    screen->load();
    settle();
    EXPECT_EQ(textOf("noticeText", part("metaEmpty")),
              "Meta n'a encore aucun point sur la fenêtre de cette campagne. Les statistiques de modèles accusent "
              "souvent quelques heures de retard.");

    // metaAvailable is missing, so the server's reason is shown. The footer and the button go with
    // the code "insights"; any other code, like this one, must not offer to switch the statistics
    // on.
    answerDetail(whatsappRecord(), {{"reason", "Campagne e-mail : pas de modèle."}, {"reasonCode", "email"}});
    screen->load();
    settle();
    EXPECT_EQ(textOf("noticeText", part("metaUnavailable")), "Campagne e-mail : pas de modèle.");
    EXPECT_EQ(textOf("noticeFooter", part("metaUnavailable")), "<absent>");
    EXPECT_EQ(screen->findChild<QPushButton*>("enableButton"), nullptr);

    // Without a reason in the reply, the screen falls back on a sentence of its own.
    answerDetail(whatsappRecord());
    screen->load();
    settle();
    EXPECT_EQ(textOf("noticeText", part("metaUnavailable")), "Métriques Meta indisponibles pour cette campagne.");
}

TEST_F(CampaignDetailTest, AnAdministratorSwitchesTheStatisticsOn)
{
    const QString footer = "Les statistiques de modèles s'activent une seule fois pour ce compte WhatsApp Business. "
                           "Sinon : WhatsApp Manager → Paramètres du compte → Insights.";
    answerDetail(whatsappRecord(), {{"reason", "Statistiques de modèles désactivées."}, {"reasonCode", "insights"}});
    // The second argument is isAdmin: this reader gets the same reason and the same footer, but
    // not the button.
    open(std::nullopt, false);
    EXPECT_EQ(textOf("noticeText", part("metaUnavailable")), "Statistiques de modèles désactivées.");
    EXPECT_EQ(textOf("noticeFooter", part("metaUnavailable")), footer);
    EXPECT_EQ(screen->findChild<QPushButton*>("enableButton"), nullptr) << "not for an agent";
    screen.reset();

    open(std::nullopt, true);
    auto* enable = screen->findChild<QPushButton*>("enableButton");
    ASSERT_NE(enable, nullptr);
    EXPECT_EQ(enable->text(), "Activer les statistiques");

    // Refused: the server's words in red, and the button is back.
    {
        // The lock has its own block so that it is released before the click. The handler takes
        // the same mutex, and holding it while waiting for the reply would block the call.
        std::lock_guard lock(mutex);
        enableReply = DetailReply::error("PERMISSION_DENIED", "Jeton Meta expiré.", 403);
    }
    enable->click();
    settle();
    EXPECT_EQ(snack(), "Jeton Meta expiré.");
    EXPECT_EQ(ui::SnackBar::current(screen.get())->kind(), ui::SnackKind::Failure);
    // The button is searched again instead of reusing enable, because the section may have been
    // rebuilt since the click.
    ASSERT_NE(screen->findChild<QPushButton*>("enableButton"), nullptr);
    EXPECT_EQ(server.callCount("campaignDetail"), 2) << "one load for each of the two pages, no reload";

    // Switched on: green, then the detail loads again.
    {
        std::lock_guard lock(mutex);
        enableReply = DetailReply::ok(QVariantMap{{"ok", true}});
    }
    // The new detail has to be in place before the click, as a successful switch starts the reload
    // without further action.
    answerDetail(whatsappRecord(), {{"metaAvailable", true}, {"meta", QVariantMap{{"series", QVariantList{}}}}});
    screen->findChild<QPushButton*>("enableButton")->click();
    settle();
    EXPECT_EQ(snack(), "Statistiques activées ✅ Les données vont apparaître.");
    EXPECT_EQ(ui::SnackBar::current(screen.get())->kind(), ui::SnackKind::Success);
    // Two openings plus the reload after the success. The other call also counts 2: the refused
    // attempt and the accepted one.
    EXPECT_EQ(server.callCount("campaignDetail"), 3);
    EXPECT_EQ(server.callCount("enableTemplateInsights"), 2);
    EXPECT_NE(part("metaEmpty"), nullptr);
}

TEST_F(CampaignDetailTest, FailedContactsAreCopiedInOneTap)
{
    // Makes 200 detailed failures: a complete one, one without any contact, and 198 bare numbers,
    // i going from 2 to 199. As failed is 230, the line under the list has to announce 230 - 200 =
    // 30 more.
    QVariantList rows;
    rows << QVariantMap{{"convId", "2250701020304"}, {"name", "Awa"}, {"error", "Numéro invalide"}};
    rows << QVariantMap{{"convId", ""}, {"email", ""}, {"name", "Sans contact"}};
    for (int i = 2; i < 200; ++i)
        rows << QVariantMap{{"convId", QString::number(2250700000000 + i)}};
    answerDetail(whatsappRecord({{"failed", 230}, {"failedContacts", rows}}));
    open();
    const QList<ui::TapFrame*> lines = screen->findChildren<ui::TapFrame*>("failureRow");
    ASSERT_EQ(lines.size(), 200);
    EXPECT_EQ(lines[0]->findChild<QLabel*>("failureLabel")->text(), "Awa");
    EXPECT_EQ(lines[0]->findChild<QLabel*>("failureError")->text(), "Numéro invalide");
    // A failure without an error gets no error label at all, not an empty one.
    EXPECT_EQ(lines[2]->findChild<QLabel*>("failureError"), nullptr);
    EXPECT_EQ(textOf("failuresBeyond"), "30 échec(s) supplémentaire(s) comptés au-delà du plafond de détail.");
    EXPECT_TRUE(texts(part("failuresBlock"))
                    .contains("Appuyez sur une ligne pour copier le numéro et rappeler le contact. Détail limité aux "
                              "200 premiers échecs."));

    lines[0]->onTap();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "2250701020304");
    EXPECT_EQ(snack(), "Numéro copié : 2250701020304");
    // The first message is taken down so that the empty snack() further on proves the second tap
    // said nothing. The clipboard gets a known text for the same reason.
    ui::SnackBar::current(screen.get())->dismiss();
    test::drainEvents();
    QGuiApplication::clipboard()->setText("avant");
    lines[1]->onTap();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "avant") << "an empty contact copies nothing";
    EXPECT_EQ(snack(), "");

    // An e-mail record lists its failures under another key and by address, which is what gets
    // copied and named in the message. One failure counted and one detailed leaves nothing beyond
    // the list.
    answerDetail({{"id", "c1"}, {"channel", "email"}, {"failed", 1},
                  {"failures", QVariantList{QVariantMap{{"email", "awa@exemple.ci"}}}}});
    screen->load();
    settle();
    screen->findChild<ui::TapFrame*>("failureRow")->onTap();
    EXPECT_EQ(snack(), "Adresse copié : awa@exemple.ci");
    EXPECT_EQ(textOf("failuresBeyond"), "<absent>");
}

TEST_F(CampaignDetailTest, FailuresCountedWithoutTheirDetail)
{
    // The static text is checked for 1 and 2 because the noun and the participle both change with
    // the number.
    EXPECT_EQ(CampaignDetailScreen::uncountedFailuresText(1),
              "1 échec compté, mais sans le détail : ces échecs sont antérieurs à cette version, qui seule enregistre "
              "le nom des contacts non joints.");
    EXPECT_EQ(CampaignDetailScreen::uncountedFailuresText(2),
              "2 échecs comptés, mais sans le détail : ces échecs sont antérieurs à cette version, qui seule "
              "enregistre le nom des contacts non joints.");
    // A count without any list must not pass for the absence of failures: the notice with the
    // count replaces the "noFailures" line.
    answerDetail(whatsappRecord({{"failed", 2}}));
    open();
    EXPECT_EQ(textOf("noticeText", part("failuresUncounted")), CampaignDetailScreen::uncountedFailuresText(2));
    EXPECT_EQ(textOf("noFailures"), "<absent>");
}

TEST_F(CampaignDetailTest, TheMenuReloadsOnlyWhenNoLoadRuns)
{
    answerDetail(whatsappRecord());
    open();
    QAction* refresh = screen->findChild<QAction*>("refreshAction");
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(refresh->text(), "Actualiser les chiffres");
    EXPECT_TRUE(refresh->isEnabled());
    screen->load();
    // Read straight after load(), before any event is processed, so the reply can't have come in
    // and ended the load yet.
    EXPECT_TRUE(screen->isLoading());
    EXPECT_FALSE(refresh->isEnabled());
    // Qt ignores trigger() on a disabled action, so this must not add a call: the count stays at
    // the opening plus the direct load().
    refresh->trigger();
    settle();
    EXPECT_EQ(server.callCount("campaignDetail"), 2) << "the menu entry waits for the running load";
}

TEST_F(CampaignDetailTest, OpenedByNameWithTheRecordHandedOver)
{
    // The screens have to be registered under their names before createScreen can build one from
    // its name further down.
    registerCampaigns();
    // The static open() passes the id and the record on as parameters. The test catches them and
    // builds the page from them by hand, which shows that the record survives the trip.
    CampaignDetailScreen::open(nullptr, {}, "c9", models::Campaign::fromMap("c9", {{"subject", "Soldes d'été"}}));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].screen, "CampaignDetailScreen");
    ui::ScreenArgs args;
    args.showBack = true;
    args.params = opened[0].params;
    // Nobody signed in: no workspace, yet the handed record shows at once.
    std::unique_ptr<QWidget> page(ui::createScreen("CampaignDetailScreen", args));
    auto* detail = qobject_cast<CampaignDetailScreen*>(page.get());
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !detail->isLoading(); }));
    EXPECT_EQ(detail->findChild<QLabel*>("campaignTitle")->text(), "Soldes d'été");
    // The load ends in an error about the missing workspace, and as in the case without network
    // this stays in the Meta section below the record.
    EXPECT_EQ(detail->findChild<QWidget*>("metaError")->findChild<QLabel*>("noticeText")->text(), "Aucune entreprise.");
}

// The open screen takes the lines and greys of a new theme.
TEST_F(CampaignDetailTest, AThemeChangeReachesTheOpenScreen)
{
    // One failure with an error text, so that the failure box and its grey error label exist and
    // can be checked.
    QVariantList rows{QVariantMap{{"convId", "2250701020304"}, {"name", "Awa"}, {"error", "Numéro invalide"}}};
    answerDetail(whatsappRecord({{"failed", 1}, {"failedContacts", rows}}));
    const theme::ThemeData light = theme::ZeryaTheme::light(QColor());
    const theme::ThemeData dark = theme::ZeryaTheme::dark(QColor());
    // If both themes had the same grey or the same divider, the checks after the switch would pass
    // without any change having reached the screen.
    ASSERT_NE(light.hint, dark.hint);
    ASSERT_NE(light.divider, dark.divider);
    // A known starting theme is applied before the screen is built, whatever was applied earlier
    // in the process.
    theme::ZeryaTheme::apply(light, false);
    open();
    // Compares box borders through their style sheets and grey texts through their palettes, as
    // the two are coloured in different ways. The type size has to be the same in both themes.
    const auto looks = [&](const theme::ThemeData& t) {
        for (const char* box : {"headerCard", "failuresBox"})
            EXPECT_TRUE(part(box)->styleSheet().contains(theme::css(t.divider))) << box;
        for (const char* grey : {"templateLine", "failureError"})
            EXPECT_EQ(screen->findChild<QLabel*>(grey)->palette().color(QPalette::WindowText), t.hint) << grey;
        EXPECT_EQ(screen->findChild<QLabel*>("failureError")->font().pixelSize(), theme::text::hint);
    };
    looks(light);
    test::shootWidget(screen.get(), QStringLiteral("campaign_detail_light"));
    // The screen stays open and isn't loaded again, so the new colours must come from the theme
    // change alone.
    theme::ZeryaTheme::apply(dark, false);
    test::drainEvents();
    looks(dark);
    test::shootWidget(screen.get(), QStringLiteral("campaign_detail_dark"));
    // The theme belongs to the whole application, so the light one is put back for the tests that
    // follow.
    theme::ZeryaTheme::apply(light, false);
}
