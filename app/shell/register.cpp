#include "shell/register.h"

#include "session/module.h"

namespace zerya {

namespace {

void shellDeclare()
{
    // Nothing to plug in: its screens are reached through the root view.
}

} // namespace

const session::Module& shellModule()
{
    static const session::DeclaringModule module(QStringLiteral("shell"), shellDeclare);
    return module;
}

void registerShell()
{
    session::installModule(shellModule());
}

} // namespace zerya
