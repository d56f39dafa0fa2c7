#pragma once

// One performance line of an ad over a period, as the ads' performance
// report gives it, with the ratios the analysis screen derives from it.

#include "common/models/currency.h"

#include <QMap>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

struct AdPerf {
    QString sourceId;  // the ad identifier
    QString nom;
    QString titre;
    QString city;      // the branch the ad is attached to
    bool declaree = false;
    Montants depense;
    Montants investissement;
    qint64 contacts = 0;
    qint64 contactsRoutes = 0;
    qint64 enAttente = 0;
    qint64 ventes = 0;
    Montants ca;
    Montants encaisse;
    Montants restantDu;
    Montants marge;
    qint64 margeInconnue = 0;

    static AdPerf fromMap(const QVariantMap& data);
    // The numbers of a stored map under its keys; anything else gives none.
    static Montants table(const QVariant& value);
    // A table's amount in a currency, 0 when absent.
    static double montant(const Montants& table, const QString& devise) { return table.value(devise, 0.0); }

    std::optional<double> profitNet(const QString& devise) const;
    std::optional<double> roas(const QString& devise) const;
    std::optional<double> coutParContact(const QString& devise) const;
    std::optional<double> coutParVente(const QString& devise) const;
    std::optional<double> panierMoyen(const QString& devise) const;
    std::optional<double> conversion() const;
    // The name shown: the name, else the title, else the ad identifier.
    QString libelle() const;
    // As libelle, "Sans nom" when that is empty.
    QString nomAffiche() const;
};

} // namespace zerya::models
