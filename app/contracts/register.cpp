/*
 * Registers the contracts screens and the generator sheet under their names, and ties the
 * contracts module to a workspace's life. The screen factories run when a screen is opened and
 * read the user and parameters at that moment. The generator sheet is a coroutine: it settles the
 * workspace and client, lets a contract be made, then offers to send it, checking between these
 * steps that the widget it started from still exists. The work object opened with a workspace
 * clears its pending attempts at the end.
 */
#include "contracts/register.h"

#include "base/guarded_await.h"
#include "contracts/data/pending_contracts.h"
#include "contracts/ui/contract_generator.h"
#include "contracts/ui/contract_send_sheet.h"
#include "contracts/ui/contract_template_editor.h"
#include "contracts/ui/contract_templates_screen.h"
#include "contracts/ui/contracts_screen.h"
#include "inbox/state/chat_controller.h"
#include "operations/data/intervention_repository.h"
#include "session/auth_controller.h"
#include "session/module.h"
#include "session/section_registry.h"
#include "session/workspace_session.h"
#include "store/drira_duda_repository.h"

#include <QPointer>

namespace zerya {

namespace {

std::optional<models::AppUser> contractsSignedInUser(const ui::ScreenArgs& args)
{
    return args.context.auth ? args.context.auth->user() : std::nullopt;
}

// A missing parameter reads as an empty string, so absent and empty look the same.
QString contractsParam(const ui::ScreenArgs& args, const char* key)
{
    return args.params.value(QString::fromLatin1(key)).toString();
}

// The conversation as stored, else what the caller knows of it.
QCoro::Task<models::Conversation> contractsConversation(QString tenantId, QString conversationId,
                                                        QString contactName)
{
    // The conversation id also serves as the phone number here. This is returned when nothing is
    // stored as well as when the lookup throws.
    models::Conversation fallback;
    fallback.conversationId = conversationId;
    fallback.contactName = contactName;
    fallback.phone = conversationId;
    try {
        const data::InterventionRepository repository(tenantId);
        if (const std::optional<models::Conversation> stored = co_await repository.conversation(conversationId))
            co_return *stored;
    } catch (...) {
        // Offline without a cached copy: what the caller gave.
    }
    co_return fallback;
}

// Params: "conversationId", "tenantId", optionally "contactName".
QCoro::Task<void> openContractGenerator(QWidget* from, const ui::ScreenArgs& args)
{
    const std::optional<models::AppUser> user = contractsSignedInUser(args);
    QString tenantId = contractsParam(args, "tenantId");
    // The caller's workspace wins; the signed-in user's own is the fallback.
    if (tenantId.isEmpty() && user)
        tenantId = user->tenantId;
    const QString conversationId = contractsParam(args, "conversationId");
    // Without a user, a workspace and a valid client id the sheet quietly does not open.
    if (!user || tenantId.isEmpty() || !data::interventionIdValid(conversationId))
        co_return;
    // The widget can be destroyed during a co_await; the guard turns null then, and endIfGone
    // leaves before the raw pointer is used again.
    QPointer<QWidget> guard(from);
    // Everything of the arguments is read before the first wait.
    const QString contactName = contractsParam(args, "contactName");
    // Weak for the same reason: the city update may run well after this point, when the chat
    // controller is gone.
    QPointer<state::ChatController> chat(args.context.chat);
    const models::Conversation conversation = co_await contractsConversation(tenantId, conversationId, contactName);
    endIfGone(guard);
    ui::ContractGeneratorDeps deps;
    // With no chat controller left, the update ends without doing anything.
    deps.updateCity = [chat](QString id, std::optional<QString> city) -> QCoro::Task<void> {
        if (chat)
            co_await chat->repository().updateCity(std::move(id), std::move(city));
    };
    const std::optional<models::Contract> made =
        co_await ui::ContractGenerator::generate(from, conversation, tenantId, user, std::move(deps));
    endIfGone(guard);
    // No contract made means nothing to send, so the second sheet stays closed.
    if (!made)
        co_return;
    ui::ContractSendDeps send;
    send.contract = *made;
    // Opened for the same workspace the contract was generated in.
    send.repository = std::make_shared<const data::ContractRepository>(tenantId);
    send.agentName = user->displayName;
    co_await ui::ContractSendSheet::show(from, std::move(send));
}

} // namespace

namespace {

// At sign-out, the attempts of the workspace's contracts left to resume are
// forgotten: they hold its clients' data.
class ContractsWork final : public session::WorkspaceWork {
public:
    // The workspace id is held in m_pending, so end() does not need the session.
    explicit ContractsWork(QString tenantId) : m_pending(std::move(tenantId)) {}
    void end() override { m_pending.forget(); }

private:
    data::PendingContracts m_pending;
};

class ContractsModule final : public session::Module {
public:
    QString name() const override { return QStringLiteral("contracts"); }
    void declare() const override;
    // Each opened workspace gets its own work object, tied to that session's workspace id.
    std::unique_ptr<session::WorkspaceWork> openWorkspace(state::WorkspaceSession& session) const override
    {
        return std::make_unique<ContractsWork>(session.tenantId());
    }
};

} // namespace

void ContractsModule::declare() const
{
    // The lambdas capture nothing; what they need comes from the arguments at opening time.
    ui::registerScreen(QStringLiteral("ContractsScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::ContractsScreen::Deps deps;
        deps.user = contractsSignedInUser(args);
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::ContractsScreen(std::move(deps), parent);
    });
    ui::registerScreen(QStringLiteral("ContractTemplatesScreen"),
                       [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
                           ui::ContractTemplatesScreen::Deps deps;
                           deps.user = contractsSignedInUser(args);
                           deps.showBack = args.showBack;
                           deps.onBack = args.onBack;
                           return new ui::ContractTemplatesScreen(std::move(deps), parent);
                       });
    // Params: "tenantId", and for a stored template "templateId",
    // "templateName", "deltaJson", "withHeader".
    ui::registerScreen(QStringLiteral("ContractTemplateEditorScreen"),
                       [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
                           QString tenantId = contractsParam(args, "tenantId");
                           // Same fallback as the generator sheet: the parameter first, then the
                           // user's workspace.
                           if (const auto user = contractsSignedInUser(args); tenantId.isEmpty() && user)
                               tenantId = user->tenantId;
                           ui::ContractTemplateEditorScreen::Deps deps;
                           deps.repository = std::make_shared<const data::ContractRepository>(tenantId);
                           // The presence of the key, not its value, decides between editing a
                           // stored template and writing a new one.
                           if (args.params.contains(QStringLiteral("templateId"))) {
                               models::ContractTemplate t;
                               t.id = contractsParam(args, "templateId");
                               t.name = contractsParam(args, "templateName");
                               t.deltaJson = contractsParam(args, "deltaJson");
                               // Not given means on, matching the struct's default.
                               t.withHeader = args.params.value(QStringLiteral("withHeader"), true).toBool();
                               deps.edited = t;
                           }
                           deps.onBack = args.onBack;
                           return new ui::ContractTemplateEditorScreen(std::move(deps), parent);
                       });
    ui::registerSheet(QStringLiteral("ContractGenerator"), openContractGenerator);
}

const session::Module& contractsModule()
{
    // A function-local static, built on first use and kept until the program ends, so the returned
    // reference can be held.
    static const ContractsModule module;
    return module;
}

void registerContracts()
{
    session::installModule(contractsModule());
}

} // namespace zerya
