#include "targets/register.h"

#include "session/module.h"
#include "session/section_registry.h"

namespace zerya {

namespace {

class TargetsModule final : public session::Module {
public:
    QString name() const override { return QStringLiteral("targets"); }
    void declare() const override;
};

} // namespace

void TargetsModule::declare() const
{
    // Nothing to declare yet.
}

const session::Module& targetsModule()
{
    static const TargetsModule module;
    return module;
}

void registerTargets()
{
    session::installModule(targetsModule());
}

} // namespace zerya
