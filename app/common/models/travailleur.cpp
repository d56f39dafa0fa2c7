/*
 * Carries a worker and the pay items assigned to them between a stored map and typed fields, and
 * derives the name and initials to show. fromMap and toMap use the same keys and must change
 * together, or a field is lost on a round trip; the identifier travels outside the map. Pay items
 * are a nested map keyed by identifier in storage and a list of pairs in memory, converted by
 * AffectationRubrique. initiales works from titre, so both follow the same fallbacks.
 */
#include "common/models/travailleur.h"

#include "base/values.h"
#include "common/models/record_reading.h"

#include <QRegularExpression>

namespace zerya::models {

namespace {

// True unless the stored value is exactly the boolean false.
bool travailleurSaufFaux(const QVariantMap& data, const QString& key)
{
    // A missing or null value, the number 0 and the text "false" all give true, so a record
    // lacking the key keeps the switch on.
    const QVariant v = data.value(key);
    return !(v.typeId() == QMetaType::Bool && !v.toBool());
}

} // namespace

AffectationRubrique AffectationRubrique::fromMap(const QVariantMap& data)
{
    AffectationRubrique a;
    a.mode = values::text(data, QStringLiteral("mode"), QStringLiteral("pct"));
    a.valeur = values::number(data, QStringLiteral("valeur"));
    a.devise = values::text(data, QStringLiteral("devise"));
    return a;
}

QVariantMap AffectationRubrique::toMap() const
{
    return {
        {QStringLiteral("mode"), mode},
        {QStringLiteral("valeur"), valeur},
        {QStringLiteral("devise"), devise},
    };
}

AffectationRubrique AffectationRubrique::copyWith(QString nouvelleDevise) const
{
    AffectationRubrique copie = *this;
    copie.devise = std::move(nouvelleDevise);
    return copie;
}

Travailleur Travailleur::fromMap(const QString& id, const QVariantMap& data)
{
    Travailleur t;
    t.id = id;
    t.nom = values::text(data, QStringLiteral("nom"));
    t.telephone = values::text(data, QStringLiteral("telephone"));
    t.email = values::text(data, QStringLiteral("email"));
    t.posteId = values::text(data, QStringLiteral("posteId"));
    t.posteNom = values::text(data, QStringLiteral("posteNom"));
    t.ville = values::text(data, QStringLiteral("ville"));
    t.actif = travailleurSaufFaux(data, QStringLiteral("actif"));
    t.recevoirExtraits = travailleurSaufFaux(data, QStringLiteral("recevoirExtraits"));
    t.signatureUrl = values::text(data, QStringLiteral("signatureUrl"));
    t.note = values::text(data, QStringLiteral("note"));
    t.salaire = values::number(data, QStringLiteral("salaire"));
    t.devise = values::text(data, QStringLiteral("devise"), QStringLiteral("USD"));
    t.uid = values::text(data, QStringLiteral("uid"));
    t.telephone2 = values::text(data, QStringLiteral("telephone2"));
    t.signatureContrat = reading::isTrue(data.value(QStringLiteral("signatureContrat")));
    t.suiviPresence = reading::isTrue(data.value(QStringLiteral("suiviPresence")));
    t.presenceDepuis = values::text(data, QStringLiteral("presenceDepuis"));
    const QVariantMap rubriques = values::map(data, QStringLiteral("rubriques"));
    // A QVariantMap is walked in ascending key order, so the list comes out sorted by identifier:
    // items inserted as "b" then "a" are read as "a", "b". Equality of two workers compares this
    // list in order.
    for (auto it = rubriques.cbegin(); it != rubriques.cend(); ++it)
        t.rubriques.append({it.key(), AffectationRubrique::fromMap(values::asMap(it.value()))});
    return t;
}

QVariantMap Travailleur::toMap() const
{
    QVariantMap parRubrique;
    // insert replaces an earlier entry, so if an identifier stands twice in the list, the last one
    // is stored.
    for (const auto& [rubriqueId, affectation] : rubriques)
        parRubrique.insert(rubriqueId, affectation.toMap());
    return {
        {QStringLiteral("nom"), nom},
        {QStringLiteral("telephone"), telephone},
        {QStringLiteral("email"), email},
        {QStringLiteral("posteId"), posteId},
        {QStringLiteral("posteNom"), posteNom},
        {QStringLiteral("ville"), ville},
        {QStringLiteral("actif"), actif},
        {QStringLiteral("recevoirExtraits"), recevoirExtraits},
        {QStringLiteral("signatureUrl"), signatureUrl},
        {QStringLiteral("note"), note},
        {QStringLiteral("salaire"), double(salaire)},
        {QStringLiteral("devise"), devise},
        {QStringLiteral("uid"), uid},
        {QStringLiteral("telephone2"), telephone2},
        {QStringLiteral("signatureContrat"), signatureContrat},
        {QStringLiteral("suiviPresence"), suiviPresence},
        {QStringLiteral("presenceDepuis"), presenceDepuis},
        {QStringLiteral("rubriques"), parRubrique},
    };
}

QString Travailleur::titre() const
{
    // A name of spaces alone counts as none. The telephone below is returned as it is, untrimmed.
    const QString nomRogne = nom.trimmed();
    if (!nomRogne.isEmpty())
        return nomRogne;
    if (!telephone.isEmpty())
        return telephone;
    return QStringLiteral("Sans nom");
}

QString Travailleur::initiales() const
{
    // The Unicode option lets the pattern match a non-breaking space too, so it separates words
    // like an ordinary one.
    static const QRegularExpression blancs(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QStringList mots = titre().trimmed().split(blancs, Qt::SkipEmptyParts);
    // titre never gives an empty text, but a telephone made of spaces leaves no words here.
    if (mots.isEmpty())
        return QStringLiteral("?");
    QString out;
    for (qsizetype i = 0; i < mots.size() && i < 2; ++i) {
        const QString& mot = mots.at(i);
        // A whole code point: an emoji or a letter outside the basic plane is two halves.
        const qsizetype longueur = mot.size() > 1 && mot.at(0).isHighSurrogate() && mot.at(1).isLowSurrogate() ? 2 : 1;
        out += mot.left(longueur);
    }
    // "Marie Claire Dupont" gives "MC", and a worker with neither name nor number gets "SN" from
    // "Sans nom". Upper-casing comes last and can lengthen the text: "ß" becomes "SS".
    return out.toUpper();
}

} // namespace zerya::models
