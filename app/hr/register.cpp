#include "hr/register.h"

#include "hr/data/rh_repository.h"
#include "hr/ui/lettre_composer_screen.h"
#include "hr/ui/rh_screen.h"
#include "session/auth_controller.h"
#include "session/module.h"
#include "session/section_registry.h"
#include "session/staff_hooks.h"

namespace zerya {

namespace {

QCoro::Task<QList<models::Travailleur>> hrStaffDirectory(QString tenantId)
{
    const data::RhRepository repository(std::move(tenantId));
    co_return co_await repository.fetchTravailleurs();
}

void hrDeclare()
{
    // The workspace's workers for the subsystems below (the composer's cards).
    session::staffDirectory.provide(&hrStaffDirectory);

    // The screens and sheets of human resources.
    // The HR screen; takes no parameter: the signed-in user's workspace.
    ui::registerScreen(QStringLiteral("RhScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::RhScreen::Deps deps;
        deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
        deps.context = args.context;
        deps.avecRetour = args.showBack;
        deps.onBack = args.onBack;
        return new ui::RhScreen(std::move(deps), parent);
    });
    // The letter composer, opened from the letters tab with what it resumes.
    ui::registerScreen(QStringLiteral("LettreComposerScreen"), &ui::creerLettreComposerScreen);
}

} // namespace

const session::Module& hrModule()
{
    static const session::DeclaringModule module(QStringLiteral("hr"), hrDeclare);
    return module;
}

void registerHr()
{
    session::installModule(hrModule());
}

} // namespace zerya
