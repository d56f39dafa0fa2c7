/*
 * Checks the combo box that picks a sales stage: which entry it shows for a stored value, and
 * which value it hands to its callback. Two fixed entries come first, then the pipeline's stages
 * by name, then the stored name if no stage has it any more. The owner passes a new value back
 * through setValue().
 */
#include "automations/ui/stage_field.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>

using namespace zerya;
using ui::StageField;

namespace {

QList<models::SaleStage> twoStages()
{
    return {models::SaleStage{QStringLiteral("s0"), QStringLiteral("Nouveau"), 0, false, false, false, QString()},
            models::SaleStage{QStringLiteral("s1"), QStringLiteral("Client"), 1, false, false, false, QString()}};
}

QStringList itemTexts(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

TEST(StageFieldWidget, SelectsTheStoredValue)
{
    struct Case {
        QString value;
        QString shown; // empty: nothing selected
        int count;
    };
    // Two fixed entries and two stages make 4. "Devis" matches no stage, so it is kept as a fifth
    // entry marked as deleted. A blank value that is not empty selects nothing and adds no entry.
    const Case cases[] = {
        {QString(), QStringLiteral("Ne pas changer"), 4},
        {QStringLiteral("__next__"), QStringLiteral("→ Étape suivante"), 4},
        {QStringLiteral("Client"), QStringLiteral("Client"), 4},
        {QStringLiteral("Devis"), QStringLiteral("Devis (supprimée)"), 5},
        {QStringLiteral("  "), QString(), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        StageField field(c.value, twoStages(), {}, QStringLiteral("Étape de vente à appliquer"));
        EXPECT_EQ(field.comboBox()->count(), c.count);
        EXPECT_EQ(field.comboBox()->currentText(), c.shown);
    }
    StageField devis(QStringLiteral("Devis"), twoStages(), {}, QStringLiteral("Étape"));
    EXPECT_EQ(itemTexts(devis.comboBox()),
              (QStringList{"Ne pas changer", "→ Étape suivante", "Nouveau", "Client", "Devis (supprimée)"}));
}

TEST(StageFieldWidget, PickingGivesTheItemValueToTheCallback)
{
    QStringList received;
    StageField field(QStringLiteral("Client"), twoStages(), [&received](const QString& v) { received << v; },
                     QStringLiteral("Étape"), QStringLiteral("Appliquée quand le mot-clé est reçu."),
                     QStringLiteral("flag"));
    EXPECT_NE(field.findChild<QLabel*>(QStringLiteral("stageFieldIcon")), nullptr);
    EXPECT_EQ(field.findChild<QLabel*>(QStringLiteral("stageFieldHelp"))->text(),
              QStringLiteral("Appliquée quand le mot-clé est reçu."));

    QComboBox* box = field.comboBox();
    // activated() is the signal for a user's pick, and setting an index from code does not send
    // it, so it is emitted by hand. Index 1 gives the next-stage marker, 0 the empty value and 2
    // the first stage's name.
    emit box->activated(1);
    emit box->activated(0);
    emit box->activated(2);
    EXPECT_EQ(received, (QStringList{"__next__", "", "Nouveau"}));
    EXPECT_EQ(StageField::describe(QStringLiteral(" Nouveau ")), QStringLiteral("Nouveau"));

    // The owner sets the value back; the field follows it.
    field.setValue(QStringLiteral("__next__"));
    EXPECT_EQ(box->currentText(), QStringLiteral("→ Étape suivante"));
}

} // namespace
