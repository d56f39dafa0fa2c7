#include "operator/ui/crm_sheet.h"
#include "operator/ui/tenants_screen.h"

#include "base/clock.h"
#include "common/theme/zerya_theme.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/controls/zerya_search_field.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWidgetAction>

#include <memory>

using namespace zerya;
using models::TenantSummary;
using test::FakeFunctionsServer;
using ui::TenantsScreen;

namespace {

using TenantsReply = FakeFunctionsServer::Reply;

// Given in UTC, so ages computed from it do not depend on the machine's time zone.
const QDateTime kTenantsNow(QDate(2026, 3, 7), QTime(12, 0), Qt::UTC);

QVariantMap tenantsMap(const QString& id, const QString& name, const QVariantMap& extra = {})
{
    // The extras are inserted last, so an extra "id" or "name" would replace the one given here.
    QVariantMap m{{"id", id}, {"name", name}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        m.insert(it.key(), it.value());
    return m;
}

TenantSummary tenantsSummary(const QVariantMap& map)
{
    return TenantSummary::fromMap(map, QString());
}

QVariantList tenantsMany(int count)
{
    QVariantList list;
    // Ids are padded to three digits, t000, t001 and so on, while the names carry the bare number.
    // A search for "Société 7" therefore also finds 70 to 74.
    for (int i = 0; i < count; ++i)
        list << tenantsMap(QStringLiteral("t%1").arg(i, 3, 10, QChar('0')), QStringLiteral("Société %1").arg(i));
    return list;
}

ui::CrmSheet* tenantsShownCrmSheet()
{
    // The CRM sheet opens in a window of its own, so the visible top-level windows are searched.
    // Null means that it is not shown yet, which lets a caller poll.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            if (auto* found = top->findChild<ui::CrmSheet*>())
                return found;
    return nullptr;
}

TEST(TenantsRules, LastOpeningAtItsBounds)
{
    // Up to 7 days is green, 8 to 30 orange, and beyond that red, like a workspace never opened.
    // Months are whole periods of 30 days, so 65 days reads 2 months. The label changes to months
    // at 30 days, one day before the colour turns red.
    const QColor red(0xD3, 0x2F, 0x2F);
    const QColor green(0x38, 0x8E, 0x3C);
    const QColor orange(0xEF, 0x6C, 0x00);
    struct Case {
        std::optional<int> days;
        QString label;
        QColor colour;
    };
    const QList<Case> cases{
        {std::nullopt, "Jamais ouverte", red}, {0, "Vue aujourd'hui", green}, {1, "Vue hier", green},
        {2, "Vue il y a 2 j", green},          {7, "Vue il y a 7 j", green},   {8, "Vue il y a 8 j", orange},
        {29, "Vue il y a 29 j", orange},       {30, "Vue il y a 1 mois", orange}, {31, "Vue il y a 1 mois", red},
        {65, "Vue il y a 2 mois", red},
    };
    for (const Case& c : cases) {
        // -1 stands for "never opened" in the trace.
        SCOPED_TRACE(c.days ? *c.days : -1);
        EXPECT_EQ(ui::tenantSeenLabel(c.days), c.label);
        EXPECT_EQ(ui::tenantSeenColor(c.days).rgb(), c.colour.rgb());
    }
}

TEST(TenantsRules, MatchingQueries)
{
    // Each text field holds a word of its own, so a hit shows which field was searched: "-42" is
    // found in the id alone, "chez" in the display name, "sarl" in the verified name.
    const TenantSummary t = tenantsSummary(tenantsMap(
        "boulangerie-42", "Boulangerie Martin",
        {{"displayName", "Chez Martin"}, {"verifiedName", "Martin SARL"}, {"contactEmail", "Contact@Martin.fr"},
         {"displayPhoneNumber", "+225 07 12 34 56"}}));
    struct Case {
        QString query;
        bool match;
    };
    // The query is trimmed and compared without regard to case, and a blank one matches. It is
    // then searched as typed: "07 12" is found in the phone number but "0712" is not, since the
    // number's spaces are kept.
    const QList<Case> cases{
        {"", true},           {"   ", true},         {"  BOULANGERIE  ", true}, {"-42", true},
        {"chez", true},       {"sarl", true},        {"contact@martin", true},  {"07 12", true},
        {"0712", false},      {"Boulangère", false}, {"dupont", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        EXPECT_EQ(ui::TenantsFilter::matches(t, c.query), c.match);
    }
}

TEST(TenantsRules, RowTexts)
{
    // The displayed number comes first, then the technical id marked "ID", then a dash when there
    // is neither.
    EXPECT_EQ(ui::tenantNumberLine(tenantsSummary(tenantsMap("a", "A", {{"displayPhoneNumber", "+225 01"},
                                                                        {"phoneNumberId", "99"}}))),
              "a · +225 01");
    EXPECT_EQ(ui::tenantNumberLine(tenantsSummary(tenantsMap("a", "A", {{"phoneNumberId", "99"}}))), "a · ID 99");
    EXPECT_EQ(ui::tenantNumberLine(tenantsSummary(tenantsMap("a", "A"))), "a · —");
    EXPECT_EQ(ui::tenantTitle(tenantsSummary(tenantsMap("a", "Nom", {{"verifiedName", "Vérifié"}}))), "Vérifié");
    EXPECT_EQ(ui::tenantTitle(tenantsSummary(tenantsMap("a", "Nom"))), "Nom");
    // Zero takes the singular, as French requires.
    const QList<std::pair<int, QString>> accounts{{0, "0 compte"}, {1, "1 compte"}, {2, "2 comptes"}};
    for (const auto& [n, text] : accounts)
        EXPECT_EQ(ui::tenantAccountsLabel(n), text);
    EXPECT_EQ(ui::tenantResultsLabel(1), "1 résultat");
    EXPECT_EQ(ui::tenantResultsLabel(2), "2 résultats");
    EXPECT_EQ(ui::tenantMoreLabel(1), "Voir plus (1 restante)");
    EXPECT_EQ(ui::tenantMoreLabel(45), "Voir plus (45 restantes)");
}

TEST(TenantsRules, ChipsFollowChannelsAndCrm)
{
    struct Case {
        QVariantMap extra;
        QStringList texts;
    };
    // The map carries the last opening as milliseconds since the epoch.
    const qint64 twoDaysAgo = kTenantsNow.addDays(-2).toMSecsSinceEpoch();
    // The account count and the last opening come first, then the channels, then the CRM. "Carnet
    // seul" appears when no channel is on. A legacy link gives a CRM chip while the tenant is not
    // configured; once it is, the legacy flag alone no longer does.
    const QList<Case> cases{
        {{}, {"0 compte", "Jamais ouverte", "Carnet seul"}},
        {{{"userCount", 3}, {"lastSeenAt", twoDaysAgo}, {"modules", QVariantMap{{"whatsapp", true}, {"email", true}}}},
         {"3 comptes", "Vue il y a 2 j", "WhatsApp", "E-mail"}},
        {{{"modules", QVariantMap{{"email", true}}}, {"crm", QVariantMap{{"legacy", true}}}},
         {"0 compte", "Jamais ouverte", "E-mail", "CRM"}},
        {{{"crm", QVariantMap{{"legacy", true}, {"configured", true}}}}, {"0 compte", "Jamais ouverte", "Carnet seul"}},
    };
    for (const Case& c : cases) {
        QStringList texts;
        for (const ui::TenantChip& chip : ui::tenantChips(tenantsSummary(tenantsMap("a", "A", c.extra)), kTenantsNow))
            texts << chip.text;
        EXPECT_EQ(texts, c.texts);
    }
}

class TenantsScreenTest : public ::testing::Test {
protected:
    // account is initialised from cloud, and scoped from clock. This works because members are
    // built in the order they are declared below.
    TenantsScreenTest() : account(cloud.signInAs(QStringLiteral("super_admin"))), scoped(clock)
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
    }

    ~TenantsScreenTest() override
    {
        // Open dialogs are rejected before the screen goes, so that coroutines waiting on them can
        // end while it still exists. The remaining events run before the server and the cloud
        // fixture are destroyed.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible())
                dialog->reject();
        screen.reset();
        test::drainEvents();
    }

    // Role and billing right are set separately, so a test can build an account that has neither
    // the operator's role nor the right to read.
    models::AppUser as(const QString& role, bool billing = false) const
    {
        models::AppUser user(account.uid, QStringLiteral("Opérateur"), account.email, account.tenantId, role);
        user.billing = billing;
        return user;
    }

    void serve(const QVariantList& tenants, const QString& defaultEndpoint = {})
    {
        // Both values are captured by copy, since the handler is called long after serve() has
        // returned. Calling serve() again changes the answer of the next load.
        server.on("superListTenants", [tenants, defaultEndpoint](const auto&) {
            return TenantsReply::ok(QVariantMap{{"tenants", tenants}, {"defaultEndpoint", defaultEndpoint}});
        });
    }

    void open(const models::AppUser& user)
    {
        TenantsScreen::Deps deps;
        deps.user = user;
        deps.client = data::CallableClient(server.url(), cloud.auth());
        // The actions are kept instead of run, so a test can call them later as the detail sheet
        // would.
        deps.openDetail = [this](QWidget*, TenantSummary t, ui::TenantSheetActions actions) -> QCoro::Task<void> {
            detailOpened = t.id;
            detailActions = std::move(actions);
            co_return;
        };
        deps.openBroadcast = [this](QWidget*, QList<TenantSummary> chosen) -> QCoro::Task<bool> {
            // Cleared on each call, so the list holds the latest broadcast alone.
            broadcastTo.clear();
            for (const TenantSummary& t : chosen)
                broadcastTo << t.id;
            // The answer tells the screen whether the message was sent. A test sets
            // broadcastAnswer before the call to choose the outcome.
            const auto copy = broadcastAnswer;
            co_return copy;
        };
        deps.openOnboarding = [this](QWidget*) -> QCoro::Task<void> {
            ++onboardings;
            co_return;
        };
        screen = std::make_unique<TenantsScreen>(std::move(deps));
        screen->resize(700, 900);
        screen->show();
        // The screen loads by itself once created. A failure here leaves open() but not the
        // calling test.
        ASSERT_TRUE(test::waitUntil([&] { return !screen->loading(); }));
        test::drainEvents();
    }

    QWidgetAction* entry(const QString& name) const
    {
        // Null when the menu was built without this entry, which is how the tests tell an absent
        // action from a disabled one.
        return screen->optionsMenu()->findChild<QWidgetAction*>(name);
    }

    QPushButton* fab() const { return screen->findChild<QPushButton*>("tenantsFab"); }

    test::CloudFixture cloud;
    test::TestUser account;
    // Declared before scoped, which refers to it for as long as the fixture lives.
    VirtualClock clock{kTenantsNow};
    ScopedClock scoped;
    FakeFunctionsServer server;
    std::unique_ptr<TenantsScreen> screen;
    QString detailOpened;
    ui::TenantSheetActions detailActions;
    QStringList broadcastTo;
    bool broadcastAnswer = false;
    int onboardings = 0;
};

TEST_F(TenantsScreenTest, PagesByThirtyAndSearchStartsAgain)
{
    serve(tenantsMany(75));
    open(as("super_admin"));
    ui::TenantsListModel* model = screen->listModel();
    // 30 of the 75 workspaces are shown and one more row offers the rest, hence 31 rows and 75 -
    // 30 = 45 remaining.
    EXPECT_EQ(model->shownCount(), 30);
    ASSERT_EQ(model->rowCount(), 31);
    EXPECT_EQ(model->index(30).data().toString(), "Voir plus (45 restantes)");
    // Row 30 is the "Voir plus" row. Tapping it shows 60 workspaces plus a new such row; tapping
    // that one shows all 75, and the extra row disappears.
    screen->tapRow(30);
    screen->tapRow(model->rowCount() - 1);
    EXPECT_EQ(model->rowCount(), 75);
    EXPECT_FALSE(model->isMoreRow(74));
    // Typed in the field: back to the first 30.
    auto* search = screen->findChild<ui::ZeryaSearchField*>("tenantsSearch");
    QTest::keyClicks(search->lineEdit(), "  SOCIÉTÉ ");
    EXPECT_EQ(screen->limit(), 30);
    EXPECT_EQ(model->rowCount(), 31);
    EXPECT_EQ(screen->findChild<QLabel*>("tenantsCount")->text(), "75 résultats");
    // Raises the limit again, so that the return to 30 after clearing the field can be observed.
    screen->showMore();
    QToolButton* clear = nullptr;
    // The clear button is found by its tooltip among the field's tool buttons.
    for (QToolButton* b : search->findChildren<QToolButton*>())
        if (b->toolTip() == "Effacer")
            clear = b;
    ASSERT_TRUE(clear && clear->isVisible());
    clear->click();
    EXPECT_EQ(screen->limit(), 30);
    // The result count is shown for a search, not for the full list.
    EXPECT_FALSE(screen->findChild<QLabel*>("tenantsCount")->isVisible());
    // Set directly, without the field, to check the filter itself.
    screen->setQuery("Société 7");
    EXPECT_EQ(screen->matching().size(), 6); // 7, 70…74
    EXPECT_EQ(model->rowCount(), 6);
    test::shootWidget(screen.get(), "tenants-screen");
}

TEST_F(TenantsScreenTest, SuperAdminSelectsAndWritesToMatchingWorkspaces)
{
    serve(tenantsMany(40));
    open(as("super_admin"));
    ASSERT_TRUE(entry("tenantsWriteAll"));
    EXPECT_TRUE(entry("tenantsWriteAll")->isEnabled());
    EXPECT_TRUE(entry("tenantsSender"));
    EXPECT_EQ(fab()->text(), "Nouvelle");
    EXPECT_TRUE(fab()->isVisible());

    // Every matching workspace, also beyond the 30 shown.
    screen->setQuery("société 3");
    screen->setQuery("soc");
    entry("tenantsWriteAll")->trigger();
    EXPECT_EQ(screen->selection().size(), 40);
    EXPECT_EQ(screen->titleText(), "40 sélectionnée(s)");
    EXPECT_EQ(fab()->text(), "Écrire à 40");
    EXPECT_TRUE(screen->findChild<QToolButton*>("tenantsCancelSelection")->isVisible());
    screen->cancelSelection();
    EXPECT_FALSE(screen->selecting());
    EXPECT_EQ(screen->titleText(), "Entreprises");

    // A long press selects; while selecting a tap toggles; the last untick ends it.
    screen->setQuery("");
    // Row 2 is selected before row 0, so the broadcast below shows that the order comes from the
    // list and not from the taps.
    screen->longPressRow(2);
    screen->tapRow(0);
    EXPECT_TRUE(screen->listModel()->index(0).data(ui::TenantsListModel::SelectingRole).toBool());
    test::shootWidget(screen.get(), "tenants-screen-selection");
    // An unsent broadcast keeps the selection so that it can be tried again; a sent one ends it.
    broadcastAnswer = false;
    fab()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !broadcastTo.isEmpty(); }));
    EXPECT_EQ(broadcastTo, QStringList({"t000", "t002"})); // list order
    test::drainEvents();
    EXPECT_EQ(screen->selection().size(), 2); // not sent: the selection stays
    broadcastAnswer = true;
    broadcastTo.clear();
    test::await(screen->openBroadcast());
    EXPECT_FALSE(screen->selecting());

    // A tap on the avatar starts a selection, and tapping the same row removes its single tick.
    // That tap toggles and opens nothing; the next one, outside a selection, opens the detail.
    screen->tapAvatar(1);
    screen->tapRow(1);
    EXPECT_FALSE(screen->selecting());
    EXPECT_TRUE(detailOpened.isEmpty());
    screen->tapRow(1);
    EXPECT_EQ(detailOpened, "t001");
    ASSERT_TRUE(detailActions.openBroadcast && detailActions.openCrm && detailActions.reload);
    // The sheet's own broadcast: that workspace alone, the selection untouched.
    detailActions.openBroadcast();
    ASSERT_TRUE(test::waitUntil([&] { return broadcastTo == QStringList({"t001"}); }));
    EXPECT_FALSE(screen->selecting());

    // With nothing selected the button starts onboarding instead of a broadcast. The list is
    // fetched a second time afterwards, the first being the load in open().
    fab()->click();
    ASSERT_TRUE(test::waitUntil([&] { return onboardings == 1 && !screen->loading(); }));
    EXPECT_EQ(server.callCount("superListTenants"), 2); // reloaded after provisioning
}

TEST_F(TenantsScreenTest, BillingAccountReadsOnly)
{
    serve(tenantsMany(3));
    // The billing right opens the list to a role that otherwise could not change anything in it.
    open(as("agent", true));
    ASSERT_TRUE(screen->allowed());
    EXPECT_FALSE(screen->mayChange());
    EXPECT_EQ(screen->listModel()->rowCount(), 3);
    // The two writing entries are left out of the menu rather than disabled, while refreshing
    // stays available.
    EXPECT_FALSE(entry("tenantsWriteAll"));
    EXPECT_FALSE(entry("tenantsSender"));
    EXPECT_TRUE(screen->optionsMenu()->findChild<QAction*>("tenantsRefresh"));
    EXPECT_FALSE(fab()->isVisible());
    // Neither gesture may start a selection, so the tap that follows opens the detail.
    screen->longPressRow(0);
    screen->tapAvatar(1);
    EXPECT_FALSE(screen->selecting());
    screen->tapRow(0);
    EXPECT_EQ(detailOpened, "t000");
    // The broadcast action is an empty function, which tells the sheet that there is nothing to
    // offer. The CRM action is still given, since the link can be read.
    EXPECT_FALSE(detailActions.openBroadcast);
    EXPECT_TRUE(detailActions.openCrm);
    test::shootWidget(screen.get(), "tenants-screen-billing");
}

TEST_F(TenantsScreenTest, WithoutRightNothingIsAsked)
{
    serve(tenantsMany(3));
    open(as("tenant_admin"));
    // The right is checked before the request: the screen stops loading with a refusal of its own,
    // and the server is not called even though an answer stands ready.
    EXPECT_FALSE(screen->allowed());
    EXPECT_EQ(screen->error(), data::SuperAdminException::kRefused);
    EXPECT_EQ(server.callCount("superListTenants"), 0);
}

TEST_F(TenantsScreenTest, EmptyListAndFailure)
{
    serve({});
    open(as("super_admin"));
    EXPECT_EQ(screen->listModel()->rowCount(), 0);
    // The entry exists for this role but is disabled, because there is nobody to write to.
    EXPECT_FALSE(entry("tenantsWriteAll")->isEnabled());
    EXPECT_TRUE(screen->findChild<QWidget*>("tenantsCrmNotice")->isVisible());

    // Replaces the answer set by serve(), so the next load fails on a screen that had loaded
    // correctly.
    server.on("superListTenants",
              [](const auto&) { return TenantsReply::error("PERMISSION_DENIED", "Réservé à l'opérateur.", 403); });
    test::await(screen->load());
    EXPECT_EQ(screen->error(), "Réservé à l'opérateur.");
    auto* text = screen->findChild<QLabel*>("tenantsErrorText");
    ASSERT_TRUE(text && text->isVisible());
    EXPECT_EQ(text->text(), "Réservé à l'opérateur.");
    // The good answer has to be in place before the retry button is clicked. Waiting for both
    // conditions makes sure that the reload has ended and has cleared the error.
    serve(tenantsMany(2));
    screen->findChild<QPushButton*>("tenantsErrorRetry")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !screen->loading() && !screen->error(); }));
    EXPECT_EQ(screen->listModel()->rowCount(), 2);
}

class CrmSheetTest : public TenantsScreenTest {
protected:
    // The repository is given the address of the user passed in, so callers keep the user in a
    // named variable declared ahead of the sheet.
    std::shared_ptr<data::SuperAdminRepository> repository(const models::AppUser& user)
    {
        return std::make_shared<data::SuperAdminRepository>(&user, data::CallableClient(server.url(), cloud.auth()));
    }
};

TEST_F(CrmSheetTest, SendsTheFieldsTrimmedAndTheTokenOnce)
{
    const models::AppUser user = as("super_admin");
    // The summary tells that a token exists without containing it. The field therefore starts
    // empty, and its label says that leaving it so keeps the stored one.
    const TenantSummary t = tenantsSummary(tenantsMap(
        "t9", "Garage Koné",
        {{"crm", QVariantMap{{"legacy", true}, {"endpoint", "https://crm.kone.ci"}, {"hasToken", true},
                             {"updatedByEmail", "ops@zerya.ci"}}}}));
    ui::CrmSheet sheet(repository(user), t, "https://crm.brevlo.io");
    sheet.resize(600, 700);
    sheet.show();
    test::drainEvents();
    auto* feed = sheet.findChild<ui::ToggleSwitch*>("crmFeed");
    EXPECT_TRUE(feed->isChecked()); // legacy, not configured: connected
    EXPECT_EQ(sheet.findChild<QLabel*>("crmTokenLabel")->text(), "Nouveau jeton (laisser vide pour conserver)");
    auto* token = sheet.findChild<QLineEdit*>("crmToken");
    EXPECT_TRUE(token->text().isEmpty());
    EXPECT_EQ(token->echoMode(), QLineEdit::Password);
    EXPECT_EQ(sheet.findChild<QLabel*>("crmUpdatedBy")->text(), "Dernière modification par ops@zerya.ci");
    // The platform's default endpoint is a hint in the empty field, not a value that would be
    // sent.
    EXPECT_EQ(sheet.findChild<QLineEdit*>("crmEndpoint")->placeholderText(), "https://crm.brevlo.io");
    test::shootWidget(&sheet, "crm-sheet");

    server.on("superSetTenantCrm",
              [](const auto&) { return TenantsReply::error("INVALID_ARGUMENT", "URL refusée : https:// exigé.", 400); });
    // Trimming applies to the request, not to the fields: "  Mon CRM " goes out as "Mon CRM", and
    // after the refusal the token still shows its spaces, so nothing has to be typed again.
    sheet.findChild<QLineEdit*>("crmLabel")->setText("  Mon CRM ");
    token->setText(" secret ");
    test::await(sheet.save());
    EXPECT_EQ(sheet.error(), "URL refusée : https:// exigé.");
    EXPECT_TRUE(sheet.findChild<QLabel*>("crmError")->isVisible());
    EXPECT_EQ(token->text(), " secret "); // kept as typed
    EXPECT_EQ(server.requests().last().data.toMap(),
              (QVariantMap{{"tenantId", "t9"}, {"enabled", true}, {"endpoint", "https://crm.kone.ci"},
                           {"token", "secret"}, {"label", "Mon CRM"}}));

    // Off: the hidden fields still go, an empty token as "".
    server.on("superSetTenantCrm", [](const auto&) { return TenantsReply::ok(QVariantMap{}); });
    // The label typed earlier is left alone, which is why it appears again in the second request,
    // together with the endpoint.
    token->clear();
    feed->setChecked(false);
    EXPECT_FALSE(sheet.findChild<QWidget*>("crmFields")->isVisible());
    EXPECT_EQ(sheet.findChild<QLabel*>("crmFeedText")->text(), "Aucune donnée ne sort de Zerya pour cette entreprise.");
    test::await(sheet.save());
    EXPECT_TRUE(sheet.error().isEmpty());
    EXPECT_EQ(server.requests().last().data.toMap(),
              (QVariantMap{{"tenantId", "t9"}, {"enabled", false}, {"endpoint", "https://crm.kone.ci"},
                           {"token", ""}, {"label", "Mon CRM"}}));
}

TEST_F(CrmSheetTest, FromTheListASavedLinkReloadsIt)
{
    // The default endpoint given with the list reaches the sheet as its placeholder, which shows
    // that the screen passes it on.
    serve(tenantsMany(2), "https://crm.brevlo.io");
    open(as("super_admin"));
    server.on("superSetTenantCrm", [](const auto&) { return TenantsReply::ok(QVariantMap{}); });
    bool ended = false;
    // openCrm() ends when the sheet closes, so it is started as a task and the sheet is then
    // looked up and saved from outside.
    QCoro::Task<void> opening = test::awaitToTheEnd(screen->openCrm(screen->tenants().first()), &ended);
    ui::CrmSheet* sheet = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (sheet = tenantsShownCrmSheet()) != nullptr; }));
    EXPECT_EQ(sheet->findChild<QLineEdit*>("crmEndpoint")->placeholderText(), "https://crm.brevlo.io");
    sheet->findChild<QPushButton*>("crmSave")->click();
    // The task's end alone is not enough: the reload it triggers must have finished too. Two list
    // requests are then expected, one from open() and one after the save.
    ASSERT_TRUE(test::waitUntil([&] { return ended && !screen->loading(); }));
    EXPECT_EQ(server.callCount("superListTenants"), 2);
}

TEST_F(CrmSheetTest, BillingAccountSeesTheLinkReadOnly)
{
    // Kept in a variable because the repository is given its address.
    const models::AppUser user = as("agent", true);
    ui::CrmSheet sheet(repository(user), tenantsSummary(tenantsMap("t9", "Garage", {{"crm", QVariantMap{{"enabled", true}}}})),
                       QString());
    sheet.show();
    test::drainEvents();
    EXPECT_FALSE(sheet.editable());
    // The save button is not built for this account, while the switch and the fields remain to be
    // read.
    EXPECT_FALSE(sheet.findChild<QPushButton*>("crmSave"));
    EXPECT_FALSE(sheet.findChild<ui::ToggleSwitch*>("crmFeed")->isEnabled());
    EXPECT_TRUE(sheet.findChild<QLineEdit*>("crmEndpoint")->isReadOnly());
    // With no stored token the label is the plain one, without the remark about keeping it.
    EXPECT_EQ(sheet.findChild<QLabel*>("crmTokenLabel")->text(), "Jeton d'authentification du CRM");
    // Called directly, since there is no button: save() itself must refuse, and no request may
    // reach the server.
    test::await(sheet.save());
    EXPECT_EQ(server.callCount("superSetTenantCrm"), 0);
}

} // namespace
