#pragma once

// One entry of the platform's library of ready-made templates, which every
// workspace may copy as the start of a template of its own. Its identifier
// is the name of the template it was made from.

#include "common/models/whatsapp_template.h"

#include <QList>
#include <QString>
#include <QVariantMap>

namespace zerya::models {

struct ModelePartage {
    QString id;
    QString titre;
    QString usage;
    QString categorie = QStringLiteral("UTILITY");
    QString langue = QStringLiteral("fr");
    QList<QVariantMap> composants;
    QString famille = QStringLiteral("autre");
    int ordre = 0;

    // Missing keys take their defaults; a value of the wrong kind throws
    // FormatError.
    static ModelePartage fromMap(const QString& id, const QVariantMap& data);
    QVariantMap toMap() const; // without identifier nor time

    // The entry as an approved template named after it, without Meta id.
    WhatsAppTemplate modele() const;
    // The body on one line, cut after 110 user-perceived characters with "…".
    QString apercu() const;

    bool operator==(const ModelePartage&) const = default;
};

// The families, in display order, with their section labels.
struct FamilleModele {
    QString cle;
    QString libelle;
};
const QList<FamilleModele>& famillesModeles();

} // namespace zerya::models
