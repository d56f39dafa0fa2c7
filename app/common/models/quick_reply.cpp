/*
 * Builds a quick reply from one document, leaving the content keys to AutoMessageContent.
 */
#include "common/models/quick_reply.h"

#include "base/values.h"
#include "common/models/record_reading.h"

namespace zerya::models {

QuickReply QuickReply::fromMap(const QString& id, const QVariantMap& map)
{
    QuickReply r;
    r.id = id;
    r.shortcut = values::text(map, QStringLiteral("shortcut"));
    r.content = AutoMessageContent::fromMap(map);
    // A stored 1 or "true" does not turn this on.
    r.expand = reading::isTrue(map.value(QStringLiteral("expand")));
    return r;
}

} // namespace zerya::models
