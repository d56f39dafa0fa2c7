/*
 * Defines the modes and statuses of a session, with their stored codes and French wording, and
 * converts a session and its weekly slots to and from stored maps. A session's map nests one map
 * per slot, handled by Horaire's own pair of conversions. The running count `inscrits` is read but
 * not written, and copyWith protects it in the same way when a form is applied. placesRestantes
 * then works from that count and the capacity.
 */
#include "training/models/session_formation.h"
#include "common/models/date_texte.h"

#include "base/values.h"
#include "common/models/record_reading.h"

#include <algorithm>

namespace zerya::models {

namespace {

// Both directions share this table, so a mode missing from it could not be stored and read back.
const values::EnumName<ModeFormation> kSessionFormationModes[] = {
    {ModeFormation::session, "session"},
    {ModeFormation::continu, "continu"},
};

// The stored code is not always the enumerator's name: `enCours` is kept as "en_cours". Changing a
// text here would make existing sessions read as `brouillon`.
const values::EnumName<StatutSession> kSessionFormationStatuts[] = {
    {StatutSession::brouillon, "brouillon"}, {StatutSession::ouverte, "ouverte"},
    {StatutSession::enCours, "en_cours"},    {StatutSession::terminee, "terminee"},
    {StatutSession::annulee, "annulee"},
};

} // namespace

ModeFormation fromText(QStringView code, ModeFormation fallback)
{
    return values::enumFromText(kSessionFormationModes, code, fallback);
}

QString code(ModeFormation mode)
{
    return values::enumToText(kSessionFormationModes, mode);
}

QString libelle(ModeFormation mode)
{
    // Anything other than `continu` takes the fixed-date wording, here and in explication, so a
    // third mode would need both changed.
    return mode == ModeFormation::continu ? QStringLiteral("Inscriptions au fil de l'eau")
                                          : QStringLiteral("Promotions à dates fixes");
}

QString explication(ModeFormation mode)
{
    return mode == ModeFormation::continu
               ? QStringLiteral("Chacun commence quand il s'inscrit et suit à son rythme. Le groupe reste ouvert.")
               : QStringLiteral("Une promotion démarre et finit à des dates connues. Tout le monde suit le même "
                                "calendrier.");
}

// Overloads the mode's fromText; the type of `fallback` is what selects the table.
StatutSession fromText(QStringView code, StatutSession fallback)
{
    return values::enumFromText(kSessionFormationStatuts, code, fallback);
}

QString code(StatutSession statut)
{
    return values::enumToText(kSessionFormationStatuts, statut);
}

QString libelle(StatutSession statut)
{
    switch (statut) {
    case StatutSession::brouillon:
        return QStringLiteral("Brouillon");
    case StatutSession::ouverte:
        return QStringLiteral("Inscriptions ouvertes");
    case StatutSession::enCours:
        return QStringLiteral("En cours");
    case StatutSession::terminee:
        return QStringLiteral("Terminée");
    case StatutSession::annulee:
        return QStringLiteral("Annulée");
    }
    // Reached only by a value outside the enumerators, which gives an empty label.
    return {};
}

Horaire Horaire::fromMap(const QVariantMap& data)
{
    Horaire h;
    // Lowered on reading so that "Lundi" and "lundi" compare equal afterwards; libelle() puts the
    // capital back for display.
    h.jour = values::text(data, QStringLiteral("jour")).toLower();
    h.de = values::text(data, QStringLiteral("de"));
    h.a = values::text(data, QStringLiteral("a"));
    return h;
}

QVariantMap Horaire::toMap() const
{
    return {{QStringLiteral("jour"), jour}, {QStringLiteral("de"), de}, {QStringLiteral("a"), a}};
}

QString Horaire::libelle() const
{
    return initialeMajuscule(jour) + u' ' + de + QStringLiteral(" – ") + a;
}

SessionFormation SessionFormation::fromMap(const QString& id, const QVariantMap& data)
{
    SessionFormation s;
    s.id = id;
    s.titre = values::text(data, QStringLiteral("titre"));
    s.description = values::text(data, QStringLiteral("description"));
    s.mode = modeFormationDepuis(values::text(data, QStringLiteral("mode")));
    s.statut = statutSessionDepuis(values::text(data, QStringLiteral("statut")));
    s.debut = values::text(data, QStringLiteral("debut"));
    s.fin = values::text(data, QStringLiteral("fin"));
    for (const QVariant& plage : reading::list(data, QStringLiteral("horaires"))) {
        // An element that is not a map is skipped, and the remaining slots keep their stored
        // order.
        if (reading::isMap(plage))
            s.horaires.append(Horaire::fromMap(values::asMap(plage)));
    }
    s.lieu = values::text(data, QStringLiteral("lieu"));
    s.ville = values::text(data, QStringLiteral("ville"));
    s.formateur = values::text(data, QStringLiteral("formateur"));
    // No number read gives 0, which placesRestantes takes as no limit. A fraction loses its
    // decimals, 12.9 becoming 12.
    s.capacite = reading::truncatedNumber(data, QStringLiteral("capacite")).value_or(0);
    s.prix = reading::number(data, QStringLiteral("prix")).value_or(0);
    s.devise = values::text(data, QStringLiteral("devise"), s.devise);
    s.inscrits = reading::truncatedNumber(data, QStringLiteral("inscrits")).value_or(0);
    const QVariant ouverte = data.value(QStringLiteral("inscriptionOuverte"));
    // Only a stored boolean false closes enrolment. A missing key, a null, the number 0 or the
    // text "false" all leave it open, hence the test on the type before the value.
    s.inscriptionOuverte = !(ouverte.typeId() == QMetaType::Bool && !ouverte.toBool());
    s.pageTitre = values::text(data, QStringLiteral("pageTitre"));
    s.pageTexte = values::text(data, QStringLiteral("pageTexte"));
    s.rappelTexte = values::text(data, QStringLiteral("rappelTexte"));
    return s;
}

// Slots become a list of maps in their current order, the shape that fromMap expects under
// "horaires".
QVariantMap SessionFormation::toMap() const
{
    QVariantList plages;
    plages.reserve(horaires.size());
    for (const Horaire& h : horaires)
        plages.append(h.toMap());
    return {
        {QStringLiteral("titre"), titre},
        {QStringLiteral("description"), description},
        {QStringLiteral("mode"), code(mode)},
        {QStringLiteral("statut"), code(statut)},
        {QStringLiteral("debut"), debut},
        {QStringLiteral("fin"), fin},
        {QStringLiteral("horaires"), plages},
        {QStringLiteral("lieu"), lieu},
        {QStringLiteral("ville"), ville},
        {QStringLiteral("formateur"), formateur},
        {QStringLiteral("capacite"), capacite},
        {QStringLiteral("prix"), prix},
        {QStringLiteral("devise"), devise},
        {QStringLiteral("inscriptionOuverte"), inscriptionOuverte},
        {QStringLiteral("pageTitre"), pageTitre},
        {QStringLiteral("pageTexte"), pageTexte},
        {QStringLiteral("rappelTexte"), rappelTexte},
    };
}

// `modifiee` is taken by value, so its two protected fields are overwritten on a private copy and
// neither the caller's object nor this one changes. If this session counts 8 and the edited one 0,
// the result counts 8.
SessionFormation SessionFormation::copyWith(SessionFormation modifiee) const
{
    modifiee.id = id;
    modifiee.inscrits = inscrits;
    return modifiee;
}

qint64 SessionFormation::placesRestantes() const
{
    // This must come before the clamp, whose lower bound may not exceed its upper one: a negative
    // capacity would break that.
    if (capacite < 1)
        return -1;
    // With a capacity of 20, 23 enrolled gives -3, held to 0, and a count of -2 gives 22, held to
    // 20. A full session therefore answers 0 and is never mistaken for the -1 of an unlimited one.
    return std::clamp<qint64>(capacite - inscrits, 0, capacite);
}

} // namespace zerya::models
