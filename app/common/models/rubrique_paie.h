#pragma once

// A pay item of the workspace, a document of `rhRubriques`: a contribution,
// tax, bonus or allowance that pay slips add to or take from the net pay.
// Withdrawn by marking it inactive, never deleted. Shared: attendance keeps
// the items; each worker record of human resources says what they are worth.

#include <QString>
#include <QVariantMap>

namespace zerya::models {

// The default value is the blank item a new one starts from.
struct RubriquePaie {
    QString id; // empty until stored
    QString nom;
    QString sens = QStringLiteral("retenue"); // "gain" adds to the net pay; anything else takes from it
    int ordre = 0; // position in lists, ascending
    bool actif = true;
    QString modeDefaut = QStringLiteral("pct"); // "pct" or "abs": how a worker's value is usually given
    double valeurDefaut = 0;

    bool estGain() const { return sens == u"gain"; }

    // Missing or ill-typed keys take the defaults; any number reads
    // (`ordre` truncated); only a stored false withdraws the item.
    static RubriquePaie fromMap(const QString& id, const QVariantMap& data);
    // The six stored keys; the identifier is the document's name.
    QVariantMap toMap() const;

    bool operator==(const RubriquePaie&) const = default;
};

} // namespace zerya::models
