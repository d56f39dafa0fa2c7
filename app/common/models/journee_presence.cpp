/*
 * Reads a worker's day from received maps and sums up a day locally. The fromMap methods nest, a
 * day line reading its situation, its outings and its clock-ins to confirm, and they share helpers
 * that truncate and clamp numbers. situationDuJour works out the same figures from an arrival, an
 * exit, the plan and the outings, whose lengths come from dureeMin. Differences are taken in 64
 * bits before being clamped.
 */
#include "common/models/journee_presence.h"

#include "base/values.h"

#include <algorithm>
#include <climits>

namespace zerya::models {

namespace {

// Minutes and durations: a number of any kind, truncated; none otherwise.
std::optional<int> journeeMinutes(const QVariantMap& data, const QString& key)
{
    const QVariant v = data.value(key);
    if (!values::isNumberType(v.typeId()))
        return std::nullopt;
    // Integers skip the conversion to double, which would lose precision above 2^53; a double such
    // as 7.9 gives 7. The clamp then keeps the narrowing in range: 5000000000 becomes INT_MAX.
    const qint64 n = values::isIntegerType(v.typeId()) ? v.toLongLong() : values::truncatedToInt64(v.toDouble());
    return static_cast<int>(std::clamp<qint64>(n, INT_MIN, INT_MAX));
}

int journeeEntier(const QVariantMap& data, const QString& key)
{
    return journeeMinutes(data, key).value_or(0);
}

bool journeeVrai(const QVariantMap& data, const QString& key)
{
    const QVariant v = data.value(key);
    return v.typeId() == QMetaType::Bool && v.toBool();
}

qint64 journeeBorne(qint64 minutes)
{
    return std::clamp<qint64>(minutes, 0, 1440);
}

} // namespace

Deplacement Deplacement::fromMap(const QVariantMap& data)
{
    Deplacement d;
    d.id = values::text(data, QStringLiteral("id"));
    d.motif = values::text(data, QStringLiteral("motif"));
    d.debutMin = journeeMinutes(data, QStringLiteral("debutMin"));
    d.finMin = journeeMinutes(data, QStringLiteral("finMin"));
    d.paye = journeeVrai(data, QStringLiteral("paye"));
    d.statut = values::text(data, QStringLiteral("statut"), d.statut);
    return d;
}

int Deplacement::dureeMin() const
{
    if (!debutMin || !finMin)
        return 0;
    // Widened before subtracting, since stored minutes may reach the limits of int. From 600 to
    // 645 gives 45, from 645 to 600 gives 0.
    return static_cast<int>(journeeBorne(static_cast<qint64>(*finMin) - *debutMin));
}

SituationJour SituationJour::fromMap(const QVariantMap& data)
{
    SituationJour s;
    s.pointe = journeeVrai(data, QStringLiteral("pointe"));
    s.retardMin = journeeEntier(data, QStringLiteral("retardMin"));
    s.avanceMin = journeeEntier(data, QStringLiteral("avanceMin"));
    s.heuresSupMin = journeeEntier(data, QStringLiteral("heuresSupMin"));
    s.partiTotMin = journeeEntier(data, QStringLiteral("partiTotMin"));
    s.travailMin = journeeEntier(data, QStringLiteral("travailMin"));
    s.absenceMin = journeeEntier(data, QStringLiteral("absenceMin"));
    s.retenueMin = journeeMinutes(data, QStringLiteral("retenueMin"));
    return s;
}

PointageAConfirmer PointageAConfirmer::fromMap(const QVariantMap& data)
{
    PointageAConfirmer p;
    p.sens = values::text(data, QStringLiteral("sens"));
    p.minute = journeeMinutes(data, QStringLiteral("minute"));
    // This and the next value go through QVariant's own conversion: a missing value gives 0, and a
    // numeric text such as "12" is accepted, which journeeMinutes would refuse.
    p.atMs = data.value(QStringLiteral("atMs")).toLongLong();
    p.decalageMin = data.value(QStringLiteral("decalageMin")).toInt();
    return p;
}

LigneJournee LigneJournee::fromMap(const QVariantMap& data)
{
    LigneJournee l;
    l.travailleurId = values::text(data, QStringLiteral("travailleurId"));
    l.nom = values::text(data, QStringLiteral("nom"));
    l.posteNom = values::text(data, QStringLiteral("posteNom"));
    l.arriveeMin = journeeMinutes(data, QStringLiteral("arriveeMin"));
    l.arriveeReelleMin = journeeMinutes(data, QStringLiteral("arriveeReelleMin"));
    l.sortieMin = journeeMinutes(data, QStringLiteral("sortieMin"));
    l.graceMin = journeeEntier(data, QStringLiteral("graceMin"));
    l.situation = SituationJour::fromMap(data);
    for (const QVariant& d : values::list(data, QStringLiteral("deplacements")))
        l.deplacements.append(Deplacement::fromMap(values::asMap(d)));
    for (const QVariant& p : values::list(data, QStringLiteral("aConfirmer")))
        l.aConfirmer.append(PointageAConfirmer::fromMap(values::asMap(p)));
    return l;
}

SituationJour situationDuJour(std::optional<int> arrivee, std::optional<int> debut, std::optional<int> fin,
                              int graceMin, std::optional<int> sortie, const QList<Deplacement>& deplacements)
{
    const bool prevu = debut && fin;
    SituationJour s;
    if (!arrivee) {
        // Without an arrival, a plan from 480 to 1020 counts 540 minutes of absence; outings are
        // ignored, and `pointe` and `retenueMin` keep their defaults.
        s.absenceMin = prevu ? static_cast<int>(journeeBorne(static_cast<qint64>(*fin) - *debut)) : 0;
        return s;
    }
    const qint64 a = *arrivee;
    const qint64 retenue = a - std::max(graceMin, 0);
    qint64 nonPayes = 0;
    for (const Deplacement& d : deplacements) {
        if (!d.paye)
            nonPayes += d.dureeMin();
    }
    const auto borne = [](qint64 v) { return static_cast<int>(journeeBorne(v)); };
    // Plan 480 to 1020, grace 10, arrival 500, exit 1000, one unpaid outing of 30: retenue is 490,
    // lateness 10, early leaving 20, work 500 - 30 = 470, absence 10 + 20 + 30 = 60.
    s.retardMin = prevu ? borne(retenue - *debut) : 0;
    s.avanceMin = prevu ? borne(*debut - a) : 0;
    s.heuresSupMin = prevu && sortie ? borne(static_cast<qint64>(*sortie) - *fin) : 0;
    s.partiTotMin = prevu && sortie ? borne(static_cast<qint64>(*fin) - *sortie) : 0;
    // The presence is clamped before the outings are deducted and the result again after, so
    // outings longer than the presence give 0. Without an exit the result is 0 too, as nonPayes is
    // not negative.
    s.travailMin = sortie ? borne(journeeBorne(*sortie - a) - nonPayes) : borne(-nonPayes);
    s.absenceMin = static_cast<int>(std::clamp<qint64>(s.retardMin + s.partiTotMin + nonPayes, INT_MIN, INT_MAX));
    s.pointe = true;
    // Limited to the range of int and not to the day, as it may fall below 0: an arrival at 5 with
    // a grace of 10 gives -5.
    s.retenueMin = static_cast<int>(std::clamp<qint64>(retenue, INT_MIN, INT_MAX));
    return s;
}

} // namespace zerya::models
