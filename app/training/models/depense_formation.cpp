/*
 * Holds the fixed list of expense categories and converts an expense to and from its stored map.
 * An expense carries its category as a plain code, which fromMap does not check against the list.
 * The label is looked up only when asked for, so an unknown code survives reading and saving.
 */
#include "training/models/depense_formation.h"

#include "base/values.h"
#include "common/models/record_reading.h"

namespace zerya::models {

const QList<CategorieDepenseFormation>& categoriesDepenseFormation()
{
    // Built once on the first call and shared afterwards, so the returned reference stays valid
    // between calls.
    static const QList<CategorieDepenseFormation> categories{
        {"formateur", QStringLiteral("Formateur")},
        {"salle", QStringLiteral("Salle / loyer")},
        {"support", QStringLiteral("Supports et fournitures")},
        {"transport", QStringLiteral("Transport")},
        {"communication", QStringLiteral("Publicité et communication")},
        {"autre", QStringLiteral("Autre")},
    };
    return categories;
}

QString libelleCategorieDepense(const QString& code)
{
    for (const CategorieDepenseFormation& c : categoriesDepenseFormation()) {
        // The match is exact and case-sensitive: "salle" gives "Salle / loyer", while "Salle"
        // falls through to the last label.
        if (code == QLatin1StringView(c.code))
            return c.libelle;
    }
    // The fallback is taken by position, so "autre" must remain the last entry of the list.
    return categoriesDepenseFormation().constLast().libelle;
}

DepenseFormation DepenseFormation::fromMap(const QString& id, const QVariantMap& data)
{
    DepenseFormation d;
    d.id = id;
    d.sessionId = values::text(data, QStringLiteral("sessionId"));
    d.libelle = values::text(data, QStringLiteral("libelle"));
    d.montant = reading::number(data, QStringLiteral("montant")).value_or(0);
    d.devise = values::text(data, QStringLiteral("devise"), d.devise);
    d.categorie = values::text(data, QStringLiteral("categorie"), d.categorie);
    d.date = values::text(data, QStringLiteral("date"));
    d.par = values::text(data, QStringLiteral("par"));
    d.at = reading::timestamp(data, QStringLiteral("at"));
    return d;
}

// Leaves out `id` and `at`: a map written here and read back gives an expense without its time.
QVariantMap DepenseFormation::toMap() const
{
    return {
        {QStringLiteral("sessionId"), sessionId}, {QStringLiteral("libelle"), libelle},
        {QStringLiteral("montant"), montant},     {QStringLiteral("devise"), devise},
        {QStringLiteral("categorie"), categorie}, {QStringLiteral("date"), date},
        {QStringLiteral("par"), par},
    };
}

} // namespace zerya::models
