/*
 * Runs the account actions (name, password, tab bar, sign-out) through their real dialogs against
 * a cloud fixture. A test starts an action as a coroutine, looks up the window it opened, works
 * its fields and buttons, then awaits the task. Outcomes are read in three places: the snack bar
 * over the host window, the state of the auth and tenant controllers, and the workspace document
 * on the server. The fixture signs in and loads the tenant before a test body starts, because the
 * actions receive both controllers through the context. The wording of the sign-out question is
 * also checked on its own, without the fixture.
 */
#include "settings/ui/account_actions.h"

#include "base/ids.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "platform/prefs/preferences.h"
#include "session/auth_controller.h"
#include "session/tenant_controller.h"
#include "session/workspace_session.h"
#include "store/app_database.h"
#include "store/daos/outbox_dao.h"
#include "sync/register.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"
#include "users/register.h"
#include "users/tab_layout_sheet.h"
#include "widgets/controls/snack_bar.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zerya;
using state::AuthController;
using state::AuthStatus;
using test::await;
using test::waitUntil;
using ui::SnackBar;

namespace {

using Action = QCoro::Task<void> (*)(QWidget*, state::AppContext);

// Owns the signed-in state the dialogs work on. The actions get raw pointers to the two
// controllers, so a task has to be finished before TearDown destroys them.
class AccountActionsTest : public ::testing::Test {
protected:
    // The steps depend on one another: sign-in needs a settled controller, and the tenant is
    // loaded from the signed-in user's id. A failed ASSERT here makes gtest skip the test body,
    // while TearDown still runs.
    void SetUp() override
    {
        // Comes before the controllers are built, so that preferences touched from here on go to a
        // file in the temporary directory.
        prefs::Preferences::useFile(prefsDir.filePath(QStringLiteral("prefs.ini")));
        // A workspace's session asks the sync's work for what waits.
        registerSync();
        user = cloud.createUser(QStringLiteral("tenant_admin"));
        auto documents = cloud.documents();
        // Captures by value: a copy handed to a controller may be called after SetUp has returned,
        // when a reference to the local would dangle.
        auto follow = [documents](const QString& path) { return documents->watchDocument(path, false); };
        AuthController::Deps deps;
        deps.auth = cloud.auth();
        deps.documents = documents;
        deps.followDocument = follow;
        auth = std::make_unique<AuthController>(deps);
        // The controller reaches its first status asynchronously. Signing in before it has settled
        // would mix that first change with the one awaited two lines below.
        ASSERT_TRUE(waitUntil([&] { return auth->status() == AuthStatus::SignedOut; }));
        await(auth->signIn(user.email, user.password));
        ASSERT_TRUE(waitUntil([&] { return auth->status() == AuthStatus::SignedIn; }));
        cloud::installCloudApp(cloud.services(), {});
        tenant = std::make_unique<state::TenantController>(follow, QString());
        tenant->load(user.tenantId);
        // The tests dereference tenant->tenant() without checking it, so the loaded tenant is a
        // precondition for them.
        ASSERT_TRUE(waitUntil([&] { return tenant->tenant().has_value(); }));
        // The bar of tabs is the users' sheet, opened by name.
        registerUsers();
        host.resize(700, 800);
        // Qt reports a child widget as visible only while its parents are shown, and the helpers
        // below filter on isVisible().
        host.show();
    }
    void TearDown() override
    {
        // A test stopped by a failed ASSERT can leave its dialog open. The host is skipped because
        // it is a member that later helpers and destructors still use.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != &host && top->isVisible())
                top->close();
        // Lets events queued by the closing windows run while the controllers still exist. The
        // resets below then go in the reverse order of creation.
        test::drainEvents();
        tenant.reset();
        auth.reset();
        cloud::resetCloudApp();
        prefs::Preferences::useFile({});
    }

    // Leaves the session unset; the sign-out test fills it in on its own copy.
    state::AppContext context() { return {auth.get(), tenant.get()}; }

    // Polls until a visible dialog of that name exists under the host. The visibility test matters
    // when a test opens the same dialog twice, since a closed one may still be a child. Returns
    // null when the wait gives up, hence the ASSERT_NE in the callers.
    QDialog* dialog(const QString& name)
    {
        QDialog* found = nullptr;
        waitUntil([&] {
            for (QDialog* d : host.findChildren<QDialog*>(name))
                if (d->isVisible())
                    found = d;
            return found != nullptr;
        });
        return found;
    }
    // The tab sheet is looked for in the visible top-level windows other than the host, not among
    // the host's children as dialog() does. The first match is kept.
    ui::TabLayoutSheet* tabSheet()
    {
        ui::TabLayoutSheet* found = nullptr;
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top != &host && top->isVisible() && !found)
                    found = top->findChild<ui::TabLayoutSheet*>();
            return found != nullptr;
        });
        return found;
    }
    // Gives an empty string both when no bar exists and when it is hidden, so comparing with
    // QString() means that nothing is being shown to the user.
    QString snack() const
    {
        const SnackBar* bar = SnackBar::current(&host);
        return bar && bar->isVisible() ? bar->message() : QString();
    }
    // Asks the server rather than a local copy, so a change that was not really written cannot
    // pass for a stored one.
    QVariantMap workspaceDocument()
    {
        return await(cloud.documents()->doc(QStringLiteral("tenants/") + user.tenantId).get(cloud::Source::Server))
            .data;
    }

    // Members are destroyed in reverse order: the host window goes first and the directory holding
    // the preferences file last.
    QTemporaryDir prefsDir;
    test::CloudFixture cloud;
    test::TestUser user;
    std::unique_ptr<AuthController> auth;
    std::unique_ptr<state::TenantController> tenant;
    QWidget host;
};

} // namespace

TEST_F(AccountActionsTest, CancellingOrClosingADialogChangesNothing)
{
    const QString name = auth->user()->displayName;
    const struct {
        const char* label;
        Action action;
        QString dialog;
        QString button; // empty: the window is closed
    } cases[] = {
        {"name, Annuler", ui::settings::editName, "editNameDialog", "cancelName"},
        {"name, closed", ui::settings::editName, "editNameDialog", {}},
        {"password, Annuler", ui::settings::changePassword, "changePasswordDialog", "cancelPassword"},
        {"password, closed", ui::settings::changePassword, "changePasswordDialog", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A QCoro task starts running at the call, so the dialog opens before anything awaits it.
        // Awaiting here would block on a dialog that nobody has closed yet.
        auto task = c.action(&host, context());
        QDialog* shown = dialog(c.dialog);
        ASSERT_NE(shown, nullptr);
        // The text would be acceptable if submitted: it is not blank and its eight characters
        // exceed the minimum of six. An empty snack bar afterwards therefore comes from the
        // dismissal, not from a refused entry.
        for (auto* field : shown->findChildren<QLineEdit*>())
            field->setText(QStringLiteral("abcdefgh"));
        if (c.button.isEmpty())
            shown->close();
        else
            shown->findChild<QPushButton*>(c.button)->click();
        await(std::move(task));
        test::drainEvents();
        EXPECT_EQ(snack(), QString());
        EXPECT_EQ(auth->user()->displayName, name);
    }
    await(cloud.auth()->reauthenticate(user.email, user.password)); // password unchanged

    // Dismissing the tab sheet writes nothing.
    const QVariantMap before = workspaceDocument();
    auto task = ui::settings::reglerOnglets(&host, context());
    ui::TabLayoutSheet* sheet = tabSheet();
    ASSERT_NE(sheet, nullptr);
    // Makes an unsaved change, so that closing the sheet has something to discard.
    sheet->basculer(QStringLiteral("chat"));
    // The sheet is a widget inside its window, and closing that window is what ends the action.
    sheet->window()->close();
    await(std::move(task));
    test::drainEvents();
    EXPECT_EQ(snack(), QString());
    // Compares the whole document, which also catches a write to a field other than the tabs.
    EXPECT_EQ(workspaceDocument(), before);
}

TEST_F(AccountActionsTest, NameIsSavedOnEnterAndABlankOneIsRefused)
{
    auto task = ui::settings::editName(&host, context());
    QDialog* shown = dialog("editNameDialog");
    ASSERT_NE(shown, nullptr);
    auto* field = shown->findChild<QLineEdit*>("displayNameField");
    EXPECT_EQ(field->text(), auth->user()->displayName);
    // The surrounding spaces are there to be trimmed: "  Awa Diop " has to be stored as "Awa
    // Diop".
    field->setText(QStringLiteral("  Awa Diop "));
    QTest::keyClick(field, Qt::Key_Return);
    await(std::move(task));
    EXPECT_EQ(snack(), QStringLiteral("Nom mis à jour."));
    EXPECT_EQ(auth->user()->displayName, QStringLiteral("Awa Diop"));

    task = ui::settings::editName(&host, context());
    shown = dialog("editNameDialog");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->findChild<QLineEdit*>("displayNameField")->text(), QStringLiteral("Awa Diop"));
    // Three spaces trim down to nothing, so this counts as an empty name. The action still ends
    // after the click: the refusal is told by the snack bar, not by keeping the dialog open.
    shown->findChild<QLineEdit*>("displayNameField")->setText(QStringLiteral("   "));
    shown->findChild<QPushButton*>("saveName")->click();
    await(std::move(task));
    EXPECT_EQ(snack(), QStringLiteral("Le nom ne peut pas être vide."));
    EXPECT_EQ(auth->user()->displayName, QStringLiteral("Awa Diop"));
}

TEST_F(AccountActionsTest, AFiveCharacterPasswordIsNotSentASixCharacterOneIs)
{
    const struct {
        QString current;
        QString next;
        QString message;
    } cases[] = {
        // A wrong current password would be refused by the server: the
        // length message shows nothing was sent.
        {"faux", "abcde", "Le nouveau mot de passe doit faire 6 caractères minimum."},
        {user.password, "abcdef", "Mot de passe mis à jour."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.next.toStdString());
        auto task = ui::settings::changePassword(&host, context());
        QDialog* shown = dialog("changePasswordDialog");
        ASSERT_NE(shown, nullptr);
        shown->findChild<QLineEdit*>("currentPassword")->setText(c.current);
        shown->findChild<QLineEdit*>("newPassword")->setText(c.next);
        EXPECT_EQ(shown->findChild<QLineEdit*>("newPassword")->echoMode(), QLineEdit::Password);
        shown->findChild<QPushButton*>("changePassword")->click();
        await(std::move(task));
        EXPECT_EQ(snack(), c.message);
    }
    // Signing in again with the new password shows that the server took the change, beyond the
    // message on screen.
    await(cloud.auth()->reauthenticate(user.email, QStringLiteral("abcdef")));
}

TEST_F(AccountActionsTest, TheTabBarIsMergedIntoTheWorkspaceAndItsFailureShown)
{
    const QVariantMap before = workspaceDocument();
    // With an empty document the field-by-field comparison below would have nothing to compare and
    // would pass.
    ASSERT_FALSE(before.isEmpty());

    auto task = ui::settings::reglerOnglets(&host, context());
    ui::TabLayoutSheet* sheet = tabSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->choix(), tenant->tenant()->defaultTabs);
    // Starts from the sheet's default state, so that the two toggles alone decide the result:
    // exactly "relances" then "chat", in that order.
    sheet->revenirAuDefaut();
    sheet->basculer(QStringLiteral("relances"));
    sheet->basculer(QStringLiteral("chat"));
    sheet->findChild<QPushButton*>(QStringLiteral("saveTabs"))->click();
    await(std::move(task));

    const QStringList chosen{"relances", "chat"};
    QVariantMap after = workspaceDocument();
    // take() returns the new tabs and removes them from the map, leaving the fields that the save
    // must not have touched.
    EXPECT_EQ(after.take(QStringLiteral("defaultTabs")).toStringList(), chosen);
    QVariantMap untouched = before;
    untouched.remove(QStringLiteral("defaultTabs"));
    // QVariantMap keeps its keys sorted, so the two lists compare directly. This catches added or
    // lost fields; the loop then checks their values.
    EXPECT_EQ(after.keys(), untouched.keys());
    for (const QString& key : untouched.keys())
        EXPECT_EQ(after.value(key), untouched.value(key)) << key.toStdString();
    EXPECT_EQ(snack(), QStringLiteral("Barre enregistrée. Elle arrive en quelques secondes sur les appareils "
                                      "concernés, sans les redémarrer."));
    // The controller learns of the new bar by following the document, which can happen after the
    // save itself has completed.
    EXPECT_TRUE(waitUntil([&] { return tenant->tenant()->defaultTabs == chosen; }));

    // A refused write keeps the previous bar and says why in red.
    task = ui::settings::reglerOnglets(&host, context());
    sheet = tabSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->choix(), chosen);
    sheet->basculer(QStringLiteral("clients"));
    // Set once the sheet is open, so the refusal meets the save and not the opening. It is cleared
    // before the document is read back.
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/") + user.tenantId);
    sheet->findChild<QPushButton*>(QStringLiteral("saveTabs"))->click();
    await(std::move(task));
    cloud.faults()->clear();
    // Only the beginning is fixed; the reason for the refusal follows it.
    EXPECT_TRUE(snack().startsWith(QStringLiteral("Enregistrement impossible : "))) << snack().toStdString();
    ASSERT_NE(SnackBar::current(&host), nullptr);
    EXPECT_EQ(SnackBar::current(&host)->kind(), ui::SnackKind::Failure);
    EXPECT_EQ(workspaceDocument().value(QStringLiteral("defaultTabs")).toStringList(), chosen);
}

TEST(AccountActionsTexts, TheSignOutQuestionCountsTheWaitingMessages)
{
    // Zero gives the plain reminder about signing in again, without a count. One takes the
    // singular ("Il ne partira"), and three the plural ("Ils ne partiront").
    const struct {
        qint64 waiting;
        const char* text;
    } cases[] = {
        {0, "Vous devrez saisir à nouveau votre e-mail et votre mot de passe pour revenir."},
        {1, "1 message attend encore de partir. Il ne partira qu'à la prochaine connexion à cette entreprise sur cet "
            "appareil."},
        {3, "3 messages attendent encore de partir. Ils ne partiront qu'à la prochaine connexion à cette entreprise "
            "sur cet appareil."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::settings::signOutQuestion(c.waiting), QString::fromUtf8(c.text)) << c.waiting;
}

TEST_F(AccountActionsTest, SignOutAsksFirstAndTellsTheMessagesStillWaiting)
{
    // Declared before the database and the session, so it is destroyed after them and the file is
    // not removed while they are in use.
    QTemporaryDir dataDir;
    auto database = db::AppDatabase::open(dataDir.filePath(QStringLiteral("zerya.sqlite")));
    // Two texts and one read mark. The question is expected to say 2, so a count of all three rows
    // would fail.
    for (const QString& kind : {db::outbox_kind::sendText, db::outbox_kind::sendText, db::outbox_kind::markRead}) {
        db::OutboxCompanion row = db::OutboxCompanion::insert(newUuid(), user.tenantId, kind, "{}", 1, 1);
        row.set(db::outbox::conversationId, std::optional<QString>(QStringLiteral("c1")));
        await(database->outboxDao().enqueue(row));
    }
    // Carries the tenant id the rows were queued under, which ties them to this session.
    state::WorkspaceSession session({user.tenantId, user.uid, user.email, false}, database);
    state::AppContext withSession = context();
    withSession.session = &session;

    // "Annuler" keeps the session; the question tells the two texts still to leave.
    auto task = ui::settings::signOut(&host, withSession);
    QDialog* shown = dialog("signOutDialog");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->findChild<QLabel*>("signOutText")->text(), ui::settings::signOutQuestion(2));
    // With ZERYA_TEST_SHOTS: the question over its dimmed window, at both widths.
    if (const QString folder = qEnvironmentVariable("ZERYA_TEST_SHOTS"); !folder.isEmpty()) {
        for (const int width : {1400, 700}) {
            host.resize(width, 900);
            test::drainEvents();
            // The dialog is a window of its own and is missing from the host's picture, so it is
            // painted over it, centred. For a host 1400 wide and a card 400 wide, x is (1400 -
            // 400) / 2 = 500.
            QPixmap picture = host.grab();
            QPainter painter(&picture);
            const QPixmap card = shown->grab();
            painter.drawPixmap((picture.width() - card.width()) / 2, (picture.height() - card.height()) / 2, card);
            // Painting has to end before the pixmap is saved.
            painter.end();
            picture.save(QStringLiteral("%1/signout-question-%2.png").arg(folder).arg(width));
        }
    }
    shown->findChild<QPushButton*>("signOutCancel")->click();
    await(std::move(task));
    EXPECT_EQ(auth->status(), AuthStatus::SignedIn);

    // Asking a second time on the same session also shows that cancelling left it usable.
    task = ui::settings::signOut(&host, withSession);
    shown = dialog("signOutDialog");
    ASSERT_NE(shown, nullptr);
    shown->findChild<QPushButton*>("signOutConfirm")->click();
    await(std::move(task));
    EXPECT_TRUE(waitUntil([&] { return auth->status() == AuthStatus::SignedOut; }));
}
