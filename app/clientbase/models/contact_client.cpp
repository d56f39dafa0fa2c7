/*
 * Turns loosely typed cloud maps into the values behind the client card's sheets.
 * lignesDigestExtra passes each phone through contactClientTexte and then chiffresTel, keeping the
 * rows that still have digits. Echange::fromMap reads one message on its own; nothing is shared
 * between the two paths.
 */
#include "clientbase/models/contact_client.h"

#include "base/values.h"
#include "clientbase/models/client_cible.h"
#include "common/models/record_reading.h"

#include <cmath>

namespace zerya::models {

namespace {

// A value as text; a whole number stored as a real keeps all its digits
// (a real's own text may turn to an exponent).
QString contactClientTexte(const QVariant& value)
{
    if (values::isRealType(value.typeId())) {
        const double d = value.toDouble();
        // The bound stays below the qint64 maximum, about 9.22e18, because converting a larger
        // double is undefined. The finite test comes first, so 243990000001.0 gives "243990000001"
        // while 2.5 goes on to asText.
        if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9.0e18)
            return QString::number(qint64(d));
    }
    return values::asText(value);
}

} // namespace

QList<LigneNumero> lignesDigestExtra(const QVariant& digestExtra)
{
    QList<LigneNumero> lignes;
    if (digestExtra.typeId() != QMetaType::QVariantList)
        return lignes;
    for (const QVariant& element : digestExtra.toList()) {
        if (element.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap m = element.toMap();
        const QString chiffres = chiffresTel(contactClientTexte(m.value(QStringLiteral("phone"))));
        if (chiffres.isEmpty())
            continue;
        lignes.append({contactClientTexte(m.value(QStringLiteral("nom"))).trimmed(), chiffres});
    }
    return lignes;
}

Echange Echange::fromMap(const QVariantMap& data)
{
    Echange e;
    e.sortant = values::asText(data.value(QStringLiteral("direction"))) == QLatin1String("outgoing");
    e.texte = values::asText(data.value(QStringLiteral("text"))).trimmed();
    // A message without text shows its type instead, so "image" gives "(image)", and "(vide)" when
    // there is no type either.
    if (e.texte.isEmpty()) {
        const QString type = values::asText(data.value(QStringLiteral("type")));
        e.texte = type.isEmpty() ? QStringLiteral("(vide)") : QLatin1Char('(') + type + QLatin1Char(')');
    }
    e.heure = reading::timestamp(data, QStringLiteral("timestamp"));
    e.agent = values::asText(data.value(QStringLiteral("agentName"))).trimmed();
    return e;
}

} // namespace zerya::models
