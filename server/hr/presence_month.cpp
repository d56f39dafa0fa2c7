/*
 * Reads a month of `rhPresence` day documents and reduces them to day maps and totals for one
 * worker. presenceJoursDuMois groups the stored documents by worker and then by day key; the
 * caller hands one worker's group to presenceMoisDe, which walks the calendar and looks each day
 * up by that same key. The schedule of a day comes from presenceHoraireDuJour and the first
 * counted day from presenceDebut, so both rules hold for the totals and the day maps alike. Only
 * the query touches the store; the rest works on its arguments.
 */
#include "server/hr/presence_month.h"

#include "base/values.h"
#include "common/models/journee_presence.h"
#include "server/call_context.h"

#include <algorithm>

namespace zerya::server {

namespace {

// The zero-padded form makes text order the same as date order, which the range filters on "jour"
// need, and it is also the key presenceMoisDe looks days up by.
QString presenceMoisCle(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

// A missing value or one that is not a number gives nullopt, not 0, so that "no arrival" stays
// distinct from an arrival at midnight. The clamp makes the narrowing to int lossless and keeps
// one absurd value from overflowing the month's sums.
std::optional<int> presenceMoisMinute(const QVariantMap& doc, const QString& key)
{
    const QVariant v = doc.value(key);
    if (!values::isNumberType(v.typeId()))
        return std::nullopt;
    return int(std::clamp<qint64>(values::asInteger(v), -100000, 100000));
}

// The clock-in as the month view reads it: only the keys the day holds.
QVariantMap presencePointage(const QVariantMap& doc)
{
    QVariantMap out;
    for (const char* key : {"arriveeMin", "arriveeReelleMin", "sortieMin", "graceMin", "heuresSupValideesMin"}) {
        const QString k = QString::fromLatin1(key);
        if (const std::optional<int> m = presenceMoisMinute(doc, k))
            out.insert(k, *m);
    }
    // Unlike the minute keys, this one is written even when the day holds no outings.
    out.insert(QStringLiteral("deplacements"), values::asList(doc.value(QStringLiteral("deplacements"))));
    return out;
}

QList<models::Deplacement> presenceDeplacements(const QVariantMap& doc)
{
    QList<models::Deplacement> out;
    for (const QVariant& d : values::asList(doc.value(QStringLiteral("deplacements"))))
        out.append(models::Deplacement::fromMap(values::asMap(d)));
    return out;
}

} // namespace

PresenceJoursDuMois presenceJoursDuMois(ServerTransaction& tx, const QString& tenantPath, int annee, int mois,
                                        const QString& travailleurId)
{
    const QDate premier(annee, mois, 1);
    cloud::QuerySpec spec;
    spec.collectionPath = tenantPath + QStringLiteral("/rhPresence");
    // Both bounds are inclusive. The last day is found by stepping a month ahead and one day back:
    // for February 2024, 2024-03-01 less a day gives 2024-02-29.
    spec.filters = {{QStringLiteral("jour"), cloud::FilterOp::GreaterOrEqual, presenceMoisCle(premier)},
                    {QStringLiteral("jour"), cloud::FilterOp::LessOrEqual,
                     presenceMoisCle(premier.addMonths(1).addDays(-1))}};
    if (!travailleurId.isEmpty())
        spec.filters.append({QStringLiteral("travailleurId"), cloud::FilterOp::Equal, travailleurId});
    PresenceJoursDuMois out;
    for (const cloud::local::StoredDoc& doc : tx.query(spec)) {
        const QString qui = values::text(doc.data, QStringLiteral("travailleurId"));
        const QString jour = values::text(doc.data, QStringLiteral("jour"));
        // A document without a worker or a day cannot be placed and is left out. Should two
        // documents share both, the one read last replaces the other.
        if (!qui.isEmpty() && !jour.isEmpty())
            out[qui].insert(jour, doc.data);
    }
    return out;
}

// The totals under their stored names; absenceMin, minutesPrevues and the day list are not part of
// this map.
QVariantMap PresenceMois::situation() const
{
    return {{QStringLiteral("retardMin"), retardMin},         {QStringLiteral("joursAbsents"), joursAbsents},
            {QStringLiteral("joursOuvres"), joursOuvres},     {QStringLiteral("joursPresents"), joursPresents},
            {QStringLiteral("heuresSupMin"), heuresSupMin}};
}

std::optional<QDate> presenceDebut(const models::ReglagesPresence& reglages, const models::Travailleur& travailleur)
{
    std::optional<QDate> debut;
    for (const QString& cle : {reglages.depuis, travailleur.presenceDepuis}) {
        const QDate d = QDate::fromString(cle.trimmed(), QStringLiteral("yyyy-MM-dd"));
        // Text that does not parse as a date, empty text included, sets no start. With 2024-03-01
        // in the rules and 2024-03-15 for the worker, the second wins.
        if (d.isValid() && (!debut || d > *debut))
            debut = d;
    }
    return debut;
}

bool presenceHoraireInverse(const models::JourHoraire& jour)
{
    const std::optional<int> debut = jour.debutMin();
    const std::optional<int> fin = jour.finMin();
    // Equal times count as reversed too. An open day that lacks one of its times is not reported
    // here, though presenceHoraireDuJour closes it as well.
    return jour.ouvre && debut && fin && *fin <= *debut;
}

models::HoraireDuJour presenceHoraireDuJour(const models::ReglagesPresence& reglages, const QDate& day)
{
    models::HoraireDuJour h = reglages.duJour(day);
    // Stored before such spans were refused: 23:40 to 17:00 plans nothing.
    if (h.ouvre && (!h.debutMin || !h.finMin || *h.finMin <= *h.debutMin))
        h.ouvre = false;
    // From here on, `ouvre` guarantees that both times are set and the end is after the start;
    // presenceMoisDe dereferences them on that promise alone. The times of a closed span stay in
    // place, so the day map can still carry them.
    return h;
}

PresenceMois presenceMoisDe(const models::ReglagesPresence& reglages, const models::Travailleur& travailleur,
                            int annee, int mois, const PresenceJoursDuTravailleur& jours, const QDate& aujourdhui)
{
    PresenceMois m;
    const std::optional<QDate> debut = presenceDebut(reglages, travailleur);
    const bool suivi = travailleur.suiviPresence;
    const QDate premier(annee, mois, 1);
    const QDate dernier = premier.addMonths(1).addDays(-1);
    for (QDate d = premier; d <= dernier; d = d.addDays(1)) {
        const QString cle = presenceMoisCle(d);
        const models::HoraireDuJour h = presenceHoraireDuJour(reglages, d);
        QVariantMap jour{{QStringLiteral("cle"), cle},
                         {QStringLiteral("ouvre"), h.ouvre},
                         {QStringLiteral("ferie"), h.ferie}};
        if (h.debutMin)
            jour.insert(QStringLiteral("debutMin"), *h.debutMin);
        if (h.finMin)
            jour.insert(QStringLiteral("finMin"), *h.finMin);
        const auto doc = jours.constFind(cle);
        if (doc != jours.constEnd()) {
            jour.insert(QStringLiteral("pointage"), presencePointage(*doc));
            // Approved overtime is added before the working-day test, so hours approved on a
            // closed day count too. A negative value adds nothing.
            const int validees = presenceMoisMinute(*doc, QStringLiteral("heuresSupValideesMin")).value_or(0);
            if (suivi)
                m.heuresSupMin += std::max(0, validees);
        }
        if (h.ouvre) {
            // Added before `compte` is known, so future days and days before the start are planned
            // as well: 08:00 to 17:00 adds 1020 - 480 = 540.
            m.minutesPrevues += *h.finMin - *h.debutMin;
            // A day counts from the start, up to today.
            const bool compte = d <= aujourdhui && (!debut || d >= *debut);
            const std::optional<int> arrivee =
                doc != jours.constEnd() ? presenceMoisMinute(*doc, QStringLiteral("arriveeMin")) : std::nullopt;
            // Without a start or for a worker nobody follows, nothing is missed.
            const bool absent = compte && !arrivee && debut && suivi;
            jour.insert(QStringLiteral("compte"), compte);
            jour.insert(QStringLiteral("absent"), absent);
            if (compte) {
                // Without a known start, a day with no arrival is still counted as worked time
                // due, yet it is neither present nor absent; the present and absent days then need
                // not add up to joursOuvres.
                ++m.joursOuvres;
                if (arrivee)
                    ++m.joursPresents;
                else if (absent)
                    ++m.joursAbsents;
            }
            if (compte && suivi && (arrivee || debut)) {
                // `arrivee` can only be set from a found document, which is why this branch may
                // read *doc. The other branch passes no arrival, no grace and no outings, for a
                // day missed entirely.
                const models::SituationJour s =
                    arrivee ? models::situationDuJour(
                                  arrivee, h.debutMin, h.finMin,
                                  presenceMoisMinute(*doc, QStringLiteral("graceMin")).value_or(0),
                                  presenceMoisMinute(*doc, QStringLiteral("sortieMin")), presenceDeplacements(*doc))
                            : models::situationDuJour(std::nullopt, h.debutMin, h.finMin, 0, std::nullopt);
                m.retardMin += s.retardMin;
                // Lateness is already in retardMin, so it is taken out here to avoid counting it
                // twice: 60 minutes of absence with 15 of lateness add 45.
                m.absenceMin += std::max(0, s.absenceMin - s.retardMin);
            }
        }
        m.jours.append(jour);
    }
    return m;
}

} // namespace zerya::server
