#pragma once

// What the cloud computes for the sales agents: one agent's statement for a
// period ("commercialDecompte") and his sales over a long period
// ("commercialPerformance"), read once from the function's result, with the
// balance the device works out from a statement. Nothing here is written
// back.

#include "common/models/field_operation.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

// What the cloud reports for one product of the commission.
struct CommissionProduit {
    double montant = 0;
    QString nom;
    qint64 unites = 0;

    static CommissionProduit fromMap(const QVariantMap& data);
    bool operator==(const CommissionProduit&) const = default;
};

// One working day of the transport.
struct JourneeTransport {
    QString jour; // day key
    qint64 fait = 0;
    qint64 objectif = 0;
    double du = 0;

    static JourneeTransport fromMap(const QVariantMap& data);
    bool operator==(const JourneeTransport&) const = default;
};

// The pay items of a statement, as they stand in the keys of `paye`.
inline const QString kPosteTransport = QStringLiteral("transport");
inline const QString kPosteFixe = QStringLiteral("fixe");
inline const QString kPosteCommission = QStringLiteral("commission");

struct DecompteCommercial {
    QString uid;
    QString nom;
    qint64 jours = 0; // the agent's working days in the period
    qint64 visites = 0;
    qint64 demos = 0;
    qint64 ventes = 0;
    double transportTotal = 0;
    QString transportDevise = QStringLiteral("CDF");
    double transportMontantJour = 0;
    double transportPlafond = 0; // the most the period can pay
    QString transportCondition = QStringLiteral("aucune");
    QString transportIndicateur = QStringLiteral("visites");
    bool transportDeborde = false;
    QList<JourneeTransport> transportDetail;
    double fixeMontant = 0;
    QString fixeDevise = QStringLiteral("USD");
    double fixePlafond = 0; // the full fixed salary
    QString fixeCondition = QStringLiteral("aucune");
    qint64 fixeObjectif = 0;
    qint64 fixeFait = 0;
    MontantsParDevise encaisse; // what the agent's own sales collected
    // Already paid, keyed by pay item and currency ("fixe|USD").
    OrderedMap<QString, double> paye;
    double commissionTotal = 0;
    QString commissionDevise = QStringLiteral("USD");
    QList<CommissionProduit> commissionDetail;
    MontantsParDevise du; // due for the period
    qint64 visitesJour = 0;
    qint64 demosSemaine = 0;
    qint64 ventesMois = 0;
    // "cibles": the workspace's team targets; otherwise the scheme's own.
    QString sourceObjectifs = QStringLiteral("commercial");
    // "horaire", "agent", anything else Monday to Friday.
    QString calendrier = QStringLiteral("defaut");

    // Missing or null keys (or parents) take their defaults. A value of the
    // wrong type (a text or a number where the other is expected, a part
    // that is not a map or a list, a null amount in "du") throws
    // FormatError.
    static DecompteCommercial fromMap(const QVariantMap& data);

    // The key of one payment in `paye`: the pay item, "|", the currency.
    static QString clePaye(const QString& poste, const QString& devise);

    // The payments summed per currency (the last piece of each key after
    // "|", or the whole key), in the order currencies first appear; sums in
    // cents.
    MontantsParDevise payeParDevise() const;
    // What is still due per currency, in the order of `du`: only amounts
    // above 0.004; an overpayment, or a currency paid but not due, never
    // shows.
    MontantsParDevise reste() const;
    // Nothing is left to pay (an empty `du` included).
    bool solde() const;
    // The one entry of `paye` for this pay item and currency; 0 when absent.
    double payeDe(const QString& poste, const QString& devise) const;

    bool operator==(const DecompteCommercial&) const = default;
};

// One agent's sales over a long period.
struct PerformanceCommercial {
    QString uid;
    qint64 ventes = 0;
    std::optional<qint64> taux; // percent of the target; none without one
    // "excellent", "atteint", "limite", "insuffisant".
    QString niveau = QStringLiteral("sans_objectif");
    QString phrase;

    // "nom" must be a text when present, and is not kept.
    static PerformanceCommercial fromMap(const QVariantMap& data);
    bool operator==(const PerformanceCommercial&) const = default;
};

// The result of "commercialDecompte".
struct ResultatDecomptes {
    QList<DecompteCommercial> agents; // in the cloud's order
    bool partiel = false;             // the server bounded the computation: incomplete figures
    // The team's size when the answer is a run of it ("debut", "limite"); none for the whole.
    std::optional<qint64> total;

    // Throws FormatError when the result's shape does not match: no partial list.
    static ResultatDecomptes fromMap(const QVariantMap& result);
    bool operator==(const ResultatDecomptes&) const = default;
};

// The result of "commercialPerformance".
struct ResultatPerformances {
    QList<PerformanceCommercial> agents;
    QString libelle; // the period's label, written by the server

    static ResultatPerformances fromMap(const QVariantMap& result);
    bool operator==(const ResultatPerformances&) const = default;
};

} // namespace zerya::models

// Handed by value to the pay widgets that other subsystems open by name.
Q_DECLARE_METATYPE(zerya::models::DecompteCommercial)
Q_DECLARE_METATYPE(zerya::models::PerformanceCommercial)
