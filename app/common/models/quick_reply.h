#pragma once

// A ready-made message of the workspace, picked in the composer by typing
// "/" and its shortcut: one document of "tenants/{tenantId}/quickReplies".

#include "common/models/auto_message_content.h"

#include <QString>
#include <QVariantMap>

namespace zerya::models {

struct QuickReply {
    QString id;
    QString shortcut; // stored trimmed and in lower case; "" when absent
    AutoMessageContent content;
    // Typing exactly the shortcut replaces the text by this reply.
    bool expand = false;

    // The content keys sit at the top level of the document. Throws
    // FormatError when a content key holds a value of the wrong type.
    static QuickReply fromMap(const QString& id, const QVariantMap& map);

    // Can go into the text field as it is: a simple content without media.
    bool isPlainText() const { return content.isSimple() && !content.hasMedia(); }
    QString preview() const { return content.preview(); }

    bool operator==(const QuickReply&) const = default;
};

} // namespace zerya::models
