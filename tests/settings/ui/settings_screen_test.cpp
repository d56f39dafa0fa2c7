/*
 * Drives the settings hub as a signed-in user would: tapping rows, switching the theme and
 * searching. The fixture signs in against a test cloud, waits for the user and then the workspace,
 * and only then builds the hub. Opening a page goes through a global hook, replaced here by a
 * recorder, so a tap is judged by the screen name and parameters it asked for. Most checks read
 * the hub's model, where headings and rows share one list.
 */
#include "settings/ui/settings_screen.h"

#include "settings/ui/settings_entries.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/app_nav_menu.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

using namespace zerya;
using test::waitUntil;
using ui::settings::SettingsModel;
using ui::settings::SettingsScreen;

namespace {

class SettingsHubTest : public test::ShellTest {
protected:
    void SetUp() override
    {
        test::ShellTest::SetUp();
        // The recorder notes the request and returns null, so no page is built.
        ui::setPageOpener([this](const QString& screen, const ui::ScreenArgs& args, QWidget*) -> QWidget* {
            opened << screen;
            openedParams = args.params;
            return nullptr;
        });
    }
    void TearDown() override
    {
        // The hub goes first, while the controllers it was built on still exist. The opener is
        // then emptied because its lambda holds this fixture, which is about to be destroyed.
        hub.reset();
        ui::setPageOpener({});
        test::ShellTest::TearDown();
    }

    void open(const QString& role)
    {
        context = makeControllers();
        account = cloud.signInAs(role);
        // Signing in reaches the controller later, so the uid is awaited before the workspace is
        // loaded and the hub built.
        ASSERT_TRUE(waitUntil([&] { return auth->user() && auth->user()->uid == account.uid; }));
        tenant->load(account.tenantId);
        ASSERT_TRUE(waitUntil([&] { return tenant->tenant().has_value(); }));
        hub = std::make_unique<SettingsScreen>(context);
        hub->resize(420, 640);
        hub->show();
        test::drainEvents();
    }

    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < hub->model()->rowCount(); ++i) {
            if (hub->model()->item(i).kind == SettingsModel::Row)
                out << hub->model()->item(i).text;
        }
        return out;
    }
    // Looks through headings as well as rows and returns the first match, or -1. This is what lets
    // a test tap a heading.
    int find(const QString& title) const
    {
        for (int i = 0; i < hub->model()->rowCount(); ++i) {
            if (hub->model()->item(i).text == title)
                return i;
        }
        return -1;
    }
    void tap(const QString& title)
    {
        const int at = find(title);
        ASSERT_GE(at, 0) << title.toStdString();
        const QModelIndex index = hub->model()->index(at);
        // visualRect() is relative to the viewport, so a row further down must be scrolled into
        // view before its centre can be clicked.
        hub->list()->scrollTo(index);
        QTest::mouseClick(hub->list()->viewport(), Qt::LeftButton, {}, hub->list()->visualRect(index).center());
    }
    void search(const QString& text) { hub->searchField()->setText(text); }
    // The stack shows either the list or another page, so any page but the list counts as the
    // no-match message.
    bool noMatchShown() const { return hub->findChild<QStackedWidget*>()->currentWidget() != hub->list(); }

    state::AppContext context;
    test::TestUser account;
    std::unique_ptr<SettingsScreen> hub;
    QStringList opened;
    QVariantMap openedParams;
};

} // namespace

TEST(SettingsFold, LowersAndFoldsOnlyTheListedAccents)
{
    // Accents go and capitals are lowered, but the ligatures œ and æ, the curly apostrophe and the
    // French quotes stay. An emoji takes two UTF-16 units and must come through whole, with the é
    // after it still folded.
    EXPECT_EQ(ui::settings::fold(QStringLiteral("ÉLÈVE Ça Ôté Ÿ")), QStringLiteral("eleve ca ote y"));
    EXPECT_EQ(ui::settings::fold(QStringLiteral("Œuvre, l’æther — « x »")), QStringLiteral("œuvre, l’æther — « x »"));
    EXPECT_EQ(ui::settings::fold(QStringLiteral("😀é")), QStringLiteral("😀e"));
}

TEST_F(SettingsHubTest, AdministratorTapsRowsThatOpenTheirScreensByName)
{
    open(QStringLiteral("tenant_admin"));
    EXPECT_GT(rows().size(), 70);
    EXPECT_EQ(hub->model()->item(0).kind, SettingsModel::Heading);
    EXPECT_EQ(hub->model()->item(0).text, QStringLiteral("Apparence"));
    test::shootWidget(hub.get(), QStringLiteral("settings_screen"));

    struct Case {
        const char* title;
        const char* screen;
        QVariantMap params;
    };
    const QList<Case> cases = {
        {"Caisse", "CashScreen", {{"city", QString()}}},
        {"Dépenses", "CashLedgerScreen", {{"kind", "depense"}, {"city", QString()}}},
        {"Bons de commande", "TradeDocsScreen", {{"kind", "purchase_order"}}},
        {"Succursales", "CitiesScreen", {}},
        {"Signalements", "ReportsScreen", {{"tenantId", account.tenantId}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Only the names need clearing: each opening overwrites the parameters, so Succursales
        // must really have passed an empty map.
        opened.clear();
        tap(QString::fromUtf8(c.title));
        EXPECT_EQ(opened, QStringList{QString::fromUtf8(c.screen)});
        EXPECT_EQ(openedParams, c.params);
    }
    // The e-mail row and the headings do nothing.
    opened.clear();
    tap(QStringLiteral("Email"));
    tap(QStringLiteral("Terrain & facturation"));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(SettingsHubTest, ThemeRowsSwitchTheModeAndTheHubRedraws)
{
    open(QStringLiteral("tenant_admin"));
    tap(QStringLiteral("Clair"));
    EXPECT_EQ(theme->mode(), theme::ThemeMode::Light);
    EXPECT_EQ(hub->model()->item(find(QStringLiteral("Clair"))).trailing, ui::settings::TrailingMark::Check);
    EXPECT_EQ(hub->model()->item(find(QStringLiteral("Sombre"))).trailing, ui::settings::TrailingMark::EmptyCircle);
    // Set on the controller, not by a tap, and read back without waiting: the hub has to follow
    // the change of mode at once.
    theme->setMode(theme::ThemeMode::Dark);
    EXPECT_EQ(hub->model()->item(find(QStringLiteral("Sombre"))).trailing, ui::settings::TrailingMark::Check);
    EXPECT_EQ(hub->model()->item(find(QStringLiteral("Sombre"))).iconColor, QColor::fromRgba(0xFFE4322B));
}

TEST_F(SettingsHubTest, AdministratorSearches)
{
    open(QStringLiteral("tenant_admin"));
    const QStringList all = rows();
    // Profit and Caisse belong here although their titles lack the word: a search looks beyond
    // titles.
    const QStringList depenses = {"Profit", "Caisse", "Dépenses", "Budget des dépenses", "Catégories de dépenses"};
    struct Case {
        QString query;
        QStringList titles;
    };
    // Each word narrows the result: "Thème" keeps three rows, and adding "nuit" leaves Sombre.
    // Case, accents and extra spaces make no difference, and a query of spaces counts as none.
    const QList<Case> cases = {
        {QStringLiteral("DÉPENSES"), depenses},
        {QStringLiteral("depenses"), depenses},
        {QStringLiteral("Thème"), {"Système", "Clair", "Sombre"}},
        {QStringLiteral("theme nuit"), {"Sombre"}},
        {QStringLiteral("  theme   nuit "), {"Sombre"}},
        {QStringLiteral("caisse solde"), {"Dettes clients", "Caisse"}},
        {QStringLiteral("mpesa"), {"Moyens de paiement"}},
        {QStringLiteral("   "), all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        search(c.query);
        EXPECT_EQ(rows(), c.titles);
        EXPECT_FALSE(noMatchShown());
    }

    // The section's name takes part: every row of both administration groups.
    search(QStringLiteral("administration"));
    QStringList expected;
    // Built from the hub's own context, so both start from the same permitted rows.
    const auto kept = ui::settings::settingEntries(ui::settings::SettingsCtx::of(context));
    for (const auto* e : kept) {
        if (e->section.contains(QStringLiteral("administration"), Qt::CaseInsensitive))
            expected << e->title;
    }
    EXPECT_EQ(rows(), expected);
    EXPECT_FALSE(rows().contains(QStringLiteral("Pointer mon arrivée")));

    // Live subtitles are searched: the user's own address finds "Email".
    search(auth->user()->email);
    EXPECT_TRUE(rows().contains(QStringLiteral("Email")));
}

TEST_F(SettingsHubTest, TypingBringsTheListBackToTheTop)
{
    open(QStringLiteral("tenant_admin"));
    QScrollBar* bar = hub->list()->verticalScrollBar();
    // If the list fitted the window, the bar would stay at 0 and the last check would prove
    // nothing.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    QTest::keyClicks(hub->searchField(), QStringLiteral("e"));
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(hub->query(), QStringLiteral("e"));
}

TEST_F(SettingsHubTest, AgentFindsNoPaymentModesAndOpensReminders)
{
    open(QStringLiteral("agent"));
    EXPECT_FALSE(rows().contains(QStringLiteral("Moyens de paiement")));
    tap(QStringLiteral("Relances"));
    EXPECT_EQ(opened, QStringList{QStringLiteral("RemindersScreen")});

    // The same word finds a row for an administrator, so the search must keep to rows the role may
    // see. The message quotes the query without its outer spaces.
    search(QStringLiteral(" mpesa "));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(noMatchShown());
    EXPECT_EQ(hub->findChild<QLabel*>(QStringLiteral("settingsNoMatch"))->text(),
              QStringLiteral("Aucun réglage ne correspond à « mpesa »."));

    // Clearing shows every row again.
    search(QString());
    EXPECT_FALSE(noMatchShown());
    EXPECT_TRUE(rows().contains(QStringLiteral("Relances")));
}
