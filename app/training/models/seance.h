#pragma once

// One class of a session, derived from its dates and weekly slots; never
// stored.

#include <QString>

namespace zerya::models {

struct Seance {
    QString jour; // "lundi" … "dimanche"
    QString date; // "yyyy-MM-dd"
    QString de;
    QString a;

    bool operator==(const Seance&) const = default;
};

} // namespace zerya::models
