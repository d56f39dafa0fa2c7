/*
 * Reads the stock settings, then the branches, then the levels of one branch: the settings decide
 * whether the rest is read, and the branch list gives the identifier the levels are asked for. The
 * result is filled in only after the last read, so a caller gets either the complete set or a
 * default one. Exceptions derived from std::exception end in a logged warning, not in the caller.
 */
#include "operations/data/stock_context_loader.h"

#include "contacts/city_repository.h"
#include "stock/data/stock_repository.h"

#include <QDebug>

#include <exception>

namespace zerya::data {

QCoro::Task<StockContextCharge> chargerStockContext(QString tenantId, QString userCityId, QString cityNameFallback,
                                                    std::shared_ptr<cloud::DocumentStore> documents)
{
    StockContextCharge charge;
    if (tenantId.isEmpty())
        co_return charge;
    try {
        const StockRepository stock(tenantId, documents);
        const models::StockSettings settings = co_await stock.fetchSettings();
        if (!settings.enabled)
            co_return charge;
        const CityRepository cities(tenantId, documents);
        const QList<models::City> branches = co_await cities.fetch();
        // Points into `branches`, which must stay unchanged while this is used, including across
        // the wait for the levels.
        const models::City* branche = nullptr;
        for (const models::City& city : branches) {
            if (!userCityId.isEmpty() && city.id == userCityId) {
                branche = &city;
                break;
            }
        }
        const QString nomRepli = cityNameFallback.trimmed();
        if (branche == nullptr && !nomRepli.isEmpty()) {
            for (const models::City& city : branches) {
                // Both names are compared trimmed but with exact case: " Goma " matches "Goma",
                // "goma" does not.
                if (!city.name.trimmed().isEmpty() && city.name.trimmed() == nomRepli) {
                    branche = &city;
                    break;
                }
            }
        }
        models::StockContext context;
        context.enabled = true;
        context.blockSaleWithoutStock = settings.blockSaleWithoutStock;
        if (branche != nullptr) {
            const QString cityId = branche->id;
            context.cityName = branche->name;
            const QList<models::StockLevel> levels = co_await stock.fetchLevels(cityId);
            // A product listed twice keeps its last quantity; one without a level reads as 0
            // through dispo().
            for (const models::StockLevel& level : levels)
                context.levels.insert(level.productId, level.qte);
            charge.cityId = cityId;
        }
        charge.context = context;
        charge.branches = branches;
    } catch (const std::exception& e) {
        qWarning() << "stock context unavailable:" << e.what();
        charge = {};
    }
    co_return charge;
}

} // namespace zerya::data
