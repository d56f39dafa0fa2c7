/*
 * Turns stored inventory documents and their lines into records, and derives from them a title, a
 * count difference and whether a validation is under way. Status text is mapped to the enum on the
 * way in, and two switches map it back to the stored word or to a French label. Missing values
 * become empty text, 0 or no value, so a partly filled document still gives a record.
 */
#include "stock/models/inventory.h"

#include "common/models/record_reading.h"

namespace zerya::models {

namespace {

using namespace reading;

// An absent or null value gives an empty string, which the callers below test to choose a
// fallback; a stored number such as 12 becomes "12" instead of failing.
QString inventoryLooseText(const QVariantMap& data, const char* key)
{
    const QVariant v = data.value(QString::fromLatin1(key));
    return isNull(v) ? QString() : v.toString();
}

} // namespace

StatutInventaire statutInventaireDepuis(const QString& stored)
{
    if (stored == QStringLiteral("valide"))
        return StatutInventaire::valide;
    if (stored == QStringLiteral("annule"))
        return StatutInventaire::annule;
    return StatutInventaire::enCours;
}

QString statutInventaireTexte(StatutInventaire statut)
{
    // There is no default branch, so a compiler that checks switches can point out an enumerator
    // added later.
    switch (statut) {
    case StatutInventaire::valide:
        return QStringLiteral("valide");
    case StatutInventaire::annule:
        return QStringLiteral("annule");
    case StatutInventaire::enCours:
        break;
    }
    return QStringLiteral("en_cours");
}

QString statutInventaireLibelle(StatutInventaire statut)
{
    switch (statut) {
    case StatutInventaire::valide:
        return QStringLiteral("Validé");
    case StatutInventaire::annule:
        return QStringLiteral("Annulé");
    case StatutInventaire::enCours:
        break;
    }
    return QStringLiteral("En cours");
}

Inventaire Inventaire::fromMap(const QString& id, const QVariantMap& data)
{
    Inventaire i;
    i.id = id;
    i.label = inventoryLooseText(data, "label");
    i.cityName = inventoryLooseText(data, "cityName");
    i.status = statutInventaireDepuis(inventoryLooseText(data, "status"));
    i.lignes = int(truncatedNumber(data, QStringLiteral("lignes")).value_or(0));
    i.at = timestamp(data, QStringLiteral("at"));
    i.validatedByName = inventoryLooseText(data, "validatedByName");
    i.cancelledByName = inventoryLooseText(data, "cancelledByName");
    i.nonComptees = inventoryLooseText(data, "nonComptees");
    i.curseur = inventoryLooseText(data, "curseur");
    i.appliquees = int(truncatedNumber(data, QStringLiteral("appliquees")).value_or(0));
    return i;
}

bool Inventaire::validationEntamee() const
{
    // The status is tested as well because a cursor alone proves nothing: a record with status
    // "valide" and cursor "p9" gives false.
    return status == StatutInventaire::enCours && !curseur.isEmpty();
}

QString Inventaire::titre() const
{
    return label.isEmpty() ? QStringLiteral("Inventaire ") + cityName : label;
}

LigneInventaire LigneInventaire::fromMap(const QString& id, const QVariantMap& data)
{
    LigneInventaire l;
    l.productId = inventoryLooseText(data, "productId");
    // A line without its own product id takes the document's id.
    if (l.productId.isEmpty())
        l.productId = id;
    l.name = inventoryLooseText(data, "name");
    l.barcode = inventoryLooseText(data, "barcode");
    l.theorique = number(data, QStringLiteral("theorique")).value_or(0);
    // No value_or here: a stored 0 means counted and none found, which must stay distinct from a
    // line nobody counted.
    l.compte = number(data, QStringLiteral("compte"));
    l.note = inventoryLooseText(data, "note");
    l.ignoree = isTrue(data.value(QStringLiteral("ignoree")));
    return l;
}

std::optional<double> LigneInventaire::ecart() const
{
    if (!compte)
        return std::nullopt;
    // With 10 expected, a count of 7 gives -3 and a count of 0 gives -10; a positive result is a
    // surplus.
    return *compte - theorique;
}

} // namespace zerya::models
