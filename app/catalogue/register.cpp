/*
 * Connects the catalogue to the shell through one module. declare() files screen and sheet
 * factories under string names; openWorkspace() hands the session a piece of work that starts
 * loading the process-wide reference lists when built and puts the built-in ones back on end().
 * The factories copy what a screen needs from ScreenArgs into that screen's own dependency struct.
 * registerCatalogue() only installs the module: declare() and openWorkspace() are reached through
 * the session::Module interface.
 */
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
#include "session/auth_controller.h"
#include "session/module.h"
#include "session/section_registry.h"
#include "session/workspace_session.h"

namespace zerya {

namespace {

std::optional<models::AppUser> catalogueSignedInUser(const ui::ScreenArgs& args)
{
    // Without an auth controller in the context the screen is still built, with no user.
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
    // The lambda captures nothing: the template argument fixes the class, and the arguments are
    // read at each opening, so the user is the one signed in at that moment. Screen must be
    // constructible from ReferenceListDeps and a parent widget.
    ui::registerScreen(name, [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        return new Screen(referenceListDeps(args), parent);
    });
}

// Answers true once an import is written.
QCoro::Task<QVariant> openCatalogImport(QWidget* from, const ui::ScreenArgs& args)
{
    // args is a reference that the coroutine frame does not copy, so it is read before the first
    // suspension. An absent parameter converts to an empty string and ends the same way as an
    // empty one.
    const QString tenantId = args.params.value(QStringLiteral("tenantId")).toString();
    if (!from || tenantId.isEmpty())
        co_return QVariant();
    // Held in the coroutine's frame, so the repository lasts as long as the sheet awaited below.
    const data::CatalogRepository repository(tenantId);
    const bool imported = co_await ui::CatalogImportSheet::ouvrir(from, repository);
    co_return imported;
}

} // namespace

namespace {

// The workspace's payment modes and currencies in their process-wide lists
// while it is signed in; at sign-out the built-in ones come back, so that the
// next account never starts with this workspace's.
class WorkspaceListsWork final : public session::WorkspaceWork {
public:
    // Starts the load without waiting for it. If end() comes first, reset() moves the generation
    // on and the late load writes nothing.
    explicit WorkspaceListsWork(const QString& tenantId) { data::WorkspaceLists::instance().load(tenantId); }
    void end() override { data::WorkspaceLists::instance().reset(); }
};

class CatalogueModule final : public session::Module {
public:
    QString name() const override { return QStringLiteral("catalogue"); }
    void declare() const override;
    std::unique_ptr<session::WorkspaceWork> openWorkspace(state::WorkspaceSession& session) const override
    {
        return std::make_unique<WorkspaceListsWork>(session.tenantId());
    }
};

} // namespace

void CatalogueModule::declare() const
{
    using ui::ScreenArgs;

    // These four take the same dependencies, hence the shared template; the screens below fill
    // structs of their own.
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
        // The session, not the screen, is given as owner of the clean-up, so that it need not be
        // tied to the screen's life.
        deps.cleanupOwner = args.context.session;
        return new ui::InvoiceSettingsScreen(std::move(deps), parent);
    });

    ui::registerSheet(QStringLiteral("CatalogImportSheet"), openCatalogImport);
}

const session::Module& catalogueModule()
{
    // Built at the first call and kept until the process ends, so the reference given to
    // installModule() stays valid.
    static const CatalogueModule module;
    return module;
}

void registerCatalogue()
{
    session::installModule(catalogueModule());
}

} // namespace zerya
