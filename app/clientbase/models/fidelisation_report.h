#pragma once

// The loyalty figures the cloud computes for a workspace: counts, the
// clients behind them, the steps of the subscription schedule and who
// stands on each today.

#include "base/values.h"
#include "common/models/record_reading.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

// The readers of the reports the cloud computes (these loyalty figures, the
// dashboard's analytics): a number is taken only as a number, any other kind
// reading as missing; texts take any value's text form (values::text); a
// flag is only the boolean true (reading::isTrue). A member holding a list
// must be a list and its entries that are not maps are skipped.
namespace reportReading {

// Any number truncated toward zero; 0 for anything else.
qint64 integer(const QVariant& v);
// The integer under a key, held in an int.
int count(const QVariantMap& m, const QString& key);
// None when absent or null, else the integer reader's value.
std::optional<qint64> optionalInteger(const QVariantMap& m, const QString& key);
// Any number as a real; none for anything else.
std::optional<double> real(const QVariantMap& m, const QString& key);

// Missing or null: empty; not a list: FormatError.
template<class T>
QList<T> rows(const QVariantMap& m, const QString& key)
{
    QList<T> out;
    for (const QVariant& entry : reading::list(m, key)) {
        if (reading::isMap(entry))
            out.append(T::fromMap(values::asMap(entry)));
    }
    return out;
}

} // namespace reportReading

// The relaunch audiences, shared by the report, the relaunch dialogs and
// the loyalty section.
namespace relance {
inline const QString kExpireSoon = QStringLiteral("expireSoon");
inline const QString kExpired = QStringLiteral("expired");
inline const QString kLongExpired = QStringLiteral("longExpired");
inline const QString kLost = QStringLiteral("lost");
inline const QString kBrevloAll = QStringLiteral("brevloAll");
inline const QString kBrevloDosra = QStringLiteral("brevloDosra");
inline const QString kBrevloSansDosra = QStringLiteral("brevloSansDosra");
} // namespace relance

struct EchelonAbonnement {
    QString cle;
    QString titre;
    QString action;

    static EchelonAbonnement fromMap(const QVariantMap& map);
};

struct FidelisationRow {
    QString id; // the client's conversation
    QString name;
    QString entreprise;
    QString fin; // as the cloud writes it
    int days = 0; // to the end: positive before it, negative after it
    QString phone;
    QString telAppel;
    QString email;
    QString city;
    QString reason;

    static FidelisationRow fromMap(const QVariantMap& map);
};

struct ProduitRevenue {
    QString produit;
    int count = 0;
    double revenue = 0;

    static ProduitRevenue fromMap(const QVariantMap& map);
};

struct BrevloRow {
    QString nom;
    QString phone;
    QString email;
    QString depuis; // year-month-day in its first ten characters
    bool dosra = false;

    static BrevloRow fromMap(const QVariantMap& map);
};

struct FidelisationReport {
    int tracked = 0;
    int aJour = 0;
    int expireSoon = 0;
    int expired = 0;
    int longExpired = 0;
    QList<FidelisationRow> expiringSoon;
    QList<FidelisationRow> recentlyExpired;
    int lost = 0;
    QList<FidelisationRow> lostRows;
    int renewals = 0;
    double renewalRevenue = 0;
    QList<ProduitRevenue> byProduit;
    int workersExcluded = 0;
    int brevloTotal = 0;
    int brevloAvecDosra = 0;
    int brevloSansDosra = 0;
    QList<BrevloRow> brevloRows;
    QList<EchelonAbonnement> echelons; // in the cloud's order
    QMap<QString, QList<FidelisationRow>> echeancier; // step key -> clients on it today
    QList<FidelisationRow> exactRows;
    std::optional<int> exactDays;

    // By the report readers above; missing numbers read 0, missing lists
    // empty. A list member that is not a list, an `echeancier` that is not a
    // map or that holds another value than a list or null throws
    // FormatError.
    static FidelisationReport fromMap(const QVariantMap& map);

    // The empty report stands for no report.
    bool isEmpty() const;

    // Percent, one decimal, of the tracked who are up to date or not yet
    // expired; none with nobody tracked.
    std::optional<double> healthRate() const;
};

} // namespace zerya::models
