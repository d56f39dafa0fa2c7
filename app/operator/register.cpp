#include "operator/register.h"

#include "operator/ui/business_sectors_screen.h"
#include "operator/ui/onboarding_screen.h"
#include "operator/ui/tenants_screen.h"
#include "operator/ui/workspace_requests_screen.h"
#include "session/module.h"
#include "session/section_registry.h"

namespace zerya {

namespace {

void operatorDeclare()
{
    // The console: every workspace and the sheets over one, the requests to
    // open a workspace, the platform's business sectors and provisioning.
    ui::registerScreen(QStringLiteral("TenantsScreen"), &ui::creerTenantsScreen);
    ui::registerScreen(QStringLiteral("WorkspaceRequestsScreen"), &ui::creerWorkspaceRequestsScreen);
    ui::registerScreen(QStringLiteral("BusinessSectorsScreen"), &ui::creerBusinessSectorsScreen);
    ui::registerScreen(QStringLiteral("OnboardingScreen"), &ui::creerOnboardingScreen);
}

} // namespace

const session::Module& operatorModule()
{
    static const session::DeclaringModule module(QStringLiteral("operator"), operatorDeclare);
    return module;
}

void registerOperator()
{
    session::installModule(operatorModule());
}

} // namespace zerya
