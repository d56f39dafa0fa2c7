#include "clientbase/register.h"

#include "session/module.h"

namespace zerya {

namespace {

void clientbaseDeclare()
{
    // The screens and sheets of the client base follow-up.
}

} // namespace

const session::Module& clientbaseModule()
{
    static const session::DeclaringModule module(QStringLiteral("clientbase"), clientbaseDeclare);
    return module;
}

void registerClientbase()
{
    session::installModule(clientbaseModule());
}

} // namespace zerya
