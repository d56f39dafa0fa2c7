/*
 * Checks the screen that edits the reactivity alert settings: a switch, a warning delay and an
 * escalation delay, all kept in one document. Tests write that document or click the controls,
 * then compare the stored data with what the screen shows. Edits appear at once and are saved in
 * the background, so a test waits for saving() to end before it reads the store. The fixture's
 * faults delay or refuse writes to reach the less common paths.
 */
#include "automations/ui/sla_screen.h"

#include "platform/cloud/cloud_app.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

using namespace zerya;
using data::SlaSettings;
using test::waitUntil;
using ui::SlaScreen;

namespace {

const QString kSlaDoc = QStringLiteral("tenants/t1/automations/sla");

class SlaScreenTest : public ::testing::Test {
protected:
    SlaScreenTest()
    {
        fixture.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(fixture.services(), {});
    }
    ~SlaScreenTest() override
    {
        // The screen goes before the cloud app is reset, and the faults are lifted so that none
        // outlasts the test.
        screen.reset();
        fixture.faults()->clear();
        cloud::resetCloudApp();
    }

    // Replaces the screen of an earlier call. Only deps.tenantId changes with `tenant`; the
    // repository stays on t1, so passing nullopt tests the screen's own handling of a missing
    // workspace.
    SlaScreen* open(bool canEdit = true, std::optional<QString> tenant = QStringLiteral("t1"))
    {
        SlaScreen::Deps deps;
        deps.tenantId = tenant;
        deps.canEdit = canEdit;
        deps.repository = data::SlaRepository(QStringLiteral("t1"), fixture.documents());
        screen = std::make_unique<SlaScreen>(std::move(deps));
        screen->resize(420, 760);
        screen->show();
        // Without a tenant the wait is skipped, since the chips it looks for belong to the
        // settings view. Visible chips do not yet mean that the stored values have arrived.
        if (tenant)
            waitUntil([&] { return chip(u"slaWarn_", 10)->isVisibleTo(screen.get()); });
        return screen.get();
    }

    QPushButton* chip(QStringView prefix, int minutes) const
    {
        return screen->findChild<QPushButton*>(prefix.toString() + QString::number(minutes));
    }
    ui::ToggleSwitch* enabledSwitch() const { return screen->findChild<ui::ToggleSwitch*>(QStringLiteral("slaEnabled")); }

    QVariantMap stored() const { return test::await(fixture.documents()->doc(kSlaDoc).get()).data; }
    void store(const QVariantMap& data) { test::await(fixture.documents()->doc(kSlaDoc).set(data, true)); }
    // Returns at once when no save is running. That is enough after a click, because the click
    // itself starts the save before it returns.
    void waitSettled()
    {
        waitUntil([&] { return !screen->saving(); });
    }

    test::CloudFixture fixture;
    std::unique_ptr<SlaScreen> screen;
};

TEST_F(SlaScreenTest, WithoutADocumentShowsTheDefaultsWithInactiveChips)
{
    open();
    EXPECT_FALSE(enabledSwitch()->isChecked());
    EXPECT_TRUE(enabledSwitch()->isEnabled());
    for (const int minutes : SlaScreen::delays()) {
        SCOPED_TRACE(minutes);
        EXPECT_EQ(chip(u"slaWarn_", minutes)->isChecked(), minutes == 10);
        EXPECT_EQ(chip(u"slaEscalate_", minutes)->isChecked(), minutes == 30);
        EXPECT_FALSE(chip(u"slaWarn_", minutes)->isEnabled());
        EXPECT_FALSE(chip(u"slaEscalate_", minutes)->isEnabled());
    }
    const QStringList labels{QStringLiteral("5 min"), QStringLiteral("10 min"), QStringLiteral("15 min"),
                             QStringLiteral("30 min"), QStringLiteral("1 h"),   QStringLiteral("2 h")};
    for (int i = 0; i < labels.size(); ++i)
        EXPECT_EQ(chip(u"slaWarn_", SlaScreen::delays()[i])->text(), labels[i]);
    test::shootWidget(screen.get(), QStringLiteral("sla_screen"));
}

TEST_F(SlaScreenTest, EditsSaveTheWholeSettingsAndKeepEscalationAboveWarning)
{
    store({{QStringLiteral("enabled"), true}, {QStringLiteral("warnMinutes"), 10},
           {QStringLiteral("escalateMinutes"), 30}});
    open();
    // The chips are inactive while the alerts are off, so an enabled chip proves that the stored
    // `enabled` value has replaced the default.
    waitUntil([&] { return chip(u"slaWarn_", 120)->isEnabled(); });

    // Warning goes from 10 to 120, which is above the escalation of 30, so escalation is raised to
    // 120 too. Escalation chips below the warning are then hidden, which leaves only the one for
    // 120.
    chip(u"slaWarn_", 120)->click();
    waitSettled();
    EXPECT_EQ(stored().value(QStringLiteral("warnMinutes")).toInt(), 120);
    EXPECT_EQ(stored().value(QStringLiteral("escalateMinutes")).toInt(), 120);
    for (const int minutes : SlaScreen::delays())
        EXPECT_EQ(chip(u"slaEscalate_", minutes)->isVisibleTo(screen.get()), minutes == 120) << minutes;

    // Off keeps the delays; a stored delay outside the offer selects no chip.
    enabledSwitch()->click();
    waitSettled();
    EXPECT_EQ(stored().value(QStringLiteral("enabled")), QVariant(false));
    EXPECT_EQ(stored().value(QStringLiteral("warnMinutes")).toInt(), 120);
    // Written past the screen, which has to follow the document by itself. No chip stands for 45,
    // so none may stay checked.
    store({{QStringLiteral("warnMinutes"), 45}, {QStringLiteral("escalateMinutes"), 45}});
    waitUntil([&] { return !chip(u"slaWarn_", 120)->isChecked(); });
    for (const int minutes : SlaScreen::delays())
        EXPECT_FALSE(chip(u"slaWarn_", minutes)->isChecked()) << minutes;
}

TEST_F(SlaScreenTest, AnEditDuringASaveIsSavedWhenItEnds)
{
    open();
    fixture.faults()->setUnreachable(true, true); // the first save waits for the server
    enabledSwitch()->click();
    ASSERT_TRUE(screen->saving());
    waitUntil([&] { return chip(u"slaWarn_", 15)->isEnabled(); });
    // Both clicks land while the first save is still held. From 10 and 30, the first gives 15 and
    // 30; the second gives 60 and lifts escalation to 60.
    chip(u"slaWarn_", 15)->click();
    chip(u"slaWarn_", 60)->click();
    EXPECT_EQ(screen->shown(), (SlaSettings{true, 60, 60})); // shown at once

    fixture.faults()->setUnreachable(false);
    waitSettled();
    // Polls the document itself, so the check does not depend on how the first save and the
    // follow-up save share the saving() state.
    waitUntil([&] { return stored().value(QStringLiteral("warnMinutes")).toInt() == 60; });
    EXPECT_EQ(stored().value(QStringLiteral("enabled")), QVariant(true));
    EXPECT_EQ(stored().value(QStringLiteral("warnMinutes")).toInt(), 60);
    EXPECT_EQ(stored().value(QStringLiteral("escalateMinutes")).toInt(), 60);
    EXPECT_EQ(ui::SnackBar::current(screen.get()), nullptr);
}

TEST_F(SlaScreenTest, AFailedSaveIsReportedAndTheStoredSettingsShowAgain)
{
    open();
    fixture.faults()->refuse(QStringLiteral("permission-denied"), kSlaDoc);
    enabledSwitch()->click();
    waitSettled();
    ASSERT_NE(ui::SnackBar::current(screen.get()), nullptr);
    EXPECT_EQ(ui::SnackBar::current(screen.get())->kind(), ui::SnackKind::Failure);
    EXPECT_EQ(ui::SnackBar::current(screen.get())->message(),
              QStringLiteral("Les alertes de réactivité n'ont pas pu être enregistrées. Réessayez."));
    // The click showed the switch as on before the write failed. With no document stored, going
    // back means the defaults: off, 10 and 30.
    waitUntil([&] { return !enabledSwitch()->isChecked(); });
    EXPECT_FALSE(enabledSwitch()->isChecked());
    EXPECT_EQ(screen->shown(), (SlaSettings{false, 10, 30}));
}

TEST_F(SlaScreenTest, ANonAdministratorOnlyReadsAndNoWorkspaceIsSaid)
{
    store({{QStringLiteral("enabled"), true}});
    open(false);
    // A checked switch proves that the stored settings are loaded, so the disabled controls below
    // come from canEdit and not from loading or from alerts being off.
    waitUntil([&] { return enabledSwitch()->isChecked(); });
    EXPECT_FALSE(enabledSwitch()->isEnabled());
    EXPECT_FALSE(chip(u"slaWarn_", 5)->isEnabled());
    auto* note = screen->findChild<QLabel*>(QStringLiteral("slaReadOnly"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QStringLiteral("Seuls les administrateurs peuvent modifier ces réglages."));
    // Called directly because the controls are disabled: apply() must itself refuse to start a
    // save.
    screen->apply(SlaSettings{false, 5, 5});
    EXPECT_FALSE(screen->saving());

    open(true, std::nullopt);
    auto* none = screen->findChild<QLabel*>(QStringLiteral("slaNoWorkspace"));
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->isVisibleTo(screen.get()));
    EXPECT_EQ(none->text(), QStringLiteral("Aucune entreprise."));
}

} // namespace
