#include "subscribers/register.h"

#include "shell/state/auth_controller.h"
#include "shell/ui/section_registry.h"
#include "subscribers/data/abonnement_repository.h"
#include "subscribers/ui/abonnements/abonne_detail_screen.h"
#include "subscribers/ui/abonnements/offre_abo_screen.h"
#include "subscribers/ui/abonnements/reglages_abo_sheet.h"
#include "widgets/snack_bar.h"

namespace zerya {

namespace {

// The module's settings, for an administrator of the signed-in workspace.
QCoro::Task<void> subscribersOpenReglages(QWidget* from, const ui::ScreenArgs& args)
{
    const std::optional<models::AppUser> user = args.context.auth ? args.context.auth->user() : std::nullopt;
    if (!user || !user->isAdmin()) {
        ui::SnackBar::failure(from, QStringLiteral("Accès refusé : réservé à l'administrateur."));
        co_return;
    }
    co_await ui::ReglagesAboSheet::show(from, data::AbonnementRepository(user->tenantId, user));
}

} // namespace

void registerSubscribers()
{
    // Takes no parameter: the signed-in user's workspace.
    ui::registerSheet(QStringLiteral("ReglagesAboSheet"), subscribersOpenReglages);
    // Param "abonneId": the subscriber's document identifier.
    ui::registerScreen(QStringLiteral("AbonneDetailScreen"), [](const ui::ScreenArgs& args, QWidget* parent) {
        ui::AbonneDetailScreen::Deps deps;
        deps.abonneId = args.params.value(QStringLiteral("abonneId")).toString();
        deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
        deps.context = args.context;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::AbonneDetailScreen(std::move(deps), parent);
    });
    ui::registerScreen(QStringLiteral("OffreAboScreen"), [](const ui::ScreenArgs& args, QWidget* parent) {
        ui::OffreAboScreen::Deps deps;
        deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
        deps.context = args.context;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::OffreAboScreen(std::move(deps), parent);
    });
}

} // namespace zerya
