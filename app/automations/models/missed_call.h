#pragma once

// What the server sends to a contact whose WhatsApp call nobody answered:
// the workspace's default message, and in the mode "agent" each agent's own
// message with the details of the agent's branch.

#include "common/models/auto_message_content.h"

#include <QString>
#include <QVariantMap>

namespace zerya::models {

// The agent's branch, passed on to the CRM with the prospects assigned to them.
struct AgentBranch {
    QString pays;
    QString ville;
    QString province;
    QString idSuc; // the branch's identifier in the CRM

    bool isEmpty() const;
    // "Ville, Province, Pays · succ. 12", without the blank parts.
    QString summary() const;

    // Missing keys read as empty. Throws FormatError for a key that is not a text.
    static AgentBranch fromMap(const QVariantMap& map);
    QVariantMap toMap() const; // trimmed

    bool operator==(const AgentBranch&) const = default;
};

struct MissedCallSettings {
    static inline const QString kModeGlobal = QStringLiteral("global");
    static inline const QString kModeAgent = QStringLiteral("agent");

    AutoMessageContent content; // the default message
    bool enabled = false;
    QString mode = kModeGlobal;

    // The whole settings document; empty for a missing one. Throws
    // FormatError for a value of the wrong type.
    static MissedCallSettings fromMap(const QVariantMap& map);

    bool operator==(const MissedCallSettings&) const = default;
};

struct MissedCallAgent {
    AgentBranch branch;
    AutoMessageContent content;
    bool enabled = true; // false: the agent gets the default message

    // One agent document. Throws FormatError for a value of the wrong type.
    static MissedCallAgent fromMap(const QVariantMap& map);

    bool operator==(const MissedCallAgent&) const = default;
};

} // namespace zerya::models
