#pragma once

// Conversation identifiers that reach document paths: an empty one would
// name the collection (or make the store pick one), a '/' another document.
// Both are refused before anything is written.

#include "platform/cloud/cloud_error.h"

#include <QString>
#include <QStringList>

namespace zerya::data {

inline void requireConversationIds(const QStringList& ids)
{
    for (const QString& id : ids) {
        if (id.isEmpty() || id.contains(u'/'))
            throw cloud::FirestoreException(QStringLiteral("invalid-argument"),
                                            QStringLiteral("Identifiant de discussion invalide."));
    }
}

inline void requireConversationId(const QString& id)
{
    requireConversationIds({id});
}

} // namespace zerya::data
