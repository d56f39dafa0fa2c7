/*
 * Runs the targets screen against a cloud fixture: documents are written, a user signs in with a
 * role, the screen opens, and results are read from labels, model accessors or the stored
 * documents. Signing in must come before opening, as the screen takes its user from the auth
 * controller in its context. Edits go through clicks and the separate windows these open. Saving
 * and reloading are asynchronous, so the tests poll for the end state instead of checking right
 * after a click.
 */
#include "settings/ui/targets_screen.h"

#include "base/clock.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "session/auth_controller.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace zerya;
using test::await;
using test::drainEvents;
using test::waitUntil;
using ui::TargetsScreen;

namespace {

// Sheets are windows of their own, so they are looked for among the top-level widgets and not
// below the screen. Null means that no visible sheet has this name yet, which lets callers poll
// until it comes.
ui::ZeryaSheet* shownSheet(const QString& name)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* sheet = qobject_cast<ui::ZeryaSheet*>(top); sheet && sheet->isVisible() && sheet->objectName() == name)
            return sheet;
    }
    return nullptr;
}

class TargetsScreenTest : public ::testing::Test {
protected:
    void SetUp() override { cloud::installCloudApp(cloud.services(), zerya::settings::AppSettings{}); }
    // The screen holds a raw pointer to the auth controller, so it goes first, and both go before
    // the installed cloud app is reset. Resetting a pointer that was never filled does nothing, so
    // tests that skip open() or signIn() pass through here too.
    void TearDown() override
    {
        screen.reset();
        auth.reset();
        cloud::resetCloudApp();
    }

    // Waits for the write to finish, so seeded documents are in place before the screen loads.
    void put(const QString& path, const QVariantMap& data) { await(cloud.documents()->doc(path).set(data)); }
    QVariantMap stored(const QString& path)
    {
        // Asks for the server's copy, so a match shows that the write arrived and not only that
        // the device holds it.
        return await(cloud.documents()->doc(path).get(cloud::Source::Server)).data;
    }

    // The controller is made before the device signs in. The wait compares the uid, so the test
    // goes on only once the controller itself has published this user.
    void signIn(const QString& role)
    {
        const test::TestUser user = cloud.createUser(role);
        state::AuthController::Deps deps;
        deps.auth = cloud.auth();
        deps.documents = cloud.documents();
        // The callback outlives this function, so it captures a handle of its own.
        auto documents = cloud.documents();
        deps.followDocument = [documents](const QString& path) { return documents->watchDocument(path, false); };
        auth = std::make_unique<state::AuthController>(deps);
        cloud.device.signIn(user);
        ASSERT_TRUE(waitUntil([&] { return auth->user() && auth->user()->uid == user.uid; }));
    }

    // Without signIn() first, the context's auth is null and there is no workspace to load.
    // Draining events at the end lets work still queued when loading stops finish before a test
    // looks up widgets.
    void open()
    {
        ui::ScreenArgs args;
        args.context.auth = auth.get();
        screen = std::make_unique<TargetsScreen>(args, nullptr, cloud.documents());
        screen->resize(420, 800);
        screen->show();
        ASSERT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
        drainEvents();
    }

    // Staff, stages and targets of a small workspace.
    void seed()
    {
        put("tenants/t1/users/a1", {{"role", "agent"}, {"displayName", "Awa"}});
        put("tenants/t1/users/a2", {{"role", "agent"}, {"displayName", "Bintou"}});
        put("tenants/t1/users/c1", {{"role", "commercial"}, {"displayName", "Chérif"}});
        put("tenants/t1/stages/s1", {{"name", "Qualifié"}, {"order", 1}});
        put("tenants/t1/stages/s2", {{"name", "Vendu"}, {"order", 2}});
        // The stage is named by its "name" field and not by its document id s2.
        put("tenants/t1/automations/pipeline", {{"commercialStage", "Vendu"}});
        // Holds one example of each case the cards must tell apart: a role entry that is
        // suspended, a role that no account has, an account entry with an indicator key that does
        // not exist ("gone"), and an entry for an account without a user document ("zz").
        put("tenants/t1/automations/targets",
            {{"jour", QVariantMap{{"visites", 10}}},
             {"byRole", QVariantMap{{"agent", QVariantMap{{"jour", QVariantMap{{"ventes", 2}}}, {"enabled", false}}},
                                    {"technicien", QVariantMap{{"jour", QVariantMap{{"ventes", 9}}}}}}},
             {"byUser", QVariantMap{{"a1", QVariantMap{{"semaine", QVariantMap{{"demos", 3}, {"gone", 1}}}}},
                                    {"zz", QVariantMap{{"mois", QVariantMap{{"ventes", 1}}}}}}}});
    }

    QFrame* card(const QString& name) const { return screen->findChild<QFrame*>(name); }
    // The two fallback texts keep a missing card apart from a card that lacks the label.
    QString cardText(const QString& name, const char* child) const
    {
        QFrame* f = card(name);
        if (!f)
            return "<no card>";
        auto* label = f->findChild<QLabel*>(child);
        return label ? label->text() : "<none>";
    }

    // Members are destroyed in reverse order, so the clock and its scope outlive the cloud
    // fixture, the controller and the screen declared after them.
    VirtualClock clock;
    ScopedClock scope{clock};
    test::CloudFixture cloud;
    std::unique_ptr<state::AuthController> auth;
    std::unique_ptr<TargetsScreen> screen;
};

} // namespace

// The notice is read straight after construction, with no show or wait: the refusal is decided
// while the page is being built.
TEST_F(TargetsScreenTest, AgentsAreTurnedAway)
{
    signIn("agent");
    ui::ScreenArgs args;
    args.context.auth = auth.get();
    TargetsScreen page(args, nullptr, cloud.documents());
    auto* text = page.findChild<QLabel*>("targetsUnavailable");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "Réservé à l'administrateur.");
    EXPECT_FALSE(page.findChild<QPushButton*>("targetsAdd"));
}

TEST_F(TargetsScreenTest, NoWorkspaceShowsOnlyTheNotice)
{
    // Default arguments carry no auth controller at all. The page has to accept that and give a
    // different notice from the one for a wrong role.
    TargetsScreen page(ui::ScreenArgs{}, nullptr, cloud.documents());
    EXPECT_EQ(page.findChild<QLabel*>("targetsUnavailable")->text(), "Aucune entreprise.");
    EXPECT_FALSE(page.findChild<QPushButton*>("targetsAdd"));
}

TEST_F(TargetsScreenTest, LevelsCardsAndScopes)
{
    seed();
    signIn("tenant_admin");
    open();

    // a1 has its own targets, a2 follows the (suspended) agent role, c1 the company.
    EXPECT_EQ(screen->companyFollowers(), 1);
    EXPECT_EQ(screen->roleFollowers("agent"), 1);
    EXPECT_EQ(screen->rolesPresent(), (QStringList{"agent", "commercial"}));
    EXPECT_EQ(cardText("targetsCard_company", "targetsValues"), "Jour : 10 Visites");
    // A suspended role entry still takes its members away from the company. Of the 3 accounts, a1
    // has its own entry and a2 falls under the agent role, which leaves c1: 1 follows and 3 - 1 =
    // 2 do not. The entry for zz is not counted, as it has no account.
    EXPECT_EQ(cardText("targetsCard_company", "targetsScope"),
              "1 comptes sur 3 suivent cette barre ; les 2 autres ont la leur.");
    EXPECT_EQ(cardText("targetsCard_role_agent", "targetsScope"), "1 agents sur 2 suivent cette barre ; les 1 autres ont la leur.");
    EXPECT_EQ(cardText("targetsCard_role_agent", "targetsSuspended"), "Suspendu");
    // The button offers the opposite of the current state, so a suspended entry shows the wording
    // for resuming.
    EXPECT_EQ(card("targetsCard_role_agent")->findChild<QPushButton*>("targetsToggle")->text(), "Réactiver");
    EXPECT_FALSE(card("targetsCard_role_technicien")); // nobody has that role
    // "demos" is a known indicator and is written with its value. "gone" matches none, so it is
    // only counted.
    EXPECT_EQ(cardText("targetsCard_user_a1", "targetsValues"), "Semaine : 3 Démos · 1 indicateur(s) retiré(s)");
    EXPECT_EQ(screen->nameOf("zz"), "Compte supprimé");
    test::shootWidget(screen.get(), QStringLiteral("team_targets_screen"));
    // An entry without an account still gets a card; otherwise it could not be deleted from this
    // screen.
    ASSERT_TRUE(card("targetsCard_user_zz"));
    EXPECT_FALSE(screen->findChild<QLabel*>("targetsNoStaff"));

    auto* stage = screen->findChild<QComboBox*>("commercialStage");
    EXPECT_EQ(stage->currentText(), "Vendu");
    // The two seeded stages plus the entry at index 0, which stands for no stage and writes an
    // empty name when chosen.
    EXPECT_EQ(stage->count(), 3);
    EXPECT_TRUE(screen->findChild<QToolButton*>("indicatorChipDelete_ventes"));
}

TEST_F(TargetsScreenTest, EmptyWorkspace)
{
    signIn("tenant_admin");
    open();
    auto* company = card("targetsCard_company");
    ASSERT_TRUE(company);
    EXPECT_EQ(cardText("targetsCard_company", "targetsValues"), "Aucune valeur fixée.");
    EXPECT_EQ(company->findChild<QPushButton*>("targetsEdit")->text(), "Fixer");
    // With no values fixed, the card offers only the button to set them: no toggle, no deletion
    // and no scope sentence.
    EXPECT_FALSE(company->findChild<QPushButton*>("targetsToggle"));
    EXPECT_FALSE(company->findChild<QToolButton*>("targetsDelete"));
    EXPECT_EQ(cardText("targetsCard_company", "targetsScope"), "<none>");
    EXPECT_TRUE(screen->findChild<QLabel*>("targetsNoStaff"));
    EXPECT_TRUE(screen->findChild<QLabel*>("targetsNoPersonal"));
    // No stored choice leaves the picker without a selection. That differs from index 0, which is
    // an explicit choice of no stage.
    EXPECT_EQ(screen->findChild<QComboBox*>("commercialStage")->currentIndex(), -1);
}

TEST_F(TargetsScreenTest, EditingTheCompanySavesAndReloads)
{
    seed();
    signIn("tenant_admin");
    open();
    card("targetsCard_company")->findChild<QPushButton*>("targetsEdit")->click();
    ui::ZeryaSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shownSheet("targetsSheetWindow")) != nullptr; }));
    // Field names join the period and the indicator key, so "jour_visites" shows the seeded 10.
    EXPECT_EQ(sheet->findChild<QLineEdit*>("jour_visites")->text(), "10");
    sheet->findChild<QLineEdit*>("mois_ventes")->setText("40");
    sheet->findChild<QPushButton*>("targetsSheetSave")->click();

    // Waits for the new text as well as for the end of loading. Right after the click the reload
    // may not have begun, and isLoading() alone would already be false.
    ASSERT_TRUE(waitUntil([&] {
        return !screen->isLoading() && cardText("targetsCard_company", "targetsValues") == "Jour : 10 Visites\nMois : 40 Ventes";
    }));
    const QVariantMap doc = stored("tenants/t1/automations/targets");
    EXPECT_EQ(doc.value("mois").toMap().value("ventes").toLongLong(), 40);
    ASSERT_TRUE(waitUntil([&] { return ui::SnackBar::current(screen.get()) != nullptr; }));
    EXPECT_EQ(ui::SnackBar::current(screen.get())->message(), "Objectifs enregistrés ✅");
}

TEST_F(TargetsScreenTest, DeletingAnAccountEntryAsksFirst)
{
    seed();
    signIn("tenant_admin");
    open();
    card("targetsCard_user_zz")->findChild<QToolButton*>("targetsDelete")->click();
    ui::ZeryaSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shownSheet("targetsDeleteConfirm")) != nullptr; }));
    EXPECT_EQ(sheet->findChild<QLabel*>("sheetTitle")->text(), "Supprimer les objectifs de Compte supprimé ?");
    sheet->findChild<QPushButton*>("confirmYes")->click();
    // The vanished card shows that the reload took place; the stored document then shows that the
    // key itself was removed and not just emptied.
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading() && !card("targetsCard_user_zz"); }));
    EXPECT_FALSE(stored("tenants/t1/automations/targets").value("byUser").toMap().contains("zz"));
}

TEST_F(TargetsScreenTest, ChoosingTheCommercialStageWritesIt)
{
    seed();
    signIn("tenant_admin");
    open();
    auto* stage = screen->findChild<QComboBox*>("commercialStage");
    // Qt does not emit activated() for a change made in code, only for a user's choice, so the
    // signal is sent by hand after the index is set.
    stage->setCurrentIndex(0);
    emit stage->activated(0);
    QVariant written = stored("tenants/t1/automations/pipeline").value("commercialStage");
    // The stored value starts as "Vendu", and the loop ends once the empty string has replaced it.
    // It rereads the document at most 50 times, draining events before each read so that the
    // pending write can move forward.
    for (int i = 0; i < 50 && written != QVariant(QString()); ++i) {
        drainEvents();
        written = stored("tenants/t1/automations/pipeline").value("commercialStage");
    }
    EXPECT_EQ(written, QVariant(QString()));
    EXPECT_EQ(stage->currentIndex(), 0);
}

TEST_F(TargetsScreenTest, RefusedWritesShowInTheRedBar)
{
    seed();
    signIn("tenant_admin");
    open();
    // Set only after opening, so the screen has loaded real data that it can be compared with once
    // the writes are refused.
    cloud.faults()->refuse("permission-denied", "tenants/t1/automations/targets");

    card("targetsCard_company")->findChild<QPushButton*>("targetsToggle")->click();
    ASSERT_TRUE(waitUntil([&] { return ui::SnackBar::current(screen.get()) != nullptr; }));
    EXPECT_EQ(ui::SnackBar::current(screen.get())->kind(), ui::SnackKind::Failure);
    // The first bar is dismissed, and the wait further down asks for a visible one, so the second
    // failure cannot be mistaken for the first.
    ui::SnackBar::current(screen.get())->dismiss();

    screen->findChild<QToolButton*>("indicatorChipDelete_demos")->click();
    ui::ZeryaSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shownSheet("indicatorDeleteConfirm")) != nullptr; }));
    sheet->findChild<QPushButton*>("confirmYes")->click();
    ASSERT_TRUE(waitUntil([&] {
        const auto* bar = ui::SnackBar::current(screen.get());
        return bar && bar->isVisible() && bar->kind() == ui::SnackKind::Failure;
    }));
    // After both refusals the model still holds what it had before: the full indicator list and an
    // enabled company entry. The screen does not keep a change that the store turned down.
    EXPECT_EQ(screen->indicators(), models::TargetIndicator::defaults());
    EXPECT_TRUE(screen->bundle().company.enabled);
}
