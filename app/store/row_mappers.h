#pragma once

// Local rows to the shared records. JSON columns that are malformed give
// none or empty business details, never an error.

#include "common/models/client_details.h"
#include "common/models/conversation.h"
#include "common/models/message.h"
#include "store/tables/conversations_table.h"
#include "store/tables/messages_table.h"

namespace zerya::data {

models::Conversation conversationFromRow(const db::ConversationRow& row);
models::Message messageFromRow(const db::MessageRow& row);

// Exposed for tests: the business details of a row's JSON column.
models::ClientDetails businessFromJson(const QString& json);

} // namespace zerya::data
