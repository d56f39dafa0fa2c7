#pragma once

// One routing rule of the contacts that click-to-WhatsApp ads bring: the ads
// it matches (one by its identifier, a keyword of their title or text, or
// any) and where their contacts go (an agent, a sales stage, or both). The
// cloud applies the rules; the application only keeps them.

#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

struct CampaignRule {
    QString id;
    std::optional<QString> sourceId;
    std::optional<QString> keyword;
    std::optional<QString> agentUid;
    std::optional<QString> agentName; // as it was when the rule was saved
    std::optional<QString> stage;     // the stage's name, not its identifier
    int priority = 0;                 // lowest first
    bool enabled = true;

    // Throws FormatError when a key holds another type than its own.
    static CampaignRule fromMap(const QString& id, const QVariantMap& data);

    // "Pub #…", "Mot-clé « … »" or "Toute publicité".
    QString criterion() const;
    // The agent ("→ …") and the stage ("📈 …"), or "(aucune action)".
    QString action() const;

    bool operator==(const CampaignRule&) const = default;
};

} // namespace zerya::models
