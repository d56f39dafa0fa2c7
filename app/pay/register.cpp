#include "pay/register.h"

#include "pay/ui/commercial_decompte_screen.h"
#include "pay/ui/commercial_reglages_screen.h"
#include "pay/ui/performance_longue.h"
#include "pay/ui/situation_financiere.h"
#include "session/auth_controller.h"
#include "session/module.h"
#include "session/section_registry.h"

namespace zerya {

namespace {

// The pay blocks other screens embed by name: a statement ("decompte") and
// the long-run sales ("lignes"), each with its "titre" and "sousTitre".
QWidget* payCreerSituation(const ui::ScreenArgs& args, QWidget* parent)
{
    const QVariantMap& p = args.params;
    return new ui::SituationFinanciere(p.value(QStringLiteral("decompte")).value<models::DecompteCommercial>(),
                                       p.value(QStringLiteral("titre")).toString(),
                                       p.value(QStringLiteral("sousTitre")).toString(),
                                       p.value(QStringLiteral("compact")).toBool(), parent);
}

QWidget* payCreerPerformanceLongue(const ui::ScreenArgs& args, QWidget* parent)
{
    const QVariantMap& p = args.params;
    return new ui::PerformanceLongue(p.value(QStringLiteral("lignes")).value<ui::PerformanceLongue::Lignes>(),
                                     p.value(QStringLiteral("titre")).toString(),
                                     p.value(QStringLiteral("sousTitre")).toString(), parent);
}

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
    ui::registerScreen(QStringLiteral("SituationFinanciere"), &payCreerSituation);
    ui::registerScreen(QStringLiteral("PerformanceLongue"), &payCreerPerformanceLongue);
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
