#pragma once

// The messages that back-office features send on their own, usually after
// the client's 24-hour window has closed, when WhatsApp accepts only an
// approved template: where each feature keeps the name (and language) of
// its template, and which of them a workspace is offered.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace zerya::models {

struct BusinessSector;

struct ModeleVital {
    QString cle;             // keys the declarations
    QString libelle;
    QString explication;
    QString document;        // relative to the workspace: tenants/{tenantId}/{document}
    QString champModele;     // key holding the template name
    QString champLangue;     // key holding its language; empty: none stored
    QString modeleParDefaut; // used by the feature when none is declared
    // The feature falls back on a template of its own whose name is not
    // known here (the line then counts as covered).
    bool defautSansNom = false;
    QString module;          // module of the business sector it needs; empty: always
    bool reserveOperateur = false;

    bool aUnDefaut() const { return !modeleParDefaut.isEmpty() || defautSansNom; }
    // Nothing would leave with this declared name.
    bool bloquant(const QString& modeleDeclare) const { return modeleDeclare.trimmed().isEmpty() && !aUnDefaut(); }
};

// Every vital message, in display order.
const QList<ModeleVital>& modelesVitaux();

// The module keys whose opening by the business sector is looked at.
QStringList modulesSondes();
// Those the sector opens; none without a sector.
QSet<QString> modulesOuverts(const BusinessSector* secteur);

// The lines shown in a workspace: `operateur` is true in the platform
// operator's own workspace; `modulesOuverts` the module keys its sector opens.
QList<ModeleVital> modelesVitauxPour(bool operateur, const QSet<QString>& modulesOuverts);

} // namespace zerya::models
