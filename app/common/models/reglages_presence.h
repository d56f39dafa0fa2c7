#pragma once

// The attendance rules of a workspace (`automations/presence`): the weekly
// service schedule, the public holidays, the grace and anti-bounce windows,
// what is deducted or paid, and how pay slips convert currencies. The cloud
// functions read the same document.

#include "base/ordered_map.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

// "lun" … "dim", Monday first: the order of iteration, writing and the
// default schedule.
const QStringList& joursSemaineCles();
// "Lundi" … "Dimanche", in the same order.
const QStringList& joursSemaineNoms();
// The key of a date's weekday ("lun" for a Monday); "" for an invalid date.
QString jourSemaineCle(const QDate& day);

// One weekday of the service schedule.
struct JourHoraire {
    bool ouvre = false;
    QString debut = QStringLiteral("08:00"); // local clock time, "8:00" or "08:00"
    QString fin = QStringLiteral("17:00");

    // `ouvre` only for a stored true; texts missing read their default.
    static JourHoraire fromMap(const QVariantMap& data);
    QVariantMap toMap() const;

    // Minutes since midnight; nothing when the text is not a time.
    std::optional<int> debutMin() const;
    std::optional<int> finMin() const;
    // Open with both times valid: a working weekday.
    bool travaille() const;

    bool operator==(const JourHoraire&) const = default;
};

// A public holiday: "MM-dd" every year, or "yyyy-MM-dd" that day only.
struct JourFerie {
    QString date;
    QString nom;
    bool paye = true;

    // `paye` falls only for a stored false.
    static JourFerie fromMap(const QVariantMap& data);
    QVariantMap toMap() const;

    // "1 mai", "25 décembre 2025"; the date unchanged when it is neither form.
    QString libelle() const;

    bool operator==(const JourFerie&) const = default;
};

// The schedule of one date.
struct HoraireDuJour {
    std::optional<int> debutMin; // meaningful only when `ouvre`
    bool ferie = false;
    std::optional<int> finMin;
    QString libelle; // the holiday's name, or the weekday's
    bool ouvre = false; // a working day
    bool paye = false; // a paid holiday

    bool operator==(const HoraireDuJour&) const = default;
};

using HorairePresence = OrderedMap<QString, JourHoraire>;

// The default value has an empty schedule (no working day); the rules read
// from a missing or empty document get the default schedule instead.
struct ReglagesPresence {
    HorairePresence horaire;
    QList<JourFerie> feries;
    int graceMin = 0;
    QString depuis; // day key from which attendance counts; empty: not set
    bool deduireTemps = false;
    bool payerHeuresSup = false;
    double coefHeuresSup = 1.0;
    int antiRebondMin = 2;
    double tauxChange = 0.0; // 0: no conversion
    QString deviseRestitution; // empty: no conversion
    QString formuleChange = QStringLiteral("diviser"); // or "multiplier"

    // From the document's data; an empty map for a missing document.
    static ReglagesPresence fromMap(const QVariantMap& data);
    // The document's eleven keys.
    QVariantMap toMap() const;

    // Monday to Friday open from 08:00 to 17:00, the weekend closed.
    static HorairePresence horaireParDefaut();

    // The schedule of the date's local day: the first matching holiday,
    // else its weekday (absent from the schedule: closed, 08:00 to 17:00).
    HoraireDuJour duJour(const QDate& day) const;
    HoraireDuJour duJour(const QDateTime& at) const;

    bool operator==(const ReglagesPresence&) const = default;
};

} // namespace zerya::models
