/*
 * Assembles the embedded server from its subsystems: one function has each family add its handlers
 * to a single table, the other has each watch append its subscriptions to a single list.
 * FunctionsHost takes a finished table and looks up each called name in it, so what is gathered
 * here decides what can be called.
 */
#include "server/functions.h"

#include "server/outbound/campaigns_send.h"

#include "server/function_table.h"

namespace zerya::server {

// The table is built empty, filled family by family and returned by value. A family is served only
// once its add function is called here: FunctionsHost::serve answers a name it does not find with
// "unavailable".
FunctionTable allFunctions()
{
    FunctionTable table;
    addSessionFunctions(table);
    addContactsFunctions(table);
    addInboxFunctions(table);
    addTemplatesFunctions(table);
    addCampaignsFunctions(table);
    addAutomationsFunctions(table);
    addMailFunctions(table);
    addMailboxFunctions(table);
    addSocialFunctions(table);
    addOperatorFunctions(table);
    addRecoveryFunctions(table);
    addLoyaltyFunctions(table);
    addProductFollowupFunctions(table);
    addInstalledBaseFunctions(table);
    addDigestFunctions(table);
    addTradeFunctions(table);
    addDebtsFunctions(table);
    addFinanceFunctions(table);
    addSalesChartsFunctions(table);
    addCashFunctions(table);
    addCashBookFunctions(table);
    addSubscribersFunctions(table);
    addAbonnesFunctions(table);
    addProfitFunctions(table);
    addOperationsFunctions(table);
    addSalesFunctions(table);
    addOperationActionFunctions(table);
    addStockFunctions(table);
    addInventoryFunctions(table);
    addCityAdReportFunctions(table);
    addAdsFunctions(table);
    addAgentFunctions(table);
    addHrFunctions(table);
    addUsersFunctions(table);
    addOutsideServiceFunctions(table);
    addAiProviderFunctions(table);
    addHrManualFunctions(table);
    addPayFunctions(table);
    addPayrollFunctions(table);
    addPresenceFunctions(table);
    addAnalyticsFunctions(table);
    addSalesResultsFunctions(table);
    return table;
}

// All the starters share one list and append to it in turn, so an entry's place does not tell
// which watch owns it. Whoever receives the list must hold it for as long as the watches are to
// run.
std::vector<Subscription> startServerWatches(ServerEnvironment& env)
{
    std::vector<Subscription> out;
    // Its seeding waits for the worker: first, before the books' slices fill it.
    startClassReminders(env, out);
    startWhatsappSandbox(env, out);
    startDueReminders(env, out);
    startSubscriberReminders(env, out);
    startInboxCounters(env, out);
    startDebtsBook(env, out);
    startFinanceBook(env, out);
    startSalesChartsBook(env, out);
    startAbonnesBook(env, out);
    startCashBook(env, out);
    startProfitBook(env, out);
    startPayBook(env, out);
    campaigns::startAudienceBook(env, out);
    startLessonsCapture(env, out);
    startHandoffDigests(env, out);
    startAiAgent(env, out);
    startAutoReplies(env, out);
    startHrExtracts(env, out);
    startSpamPurge(env, out);
    return out;
}

} // namespace zerya::server
