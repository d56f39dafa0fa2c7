#pragma once

// A stage change as fields of a conversation document, for a merge.

#include "common/models/stage_change.h"

#include <QVariantMap>

namespace zerya::data {

// The stage with the server's time, the reason and the note; each field the
// change leaves empty is deleted.
QVariantMap stageFields(const models::StageChange& change);

} // namespace zerya::data
