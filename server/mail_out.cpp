/*
 * Answers every mail with an empty string and takes any text holding an @ as an address.
 */
#include "server/mail_out.h"

#include "server/call_context.h"
#include "server/server_environment.h"

namespace zerya::server {

QString writeMail(ServerEnvironment& env, const OutgoingMail& mail)
{
    (void)env;
    (void)mail;
    return {};
}

bool isEmailAddress(const QString& text)
{
    return text.contains(QLatin1Char('@'));
}

} // namespace zerya::server
