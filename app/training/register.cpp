/*
 * Ties the training screens to the session's module system. A single module carries a declaring
 * function that maps each screen name to the factory building that screen, and registerTraining()
 * hands this module to the installer.
 */
#include "training/register.h"

#include "session/module.h"
#include "session/section_registry.h"
#include "training/ui/formation_settings_screen.h"
#include "training/ui/session_detail_screen.h"
#include "training/ui/session_form_screen.h"
#include "training/ui/sessions_analyse_screen.h"
#include "training/ui/sessions_screen.h"

namespace zerya {

namespace {

void trainingDeclare()
{
    // The screens and sheets of the training sessions.
    ui::registerScreen(QStringLiteral("SessionsScreen"), &ui::creerSessionsScreen);
    ui::registerScreen(QStringLiteral("FormationReglagesScreen"), &ui::creerFormationSettingsScreen);
    ui::registerScreen(QStringLiteral("SessionsAnalyseScreen"), &ui::creerSessionsAnalyseScreen);
    // "sessionId" (empty: a new session) and, for a new one, "mode".
    ui::registerScreen(QStringLiteral("SessionFormScreen"), &ui::creerSessionFormScreen);
    ui::registerScreen(QStringLiteral("SessionDetailScreen"), &ui::creerSessionDetailScreen);
}

} // namespace

const session::Module& trainingModule()
{
    // Built on the first call and the same object on each later one, so the returned reference
    // stays good after the call. The declaring function is only passed here, not called by this
    // code.
    static const session::DeclaringModule module(QStringLiteral("training"), trainingDeclare);
    return module;
}

void registerTraining()
{
    session::installModule(trainingModule());
}

} // namespace zerya
