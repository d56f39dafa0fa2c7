/*
 * Holds the ordered list of the application's modules and installs them one after the other. The
 * order carries dependencies, so a module that builds on another belongs after it.
 */
#include "modules.h"

#include "ads/register.h"
#include "agent/register.h"
#include "attendance/register.h"
#include "automations/register.h"
#include "campaigns/register.h"
#include "cash/register.h"
#include "catalogue/register.h"
#include "clientbase/register.h"
#include "contacts/register.h"
#include "contracts/register.h"
#include "activity/register.h"
#include "dashboard/register.h"
#include "conversation/register.h"
#include "debts/register.h"
#include "hr/register.h"
#include "inbox/register.h"
#include "mail/register.h"
#include "operations/register.h"
#include "operator/register.h"
#include "pay/register.h"
#include "session/module.h"
#include "settings/register.h"
#include "shell/register.h"
#include "stock/register.h"
#include "store/register.h"
#include "subscribers/register.h"
#include "sync/register.h"
#include "targets/register.h"
#include "templates/register.h"
#include "trade/register.h"
#include "training/register.h"
#include "users/register.h"

namespace zerya {

// The vector is built at the first call and shared by later ones. It stores addresses only, so the
// object behind each module function has to live as long as the application uses the list.
const std::vector<const session::Module*>& applicationModules()
{
    // The sync before the inbox: a workspace's inbox is built on its sync.
    static const std::vector<const session::Module*> modules = {
        &storeModule(),     &syncModule(),      &inboxModule(),       &conversationModule(), &contactsModule(),
        &templatesModule(), &automationsModule(), &settingsModule(),  &cashModule(),         &operationsModule(),
        &debtsModule(),     &contractsModule(), &stockModule(),       &catalogueModule(),    &campaignsModule(),
        &targetsModule(),   &mailModule(),      &usersModule(),       &tradeModule(),        &subscribersModule(),
        &adsModule(),       &agentModule(),     &hrModule(),          &operatorModule(),    &attendanceModule(),  &payModule(),
        &clientbaseModule(), &dashboardModule(), &trainingModule(),   &activityModule(),   &shellModule(),
    };
    // Returned by constant reference, so callers can walk the list but not reorder it.
    return modules;
}

// Each call installs the whole list again from the start, as nothing here remembers an earlier
// one.
void installApplicationModules()
{
    // Follows the vector's order, which puts the sync in place before the inbox.
    for (const session::Module* module : applicationModules())
        session::installModule(*module);
}

} // namespace zerya
