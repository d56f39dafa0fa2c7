/*
 * Builds a stage move in one normal form, where an absent reason or note is an empty optional and
 * not an empty text.
 */
#include "common/models/stage_change.h"

namespace zerya::models {

StageChange StageChange::of(const std::optional<QString>& stage, const std::optional<QString>& lostReason,
                            const std::optional<QString>& note, bool won)
{
    StageChange change;
    if (!stage || stage->isEmpty())
        return change;
    change.stage = stage;
    // Unlike the note, the reason is not trimmed, so one made of spaces is kept.
    if (lostReason && !lostReason->isEmpty())
        change.lostReason = lostReason;
    if (note && !note->trimmed().isEmpty())
        change.note = note->trimmed();
    change.won = won;
    return change;
}

} // namespace zerya::models
