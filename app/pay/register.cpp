#include "pay/register.h"

#include "pay/ui/commercial_decompte_screen.h"
#include "pay/ui/commercial_reglages_screen.h"
#include "session/auth_controller.h"
#include "session/module.h"
#include "session/section_registry.h"

namespace zerya {

namespace {

QCoro::Task<void> payExpliquerTraitement(QWidget* from, const ui::ScreenArgs&)
{
    co_await ui::expliquerLeTraitement(from);
}

void payDeclare()
{
    // The screens and sheets of the sales agents' pay.
    // The statements screen; takes no parameter: the signed-in user's workspace.
    ui::registerScreen(QStringLiteral("CommercialDecompteScreen"),
                       [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
                           ui::CommercialDecompteScreen::Deps deps;
                           deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
                           deps.context = args.context;
                           deps.avecRetour = args.showBack;
                           deps.onBack = args.onBack;
                           return new ui::CommercialDecompteScreen(std::move(deps), parent);
                       });
    // The pay scheme screen: "agentUid" and "agentName" for one agent's
    // derogation, none for the house scheme.
    ui::registerScreen(QStringLiteral("CommercialReglagesScreen"), &ui::creerCommercialReglagesScreen);
    // "Comment ça se calcule".
    ui::registerSheet(QStringLiteral("ExpliquerTraitementSheet"), &payExpliquerTraitement);
}

} // namespace

const session::Module& payModule()
{
    static const session::DeclaringModule module(QStringLiteral("pay"), payDeclare);
    return module;
}

void registerPay()
{
    session::installModule(payModule());
}

} // namespace zerya
