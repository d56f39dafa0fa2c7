#pragma once

// A follow-up mark on a buyer of a catalogue product.

#include <QDateTime>
#include <QString>

#include <optional>

namespace zerya::models {

struct SuiviProduit {
    // How long ago `at` was, in words: "il y a 5 min", "il y a 3 h", "hier",
    // "il y a 12 jours", "il y a 4 mois", "il y a 2 an(s)"; "date inconnue"
    // without a moment. A moment in the future reads "il y a 1 min".
    static QString depuis(const std::optional<QDateTime>& at, const QDateTime& now);
};

} // namespace zerya::models
