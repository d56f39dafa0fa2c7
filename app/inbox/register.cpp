/*
 * Makes the inbox known to the rest of the application: its screens and its add-contacts sheet are
 * registered by name, its follow-up source and stage picker as providers, so other modules can
 * open them without knowing their classes. registerInbox installs the module, declare makes the
 * registrations, and openWorkspace creates the work tied to one session. The factories translate
 * the general ScreenArgs into what each widget's constructor expects, and they run only when a
 * screen is asked for.
 */
#include "inbox/register.h"

#include "common/models/app_user.h"
#include "common/models/conversation.h"
#include "contacts/stage_repository.h"
#include "inbox/data/follow_up_repository.h"
#include "inbox/state/chat_controller.h"
#include "inbox/state/inbox_work.h"
#include "inbox/ui/add_contacts_sheet.h"
#include "inbox/ui/blocked_contacts_screen.h"
#include "inbox/ui/discussions_screen.h"
#include "inbox/ui/follow_up_screen.h"
#include "inbox/ui/inbox_panel.h"
#include "inbox/ui/message_search_screen.h"
#include "inbox/ui/stage_picker.h"
#include "platform/cloud/cloud_app.h"
#include "session/auth_controller.h"
#include "session/module.h"
#include "session/section_registry.h"
#include "session/sheets.h"

#include <QPointer>

namespace zerya {

namespace {

using models::Conversation;
using namespace ui;

// The strings are the keys callers use to ask for a screen. They must match on both sides, and the
// compiler does not check them.
void registerScreens()
{
    registerScreen(QStringLiteral("InboxPanel"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        // The callback can run after the chat controller is destroyed; the QPointer is null by
        // then and the selection does nothing.
        QPointer<state::ChatController> chat(args.context.chat);
        auto* panel = new InboxPanel(
            args.context, args.showBack,
            [chat](const QString& id) {
                if (chat)
                    chat->select(id);
            },
            parent);
        panel->setOnBack(args.onBack);
        return panel;
    });
    registerScreen(QStringLiteral("DiscussionsScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        return new DiscussionsScreen(args, parent);
    });
    registerScreen(QStringLiteral("BlockedContactsScreen"),
                   [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
                       return BlockedContactsScreen::over(args.context.chat, args.onBack, parent);
                   });
    registerScreen(QStringLiteral("FollowUpScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        // With nobody signed in these keep their defaults and the screen is still built, without a
        // tenant.
        std::optional<QString> tenantId;
        QString name;
        state::inbox::AgentScope scope;
        if (args.context.auth && args.context.auth->user()) {
            const models::AppUser& user = *args.context.auth->user();
            tenantId = user.tenantId;
            name = user.displayName;
            scope = {user.isCommercial(), user.uid};
        }
        // Copied because `args` is a reference to the caller's object, while the callback runs
        // later, when a conversation is opened.
        auto open = args.openConversation;
        auto* screen = new FollowUpScreen(
            tenantId,
            [open](const Conversation& c) {
                if (open)
                    open(c);
            },
            parent, {}, name, scope);
        screen->setTemplateSending(state::TemplateSending::of(args.context.session));
        // Connected only when a callback was given. The screen is also the context object, so the
        // connection ends with it.
        if (args.onBack)
            QObject::connect(screen, &FollowUpScreen::closeRequested, screen, args.onBack);
        return screen;
    });
    registerScreen(QStringLiteral("MessageSearchScreen"), [](const ScreenArgs& args, QWidget* parent) -> QWidget* {
        // Without a signed-in user the search is built with default options, so no tenant or uid
        // is set.
        MessageSearchScreen::Options options;
        if (args.context.auth && args.context.auth->user()) {
            const models::AppUser& user = *args.context.auth->user();
            options.salesAgent = user.isCommercial();
            options.uid = user.uid;
            options.tenantId = user.tenantId;
        }
        auto open = args.openConversation;
        auto onOpen = [open](QString conversationId) {
            if (!open)
                return;
            // A search result gives an identifier only, so a bare conversation is made from it.
            // The identifier serves as the phone too, since a contact's conversation is named
            // after its number in digits.
            Conversation conversation;
            conversation.conversationId = conversationId;
            conversation.phone = conversationId;
            open(conversation);
        };
        return new MessageSearchScreen(args.params.value(QStringLiteral("query")).toString(), onOpen, args.onBack,
                                       std::move(options), parent);
    });
}

// Every workspace's follow-ups come from the follow-up repository, over the
// cloud documents and the local store.
void bindFollowUps()
{
    // Each source gets its own repository for the tenant. The callbacks share its ownership, so it
    // lives as long as one of them does and the holder of the source has nothing else to keep.
    FollowUpSource::factory() = [](const QString& tenantId) {
        auto repository = std::make_shared<data::FollowUpRepository>(tenantId);
        FollowUpSource source;
        source.watchDue = [repository] { return repository->watchDue(); };
        source.watchDueCount = [repository] { return repository->watchDueCount(); };
        // Hands back the repository's task unawaited. The repository takes its arguments by value,
        // so the task does not depend on this lambda's parameters once it has returned.
        source.markDone = [repository](Conversation c) { return repository->markDone(std::move(c)); };
        source.snooze = [repository](QString id) { return repository->snooze(std::move(id)); };
        source.stop = [repository](QString id) { return repository->stop(std::move(id)); };
        return source;
    };
}

// The conversation screen's stage entry opens the inbox's stage picker.
QCoro::Task<std::optional<session::StagePick>> pickStage(QWidget* context, state::AppContext,
                                                         session::StagePickArgs args)
{
    // The picker answers through a callback, so the choice travels in this box. If the picker
    // closes without a choice the box is still empty and the caller gets nullopt. Shared ownership
    // keeps it valid for as long as the callback exists.
    auto chosen = std::make_shared<std::optional<session::StagePick>>();
    StageChosen onChosen = [chosen](std::optional<QString> stage, std::optional<QString> lostReason, bool won,
                                    QString note) {
        *chosen = session::StagePick{std::move(stage), won, std::move(lostReason), std::move(note)};
    };
    co_await StagePicker::show(context, args.contactName, args.currentStage, onChosen, args.tenantId,
                               args.currentNote);
    co_return *chosen;
}

// The add-contacts sheet by name, for the hub and the contacts screens;
// "initialMode" picks its first tab.
QCoro::Task<void> openAddContacts(QWidget* from, const ScreenArgs& args)
{
    // `args` is a reference, so all that is needed from it is read before the first co_await.
    const QPointer<QWidget> context(from);
    const auto me = args.context.auth ? args.context.auth->user() : std::nullopt;
    if (!me || !context)
        co_return;
    // The cloud settings are read only when a cloud app exists; otherwise the operator's tenant
    // stays empty.
    const QString operatorTenant = cloud::hasCloudApp() ? cloud::cloudSettings().operatorTenantId : QString();
    // The test for emptiness is needed: a user without a workspace and a process without a cloud
    // app would otherwise compare equal and count as the home tenant.
    const bool homeTenant = !me->tenantId.isEmpty() && operatorTenant == me->tenantId;
    QString mode = args.params.value(QStringLiteral("initialMode")).toString();
    if (mode.isEmpty())
        mode = QStringLiteral("manual");
    co_await AddContactsSheet::show(context, *me, homeTenant, mode);
}

} // namespace

namespace {

// Holds no data of its own, so one constant instance serves the whole process; what belongs to a
// workspace goes into InboxWork.
class InboxModule final : public session::Module {
public:
    QString name() const override { return QStringLiteral("inbox"); }
    void declare() const override;
    // A new object for each session, owned by the caller.
    std::unique_ptr<session::WorkspaceWork> openWorkspace(state::WorkspaceSession& session) const override
    {
        return std::make_unique<state::InboxWork>(session);
    }
};

} // namespace

// Only factories and handlers are put in place here; no widget or repository exists until one is
// asked for.
void InboxModule::declare() const
{
    registerScreens();
    registerSheet(QStringLiteral("AddContactsSheet"), openAddContacts);
    bindFollowUps();
    session::stagePicker.provide(pickStage);
}

// Built on the first call and kept until the process ends, so the reference stays valid for
// whoever stores it.
const session::Module& inboxModule()
{
    static const InboxModule module;
    return module;
}

void registerInbox()
{
    session::installModule(inboxModule());
}

} // namespace zerya
