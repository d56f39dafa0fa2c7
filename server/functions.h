#pragma once

// Every function of the embedded server, and the watches that play the
// outside services (one file per subsystem adds its own).

#include "base/subscription.h"

#include <vector>

namespace zerya::server {

class FunctionTable;
class ServerEnvironment;

void addSessionFunctions(FunctionTable& table);     // session.cpp: sign-up, activity, data deletion
void addContactsFunctions(FunctionTable& table);    // contacts.cpp
void addInboxFunctions(FunctionTable& table);       // inbox.cpp
void addTemplatesFunctions(FunctionTable& table);   // templates.cpp: templates and the WhatsApp account
void addCampaignsFunctions(FunctionTable& table);   // campaigns.cpp
void addAutomationsFunctions(FunctionTable& table); // automations.cpp: reminders
void addMailFunctions(FunctionTable& table);        // mail.cpp: the e-mail channel
void addMailboxFunctions(FunctionTable& table);     // mailbox.cpp: the shared mailbox's folders and spam
void addSocialFunctions(FunctionTable& table);      // social.cpp: social threads and page comments
void addOperatorFunctions(FunctionTable& table);    // operator.cpp: the operator's console over every workspace
void addRecoveryFunctions(FunctionTable& table);    // recovery.cpp: requests to recover an access
void addLoyaltyFunctions(FunctionTable& table);     // loyalty.cpp: the loyalty report, gestures and relaunches
void addProductFollowupFunctions(FunctionTable& table); // product_followup.cpp: a product's buyers followed up
void addInstalledBaseFunctions(FunctionTable& table); // installed_base.cpp: the installed base's reading and outreach
void addDigestFunctions(FunctionTable& table);      // digest.cpp: the evening digest and its extra numbers
void addTradeFunctions(FunctionTable& table);       // trade.cpp: purchase orders, proformas, contracts sent
void addAbonnesFunctions(FunctionTable& table);     // abonnes_book.cpp: subscribers' standing
void addProfitFunctions(FunctionTable& table);      // profit_book.cpp: the profit screen's days
void addDebtsFunctions(FunctionTable& table);       // debts.cpp: client debts
void addFinanceFunctions(FunctionTable& table);     // finance_book.cpp: the dashboard's finance figures
void addSalesChartsFunctions(FunctionTable& table); // sales_charts_book.cpp: the sales charts' monthly cells
void addCashFunctions(FunctionTable& table);        // cash.cpp: deletions and expense reviews
void addCashBookFunctions(FunctionTable& table);    // cash_book.cpp: opening balances over every entry
void addOperationsFunctions(FunctionTable& table);  // operations.cpp: payments on an operation
void addSalesFunctions(FunctionTable& table);       // sales.cpp: sales recorded, validated, recategorised
void addOperationActionFunctions(FunctionTable& table); // operation_actions.cpp: deletion, delivery, receipts
void addSubscribersFunctions(FunctionTable& table); // subscribers.cpp: reminders' dry run, renewals
void addStockFunctions(FunctionTable& table);       // stock.cpp: moves, allocations, hand-overs, entries, audit
void addInventoryFunctions(FunctionTable& table);   // inventories.cpp: counts opened, validated, cancelled
void addCityAdReportFunctions(FunctionTable& table); // city_ad_report.cpp: the ad report of one branch
void addAdsFunctions(FunctionTable& table);         // ads.cpp: received ads, their branch, profitability
void addAgentFunctions(FunctionTable& table);       // agent.cpp: lessons, handoffs, the evening digest
void addHrFunctions(FunctionTable& table);          // hr.cpp: job descriptions, staff letters numbered and sent
void addUsersFunctions(FunctionTable& table);       // users.cpp: accounts created and changed, workspaces provisioned
// AI providers, social networks, the partner CRM: "unavailable", with what is missing.
void addOutsideServiceFunctions(FunctionTable& table); // outside_services.cpp
void addAiSuggestionFunctions(FunctionTable& table);  // ai_suggestions.cpp: replies proposed, ad copy, by the AI
void addAiProviderFunctions(FunctionTable& table);   // ai_providers.cpp: the AI provider registry, its journal
void addHrManualFunctions(FunctionTable& table);     // hr_manual.cpp: the procedures manual, its daily extract
void addPayFunctions(FunctionTable& table);          // pay.cpp: the sales agents' statements and performance
void addPayrollFunctions(FunctionTable& table);      // payroll.cpp: attendance months, pay slips, statement, advances
void addPresenceFunctions(FunctionTable& table);     // presence.cpp: clock-ins, outings, the staff's day, corrections
void addAnalyticsFunctions(FunctionTable& table);    // analytics.cpp: the dashboard's report of a period
void addSalesResultsFunctions(FunctionTable& table); // sales_results.cpp: what each user achieved over ranges

FunctionTable allFunctions();

// Watches, each started once per server.
void startWhatsappSandbox(ServerEnvironment& env, std::vector<Subscription>& out); // whatsapp_sandbox.cpp
void startDueReminders(ServerEnvironment& env, std::vector<Subscription>& out);    // automations.cpp
void startSubscriberReminders(ServerEnvironment& env, std::vector<Subscription>& out); // subscriber_reminders.cpp
void startInboxCounters(ServerEnvironment& env, std::vector<Subscription>& out);  // inbox_counters.cpp
void startAbonnesBook(ServerEnvironment& env, std::vector<Subscription>& out);    // abonnes_book.cpp: the subscribers' book
void startCashBook(ServerEnvironment& env, std::vector<Subscription>& out);       // cash_book.cpp: the cash entries by moment
void startProfitBook(ServerEnvironment& env, std::vector<Subscription>& out);     // profit_book.cpp: operations and expenses by moment
void startDebtsBook(ServerEnvironment& env, std::vector<Subscription>& out);      // debts.cpp: the debtors' book
void startPayBook(ServerEnvironment& env, std::vector<Subscription>& out);        // pay.cpp: the agents' operations by moment
void startFinanceBook(ServerEnvironment& env, std::vector<Subscription>& out);    // finance_book.cpp: the operations by day
void startSalesChartsBook(ServerEnvironment& env, std::vector<Subscription>& out); // sales_charts_book.cpp: the operations by month
void startLessonsCapture(ServerEnvironment& env, std::vector<Subscription>& out); // ai_lessons_capture.cpp
void startHandoffDigests(ServerEnvironment& env, std::vector<Subscription>& out); // agent.cpp: the evening digest
void startAiAgent(ServerEnvironment& env, std::vector<Subscription>& out);        // ai_agent.cpp: answers, hand-offs, follow-ups
void startAutoReplies(ServerEnvironment& env, std::vector<Subscription>& out);   // auto_replies.cpp: welcome, away, keywords, slots
void startHrExtracts(ServerEnvironment& env, std::vector<Subscription>& out);     // hr_manual.cpp: the manual's daily extract
void startSpamPurge(ServerEnvironment& env, std::vector<Subscription>& out);      // mailbox.cpp: spam gone 24 h after filing
void startClassReminders(ServerEnvironment& env, std::vector<Subscription>& out); // training_reminders.cpp: before each class

// The server's own watches: WhatsApp statuses and template reviews,
// reminders that fall due, subscribers' reminders, the inbox counters, the spam purge. They stop with the returned subscriptions.
std::vector<Subscription> startServerWatches(ServerEnvironment& env);

} // namespace zerya::server
