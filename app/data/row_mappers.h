#pragma once

// Local rows to the shared records. JSON columns that are malformed give
// none or empty business details, never an error.

#include "db/tables/conversations_table.h"
#include "db/tables/messages_table.h"
#include "models/client_details.h"
#include "models/conversation.h"
#include "models/message.h"

namespace zerya::data {

models::Conversation conversationFromRow(const db::ConversationRow& row);
models::Message messageFromRow(const db::MessageRow& row);

// Exposed for tests: the business details of a row's JSON column.
models::ClientDetails businessFromJson(const QString& json);

} // namespace zerya::data
