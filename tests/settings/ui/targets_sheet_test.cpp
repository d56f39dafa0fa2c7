/*
 * Checks the wording helpers, the targets sheet and the indicator dialog on their own, without a
 * cloud, a signed-in user or any waiting. The widgets get their data through the constructor, are
 * edited through named fields or the measure picker, and are read back through targets() or
 * result(). Case tables pair inputs with the exact text or value expected, mostly at the edges
 * where one wording gives way to another.
 */
#include "settings/ui/targets_sheet.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace zerya;
using namespace zerya::ui;
using models::MetricSource;
using models::SalesTargets;
using models::TargetIndicator;
using models::TargetPeriod;
using models::TargetSet;

namespace {

const QList<TargetIndicator> kThree = TargetIndicator::defaults();

// Finds the entry by its data, not by its visible text. The signal is emitted by hand because Qt
// sends activated() only for a user's choice, not for setCurrentIndex().
void chooseKey(IndicatorDialogContent& dialog, const QString& key)
{
    QComboBox* picker = dialog.measurePicker();
    const int index = picker->findData(key);
    ASSERT_GE(index, 0) << key.toStdString();
    picker->setCurrentIndex(index);
    emit picker->activated(index);
}

} // namespace

TEST(TargetsWordings, ScopeSentences)
{
    struct Case {
        int following, total;
        QString expected;
    };
    // Several rows would fit more than one sentence, so the order of the checks matters. 0 of 0 is
    // an empty group before it is "none" or "all", and 1 of 1 has its own singular sentence
    // instead of "all". For 2 of 5 the rest is 5 - 2 = 3.
    const Case cases[] = {
        {0, 0, "Personne dans ce groupe pour le moment."},
        {0, 3, "Aucun des 3 agents ne suit cette barre : tous en ont une plus précise."},
        {1, 1, "Le seul compte de ce groupe suit cette barre."},
        {4, 4, "Les 4 agents suivent cette barre."},
        {2, 5, "2 agents sur 5 suivent cette barre ; les 3 autres ont la leur."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(targetsScopeSentence(c.following, c.total, "agents"), c.expected);
}

TEST(TargetsWordings, RoleWordings)
{
    struct Case {
        QString role, plural, singular;
    };
    // Roles without a wording of their own, here "tenant_admin" and the empty one, fall back to
    // the agent's.
    const Case cases[] = {{"commercial", "commerciaux", "commercial"},
                          {"technicien", "techniciens", "technicien"},
                          {"agent", "agents", "agent"},
                          {"tenant_admin", "agents", "agent"},
                          {"", "agents", "agent"}};
    for (const Case& c : cases) {
        EXPECT_EQ(targetsRolePlural(c.role), c.plural);
        EXPECT_EQ(targetsRoleLabel(c.role), c.singular);
    }
}

TEST(TargetsWordings, PeriodSummary)
{
    struct Case {
        QMap<QString, qint64> values;
        QString expected;
    };
    // Values of zero or less are dropped. Known indicators follow the order of the indicator list
    // and not of the map, which would put "ventes" before "visites". Unknown keys are counted, not
    // named: gone1 and gone2 are positive and gone3 is 0, which makes 2. A dash stands for nothing
    // left to show.
    const Case cases[] = {
        {{}, "—"},
        {{{"visites", 0}, {"ventes", -2}}, "—"},
        {{{"ventes", 2}, {"visites", 10}}, "10 Visites · 2 Ventes"},
        {{{"visites", 3}, {"gone1", 4}, {"gone2", 1}, {"gone3", 0}}, "3 Visites · 2 indicateur(s) retiré(s)"},
        {{{"gone", 5}}, "1 indicateur(s) retiré(s)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(targetsSummary(kThree, TargetSet(c.values)), c.expected);
}

TEST(TargetsWordings, OnlyAChipWithAnotherLeftMayBeDeleted)
{
    // The argument is the number of chips there are now: with 2, one remains after the deletion.
    EXPECT_FALSE(indicatorChipDeletable(0));
    EXPECT_FALSE(indicatorChipDeletable(1));
    EXPECT_TRUE(indicatorChipDeletable(2));
}

TEST(TargetsSheet, FieldsEditTheirOwnValueAndKeepTheRest)
{
    // No indicator has the key "gone", so the sheet has no field for it. Its 7 must still come
    // through, or editing another value would lose it.
    SalesTargets initial = SalesTargets{}.withPeriod(TargetPeriod::Mois, TargetSet{{{"gone", 7}, {"ventes", 3}}});
    initial.enabled = false;
    TargetsSheetContent sheet({"Objectifs de Awa", false, {}, kThree, initial});
    auto* mois = sheet.findChild<QLineEdit*>("mois_ventes");
    ASSERT_TRUE(mois);
    EXPECT_EQ(mois->text(), "3");
    // A zero shows as an empty field, and an empty field reads back as zero.
    EXPECT_EQ(sheet.findChild<QLineEdit*>("jour_ventes")->text(), "");

    struct Case {
        QString typed;
        qint64 stored;
    };
    // Text that is not a whole number counts as 0, so "2.5" is neither rounded nor cut to 2.
    // Surrounding spaces are accepted, and a negative number is kept as typed.
    const Case cases[] = {{" 12 ", 12}, {"", 0}, {"abc", 0}, {"2.5", 0}, {"-4", -4}};
    for (const Case& c : cases) {
        sheet.findChild<QLineEdit*>("jour_visites")->setText(c.typed);
        EXPECT_EQ(sheet.targets().jour.of("visites"), c.stored) << c.typed.toStdString();
    }
    EXPECT_FALSE(sheet.targets().isEmpty()); // -4 keeps the targets from being empty
    EXPECT_EQ(sheet.targets().mois.of("gone"), 7);
    // Editing values does not resume suspended targets: the flag leaves the sheet as it came in.
    EXPECT_FALSE(sheet.targets().enabled);

    QSignalSpy saved(&sheet, &TargetsSheetContent::saved);
    sheet.findChild<QPushButton*>("targetsSheetSave")->click();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().first().value<SalesTargets>(), sheet.targets());
}

TEST(TargetsSheet, ExplanationFollowsTheLevel)
{
    struct Case {
        bool company;
        QString note, expected;
    };
    // With an empty note the sentence depends on the company flag; a note given for a level below
    // the company replaces it.
    const Case cases[] = {
        {true, "", "Ces objectifs s'appliquent à qui n'en a pas de personnalisé."},
        {false, "", "Objectifs propres à ce compte. Tout à zéro : il reprend ceux de l'équipe. L'agent voit sa "
                    "progression dans « Activité »."},
        {false, "Vaut pour les 2 agents", "Vaut pour les 2 agents"},
    };
    for (const Case& c : cases) {
        TargetsSheetContent sheet({"T", c.company, c.note, kThree, {}});
        EXPECT_EQ(sheet.findChild<QLabel*>("targetsSheetNote")->text(), c.expected);
    }
}

TEST(IndicatorDialog, StageChoiceFillsTheNameUntilTheUserTypesOne)
{
    // The number source is fixed at 42, so the key of the new indicator is known in advance:
    // "i42".
    IndicatorDialogContent dialog(std::nullopt, {"Qualifié", "Vendu"}, nullptr, [] { return qint64(42); });
    EXPECT_EQ(dialog.currentKey(), "visites");
    EXPECT_FALSE(dialog.result()); // no name yet

    chooseKey(dialog, "etape:Qualifié");
    EXPECT_EQ(dialog.nameField()->text(), "Qualifié");
    chooseKey(dialog, "etape:Vendu");
    EXPECT_EQ(dialog.nameField()->text(), "Vendu");
    // A measure that is not a stage brings no name with it, so the one filled in before stays.
    chooseKey(dialog, "factures");
    EXPECT_EQ(dialog.nameField()->text(), "Vendu");

    // Once the user has typed a name, choosing a stage changes the measure only.
    dialog.nameField()->setText("Contrats");
    chooseKey(dialog, "etape:Qualifié");
    EXPECT_EQ(dialog.nameField()->text(), "Contrats");
    const auto result = dialog.result();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, (TargetIndicator{"i42", "Contrats", MetricSource::Etape, "Qualifié"}));

    // Headings can never be chosen as a measure.
    const int heading = dialog.measurePicker()->findData(IndicatorDialogContent::headingValue("Vos étapes de vente"));
    ASSERT_GE(heading, 0);
    EXPECT_EQ(dialog.measurePicker()->itemText(heading), "VOS ÉTAPES DE VENTE");
}

TEST(IndicatorDialog, OrphanedAndIncompleteStages)
{
    const TargetIndicator orphan{"k", "Closing", MetricSource::Etape, "Signé"};
    IndicatorDialogContent dialog(orphan, {"Vendu"});
    const QComboBox* picker = dialog.measurePicker();
    // A stage that is no longer in the list keeps an entry in the picker, so opening the dialog
    // and confirming returns the indicator unchanged.
    EXPECT_EQ(picker->currentText(), "Étape « Signé » (supprimée du pipeline)");
    EXPECT_FALSE(dialog.findChild<QLabel*>("indicatorOrphan")->isHidden());
    EXPECT_EQ(dialog.result(), orphan);

    // A stage measure without a stage name is incomplete, not orphaned: nothing is selected, there
    // is no result, and the orphan warning stays hidden. Choosing another measure completes it and
    // keeps its key "s" and its name.
    IndicatorDialogContent noStage(TargetIndicator{"s", "Sans", MetricSource::Etape, ""}, {});
    EXPECT_EQ(noStage.measurePicker()->currentIndex(), -1);
    EXPECT_FALSE(noStage.result());
    EXPECT_TRUE(noStage.findChild<QLabel*>("indicatorOrphan")->isHidden());
    EXPECT_TRUE(noStage.findChild<QLabel*>("indicatorNoStage"));
    chooseKey(noStage, "ventes");
    EXPECT_EQ(noStage.result(), (TargetIndicator{"s", "Sans", MetricSource::Ventes, ""}));
}
