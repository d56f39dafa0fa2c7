/*
 * Reads a pay item from its document and writes it back, replacing unusable values with the
 * defaults of a blank item.
 */
#include "common/models/rubrique_paie.h"

#include "base/values.h"

namespace zerya::models {

RubriquePaie RubriquePaie::fromMap(const QString& id, const QVariantMap& data)
{
    RubriquePaie r;
    r.id = id;
    r.nom = values::text(data, QStringLiteral("nom"));
    r.sens = values::text(data, QStringLiteral("sens"), QStringLiteral("retenue"));
    // Tested first so that a missing or ill-typed order leaves the struct's own default in place.
    if (values::isNumberType(data.value(QStringLiteral("ordre")).typeId()))
        r.ordre = int(values::integer(data, QStringLiteral("ordre")));
    const QVariant actif = data.value(QStringLiteral("actif"));
    // An absent key is not a boolean, so the item stays active; so does a stored 0.
    r.actif = !(actif.typeId() == QMetaType::Bool && !actif.toBool());
    r.modeDefaut = values::text(data, QStringLiteral("modeDefaut"), QStringLiteral("pct"));
    if (values::isNumberType(data.value(QStringLiteral("valeurDefaut")).typeId()))
        r.valeurDefaut = values::number(data, QStringLiteral("valeurDefaut"));
    return r;
}

QVariantMap RubriquePaie::toMap() const
{
    // `id` is left out, so the caller must carry it separately and hand it back to fromMap.
    return {
        {QStringLiteral("nom"), nom},
        {QStringLiteral("sens"), sens},
        {QStringLiteral("ordre"), qint64(ordre)},
        {QStringLiteral("actif"), actif},
        {QStringLiteral("modeDefaut"), modeDefaut},
        {QStringLiteral("valeurDefaut"), double(valeurDefaut)},
    };
}

} // namespace zerya::models
