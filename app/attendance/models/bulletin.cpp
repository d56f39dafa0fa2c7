/*
 * Builds a pay slip from the cloud's reply and words the texts of its lines. The reply passes from
 * fromResultat to Bulletin::fromMap, which reads both lists through bulletinLignes, one
 * LigneBulletin per element. A FormatError raised at any depth passes straight through, so the
 * caller gets a whole slip or none.
 */
#include "attendance/models/bulletin.h"

#include "common/models/minutes_du_jour.h"

#include "base/values.h"
#include "common/models/record_reading.h"

namespace zerya::models {

namespace {

// One element that is not a map rejects the whole list, since a slip with a line silently dropped
// would no longer match its totals.
QList<LigneBulletin> bulletinLignes(const QVariantMap& data, const QString& key)
{
    QList<LigneBulletin> lignes;
    for (const QVariant& element : reading::list(data, key)) {
        if (!reading::isMap(element))
            throw FormatError(key, QStringLiteral("une liste de tables"));
        lignes.append(LigneBulletin::fromMap(values::asMap(element)));
    }
    return lignes;
}

} // namespace

LigneBulletin LigneBulletin::fromMap(const QVariantMap& data)
{
    LigneBulletin l;
    reading::text(data, QStringLiteral("id")); // not kept, but a line of the wrong shape is no line
    l.nom = reading::text(data, QStringLiteral("nom")).value_or(QString());
    l.montant = reading::number(data, QStringLiteral("montant")).value_or(0);
    // Left optional, unlike the amounts, because pct tells a fixed amount from a percentage of 0
    // by it.
    l.pourcentage = reading::number(data, QStringLiteral("pourcentage"));
    l.montantSaisi = reading::number(data, QStringLiteral("montantSaisi")).value_or(0);
    l.deviseSaisie = reading::text(data, QStringLiteral("deviseSaisie")).value_or(QString());
    return l;
}

QString LigneBulletin::pct() const
{
    // Tests presence, not value: a percentage of 0 still gets its text.
    if (!pourcentage)
        return {};
    return joli(*pourcentage) + QStringLiteral(" %");
}

QString LigneBulletin::origine() const
{
    // Absent keys were read as 0 and an empty currency, so a line without an entered amount ends
    // here.
    if (deviseSaisie.isEmpty() || montantSaisi == 0)
        return {};
    return joli(montantSaisi) + u' ' + deviseSaisie;
}

Bulletin Bulletin::fromMap(const QVariantMap& data)
{
    Bulletin b;
    // Falls back on the member's own initial value, which keeps the default currency in the header
    // alone; formule does the same.
    b.devise = reading::text(data, QStringLiteral("devise")).value_or(b.devise);
    b.base = reading::number(data, QStringLiteral("base")).value_or(0);
    b.baseGains = reading::number(data, QStringLiteral("baseGains")).value_or(0);
    b.baseRetenues = reading::number(data, QStringLiteral("baseRetenues")).value_or(0);
    b.remuneration = bulletinLignes(data, QStringLiteral("remuneration"));
    b.totalRemuneration = reading::number(data, QStringLiteral("totalRemuneration")).value_or(0);
    b.retenues = bulletinLignes(data, QStringLiteral("retenues"));
    b.totalRetenues = reading::number(data, QStringLiteral("totalRetenues")).value_or(0);
    b.resteAPayer = reading::number(data, QStringLiteral("resteAPayer")).value_or(0);
    b.reportAvance = reading::number(data, QStringLiteral("reportAvance")).value_or(0);
    // Carried by the slip but shown nowhere: checked, not kept.
    for (const char* cle : {"tauxHoraire", "retardMin", "absenceMin", "heuresSupMin", "net", "avances"})
        reading::number(data, QString::fromLatin1(cle));
    // Without "change" an empty map is read instead, which gives no conversion, a rate of 0 and
    // the default formula.
    const QVariantMap change = reading::map(data, QStringLiteral("change")).value_or(QVariantMap());
    b.applique = reading::isTrue(change.value(QStringLiteral("applique")));
    b.taux = reading::number(change, QStringLiteral("taux")).value_or(0);
    b.formule = reading::text(change, QStringLiteral("formule")).value_or(b.formule);
    return b;
}

Bulletin Bulletin::fromResultat(const QVariantMap& resultat)
{
    const QString cle = QStringLiteral("bulletin");
    // Absent keys inside the slip have defaults, but a missing slip must fail here, or it would
    // show as a slip full of zeros.
    if (!reading::isMap(resultat.value(cle)))
        throw FormatError(cle, QStringLiteral("une table"));
    return fromMap(values::asMap(resultat.value(cle)));
}

} // namespace zerya::models
