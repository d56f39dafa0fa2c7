/*
 * Drives the accounts screen from end to end: accounts are put straight into the local backend,
 * reach the screen through a live query, and changes leave as calls to a fake functions server
 * whose recorded requests the tests inspect. A test signs in with user(), builds the screen with
 * open(), and waits for the list before working with it. Forms are sought among the application's
 * top-level widgets, and one form has to be gone before the next is looked for. The store between
 * screen and backend can be told to refuse the account list, which the failure test uses.
 */
#include "users/ui/users_screen.h"

#include "base/clock.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/local/document_server.h"
#include "platform/cloud/local/local_backend.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/fixtures/forwarding_store.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

using namespace zerya;
using test::FakeFunctionsServer;
using ui::UserAccountForm;
using ui::UsersScreen;
using Reply = FakeFunctionsServer::Reply;

namespace {

// Refuses the users' live query while `refuse` holds.
class UsRefusingStore final : public test::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;
    // Read when a watch starts: changing it later leaves the streams already handed out as they
    // are.
    bool refuse = false;
    Stream<cloud::QuerySnapshot> watchQuery(cloud::QuerySpec query, bool meta) override
    {
        if (!refuse || !query.collectionPath.endsWith(QStringLiteral("/users")))
            return ForwardingStore::watchQuery(std::move(query), meta);
        // The refusal arrives through the stream once somebody listens, as a failure of a live
        // query would, instead of being thrown out of this call.
        auto controller = std::make_shared<StreamController<cloud::QuerySnapshot>>();
        // A strong pointer here would make the controller own a callback that owns the controller,
        // and neither would be freed.
        controller->setOnListen([weak = std::weak_ptr(controller)] {
            if (auto c = weak.lock())
                c->addError(std::make_exception_ptr(
                    cloud::FirestoreException(QStringLiteral("unavailable"), QStringLiteral("Serveur injoignable."))));
        });
        // As the callback holds the controller only weakly, this list makes sure it is still there
        // when the listener comes; once it is gone, no error is sent.
        m_failing << controller;
        return controller->stream();
    }

private:
    QList<std::shared_ptr<StreamController<cloud::QuerySnapshot>>> m_failing;
};

class UsersScreenTest : public ::testing::Test {
protected:
    // Default answers for both calls, so a test that is not about the server's reply needs none of
    // its own. The failed creation test replaces one of them.
    void SetUp() override
    {
        store = std::make_shared<UsRefusingStore>(cloud.documents());
        server.on("createTenantUser", [](const auto&) { return Reply::ok(QVariantMap{{"uid", "new1"}}); });
        server.on("adminUpdateUser", [](const auto&) { return Reply::ok(QVariantMap{}); });
    }

    // The screen goes first, while the store, the server and the cloud it works with still exist.
    // Draining the events then lets pending work finish before those members are destroyed.
    void TearDown() override
    {
        screen.reset();
        test::drainEvents();
    }

    // Writes to the backend directly, past the store handed to the screen, so accounts can be
    // prepared whatever `refuse` says.
    void put(const QString& uid, const QVariantMap& data)
    {
        const QList<cloud::Write> writes{cloud::Write{cloud::WriteKind::Set, "tenants/t1/users/" + uid, data}};
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
    }

    // Signs in with the role and returns an account for it. Passing another uid keeps the
    // signed-in e-mail but gives an account that no stored document describes, as the "ghost" test
    // needs.
    models::AppUser user(const QString& role, const QString& uid = QString())
    {
        const test::TestUser u = cloud.signInAs(role);
        models::AppUser me(uid.isEmpty() ? u.uid : uid, "Moi", u.email, "t1", role);
        return me;
    }

    // The accounts live in t1, so the default operator tenant "op" makes this an ordinary
    // workspace, and passing "t1" makes it the operator's own.
    void open(const models::AppUser& me, const QString& operatorTenant = QStringLiteral("op"))
    {
        UsersScreen::Deps deps;
        deps.user = me;
        deps.documents = store;
        deps.operatorTenantId = operatorTenant;
        // A function and not a ready client: the address and the sign-in are read when a client is
        // asked for. It captures the fixture, so it must not be called once the fixture is gone.
        deps.client = [this] { return data::CallableClient(server.url(), cloud.auth()); };
        screen = std::make_unique<UsersScreen>(std::move(deps));
        screen->resize(900, 800);
        screen->show();
    }

    bool loaded() { return test::waitUntil([&] { return screen->docs().has_value(); }); }

    QStringList titles() const
    {
        QStringList out;
        for (int i = 0; i < screen->model()->rowCount(); ++i)
            out << screen->model()->index(i).data(ui::UsersListModel::TitleRole).toString();
        return out;
    }

    // Opens the creation form when there is no row, the edit form otherwise. The screen's task is
    // started but not awaited, so that the caller can work in the form while it is open. Gives
    // null when no visible form turns up in time, hence the assertion after each call.
    UserAccountForm* openForm(std::optional<models::UserRow> row)
    {
        if (row)
            QCoro::connect(screen->ouvrirEdition(*row), screen.get(), [] {});
        else
            QCoro::connect(screen->ouvrirCreation(), screen.get(), [] {});
        UserAccountForm* found = nullptr;
        test::waitUntil([&] {
            // A closed form may still exist until its deletion is carried out, so only visible
            // ones count.
            for (QWidget* top : QApplication::topLevelWidgets())
                for (auto* f : top->findChildren<UserAccountForm*>())
                    if (f->isVisible())
                        found = f;
            return found != nullptr;
        });
        return found;
    }

    // False both for a tile that is missing and for one that is hidden. isVisibleTo(form) leaves
    // aside whether the form itself is on view.
    static bool tileShown(UserAccountForm* form, const QString& key)
    {
        for (QWidget* tile : form->findChildren<QWidget*>("userDroitTile"))
            if (tile->property("key").toString() == key)
                return tile->isVisibleTo(form);
        return false;
    }

    static ui::ToggleSwitch* sw(UserAccountForm* form, const QString& key)
    {
        return form->findChild<ui::ToggleSwitch*>("userDroit_" + key);
    }

    // An empty text stands for no bar. This looks on the screen, where messages appear once a form
    // has closed; a failure while the form is open is sought on the form itself.
    QString snack() const
    {
        const ui::SnackBar* bar = ui::SnackBar::current(screen.get());
        return bar ? bar->message() : QString();
    }

    // Asks that no form be visible, not that it be deleted. False means one was still there when
    // the wait ran out.
    bool formGone()
    {
        return test::waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                for (auto* f : top->findChildren<UserAccountForm*>())
                    if (f->isVisible())
                        return false;
            return true;
        });
    }

    // Members are destroyed from the last to the first, so the store goes before the cloud whose
    // documents it forwards to.
    test::CloudFixture cloud;
    FakeFunctionsServer server;
    std::shared_ptr<UsRefusingStore> store;
    std::unique_ptr<UsersScreen> screen;
};

} // namespace

TEST_F(UsersScreenTest, TheSignedInUserWithoutADocumentStillSeesItsRowFirst)
{
    put("a1", {{"role", "tenant_admin"}, {"email", "zoe@t1.test"}, {"displayName", "Zoé"}});
    put("a2", {{"role", "agent"}, {"email", "sans-nom@t1.test"}, {"inboxMineFirst", true}});
    open(user("super_admin", "ghost"));
    ASSERT_TRUE(loaded());
    // Zoé, the nameless account and the ghost's own row all have to be there before the order can
    // be judged.
    ASSERT_TRUE(test::waitUntil([&] { return screen->visibles().size() >= 3; }));
    const QModelIndex first = screen->model()->index(0);
    EXPECT_EQ(screen->visibles().first().uid, "ghost");
    EXPECT_TRUE(first.data(ui::UsersListModel::SelfRole).toBool());
    EXPECT_EQ(first.data(ui::UsersListModel::ChipRole).toString(), "Super admin");
    // a2 has an e-mail but no name, and its title is a dash, not the e-mail. This check also keeps
    // the loop below from passing by finding no such row.
    EXPECT_TRUE(titles().contains("—"));
    for (int i = 0; i < screen->model()->rowCount(); ++i) {
        const QModelIndex index = screen->model()->index(i);
        if (index.data(ui::UsersListModel::TitleRole).toString() == "—") {
            EXPECT_EQ(index.data(ui::UsersListModel::InitialRole).toString(), "—");
            EXPECT_TRUE(index.data(ui::UsersListModel::MineFirstRole).toBool());
        }
    }
    test::shootWidget(screen.get(), "users-list");

    // The pencil of its own row opens its form, without a role list.
    auto* list = screen->findChild<QListView*>("usersList");
    const QRect firstRect = list->visualRect(screen->model()->index(0));
    // The pencil belongs to the row's delegate and is no widget, so the click goes to the list's
    // viewport, at the place editRect() gives for that row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, ui::UsersRowDelegate::editRect(firstRect).center());
    UserAccountForm* form = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (auto* f : top->findChildren<UserAccountForm*>())
                if (f->isVisible())
                    form = f;
        return form != nullptr;
    }));
    EXPECT_TRUE(form->edition());
    EXPECT_EQ(form->etat().role, "super_admin");
    EXPECT_EQ(form->findChild<QComboBox*>("userRole"), nullptr);
}

TEST_F(UsersScreenTest, RowsGoByNameAccentsAndCaseAsideAndTheChipNamesTheRole)
{
    put("a1", {{"role", "agent"}, {"displayName", "Zoé"}});
    put("a2", {{"role", "commercial"}, {"displayName", "émile"}});
    put("a3", {{"role", "technicien"}, {"displayName", "Awa"}});
    put("a4", {{"role", "tenant_admin"}, {"displayName", "eric"}});
    put("a5", {{"role", "agent"}, {"displayName", "Éloïse"}});
    const models::AppUser me = user("tenant_admin"); // named after its e-mail, "tenant_admin…"
    open(me);
    ASSERT_TRUE(test::waitUntil([&] { return screen->visibles().size() == 6; }));
    // Comparing code points would put "Éloïse" and "émile" after "Zoé". With accents and case
    // aside they read eloise, emile, eric, the order expected here. The own row takes its place by
    // name too, under "tenant_admin…", unlike the ghost's, which comes first.
    EXPECT_EQ(titles(), (QStringList{"Awa", "Éloïse", "émile", "eric", me.email.section('@', 0, 0), "Zoé"}));
    QStringList chips;
    for (int i = 0; i < screen->model()->rowCount(); ++i)
        chips << screen->model()->index(i).data(ui::UsersListModel::ChipRole).toString();
    EXPECT_EQ(chips, (QStringList{"Technicien", "Agent", "Commercial", "Admin", "Admin", "Agent"}));
    test::shootWidget(screen.get(), "users-list-by-name");
}

TEST_F(UsersScreenTest, SearchingReadsLowerCasedNamesEmailsAndRoleKeys)
{
    put("a1", {{"role", "tenant_admin"}, {"email", "z.k@t1.test"}, {"displayName", "Zoé"}});
    put("a2", {{"role", "super_admin"}, {"email", "ops@t1.test"}, {"displayName", "Kim"}});
    put("a3", {{"role", "agent"}, {"email", "awa@t1.test"}, {"displayName", "Awa"}});
    const models::AppUser me = user("tenant_admin");
    open(me);
    ASSERT_TRUE(test::waitUntil([&] { return screen->visibles().size() >= 4; }));
    // a2 holds "admin" in its role key alone, not in its name or e-mail. Zoé's e-mail begins with
    // z.k, so "zoe" cannot match through it, and the empty result shows that accents count. "  AWA
    // " needs both trimming and lower-casing to find a3.
    const struct {
        const char* query;
        QStringList uids;
    } cas[] = {
        {"admin", {me.uid, "a1", "a2"}},
        {"  AWA ", {"a3"}},
        {"zoe", {}}, // no accent folding
        {"zoé", {"a1"}},
    };
    for (const auto& c : cas) {
        screen->setQuery(c.query);
        QStringList uids;
        for (const models::UserRow& r : screen->visibles())
            uids << r.uid;
        // Sorted on both sides: this test is about which accounts match, not the order they show
        // in.
        uids.sort();
        QStringList expected = c.uids;
        expected.sort();
        EXPECT_EQ(uids, expected) << c.query;
    }
    // Asked again because the last case left "zoé" in place, which has a match.
    screen->setQuery("zoe");
    auto* empty = screen->findChild<QLabel*>("usersEmpty");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isVisibleTo(screen.get()));
    EXPECT_EQ(empty->text(), "Aucun compte ne correspond à « zoe ».");
}

TEST_F(UsersScreenTest, TheCreateFormRefusesThenSends)
{
    open(user("tenant_admin"));
    ASSERT_TRUE(loaded());
    UserAccountForm* form = openForm(std::nullopt);
    ASSERT_TRUE(form);
    test::shootWidget(form->window(), "users-create");
    auto* submit = form->findChild<QPushButton*>("userSubmit");
    // Together with the empty name this makes three faults: an e-mail without an at sign and a
    // password of 5 characters where 6 are required. All three are reported by one click, and
    // nothing is sent.
    form->findChild<QLineEdit*>("userEmail")->setText("awa.t1.test");
    form->findChild<QLineEdit*>("userPassword")->setText("12345");
    submit->click();
    test::drainEvents();
    EXPECT_EQ(form->findChild<QLabel*>("userNameError")->text(), "Champ requis");
    EXPECT_EQ(form->findChild<QLabel*>("userEmailError")->text(), "Email invalide");
    EXPECT_EQ(form->findChild<QLabel*>("userPasswordError")->text(), "6 caractères minimum");
    EXPECT_EQ(server.requests().size(), 0);

    form->findChild<QLineEdit*>("userName")->setText("  Awa Diop ");
    // setCurrentIndex() does not emit activated(), which QComboBox keeps for choices made by the
    // user, so the signal is emitted by hand for the form to react.
    form->findChild<QComboBox*>("userCivility")->setCurrentIndex(2);
    emit form->findChild<QComboBox*>("userCivility")->activated(2);
    EXPECT_EQ(form->findChild<QLabel*>("userPreview")->text(), "Messages automatiques : « Mme Awa Diop »");
    form->findChild<QLineEdit*>("userEmail")->setText(" awa@t1.test ");
    form->findChild<QLineEdit*>("userPassword")->setText("secret1");
    auto* role = form->findChild<QComboBox*>("userRole");
    ASSERT_TRUE(role);
    // Looked up by the role key held as item data, so the test does not depend on the wording or
    // order of the list.
    const int technicien = role->findData("technicien");
    role->setCurrentIndex(technicien);
    emit role->activated(technicien);
    EXPECT_TRUE(form->findChild<QLabel*>("userRoleHint")->isVisibleTo(form));
    submit->click();
    ASSERT_TRUE(formGone());
    ASSERT_EQ(server.requests().size(), 1);
    const QVariantMap sent = server.requests().first().data.toMap();
    EXPECT_EQ(sent.value("displayName"), "Awa Diop");
    EXPECT_EQ(sent.value("email"), "awa@t1.test");
    EXPECT_EQ(sent.value("civility"), "mme");
    EXPECT_EQ(sent.value("role"), "technicien");
    // No switch was touched: these two values are what the form sends by itself for a technicien.
    EXPECT_EQ(sent.value("canRegisterSale"), true);
    EXPECT_EQ(sent.value("canEditContact"), false);
    EXPECT_EQ(snack(), "Compte awa@t1.test créé ✅");
}

TEST_F(UsersScreenTest, AFailedCreationKeepsTheFormOpenWithTheServersText)
{
    server.on("createTenantUser", [](const auto&) {
        return Reply::error("ALREADY_EXISTS", "Cette adresse e-mail est déjà utilisée par un autre compte.", 409);
    });
    open(user("tenant_admin"));
    ASSERT_TRUE(loaded());
    UserAccountForm* form = openForm(std::nullopt);
    ASSERT_TRUE(form);
    form->findChild<QLineEdit*>("userName")->setText("Awa");
    form->findChild<QLineEdit*>("userEmail")->setText("awa@t1.test");
    form->findChild<QLineEdit*>("userPassword")->setText("secret1");
    form->findChild<QPushButton*>("userSubmit")->click();
    // The request may be recorded before its answer has been worked through, so its arrival alone
    // is not enough: saving() must also be false again.
    ASSERT_TRUE(test::waitUntil([&] { return server.requests().size() == 1 && !form->saving(); }));
    test::drainEvents();
    // Sought on the form, because the error has to show where the user still is and not on the
    // screen behind.
    const ui::SnackBar* bar = ui::SnackBar::current(form);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->message(), "Cette adresse e-mail est déjà utilisée par un autre compte.");
    EXPECT_EQ(form->findChild<QLineEdit*>("userName")->text(), "Awa");
    EXPECT_TRUE(form->findChild<QPushButton*>("userSubmit")->isEnabled());
}

TEST_F(UsersScreenTest, SavingAnUnchangedAccountSendsNothing)
{
    put("a3", {{"role", "agent"}, {"email", "awa@t1.test"}, {"displayName", "Awa"}});
    open(user("tenant_admin"));
    ASSERT_TRUE(test::waitUntil([&] { return screen->visibles().size() >= 2; }));
    const auto row = std::find_if(screen->visibles().cbegin(), screen->visibles().cend(),
                                  [](const models::UserRow& r) { return r.uid == "a3"; });
    ASSERT_NE(row, screen->visibles().cend());
    UserAccountForm* form = openForm(*row);
    ASSERT_TRUE(form);
    test::shootWidget(form->window(), "users-edit");
    form->findChild<QPushButton*>("userSubmit")->click();
    ASSERT_TRUE(formGone());
    EXPECT_EQ(server.requests().size(), 0);
    EXPECT_EQ(snack(), "Aucune modification à enregistrer.");

    // Then two switches: only they and the contact rights leave. A short
    // new password is refused first.
    form = openForm(*row);
    ASSERT_TRUE(form);
    form->findChild<QLineEdit*>("userPassword")->setText("12345");
    form->findChild<QPushButton*>("userSubmit")->click();
    test::drainEvents();
    EXPECT_EQ(form->findChild<QLabel*>("userPasswordError")->text(), "6 caractères minimum");
    EXPECT_TRUE(form->isVisible());
    // A blank password means no change, so it is absent from the keys sent below.
    form->findChild<QLineEdit*>("userPassword")->clear();
    // isCashier depends on canRegisterSale: its switch takes clicks only once that right is on,
    // which fixes the order of the two clicks.
    EXPECT_FALSE(sw(form, "isCashier")->isEnabled());
    sw(form, "canRegisterSale")->click();
    EXPECT_TRUE(sw(form, "isCashier")->isEnabled());
    sw(form, "isCashier")->click();
    form->findChild<QPushButton*>("userSubmit")->click();
    ASSERT_TRUE(formGone());
    ASSERT_EQ(server.requests().size(), 1);
    const QVariantMap sent = server.requests().first().data.toMap();
    // QVariantMap sorts its keys, so the list can be compared as it stands. Three contact rights
    // go along untouched, while the message counts only the two switches that changed.
    EXPECT_EQ(sent.keys(), (QStringList{"canCreateContact", "canEditContact", "canRegisterSale", "canSetStage",
                                        "isCashier", "uid"}));
    EXPECT_EQ(snack(), "Mis à jour ✅  2 autorisation(s)");
}

TEST_F(UsersScreenTest, TheOperatorsSwitchesShowOnlyInItsWorkspace)
{
    put("a3", {{"role", "agent"}, {"email", "awa@t1.test"}, {"displayName", "Awa"}});
    const struct {
        const char* cas;
        QString operatorTenant;
        bool parc, billingInEdit;
    } cas[] = {
        {"another workspace", "op", false, false},
        {"the operator's", "t1", true, true},
    };
    // Signed in once, outside the loop, so both cases work with the same account and differ only
    // in the operator tenant.
    const models::AppUser me = user("tenant_admin");
    for (const auto& c : cas) {
        open(me, c.operatorTenant);
        ASSERT_TRUE(test::waitUntil([&] { return screen->visibles().size() >= 2; })) << c.cas;
        UserAccountForm* create = openForm(std::nullopt);
        ASSERT_TRUE(create) << c.cas;
        EXPECT_EQ(tileShown(create, "canParcUsage"), c.parc) << c.cas;
        EXPECT_EQ(tileShown(create, "canDigestNumbers"), c.parc) << c.cas;
        // Billing is offered for an account that already exists and stays out of the creation
        // form, even in the operator's workspace.
        EXPECT_FALSE(tileShown(create, "billing")) << c.cas;
        EXPECT_TRUE(tileShown(create, "canHr")) << c.cas;
        // The form has to be gone before the next openForm(), which takes whichever visible form
        // it finds.
        create->window()->close();
        ASSERT_TRUE(formGone());
        UserAccountForm* edit = openForm(screen->visibles().last());
        ASSERT_TRUE(edit) << c.cas;
        EXPECT_EQ(tileShown(edit, "billing"), c.billingInEdit) << c.cas;
        EXPECT_EQ(tileShown(edit, "canParcUsage"), c.parc) << c.cas;
        edit->window()->close();
        ASSERT_TRUE(formGone());
        // Dropped before the next open(), which would otherwise build the second screen while the
        // first still lived.
        screen.reset();
    }
}

TEST_F(UsersScreenTest, AnAccountThatIsNoAdministratorCreatesAgentsOnly)
{
    models::AppUser me = user("agent");
    // The billing right and the operator's workspace are both given here, yet they do not open the
    // choice of a role. The form still sends one, and it is "agent".
    me.billing = true;
    open(me, "t1");
    ASSERT_TRUE(loaded());
    UserAccountForm* form = openForm(std::nullopt);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->findChild<QComboBox*>("userRole"), nullptr);
    form->findChild<QLineEdit*>("userName")->setText("Awa");
    form->findChild<QLineEdit*>("userEmail")->setText("awa@t1.test");
    form->findChild<QLineEdit*>("userPassword")->setText("secret1");
    form->findChild<QPushButton*>("userSubmit")->click();
    ASSERT_TRUE(formGone());
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().data.toMap().value("role"), "agent");
}

TEST_F(UsersScreenTest, AFailingListShowsTheFailureAndTriesAgain)
{
    VirtualClock clock;
    ScopedClock scoped(clock);
    put("a3", {{"role", "agent"}, {"email", "awa@t1.test"}, {"displayName", "Awa"}});
    store->refuse = true;
    open(user("tenant_admin"));
    ASSERT_TRUE(test::waitUntil([&] {
        // Each poll moves the virtual clock on by 16000, so delays measured on it pass without the
        // test really waiting for them.
        clock.advance(16000);
        return !screen->error().isEmpty();
    }));
    // Only the end is checked, as the screen may put words of its own before the message of the
    // exception.
    EXPECT_TRUE(screen->error().endsWith("Serveur injoignable.")) << screen->error().toStdString();
    auto* failure = screen->findChild<QWidget*>("usersFailure");
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->isVisibleTo(screen.get()));
    EXPECT_EQ(screen->findChild<QLabel*>("usersFailureText")->text(), screen->error());
    EXPECT_FALSE(screen->findChild<QListView*>("usersList")->isVisibleTo(screen.get()));

    // Changed before the click, since the retry has to ask for a new watch and the flag is read at
    // that moment.
    store->refuse = false;
    screen->findChild<QPushButton*>("usersFailureRetry")->click();
    ASSERT_TRUE(test::waitUntil([&] { return screen->visibles().size() >= 2; }));
    EXPECT_TRUE(screen->error().isEmpty());
    EXPECT_TRUE(screen->findChild<QListView*>("usersList")->isVisibleTo(screen.get()));
}
