/*
 * Declares the trade module to the shell, registering its three screens under the names by which
 * they are opened and building the dependencies of the list and suppliers screens from the
 * arguments of the opening.
 */
#include "trade/register.h"

#include "session/auth_controller.h"
#include "session/module.h"
#include "session/section_registry.h"
#include "session/tenant_controller.h"
#include "trade/ui/suppliers_screen.h"
#include "trade/ui/trade_doc_editor_screen.h"
#include "trade/ui/trade_docs_screen.h"

namespace zerya {

namespace {

ui::TradeDeps tradeDepsOf(const ui::ScreenArgs& args)
{
    ui::TradeDeps deps;
    // Without an authentication controller the screen simply gets no user.
    deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
    deps.tenant = args.context.tenant;
    deps.showBack = args.showBack;
    deps.onBack = args.onBack;
    return deps;
}

} // namespace

namespace {

void tradeDeclare()
{
    // Params: "kind", "purchase_order" (the default) or "proforma".
    ui::registerScreen(QStringLiteral("TradeDocsScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        // A missing kind reads as an empty text, which tradeTypeFromParam refuses just like an
        // unknown one; both open the purchase orders.
        const models::TradeDocType type =
            models::tradeTypeFromParam(args.params.value(QStringLiteral("kind")).toString())
                .value_or(models::TradeDocType::po);
        return new ui::TradeDocsScreen(tradeDepsOf(args), type, {}, parent);
    });
    ui::registerScreen(QStringLiteral("SuppliersScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        return new ui::SuppliersScreen(tradeDepsOf(args), parent);
    });
    ui::registerScreen(QStringLiteral("TradeDocEditorScreen"), &ui::createTradeDocEditorScreen);
}

} // namespace

const session::Module& tradeModule()
{
    // The module is built at the first call and lives until the program ends, so the reference
    // handed to installModule stays valid.
    static const session::DeclaringModule module(QStringLiteral("trade"), tradeDeclare);
    return module;
}

void registerTrade()
{
    session::installModule(tradeModule());
}

} // namespace zerya
