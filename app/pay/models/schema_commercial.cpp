/*
 * Converts a pay scheme between the maps of the document store and typed values, and words its
 * conditions for the screen. On reading, fromMap gives missing fields their defaults, sends
 * unknown codes to the first value of kTous and throws FormatError on a wrong type. On writing,
 * champs lists the fields under the keys that fromMap reads, with nested parts turned into plain
 * maps and enums into their codes. A field added to one of these structs therefore has to appear
 * in both methods, under the same key. The copyWith methods leave the original untouched and
 * change only what they are given.
 */
#include "pay/models/schema_commercial.h"

#include "base/values.h"
#include "common/models/record_reading.h"

#include <algorithm>
#include <limits>

namespace zerya::models {

namespace {

// Clamps instead of casting, because a stored number may exceed an int: 3000000000 becomes
// 2147483647, where a bare cast would typically wrap to -1294967296.
int schemaEntier(qint64 n)
{
    return int(std::clamp<qint64>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A missing or null key gives 0. A caller for which 0 has a meaning of its own must test for null
// first, as the reading of joursOuvres does.
int schemaEntierLu(const QVariantMap& data, const QString& cle)
{
    return schemaEntier(reading::truncatedNumber(data, cle).value_or(0));
}

double schemaReelLu(const QVariantMap& data, const QString& cle)
{
    return reading::number(data, cle).value_or(0);
}

QString schemaTexteLu(const QVariantMap& data, const QString& cle, const QString& defaut)
{
    return reading::text(data, cle).value_or(defaut);
}

bool schemaDrapeauLu(const QVariantMap& data, const QString& cle)
{
    // Only the boolean true: a text "true" or a 1 is no flag, and no fault.
    return reading::isTrue(data.value(cle));
}

// QVariantMap sorts by key, so the order in which the fields were inserted is lost: "visitesJour",
// first in ObjectifsCommercial::champs, comes out last.
QVariantMap schemaVersMap(const ChampsEcrits& champs)
{
    QVariantMap out;
    for (const QString& cle : champs.keys())
        out.insert(cle, champs.value(cle));
    return out;
}

} // namespace

namespace indicateur_commercial {

// These words are what the documents hold, and depuis compares against them. Changing one would
// make schemes already saved read as the first value of kTous.
QString code(IndicateurCommercial indicateur)
{
    switch (indicateur) {
    case IndicateurCommercial::visites:
        return QStringLiteral("visites");
    case IndicateurCommercial::demos:
        return QStringLiteral("demos");
    case IndicateurCommercial::ventes:
        return QStringLiteral("ventes");
    }
    // Reached only by a value outside the enum. As the switch has no default label, compilers can
    // warn when a new enumerator is not handled.
    return QStringLiteral("visites");
}

// Wording for the screen alone: depuis does not recognise it, so it must not be stored in place of
// the code.
QString libelle(IndicateurCommercial indicateur)
{
    switch (indicateur) {
    case IndicateurCommercial::visites:
        return QStringLiteral("Visites");
    case IndicateurCommercial::demos:
        return QStringLiteral("Démonstrations");
    case IndicateurCommercial::ventes:
        return QStringLiteral("Ventes");
    }
    return QStringLiteral("Visites");
}

// The match is exact and case-sensitive: "ventes" is found, while "Ventes", an unknown word or no
// text at all gives the first value of kTous. An enumerator left out of kTous could be written but
// not read back.
IndicateurCommercial depuis(const std::optional<QString>& texte)
{
    for (const IndicateurCommercial valeur : kTous) {
        if (texte && *texte == code(valeur))
            return valeur;
    }
    return kTous.front();
}

} // namespace indicateur_commercial

namespace condition_versement {

// Stored words, bound to depuis like those of the indicators. conditionEnClair also tests for
// "moitie", "integrale" and "prorata", so a change here has to be followed there.
QString code(ConditionVersement condition)
{
    switch (condition) {
    case ConditionVersement::aucune:
        return QStringLiteral("aucune");
    case ConditionVersement::moitie:
        return QStringLiteral("moitie");
    case ConditionVersement::integrale:
        return QStringLiteral("integrale");
    case ConditionVersement::prorata:
        return QStringLiteral("prorata");
    }
    return QStringLiteral("aucune");
}

QString libelle(ConditionVersement condition)
{
    switch (condition) {
    case ConditionVersement::aucune:
        return QStringLiteral("Sans condition");
    case ConditionVersement::moitie:
        return QStringLiteral("La moitié suffit");
    case ConditionVersement::integrale:
        return QStringLiteral("Tout ou rien");
    case ConditionVersement::prorata:
        return QStringLiteral("Au prorata");
    }
    return QStringLiteral("Sans condition");
}

// Explains each rule to the user and computes nothing. A value outside the enum gives an empty
// text here, where libelle falls back to the wording of aucune.
QString aide(ConditionVersement condition)
{
    switch (condition) {
    case ConditionVersement::aucune:
        return QStringLiteral("Versé quoi qu'il arrive. Le transport est un frais, pas une prime : l'agent a pris le "
                              "taxi même le jour où personne n'a ouvert.");
    case ConditionVersement::moitie:
        return QStringLiteral("La moitié de l'objectif donne droit à TOUT le montant. C'est un seuil de présence : on "
                              "vérifie que la journée a été travaillée, pas qu'elle a été bonne.");
    case ConditionVersement::integrale:
        return QStringLiteral(
            "L'objectif entier, ou zéro. Dur, et assumé : à employer quand l'objectif est bas et incontestable.");
    case ConditionVersement::prorata:
        return QStringLiteral("Le montant divisé par l'objectif, multiplié par le fait. Six visites sur treize valent "
                              "six treizièmes. La règle la plus juste, et la plus difficile à contester.");
    }
    return {};
}

// An unknown or absent condition is not an error: it gives the first value of kTous, so the order
// of that list decides the fallback.
ConditionVersement depuis(const std::optional<QString>& texte)
{
    for (const ConditionVersement valeur : kTous) {
        if (texte && *texte == code(valeur))
            return valeur;
    }
    return kTous.front();
}

} // namespace condition_versement

// Takes the code as a text, so it can word a condition without going through the enum. nom and
// deborde count only for "prorata": with "visites" and false it gives "au prorata des visites du
// jour, plafonné à l'objectif". "aucune", an empty text and any unknown code end in "sans
// condition".
QString conditionEnClair(const QString& code, const QString& nom, bool deborde)
{
    if (code == QStringLiteral("moitie"))
        return QStringLiteral("entier dès la moitié de l'objectif, rien en dessous");
    // The scheme stores the all-or-nothing condition as "integrale"; worded
    // under "total" alone it would print as no condition at all.
    if (code == QStringLiteral("total") || code == condition_versement::code(ConditionVersement::integrale))
        return QStringLiteral("entier seulement si l'objectif est atteint");
    if (code == QStringLiteral("prorata"))
        return QStringLiteral("au prorata des ") + nom +
               (deborde ? QStringLiteral(" du jour, dépassement compris") : QStringLiteral(" du jour, plafonné à l'objectif"));
    return QStringLiteral("sans condition");
}

// ---- ObjectifsCommercial ----

ObjectifsCommercial ObjectifsCommercial::fromMap(const QVariantMap& data)
{
    // Each target is read on its own: a missing one is 0 and is not derived from the others, such
    // as a yearly figure from the monthly one.
    ObjectifsCommercial o;
    o.visitesJour = schemaEntierLu(data, QStringLiteral("visitesJour"));
    o.demosJour = schemaEntierLu(data, QStringLiteral("demosJour"));
    o.ventesJour = schemaEntierLu(data, QStringLiteral("ventesJour"));
    o.demosSemaine = schemaEntierLu(data, QStringLiteral("demosSemaine"));
    o.ventesMois = schemaEntierLu(data, QStringLiteral("ventesMois"));
    o.ventesTrimestre = schemaEntierLu(data, QStringLiteral("ventesTrimestre"));
    o.ventesSemestre = schemaEntierLu(data, QStringLiteral("ventesSemestre"));
    o.ventesAnnee = schemaEntierLu(data, QStringLiteral("ventesAnnee"));
    return o;
}

// Targets at 0 are written too. In a merged write, a key left out would keep its old value, and a
// target could not be taken back to 0.
ChampsEcrits ObjectifsCommercial::champs() const
{
    ChampsEcrits c;
    c.insert(QStringLiteral("visitesJour"), visitesJour);
    c.insert(QStringLiteral("demosJour"), demosJour);
    c.insert(QStringLiteral("ventesJour"), ventesJour);
    c.insert(QStringLiteral("demosSemaine"), demosSemaine);
    c.insert(QStringLiteral("ventesMois"), ventesMois);
    c.insert(QStringLiteral("ventesTrimestre"), ventesTrimestre);
    c.insert(QStringLiteral("ventesSemestre"), ventesSemestre);
    c.insert(QStringLiteral("ventesAnnee"), ventesAnnee);
    return c;
}

QVariantMap ObjectifsCommercial::toMap() const
{
    return schemaVersMap(champs());
}

// Only an empty optional keeps the current value; a 0 is a value and replaces the target. The five
// other targets are carried over unchanged.
ObjectifsCommercial ObjectifsCommercial::copyWith(std::optional<int> nouveauTrimestre,
                                                  std::optional<int> nouveauSemestre,
                                                  std::optional<int> nouvelleAnnee) const
{
    ObjectifsCommercial copie = *this;
    if (nouveauTrimestre)
        copie.ventesTrimestre = *nouveauTrimestre;
    if (nouveauSemestre)
        copie.ventesSemestre = *nouveauSemestre;
    if (nouvelleAnnee)
        copie.ventesAnnee = *nouvelleAnnee;
    return copie;
}

// ---- ProduitCommissionne ----

ProduitCommissionne ProduitCommissionne::fromMap(const QVariantMap& data)
{
    // An entry without an id, a name or a commission is kept, with an empty text or 0 in its
    // place, and does not fail the read.
    ProduitCommissionne p;
    p.productId = schemaTexteLu(data, QStringLiteral("productId"), {});
    p.nom = schemaTexteLu(data, QStringLiteral("nom"), {});
    p.commission = schemaReelLu(data, QStringLiteral("commission"));
    return p;
}

ChampsEcrits ProduitCommissionne::champs() const
{
    ChampsEcrits c;
    c.insert(QStringLiteral("productId"), productId);
    c.insert(QStringLiteral("nom"), nom);
    c.insert(QStringLiteral("commission"), commission);
    return c;
}

// An empty text passed in replaces the old one; only an empty optional keeps it.
ProduitCommissionne ProduitCommissionne::copyWith(std::optional<QString> nouvelId, std::optional<QString> nouveauNom,
                                                  std::optional<double> nouvelleCommission) const
{
    ProduitCommissionne copie = *this;
    if (nouvelId)
        copie.productId = std::move(*nouvelId);
    if (nouveauNom)
        copie.nom = std::move(*nouveauNom);
    if (nouvelleCommission)
        copie.commission = *nouvelleCommission;
    return copie;
}

// ---- SchemaCommercial ----

QList<int> SchemaCommercial::semaineOuvree()
{
    // Gives 0, 1, 2, 3, 4: days are numbered from 0, and 5 and 6 are left out.
    QList<int> jours;
    for (int jour = 0; jour < 5; ++jour)
        jours.append(jour);
    return jours;
}

SchemaCommercial SchemaCommercial::fromMap(const QVariantMap& data)
{
    const SchemaCommercial defauts;
    SchemaCommercial s;
    s.salaireFixe = schemaReelLu(data, QStringLiteral("salaireFixe"));
    s.salaireDevise = schemaTexteLu(data, QStringLiteral("salaireDevise"), defauts.salaireDevise);
    // Two outcomes for a bad value: an unknown word falls back through depuis, while a value that
    // is not a text throws in reading::text.
    s.fixeCondition = condition_versement::depuis(reading::text(data, QStringLiteral("fixeCondition")));
    s.transportJour = schemaReelLu(data, QStringLiteral("transportJour"));
    s.transportDevise = schemaTexteLu(data, QStringLiteral("transportDevise"), defauts.transportDevise);
    s.transportBase = indicateur_commercial::depuis(reading::text(data, QStringLiteral("transportBase")));
    s.transportCondition = condition_versement::depuis(reading::text(data, QStringLiteral("transportCondition")));
    s.transportDeborde = schemaDrapeauLu(data, QStringLiteral("transportDeborde"));
    s.fixeDeborde = schemaDrapeauLu(data, QStringLiteral("fixeDeborde"));
    s.joursPropres = schemaDrapeauLu(data, QStringLiteral("joursPropres"));

    const QString cleJours = QStringLiteral("joursOuvres");
    // A missing or null list keeps the struct's default days, while an empty list means no working
    // day at all. Without the clear, stored days would be added behind the default ones.
    if (!reading::isNull(data.value(cleJours))) {
        s.joursOuvres.clear();
        for (const QVariant& jour : reading::list(data, cleJours)) {
            // Wraps the day in a map of one key so that schemaEntierLu can read it, with its type
            // check and its clamping, and errors name "joursOuvres".
            const QVariantMap un{{cleJours, jour}};
            // Must come before the read, which would turn a null into 0 and so add day 0 to the
            // week.
            if (reading::isNull(jour))
                throw FormatError(cleJours, QStringLiteral("une liste de nombres"));
            s.joursOuvres.append(schemaEntierLu(un, cleJours));
        }
    }

    const QString cleProduits = QStringLiteral("produits");
    for (const QVariant& produit : reading::list(data, cleProduits)) {
        if (!reading::isMap(produit))
            throw FormatError(cleProduits, QStringLiteral("une liste de tables"));
        s.produits.append(ProduitCommissionne::fromMap(values::asMap(produit)));
    }

    s.commissionDevise = schemaTexteLu(data, QStringLiteral("commissionDevise"), defauts.commissionDevise);
    // Without "objectifs", an empty map is read and all the targets are 0.
    s.objectifs = ObjectifsCommercial::fromMap(reading::map(data, QStringLiteral("objectifs")).value_or(QVariantMap()));
    return s;
}

ChampsEcrits SchemaCommercial::champs() const
{
    QVariantList jours;
    for (const int jour : joursOuvres)
        jours.append(jour);
    QVariantList lignes;
    // Nested values have to be plain variants, so each product's fields are turned into a
    // QVariantMap before they join the list.
    for (const ProduitCommissionne& produit : produits)
        lignes.append(schemaVersMap(produit.champs()));

    ChampsEcrits c;
    c.insert(QStringLiteral("salaireFixe"), salaireFixe);
    c.insert(QStringLiteral("salaireDevise"), salaireDevise);
    c.insert(QStringLiteral("fixeCondition"), condition_versement::code(fixeCondition));
    c.insert(QStringLiteral("transportJour"), transportJour);
    c.insert(QStringLiteral("transportDevise"), transportDevise);
    c.insert(QStringLiteral("transportBase"), indicateur_commercial::code(transportBase));
    c.insert(QStringLiteral("transportCondition"), condition_versement::code(transportCondition));
    c.insert(QStringLiteral("transportDeborde"), transportDeborde);
    c.insert(QStringLiteral("fixeDeborde"), fixeDeborde);
    c.insert(QStringLiteral("joursPropres"), joursPropres);
    // Written even when empty: fromMap then reads back no working day, where an absent key would
    // bring the default days back.
    c.insert(QStringLiteral("joursOuvres"), jours);
    c.insert(QStringLiteral("produits"), lignes);
    c.insert(QStringLiteral("commissionDevise"), commissionDevise);
    c.insert(QStringLiteral("objectifs"), objectifs.toMap());
    return c;
}

QVariantMap SchemaCommercial::toMap() const
{
    return schemaVersMap(champs());
}

// An empty optional keeps a field; false, 0 or an empty list replaces it, so an empty product list
// removes all the products. The commission's currency has no parameter and is carried over as it
// stands.
SchemaCommercial SchemaCommercial::copyWith(
    std::optional<double> nouveauSalaire, std::optional<QString> nouvelleDeviseSalaire,
    std::optional<ConditionVersement> nouvelleConditionFixe, std::optional<double> nouveauTransport,
    std::optional<QString> nouvelleDeviseTransport, std::optional<IndicateurCommercial> nouvelleBase,
    std::optional<ConditionVersement> nouvelleConditionTransport, std::optional<bool> nouveauDebordeTransport,
    std::optional<bool> nouveauDebordeFixe, std::optional<bool> nouveauxJoursPropres,
    std::optional<QList<int>> nouveauxJours, std::optional<QList<ProduitCommissionne>> nouveauxProduits,
    std::optional<ObjectifsCommercial> nouveauxObjectifs) const
{
    SchemaCommercial copie = *this;
    if (nouveauSalaire)
        copie.salaireFixe = *nouveauSalaire;
    if (nouvelleDeviseSalaire)
        copie.salaireDevise = std::move(*nouvelleDeviseSalaire);
    if (nouvelleConditionFixe)
        copie.fixeCondition = *nouvelleConditionFixe;
    if (nouveauTransport)
        copie.transportJour = *nouveauTransport;
    if (nouvelleDeviseTransport)
        copie.transportDevise = std::move(*nouvelleDeviseTransport);
    if (nouvelleBase)
        copie.transportBase = *nouvelleBase;
    if (nouvelleConditionTransport)
        copie.transportCondition = *nouvelleConditionTransport;
    if (nouveauDebordeTransport)
        copie.transportDeborde = *nouveauDebordeTransport;
    if (nouveauDebordeFixe)
        copie.fixeDeborde = *nouveauDebordeFixe;
    if (nouveauxJoursPropres)
        copie.joursPropres = *nouveauxJoursPropres;
    if (nouveauxJours)
        copie.joursOuvres = std::move(*nouveauxJours);
    if (nouveauxProduits)
        copie.produits = std::move(*nouveauxProduits);
    if (nouveauxObjectifs)
        copie.objectifs = *nouveauxObjectifs;
    return copie;
}

} // namespace zerya::models
