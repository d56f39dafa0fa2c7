/*
 * Builds the merge data for a conversation's stage change, with all four keys present each time.
 */
#include "sync/data/stage_fields.h"

#include "platform/cloud/cloud_value.h"

namespace zerya::data {

QVariantMap stageFields(const models::StageChange& change)
{
    using cloud::FieldValue;
    // A merge leaves unnamed keys as they were, so an absent value must be sent as a deletion.
    const auto orDelete = [](const std::optional<QString>& v) { return v ? QVariant(*v) : FieldValue::deleteField(); };
    return {
        {QStringLiteral("stage"), orDelete(change.stage)},
        {QStringLiteral("stageAt"), change.clears() ? FieldValue::deleteField() : FieldValue::serverTimestamp()},
        {QStringLiteral("lostReason"), orDelete(change.lostReason)},
        {QStringLiteral("stageNote"), orDelete(change.note)},
    };
}

} // namespace zerya::data
