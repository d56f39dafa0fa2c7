#pragma once

// What one batch of the social history import brought, or a running total;
// and the answer of the name recovery.

#include <QString>
#include <QVariantMap>

namespace zerya::models {

struct BilanImportSocial {
    int publications = 0;
    int commentaires = 0;
    int fils = 0;
    int messages = 0;
    bool fini = true; // the empty total is finished

    // Throws UserFacingError when a count is not a number.
    static BilanImportSocial fromMap(const QVariantMap& map);
    // The sums, with the other (newer) result's fini.
    BilanImportSocial plus(const BilanImportSocial& autre) const;
    bool operator==(const BilanImportSocial&) const = default;
};

struct NomsRetrouves {
    int trouves = 0;
    int manques = 0;
    int total = 0;
    QString raison;

    static NomsRetrouves fromMap(const QVariantMap& map);
    // "3 nom(s) retrouvé(s), 2 sans nom." then a line break and the reason;
    // "Toutes les conversations portent déjà un nom." when both counts are 0.
    // separator: "\n\n" in the inbox, "\n" in the import sheet.
    QString message(const QString& separator) const;
};

// A failure's text without its bracketed code: what follows the first "] "
// when it stands after the first character.
QString sansCodeEntreCrochets(const QString& text);

} // namespace zerya::models
