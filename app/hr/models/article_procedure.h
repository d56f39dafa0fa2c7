#pragma once

// One article of the workspace's procedures manual, a document of
// `rhManuel`. It is also a unit of the daily extract sent on WhatsApp, so it
// knows how many days it takes.

#include <QString>
#include <QVariantMap>

namespace zerya::models {

struct ArticleProcedure {
    // The sort number of an unnumbered article and the `ordre` of one not
    // yet placed.
    static constexpr int kNonPlace = 1048576;

    QString id;
    QString titre;       // "Article 12 bis — Retards"
    QString section;     // "TITRE IX — RÉGIME DISCIPLINAIRE", or empty
    int numero = 0;      // 0 or less: unnumbered
    QString suffixe;     // "bis", "ter", …, one letter, or empty
    QString corps;       // the rule as it binds
    QString texteEnvoi;  // sent instead of `corps` when not blank
    bool reformuleParIA = false;
    int ordre = 0;       // position in the manual's order

    // Missing or ill-typed keys give the defaults; numbers are truncated,
    // the flag holds only for the boolean true.
    static ArticleProcedure fromMap(const QString& id, const QVariantMap& data);
    // The eight stored keys, never the identifier.
    QVariantMap toMap() const;
    ArticleProcedure copyAvecId(const QString& autreId, int autreOrdre) const;

    // `texteEnvoi` when it holds more than white space, else `corps`.
    QString aEnvoyer() const;
    // More than two bullet lines in `corps`.
    bool estUnTableau() const;
    // Days in the daily extract: two table rows or two sub-points a day,
    // else one per 880 UTF-16 units (at least one).
    int envois() const;

    bool operator==(const ArticleProcedure&) const = default;
};

} // namespace zerya::models
