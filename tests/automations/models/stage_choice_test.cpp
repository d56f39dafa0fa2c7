/*
 * Checks the choices offered for moving a sale to another stage and the short text that describes
 * a stored choice. A choice is a plain string: empty for no change, "__next__" for the following
 * stage, otherwise a stage name. items() builds the list from that string and the current stages,
 * and describe() words the string without knowing the stages.
 */
#include "automations/models/stage_choice.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::StageChoiceItem;

namespace {

// Ids such as "stage_0" differ from the names on purpose of the comparison: an item built from the
// id instead of the name would not equal the expected one.
QList<models::SaleStage> stagesNamed(const QStringList& names)
{
    QList<models::SaleStage> stages;
    for (int i = 0; i < names.size(); ++i)
        stages << models::SaleStage{QStringLiteral("stage_%1").arg(i), names.at(i), i, false, false, false, QString()};
    return stages;
}

TEST(StageChoice, ItemsOfferKeepNextTheStagesThenAVanishedName)
{
    const StageChoiceItem keep{QString(), QStringLiteral("Ne pas changer")};
    const StageChoiceItem next{QStringLiteral("__next__"), QStringLiteral("→ Étape suivante")};
    const StageChoiceItem nouveau{QStringLiteral("Nouveau"), QStringLiteral("Nouveau")};
    const StageChoiceItem client{QStringLiteral("Client"), QStringLiteral("Client")};
    struct Case {
        const char* label;
        QString current;
        QStringList stages;
        QList<StageChoiceItem> expected;
    };
    // The whole list is compared, order included. A current value that is neither blank,
    // "__next__" nor a listed name is appended last with its spaces kept and "(supprimée)" in the
    // label, so the stored choice stays selectable.
    const Case cases[] = {
        {"empty value", QString(), {"Nouveau", "Client"}, {keep, next, nouveau, client}},
        {"next", QStringLiteral("__next__"), {"Nouveau", "Client"}, {keep, next, nouveau, client}},
        {"only spaces adds nothing", QStringLiteral("   "), {"Nouveau"}, {keep, next, nouveau}},
        {"spaced next adds nothing", QStringLiteral(" __next__ "), {}, {keep, next}},
        {"known stage", QStringLiteral("Client"), {"Nouveau", "Client"}, {keep, next, nouveau, client}},
        {"deleted stage is kept, marked",
         QStringLiteral("Devis"),
         {"Nouveau", "Client"},
         {keep, next, nouveau, client, {QStringLiteral("Devis"), QStringLiteral("Devis (supprimée)")}}},
        // Names compare as stored: a padded value is not the stage.
        {"padded name",
         QStringLiteral(" Client"),
         {"Client"},
         {keep, next, client, {QStringLiteral(" Client"), QStringLiteral(" Client (supprimée)")}}},
        {"stages keep their order", QString(), {"Zèbre", "Alpha"},
         {keep, next, {QStringLiteral("Zèbre"), QStringLiteral("Zèbre")}, {QStringLiteral("Alpha"), QStringLiteral("Alpha")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(models::stage_choice::items(c.current, stagesNamed(c.stages)), c.expected);
    }
}

TEST(StageChoice, DescribeGivesTheShortForm)
{
    // Unlike items(), this trims names as well: "  Devis envoyé " becomes "Devis envoyé".
    const std::pair<QString, QString> cases[] = {
        {QString(), QStringLiteral("inchangée")},
        {QStringLiteral("   "), QStringLiteral("inchangée")},
        {QStringLiteral("__next__"), QStringLiteral("étape suivante")},
        {QStringLiteral(" __next__ "), QStringLiteral("étape suivante")},
        {QStringLiteral("  Devis envoyé "), QStringLiteral("Devis envoyé")},
        {QStringLiteral("Client"), QStringLiteral("Client")},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value.toStdString());
        EXPECT_EQ(models::stage_choice::describe(value), expected);
    }
}

} // namespace
