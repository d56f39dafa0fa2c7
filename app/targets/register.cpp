/*
 * Installs the "targets" module, whose declaration step does nothing yet, from a single static
 * instance shared by all calls.
 */
#include "targets/register.h"

#include "session/module.h"
#include "session/section_registry.h"

namespace zerya {

namespace {

void targetsDeclare()
{
    // Nothing to declare yet.
}

} // namespace

const session::Module& targetsModule()
{
    static const session::DeclaringModule module(QStringLiteral("targets"), targetsDeclare);
    return module;
}

void registerTargets()
{
    session::installModule(targetsModule());
}

} // namespace zerya
