/*
 * Adds no functions to the table it is given.
 */
#include "server/functions.h"

#include "server/call_context.h"
#include "server/function_table.h"

namespace zerya::server {

void addCampaignsFunctions(FunctionTable& table)
{
    (void)table;
}

} // namespace zerya::server
