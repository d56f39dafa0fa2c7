/*
 * Opens an AutoFollowUpScreen on a repository over the fixture's store, changes settings through
 * its widgets and reads the resulting configuration back from the one document that holds it.
 * store() seeds that document before open(), which waits until the settings are shown; after an
 * edit waitSettled() lets the save end before stored() is read. Saves are asynchronous while the
 * shown configuration changes at once, so the tests look at both. The template and stage lists are
 * empty, so the steps on screen come only from the seeded or edited configuration.
 */
#include "automations/ui/auto_follow_up_screen.h"

#include "platform/cloud/cloud_app.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace zerya;
using models::FollowUpConfig;
using models::FollowUpStep;
using test::waitUntil;
using ui::AutoFollowUpScreen;

namespace {

const QString kFollowUpDoc = QStringLiteral("tenants/t1/automations/followUp");

FollowUpStep followUpStepOf(int hours, QString templateName = {})
{
    FollowUpStep step;
    step.delayHours = hours;
    step.templateName = std::move(templateName);
    return step;
}

class AutoFollowUpScreenTest : public ::testing::Test, protected test::SheetHost {
protected:
    AutoFollowUpScreenTest()
    {
        fixture.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(fixture.services(), {});
    }
    ~AutoFollowUpScreenTest() override
    {
        // The screen is a plain pointer and is deleted here, after its sheets and before the cloud
        // app is reset. Faults are cleared too, since a test may stop at a failed ASSERT with one
        // still set.
        closeSheets();
        delete screen;
        fixture.faults()->clear();
        cloud::resetCloudApp();
    }

    AutoFollowUpScreen* open(bool canEdit = true)
    {
        AutoFollowUpScreen::Deps deps;
        deps.tenantId = QStringLiteral("t1");
        deps.canEdit = canEdit;
        deps.repository = data::FollowUpConfigRepository(QStringLiteral("t1"), fixture.documents());
        deps.loadTemplates = []() -> QCoro::Task<QList<models::WhatsAppTemplate>> { co_return {}; };
        deps.loadStages = []() -> QCoro::Task<QList<models::SaleStage>> { co_return {}; };
        // Deletes the previous screen, so a test can call open() repeatedly; pointers to its
        // widgets are invalid from here on.
        delete screen;
        screen = new AutoFollowUpScreen(std::move(deps), &host);
        screen->resize(host.size());
        screen->show();
        // The switch becoming visible is taken as the sign that the configuration has loaded.
        // isVisibleTo() leaves the visibility of the windows above out of it.
        waitUntil([&] { return child<ui::ToggleSwitch>("followUpEnabled")->isVisibleTo(screen); });
        return screen;
    }

    template<class T>
    T* child(const QString& name) const
    {
        return screen->findChild<T*>(name);
    }
    template<class T>
    T* child(const char* name) const
    {
        return child<T>(QString::fromUtf8(name));
    }
    // A widget of the step sheet once it is shown.
    template<class T>
    T* inSheet(const char* name)
    {
        // The host is skipped, so a widget of the same name on the screen is not taken for one in
        // the sheet. The first match wins, hence an earlier sheet has to be closed before the next
        // search; null means the wait ran out.
        T* found = nullptr;
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!found && top != &host && top->isVisible())
                    found = top->findChild<T*>(QString::fromUtf8(name));
            return found != nullptr;
        });
        return found;
    }

    FollowUpConfig stored() const
    {
        return FollowUpConfig::fromMap(test::await(fixture.documents()->doc(kFollowUpDoc).get()).data);
    }
    void store(const FollowUpConfig& config)
    {
        test::await(fixture.documents()->doc(kFollowUpDoc).set(config.toMap(), true));
    }
    void waitSettled()
    {
        // Returns at once when no save is running, so it relies on an edit marking the screen as
        // saving before the click returns.
        waitUntil([&] { return !screen->saving(); });
    }

    test::CloudFixture fixture;
    AutoFollowUpScreen* screen = nullptr;
};

TEST_F(AutoFollowUpScreenTest, TheCadenceButtonCreatesJ1J3J7AndNamesTheFirstDueStep)
{
    open();
    auto* help = child<QLabel>("followUpAutoStartHelp");
    EXPECT_EQ(help->text(), QStringLiteral("Ajoutez d'abord une étape ci-dessous"));
    auto* cadence = child<QPushButton>("followUpCadence");
    ASSERT_TRUE(cadence->isVisibleTo(screen));

    cadence->click();
    waitSettled();
    const FollowUpConfig saved = stored();
    ASSERT_EQ(saved.steps.size(), 3);
    EXPECT_EQ(saved.steps[0].delayLabel(), QStringLiteral("J+1"));
    EXPECT_EQ(saved.steps[1].delayLabel(), QStringLiteral("J+3"));
    EXPECT_EQ(saved.steps[2].delayLabel(), QStringLiteral("J+7"));
    for (const FollowUpStep& step : saved.steps) {
        EXPECT_EQ(step.templateLang, QStringLiteral("fr"));
        EXPECT_TRUE(step.templateName.isEmpty());
    }

    // Tiles are numbered from zero, so the third one appearing means the new sequence is on
    // screen. The preset button, shown while the sequence was empty, must then be gone.
    waitUntil([&] { return child<QPushButton>("followUpStep_2") != nullptr; });
    EXPECT_FALSE(cadence->isVisibleTo(screen));
    EXPECT_EQ(help->text(), QStringLiteral("Armé après chacun de nos messages, désarmé dès que le client répond. "
                                           "Première échéance : J+1."));
    test::shootWidget(screen, QStringLiteral("auto_follow_up_screen"));
}

TEST_F(AutoFollowUpScreenTest, NumberFieldsKeepTheirBoundsAndIgnoreWhatIsNotANumber)
{
    struct Case {
        QString field;
        QString typed;
        std::optional<int> saved; // none: nothing is saved
        std::function<int(const FollowUpConfig&)> read;
    };
    const auto perDay = [](const FollowUpConfig& c) { return c.maxPerDay; };
    const auto second = [](const FollowUpConfig& c) { return c.secondAfterHours; };
    const auto stop = [](const FollowUpConfig& c) { return c.stopAfterDays; };
    // Out-of-range numbers are clamped and not refused: 9 becomes 5, 0 becomes 1, 120 becomes 90.
    // Zero is kept for "Abandon après (j)", with the spaces trimmed. The cases share one document,
    // so the final one depends on the first having stored 5.
    const QList<Case> cases{
        {QStringLiteral("Maximum par jour"), QStringLiteral("9"), 5, perDay},
        {QStringLiteral("Seconde après (h)"), QStringLiteral("0"), 1, second},
        {QStringLiteral("Abandon après (j)"), QStringLiteral("120"), 90, stop},
        {QStringLiteral("Abandon après (j)"), QStringLiteral(" 0 "), 0, stop},
        {QStringLiteral("Maximum par jour"), QStringLiteral("abc"), std::nullopt, perDay},
        {QStringLiteral("Maximum par jour"), QStringLiteral("5"), std::nullopt, perDay}, // already stored
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE((c.field + QStringLiteral(" ← ") + c.typed).toStdString());
        auto* edit = child<QLineEdit>(QStringLiteral("followUpNumber_") + c.field);
        ASSERT_NE(edit, nullptr);
        const int before = c.read(stored());
        edit->setFocus();
        edit->setText(c.typed);
        // Return commits the field. Ignored input starts no save, which is visible at once because
        // a save sets saving() before the key press returns.
        QTest::keyClick(edit, Qt::Key_Return);
        if (!c.saved) {
            EXPECT_FALSE(screen->saving());
            EXPECT_EQ(c.read(stored()), before);
            continue;
        }
        waitSettled();
        EXPECT_EQ(c.read(stored()), *c.saved);
        waitUntil([&] { return edit->text() == QString::number(*c.saved); });
    }
}

TEST_F(AutoFollowUpScreenTest, ANewStepStartsAfterTheDelayItsSequenceCallsFor)
{
    struct Case {
        int ordinary;
        int advertisement;
        bool forAdvertisement;
        int delay;
        int followUps;
    };
    // The delay follows from how many steps the chosen sequence already has: none gives 24 hours,
    // one 72, two 168. The reply text counts the new step as well, so two existing steps give 3.
    // Four ordinary steps with no advertisement step still give 24, because the other sequence is
    // not counted.
    const QList<Case> cases{
        {0, 0, false, 24, 1},
        {1, 0, false, 72, 2},
        {4, 0, true, 24, 1},
        {4, 2, true, 168, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2 %3").arg(c.ordinary).arg(c.advertisement).arg(c.forAdvertisement).toStdString());
        FollowUpConfig config;
        for (int i = 0; i < c.ordinary; ++i)
            config.steps << followUpStepOf(24, QStringLiteral("relance"));
        for (int i = 0; i < c.advertisement; ++i)
            config.stepsPub << followUpStepOf(6, QStringLiteral("pub"));
        store(config);
        open();
        // The new step's delay depends on the steps already there, so the seeded configuration has
        // to be shown before the click.
        waitUntil([&] { return screen->shown() == config; });
        child<QPushButton>(c.forAdvertisement ? "followUpAddPubStep" : "followUpAddStep")->click();

        auto* title = inSheet<QLabel>("followUpStepTitle");
        EXPECT_EQ(title->text(), QStringLiteral("Nouvelle étape"));
        auto* delay = inSheet<QComboBox>("followUpStepDelay");
        EXPECT_EQ(delay->currentData().toInt(), c.delay);
        const QString help = QStringLiteral("Il a fallu %1 relance(s) pour le faire réagir.").arg(c.followUps);
        bool helped = false;
        for (QLabel* label : inSheet<QWidget>("followUpStepOnReply")->findChildren<QLabel*>())
            helped = helped || label->text() == help;
        EXPECT_TRUE(helped) << help.toStdString();

        if (c.forAdvertisement && c.advertisement > 0) {
            // Confirming appends the step to its own sequence only.
            inSheet<QPushButton>("followUpStepSave")->click();
            waitUntil([&] { return stored().stepsPub.size() == c.advertisement + 1; });
            const FollowUpConfig saved = stored();
            EXPECT_EQ(saved.stepsPub.last().delayHours, c.delay);
            EXPECT_EQ(saved.stepsPub.last().templateLang, QStringLiteral("fr"));
            EXPECT_EQ(saved.steps, config.steps);
        }
        // A sheet left open could be found first by inSheet() in the next round and would show the
        // old delay.
        closeSheets();
    }
}

TEST_F(AutoFollowUpScreenTest, AStepWithoutMessageOrTemplateWarnsThatTheSequenceStopsThere)
{
    // A step with neither template nor message gets the warning, while this one has a template and
    // so gets a summary. "__next__" is a marker shown as "étape suivante", whereas a real stage
    // name such as Intéressé is shown as it is.
    FollowUpStep staged = followUpStepOf(72, QStringLiteral("relance_j3"));
    staged.stageOnSend = QStringLiteral("__next__");
    staged.stageOnReply = QStringLiteral("Intéressé");
    const QString warning = QStringLiteral("⚠️ Étape vide : la séquence s'arrêtera ici");
    EXPECT_EQ(AutoFollowUpScreen::stepSubtitle(followUpStepOf(24)), warning);
    EXPECT_EQ(AutoFollowUpScreen::stepSubtitle(staged),
              QStringLiteral("📋 relance_j3  ·  🔕 étape suivante  ·  ↩️ Intéressé"));

    FollowUpConfig config;
    config.steps << followUpStepOf(24) << staged;
    store(config);
    open();
    waitUntil([&] { return child<QPushButton>("followUpStep_1") != nullptr; });
    auto subtitleOf = [&](const char* tile) {
        return child<QPushButton>(tile)->findChild<QLabel*>(QStringLiteral("followUpStepSubtitle"))->text();
    };
    EXPECT_EQ(subtitleOf("followUpStep_0"), warning);
    EXPECT_FALSE(subtitleOf("followUpStep_1").contains(warning));
}

TEST_F(AutoFollowUpScreenTest, AnEditDuringASaveIsSavedWhenItEnds)
{
    open();
    fixture.faults()->setUnreachable(true, true); // the first save waits for the server
    child<ui::ToggleSwitch>("followUpEnabled")->click();
    ASSERT_TRUE(screen->saving());
    // The second edit lands on the shown configuration while the first save is still pending. It
    // must not be dropped, and what is stored in the end has to hold both: three steps and enabled
    // still true.
    child<QPushButton>("followUpCadence")->click();
    EXPECT_TRUE(screen->shown().enabled);
    EXPECT_EQ(screen->shown().steps.size(), 3);

    fixture.faults()->setUnreachable(false);
    waitSettled();
    waitUntil([&] { return stored().steps.size() == 3; });
    EXPECT_TRUE(stored().enabled);
    EXPECT_EQ(ui::SnackBar::current(screen), nullptr);
}

TEST_F(AutoFollowUpScreenTest, AFailedSaveIsReportedAndANonAdministratorOnlyReads)
{
    open();
    fixture.faults()->refuse(QStringLiteral("permission-denied"), kFollowUpDoc);
    child<ui::ToggleSwitch>("followUpEnabled")->click();
    waitSettled();
    ASSERT_NE(ui::SnackBar::current(screen), nullptr);
    EXPECT_EQ(ui::SnackBar::current(screen)->kind(), ui::SnackKind::Failure);
    EXPECT_EQ(ui::SnackBar::current(screen)->message(),
              QStringLiteral("Les réglages de relance n'ont pas pu être enregistrés. Réessayez."));
    // The click turned the switch on locally; after the refusal it has to fall back to the stored
    // off state.
    waitUntil([&] { return !child<ui::ToggleSwitch>("followUpEnabled")->isChecked(); });
    fixture.faults()->clear();

    open(false);
    EXPECT_FALSE(child<ui::ToggleSwitch>("followUpEnabled")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("followUpCadence")->isEnabled());
    EXPECT_EQ(child<QLabel>("followUpReadOnly")->text(),
              QStringLiteral("Seuls les administrateurs peuvent modifier ces réglages."));
    // Calls apply() directly, since the disabled widgets would not let a click through: the screen
    // itself must refuse to save for a reader.
    screen->apply(FollowUpConfig{}.copyWith({.enabled = true}));
    EXPECT_FALSE(screen->saving());
}

} // namespace
