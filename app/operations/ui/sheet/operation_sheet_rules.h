#pragma once

// The arithmetic and checks of the operation sheet, apart from its widgets:
// the product picker's options and stock hint, the amounts read from the
// fields, the totals of the cart and the checks before saving.

#include "common/models/catalog_item.h"
#include "common/models/field_operation.h"
#include "common/models/invoice_settings.h"
#include "common/models/montant_saisi.h"
#include "common/models/tax_totals.h"
#include "operations/models/stock_context.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace zerya::ui {

// One row of the sheet's cart.
struct LigneFeuille {
    models::CatalogItem item;
    qint64 qty = 1;
    double price = 0; // unit price, in the item's currency
};

// A line priced below its tariff: the gap over the whole quantity.
struct EcartTarif {
    int index = 0; // in the cart
    double ecart = 0;
};

inline constexpr int kFeuilleMaxOptions = 30;

// The catalogue articles offered for what is typed: the whole catalogue for
// a blank text, else those whose search index holds the trimmed, lower-cased
// text; in catalogue order, at most 30.
QList<models::CatalogItem> feuilleOptions(const QList<models::CatalogItem>& catalogue, const QString& typed);
// " · stock 12 (Centre)", " · stock 7" or "" (services, untracked without
// a quantity, tracked without a branch).
QString feuilleStockLabel(const models::CatalogItem& item, const models::StockContext& stock);
// "25 USD · stock 3.50 (Centre)".
QString feuilleOptionSubtitle(const models::CatalogItem& item, const models::StockContext& stock);

// A typed amount: a comma read as a decimal point, at most two decimals
// (a unit price: four); none when the text is not a number.
std::optional<double> feuilleNombreLu(const QString& text, const models::ReglesMontant& regles = {});
// The same, 0 when the text is not a number.
double feuilleMontantLu(const QString& text);

// The rate charged on a line under the settings; 0 without VAT.
double feuilleTauxLigne(const models::InvoiceSettings& settings, const models::CatalogItem& item);
// Per-currency totals of the cart, in order of first appearance.
models::TotauxParDevise feuilleTotaux(const QList<LigneFeuille>& cart, models::RemiseType remiseType,
                                      double remiseValeur, const models::InvoiceSettings& settings);

// The first failing check before saving, or none. `paid` holds what was
// typed per currency.
std::optional<QString> feuilleValiderMontants(models::OperationKind kind, const QList<LigneFeuille>& cart,
                                              const models::TotauxParDevise& totals,
                                              const QMap<QString, double>& paid, const models::StockContext& stock);

// Lines whose price + 0.009 is below their item's price, in cart order.
QList<EcartTarif> feuilleSousTarif(const QList<LigneFeuille>& cart);

// The lines as registered; each carries the rate charged, whatever the VAT
// mode, so that the VAT report reads back what was invoiced.
QList<models::OperationLine> feuilleLignes(const QList<LigneFeuille>& cart, const models::InvoiceSettings& settings);

} // namespace zerya::ui
