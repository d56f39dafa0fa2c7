#pragma once

// The sales stage an automation moves a contact to, stored as one text: the
// empty text leaves the stage alone, "__next__" moves to the following stage,
// anything else names a stage by its name (the cloud reads it by name).

#include "common/models/sale_stage.h"

#include <QList>
#include <QString>

namespace zerya::models {

struct StageChoiceItem {
    QString value;
    QString text;
    bool operator==(const StageChoiceItem&) const = default;
};

namespace stage_choice {

inline const QString kUnchanged;                                  // leave the stage as it is
inline const QString kNext = QStringLiteral("__next__");          // the stage after the current one

// "Ne pas changer", "→ Étape suivante", one item per stage in the given
// order, then the current value marked " (supprimée)" when it names a stage
// that is not (or no longer) in the list.
QList<StageChoiceItem> items(const QString& current, const QList<SaleStage>& stages);

// The short form lists and summaries show: "inchangée", "étape suivante" or
// the trimmed stage name.
QString describe(const QString& value);

} // namespace stage_choice

} // namespace zerya::models
