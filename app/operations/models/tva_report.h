#pragma once

// The VAT report of a period: one line per article sold (sales and
// invoices; advances are not taxable sales) with its amounts before tax,
// VAT and with tax, and the totals per currency.

#include "base/ordered_map.h"
#include "common/models/field_operation.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace zerya::operations {

struct TvaLigne {
    double prixAchat = 0; // the line's purchase price, for margins elsewhere
    QString validePar;    // who took the money into the cash book
    QDateTime date;       // the operation's creation
    QString facture;
    QString client;
    QString operateur; // the agent who recorded the operation
    QString produit;
    qint64 qte = 0;
    double pu = 0;
    double remise = 0; // the line's share of the operation's discount
    double ht = 0;
    double taux = 0; // percent; 0 when the line carries no rate
    double tva = 0;
    double ttc = 0;
    QString devise;

    bool operator==(const TvaLigne&) const = default;
};

struct TvaTotal {
    QString devise;
    double ht = 0;
    double tva = 0;
    double ttc = 0;

    bool operator==(const TvaTotal&) const = default;
};

struct TvaRapport {
    QList<TvaLigne> lignes; // oldest first
    // In the order the currencies first appear in the lines.
    OrderedMap<QString, TvaTotal> totaux;

    bool estVide() const { return lignes.isEmpty(); }
};

// A line's price times its quantity before tax and before the discount:
// its VAT taken out when the operation's stored totals show prices that
// held it, as is. The sales figure of the collections screen.
double montantHtLigne(const models::FieldOperation& op, const models::OperationLine& line);

// Pure: the operations may come in any order. Amounts are rounded to cents;
// a currency's TTC total is computed from its rounded HT and VAT totals.
TvaRapport construireRapportTva(const QList<models::FieldOperation>& operations);

} // namespace zerya::operations
