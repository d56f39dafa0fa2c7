#include "subscribers/register.h"

#include "shell/state/auth_controller.h"
#include "shell/ui/section_registry.h"
#include "subscribers/data/abonnement_repository.h"
#include "subscribers/ui/abonnements/abonne_form_sheet.h"
#include "subscribers/ui/abonnements/abonnements_screen.h"
#include "subscribers/ui/abonnements/abonnes_list_screen.h"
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

data::AbonnementRepository subscribersRepo(const ui::ScreenArgs& args)
{
    const std::optional<models::AppUser> user = args.context.auth ? args.context.auth->user() : std::nullopt;
    return data::AbonnementRepository(user ? user->tenantId : QString(), user);
}

} // namespace

void registerSubscribers()
{
    // A home-shell section without "Retour", a hub page with it.
    ui::registerScreen(QStringLiteral("AbonnementsScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        return new ui::AbonnementsScreen(subscribersRepo(args), args.context, args.showBack, args.onBack, parent);
    });
    // Params: "filtre", "tous" (the default), "aJour", "bientot" or "expire".
    ui::registerScreen(QStringLiteral("AbonnesListScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        return new ui::AbonnesListScreen(subscribersRepo(args),
                                         ui::abo::filtreDepuis(args.params.value(QStringLiteral("filtre")).toString()),
                                         args.context, args.showBack, args.onBack, parent);
    });
    // A new subscriber, then its page (or the offer screen).
    ui::registerSheet(QStringLiteral("AbonneFormSheet"), [](QWidget* from, const ui::ScreenArgs& args) {
        return ui::AbonneFormSheet::nouvelAbonne(from, subscribersRepo(args), args.context);
    });
    // Takes no parameter: the signed-in user's workspace.
    ui::registerSheet(QStringLiteral("ReglagesAboSheet"), subscribersOpenReglages);
}

} // namespace zerya
