/*
 * Tests the screen that manages a sales pipeline: its ordered stages and its list of loss reasons.
 * Most tests seed the store through `repo`, open the screen, wait until it has loaded the stages,
 * then await one of its write coroutines and read the store again. Reading through the repository
 * checks what was really written, not only what is displayed. Rules such as unique orders, a
 * single Dosra stage and at least one loss reason are checked there. Write failures are read from
 * the snack bar.
 */
#include "automations/ui/stages_screen.h"

#include "contacts/stage_repository.h"
#include "platform/cloud/cloud_app.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace zerya;
using models::SaleStage;
using test::waitUntil;
using ui::StagesScreen;

namespace {

SaleStage pipelineStage(const QString& id, const QString& name, int order)
{
    SaleStage s;
    s.id = id;
    s.name = name;
    s.order = order;
    return s;
}

class StagesScreenTest : public ::testing::Test {
protected:
    StagesScreenTest()
    {
        fixture.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(fixture.services(), {});
    }
    ~StagesScreenTest() override
    {
        // The screen is destroyed while the cloud app and the fixture it works with are still in
        // place.
        screen.reset();
        fixture.faults()->clear();
        cloud::resetCloudApp();
    }

    void seed(const QList<SaleStage>& stages)
    {
        for (const SaleStage& s : stages)
            test::await(repo.save(s));
    }

    // The tenant is t1 in every case. Passing "t1" as `operatorTenant` too makes it the operator's
    // own workspace, which isHomeTenant() reports; the empty default leaves it an ordinary one.
    StagesScreen* open(bool canEdit = true, const QString& operatorTenant = {})
    {
        StagesScreen::Deps deps;
        deps.tenantId = QStringLiteral("t1");
        deps.canEdit = canEdit;
        deps.operatorTenantId = operatorTenant;
        deps.repository = repo;
        screen = std::make_unique<StagesScreen>(std::move(deps));
        screen->resize(480, 900);
        screen->show();
        // Only waits for the list widget to show. The stages can arrive later, so callers that
        // depend on them also wait on stages().
        waitUntil([&] { return screen->findChild<QWidget*>(QStringLiteral("stagesList"))->isVisibleTo(screen.get()); });
        return screen.get();
    }

    QList<SaleStage> storedStages() const { return test::await(repo.fetch()); }
    QStringList reasonChips() const
    {
        QStringList out;
        for (QLabel* label : screen->findChildren<QLabel*>(QStringLiteral("reasonText")))
            if (label->isVisibleTo(screen.get()))
                out << label->text();
        return out;
    }
    // Returns an empty string when there is no bar or when the bar reports something other than a
    // failure.
    QString failureShown() const
    {
        const ui::SnackBar* bar = ui::SnackBar::current(screen.get());
        return bar && bar->kind() == ui::SnackKind::Failure ? bar->message() : QString();
    }

    test::CloudFixture fixture;
    // Built from `fixture`, so it must be declared after it. `screen` comes last and is therefore
    // destroyed first.
    data::StageRepository repo{QStringLiteral("t1"), fixture.documents()};
    std::unique_ptr<StagesScreen> screen;
};

TEST_F(StagesScreenTest, ANewStageGoesBelowTheLargestOrderEvenAfterADeletion)
{
    struct Case {
        const char* label;
        QList<SaleStage> stages;
        QString deleted;
        int expected;
    };
    // A new stage takes the largest order plus one, not the number of stages. Once "a" is deleted,
    // orders 1 and 2 remain: counting would give 2, which "c" already has, while the largest plus
    // one gives 3. An empty pipeline starts at 0.
    const Case cases[] = {
        {"the default eight", data::defaultStages(), {}, 8},
        {"gap after a deletion",
         {pipelineStage("a", "Nouveau", 0), pipelineStage("b", "Contacté", 1), pipelineStage("c", "Client", 2)},
         QStringLiteral("a"), 3},
        {"empty pipeline", {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The cases share one store, so the stages left by the previous case are removed before
        // seeding.
        for (const SaleStage& s : storedStages())
            test::await(repo.remove(s.id));
        seed(c.stages);
        open();
        waitUntil([&] { return screen->stages().size() == c.stages.size(); });
        // The stage passed in has only its id right; its name is empty and its order may differ.
        // The deletion has to work from the id alone.
        if (!c.deleted.isEmpty())
            test::await(screen->deleteStage(pipelineStage(c.deleted, {}, 0)));
        test::await(screen->saveStage(std::nullopt, {QStringLiteral("  Relance  "), QStringLiteral(" note "), false,
                                                     false, false}));
        const QList<SaleStage> stored = storedStages();
        const auto added = std::find_if(stored.begin(), stored.end(),
                                        [](const SaleStage& s) { return s.name == QStringLiteral("Relance"); });
        ASSERT_NE(added, stored.end());
        EXPECT_EQ(added->order, c.expected);
        EXPECT_EQ(added->description, QStringLiteral("note"));
        // The count includes the new stage itself, so 1 means that no other stage has its order.
        const int sharing = int(std::count_if(stored.begin(), stored.end(),
                                              [&](const SaleStage& s) { return s.order == added->order; }));
        EXPECT_EQ(sharing, 1);
        EXPECT_EQ(failureShown(), QString());
    }
}

TEST_F(StagesScreenTest, TheDialogKeepsWinningAndLosingApartAndIgnoresABlankName)
{
    seed(data::defaultStages());
    open();
    // A closed dialog lingers until its deferred deletion: look for the shown one.
    const auto openDialog = [&]() -> QDialog* {
        for (QDialog* d : screen->findChildren<QDialog*>(QStringLiteral("stageDialog")))
            if (d->isVisible())
                return d;
        return nullptr;
    };
    // Goes through the whole dialog: open, name, ticks, save, wait for it to close. The write may
    // still be running when this returns, so callers wait on the store before they check it.
    const auto fill = [&](const QString& name, const std::function<void(QDialog*)>& ticks) {
        screen->findChild<QPushButton*>(QStringLiteral("addStage"))->click();
        QDialog* dialog = nullptr;
        waitUntil([&] { return (dialog = openDialog()) != nullptr; });
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("Nouvelle étape"));
        EXPECT_EQ(dialog->findChild<QCheckBox*>(QStringLiteral("stageDosra")), nullptr); // not the operator's
        dialog->findChild<QLineEdit*>(QStringLiteral("stageNameField"))->setText(name);
        ticks(dialog);
        dialog->findChild<QPushButton*>(QStringLiteral("stageSave"))->click();
        waitUntil([&] { return openDialog() == nullptr; });
    };

    fill(QStringLiteral("   "), [](QDialog*) {});
    // The dialog closes for a blank name as well, so pending events are run first to give an
    // unwanted write the chance to show up in the count.
    test::drainEvents();
    EXPECT_EQ(storedStages().size(), 8);

    fill(QStringLiteral("Abandon"), [](QDialog* d) {
        d->findChild<QCheckBox*>(QStringLiteral("stageWon"))->click();
        d->findChild<QCheckBox*>(QStringLiteral("stageLost"))->click();
        EXPECT_FALSE(d->findChild<QCheckBox*>(QStringLiteral("stageWon"))->isChecked());
    });
    waitUntil([&] { return storedStages().size() == 9; });
    // Stages are read back in order, and the new one has the largest order, so it is the last.
    const SaleStage added = storedStages().last();
    EXPECT_EQ(added.name, QStringLiteral("Abandon"));
    EXPECT_TRUE(added.isLost);
    EXPECT_FALSE(added.isWon);
}

TEST_F(StagesScreenTest, DosraLandsOnOneStageAndBadgesFollowTheirPriority)
{
    SaleStage both = pipelineStage("a", "Signé", 0);
    both.isWon = true;
    both.isLost = true;
    SaleStage dosra = pipelineStage("b", "Prospects", 1);
    dosra.isDosra = true;
    seed({both, dosra, pipelineStage("c", "Nouveau", 2)});
    open(true, QStringLiteral("t1"));
    waitUntil([&] { return screen->stages().size() == 3; });
    EXPECT_TRUE(screen->isHomeTenant());
    // Gives an empty string for a row without a badge, and also when the row itself is not found.
    const auto badgeOf = [&](const char* id) {
        auto* row = screen->findChild<QWidget*>(QStringLiteral("stage_") + QString::fromUtf8(id));
        auto* badge = row ? row->findChild<QLabel*>(QStringLiteral("stageBadge")) : nullptr;
        return badge ? badge->text() : QString();
    };
    EXPECT_EQ(badgeOf("a"), QStringLiteral("Gagnée"));
    EXPECT_EQ(badgeOf("b"), QStringLiteral("Prospects Dosra"));
    EXPECT_EQ(badgeOf("c"), QString());

    // Stage "b" has the mark at this point. Saving a new stage with it must also take it away from
    // "b", or two stages would count below.
    test::await(screen->saveStage(std::nullopt, {QStringLiteral("Comptes Dosra"), {}, false, false, true}));
    const QList<SaleStage> stored = storedStages();
    const int carrying = int(std::count_if(stored.begin(), stored.end(), [](const SaleStage& s) { return s.isDosra; }));
    EXPECT_EQ(carrying, 1);
    EXPECT_EQ(stored.last().name, QStringLiteral("Comptes Dosra"));
    EXPECT_TRUE(stored.last().isDosra);
}

TEST_F(StagesScreenTest, MovingAStageRewritesEveryOrder)
{
    seed({pipelineStage("a", "A", 0), pipelineStage("b", "B", 1), pipelineStage("c", "C", 5)});
    open();
    waitUntil([&] { return screen->stages().size() == 3; });
    // The arguments are list positions, not orders. Taking A out leaves B, C; putting it back at
    // position 2 gives B, C, A. All are then numbered from 0, which also closes the gap: C goes
    // from 5 to 1.
    test::await(screen->moveStage(0, 2));
    QStringList order;
    for (const SaleStage& s : storedStages())
        order << QStringLiteral("%1%2").arg(s.name).arg(s.order);
    EXPECT_EQ(order, (QStringList{QStringLiteral("B0"), QStringLiteral("C1"), QStringLiteral("A2")}));
}

TEST_F(StagesScreenTest, LossReasonsKeepAtLeastOneAndNeverTwiceTheSame)
{
    const auto storedReasons = [&] {
        const auto doc =
            test::await(fixture.documents()->doc(QStringLiteral("tenants/t1/automations/pipeline")).get());
        return doc.data.value(QStringLiteral("lostReasons")).toStringList();
    };
    open();
    // No reasons are stored yet, so these six are the defaults. The first removal writes the five
    // that remain as a full list.
    waitUntil([&] { return reasonChips().size() == 6; });
    test::await(screen->removeReason(QStringLiteral("Injoignable")));
    EXPECT_EQ(storedReasons(), (QStringList{QStringLiteral("Prix trop élevé"), QStringLiteral("Parti chez un concurrent"),
                                            QStringLiteral("Pas de budget"), QStringLiteral("Hors cible"),
                                            QStringLiteral("Reporté")}));
    waitUntil([&] { return reasonChips().size() == 5; });

    test::await(screen->addReason(QStringLiteral("Hors cible")));
    EXPECT_EQ(storedReasons().size(), 5);
    // Spaces are trimmed before the comparison, but case counts: "hors cible" differs from "Hors
    // cible" and is added, while the exact repeat above was not.
    test::await(screen->addReason(QStringLiteral(" hors cible ")));
    EXPECT_EQ(storedReasons().last(), QStringLiteral("hors cible"));

    test::await(repo.saveLostReasons({QStringLiteral("Prix")}));
    waitUntil([&] { return reasonChips() == QStringList{QStringLiteral("Prix")}; });
    EXPECT_EQ(screen->findChild<QToolButton*>(QStringLiteral("reasonRemove")), nullptr);
    // With one reason left there is no remove button, so the method is called directly to show
    // that it keeps the last reason by itself.
    test::await(screen->removeReason(QStringLiteral("Prix")));
    EXPECT_EQ(storedReasons(), QStringList{QStringLiteral("Prix")});
}

TEST_F(StagesScreenTest, FailedWritesAreReportedInRed)
{
    seed({pipelineStage("a", "Nouveau", 0)});
    open();
    waitUntil([&] { return screen->stages().size() == 1; });
    struct Case {
        const char* label;
        // A function rather than a task, because a QCoro task starts as soon as it is created and
        // would run before the refusal is set.
        std::function<QCoro::Task<void>()> write;
        QString message;
    };
    const Case cases[] = {
        {"new stage", [&] { return screen->saveStage(std::nullopt, {QStringLiteral("B"), {}, false, false, false}); },
         QStringLiteral("L'étape n'a pas pu être enregistrée. Réessayez.")},
        {"deletion", [&] { return screen->deleteStage(screen->stages().first()); },
         QStringLiteral("L'étape n'a pas pu être supprimée. Réessayez.")},
        {"reasons", [&] { return screen->addReason(QStringLiteral("Trop cher")); },
         QStringLiteral("Les motifs de perte n'ont pas pu être enregistrés. Réessayez.")},
    };
    // The path covers the whole workspace, so writes to stages and to loss reasons are both
    // refused.
    fixture.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears the bar of the previous case, so that the message read below belongs to this
        // write.
        if (ui::SnackBar* bar = ui::SnackBar::current(screen.get()))
            bar->dismiss();
        test::await(c.write());
        EXPECT_EQ(failureShown(), c.message);
    }
    fixture.faults()->clear();
    EXPECT_EQ(storedStages().size(), 1);
}

TEST_F(StagesScreenTest, ANonAdministratorSeesThePipelineWithoutEditing)
{
    seed({pipelineStage("a", "Nouveau", 0)});
    open(false);
    waitUntil([&] { return screen->stages().size() == 1; });
    // The add button exists but is hidden, whereas the delete and remove buttons are not there at
    // all.
    EXPECT_FALSE(screen->findChild<QPushButton*>(QStringLiteral("addStage"))->isVisibleTo(screen.get()));
    EXPECT_EQ(screen->findChild<QToolButton*>(QStringLiteral("stageDelete")), nullptr);
    EXPECT_EQ(screen->findChild<QToolButton*>(QStringLiteral("reasonRemove")), nullptr);
    // Skips the hidden button: saveStage() has to refuse the write by itself when editing is not
    // allowed.
    test::await(screen->saveStage(std::nullopt, {QStringLiteral("B"), {}, false, false, false}));
    EXPECT_EQ(storedStages().size(), 1);
}

} // namespace
