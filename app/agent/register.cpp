#include "agent/register.h"

#include "agent/ui/ai_agent_screen.h"
#include "agent/ui/ai_console_screen.h"
#include "agent/ui/ai_consumption_screen.h"
#include "agent/ui/ai_lessons_screen.h"
#include "agent/ui/ai_muted_screen.h"
#include "agent/ui/ai_providers_screen.h"
#include "agent/ui/ai_web_pages_screen.h"
#include "agent/ui/bouton_aide.h"
#include "agent/ui/handoff_digest_sheet.h"
#include "agent/ui/handoffs_screen.h"
#include "agent/ui/knowledge_screen.h"
#include "session/auth_controller.h"
#include "session/module.h"
#include "session/section_registry.h"
#include "session/tenant_controller.h"
#include "widgets/pages/workspace_gate.h"

namespace zerya {

namespace {

void agentDeclare()
{
    // The agent's settings screen and the learning help.
    // Takes no parameter: the signed-in user's workspace.
    ui::registerScreen(QStringLiteral("AiAgentScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        // Its rights read the workspace's channels: made once the record is read.
        return ui::onceWorkspaceRead(args, parent, [args](QWidget* host) -> QWidget* {
            ui::AiAgentScreen::Deps deps;
            deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
            deps.tenant = args.context.tenant ? args.context.tenant->tenant() : std::nullopt;
            deps.context = args.context;
            deps.showBack = args.showBack;
            deps.onBack = args.onBack;
            return new ui::AiAgentScreen(std::move(deps), host);
        });
    });
    // What the agent learns, and what it costs: the lessons screen's help.
    // Takes no parameter; completes when the sheet closes.
    ui::registerSheet(QStringLiteral("AiLearningHelpSheet"),
                      [](QWidget* from, const ui::ScreenArgs&) -> QCoro::Task<void> {
                          co_await ui::afficherLAide(from);
                      });

    // The lessons.
    // Takes no parameter: the signed-in user's workspace.
    ui::registerScreen(QStringLiteral("AiLessonsScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        // Its rights read the workspace's channels: made once the record is read.
        return ui::onceWorkspaceRead(args, parent, [args](QWidget* host) -> QWidget* {
            ui::AiLessonsScreen::Deps deps;
            deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
            deps.tenant = args.context.tenant ? args.context.tenant->tenant() : std::nullopt;
            deps.context = args.context;
            deps.showBack = args.showBack;
            deps.onBack = args.onBack;
            return new ui::AiLessonsScreen(std::move(deps), host);
        });
    });

    // The knowledge and the web pages.
    // The knowledge editor; takes no parameter: the signed-in user's
    // workspace. A page: the settings screen reads the text again when it closes.
    ui::registerScreen(QStringLiteral("KnowledgeScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::KnowledgeScreen::Deps deps;
        deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::KnowledgeScreen(std::move(deps), parent);
    });
    // The web pages the agent may read; takes no parameter.
    ui::registerScreen(QStringLiteral("AiWebPagesScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::AiWebPagesScreen::Deps deps;
        deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::AiWebPagesScreen(std::move(deps), parent);
    });

    // The handoffs and the clients to call back.
    // Takes no parameter: the signed-in user's workspace.
    ui::registerScreen(QStringLiteral("HandoffsScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::HandoffsScreen::Deps deps;
        deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
        deps.context = args.context;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::HandoffsScreen(std::move(deps), parent);
    });

    // The evening digest and the muted contacts.
    // The evening digest's settings, for an administrator (anyone else gets
    // a refusal and nothing opens). Takes no parameter: the signed-in user's
    // workspace; completes when the sheet closes.
    ui::registerSheet(QStringLiteral("HandoffDigestSheet"), [](QWidget* from, const ui::ScreenArgs& args) {
        ui::HandoffDigestSheet::Deps deps;
        deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
        return ui::HandoffDigestSheet::ouvrir(from, std::move(deps));
    });
    // The conversations where the agent is muted.
    // Takes no parameter: the signed-in user's workspace.
    ui::registerScreen(QStringLiteral("AiMutedScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::AiMutedScreen::Deps deps;
        deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
        deps.context = args.context;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::AiMutedScreen(std::move(deps), parent);
    });

    // The provider registry and its screen.
    // Takes no parameter: one registry for the whole platform.
    ui::registerScreen(QStringLiteral("AiProvidersScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::AiProvidersScreen::Deps deps;
        deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
        deps.context = args.context;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::AiProvidersScreen(std::move(deps), parent);
    });

    // The consumption report, its screen and the operator's console.
    // The AI consumption of the own workspace over a period; the operator's.
    // Takes no parameter.
    ui::registerScreen(QStringLiteral("AiConsumptionScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::AiConsumptionScreen::Deps deps;
        deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::AiConsumptionScreen(std::move(deps), parent);
    });
    // The operator's AI console over every workspace. Takes no parameter.
    ui::registerScreen(QStringLiteral("AiConsoleScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::AiConsoleScreen::Deps deps;
        deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::AiConsoleScreen(std::move(deps), parent);
    });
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
