/*
 * Turns the stored attendance rules into typed values and back, and works out from them the
 * schedule that applies to a date. Reading is tolerant: a missing or ill-typed entry takes a
 * default instead of failing, so a ReglagesPresence can be built from an incomplete document.
 * Weekday keys tie the parts together: the schedule is filled with them and duJour looks a date up
 * by the same key. Holidays are tested before the weekday, so a holiday hides the hours of the day
 * it falls on.
 */
#include "common/models/reglages_presence.h"

#include "common/models/date_texte.h"
#include "common/models/minutes_du_jour.h"

#include "base/values.h"
#include "common/models/record_reading.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zerya::models {

namespace {

// Any number, its fraction dropped; anything else the fallback.
int rpEntier(const QVariantMap& data, const QString& key, int fallback)
{
    // An absent key yields an invalid variant, which is no number type, so missing and ill-typed
    // values share the fallback path.
    const QVariant v = data.value(key);
    if (!values::isNumberType(v.typeId()))
        return fallback;
    const qint64 i = values::truncatedToInt64(v.toDouble());
    // Clamped before the narrowing cast, so a stored 3000000000 reads as 2147483647 instead of
    // wrapping to a negative number.
    return static_cast<int>(std::clamp<qint64>(i, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

double rpReel(const QVariantMap& data, const QString& key, double fallback)
{
    const QVariant v = data.value(key);
    if (!values::isNumberType(v.typeId()))
        return fallback;
    const double d = v.toDouble();
    // NaN and the infinities pass the type test above but would spoil every later calculation, so
    // they read as the fallback too.
    return std::isfinite(d) ? d : fallback;
}

// True only for a real boolean false. A missing value, a 0 or a text "false" does not count, which
// is what keeps a holiday paid by default.
bool rpFauxExact(const QVariant& v) { return v.typeId() == QMetaType::Bool && !v.toBool(); }

} // namespace

const QStringList& joursSemaineCles()
{
    static const QStringList cles{QStringLiteral("lun"), QStringLiteral("mar"), QStringLiteral("mer"),
                                  QStringLiteral("jeu"), QStringLiteral("ven"), QStringLiteral("sam"),
                                  QStringLiteral("dim")};
    return cles;
}

const QStringList& joursSemaineNoms()
{
    static const QStringList noms{QStringLiteral("Lundi"),    QStringLiteral("Mardi"),    QStringLiteral("Mercredi"),
                                  QStringLiteral("Jeudi"),    QStringLiteral("Vendredi"), QStringLiteral("Samedi"),
                                  QStringLiteral("Dimanche")};
    return noms;
}

QString jourSemaineCle(const QDate& day)
{
    // Needed before the lookup: dayOfWeek() is 0 for an invalid date, which would index the list
    // at -1.
    if (!day.isValid())
        return {};
    // Qt numbers weekdays from 1 for Monday to 7 for Sunday, so the list must stay Monday first: a
    // Wednesday is 3 and takes index 2, "mer".
    return joursSemaineCles().at(day.dayOfWeek() - 1);
}

JourHoraire JourHoraire::fromMap(const QVariantMap& data)
{
    JourHoraire j;
    j.ouvre = reading::isTrue(data.value(QStringLiteral("ouvre")));
    // The freshly built value supplies its own fallback, so the default times are written once, in
    // the struct.
    j.debut = values::text(data, QStringLiteral("debut"), j.debut);
    j.fin = values::text(data, QStringLiteral("fin"), j.fin);
    return j;
}

QVariantMap JourHoraire::toMap() const
{
    return {{QStringLiteral("ouvre"), ouvre}, {QStringLiteral("debut"), debut}, {QStringLiteral("fin"), fin}};
}

std::optional<int> JourHoraire::debutMin() const { return minutesDeHeure(debut); }
std::optional<int> JourHoraire::finMin() const { return minutesDeHeure(fin); }
// A day whose end is not after its start plans no work: the screens and the
// server refuse it, and one stored earlier counts nowhere.
bool JourHoraire::travaille() const
{
    // These locals hide the text members of the same name. 08:00 to 17:00 gives 480 and 1020, a
    // working day; 22:00 to 06:00 gives 1320 and 360, which is not, so hours cannot run past
    // midnight.
    const std::optional<int> debut = debutMin();
    const std::optional<int> fin = finMin();
    return ouvre && debut && fin && *fin > *debut;
}

JourFerie JourFerie::fromMap(const QVariantMap& data)
{
    JourFerie f;
    f.date = values::text(data, QStringLiteral("date"));
    f.nom = values::text(data, QStringLiteral("nom"));
    f.paye = !rpFauxExact(data.value(QStringLiteral("paye")));
    return f;
}

QVariantMap JourFerie::toMap() const
{
    return {{QStringLiteral("date"), date}, {QStringLiteral("nom"), nom}, {QStringLiteral("paye"), paye}};
}

QString JourFerie::libelle() const
{
    // Two parts are month and day, three are year, month and day. Counting from the end lets both
    // forms share the code: "05-01" and "2025-05-01" both find the month at size - 2 and the day
    // last.
    const QStringList parts = date.split(u'-');
    if (parts.size() != 2 && parts.size() != 3)
        return date;
    const QString& moisTexte = parts.at(parts.size() - 2);
    bool ok = false;
    const int m = moisTexte.toInt(&ok);
    if (!ok || m < 1 || m > 12)
        return date;
    const QString& jourTexte = parts.last();
    const int j = jourTexte.toInt(&ok);
    // Going through a number drops the leading zero, "01" becoming "1"; a day that is not a number
    // is shown as written.
    QString texte = (ok ? QString::number(j) : jourTexte) + u' ' + nomDuMois(m);
    if (parts.size() == 3)
        texte += u' ' + parts.first();
    return texte;
}

ReglagesPresence ReglagesPresence::fromMap(const QVariantMap& data)
{
    ReglagesPresence r;
    const QVariantMap horaire = values::map(data, QStringLiteral("horaire"));
    // An empty or absent schedule means the default week, not seven closed days.
    if (horaire.isEmpty()) {
        r.horaire = horaireParDefaut();
    } else {
        // A weekday missing from a stored schedule is closed.
        for (const QString& cle : joursSemaineCles())
            r.horaire.insert(cle, JourHoraire::fromMap(values::asMap(horaire.value(cle))));
    }
    for (const QVariant& f : values::list(data, QStringLiteral("feries"))) {
        // Entries that are not maps are skipped; the others keep their stored order, on which
        // duJour depends.
        if (reading::isMap(f))
            r.feries.append(JourFerie::fromMap(values::asMap(f)));
    }
    r.graceMin = rpEntier(data, QStringLiteral("graceMin"), r.graceMin);
    r.depuis = values::text(data, QStringLiteral("depuis"));
    r.deduireTemps = reading::isTrue(data.value(QStringLiteral("deduireTemps")));
    r.payerHeuresSup = reading::isTrue(data.value(QStringLiteral("payerHeuresSup")));
    r.coefHeuresSup = rpReel(data, QStringLiteral("coefHeuresSup"), r.coefHeuresSup);
    r.antiRebondMin = rpEntier(data, QStringLiteral("antiRebondMin"), r.antiRebondMin);
    r.tauxChange = rpReel(data, QStringLiteral("tauxChange"), r.tauxChange);
    r.deviseRestitution = values::text(data, QStringLiteral("deviseRestitution"));
    r.formuleChange = values::text(data, QStringLiteral("formuleChange"), r.formuleChange);
    return r;
}

QVariantMap ReglagesPresence::toMap() const
{
    // A QVariantMap sorts its keys, so the Monday-first order is not stored; fromMap restores it
    // by walking joursSemaineCles(). An empty schedule is written as an empty map and therefore
    // reads back as the default week.
    QVariantMap jours;
    for (const QString& cle : horaire.keys())
        jours.insert(cle, horaire.value(cle).toMap());
    QVariantList listeFeries;
    for (const JourFerie& f : feries)
        listeFeries.append(f.toMap());
    return {
        {QStringLiteral("horaire"), jours},
        {QStringLiteral("feries"), listeFeries},
        {QStringLiteral("graceMin"), graceMin},
        {QStringLiteral("depuis"), depuis},
        {QStringLiteral("deduireTemps"), deduireTemps},
        {QStringLiteral("payerHeuresSup"), payerHeuresSup},
        {QStringLiteral("coefHeuresSup"), coefHeuresSup},
        {QStringLiteral("antiRebondMin"), antiRebondMin},
        {QStringLiteral("tauxChange"), tauxChange},
        {QStringLiteral("deviseRestitution"), deviseRestitution},
        {QStringLiteral("formuleChange"), formuleChange},
    };
}

HorairePresence ReglagesPresence::horaireParDefaut()
{
    HorairePresence h;
    for (const QString& cle : joursSemaineCles()) {
        JourHoraire j;
        // Saturday and Sunday keep the default times but stay closed, so opening one later starts
        // from 08:00 to 17:00.
        j.ouvre = cle != QLatin1String("sam") && cle != QLatin1String("dim");
        h.insert(cle, j);
    }
    return h;
}

HoraireDuJour ReglagesPresence::duJour(const QDate& day) const
{
    HoraireDuJour r;
    if (!day.isValid())
        return r;
    const QString cle = dayKey(day);
    // Dropping the year and its dash turns "2025-05-01" into "05-01", the form of a holiday that
    // returns every year.
    const QString moisJour = cle.mid(5);
    for (const JourFerie& f : feries) {
        // The first match wins, whichever form it has, so list order decides when a yearly and a
        // dated entry fall on the same day. The result then leaves `ouvre` false and both times
        // unset.
        if (f.date == cle || f.date == moisJour) {
            r.ferie = true;
            r.libelle = f.nom.isEmpty() ? QStringLiteral("jour férié") : f.nom;
            r.paye = f.paye;
            return r;
        }
    }
    const JourHoraire j = horaire.value(jourSemaineCle(day));
    r.libelle = joursSemaineNoms().at(day.dayOfWeek() - 1);
    r.debutMin = j.debutMin();
    r.finMin = j.finMin();
    // Since travaille() requires both times, `ouvre` being true guarantees that debutMin and
    // finMin hold values. They may also be set on a closed day, so test `ouvre` first.
    r.ouvre = j.travaille();
    return r;
}

// Converted to local time before the date is taken: 23:30 UTC on a Monday belongs to Tuesday where
// clocks are one hour ahead.
HoraireDuJour ReglagesPresence::duJour(const QDateTime& at) const { return duJour(at.toLocalTime().date()); }

} // namespace zerya::models
