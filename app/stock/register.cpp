/*
 * Makes the stock screens and sheets reachable from the shell under fixed string names.
 * registerStock() installs the single StockModule, whose declare() hands the registry one builder
 * or opener per name; no widget is made until one of them runs. Screen builders copy their inputs
 * from ScreenArgs into a Deps struct and return a new widget. The two sheet openers are coroutines
 * that first read what the sheet needs, through a repository made for the signed-in user, and then
 * open it. The same module tells the offline queue which kinds of stock move it owns.
 */
#include "stock/register.h"

#include "base/guarded_await.h"
#include "catalogue/data/catalog_repository.h"
#include "session/auth_controller.h"
#include "session/module.h"
#include "session/section_registry.h"
#include "session/workspace_session.h"
#include "stock/ui/inventory/inventory_count_screen.h"
#include "stock/ui/inventory/inventory_screen.h"
#include "stock/ui/stock_move_sheet.h"
#include "stock/ui/my_stock_screen.h"
#include "stock/ui/pending_stock_entries_screen.h"
#include "stock/ui/reports/city_agents_report_screen.h"
#include "stock/ui/reports/stock_audit_screen.h"
#include "stock/ui/reports/stock_report_screen.h"
#include "stock/ui/statements/agent_statement_screen.h"
#include "stock/ui/statements/product_statement_screen.h"
#include "stock/ui/stock_screen.h"
#include "stock/ui/stock_settings_sheet.h"
#include "sync/outbox_kind.h"
#include "widgets/controls/snack_bar.h"

#include <algorithm>

namespace zerya {

namespace {

// A missing key gives an invalid QVariant, whose text is empty, so a parameter left out and one
// passed empty look the same to callers. The fallback from "userName" to "agentName" below relies
// on this.
QString statementsRegisterParam(const ui::ScreenArgs& args, const char* key)
{
    return args.params.value(QString::fromLatin1(key)).toString();
}

// A context without an auth controller counts as nobody signed in. The user is returned by value:
// a screen or sheet that receives it keeps the user as he was when it was opened.
std::optional<models::AppUser> stockRegisterUser(const ui::ScreenArgs& args)
{
    return args.context.auth ? args.context.auth->user() : std::nullopt;
}

// The repository of the signed-in user's workspace, its moves queued in the
// session's offline queue.
data::StockRepository stockRegisterRepo(const ui::ScreenArgs& args, const std::optional<models::AppUser>& user)
{
    // Without a session there is no coordinator, and fileArgentDe receives null.
    sync::SyncCoordinator* queue = args.context.session ? &args.context.session->sync() : nullptr;
    // Built even when nobody is signed in, then with an empty tenant id, because both openers
    // below fill their Deps before they check the user.
    data::StockRepository repo(user ? user->tenantId : QString(), nullptr, data::CallableClient(),
                               sync::fileArgentDe(queue));
    if (user)
        repo.setUser(*user);
    return repo;
}

// Keeps the active products only. Names are compared in lower case by code unit, not by French
// alphabetical order, so "Écran" comes after "Zinc". The sort is stable: names that differ only in
// case stay in the order received.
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
    // args is a reference and this function is a coroutine, so everything wanted from args is
    // copied into deps before the first suspension. Keep it so: the caller's object may be gone
    // once an await has suspended, and code added further down should read deps instead.
    ui::StockMoveSheet::Deps deps{ui::StockMoveSheetArgs{}, stockRegisterRepo(args, stockRegisterUser(args)),
                                  stockRegisterUser(args), {}};
    // Without a user who may manage stock nothing is read: the sheet opens at once with blank
    // arguments, and deps.user, possibly empty, goes with it.
    if (!deps.user || !deps.user->mayManageStock()) {
        co_await ui::StockMoveSheet::ouvrir(from, std::move(deps));
        co_return;
    }
    // Refers into deps, which lives in the coroutine's frame, so it stays valid across the awaits.
    // It must not be used once deps has been moved into the sheet.
    ui::StockMoveSheetArgs& a = deps.args;
    a.tenantId = deps.user->tenantId;
    a.city.id = statementsRegisterParam(args, "cityId");
    a.city.name = statementsRegisterParam(args, "cityName");
    a.product.id = statementsRegisterParam(args, "productId");
    a.product.name = statementsRegisterParam(args, "productName");
    try {
        const data::CatalogRepository catalog(a.tenantId);
        const QList<models::CatalogItem> items = co_await guarded(from, catalog.fetchAll());
        // The full catalogue item replaces the one made from the parameters, which carries just an
        // id and a name. If no item has this id, the one from the parameters stays and the sheet
        // still opens.
        for (const models::CatalogItem& item : items) {
            if (item.id == a.product.id)
                a.product = item;
        }
        // The levels of the whole branch are fetched, then searched for the product. Finding none
        // is not an error: a.level keeps its initial value.
        const QList<models::StockLevel> levels = co_await guarded(from, deps.repo.fetchLevels(a.city.id));
        for (const models::StockLevel& level : levels) {
            if (level.productId == a.product.id)
                a.level = level;
        }
        a.settings = co_await guarded(from, deps.repo.fetchSettings());
    } catch (const std::exception&) {
        // One failure among the three reads is enough to give up, so the sheet never opens on
        // half-read data.
        ui::SnackBar::failure(from, QStringLiteral("Échec de l'opération. Réessayez."));
        co_return;
    }
    // Kept outside the try: an exception from the sheet itself goes to the caller instead of being
    // announced as a failed read.
    co_await ui::StockMoveSheet::ouvrir(from, std::move(deps));
}

// Follows the same course as the move sheet, but the reads require an administrator, not merely a
// user who may manage stock. Here too args is used only before the first await.
QCoro::Task<void> stockOpenSettingsSheet(QWidget* from, const ui::ScreenArgs& args)
{
    ui::StockSettingsSheet::Deps deps{ui::StockSettingsSheetArgs{}, stockRegisterRepo(args, stockRegisterUser(args)),
                                      stockRegisterUser(args)};
    if (!deps.user || !deps.user->isAdmin()) {
        co_await ui::StockSettingsSheet::ouvrir(from, std::move(deps));
        co_return;
    }
    deps.args.tenantId = deps.user->tenantId;
    try {
        deps.args.settings = co_await guarded(from, deps.repo.fetchSettings());
        const data::CatalogRepository catalog(deps.args.tenantId);
        const QList<models::CatalogItem> active = co_await guarded(from, catalog.fetchActive());
        // Stored in deps already filtered and sorted; if either read throws, this line is not
        // reached and no sheet opens.
        deps.args.products = stockRegisterProducts(active);
    } catch (const std::exception&) {
        ui::SnackBar::failure(from, QStringLiteral("Échec de l'opération. Réessayez."));
        co_return;
    }
    co_await ui::StockSettingsSheet::ouvrir(from, std::move(deps));
}

} // namespace

namespace {

// Has no fields, so one const instance can serve both roles, as module and as owner of queued
// moves.
class StockModule final : public session::Module, public sync::OutboxOwner {
public:
    QString name() const override { return QStringLiteral("stock"); }
    void declare() const override;
    // The stock moves recorded offline, replayed with their key.
    QList<sync::OutboxKind> outboxKinds() const override { return data::StockRepository::outboxKinds(); }
};

} // namespace

// The strings are the contract with whoever opens a screen: renaming one here means changing its
// callers too. The lambdas capture nothing, so whatever a screen needs must arrive through args
// when it is opened. Some screens receive the whole context, others just a copy of the user; a new
// screen should take the one its Deps asks for.
void StockModule::declare() const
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
    // The signed-in user's own stock.
    ui::registerScreen(QStringLiteral("MyStockScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::MyStockScreen::Deps deps;
        deps.context = args.context;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::MyStockScreen(std::move(deps), parent);
    });
    // tenantId, cityId, cityName, productId, productName.
    ui::registerScreen(QStringLiteral("ProductStatementScreen"),
                       [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
                           ui::ProductStatementScreen::Deps deps;
                           deps.context = args.context;
                           deps.showBack = args.showBack;
                           deps.onBack = args.onBack;
                           // The tenant comes from the parameters, not from the signed-in user, so
                           // the caller has to pass it along with the branch and the product.
                           deps.tenantId = statementsRegisterParam(args, "tenantId");
                           deps.cityId = statementsRegisterParam(args, "cityId");
                           deps.cityName = statementsRegisterParam(args, "cityName");
                           deps.productId = statementsRegisterParam(args, "productId");
                           deps.productName = statementsRegisterParam(args, "productName");
                           return new ui::ProductStatementScreen(std::move(deps), parent);
                       });
    // tenantId, uid, userName (or agentName), and productId, productName to
    // narrow it to one product.
    ui::registerScreen(QStringLiteral("AgentStatementScreen"),
                       [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
                           ui::AgentStatementScreen::Deps deps;
                           deps.context = args.context;
                           deps.showBack = args.showBack;
                           deps.onBack = args.onBack;
                           deps.tenantId = statementsRegisterParam(args, "tenantId");
                           deps.uid = statementsRegisterParam(args, "uid");
                           deps.agentName = statementsRegisterParam(args, "userName");
                           // "userName" wins when both are given; "agentName" is read only when
                           // the first is missing or empty. With neither, the name stays empty.
                           if (deps.agentName.isEmpty())
                               deps.agentName = statementsRegisterParam(args, "agentName");
                           deps.productId = statementsRegisterParam(args, "productId");
                           deps.productName = statementsRegisterParam(args, "productName");
                           return new ui::AgentStatementScreen(std::move(deps), parent);
                       });
    ui::registerScreen(QStringLiteral("StockReportScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::StockReportScreen::Deps deps;
        deps.user = stockRegisterUser(args);
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::StockReportScreen(std::move(deps), parent);
    });
    // "cityId": the branch shown first.
    ui::registerScreen(QStringLiteral("CityAgentsReportScreen"),
                       [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
                           ui::CityAgentsReportScreen::Deps deps;
                           deps.user = stockRegisterUser(args);
                           deps.cityId = args.params.value(QStringLiteral("cityId")).toString();
                           deps.showBack = args.showBack;
                           deps.onBack = args.onBack;
                           return new ui::CityAgentsReportScreen(std::move(deps), parent);
                       });
    ui::registerScreen(QStringLiteral("StockAuditScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::StockAuditScreen::Deps deps;
        deps.user = stockRegisterUser(args);
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::StockAuditScreen(std::move(deps), parent);
    });

    // Takes no parameter.
    ui::registerScreen(QStringLiteral("InventoryScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::InventoryScreen::Deps deps;
        deps.context = args.context;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::InventoryScreen(std::move(deps), parent);
    });

    // "inventoryId": the inventory shown.
    ui::registerScreen(QStringLiteral("InventoryCountScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::InventoryCountScreen::Deps deps;
        deps.inventoryId = args.params.value(QStringLiteral("inventoryId")).toString();
        deps.context = args.context;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::InventoryCountScreen(std::move(deps), parent);
    });
    // Parameters: cityId, cityName, productId, productName.
    ui::registerSheet(QStringLiteral("StockMoveSheet"), stockOpenMoveSheet);
    // Takes no parameter: the workspace whose settings are read is that of the signed-in user.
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

const session::Module& stockModule()
{
    // Built on the first call and kept until the program ends, so the reference given to
    // installModule stays valid for as long as the shell runs. Later calls return the same object.
    static const StockModule module;
    return module;
}

void registerStock()
{
    session::installModule(stockModule());
}

} // namespace zerya
