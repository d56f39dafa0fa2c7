#pragma once

// The financial summary of a set of enrolments and expenses, never stored.
// Amounts in different currencies are never added together: each currency
// has its own sums, which the screens show with the currency's code.

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace zerya::models {

struct MontantsBilan {
    double encaisse = 0;        // every amount paid, whatever the status
    double resteAEncaisser = 0; // what those who still owe have left to pay, each at least 0
    double depense = 0;

    // (encaisse − depense) × 100 / encaisse, possibly negative; none while
    // nothing was collected.
    std::optional<double> tauxMarge() const;
    double marge() const;

    bool operator==(const MontantsBilan&) const = default;
};

struct BilanSession {
    QMap<QString, MontantsBilan> parDevise; // currency code -> its sums
    int inscritsActifs = 0;

    // The sums of one currency; all 0 when it holds none.
    MontantsBilan en(const QString& devise) const { return parDevise.value(devise); }
    QStringList devises() const { return parDevise.keys(); }

    bool operator==(const BilanSession&) const = default;
};

} // namespace zerya::models
