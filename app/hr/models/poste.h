#pragma once

// A job post of the workspace, a document of `rhPostes`: what a position is
// expected to do. Workers keep its identifier and title on their own record.

#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

// The default value is the empty post a new one starts from: open, nothing
// written, never saved.
struct Poste {
    QString id;          // empty until saved
    QString titre;
    QString description; // the manager's few lines the job description is drafted from
    QString fiche;       // the job description, plain text cut by `decouper`
    bool actif = true;   // open: offered to new workers

    // Missing or ill-typed texts read empty; only a stored false closes the post.
    static Poste fromMap(const QString& id, const QVariantMap& data);
    // The four edited fields: neither the identifier nor `createdAt`, which
    // a save by merge must leave as the creation wrote it.
    QVariantMap toMap() const;
    // The same post (identifier kept) with each given field replaced.
    Poste copyWith(std::optional<QString> nouveauTitre, std::optional<QString> nouvelleDescription = std::nullopt,
                   std::optional<QString> nouvelleFiche = std::nullopt,
                   std::optional<bool> nouvelActif = std::nullopt) const;

    bool operator==(const Poste&) const = default;
};

} // namespace zerya::models
