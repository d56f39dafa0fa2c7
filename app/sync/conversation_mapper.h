#pragma once

// Cloud conversation and message documents as complete local rows, the one
// conversion every sync loop uses. The rows are whole: written with the
// access objects' upsertBatch they replace what the device holds, so the
// cloud always wins and the local-dirty mark goes back to false.
//
// A key whose type the row cannot take (a number where a text is expected,
// a text where a flag is expected, …) throws models::FormatError: the
// calling loop drops the snapshot it was handling. Timestamps become epoch
// milliseconds; anything else where a time is expected reads as 0 (the
// last-message and message times) or as none (the other times).

#include "store/tables/conversations_table.h"
#include "store/tables/messages_table.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace zerya::sync {

// `serverUpdatedAt` is the device's time of the mapping.
db::ConversationsCompanion conversationCompanionFromData(const QString& tenantId, const QString& conversationId,
                                                         const QVariantMap& data);

// The texts of `visibleTo` when it is a list; otherwise none.
QStringList visibilityTokensFromData(const QVariantMap& data);

db::MessagesCompanion messageCompanionFromData(const QString& tenantId, const QString& conversationId,
                                               const QString& messageId, const QVariantMap& data);

} // namespace zerya::sync
