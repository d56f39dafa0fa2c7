#pragma once

// The working days of a period under the attendance rules: how many, how
// many have come by a reference day, and which holidays took one away. The
// caller passes rules it has already read.

#include "common/models/reglages_presence.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace zerya::models {

struct JoursOuvrables {
    int total = 0;
    int ecoules = 0; // on or before the reference day; never above `total`
    QStringList feriesDeduits; // labels of holidays on an otherwise worked weekday, each once

    // Every calendar day from `premier` to `dernier` inclusive, at most 800
    // of them; only each date's local day counts, not its time.
    static JoursOuvrables entre(const ReglagesPresence& reglages, const QDateTime& premier, const QDateTime& dernier,
                                const QDateTime& reference);
    static JoursOuvrables entre(const ReglagesPresence& reglages, const QDate& premier, const QDate& dernier,
                                const QDate& reference);

    // "3 jours ouvrables sur 22 — 1 mai déduit".
    QString phrase() const;

    bool operator==(const JoursOuvrables&) const = default;
};

} // namespace zerya::models
