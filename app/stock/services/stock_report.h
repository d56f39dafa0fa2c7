#pragma once

// The stock report: one row per product over the levels of one branch or of
// all branches, with the values of what remains at purchase and sale
// prices, totalled per currency (amounts of different currencies are never
// added together), and its landscape A4 document.

#include "common/documents/pdf_document.h"
#include "stock/models/stock.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace zerya::stock {

struct StockReportRow {
    QString productName;
    QString devise;
    double qteInit = 0; // summed over the branches merged into the row
    double entrees = 0;
    double sorties = 0;
    double qte = 0;
    double pa = 0; // catalogue prices; 0 when the product is not in it
    double pv = 0;

    double valeurAchat() const { return qte * pa; }
    double valeurVente() const { return qte * pv; }
    double benefice() const { return qte * (pv - pa); }
    bool operator==(const StockReportRow&) const = default;
};

using PrixDe = std::function<double(const QString& productId)>;

// Levels merged by product id (a later level adds its quantities, gives its
// currency and, when not empty, its name); sorted by lower-cased name.
QList<StockReportRow> buildStockReport(const QList<models::StockLevel>& levels, const PrixDe& paOf,
                                       const PrixDe& pvOf);

// The values of one currency.
struct StockReportTotal {
    QString devise;
    double achat = 0;
    double vente = 0;
    double benefice = 0;
    bool operator==(const StockReportTotal&) const = default;
};

// One entry per currency, in the order the currencies first appear.
QList<StockReportTotal> stockReportTotaux(const QList<StockReportRow>& rows);

// Each total with its currency, joined by three spaces.
QString stockReportSommes(const QList<StockReportTotal>& totaux, double StockReportTotal::*champ);

// The document; purchase values and profit only for an administrator.
documents::PdfDocument stockReportDocument(const QList<StockReportRow>& rows, bool admin, const QString& scopeName,
                                           const QDateTime& now);

// "rapport_stock_<yyyyMMdd>_<HHmm>.pdf".
QString stockReportFileName(const QDateTime& now);

} // namespace zerya::stock
