/*
 * Returns the phone unchanged as the conversation id and an empty string for outgoing and incoming
 * messages; nothing is written to the transaction and no subscription is added.
 */
#include "server/functions.h"

#include "server/server_environment.h"
#include "server/whatsapp_out.h"

namespace zerya::server {

QString conversationIdForPhone(const QString& phone)
{
    return phone;
}

QString writeOutgoingMessage(ServerTransaction&, const QString&, const QString&, QVariantMap, const QString&)
{
    return {};
}

QString writeIncomingMessage(ServerTransaction&, const IncomingMessage&)
{
    return {};
}

void startWhatsappSandbox(ServerEnvironment& env, std::vector<Subscription>& out)
{
    (void)env;
    (void)out;
}

} // namespace zerya::server
