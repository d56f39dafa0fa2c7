#include "agent/register.h"

#include "session/module.h"
#include "session/section_registry.h"

namespace zerya {

namespace {

void agentDeclare()
{
    // The agent's settings screen and the learning help.

    // The lessons.

    // The knowledge and the web pages.

    // The handoffs and the clients to call back.

    // The evening digest and the muted contacts.

    // The provider registry and its screen.

    // The consumption report, its screen and the operator's console.
}

} // namespace

const session::Module& agentModule()
{
    static const session::DeclaringModule module(QStringLiteral("agent"), agentDeclare);
    return module;
}

void registerAgent()
{
    session::installModule(agentModule());
}

} // namespace zerya
