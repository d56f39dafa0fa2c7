#include "store/register.h"

#include "session/module.h"

namespace zerya {

namespace {

void storeDeclare()
{
    // Nothing to plug in: the local store is opened by the sync coordinator.
}

} // namespace

const session::Module& storeModule()
{
    static const session::DeclaringModule module(QStringLiteral("store"), storeDeclare);
    return module;
}

void registerStore()
{
    session::installModule(storeModule());
}

} // namespace zerya
