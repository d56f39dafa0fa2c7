#pragma once

// The conversations' own operations in the outbox (a text sent, read and
// unread marks, a contact's name, business, city, worker flag, stage and
// block), each sent again through the cloud chat repository.

#include "sync/outbox_kind.h"

#include <memory>

namespace zerya::data {
class CloudChatRepository;
}

namespace zerya::sync {

// Without a repository each fails as it is tried ("dépôt cloud absent").
QList<OutboxKind> chatOutboxKinds(std::shared_ptr<data::CloudChatRepository> cloud);

} // namespace zerya::sync
