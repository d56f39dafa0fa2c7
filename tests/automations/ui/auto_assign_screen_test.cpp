/*
 * Opens an AutoAssignScreen in a host window on top of a cloud app backed by the fixture, works
 * its widgets as a user would and checks both what is shown and what is stored under the tenant.
 * Documents are put in place first, then open() builds the screen with a time picker that answers
 * from a queue filled by the test. Sheets and dialogs open as windows of their own, so they are
 * searched for among the top-level widgets. Changes come back from the store later, which is why
 * many checks poll. A test deletes its screen before opening another.
 */
#include "automations/ui/auto_assign_screen.h"

#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

using namespace zerya;
using models::AssignmentRule;
using test::waitUntil;
using ui::AutoAssignScreen;

namespace {

class AutoAssignScreenTest : public ::testing::Test, protected test::SheetHost {
protected:
    AutoAssignScreenTest()
    {
        admin = fixture.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(fixture.services(), {});
        // Merged, so that fields already in the signed-in user's document stay. The stored name
        // differs from the one in user(), which lets a test tell which of the two the screen uses.
        put("tenants/t1/users/" + admin.uid, {{"displayName", "zoé Admin"}}, true);
        put("tenants/t1/users/u-awa", {{"displayName", "Awa"}});
    }
    ~AutoAssignScreenTest() override
    {
        // Sheets close first, then the screen goes, and the cloud app is removed last because the
        // screen works on it. The QPointer is null if a test has already deleted the screen, and
        // deleting null does nothing.
        closeSheets();
        delete screen.data();
        cloud::resetCloudApp();
    }

    void put(const QString& path, const QVariantMap& data, bool merge = false)
    {
        test::await(fixture.documents()->doc(path).set(data, merge));
    }
    QVariantMap stored(const QString& path) { return test::await(fixture.documents()->doc(path).get()).data; }
    QList<cloud::DocumentSnapshot> rules()
    {
        return test::await(fixture.documents()->collection("tenants/t1/assignmentRules").get()).docs;
    }

    models::AppUser user(const QString& role = QStringLiteral("tenant_admin"), const QString& tenant = "t1") const
    {
        return models::AppUser(admin.uid, QStringLiteral("Zoé"), admin.email, tenant, role);
    }

    AutoAssignScreen* open(std::optional<models::AppUser> who, bool waitLoaded = true)
    {
        AutoAssignScreen::Deps deps;
        deps.user = std::move(who);
        // Stands in for the time dialog: it records the time it was opened with, then takes the
        // next answer from the front of the queue. An empty queue means the user dismissed the
        // dialog.
        deps.pickTime = [this](QWidget*, QTime initial) -> std::optional<QTime> {
            pickerOpenedAt << initial;
            if (picks.isEmpty())
                return std::nullopt;
            return picks.takeFirst();
        };
        screen = new AutoAssignScreen(std::move(deps), &host);
        screen->resize(host.size());
        screen->show();
        if (waitLoaded) {
            EXPECT_TRUE(waitUntil([&] { return screen->loaded(); }));
        }
        return screen;
    }

    template<class T>
    T* child(const QString& name) const
    {
        return screen->findChild<T*>(name);
    }
    QWidget* form() { return openedSheetNamed("autoAssignForm"); }
    QWidget* openedSheetNamed(const QString& name)
    {
        // Looks below each visible window other than the host for a descendant with this name, and
        // keeps the first match. The result is null when the wait runs out.
        QWidget* found = nullptr;
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!found && top != &host && top->isVisible())
                    found = top->findChild<QWidget*>(name);
            return found != nullptr;
        });
        return found;
    }
    QDialog* openedDialog(const QString& name)
    {
        // Unlike the sheets, a dialog carries the name on the window itself, which findChild()
        // would not return, so the window's own name is compared.
        QDialog* found = nullptr;
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == name && top->isVisible())
                    found = qobject_cast<QDialog*>(top);
            return found != nullptr;
        });
        return found;
    }
    QString snack() const
    {
        const ui::SnackBar* bar = ui::SnackBar::current(&host);
        return bar ? bar->message() : QString();
    }
    QStringList rowTitles() const
    {
        QStringList titles;
        for (QLabel* l : screen->findChildren<QLabel*>(QStringLiteral("autoAssignRuleTitle")))
            if (l->isVisibleTo(screen))
                titles << l->text();
        return titles;
    }

    test::CloudFixture fixture;
    test::TestUser admin;
    QPointer<AutoAssignScreen> screen;
    QList<QTime> picks;
    QList<QTime> pickerOpenedAt;
};

TEST_F(AutoAssignScreenTest, WithoutWorkspaceOrRightsShowsOnlyAMessage)
{
    const std::pair<std::optional<models::AppUser>, QString> cases[] = {
        {std::nullopt, QStringLiteral("Aucune entreprise.")},
        {user(QStringLiteral("tenant_admin"), QString()), QStringLiteral("Aucune entreprise.")},
        {user(QStringLiteral("agent")), QStringLiteral("Réservé à l'administrateur.")},
    };
    for (const auto& [who, text] : cases) {
        SCOPED_TRACE(text.toStdString());
        open(who, false);
        EXPECT_EQ(child<QLabel>("autoAssignMessage")->text(), text);
        EXPECT_EQ(child<QWidget>("autoAssignAdd"), nullptr);
        delete screen.data();
    }
}

TEST_F(AutoAssignScreenTest, NewSlotNeedsAMemberAndIsDisabledInAnEmptyWorkspace)
{
    open(user(QStringLiteral("tenant_admin"), QStringLiteral("t9")));
    EXPECT_TRUE(screen->members().isEmpty());
    EXPECT_FALSE(child<QPushButton>("autoAssignAdd")->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return child<QLabel>("autoAssignEmpty") != nullptr; }));
    EXPECT_EQ(child<QLabel>("autoAssignEmpty")->text(),
              QStringLiteral("Aucune plage définie.\nAjoutez une plage horaire et choisissez l'agent qui recevra les "
                             "nouveaux contacts."));
    delete screen.data();

    open(user());
    EXPECT_EQ(screen->members(), (QList<AutoAssignScreen::Member>{{"Awa", "u-awa"}, {"zoé Admin", admin.uid}}));
    EXPECT_TRUE(child<QPushButton>("autoAssignAdd")->isEnabled());
}

TEST_F(AutoAssignScreenTest, RowsMarkNightSlotsAndFollowTheStore)
{
    // Times are minutes since midnight: 1320 / 60 gives 22h00 and 360 / 60 gives 06h00. Rule c has
    // no end, which shows as 00h00, and an end equal to its start counts as a night slot just as
    // an earlier one does. The rows sort by start, 0, 480, 1320, the reverse of the ids.
    put("tenants/t1/assignmentRules/a", {{"startMinutes", 1320}, {"endMinutes", 360}, {"agentName", "Awa"}});
    put("tenants/t1/assignmentRules/b", {{"startMinutes", 480}, {"endMinutes", 780}, {"agentName", "Bola"}});
    put("tenants/t1/assignmentRules/c", {{"startMinutes", 0}});
    open(user());
    ASSERT_TRUE(waitUntil([&] { return rowTitles().size() == 3; }));
    EXPECT_EQ(rowTitles(), (QStringList{"00h00 → 00h00 (nuit)", "08h00 → 13h00", "22h00 → 06h00 (nuit)"}));

    put("tenants/t1/assignmentRules/b", {{"enabled", false}}, true);
    EXPECT_TRUE(waitUntil([&] {
        // The row is looked up again on each try, since an update may replace it; a pointer taken
        // before the loop could then dangle.
        auto* row = child<QWidget>("autoAssignRule_b");
        auto* toggle = row ? row->findChild<QCheckBox*>("autoAssignRuleEnabled") : nullptr;
        return toggle && !toggle->isChecked();
    }));
}

TEST_F(AutoAssignScreenTest, TheFormSavesPickedTimesAndTheMembersName)
{
    open(user());
    child<QPushButton>("autoAssignAdd")->click();
    QWidget* sheet = form();
    ASSERT_NE(sheet, nullptr);
    auto* start = sheet->findChild<QPushButton*>("autoAssignFormStart");
    auto* end = sheet->findChild<QPushButton*>("autoAssignFormEnd");
    EXPECT_EQ(sheet->findChild<QLabel*>("autoAssignFormTitle")->text(), QStringLiteral("Nouvelle plage"));
    EXPECT_EQ(start->text(), QStringLiteral("Début : 08h00"));
    EXPECT_EQ(end->text(), QStringLiteral("Fin : 13h00"));
    EXPECT_EQ(sheet->findChild<QComboBox*>("autoAssignFormAgent")->currentText(), QStringLiteral("Awa"));

    // One answer is queued for two clicks: the start takes 22:00 and the end finds the queue
    // empty. The end therefore opens at 13:00 twice in the record below, the second time with
    // 06:05 waiting.
    picks = {QTime(22, 0)};
    start->click();
    end->click(); // dismissed: the end stays
    picks = {QTime(6, 5)};
    end->click();
    EXPECT_EQ(pickerOpenedAt, (QList<QTime>{QTime(8, 0), QTime(13, 0), QTime(13, 0)}));
    EXPECT_EQ(start->text(), QStringLiteral("Début : 22h00"));
    EXPECT_EQ(end->text(), QStringLiteral("Fin : 06h05"));
    auto* agent = sheet->findChild<QComboBox*>("autoAssignFormAgent");
    // setCurrentIndex() does not send activated(), which Qt keeps for a choice by the user, so the
    // signal is sent by hand to take the same path.
    agent->setCurrentIndex(1);
    emit agent->activated(1);
    sheet->findChild<QPushButton*>("autoAssignFormSave")->click();

    ASSERT_TRUE(waitUntil([&] { return snack() == QStringLiteral("Plage enregistrée ✅"); }));
    const auto docs = rules();
    ASSERT_EQ(docs.size(), 1);
    // 22:00 is 22 * 60 = 1320 and 06:05 is 6 * 60 + 5 = 365. The agent's name is copied into the
    // rule from the member list along with the id.
    EXPECT_EQ(AssignmentRule::fromMap(docs[0].id, docs[0].data),
              (AssignmentRule{docs[0].id, 1320, 365, admin.uid, QStringLiteral("zoé Admin"), true}));
    ASSERT_TRUE(waitUntil([&] { return rowTitles() == QStringList{"22h00 → 06h05 (nuit)"}; }));
}

TEST_F(AutoAssignScreenTest, AnAgentNoLongerInTheTeamIsNotSaved)
{
    const AssignmentRule gone{QStringLiteral("r"), 60, 120, QStringLiteral("u-gone"), QStringLiteral("Parti"), true};
    put("tenants/t1/assignmentRules/r", gone.toMap());
    open(user());
    // The task is held so the form can be worked while openForm() waits for it; it is awaited
    // after the click, and the refusal is checked once it has ended.
    QCoro::Task<void> editing = screen->openForm(gone);
    QWidget* sheet = form();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<QLabel*>("autoAssignFormTitle")->text(), QStringLiteral("Modifier la plage"));
    EXPECT_EQ(sheet->findChild<QComboBox*>("autoAssignFormAgent")->currentIndex(), -1);
    sheet->findChild<QPushButton*>("autoAssignFormSave")->click();
    test::await(std::move(editing));
    EXPECT_EQ(ui::SnackBar::current(&host)->kind(), ui::SnackKind::Failure);
    EXPECT_EQ(stored("tenants/t1/assignmentRules/r"), gone.toMap());
}

TEST_F(AutoAssignScreenTest, DeletingAsksFirst)
{
    put("tenants/t1/assignmentRules/r", {{"startMinutes", 480}, {"endMinutes", 780}, {"agentName", "Awa"}});
    open(user());
    ASSERT_TRUE(waitUntil([&] { return child<QWidget>("autoAssignRule_r") != nullptr; }));
    // Finds the row afresh for each click. It does not test for null, so the wait above has to
    // come first.
    auto remove = [&] { child<QWidget>("autoAssignRule_r")->findChild<QAbstractButton*>("autoAssignRuleDelete")->click(); };

    remove();
    QDialog* dialog = openedDialog("autoAssignDeleteDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>("autoAssignDeleteText")->text(),
              QStringLiteral("Supprimer « 08h00 → 13h00 → Awa » ?"));
    dialog->findChild<QPushButton*>("autoAssignDeleteCancel")->click();
    // Gives a deletion wrongly started by the cancel button the chance to run; without this the
    // count of 1 would prove little.
    test::drainEvents();
    EXPECT_EQ(rules().size(), 1);

    remove();
    openedDialog("autoAssignDeleteDialog")->findChild<QPushButton*>("autoAssignDeleteConfirm")->click();
    EXPECT_TRUE(waitUntil([&] { return rules().isEmpty(); }));
}

TEST_F(AutoAssignScreenTest, TheOffsetShowsTheStoredValueAndWritesTheChoice)
{
    open(user());
    auto* offset = child<QComboBox>("autoAssignOffset");
    EXPECT_EQ(screen->offset(), 120);
    EXPECT_EQ(offset->currentText(), QStringLiteral("UTC+2 (Lubumbashi)"));
    QStringList texts;
    for (int i = 0; i < offset->count(); ++i)
        texts << offset->itemText(i);
    EXPECT_EQ(texts, (QStringList{"UTC+1 (Kinshasa)", "UTC+2 (Lubumbashi)", "UTC", "UTC+3"}));

    offset->setCurrentIndex(2);
    emit offset->activated(2);
    EXPECT_EQ(offset->currentText(), QStringLiteral("UTC"));
    // Waits for the key and not for its value: a missing key also reads as 0, which is the very
    // value chosen here.
    ASSERT_TRUE(waitUntil([&] { return stored("tenants/t1").value("autoAssign").toMap().contains("tzOffsetMinutes"); }));
    EXPECT_EQ(stored("tenants/t1").value("autoAssign").toMap().value("tzOffsetMinutes").toInt(), 0);
    delete screen.data();

    // 330 is 5 * 60 + 30. It is not among the four offered offsets, yet the stored value must be
    // shown and not replaced by one of them.
    put("tenants/t1", {{"autoAssign", QVariantMap{{"tzOffsetMinutes", 330}}}}, true);
    open(user());
    EXPECT_EQ(child<QComboBox>("autoAssignOffset")->currentText(), QStringLiteral("UTC+5:30"));
}

} // namespace

namespace {

TEST_F(AutoAssignScreenTest, ARefusedSwitchShowsTheStoredStateAndSaysSo)
{
    put("tenants/t1/assignmentRules/r", {{"startMinutes", 480}, {"endMinutes", 780}, {"enabled", true}});
    open(user());
    ASSERT_TRUE(waitUntil([&] { return child<QWidget>("autoAssignRule_r") != nullptr; }));
    // Refused only once the row is shown, and only for this rule. The click unchecks the box
    // before the store answers, so the box has to be set back when the write fails.
    fixture.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/assignmentRules/r"));
    auto* toggle = child<QWidget>("autoAssignRule_r")->findChild<QCheckBox*>("autoAssignRuleEnabled");
    toggle->click();

    ASSERT_TRUE(waitUntil([&] { return snack() == QStringLiteral("La plage n'a pas pu être modifiée. Réessayez."); }));
    EXPECT_EQ(ui::SnackBar::current(&host)->kind(), ui::SnackKind::Failure);
    fixture.faults()->clear();
    EXPECT_TRUE(waitUntil([&] {
        auto* row = child<QWidget>("autoAssignRule_r");
        auto* shown = row ? row->findChild<QCheckBox*>("autoAssignRuleEnabled") : nullptr;
        return shown && shown->isChecked();
    }));
    EXPECT_TRUE(stored("tenants/t1/assignmentRules/r").value("enabled").toBool());
}

} // namespace
