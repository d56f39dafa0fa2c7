/*
 * Defines the enrolment statuses, with their stored codes, their French wording and the rules
 * drawn from them, and converts an enrolment to and from its stored map. Reading goes from the
 * stored code to the enum through fromText, and writing goes back through code(), both over one
 * table. The two predicates, estActif and doitEncore, answer different questions and disagree on
 * graduates.
 */
#include "training/models/inscription.h"

#include "base/values.h"
#include "common/models/record_reading.h"

namespace zerya::models {

namespace {

// These texts are what toMap stores. Renaming one would make existing records unrecognised, and
// fromMap would then read them as `preinscrit`.
const values::EnumName<StatutInscription> kInscriptionStatuts[] = {
    {StatutInscription::preinscrit, "preinscrit"},
    {StatutInscription::inscrit, "inscrit"},
    {StatutInscription::abandonne, "abandonne"},
    {StatutInscription::diplome, "diplome"},
};

} // namespace

StatutInscription fromText(QStringView code, StatutInscription fallback)
{
    return values::enumFromText(kInscriptionStatuts, code, fallback);
}

QString code(StatutInscription statut)
{
    return values::enumToText(kInscriptionStatuts, statut);
}

QString libelle(StatutInscription statut)
{
    // There is no default case, which lets a compiler warn when a new status is left without a
    // label.
    switch (statut) {
    case StatutInscription::preinscrit:
        return QStringLiteral("Préinscrit");
    case StatutInscription::inscrit:
        return QStringLiteral("Inscrit");
    case StatutInscription::abandonne:
        return QStringLiteral("Abandonné");
    case StatutInscription::diplome:
        return QStringLiteral("Diplômé");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer; the label
    // is then empty.
    return {};
}

QString icone(StatutInscription statut)
{
    switch (statut) {
    case StatutInscription::preinscrit:
        return QStringLiteral("🕐");
    case StatutInscription::inscrit:
        return QStringLiteral("✅");
    case StatutInscription::abandonne:
        return QStringLiteral("⚫");
    case StatutInscription::diplome:
        return QStringLiteral("🎓");
    }
    return {};
}

QString aide(StatutInscription statut)
{
    switch (statut) {
    case StatutInscription::preinscrit:
        return QStringLiteral("a demandé, pas encore confirmé");
    case StatutInscription::inscrit:
        return QStringLiteral("confirmé, il suit la formation");
    case StatutInscription::abandonne:
        return QStringLiteral("ne vient plus");
    case StatutInscription::diplome:
        return QStringLiteral("a terminé");
    }
    return {};
}

// A graduate is not active here yet still owes in doitEncore, so neither predicate can stand in
// for the other.
bool estActif(StatutInscription statut)
{
    return statut == StatutInscription::preinscrit || statut == StatutInscription::inscrit;
}

bool doitEncore(StatutInscription statut)
{
    // Written as an exclusion, so a status added later would owe by default, whereas estActif
    // would leave it out until listed.
    return statut != StatutInscription::abandonne;
}

Inscription Inscription::fromMap(const QString& id, const QVariantMap& data)
{
    Inscription i;
    i.id = id;
    i.sessionId = values::text(data, QStringLiteral("sessionId"));
    i.sessionTitre = values::text(data, QStringLiteral("sessionTitre"));
    i.conversationId = values::text(data, QStringLiteral("conversationId"));
    i.nom = values::text(data, QStringLiteral("nom"));
    i.phone = values::text(data, QStringLiteral("phone"));
    i.email = values::text(data, QStringLiteral("email"));
    // A code that is not recognised becomes `preinscrit`, which counts as active and as still
    // owing.
    i.statut = statutInscriptionDepuis(values::text(data, QStringLiteral("statut")));
    // An amount that is absent counts as 0, so the sums built on it need no special case.
    i.montantConvenu = reading::number(data, QStringLiteral("montantConvenu")).value_or(0);
    i.montantPaye = reading::number(data, QStringLiteral("montantPaye")).value_or(0);
    // The currency already in the new object, "USD", is passed as the fallback.
    i.devise = values::text(data, QStringLiteral("devise"), i.devise);
    i.note = values::text(data, QStringLiteral("note"));
    i.source = values::text(data, QStringLiteral("source"));
    i.debut = values::text(data, QStringLiteral("debut"));
    i.fin = values::text(data, QStringLiteral("fin"));
    i.inscritLe = reading::timestamp(data, QStringLiteral("inscritLe"));
    return i;
}

// The status goes out as its code, never as its label or its number, so rewording a label or
// reordering the enum leaves stored records readable.
QVariantMap Inscription::toMap() const
{
    return {
        {QStringLiteral("sessionId"), sessionId},
        {QStringLiteral("sessionTitre"), sessionTitre},
        {QStringLiteral("conversationId"), conversationId},
        {QStringLiteral("nom"), nom},
        {QStringLiteral("phone"), phone},
        {QStringLiteral("email"), email},
        {QStringLiteral("statut"), code(statut)},
        {QStringLiteral("montantConvenu"), montantConvenu},
        {QStringLiteral("montantPaye"), montantPaye},
        {QStringLiteral("devise"), devise},
        {QStringLiteral("note"), note},
        {QStringLiteral("source"), source},
        {QStringLiteral("debut"), debut},
        {QStringLiteral("fin"), fin},
    };
}

QString Inscription::identifiant(const QString& sessionId, const QString& phone)
{
    // Without this test every trainee lacking a phone would get the same "S1__" in session "S1",
    // and their enrolments would collide.
    if (phone.isEmpty())
        return {};
    // The phone is used exactly as given: session "S1" and phone "0612" make "S1__0612", but "06
    // 12" would make another identifier. Callers must pass digits only for a number to be enrolled
    // once.
    return sessionId + QStringLiteral("__") + phone;
}

} // namespace zerya::models
