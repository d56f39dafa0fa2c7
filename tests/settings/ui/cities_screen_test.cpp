/*
 * Follows a branch from its form to the server and to the members' profiles that mirror it. Saves
 * go through the screen's edit() coroutine, with the form filled in as a user would. The server
 * documents and the snack bar are then checked, including when the branch is written but its
 * mirrors are not. Other tests cover the row's text, its layout at two widths, and the refusal
 * shown to people who are not administrators. Most tests need a user first, then the screen, then
 * its loaded members, before a form can offer a cashier.
 */
#include "settings/ui/cities_screen.h"

#include "base/values.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_error.h"
#include "settings/ui/sector_picker.h"
#include "settings/ui/rappel_abonnement_screen.h"
#include "tests/fixtures/forwarding_store.h"
#include "tests/settings/settings_world.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace zerya;
using models::City;
using models::CityAgent;
using ui::CitiesScreen;
using ui::CityForm;

namespace {

// Agents, ads and keywords are counted even at zero, while cashiers and client relations appear
// only when there are some. The offset carries its sign, with zero written as "UTC+0".
TEST(CitiesScreenRules, Subtitle)
{
    const CityAgent someone{QStringLiteral("u"), QStringLiteral("U"), std::nullopt, std::nullopt};
    City full;
    full.utcOffsetHours = 2;
    full.agents = {someone, someone, someone};
    full.adIds = {QStringLiteral("1")};
    full.cashiers = {someone, someone};
    City west;
    west.utcOffsetHours = -5;
    west.relations = {someone};
    City zero;
    zero.utcOffsetHours = 0;
    const struct {
        City city;
        QString subtitle;
    } cases[] = {
        {full, QStringLiteral("UTC+2 · 3 agent(s) · 1 pub(s) · 0 mot(s)-clé(s) · 2 caissier(s)")},
        {west, QStringLiteral("UTC-5 · 0 agent(s) · 0 pub(s) · 0 mot(s)-clé(s) · 1 relation(s) client")},
        {zero, QStringLiteral("UTC+0 · 0 agent(s) · 0 pub(s) · 0 mot(s)-clé(s)")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CitiesScreen::subtitleOf(c.city), c.subtitle);
}

// The inherited world supplies the host window, the cloud fixture, the server's call counts and
// the users. Its user() without an argument may administer the workspace.
class CitiesScreenTest : public ::testing::Test, protected test::SettingsWorld {
protected:
    // The host owns the screen as its Qt parent, so the raw pointer is never deleted here. The
    // size is set by hand because no layout does it.
    CitiesScreen* openScreen(std::optional<models::AppUser> who)
    {
        screen = new CitiesScreen(std::move(who), cloud.documents(), {}, &host);
        screen->resize(host.size());
        screen->show();
        return screen;
    }
    // Takes a path relative to the test workspace and reads from the server, past any local copy.
    cloud::DocumentSnapshot read(const QString& path)
    {
        return test::await(cloud.documents()->doc("tenants/t1/" + path).get(cloud::Source::Server));
    }
    QList<cloud::DocumentSnapshot> cities()
    {
        return test::await(cloud.documents()->collection("tenants/t1/cities").get(cloud::Source::Server)).docs;
    }
    // Opens the form, lets `fill` work in it, then saves and waits for the save.
    void saveThroughForm(std::optional<City> city, const std::function<void(CityForm*)>& fill)
    {
        QCoro::Task<void> editing = screen->edit(std::move(city));
        CityForm* form = openedSheet<CityForm>();
        ASSERT_NE(form, nullptr);
        fill(form);
        form->findChild<QPushButton*>("cityFormSave")->click();
        test::await(std::move(editing));
    }

    CitiesScreen* screen = nullptr;
};

TEST_F(CitiesScreenTest, SavesTheFormsBranchAndKeepsTheMirrorsInStep)
{
    test::await(cloud.documents()->doc("tenants/t1/users/u2").set({{"displayName", "Ben"}, {"email", "ben@x.cd"}}));
    openScreen(user());
    // The cashier menu offers members, so u2 has to be loaded before the form is opened.
    ASSERT_TRUE(test::waitUntil([&] { return screen->membersLoaded(); }));

    saveThroughForm(std::nullopt, [](CityForm* form) {
        form->findChild<QLineEdit*>("cityName")->setText(QStringLiteral("Kolwezi"));
        auto* add = form->findChild<QToolButton*>("addCashier");
        // The actions carry the member's uid as data. Triggering one directly picks the cashier
        // without popping up the menu.
        for (QAction* a : add->menu()->actions())
            if (a->data().toString() == u"u2")
                a->trigger();
        test::drainEvents();
    });
    const auto stored = cities();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].get("name").toString(), QStringLiteral("Kolwezi"));
    EXPECT_EQ(values::asStringList(stored[0].get("cashierUids")), QStringList{"u2"});
    EXPECT_EQ(stored[0].get("rr").toLongLong(), 0);
    // The two sides hold different keys: the branch lists the cashier's uid, while the member's
    // profile lists the branch by name.
    EXPECT_EQ(values::asStringList(read("users/u2").get("cashCities")), QStringList{"Kolwezi"});
    auto* snack = ui::SnackBar::current(screen);
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->message(), QStringLiteral("Succursale enregistrée ✅"));

    // The row the live list shows opens the branch again; the cashier removed
    // loses the branch from their mirror.
    ASSERT_TRUE(test::waitUntil([&] { return screen->cities().size() == 1; }));
    saveThroughForm(screen->cities().at(0), [](CityForm* form) {
        form->findChild<QWidget*>("cashierRow_u2")->findChild<QToolButton*>("remove")->click();
        test::drainEvents();
    });
    EXPECT_TRUE(values::asStringList(cities().at(0).get("cashierUids")).isEmpty());
    EXPECT_TRUE(values::asStringList(read("users/u2").get("cashCities")).isEmpty());
}

// On a wide window each branch's facts stand in columns, each at the same
// place on every row; on a narrow one they share the line under the name.
TEST_F(CitiesScreenTest, AWideListShowsTheFactsInAlignedColumnsAndANarrowOneOnOneLine)
{
    test::await(cloud.documents()->doc("tenants/t1/cities/c1").set(
        {{"name", "Kinshasa"}, {"utcOffsetHours", 1}, {"keywords", QVariantList{"kin", "gombe"}}}));
    // A name much longer than the first one, which would push the columns out of line if their
    // place depended on it.
    test::await(cloud.documents()->doc("tenants/t1/cities/c2").set(
        {{"name", "Lubumbashi, succursale du Haut-Katanga"}, {"utcOffsetHours", 2}}));
    openScreen(user());
    // Two subtitle labels mean both rows are built. They exist at either width and are merely
    // hidden when the columns show.
    ASSERT_TRUE(test::waitUntil([&] { return screen->findChildren<QLabel*>("citySubtitle").size() == 2; }));
    const QStringList columns{"cityColumnUtc", "cityColumnAgents", "cityColumnAds", "cityColumnKeywords",
                              "cityColumnTeam"};
    struct Case {
        int width;
        bool columns;
    };
    for (const Case& c : {Case{1400, true}, Case{700, false}}) {
        SCOPED_TRACE(c.width);
        host.resize(c.width, 800);
        screen->resize(host.size());
        auto* first = screen->findChild<QWidget*>("cityTile_c1");
        auto* second = screen->findChild<QWidget*>("cityTile_c2");
        ASSERT_TRUE(first && second);
        // The switch follows the resize through events, so it is waited for. Wide means columns
        // visible and subtitle hidden; narrow is the reverse. One row is checked for each half.
        ASSERT_TRUE(test::waitUntil([&] {
            return first->findChild<QLabel*>("cityColumnUtc")->isVisible() == c.columns
                   && second->findChild<QLabel*>("citySubtitle")->isVisible() != c.columns;
        }));
        if (!c.columns)
            continue;
        // The window is 1400 wide here, but the row stops growing at the readable width.
        EXPECT_LE(first->width(), theme::kReadableWidth);
        // Starts at the left edge; with the strict comparison below, two columns at the same place
        // fail.
        int before = 0;
        for (const QString& name : columns) {
            SCOPED_TRACE(name.toStdString());
            auto* one = first->findChild<QLabel*>(name);
            auto* two = second->findChild<QLabel*>(name);
            EXPECT_EQ(one->x(), two->x()) << "the same place on every row";
            EXPECT_GT(one->x(), before) << "left to right";
            before = one->x();
        }
        EXPECT_EQ(first->findChild<QLabel*>("cityColumnKeywords")->text(), QStringLiteral("2 mot(s)-clé(s)"));
        EXPECT_EQ(second->findChild<QLabel*>("cityColumnUtc")->text(), QStringLiteral("UTC+2"));
    }
    test::shootWidget(screen, QStringLiteral("cities_screen"));
}

TEST_F(CitiesScreenTest, FailedSaveShowsTheFailure)
{
    openScreen(user());
    // The refusal covers the branches themselves, so nothing is stored. The edit still ends
    // normally: the screen turns the error into a red bar instead of letting it out of the task.
    cloud.faults()->refuse("permission-denied", "tenants/t1/cities");
    saveThroughForm(std::nullopt, [](CityForm* form) {
        form->findChild<QLineEdit*>("cityName")->setText(QStringLiteral("Kolwezi"));
    });
    auto* snack = ui::SnackBar::current(screen);
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->kind(), ui::SnackKind::Failure);
    cloud.faults()->clear();
    EXPECT_TRUE(cities().isEmpty());
}

TEST_F(CitiesScreenTest, SavedBranchWhoseMirrorFailedSaysSoInRed)
{
    test::await(cloud.documents()->doc("tenants/t1/users/u2").set({{"displayName", "Ben"}, {"email", "ben@x.cd"}}));
    openScreen(user());
    ASSERT_TRUE(test::waitUntil([&] { return screen->membersLoaded(); }));
    // Set after the members have loaded, since they come from this same collection. The branch
    // goes to another path and is still written; the failure falls on the cashier's mirror.
    cloud.faults()->refuse("permission-denied", "tenants/t1/users");
    saveThroughForm(std::nullopt, [](CityForm* form) {
        form->findChild<QLineEdit*>("cityName")->setText(QStringLiteral("Kolwezi"));
        for (QAction* a : form->findChild<QToolButton*>("addCashier")->menu()->actions())
            if (a->data().toString() == u"u2")
                a->trigger();
        test::drainEvents();
    });
    auto* snack = ui::SnackBar::current(screen);
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->kind(), ui::SnackKind::Failure);
    EXPECT_TRUE(snack->message().startsWith(
        QStringLiteral("Succursale enregistrée, mais les listes des agents n'ont pas suivi : ")))
        << snack->message().toStdString();
    cloud.faults()->clear();
    EXPECT_EQ(cities().size(), 1) << "the branch itself is written";
}

namespace {

// The branches cannot be read from the server; everything else goes through.
class CitiesServerUnreadStore final : public test::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;

    // Without co_await or co_return this is a plain function, so the exception leaves the call
    // itself rather than the awaiting of a task.
    QCoro::Task<cloud::QuerySnapshot> runQuery(cloud::QuerySpec query, cloud::Source source) override
    {
        // Both conditions are needed: a query on "tenants/t1/cities" from another source still
        // works, as do server queries on the members, which the form depends on.
        if (source == cloud::Source::Server && query.collectionPath.endsWith(QStringLiteral("/cities")))
            throw cloud::FirestoreException(QStringLiteral("unavailable"), QStringLiteral("serveur injoignable"));
        return ForwardingStore::runQuery(std::move(query), source);
    }
};

} // namespace

TEST_F(CitiesScreenTest, SavedBranchWhoseListsCouldNotBeReadSaysWhatToDo)
{
    test::await(cloud.documents()->doc("tenants/t1/users/u2").set({{"displayName", "Ben"}, {"email", "ben@x.cd"}}));
    // Built here rather than with openScreen(), which passes the fixture's store unwrapped. The
    // read() helper keeps using that store, so the profile can still be checked.
    screen = new CitiesScreen(user(), std::make_shared<CitiesServerUnreadStore>(cloud.documents()), {}, &host);
    screen->resize(host.size());
    screen->show();
    ASSERT_TRUE(test::waitUntil([&] { return screen->membersLoaded(); }));
    saveThroughForm(std::nullopt, [](CityForm* form) {
        form->findChild<QLineEdit*>("cityName")->setText(QStringLiteral("Kolwezi"));
        for (QAction* a : form->findChild<QToolButton*>("addCashier")->menu()->actions())
            if (a->data().toString() == u"u2")
                a->trigger();
        test::drainEvents();
    });
    auto* snack = ui::SnackBar::current(screen);
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->kind(), ui::SnackKind::Failure);
    EXPECT_EQ(snack->message(),
              QStringLiteral("Succursale enregistrée, mais les listes des agents n'ont pas suivi : le serveur n'a pas pu "
                             "être lu, aucune liste n'a été réécrite. Enregistrez de nouveau les succursales de ces "
                             "agents une fois la connexion revenue."));
    // The profile was seeded without this field, so its absence shows that no mirror was written,
    // not even an empty one.
    EXPECT_FALSE(read("users/u2").get("cashCities").isValid()) << "no profile rewritten";
    // The bar stands over the window: the screen fills it for the pictures.
    auto* fill = new QVBoxLayout(&host);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(screen);
    test::shootWidget(&host, QStringLiteral("cities_lists_not_followed"));
}

// Screens and sheets that change workspace settings are for administrators.
TEST_F(CitiesScreenTest, NonAdministratorsAreRefused)
{
    const QString refused = QStringLiteral("Réservé à l'administrateur.");
    const models::AppUser agent = user(QStringLiteral("agent"));

    // Local screens with a parent: they are destroyed at the end of the test, before the host, and
    // leave its list of children then.
    CitiesScreen cities(agent, cloud.documents(), {}, &host);
    EXPECT_EQ(cities.findChild<QLabel*>("citiesMessage")->text(), refused);
    // The controls for changing things are not created, rather than disabled.
    EXPECT_EQ(cities.findChild<QPushButton*>("citiesAdd"), nullptr);
    // Having no user is a separate case from having the wrong role, with its own message.
    CitiesScreen nobody(std::nullopt, cloud.documents(), {}, &host);
    EXPECT_EQ(nobody.findChild<QLabel*>("citiesMessage")->text(), QStringLiteral("Aucune entreprise."));

    ui::RappelAbonnementScreen reminders(agent, cloud.documents(), {}, &host);
    EXPECT_EQ(reminders.findChild<QLabel*>("rappelMessage")->text(), refused);
    EXPECT_EQ(reminders.findChild<QPushButton*>("rappelSave"), nullptr);

    // Ends by itself, with no picker to answer, because the role is checked first. The call count
    // below confirms that the server was not asked.
    test::await(ui::choisirSecteur(&host, agent, QString(), QStringLiteral("t1"), cloud.documents()));
    auto* snack = ui::SnackBar::current(&host);
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->message(), refused);
    EXPECT_EQ(snack->kind(), ui::SnackKind::Failure);
    EXPECT_EQ(server.callCount("setTenantSector"), 0);
}

} // namespace
