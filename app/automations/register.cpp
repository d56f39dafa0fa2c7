/*
 * Declares the automation screens and the reminder sheet under text names, and supplies the
 * background work of an open workspace. The factories run when a screen is opened: they read the
 * signed-in user and the workspace from the arguments' context, copy what the screen needs into
 * its Deps and build it under the given parent. registerAutomations() hands the one module object
 * to the session code, which gets at the screens through declare() and at the work through
 * openWorkspace().
 */
#include "automations/register.h"

#include "automations/data/notification_sound_repository.h"
#include "automations/state/notification_sound_work.h"
#include "automations/ui/auto_assign_screen.h"
#include "automations/ui/auto_follow_up_screen.h"
#include "automations/ui/automation_screen.h"
#include "automations/ui/bulk_assign_screen.h"
#include "automations/ui/calling_screen.h"
#include "automations/ui/missed_call_screen.h"
#include "automations/ui/notification_sound_screen.h"
#include "automations/ui/quick_replies_screen.h"
#include "automations/ui/reminder_form.h"
#include "automations/ui/reminders_screen.h"
#include "automations/ui/scheduled_messages_screen.h"
#include "automations/ui/sla_screen.h"
#include "automations/ui/stages_screen.h"
#include "common/models/app_user.h"
#include "platform/cloud/cloud_app.h"
#include "session/auth_controller.h"
#include "session/module.h"
#include "session/section_registry.h"
#include "session/tenant_controller.h"

#include <optional>

namespace zerya {

namespace {

// Without an authentication controller the answer is the same as with nobody signed in, so callers
// have one case to handle.
std::optional<models::AppUser> automationsUser(const ui::ScreenArgs& args)
{
    return args.context.auth ? args.context.auth->user() : std::nullopt;
}

std::optional<QString> automationsTenant(const std::optional<models::AppUser>& user)
{
    // An empty tenant id counts as no workspace, so a value returned from here is never an empty
    // text.
    if (!user || user->tenantId.isEmpty())
        return std::nullopt;
    return user->tenantId;
}

// Opened from a conversation's menu with its id, contact name, phone and
// e-mail; the workspace is the signed-in user's. Answers true once a
// reminder is saved.
QCoro::Task<QVariant> openReminderFormSheet(QWidget* from, ui::ScreenArgs args)
{
    const std::optional<QString> tenantId = automationsTenant(automationsUser(args));
    const models::Conversation conversation = ui::RemindersScreen::conversationFromParams(args.params);
    // An invalid QVariant means the form was not shown; a form closed without saving answers false
    // instead.
    if (!tenantId || conversation.conversationId.isEmpty())
        co_return QVariant();
    // Lives in the coroutine's frame, so it outlasts the form it is passed to.
    const data::ReminderRepository repository(*tenantId);
    const bool saved = co_await ui::ReminderForm::show(from, repository, conversation, args.context.tenant);
    co_return saved;
}

// The workspace's header name, shown in the message previews.
QString automationsCompany(const ui::ScreenArgs& args)
{
    // No tenant controller gives an empty name rather than a failure.
    return args.context.tenant ? args.context.tenant->headerName() : QString();
}

} // namespace

namespace {

class AutomationsModule final : public session::Module {
public:
    QString name() const override { return QStringLiteral("automations"); }
    void declare() const override;
    std::unique_ptr<session::WorkspaceWork> openWorkspace(state::WorkspaceSession& session) const override
    {
        // Each call makes a fresh object and hands its ownership to the caller; the module itself
        // is const and keeps no state per workspace.
        return std::make_unique<automations::NotificationSoundWork>(session);
    }
};

} // namespace

void AutomationsModule::declare() const
{
    // The lambdas capture nothing and take the user from args, so a screen reopened after another
    // sign-in gets the user of that moment.
    ui::registerScreen(QStringLiteral("RemindersScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::RemindersScreen::Deps deps;
        deps.user = automationsUser(args);
        deps.tenant = args.context.tenant;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::RemindersScreen(std::move(deps), parent);
    });
    ui::registerSheet(QStringLiteral("ReminderForm"), [](QWidget* from, const ui::ScreenArgs& args) {
        // args is only a reference here. The sheet function takes its parameter by value, so its
        // coroutine holds its own copy while the form is open and this lambda has returned.
        return openReminderFormSheet(from, args);
    });
    ui::registerScreen(QStringLiteral("SlaScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        const std::optional<models::AppUser> user = automationsUser(args);
        ui::SlaScreen::Deps deps;
        deps.tenantId = automationsTenant(user);
        // False with nobody signed in: the && stops before the user is read, which an empty
        // optional would not allow.
        deps.canEdit = user && user->isAdmin();
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::SlaScreen(std::move(deps), parent);
    });
    ui::registerScreen(QStringLiteral("StagesScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        const std::optional<models::AppUser> user = automationsUser(args);
        ui::StagesScreen::Deps deps;
        deps.tenantId = automationsTenant(user);
        deps.canEdit = user && user->isAdmin();
        // cloudSettings() is asked only once a cloud app exists; without one the operator's id
        // stays empty.
        deps.operatorTenantId = cloud::hasCloudApp() ? cloud::cloudSettings().operatorTenantId : QString();
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::StagesScreen(std::move(deps), parent);
    });
    ui::registerScreen(QStringLiteral("CallingScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        const std::optional<models::AppUser> user = automationsUser(args);
        ui::CallingScreen::Deps deps;
        deps.canEdit = user && user->isAdmin();
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::CallingScreen(std::move(deps), parent);
    });

    ui::registerScreen(QStringLiteral("AutoAssignScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::AutoAssignScreen::Deps deps;
        // The whole user goes in, not just the tenant id, and may be absent.
        deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::AutoAssignScreen(std::move(deps), parent);
    });
    ui::registerScreen(QStringLiteral("AutoFollowUpScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        const std::optional<models::AppUser> user = automationsUser(args);
        ui::AutoFollowUpScreen::Deps deps;
        deps.tenantId = automationsTenant(user);
        deps.canEdit = user && user->isAdmin();
        // Filled when the screen is built: a workspace renamed later does not reach this copy.
        deps.companyName = automationsCompany(args);
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::AutoFollowUpScreen(std::move(deps), parent);
    });
    ui::registerScreen(QStringLiteral("BulkAssignScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::BulkAssignScreen::Deps deps;
        deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::BulkAssignScreen(std::move(deps), parent);
    });
    ui::registerScreen(QStringLiteral("ScheduledMessagesScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::ScheduledMessagesScreen::Deps deps;
        // With nobody signed in both fields keep the defaults of Deps. The tenant id is copied as
        // it is, even when empty, unlike what automationsTenant() gives.
        if (const std::optional<models::AppUser> user = args.context.auth ? args.context.auth->user() : std::nullopt) {
            deps.tenantId = user->tenantId;
            deps.isAdmin = user->isAdmin();
        }
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::ScheduledMessagesScreen(std::move(deps), parent);
    });
    ui::registerScreen(QStringLiteral("NotificationSoundScreen"), [](const ui::ScreenArgs& args, QWidget* parent) {
        ui::NotificationSoundScreen::Deps deps;
        const std::optional<models::AppUser> user = args.context.auth ? args.context.auth->user() : std::nullopt;
        // The admin right is passed on only together with a workspace: an administrator whose
        // tenant id is empty gets the defaults of Deps for both.
        if (user && !user->tenantId.isEmpty()) {
            deps.tenantId = user->tenantId;
            deps.isAdmin = user->isAdmin();
        }
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        // No return type is written on this lambda, so the cast makes it return a QWidget* like
        // the others.
        return static_cast<QWidget*>(new ui::NotificationSoundScreen(std::move(deps), parent));
    });
    ui::registerScreen(QStringLiteral("AutomationScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::AutomationScreen::Deps deps;
        deps.user = automationsUser(args);
        deps.companyName = automationsCompany(args);
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::AutomationScreen(std::move(deps), parent);
    });
    ui::registerScreen(QStringLiteral("QuickRepliesScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        const std::optional<models::AppUser> user = automationsUser(args);
        ui::QuickRepliesScreen::Deps deps;
        deps.tenantId = automationsTenant(user);
        deps.isAdmin = user && user->isAdmin();
        // The name sits in the editor's hooks here, not directly in Deps as for AutomationScreen.
        deps.editorHooks.companyName = automationsCompany(args);
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::QuickRepliesScreen(std::move(deps), parent);
    });
    ui::registerScreen(QStringLiteral("MissedCallScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        const std::optional<models::AppUser> user = automationsUser(args);
        ui::MissedCallScreen::Deps deps;
        deps.tenantId = automationsTenant(user);
        deps.canEdit = user && user->isAdmin();
        deps.editorHooks.companyName = automationsCompany(args);
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::MissedCallScreen(std::move(deps), parent);
    });
}

const session::Module& automationsModule()
{
    // Built on the first call and kept until the program ends, so the reference stays valid for
    // whoever holds it; C++ guarantees a single construction even with several threads.
    static const AutomationsModule module;
    return module;
}

void registerAutomations()
{
    session::installModule(automationsModule());
}

} // namespace zerya
