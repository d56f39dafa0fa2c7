/*
 * Reads subscription records from loosely typed maps, writes them back, and works out where a
 * subscriber stands. Reading is tolerant: a missing or wrongly typed text, number or date gives
 * way to a default. The calendar functions all reduce a date to the first day of its period, and
 * etatAbonne combines them with the plan and the totals to get the balance, the due date and the
 * status. phraseEcheance and couleurStatut then put that result into words and colour. Enum values
 * are stored as text keys, so each key and its reader must change together.
 */
#include "common/models/abonnement.h"

#include "base/clock.h"
#include "base/values.h"
#include "common/models/date_texte.h"
#include "common/models/montant_texte.h"
#include "common/models/palette.h"
#include "common/models/record_reading.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace zerya::models {

namespace {

// Stored numbers only; anything else is the default.
std::optional<double> aboNombreStocke(const QVariantMap& m, const QString& key)
{
    const QVariant v = m.value(key);
    // A number stored as text, such as "12", is not converted; it counts as absent.
    if (!values::isNumberType(v.typeId()))
        return std::nullopt;
    const double d = v.toDouble();
    // NaN and infinity count as absent too; a single one would otherwise spoil every total it
    // enters.
    return std::isfinite(d) ? std::optional(d) : std::nullopt;
}

double aboNombre(const QVariantMap& m, const QString& key, double defaut = 0)
{
    return aboNombreStocke(m, key).value_or(defaut);
}

// An empty result means "no usable number", which callers keep apart from a stored 0.
std::optional<int> aboEntier(const QVariantMap& m, const QString& key)
{
    const auto d = aboNombreStocke(m, key);
    if (!d)
        return std::nullopt;
    // Drops the fraction towards zero, so 7.9 gives 7 and -7.9 gives -7. The clamp comes before
    // the cast because converting a double outside the range of int is undefined; one billion fits
    // in 32 bits.
    return int(std::clamp<double>(std::trunc(*d), -1e9, 1e9));
}

// The default replaces a missing value or one of another type. A stored empty string is kept as it
// is.
QString aboTexte(const QVariantMap& m, const QString& key, const QString& defaut = {})
{
    const QVariant v = m.value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : defaut;
}

// A stored empty currency stays empty here; deviseCompte checks for that case on the plan.
QString aboDevise(const QVariantMap& m, const QString& key)
{
    return aboTexte(m, key, QStringLiteral("USD"));
}

// Inactive needs a stored boolean false. A missing field, a null or a value of another type, even
// the number 0, reads as active.
bool aboActif(const QVariantMap& m)
{
    const QVariant v = m.value(QStringLiteral("actif"));
    return !(v.typeId() == QMetaType::Bool && !v.toBool());
}

// A record without a readable date gets the moment of reading, so two reads of it can give
// different dates.
QDateTime aboDateOuMaintenant(const QVariantMap& m, const QString& key)
{
    return dateAbo(m.value(key)).value_or(zerya::now().toLocalTime());
}

// Converts to local time first, because an instant late in the evening in UTC may already be the
// next day here.
QDate aboJour(const QDateTime& at)
{
    return at.toLocalTime().date();
}

QString aboDeuxChiffres(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

// Keys are the inverse of statutDepuis and are kept apart from the labels, so that a label can be
// reworded freely.
QString cle(StatutAbo s)
{
    switch (s) {
    case StatutAbo::aJour: return QStringLiteral("aJour");
    case StatutAbo::bientot: return QStringLiteral("bientot");
    case StatutAbo::expire: return QStringLiteral("expire");
    }
    return {};
}

QString libelle(StatutAbo s)
{
    switch (s) {
    case StatutAbo::aJour: return QStringLiteral("À jour");
    case StatutAbo::bientot: return QStringLiteral("Expire bientôt");
    case StatutAbo::expire: return QStringLiteral("Expiré");
    }
    return {};
}

// Searches kStatutsAbo by key, so a status missing from that list cannot be read back. An unknown
// key gives aJour.
StatutAbo statutDepuis(const QString& key)
{
    for (StatutAbo s : kStatutsAbo) {
        if (cle(s) == key)
            return s;
    }
    return StatutAbo::aJour;
}

// FormuleAbo::toMap stores this key. A value other than prestation is written as "fixe", in line
// with modeDepuis.
QString cle(ModeAbo m)
{
    return m == ModeAbo::prestation ? QStringLiteral("prestation") : QStringLiteral("fixe");
}

QString libelle(ModeAbo m)
{
    return m == ModeAbo::prestation ? QStringLiteral("Selon les prestations") : QStringLiteral("Montant fixe");
}

// An empty or unknown key means a fixed amount, so a plan stored without a mode is a fixed one.
ModeAbo modeDepuis(const QString& key)
{
    return key == QLatin1String("prestation") ? ModeAbo::prestation : ModeAbo::fixe;
}

// FormuleAbo::toMap stores this key and periodiciteDepuis reads it back; a changed spelling would
// turn plans already stored into monthly ones.
QString cle(Periodicite p)
{
    switch (p) {
    case Periodicite::jour: return QStringLiteral("jour");
    case Periodicite::semaine: return QStringLiteral("semaine");
    case Periodicite::mois: return QStringLiteral("mois");
    case Periodicite::trimestre: return QStringLiteral("trimestre");
    }
    return {};
}

QString libelle(Periodicite p)
{
    switch (p) {
    case Periodicite::jour: return QStringLiteral("Journalier");
    case Periodicite::semaine: return QStringLiteral("Hebdomadaire");
    case Periodicite::mois: return QStringLiteral("Mensuel");
    case Periodicite::trimestre: return QStringLiteral("Trimestriel");
    }
    return {};
}

// Follows an amount or a verb in FormuleAbo::resume, hence a different wording from libelle.
QString phrase(Periodicite p)
{
    switch (p) {
    case Periodicite::jour: return QStringLiteral("par jour");
    case Periodicite::semaine: return QStringLiteral("par semaine");
    case Periodicite::mois: return QStringLiteral("par mois");
    case Periodicite::trimestre: return QStringLiteral("par trimestre");
    }
    return {};
}

// Monthly is the fallback for unknown keys, the same period etatAbonne uses when there is no plan.
Periodicite periodiciteDepuis(const QString& key)
{
    for (Periodicite p : kPeriodicites) {
        if (cle(p) == key)
            return p;
    }
    return Periodicite::mois;
}

// Accepts several stored forms: a QDateTime, a whole number of milliseconds since the epoch, or
// whatever reading::cloudTimestamp recognises. An empty result lets each caller choose its own
// default.
std::optional<QDateTime> dateAbo(const QVariant& v)
{
    if (reading::isNull(v))
        return std::nullopt;
    // A QDateTime keeps its own time zone, unlike the milliseconds below, which become local time;
    // day computations go through aboJour, which converts. An invalid one counts as no date.
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime d = v.toDateTime();
        return d.isValid() ? std::optional(d) : std::nullopt;
    }
    if (values::isIntegerType(v.typeId()))
        return QDateTime::fromMSecsSinceEpoch(v.toLongLong()).toLocalTime();
    return reading::cloudTimestamp(v);
}

// ---------------------------------------------------------------------------
// Period calendar

QDate debutPeriode(const QDate& date, Periodicite p)
{
    switch (p) {
    case Periodicite::jour: return date;
    // Weeks start on Monday. dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Sunday goes
    // back six days and a Monday stays put.
    case Periodicite::semaine: return date.addDays(1 - date.dayOfWeek());
    case Periodicite::mois: return QDate(date.year(), date.month(), 1);
    // The integer division groups months by three: August gives (7 / 3) * 3 + 1 = 7, hence 1 July.
    case Periodicite::trimestre: return QDate(date.year(), ((date.month() - 1) / 3) * 3 + 1, 1);
    }
    return date;
}

// Moves to the start of the period before counting, so the result is itself a period start and
// month lengths play no part: 31 January plus one month is 1 February. With n = 0 it gives the
// start of the current period.
QDate avancerPeriodes(const QDate& date, Periodicite p, int n)
{
    const QDate s = debutPeriode(date, p);
    switch (p) {
    case Periodicite::jour: return s.addDays(n);
    // The long long factor keeps the product from overflowing an int.
    case Periodicite::semaine: return s.addDays(7LL * n);
    case Periodicite::mois: return s.addMonths(n);
    case Periodicite::trimestre: return s.addMonths(3 * n);
    }
    return s;
}

QDate periodeSuivante(const QDate& date, Periodicite p)
{
    return avancerPeriodes(date, p, 1);
}

// Counts the periods touched from debut to date, both ends included, so a period counts in full
// from its first day. Monthly, from 20 January to 3 March gives 3. A date in a period before the
// first gives 0.
int nbPeriodes(const QDate& debut, const QDate& date, Periodicite p)
{
    const QDate s = debutPeriode(debut, p);
    const QDate e = debutPeriode(date, p);
    if (e < s)
        return 0;
    // Works across years: from November to the next February it is 12 * 1 + (2 - 11) = 3.
    const int mois = 12 * (e.year() - s.year()) + (e.month() - s.month());
    switch (p) {
    case Periodicite::jour: return int(s.daysTo(e)) + 1;
    // Both dates are Mondays by now, so the division leaves no remainder.
    case Periodicite::semaine: return int(s.daysTo(e) / 7) + 1;
    case Periodicite::mois: return mois + 1;
    // Quarter starts lie a multiple of three months apart: from 1 January to 1 July, 6 / 3 + 1 =
    // 3.
    case Periodicite::trimestre: return mois / 3 + 1;
    }
    return 0;
}

// Built from the start of the period, so all its days share one key. The forms are "2025-03-07",
// "2025-S01", "2025-03" and "2025-T1"; the padding with zeros makes keys of the same kind sort in
// date order as text.
QString clePeriode(const QDate& date, Periodicite p)
{
    const QDate s = debutPeriode(date, p);
    const QString annee = QStringLiteral("%1").arg(s.year(), 4, 10, QLatin1Char('0'));
    switch (p) {
    case Periodicite::jour:
        return annee + QLatin1Char('-') + aboDeuxChiffres(s.month()) + QLatin1Char('-') + aboDeuxChiffres(s.day());
    case Periodicite::semaine: {
        // The week belongs to the year of its Thursday (ISO 8601), so a week
        // that straddles the new year has one key, not two.
        int anneeIso = 0;
        // The ISO year can differ from that of the Monday: the week of 30 December 2024 is week 1
        // of 2025, so its key is "2025-S01". That is why annee is not used here.
        const int semaine = s.weekNumber(&anneeIso);
        return QStringLiteral("%1-S%2").arg(anneeIso, 4, 10, QLatin1Char('0')).arg(aboDeuxChiffres(semaine));
    }
    case Periodicite::mois: return annee + QLatin1Char('-') + aboDeuxChiffres(s.month());
    case Periodicite::trimestre: return annee + QStringLiteral("-T") + QString::number((s.month() - 1) / 3 + 1);
    }
    return {};
}

// ---------------------------------------------------------------------------
// Abonne

Abonne Abonne::fromMap(const QString& id, const QVariantMap& m)
{
    // The id comes from the caller, not from the map, and toMap does not write it either.
    Abonne a;
    a.id = id;
    a.nom = aboTexte(m, QStringLiteral("nom"));
    a.telephone = aboTexte(m, QStringLiteral("telephone"));
    a.email = aboTexte(m, QStringLiteral("email"));
    a.formuleId = aboTexte(m, QStringLiteral("formuleId"));
    a.ville = aboTexte(m, QStringLiteral("ville"));
    a.note = aboTexte(m, QStringLiteral("note"));
    // Without a readable start the subscription begins today at midnight, not at the current time.
    a.debut = dateAbo(m.value(QStringLiteral("debut")))
                  .value_or(zerya::now().toLocalTime().date().startOfDay());
    a.actif = aboActif(m);
    // The two totals and the last payment date are read here but absent from toMap.
    a.totalPresta = aboNombre(m, QStringLiteral("totalPresta"));
    a.totalPaye = aboNombre(m, QStringLiteral("totalPaye"));
    a.devise = aboDevise(m, QStringLiteral("devise"));
    a.dernierPaiementAt = dateAbo(m.value(QStringLiteral("dernierPaiementAt")));
    a.reportInitial = aboNombre(m, QStringLiteral("reportInitial"));
    return a;
}

// Saving this map does not carry totalPresta, totalPaye or dernierPaiementAt, so values held in
// memory, possibly out of date, are not written with the other fields.
QVariantMap Abonne::toMap() const
{
    return {
        {QStringLiteral("nom"), nom},
        {QStringLiteral("telephone"), telephone},
        {QStringLiteral("email"), email},
        {QStringLiteral("formuleId"), formuleId},
        {QStringLiteral("ville"), ville},
        {QStringLiteral("note"), note},
        {QStringLiteral("debut"), debut},
        {QStringLiteral("actif"), actif},
        {QStringLiteral("devise"), devise},
        {QStringLiteral("reportInitial"), reportInitial},
    };
}

// Starts from a full copy, so the id, the totals and the last payment date are kept. An unset
// change keeps the old value, while an empty string is a real change and clears the field.
Abonne Abonne::copyWith(const Changes& c) const
{
    Abonne a = *this;
    a.actif = c.actif.value_or(actif);
    a.debut = c.debut.value_or(debut);
    a.devise = c.devise.value_or(devise);
    a.email = c.email.value_or(email);
    a.formuleId = c.formuleId.value_or(formuleId);
    a.nom = c.nom.value_or(nom);
    a.note = c.note.value_or(note);
    a.reportInitial = c.reportInitial.value_or(reportInitial);
    a.telephone = c.telephone.value_or(telephone);
    a.ville = c.ville.value_or(ville);
    return a;
}

// Falls back from name to telephone to a fixed text, skipping blank values, so the title is not
// blank. The name comes back trimmed, the telephone as stored.
QString Abonne::titre() const
{
    const QString n = nom.trimmed();
    if (!n.isEmpty())
        return n;
    if (!telephone.trimmed().isEmpty())
        return telephone;
    return QStringLiteral("Sans nom");
}

// Takes the first character of the first two words of titre(), so a record without name or
// telephone gives "SN", from "Sans nom".
QString Abonne::initiales() const
{
    static const QRegularExpression blancs(QStringLiteral("\\s+"));
    const QStringList morceaux = titre().trimmed().split(blancs, Qt::SkipEmptyParts);
    if (morceaux.isEmpty())
        return QStringLiteral("?");
    QString out;
    for (qsizetype i = 0; i < std::min<qsizetype>(2, morceaux.size()); ++i) {
        const QString& m = morceaux.at(i);
        // A character outside the basic plane, such as an emoji, takes two UTF-16 units; taking
        // one would leave half a character.
        const int longueur = (m.size() > 1 && m.at(0).isHighSurrogate() && m.at(1).isLowSurrogate()) ? 2 : 1;
        out += m.left(longueur);
    }
    return out.toUpper();
}

// ---------------------------------------------------------------------------
// FormuleAbo

FormuleAbo FormuleAbo::fromMap(const QString& id, const QVariantMap& m)
{
    FormuleAbo f;
    f.id = id;
    f.nom = aboTexte(m, QStringLiteral("nom"));
    f.description = aboTexte(m, QStringLiteral("description"));
    // A missing key arrives as an empty text, and modeDepuis and periodiciteDepuis then choose a
    // fixed monthly plan.
    f.mode = modeDepuis(aboTexte(m, QStringLiteral("mode")));
    f.periodicite = periodiciteDepuis(aboTexte(m, QStringLiteral("periodicite")));
    f.montantFixe = aboNombre(m, QStringLiteral("montantFixe"));
    f.devise = aboDevise(m, QStringLiteral("devise"));
    for (const QVariant& v : values::list(m, QStringLiteral("services")))
        f.services << values::asText(v);
    // Stays empty when absent, which makes etatAbonne use the general threshold. A stored 0 is a
    // threshold of its own.
    f.seuilAlerte = aboEntier(m, QStringLiteral("seuilAlerte"));
    f.actif = aboActif(m);
    return f;
}

QVariantMap FormuleAbo::toMap() const
{
    QVariantMap m{
        {QStringLiteral("nom"), nom},
        {QStringLiteral("description"), description},
        {QStringLiteral("mode"), cle(mode)},
        {QStringLiteral("periodicite"), cle(periodicite)},
        {QStringLiteral("montantFixe"), montantFixe},
        {QStringLiteral("devise"), devise},
        {QStringLiteral("services"), values::asVariantList(services)},
        {QStringLiteral("actif"), actif},
    };
    // The key is left out when there is no threshold, so that reading the map back gives an empty
    // one again.
    if (seuilAlerte)
        m.insert(QStringLiteral("seuilAlerte"), *seuilAlerte);
    return m;
}

FormuleAbo FormuleAbo::copyWith(const Changes& c) const
{
    FormuleAbo f = *this;
    f.nom = c.nom.value_or(nom);
    f.description = c.description.value_or(description);
    f.devise = c.devise.value_or(devise);
    f.mode = c.mode.value_or(mode);
    f.periodicite = c.periodicite.value_or(periodicite);
    f.montantFixe = c.montantFixe.value_or(montantFixe);
    f.services = c.services.value_or(services);
    f.actif = c.actif.value_or(actif);
    // An empty seuilAlerte in the changes means "leave as is", so removing the threshold needs its
    // own flag. The flag wins when both are given.
    if (c.effacerSeuil)
        f.seuilAlerte.reset();
    else if (c.seuilAlerte)
        f.seuilAlerte = c.seuilAlerte;
    return f;
}

// In prestation mode the fixed amount plays no part in what is due, so no figure is shown.
QString FormuleAbo::resume() const
{
    if (mode == ModeAbo::prestation)
        return QStringLiteral("Selon les prestations, facturé ") + phrase(periodicite);
    return montantAbo(devise, montantFixe) + QLatin1Char(' ') + phrase(periodicite);
}

// ---------------------------------------------------------------------------
// ServiceAbo

ServiceAbo ServiceAbo::fromMap(const QString& id, const QVariantMap& m)
{
    ServiceAbo s;
    s.id = id;
    s.nom = aboTexte(m, QStringLiteral("nom"));
    s.description = aboTexte(m, QStringLiteral("description"));
    s.prixUnitaire = aboNombre(m, QStringLiteral("prixUnitaire"));
    s.devise = aboDevise(m, QStringLiteral("devise"));
    s.unite = aboTexte(m, QStringLiteral("unite"));
    s.actif = aboActif(m);
    s.catalogId = aboTexte(m, QStringLiteral("catalogId"));
    return s;
}

QVariantMap ServiceAbo::toMap() const
{
    return {
        {QStringLiteral("nom"), nom},           {QStringLiteral("description"), description},
        {QStringLiteral("prixUnitaire"), prixUnitaire}, {QStringLiteral("devise"), devise},
        {QStringLiteral("unite"), unite},       {QStringLiteral("actif"), actif},
        {QStringLiteral("catalogId"), catalogId},
    };
}

// The description, the catalogue id and the record id come over unchanged with the copy.
ServiceAbo ServiceAbo::copyWith(const Changes& c) const
{
    ServiceAbo s = *this;
    s.actif = c.actif.value_or(actif);
    s.devise = c.devise.value_or(devise);
    s.nom = c.nom.value_or(nom);
    s.prixUnitaire = c.prixUnitaire.value_or(prixUnitaire);
    s.unite = c.unite.value_or(unite);
    return s;
}

// ---------------------------------------------------------------------------
// Prestation, PaiementAbo

Prestation Prestation::fromMap(const QString& id, const QVariantMap& m)
{
    Prestation p;
    p.id = id;
    p.abonneId = aboTexte(m, QStringLiteral("abonneId"));
    p.abonneNom = aboTexte(m, QStringLiteral("abonneNom"));
    p.serviceId = aboTexte(m, QStringLiteral("serviceId"));
    p.nom = aboTexte(m, QStringLiteral("nom"));
    // A missing quantity counts as one; a stored 0 stays 0.
    p.qte = aboNombre(m, QStringLiteral("qte"), 1);
    p.prixUnitaire = aboNombre(m, QStringLiteral("prixUnitaire"));
    p.devise = aboDevise(m, QStringLiteral("devise"));
    p.at = aboDateOuMaintenant(m, QStringLiteral("at"));
    p.periodeCle = aboTexte(m, QStringLiteral("periodeCle"));
    p.agentId = aboTexte(m, QStringLiteral("agentId"));
    p.agentNom = aboTexte(m, QStringLiteral("agentNom"));
    p.ville = aboTexte(m, QStringLiteral("ville"));
    p.note = aboTexte(m, QStringLiteral("note"));
    return p;
}

// The amount is written as the result of montant(), but fromMap does not read it back: on an
// object it comes from the method each time.
QVariantMap Prestation::toMap() const
{
    return {
        {QStringLiteral("abonneId"), abonneId},   {QStringLiteral("abonneNom"), abonneNom},
        {QStringLiteral("serviceId"), serviceId}, {QStringLiteral("nom"), nom},
        {QStringLiteral("qte"), qte},             {QStringLiteral("prixUnitaire"), prixUnitaire},
        {QStringLiteral("devise"), devise},       {QStringLiteral("at"), at},
        {QStringLiteral("periodeCle"), periodeCle}, {QStringLiteral("agentId"), agentId},
        {QStringLiteral("agentNom"), agentNom},   {QStringLiteral("ville"), ville},
        {QStringLiteral("note"), note},           {QStringLiteral("montant"), montant()},
    };
}

PaiementAbo PaiementAbo::fromMap(const QString& id, const QVariantMap& m)
{
    PaiementAbo p;
    p.id = id;
    p.abonneId = aboTexte(m, QStringLiteral("abonneId"));
    p.abonneNom = aboTexte(m, QStringLiteral("abonneNom"));
    p.montant = aboNombre(m, QStringLiteral("montant"));
    p.devise = aboDevise(m, QStringLiteral("devise"));
    p.at = aboDateOuMaintenant(m, QStringLiteral("at"));
    // Plain text here, not the ModeAbo of a plan; an unknown value is kept as stored.
    p.mode = aboTexte(m, QStringLiteral("mode"));
    p.reference = aboTexte(m, QStringLiteral("reference"));
    p.agentId = aboTexte(m, QStringLiteral("agentId"));
    p.agentNom = aboTexte(m, QStringLiteral("agentNom"));
    p.ville = aboTexte(m, QStringLiteral("ville"));
    p.periodeCle = aboTexte(m, QStringLiteral("periodeCle"));
    return p;
}

QVariantMap PaiementAbo::toMap() const
{
    return {
        {QStringLiteral("abonneId"), abonneId}, {QStringLiteral("abonneNom"), abonneNom},
        {QStringLiteral("montant"), montant},   {QStringLiteral("devise"), devise},
        {QStringLiteral("at"), at},             {QStringLiteral("mode"), mode},
        {QStringLiteral("reference"), reference}, {QStringLiteral("agentId"), agentId},
        {QStringLiteral("agentNom"), agentNom}, {QStringLiteral("ville"), ville},
        {QStringLiteral("periodeCle"), periodeCle},
    };
}

// ---------------------------------------------------------------------------
// ReglagesAbo

ReglagesAbo ReglagesAbo::fromMap(const QVariantMap& m)
{
    ReglagesAbo r;
    // The default applies when no usable number is stored; a stored 0 is kept.
    r.seuilAlerte = aboEntier(m, QStringLiteral("seuilAlerte")).value_or(kSeuilParDefaut);
    r.rappelTemplate = aboTexte(m, QStringLiteral("rappelTemplate"));
    // Language codes fall back to French when missing, whereas a missing template name stays
    // empty.
    r.rappelTemplateLang = aboTexte(m, QStringLiteral("rappelTemplateLang"), QStringLiteral("fr"));
    r.expireTemplate = aboTexte(m, QStringLiteral("expireTemplate"));
    r.expireTemplateLang = aboTexte(m, QStringLiteral("expireTemplateLang"), QStringLiteral("fr"));
    r.preuveTemplate = aboTexte(m, QStringLiteral("preuveTemplate"));
    r.preuveTemplateLang = aboTexte(m, QStringLiteral("preuveTemplateLang"), QStringLiteral("fr"));
    return r;
}

QVariantMap ReglagesAbo::toMap() const
{
    return {
        {QStringLiteral("seuilAlerte"), seuilAlerte},
        {QStringLiteral("rappelTemplate"), rappelTemplate},
        {QStringLiteral("rappelTemplateLang"), rappelTemplateLang},
        {QStringLiteral("expireTemplate"), expireTemplate},
        {QStringLiteral("expireTemplateLang"), expireTemplateLang},
        {QStringLiteral("preuveTemplate"), preuveTemplate},
        {QStringLiteral("preuveTemplateLang"), preuveTemplateLang},
    };
}

// ---------------------------------------------------------------------------
// State

QString deviseCompte(const Abonne& a, const std::optional<FormuleAbo>& formule)
{
    // The plan decides the currency of the account; the subscriber's own serves when there is no
    // plan or the plan's is empty.
    return (formule && !formule->devise.isEmpty()) ? formule->devise : a.devise;
}

// Computes everything from the arguments, with now passed in, so the same input gives the same
// state. Both modes fill du and echeance; the balance, the days left and the status then follow
// from these.
EtatAbonne etatAbonne(const Abonne& a, const std::optional<FormuleAbo>& formule, const QDateTime& now,
                      int seuilDefaut)
{
    // Without a plan the account is treated as monthly and fixed with a price of 0, so what is due
    // comes down to the carried-over balance.
    const Periodicite p = formule ? formule->periodicite : Periodicite::mois;
    const ModeAbo mode = formule ? formule->mode : ModeAbo::fixe;
    const QDate today = aboJour(now);
    // The plan's own threshold goes before the general one.
    const int seuil = (formule && formule->seuilAlerte) ? *formule->seuilAlerte : seuilDefaut;
    const QDate debut = a.debut.isValid() ? aboJour(a.debut) : today;

    EtatAbonne e;
    e.devise = deviseCompte(a, formule);
    if (mode == ModeAbo::fixe) {
        const double m = formule ? formule->montantFixe : 0;
        const int n = nbPeriodes(debut, today, p);
        // With a price of 0 there is nothing to divide by, so each period begun counts as covered
        // and the due date is the start of the next one.
        qint64 k = n;
        if (m > 0) {
            // A hair of tolerance so that 0.3 paid on 0.1 a period buys three.
            const double payees = std::floor((a.totalPaye - a.reportInitial) / m + 1e-9);
            // The carried-over balance is settled before any period is bought: 25 paid, 5 carried
            // over and a price of 10 cover two periods. The result is negative when payments fall
            // short of the carried-over balance. The clamp keeps the cast and the date arithmetic
            // within range.
            k = qint64(std::clamp(payees, -1e6, 1e6));
        }
        // The due date is the first day not covered. Two monthly periods from 10 January lead to 1
        // March, and zero or fewer lead back to the start of the first period.
        e.echeance = avancerPeriodes(debut, p, int(std::max<qint64>(k, 0)));
        // The current period is charged in full from its first day: three periods begun at 10 with
        // 5 carried over make 35.
        e.du = n * m + a.reportInitial;
    } else {
        e.du = a.reportInitial + a.totalPresta;
        // The start of the next period lies at least one day ahead, so this mode ends in aJour or
        // bientot, not in expire.
        e.echeance = periodeSuivante(today, p);
    }
    e.paye = a.totalPaye;
    // Positive when the subscriber owes money, negative when there is a credit.
    e.solde = e.du - e.paye;
    e.joursRestants = int(today.daysTo(e.echeance));

    // The margin of just under a cent keeps rounding remainders from counting as debt. The tests
    // run in order: zero days or fewer is expired, even though it is also within the usual
    // threshold. With a threshold of 3, three days left gives bientot and four gives aJour. In
    // fixed mode the days decide, not the balance.
    if (mode == ModeAbo::prestation && e.solde <= 0.009)
        e.statut = StatutAbo::aJour;
    else if (e.joursRestants <= 0)
        e.statut = StatutAbo::expire;
    else if (e.joursRestants <= seuil)
        e.statut = StatutAbo::bientot;
    else
        e.statut = StatutAbo::aJour;
    return e;
}

QString montantAbo(const QString& devise, double montant)
{
    const QString nombre = montantTexte(montant);
    // Dollars get their sign; another currency shows its code after the number.
    return nombre + (devise == QLatin1String("USD") ? QStringLiteral(" $") : QLatin1Char(' ') + devise);
}

QString phraseEcheance(const EtatAbonne& e)
{
    const int d = e.joursRestants;
    if (d == 0)
        return QStringLiteral("Expire aujourd'hui");
    if (d == 1)
        return QStringLiteral("Expire demain");
    if (d >= 2 && d <= 14)
        return QStringLiteral("Expire dans %1 jours").arg(d);
    // echeance is the first day no longer covered, so the last covered day is the one before: a
    // due date of 1 March shows the last day of February.
    if (d > 14)
        return QStringLiteral("Couvert jusqu'au ") + models::jourMoisTexte(e.echeance.addDays(-1));
    // Negative values alone reach this point; the sign is turned round and the plural added from
    // two: -1 gives "1 jour", -3 gives "3 jours".
    const int depuis = -d;
    return QStringLiteral("Expiré depuis %1 jour").arg(depuis) + (depuis > 1 ? QStringLiteral("s") : QString());
}

QRgb couleurStatut(StatutAbo s)
{
    switch (s) {
    case StatutAbo::aJour: return palette::kSettledGreen;
    case StatutAbo::bientot: return palette::kWarningOrange;
    case StatutAbo::expire: return palette::kBrandRed;
    }
    return palette::kSettledGreen;
}

} // namespace zerya::models
