#pragma once

// One automatic welcome rule for the leads that ads bring: the message the
// cloud sends when such a contact writes for the first time, to every ad
// lead, to the leads of one ad, or when the lead goes to a given agent. The
// cloud picks the rule and sends it; these are the documents it reads.

#include "common/models/auto_message_content.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

struct AdWelcome {
    static inline const QString kGlobal = QStringLiteral("global");
    static inline const QString kCampaign = QStringLiteral("campaign");
    static inline const QString kAgent = QStringLiteral("agent");
    static constexpr int kDefaultStart = 8 * 60;
    static constexpr int kDefaultEnd = 18 * 60;

    QString id; // empty until stored
    QString scope = kGlobal;
    std::optional<QString> matchSourceId;
    // No identifier and no keyword: the campaign rule fits any ad.
    std::optional<QString> matchKeyword;
    std::optional<QString> agentUid;
    std::optional<QString> agentName;
    // What "{agent}" says when the lead is assigned to nobody.
    QString fallbackAgent;
    bool hoursEnabled = false;
    int startMinutes = kDefaultStart; // after midnight; may pass the end (overnight)
    int endMinutes = kDefaultEnd;
    AutoMessageContent content;
    int priority = 0; // listed smallest first
    bool enabled = true;

    // Missing keys take their defaults; a value of the wrong type throws
    // FormatError. The content is read from the whole document.
    static AdWelcome fromMap(const QString& id, const QVariantMap& data);
    // The stored document, without "createdAt": the content's keys, the
    // match texts trimmed (for every scope), the agent only for an agent rule.
    QVariantMap toMap() const;

    bool isGlobal() const { return scope == kGlobal; }
    bool isAgent() const { return scope == kAgent; }
    QString scopeLabel() const;
    // "08:00 → 18:00"; empty without a window.
    QString hoursLabel() const;
    QString contentPreview() const { return content.preview(); }
};

// Minutes after midnight as "HH:MM".
QString heureMinutes(int minutes);

} // namespace zerya::models
