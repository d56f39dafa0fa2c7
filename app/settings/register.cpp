/*
 * Declares the settings screens and one sheet under string names, so other modules can open them
 * without knowing their classes. registerSettings installs the module, and the module carries
 * settingsDeclare, which does the registrations. Each factory runs when its screen is asked for
 * and translates the generic ScreenArgs into what that screen's constructor takes, most often the
 * signed-in user, the back action and a few rights. The names and parameter keys are a contract
 * with the callers that open them.
 */
#include "settings/register.h"

#include "common/models/app_user.h"
#include "common/services/notification_service.h"
#include "platform/cloud/cloud_app.h"
#include "session/auth_controller.h"
#include "session/module.h"
#include "session/section_registry.h"
#include "settings/ui/cities_screen.h"
#include "settings/ui/delete_account_screen.h"
#include "settings/ui/diagnostic_screen.h"
#include "settings/ui/dosra_import_screen.h"
#include "settings/ui/email_screen.h"
#include "settings/ui/sector_picker.h"
#include "settings/ui/settings_screen.h"
#include "settings/ui/social_networks_screen.h"
#include "settings/ui/rappel_abonnement_screen.h"
#include "settings/ui/targets_screen.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QPointer>

#include <optional>

namespace zerya {

namespace {

std::optional<models::AppUser> signedInUser(const ui::ScreenArgs& args)
{
    // Without an auth controller the answer is the same as with nobody signed in, so the factories
    // below have a single empty case to handle.
    return args.context.auth ? args.context.auth->user() : std::nullopt;
}

// The history import is a sheet of the social inbox, opened by name.
void openHistoryImport(const state::AppContext& context, const data::CompteSocial& compte, QWidget* from)
{
    ui::ScreenArgs args;
    args.context = context;
    // These keys must match the ones the import sheet reads; a renamed key would simply be absent
    // there, with no compile error.
    args.params = {{QStringLiteral("reseau"), compte.reseau},   {QStringLiteral("compteId"), compte.compteId},
                   {QStringLiteral("nom"), compte.nom},         {QStringLiteral("abonnee"), compte.abonnee},
                   {QStringLiteral("vivant"), compte.vivant},   {QStringLiteral("raison"), compte.raison}};
    // The builder captures args by copy, since it may be run after this function has returned and
    // its locals are gone.
    ui::SheetBuilder builder = [args](ui::ZeryaSheet&) -> QWidget* {
        return ui::createScreen(QStringLiteral("ImportHistoriqueSheet"), args);
    };
    ui::SheetOptions options;
    options.isDismissible = false;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    ui::showZeryaSheet(from, std::move(builder), options);
}

} // namespace

namespace {

void settingsDeclare()
{
    using ui::ScreenArgs;
    using namespace ui::settings;

    ui::registerScreen(QStringLiteral("SettingsScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        return new ui::settings::SettingsScreen(args.context, parent);
    });
    // A workspace's trade, chosen among the platform's sectors: params
    // "currentSectorId" and "tenantId" (the operator's console names another
    // workspace than the caller's).
    ui::registerSheet(QStringLiteral("ChoisirSecteur"), [](QWidget* from, const ScreenArgs& args) -> QCoro::Task<void> {
        // This lambda is a coroutine that receives args by reference, so everything it needs is
        // copied into locals before the await. They live in the coroutine frame, while the
        // caller's args may be gone by the time the sheet closes.
        const QString current = args.params.value(QStringLiteral("currentSectorId")).toString();
        const QString tenantId = args.params.value(QStringLiteral("tenantId")).toString();
        std::optional<models::AppUser> caller = signedInUser(args);
        co_await ui::choisirSecteur(from, std::move(caller), current, tenantId);
    });
    ui::registerScreen(QStringLiteral("TargetsScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        return new ui::TargetsScreen(args, parent);
    });
    ui::registerScreen(QStringLiteral("CitiesScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        return new ui::CitiesScreen(signedInUser(args), nullptr, args.onBack, parent);
    });
    ui::registerScreen(QStringLiteral("RappelAbonnementScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        return new ui::RappelAbonnementScreen(signedInUser(args), nullptr, args.onBack, parent);
    });
    ui::registerScreen(QStringLiteral("DiagnosticScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::settings::DiagnosticScreen::Deps deps;
        // With nobody signed in, tenantId keeps its default and the screen still opens, so the
        // diagnostic can be reached in that state.
        if (const auto user = signedInUser(args))
            deps.tenantId = user->tenantId;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::settings::DiagnosticScreen(std::move(deps), parent);
    });
    ui::registerScreen(QStringLiteral("EmailScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        const auto user = signedInUser(args);
        ui::settings::EmailScreen::Deps deps;
        // The user is tested before its role is read; with nobody signed in the screen is built
        // without admin rights.
        deps.isAdmin = user && user->isAdmin();
        deps.tenant = args.context.tenant;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::settings::EmailScreen(std::move(deps), parent);
    });

    ui::registerScreen(QStringLiteral("SocialNetworksScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        const std::optional<models::AppUser> user = signedInUser(args);
        SocialNetworksScreen::Deps deps;
        deps.admin = user && user->isAdmin();
        deps.onBack = args.onBack;
        // The context is copied for the callback, which runs on a later user action, when the args
        // reference is no longer valid.
        const state::AppContext context = args.context;
        deps.openHistory = [context](const data::CompteSocial& compte, QWidget* from) {
            openHistoryImport(context, compte, from);
        };
        return new SocialNetworksScreen(std::move(deps), parent);
    });

    ui::registerScreen(QStringLiteral("DosraImportScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        const std::optional<models::AppUser> user = signedInUser(args);
        // The settings are read once a cloud app exists; otherwise the operator's workspace is an
        // empty string, which the test below refuses.
        const QString operatorTenantId = cloud::hasCloudApp() ? cloud::cloudSettings().operatorTenantId : QString();
        DosraImportScreen::Deps deps;
        deps.tenantId = user ? user->tenantId : QString();
        // The import is open to an admin of the operator's own workspace. The emptiness test
        // matters because an unset operator id would otherwise equal an empty tenantId and grant
        // access: with both empty, the comparison alone is true. Someone refused still gets the
        // screen, with allowed set to false.
        deps.allowed = user && user->isAdmin() && !operatorTenantId.isEmpty() && user->tenantId == operatorTenantId;
        deps.onBack = args.onBack;
        auto* screen = new DosraImportScreen(std::move(deps), parent);
        // Loading is started here, after construction, so code that builds this screen directly
        // has to call load itself.
        screen->load();
        return screen;
    });

    ui::registerScreen(QStringLiteral("DeleteAccountScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        const std::optional<models::AppUser> user = signedInUser(args);
        DeleteAccountScreen::Deps deps;
        deps.userEmail = user ? user->email : QString();
        // Detaching the push token and signing out are handed over as two separate actions, which
        // leaves their timing to the screen.
        deps.detachPushToken = [] { return services::NotificationService::instance().onSignedOut(); };
        // QPointer becomes null when the controller is destroyed, so a sign-out requested late,
        // after the deletion has gone through, does nothing instead of using a dangling pointer.
        QPointer<state::AuthController> auth(args.context.auth);
        deps.signOut = [auth] {
            if (auth)
                auth->signOut();
        };
        deps.onBack = args.onBack;
        return new DeleteAccountScreen(std::move(deps), parent);
    });
}

} // namespace

const session::Module& settingsModule()
{
    // The static is built on the first call and lives until the process ends, so the returned
    // reference stays valid and every call gives the same module.
    static const session::DeclaringModule module(QStringLiteral("settings"), settingsDeclare);
    return module;
}

void registerSettings()
{
    session::installModule(settingsModule());
}

} // namespace zerya
