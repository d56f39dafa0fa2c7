/*
 * Turns a contact card into a map and into a display text; the map keeps the telephones as they
 * stand while the text drops blank ones, and both leave out an empty company.
 */
#include "common/models/fiche_contact.h"

namespace zerya::models {

QVariantMap FicheContact::toMap() const
{
    QVariantMap map{{QStringLiteral("nom"), nom}, {QStringLiteral("telephones"), telephones}};
    if (!entreprise.isEmpty())
        map.insert(QStringLiteral("entreprise"), entreprise);
    return map;
}

QString FicheContact::libelle() const
{
    QString text = nom;
    if (!entreprise.isEmpty())
        text += QStringLiteral(" (") + entreprise + QLatin1Char(')');
    QStringList phones;
    for (const QString& phone : telephones) {
        if (!phone.trimmed().isEmpty())
            phones << phone;
    }
    if (!phones.isEmpty())
        text += QLatin1Char('\n') + phones.join(QLatin1Char('\n'));
    return text;
}

} // namespace zerya::models
