/*
 * Holds the cart as a list of lines and works out its totals, VAT and stock shortages from that
 * list on each call; no figure is cached. Lines enter through ajouter(), which keeps a single
 * currency, so devise() can read it from the first line and total() and tva() can pick that one
 * entry out of totaux(). Invoice settings, stock context and available quantities come in as
 * arguments, so the result is only as current as what the caller passes.
 */
#include "operations/ui/sale/sale_cart.h"

#include "common/models/montant_saisi.h"
#include "common/models/montant_texte.h"

#include <cmath>

namespace zerya::ui {

QString SaleCart::ajouter(const models::CatalogItem& article)
{
    // Articles are matched by id alone, before the currency check: adding the same one again turns
    // quantity 1 into 2, and the line keeps its article copy and any price typed through
    // setPrix().
    for (SaleLine& line : m_lignes) {
        if (line.article.id == article.id) {
            line.qte += 1;
            return {};
        }
    }
    // One registration holds one currency: a second one would be left out
    // of what is due and paid.
    if (!m_lignes.isEmpty() && article.devise != devise()) {
        return QStringLiteral("Le panier est en %1 : « %2 » est en %3. Enregistrez une vente par devise.")
            .arg(devise(), article.name.trimmed(), article.devise);
    }
    m_lignes.append(SaleLine{article, 1, models::arrondiPrixUnitaire(article.pv)});
    return {};
}

void SaleCart::retirer(int index)
{
    if (index >= 0 && index < m_lignes.size())
        m_lignes.removeAt(index);
}

void SaleCart::setQte(int index, double qte)
{
    // Recorded quantities are whole: the cart shows and totals what is sent.
    if (index >= 0 && index < m_lignes.size())
        m_lignes[index].qte = std::max(0.0, std::round(qte));
}

void SaleCart::setPrix(int index, double prix)
{
    if (index >= 0 && index < m_lignes.size())
        m_lignes[index].prix = models::arrondiPrixUnitaire(prix);
}

QString SaleCart::devise() const
{
    return m_lignes.isEmpty() ? QStringLiteral("USD") : m_lignes.first().article.devise;
}

models::TotauxParDevise SaleCart::totaux(const models::InvoiceSettings& settings) const
{
    QList<models::LigneTaxable> taxables;
    for (const SaleLine& line : m_lignes) {
        // When tauxTvaFacture() gives no rate, the line is counted at 0 %. The product goes in
        // unrounded: 3 units at 0.335 are passed as about 1.005.
        const std::optional<double> taux = models::tauxTvaFacture(settings, line.article.tvaPercent);
        taxables.append({line.article.devise, line.prix * line.qte, taux.value_or(0)});
    }
    return models::calculerTotaux(taxables, models::RemiseType::aucune, settings.tvaIncluse, 0);
}

double SaleCart::total(const models::InvoiceSettings& settings) const
{
    const models::TotauxParDevise all = totaux(settings);
    return all.contains(devise()) ? all.value(devise()).ttc : 0;
}

double SaleCart::tva(const models::InvoiceSettings& settings) const
{
    const models::TotauxParDevise all = totaux(settings);
    return all.contains(devise()) ? all.value(devise()).tva : 0;
}

double SaleCart::manque(const SaleLine& line, const models::StockContext& stock, const QMap<QString, double>& dispo)
{
    if (!stock.enabled || !line.article.isProduct())
        return 0;
    // An article with no entry in dispo counts as 0 in stock, so 5 ordered are 5 short; with 3
    // available, 2 are.
    const double missing = line.qte - dispo.value(line.article.id, 0.0);
    return missing > 0 ? missing : 0;
}

bool SaleCart::bloque(const models::StockContext& stock, const QMap<QString, double>& dispo) const
{
    if (!stock.enabled || !stock.blockSaleWithoutStock)
        return false;
    for (const SaleLine& line : m_lignes) {
        if (manque(line, stock, dispo) > 0)
            return true;
    }
    return false;
}

QList<models::OperationLine> SaleCart::lignesEnregistrees(const models::InvoiceSettings& settings) const
{
    QList<models::OperationLine> out;
    for (const SaleLine& line : m_lignes) {
        const models::OperationLine l =
            models::OperationLine::vendue(line.article, line.prix, static_cast<qint64>(std::round(line.qte)), settings);
        out.append(l);
    }
    return out;
}

double saleLireMontant(const QString& text)
{
    return models::montantOuZero(text);
}

QString saleRefusMontant(const QString& text)
{
    return models::lireMontantSaisi(text).erreur;
}

QString saleMontantRecu(double total)
{
    return total == 0 ? QString() : models::montantTexte(total);
}

} // namespace zerya::ui
