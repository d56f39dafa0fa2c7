#include "shell/register.h"

#include "session/module.h"

namespace zerya {

namespace {

class ShellModule final : public session::Module {
public:
    QString name() const override { return QStringLiteral("shell"); }
    void declare() const override;
};

} // namespace

void ShellModule::declare() const
{
    // Nothing to plug in: its screens are reached through the root view.
}

const session::Module& shellModule()
{
    static const ShellModule module;
    return module;
}

void registerShell()
{
    session::installModule(shellModule());
}

} // namespace zerya
