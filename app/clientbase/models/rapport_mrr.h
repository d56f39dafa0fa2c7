#pragma once

// The recurring-revenue reading the server writes every night into
// tenants/{t}/analytics/mrr: the months of the series, the subscriptions the
// client records declare and the conversion of new accounts after their free
// month. Amounts are in USD, months run 1 to 12. A missing key or sub-map
// takes its default; a value of another kind than its key holds makes the
// whole reading fail (FormatError), except inside `serie` and `parAnnee`,
// where items of the wrong kind are dropped.

#include <QDateTime>
#include <QList>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

struct MrrMonth {
    qint64 year = 0;
    qint64 month = 0;
    double mrr = 0.0; // each payment spread over the months it covers
    qint64 clients = 0;
    bool futur = false; // not reached yet: paid in advance only

    static MrrMonth fromMap(const QVariantMap& data);

    bool operator==(const MrrMonth&) const = default;
};

// Declared on the client records; the server writes more numbers than these.
struct AbonnementsEtat {
    qint64 actifs = 0;
    double montantDosra = 0.0; // expected each month
    qint64 sansMontant = 0;    // valid records declaring no amount

    static AbonnementsEtat fromMap(const std::optional<QVariantMap>& data);

    bool operator==(const AbonnementsEtat&) const = default;
};

struct ConversionAnnee {
    qint64 annee = 0;
    qint64 crees = 0;
    qint64 convertis = 0;

    bool operator==(const ConversionAnnee&) const = default;
};

struct ConversionReport {
    qint64 total = 0; // 0: not measurable
    qint64 convertis = 0;
    QList<ConversionAnnee> parAnnee; // oldest first

    static ConversionReport fromMap(const std::optional<QVariantMap>& data);

    bool operator==(const ConversionReport&) const = default;
};

struct MrrReport {
    QList<MrrMonth> serie; // in the server's order
    qint64 paiements = 0;  // cash receipts the series comes from
    qint64 year = 0;       // the current month of the reading
    qint64 month = 1;
    AbonnementsEtat abonnements;
    ConversionReport conversion;
    std::optional<QDateTime> at; // local time

    // No map (no document): the empty report, the default value.
    static MrrReport fromMap(const std::optional<QVariantMap>& data);

    // The first month of the series matching the current one, and the month
    // before it.
    std::optional<MrrMonth> moisCourant() const;
    std::optional<MrrMonth> moisPrecedent() const;
    // Percent change since the previous month; none when that month had
    // nothing to compare with.
    std::optional<double> deltaPct() const;
    std::optional<double> deltaClientsPct() const;
    // The years of the series, oldest first, without repeats.
    QList<qint64> annees() const;
    // The months of one year, in series order.
    QList<MrrMonth> moisDe(qint64 annee) const;

    bool operator==(const MrrReport&) const = default;
};

} // namespace zerya::models
