/*
 * Registers no functions and starts no reminders: both entry points return with their arguments
 * untouched.
 */
#include "server/functions.h"

#include "server/call_context.h"
#include "server/function_table.h"

namespace zerya::server {

void addAutomationsFunctions(FunctionTable& table)
{
    (void)table;
}

void startDueReminders(ServerEnvironment& env, std::vector<Subscription>& out)
{
    (void)env;
    (void)out;
}

} // namespace zerya::server
