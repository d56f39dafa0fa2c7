#include "stock/register.h"

#include "catalogue/data/catalog_repository.h"
#include "shell/state/auth_controller.h"
#include "shell/ui/section_registry.h"
#include "stock/ui/move_sheet.h"
#include "stock/ui/pending_entries_screen.h"
#include "stock/ui/stock_screen.h"
#include "stock/ui/stock_settings_sheet.h"
#include "widgets/snack_bar.h"

#include <QPointer>

#include <algorithm>

namespace zerya {

namespace {

std::optional<models::AppUser> stockRegisterUser(const ui::ScreenArgs& args)
{
    return args.context.auth ? args.context.auth->user() : std::nullopt;
}

QString stockRegisterParam(const ui::ScreenArgs& args, const char* key)
{
    return args.params.value(QString::fromLatin1(key)).toString();
}

// The repository of the signed-in user's workspace, its moves queued in the
// session's offline queue.
data::StockRepository stockRegisterRepo(const ui::ScreenArgs& args, const std::optional<models::AppUser>& user)
{
    data::StockRepository repo(user ? user->tenantId : QString(), nullptr, data::CallableClient(),
                               data::StockRepository::fileDe(args.context.session));
    if (user)
        repo.setUser(*user);
    return repo;
}

QList<models::CatalogItem> stockRegisterProducts(const QList<models::CatalogItem>& items)
{
    QList<models::CatalogItem> out;
    for (const models::CatalogItem& item : items) {
        if (item.isProduct() && item.active)
            out.append(item);
    }
    std::stable_sort(out.begin(), out.end(), [](const models::CatalogItem& a, const models::CatalogItem& b) {
        return a.name.toLower() < b.name.toLower();
    });
    return out;
}

// The sheet by name: the product, its level and the settings are read anew.
QCoro::Task<void> stockOpenMoveSheet(QWidget* from, const ui::ScreenArgs& args)
{
    QPointer<QWidget> guard(from);
    ui::StockMoveSheet::Deps deps{ui::StockMoveSheetArgs{}, stockRegisterRepo(args, stockRegisterUser(args)),
                                  stockRegisterUser(args), {}};
    if (!deps.user || !deps.user->mayManageStock()) {
        co_await ui::StockMoveSheet::ouvrir(from, std::move(deps));
        co_return;
    }
    ui::StockMoveSheetArgs& a = deps.args;
    a.tenantId = deps.user->tenantId;
    a.city.id = stockRegisterParam(args, "cityId");
    a.city.name = stockRegisterParam(args, "cityName");
    a.product.id = stockRegisterParam(args, "productId");
    a.product.name = stockRegisterParam(args, "productName");
    try {
        const data::CatalogRepository catalog(a.tenantId);
        const QList<models::CatalogItem> items = co_await catalog.fetchAll();
        for (const models::CatalogItem& item : items) {
            if (item.id == a.product.id)
                a.product = item;
        }
        const QList<models::StockLevel> levels = co_await deps.repo.fetchLevels(a.city.id);
        for (const models::StockLevel& level : levels) {
            if (level.productId == a.product.id)
                a.level = level;
        }
        a.settings = co_await deps.repo.fetchSettings();
    } catch (...) {
        if (guard)
            ui::SnackBar::failure(guard, QStringLiteral("Échec de l'opération. Réessayez."));
        co_return;
    }
    if (!guard)
        co_return;
    co_await ui::StockMoveSheet::ouvrir(guard, std::move(deps));
}

QCoro::Task<void> stockOpenSettingsSheet(QWidget* from, const ui::ScreenArgs& args)
{
    QPointer<QWidget> guard(from);
    ui::StockSettingsSheet::Deps deps{ui::StockSettingsSheetArgs{}, stockRegisterRepo(args, stockRegisterUser(args)),
                                      stockRegisterUser(args)};
    if (!deps.user || !deps.user->isAdmin()) {
        co_await ui::StockSettingsSheet::ouvrir(from, std::move(deps));
        co_return;
    }
    deps.args.tenantId = deps.user->tenantId;
    try {
        deps.args.settings = co_await deps.repo.fetchSettings();
        const data::CatalogRepository catalog(deps.args.tenantId);
        deps.args.products = stockRegisterProducts(co_await catalog.fetchActive());
    } catch (...) {
        if (guard)
            ui::SnackBar::failure(guard, QStringLiteral("Échec de l'opération. Réessayez."));
        co_return;
    }
    if (!guard)
        co_return;
    co_await ui::StockSettingsSheet::ouvrir(guard, std::move(deps));
}

} // namespace

void registerStock()
{
    using ui::ScreenArgs;

    // Takes no parameter: the signed-in user decides what it shows.
    ui::registerScreen(QStringLiteral("StockScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::StockScreen::Deps deps;
        deps.context = args.context;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::StockScreen(std::move(deps), parent);
    });
    // Parameters: cityId, cityName, productId, productName.
    ui::registerSheet(QStringLiteral("StockMoveSheet"), stockOpenMoveSheet);
    ui::registerSheet(QStringLiteral("StockSettingsSheet"), stockOpenSettingsSheet);
    ui::registerScreen(QStringLiteral("PendingStockEntriesScreen"),
                       [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
                           ui::PendingStockEntriesScreen::Deps deps;
                           deps.user = stockRegisterUser(args);
                           deps.showBack = args.showBack;
                           deps.onBack = args.onBack;
                           return new ui::PendingStockEntriesScreen(std::move(deps), parent);
                       });
}

} // namespace zerya
