/*
 * Computes what the operation sheet offers, reads, totals and refuses. The cart is the shared
 * input: its lines become taxable lines for the per-currency totals, and those totals, with the
 * sums typed as paid, feed the checks made before saving. The checks return the message of the
 * first failure, so their order decides what the seller reads. Amounts are compared with a margin
 * of 0.009, which absorbs floating-point noise yet still catches a missing cent.
 */
#include "operations/ui/sheet/operation_sheet_rules.h"

#include "common/models/montant_saisi.h"

#include "common/models/montant_texte.h"
#include "widgets/basics/formatters.h"

#include <cmath>

namespace zerya::ui {

QList<models::CatalogItem> feuilleOptions(const QList<models::CatalogItem>& catalogue, const QString& typed)
{
    // Only the typed side is lower-cased here; the index is compared as it stands.
    const QString query = typed.trimmed().toLower();
    QList<models::CatalogItem> out;
    for (const models::CatalogItem& item : catalogue) {
        if (out.size() >= kFeuilleMaxOptions)
            break;
        if (query.isEmpty() || item.searchIndex().contains(query))
            out << item;
    }
    return out;
}

// With stock tracking off the figure is the article's own quantity, and zero shows nothing. With
// tracking on it is the branch's availability, and zero is shown.
QString feuilleStockLabel(const models::CatalogItem& item, const models::StockContext& stock)
{
    if (!item.isProduct())
        return {};
    if (!stock.enabled)
        return item.qte > 0 ? QStringLiteral(" · stock ") + QString::number(item.qte) : QString();
    if (stock.cityName.isEmpty())
        return {};
    return QStringLiteral(" · stock ") + models::montantTexte(stock.dispo(item.id)) + QStringLiteral(" (") + stock.cityName
        + QStringLiteral(")");
}

QString feuilleOptionSubtitle(const models::CatalogItem& item, const models::StockContext& stock)
{
    return models::montantTexte(item.pv, item.devise) + feuilleStockLabel(item, stock);
}

std::optional<double> feuilleNombreLu(const QString& text, const models::ReglesMontant& regles)
{
    const models::MontantSaisi lu = models::lireMontantSaisi(text, regles);
    // A blank field and an unreadable one both give none, so a caller cannot tell them apart.
    if (lu.vide || !lu.ok())
        return std::nullopt;
    return lu.valeur;
}

double feuilleMontantLu(const QString& text)
{
    return feuilleNombreLu(text).value_or(0.0);
}

double feuilleTauxLigne(const models::InvoiceSettings& settings, const models::CatalogItem& item)
{
    return models::tauxTvaFacture(settings, item.tvaPercent).value_or(0.0);
}

models::TotauxParDevise feuilleTotaux(const QList<LigneFeuille>& cart, models::RemiseType remiseType,
                                      double remiseValeur, const models::InvoiceSettings& settings)
{
    // Line amounts go in before the discount, as price times quantity: 3 articles at 4 give 12.
    // The discount itself is left to calculerTotaux.
    QList<models::LigneTaxable> lignes;
    for (const LigneFeuille& l : cart)
        lignes << models::LigneTaxable{l.item.devise, l.price * double(l.qty), feuilleTauxLigne(settings, l.item)};
    return models::calculerTotaux(lignes, remiseType, settings.tvaIncluse, remiseValeur);
}

std::optional<QString> feuilleValiderMontants(models::OperationKind kind, const QList<LigneFeuille>& cart,
                                              const models::TotauxParDevise& totals,
                                              const QMap<QString, double>& paid, const models::StockContext& stock)
{
    if (cart.isEmpty())
        return QStringLiteral("Ajoutez au moins un article.");
    // A demo skips the stock checks, as does a stock setting that does not block sales.
    if (stock.enabled && stock.blockSaleWithoutStock && kind != models::OperationKind::demo) {
        // A missing branch is reported before the quantities, because the shortage message names
        // the branch. A cart of services alone passes.
        bool anyProduct = false;
        for (const LigneFeuille& l : cart)
            anyProduct = anyProduct || l.item.isProduct();
        if (anyProduct && stock.cityName.isEmpty())
            return QStringLiteral("Gestion de stock : votre compte n'est rattaché à aucune succursale. Votre "
                                  "administrateur doit définir votre succursale dans Paramètres → Utilisateurs.");
        for (const LigneFeuille& l : cart) {
            if (!l.item.isProduct())
                continue;
            const double dispo = stock.dispo(l.item.id);
            if (dispo < double(l.qty))
                return QStringLiteral("Stock insuffisant pour « ") + l.item.name + QStringLiteral(" » à ")
                    + stock.cityName + QStringLiteral(" : ") + models::montantTexte(dispo) + QStringLiteral(" en stock, ")
                    + QString::number(l.qty) + QStringLiteral(" demandé.");
        }
    }
    // Currencies are settled one by one, and a surplus in one does not cover another. With 10 due,
    // 9.995 passes because 10.004 is not below 10, while 9.99 reaches 9.999 and is refused for a
    // missing 0.01.
    if (kind == models::OperationKind::sale) {
        for (const QString& devise : totals.keys()) {
            const double total = totals.value(devise).ttc;
            const double in = paid.value(devise, 0.0);
            if (in + 0.009 < total)
                return QStringLiteral("Une vente doit être soldée. Il manque ")
                    + models::montantTexte(models::arrondiCentimes(total - in), devise)
                    + QStringLiteral(" — sinon émettez une facture à payer.");
        }
    }
    // A demo needs some money in one of the cart's currencies, not the full total; a sum typed in
    // another currency does not count.
    if (kind == models::OperationKind::demo) {
        bool any = false;
        for (const QString& devise : totals.keys())
            any = any || paid.value(devise, 0.0) > 0;
        if (!any)
            return QStringLiteral("Indiquez le montant encaissé.");
    }
    return std::nullopt;
}

QList<EcartTarif> feuilleSousTarif(const QList<LigneFeuille>& cart)
{
    QList<EcartTarif> out;
    for (int i = 0; i < cart.size(); ++i) {
        const LigneFeuille& l = cart.at(i);
        // At a tariff of 10, a price of 9 for 2 articles gives a gap of 2; a price of 9.995 is
        // within the margin and is not listed.
        if (l.price + 0.009 < l.item.pv)
            out << EcartTarif{i, (l.item.pv - l.price) * double(l.qty)};
    }
    return out;
}

QList<models::OperationLine> feuilleLignes(const QList<LigneFeuille>& cart, const models::InvoiceSettings& settings)
{
    QList<models::OperationLine> out;
    for (const LigneFeuille& l : cart) {
        out << models::OperationLine::vendue(l.item, l.price, l.qty, settings);
    }
    return out;
}

} // namespace zerya::ui
