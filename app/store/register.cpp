#include "store/register.h"

#include "session/module.h"

namespace zerya {

namespace {

class StoreModule final : public session::Module {
public:
    QString name() const override { return QStringLiteral("store"); }
    void declare() const override;
};

} // namespace

void StoreModule::declare() const
{
    // Nothing to plug in: the local store is opened by the sync coordinator.
}

const session::Module& storeModule()
{
    static const StoreModule module;
    return module;
}

void registerStore()
{
    session::installModule(storeModule());
}

} // namespace zerya
