#include "catalogue/register.h"

#include "catalogue/data/catalog_repository.h"
#include "catalogue/data/workspace_lists.h"
#include "catalogue/ui/catalog_import_sheet.h"
#include "catalogue/ui/catalog_screen.h"
#include "catalogue/ui/categories_screen.h"
#include "catalogue/ui/currencies_screen.h"
#include "catalogue/ui/expense_categories_screen.h"
#include "catalogue/ui/invoice_settings_screen.h"
#include "catalogue/ui/payment_modes_screen.h"
#include "catalogue/ui/sectors_screen.h"
#include "shell/state/auth_controller.h"
#include "shell/state/session_hooks.h"
#include "shell/state/workspace_session.h"
#include "shell/ui/section_registry.h"

namespace zerya {

namespace {

std::optional<models::AppUser> catalogueSignedInUser(const ui::ScreenArgs& args)
{
    return args.context.auth ? args.context.auth->user() : std::nullopt;
}

ui::ReferenceListDeps referenceListDeps(const ui::ScreenArgs& args)
{
    ui::ReferenceListDeps deps;
    deps.user = catalogueSignedInUser(args);
    deps.showBack = args.showBack;
    deps.onBack = args.onBack;
    return deps;
}

template<class Screen>
void registerReferenceList(const QString& name)
{
    ui::registerScreen(name, [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        return new Screen(referenceListDeps(args), parent);
    });
}

// Answers true once an import is written.
QCoro::Task<QVariant> openCatalogImport(QWidget* from, const ui::ScreenArgs& args)
{
    const QString tenantId = args.params.value(QStringLiteral("tenantId")).toString();
    if (!from || tenantId.isEmpty())
        co_return QVariant();
    const data::CatalogRepository repository(tenantId);
    const bool imported = co_await ui::CatalogImportSheet::ouvrir(from, repository);
    co_return imported;
}

} // namespace

void registerCatalogue()
{
    using ui::ScreenArgs;

    registerReferenceList<ui::CurrenciesScreen>(QStringLiteral("CurrenciesScreen"));
    registerReferenceList<ui::ExpenseCategoriesScreen>(QStringLiteral("ExpenseCategoriesScreen"));
    registerReferenceList<ui::PaymentModesScreen>(QStringLiteral("PaymentModesScreen"));
    registerReferenceList<ui::SectorsScreen>(QStringLiteral("SectorsScreen"));
    ui::registerScreen(QStringLiteral("CatalogScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::CatalogScreen::Deps deps;
        deps.user = catalogueSignedInUser(args);
        deps.context = args.context;
        deps.onBack = args.onBack;
        return new ui::CatalogScreen(std::move(deps), parent);
    });
    ui::registerScreen(QStringLiteral("CategoriesScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::CategoriesScreen::Deps deps;
        deps.user = catalogueSignedInUser(args);
        deps.onBack = args.onBack;
        return new ui::CategoriesScreen(std::move(deps), parent);
    });
    ui::registerScreen(QStringLiteral("InvoiceSettingsScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::InvoiceSettingsScreen::Deps deps;
        deps.user = catalogueSignedInUser(args);
        deps.tenant = args.context.tenant;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        deps.cleanupOwner = args.context.session;
        return new ui::InvoiceSettingsScreen(std::move(deps), parent);
    });

    state::SessionHooks& session = state::SessionHooks::instance();
    session.load = [](const QString& tenantId) { data::WorkspaceLists::instance().load(tenantId); };
    session.reset = [] { data::WorkspaceLists::instance().reset(); };
    ui::registerSheet(QStringLiteral("CatalogImportSheet"), openCatalogImport);
}

} // namespace zerya
