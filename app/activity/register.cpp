#include "activity/register.h"

#include "activity/state/performance_cache.h"
#include "activity/ui/my_performance_screen.h"
#include "activity/ui/performance_section.h"
#include "session/module.h"
#include "session/section_registry.h"

namespace zerya {

namespace {

class ActivityModule final : public session::Module {
public:
    QString name() const override { return QStringLiteral("activity"); }
    void declare() const override
    {
        using namespace ui;
        // The home shell's section 3 for everyone but administrators, the
        // hub's entry and the dashboard's agent tap ("user" and "uid" name
        // the agent).
        registerScreen(QStringLiteral("MyPerformanceScreen"), creerMyPerformanceScreen);
        // The dashboard's block, embedded by name with its "tenantId".
        registerScreen(QStringLiteral("PerformanceSection"), creerPerformanceSection);
    }
    std::unique_ptr<session::WorkspaceWork> openWorkspace(state::WorkspaceSession&) const override
    {
        // The agents' performance keeps its periods for the session only.
        return std::make_unique<state::ActivityWork>();
    }
};

} // namespace

const session::Module& activityModule()
{
    static const ActivityModule module;
    return module;
}

} // namespace zerya
