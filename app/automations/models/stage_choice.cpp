/*
 * Builds the entries of a stage picker and the short wording for a stored choice.
 */
#include "automations/models/stage_choice.h"

namespace zerya::models::stage_choice {

QList<StageChoiceItem> items(const QString& current, const QList<SaleStage>& stages)
{
    QList<StageChoiceItem> out;
    // Two fixed entries come first and a removed stage may come last, hence room for three more.
    out.reserve(stages.size() + 3);
    out << StageChoiceItem{kUnchanged, QStringLiteral("Ne pas changer")}
        << StageChoiceItem{kNext, QStringLiteral("→ Étape suivante")};
    bool known = false;
    for (const SaleStage& stage : stages) {
        out << StageChoiceItem{stage.name, stage.name};
        // Compared as stored: a name with stray spaces is still a stage of its own.
        known = known || stage.name == current;
    }
    const QString trimmed = current.trimmed();
    // The entry keeps the untrimmed text as its value, so picking it yields the stored name
    // unchanged; blank text and "__next__" are covered by the fixed entries.
    if (!trimmed.isEmpty() && trimmed != kNext && !known)
        out << StageChoiceItem{current, current + QStringLiteral(" (supprimée)")};
    return out;
}

QString describe(const QString& value)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("inchangée");
    if (trimmed == kNext)
        return QStringLiteral("étape suivante");
    return trimmed;
}

} // namespace zerya::models::stage_choice
