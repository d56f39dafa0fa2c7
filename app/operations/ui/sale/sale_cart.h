#pragma once

// The counter sale's cart and the figures drawn from it, without the looks:
// one line per article, one currency per cart, totals and stock shortages.

#include "common/models/catalog_item.h"
#include "common/models/field_operation.h"
#include "common/models/invoice_settings.h"
#include "common/models/tax_totals.h"
#include "operations/models/stock_context.h"

#include <QList>
#include <QMap>
#include <QString>

namespace zerya::ui {

struct SaleLine {
    models::CatalogItem article;
    double qte = 1;
    double prix = 0; // unit price, in the article's currency
};

class SaleCart {
public:
    // One more unit of the article (a new line at its sale price when it is
    // not in the cart yet). An article in another currency than the cart's
    // is refused: the message says why, and the cart is left as it was.
    // Empty when added.
    QString ajouter(const models::CatalogItem& article);
    void retirer(int index);
    // Whole units, halves away from zero; never below 0.
    void setQte(int index, double qte);
    // Kept to the digits a unit price is typed with: only line totals and
    // sums are rounded to cents.
    void setPrix(int index, double prix);
    void vider() { m_lignes.clear(); }

    const QList<SaleLine>& lignes() const { return m_lignes; }
    bool isEmpty() const { return m_lignes.isEmpty(); }
    // The first line's currency; "USD" for an empty cart.
    QString devise() const;
    models::TotauxParDevise totaux(const models::InvoiceSettings& settings) const;
    // The cart currency's total with VAT, and its VAT; 0 when absent.
    double total(const models::InvoiceSettings& settings) const;
    double tva(const models::InvoiceSettings& settings) const;

    // What a line lacks in stock: 0 for a service or untracked stock.
    static double manque(const SaleLine& line, const models::StockContext& stock,
                         const QMap<QString, double>& dispo);
    // Stock tracked, blocking on and some line short.
    bool bloque(const models::StockContext& stock, const QMap<QString, double>& dispo) const;

    // The recorded lines, each with the VAT rate it was charged.
    QList<models::OperationLine> lignesEnregistrees(const models::InvoiceSettings& settings) const;

private:
    QList<SaleLine> m_lignes;
};

// A typed amount: a comma counts as the decimal point; unreadable or empty
// gives 0; rounded to cents.
double saleLireMontant(const QString& text);
// Why a typed amount is refused ("1,000", "1.2.3"), empty when it is read or
// empty: a refused advance must not pass for no advance.
QString saleRefusMontant(const QString& text);
// The received amount written by the screen for this total: empty for 0.
QString saleMontantRecu(double total);

} // namespace zerya::ui
