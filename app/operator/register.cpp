#include "operator/register.h"

#include "operator/data/operator_notice_repository.h"
#include "operator/ui/business_sectors_screen.h"
#include "operator/ui/onboarding_screen.h"
#include "operator/ui/tenants_screen.h"
#include "operator/ui/workspace_requests_screen.h"
#include "session/home_notices.h"
#include "session/module.h"
#include "session/section_registry.h"

namespace zerya {

namespace {

QList<session::OperatorNotice> operatorNoticesAsShown(const QList<data::OperatorNotice>& notices)
{
    QList<session::OperatorNotice> out;
    out.reserve(notices.size());
    for (const data::OperatorNotice& n : notices)
        out.append(session::OperatorNotice{n.id, n.title, n.body, n.at});
    return out;
}

Stream<QList<session::OperatorNotice>> operatorNoticesFor(const QString& tenantId, const QString& uid)
{
    return data::OperatorNoticeRepository(tenantId).watchFor(uid).map(&operatorNoticesAsShown);
}

void operatorDeclare()
{
    // The console's "push" broadcasts, for the home shell of the accounts they reach.
    session::operatorNotices.provide(&operatorNoticesFor);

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
