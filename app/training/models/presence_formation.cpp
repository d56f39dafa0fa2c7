/*
 * Reads an attendance sheet from its stored map and builds the identifier that ties a sheet to its
 * session, day and start time. The identifier is computed from its three arguments alone, so the
 * same class leads to the same sheet.
 */
#include "training/models/presence_formation.h"

#include "base/values.h"
#include "common/models/record_reading.h"

namespace zerya::models {

Presence Presence::fromMap(const QString& id, const QVariantMap& data)
{
    Presence p;
    p.id = id;
    p.sessionId = values::text(data, QStringLiteral("sessionId"));
    p.date = values::text(data, QStringLiteral("date"));
    p.creneau = values::text(data, QStringLiteral("creneau"));
    for (const QVariant& present : reading::list(data, QStringLiteral("presents"))) {
        const QString texte = values::asText(present);
        // Entries without text are dropped, and the set keeps a repeated enrolment once.
        if (!texte.isEmpty())
            p.presents.insert(texte);
    }
    p.par = values::text(data, QStringLiteral("par"));
    p.at = reading::timestamp(data, QStringLiteral("at"));
    return p;
}

QString Presence::identifiant(const QString& sessionId, const QString& date, const QString& creneau)
{
    // Works on a copy because the argument is const: "18:30" becomes "1830" in the identifier,
    // while the sheet's own `creneau` is read unchanged.
    QString heure = creneau;
    heure.remove(QLatin1Char(':'));
    return sessionId + QStringLiteral("__") + date + QStringLiteral("__") + heure;
}

} // namespace zerya::models
