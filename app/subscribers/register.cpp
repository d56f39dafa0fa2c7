#include "subscribers/register.h"

#include "session/auth_controller.h"
#include "session/module.h"
#include "session/section_registry.h"
#include "subscribers/data/abonnement_repository.h"
#include "subscribers/ui/abonne_detail_screen.h"
#include "subscribers/ui/abonne_form_sheet.h"
#include "subscribers/ui/abonnements_screen.h"
#include "subscribers/ui/abonnes_list_screen.h"
#include "subscribers/ui/offre_abo_screen.h"
#include "subscribers/ui/reglages_abo_sheet.h"
#include "widgets/controls/snack_bar.h"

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
    data::AbonnementRepository repo(user->tenantId, user);
    co_await ui::ReglagesAboSheet::show(from, std::move(repo));
}

data::AbonnementRepository subscribersRepo(const ui::ScreenArgs& args)
{
    const std::optional<models::AppUser> user = args.context.auth ? args.context.auth->user() : std::nullopt;
    return data::AbonnementRepository(user ? user->tenantId : QString(), user);
}

// An edit answers the saved subscriber's identifier.
QCoro::Task<QVariant> subscribersOpenForm(QWidget* from, const ui::ScreenArgs& args)
{
    data::AbonnementRepository repo = subscribersRepo(args);
    const QVariantMap stored = args.params.value(QStringLiteral("abonne")).toMap();
    if (stored.isEmpty()) {
        const state::AppContext context = args.context;
        co_await ui::AbonneFormSheet::nouvelAbonne(from, std::move(repo), context);
        co_return QVariant();
    }
    const models::Abonne abonne = models::Abonne::fromMap(stored.value(QStringLiteral("id")).toString(), stored);
    const std::optional<QString> saved = co_await ui::AbonneFormSheet::show(from, std::move(repo), abonne);
    co_return saved ? QVariant(*saved) : QVariant();
}

} // namespace

namespace {

void subscribersDeclare()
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
    // A new subscriber, then its page (or the offer screen); with "abonne"
    // (its fields and "id"), that subscriber's edit.
    ui::registerSheet(QStringLiteral("AbonneFormSheet"), subscribersOpenForm);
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

} // namespace

const session::Module& subscribersModule()
{
    static const session::DeclaringModule module(QStringLiteral("subscribers"), subscribersDeclare);
    return module;
}

void registerSubscribers()
{
    session::installModule(subscribersModule());
}

} // namespace zerya
