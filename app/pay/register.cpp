#include "pay/register.h"

#include "session/module.h"
#include "session/section_registry.h"

namespace zerya {

namespace {

void payDeclare()
{
    // The screens and sheets of the sales agents' pay.
}

} // namespace

const session::Module& payModule()
{
    static const session::DeclaringModule module(QStringLiteral("pay"), payDeclare);
    return module;
}

void registerPay()
{
    session::installModule(payModule());
}

} // namespace zerya
