#pragma once

// A contact card sent in a conversation.

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace zerya::models {

struct FicheContact {
    QString nom;
    QStringList telephones;
    QString entreprise; // may be empty

    // `entreprise` only when not empty.
    QVariantMap toMap() const;
    // The name, " (company)" when there is one, then the non-blank
    // telephones, one per line.
    QString libelle() const;
    bool operator==(const FicheContact&) const = default;
};

} // namespace zerya::models
