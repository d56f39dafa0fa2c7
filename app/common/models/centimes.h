#pragma once

// Money counted in whole cents, so that sums and balances are exact: adding
// doubles drifts (0.1 + 0.2) and a huge amount wipes the small ones out.
// Amounts stay doubles in documents and on the way in; they are rounded to
// the cent when they enter a sum and come back as the nearest double.

#include <QtGlobal>

#include <cmath>
#include <compare>

namespace zerya::models {

class Centimes {
public:
    // Far beyond any sum a business holds, and still exact in a double;
    // counts saturate there instead of wrapping round.
    static constexpr qint64 kPlafond = qint64(1) << 53;

    constexpr Centimes() = default;
    static constexpr Centimes brut(qint64 n) { return Centimes(borne(n)); }
    // The nearest cent (half away from zero); not a number counts as 0.
    static Centimes de(double montant)
    {
        if (std::isnan(montant))
            return {};
        const double cents = std::round(montant * 100.0);
        if (cents >= double(kPlafond))
            return Centimes(kPlafond);
        if (cents <= -double(kPlafond))
            return Centimes(-kPlafond);
        return Centimes(qint64(cents));
    }

    constexpr qint64 nombre() const { return m_n; }
    double montant() const { return double(m_n) / 100.0; }

    constexpr Centimes operator+(Centimes b) const { return brut(m_n + b.m_n); }
    constexpr Centimes operator-(Centimes b) const { return brut(m_n - b.m_n); }
    constexpr Centimes operator-() const { return Centimes(-m_n); }
    constexpr Centimes& operator+=(Centimes b) { return *this = *this + b; }
    constexpr Centimes& operator-=(Centimes b) { return *this = *this - b; }
    constexpr auto operator<=>(const Centimes&) const = default;

private:
    constexpr explicit Centimes(qint64 n) : m_n(n) {}
    // Both operands are within the cap, so their sum never overflows.
    static constexpr qint64 borne(qint64 n) { return n > kPlafond ? kPlafond : (n < -kPlafond ? -kPlafond : n); }

    qint64 m_n = 0;
};

// a + b and a - b counted in cents, for sums kept in doubles.
inline double plusCentimes(double a, double b)
{
    return (Centimes::de(a) + Centimes::de(b)).montant();
}
inline double moinsCentimes(double a, double b)
{
    return (Centimes::de(a) - Centimes::de(b)).montant();
}
inline void ajouterCentimes(double& somme, double montant)
{
    somme = plusCentimes(somme, montant);
}

} // namespace zerya::models
