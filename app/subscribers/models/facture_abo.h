#pragma once

// A period invoice: what the current period costs, what is still unpaid
// from before, less what was already paid. Composed on the device and never
// stored; its number comes from the subscriber and the period, so the same
// period always gives the same number.

#include "common/models/abonnement.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace zerya::models {

struct LigneFacture {
    QString libelle;
    double qte = 1;
    double prixUnitaire = 0;
    QString detail;

    double montant() const { return qte * prixUnitaire; }
    bool operator==(const LigneFacture&) const = default;
};

struct FactureAbo {
    QString numero;
    QList<LigneFacture> lignes;
    double total = 0;
    double dejaRegle = 0;
    double netAPayer = 0; // between 0 and total
    QString devise;
    QDate date;
    QDate echeance;
    QString periode;

    bool estSoldee() const { return netAPayer <= 0.009; }
};

// "07/03/2025".
QString dateFacture(const QDate& d);

// `prestations`: for a pay-per-service plan, the services rendered in the
// current period, newest first; empty for any other plan.
FactureAbo composerFacture(const Abonne& a, const EtatAbonne& etat, const std::optional<FormuleAbo>& formule,
                           const QDateTime& now, const QList<Prestation>& prestations);

// "ABO-" + the period key without dashes + "-" + every digit of the
// subscriber's identifier (at least four, zero-padded on the left).
QString numeroFacture(const Abonne& a, const QDate& date, Periodicite p);

// "07/03/2025", "Semaine du 03/03/2025", "Mars 2025", "1er trimestre 2025".
QString nomPeriode(const QDate& date, Periodicite p);

} // namespace zerya::models
