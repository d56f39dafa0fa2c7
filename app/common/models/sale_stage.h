#pragma once

// One step of a workspace's sales pipeline: a document of
// "tenants/{tenantId}/stages". Conversations carry the stage's name, not
// its identifier.

#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

struct SaleStage {
    QString id; // empty for a stage not stored yet
    QString name;
    int order = 0;
    bool isWon = false;
    bool isLost = false;
    bool isDosra = false;
    QString description;

    // Flags are true only for a stored boolean true; a fractional order is truncated.
    static SaleStage fromMap(const QString& id, const QVariantMap& map);
    // Without the identifier; texts trimmed.
    QVariantMap toMap() const;
    // The same stage (identifier kept) with each given field replaced.
    SaleStage copyWith(std::optional<QString> name = std::nullopt, std::optional<int> order = std::nullopt,
                       std::optional<bool> isWon = std::nullopt, std::optional<bool> isLost = std::nullopt,
                       std::optional<bool> isDosra = std::nullopt,
                       std::optional<QString> description = std::nullopt) const;

    bool operator==(const SaleStage&) const = default;
};

} // namespace zerya::models
