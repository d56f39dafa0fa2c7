/*
 * Ties the operations module to the shell by registering its screens, sheets and two services
 * under names or slots that other modules look up, so callers need no include of its classes. A
 * sheet opener reads its loose parameters, falls back on the signed-in user for the tenant, leaves
 * early when something required is absent, and then awaits the sheet. The two conversation sheets
 * first load the stored conversation and make do with a minimal one. Because `args` is a reference
 * and the openers are coroutines, whatever they need from it is read before their first co_await.
 */
#include "operations/register.h"

#include "base/guarded_await.h"
#include "operations/data/intervention_repository.h"
#include "operations/data/operation_repository.h"
#include "operations/ui/collections/operations_screen.h"
#include "operations/ui/document_delivery_sheet.h"
#include "operations/ui/interventions/intervention_settings_sheet.h"
#include "operations/ui/interventions/intervention_sheet.h"
#include "operations/ui/interventions/interventions_admin_screen.h"
#include "operations/ui/payments/mobile_payment_screen.h"
#include "operations/ui/sale/sale_screen.h"
#include "operations/ui/sheet/operation_form.h"
#include "operations/ui/tva_report_screen.h"
#include "session/auth_controller.h"
#include "session/home_notices.h"
#include "session/module.h"
#include "session/section_registry.h"
#include "session/sheets.h"
#include "session/tenant_controller.h"
#include "session/workspace_session.h"
#include "sync/file_argent.h"
#include "sync/outbox_kind.h"

#include <QPointer>

namespace zerya {

namespace {

// Empty both when the context has no auth controller and when nobody is signed in; callers treat
// the two alike.
std::optional<models::AppUser> operationsSignedInUser(const ui::ScreenArgs& args)
{
    return args.context.auth ? args.context.auth->user() : std::nullopt;
}

// A missing parameter reads as an empty string, so callers can't tell it from one passed empty.
QString operationsParam(const ui::ScreenArgs& args, const char* key)
{
    return args.params.value(QString::fromLatin1(key)).toString();
}

// The conversation as stored, else what the caller knows of it.
QCoro::Task<models::Conversation> operationsConversation(QString tenantId, QString conversationId, QString contactName)
{
    // With nothing stored, the identifier also stands in for the phone number, so the form opens
    // with the contact's name and something to show as a number.
    models::Conversation fallback;
    fallback.conversationId = conversationId;
    fallback.contactName = contactName;
    fallback.phone = conversationId;
    // An absent conversation and a failed read both end at the last co_return: this task answers
    // with a usable value in either case, and its callers handle no error from it.
    try {
        const data::InterventionRepository repository(tenantId);
        const std::optional<models::Conversation> stored = co_await repository.conversation(conversationId);
        if (stored)
            co_return *stored;
    } catch (...) {
        // Offline without a cached copy: the form still records.
    }
    co_return fallback;
}

// Answers true once the intervention is recorded.
QCoro::Task<QVariant> openInterventionSheet(QWidget* from, const ui::ScreenArgs& args)
{
    const std::optional<models::AppUser> user = operationsSignedInUser(args);
    QString tenantId = operationsParam(args, "tenantId");
    // The caller's tenant wins; the signed-in user's is only the fallback.
    if (tenantId.isEmpty() && user)
        tenantId = user->tenantId;
    const QString conversationId = operationsParam(args, "conversationId");
    // Leaving here answers a null QVariant, which differs from the false given when the sheet was
    // shown and nothing was saved.
    if (tenantId.isEmpty() || !data::interventionIdValid(conversationId))
        co_return QVariant();
    QString uid = operationsParam(args, "uid");
    QString name = operationsParam(args, "userName");
    // The uid and the name are replaced together, so the record never pairs one person's uid with
    // another's name. A "userName" passed without a "uid" is therefore overwritten when someone is
    // signed in; with a "uid", the name stays as passed, even empty.
    if (uid.isEmpty() && user) {
        uid = user->uid;
        name = user->displayName;
    }
    // Read before the wait below, since `args` may not outlive it.
    const QString contactName = operationsParam(args, "contactName");
    QCoro::Task<models::Conversation> reading = operationsConversation(tenantId, conversationId, contactName);
    const models::Conversation conversation = co_await guarded(from, std::move(reading));
    const std::shared_ptr<cloud::DocumentStore> documents; // the process's
    const bool saved = co_await ui::InterventionSheet::show(from, name, uid, conversation, tenantId, documents);
    co_return saved;
}

// Params: "conversationId", "tenantId", optionally "contactName".
QCoro::Task<void> openOperationSheet(QWidget* from, const ui::ScreenArgs& args)
{
    const std::optional<models::AppUser> user = operationsSignedInUser(args);
    QString tenantId = operationsParam(args, "tenantId");
    if (tenantId.isEmpty() && user)
        tenantId = user->tenantId;
    const QString conversationId = operationsParam(args, "conversationId");
    // The identifier names a stored document: a path-like one never reaches the store.
    if (!user || tenantId.isEmpty() || !data::interventionIdValid(conversationId))
        co_return;
    // `args` may be gone once this resumes: keep what is read of it now.
    QPointer<state::TenantController> tenant(args.context.tenant);
    // Without a workspace session the queue is null, and both helpers below receive that null.
    // They are called now because the queue is reached through `args`.
    sync::SyncCoordinator* queue = args.context.session ? &args.context.session->sync() : nullptr;
    const data::MiseEnFileArgent file = sync::fileArgentDe(queue);
    data::FileAvantAppel avantAppel = sync::fileAvantAppelDe(queue);
    const QString contactName = operationsParam(args, "contactName");
    QCoro::Task<models::Conversation> reading = operationsConversation(tenantId, conversationId, contactName);
    const models::Conversation conversation = co_await guarded(from, std::move(reading));
    // Asked again at each call, so the sheet sees the tenant's modules as they are then. The
    // QPointer turns null if the controller is destroyed while the sheet is open, and the answer
    // becomes nullopt, as it does when no tenant is loaded.
    auto modules = [tenant]() -> std::optional<models::TenantModules> {
        if (!tenant || !tenant->tenant())
            return std::nullopt;
        return tenant->tenant()->modules;
    };
    // Unlike the intervention sheet, this one needs a signed-in user, checked above, and passes
    // nothing back to the caller.
    co_await ui::OperationSheet::show(from, conversation, tenantId, user, std::move(modules), file, nullptr,
                                      std::move(avantAppel));
}

QCoro::Task<void> openInterventionSettings(QWidget* from, const ui::ScreenArgs& args)
{
    QString tenantId = operationsParam(args, "tenantId");
    // The user is looked up first but used only when no tenant was passed; with neither, no sheet
    // opens.
    if (const std::optional<models::AppUser> user = operationsSignedInUser(args); tenantId.isEmpty() && user)
        tenantId = user->tenantId;
    if (tenantId.isEmpty())
        co_return;
    const std::shared_ptr<cloud::DocumentStore> documents; // the process's
    co_await ui::InterventionSettingsSheet::show(from, tenantId, documents);
}

// Params: "operation" (a FieldOperation), "tenantId", and optionally
// "duplicata", "impressionSeule", "titre". Answers the sheet's verdict:
// true "Terminé", false "Plus tard", null when dismissed.
QCoro::Task<QVariant> openDocumentDelivery(QWidget* from, const ui::ScreenArgs& args)
{
    const QVariant operation = args.params.value(QStringLiteral("operation"));
    // A missing parameter gives an invalid QVariant, which converts to nothing, so it ends here
    // too. The caller gets the same null as for a dismissed sheet.
    if (!operation.canConvert<models::FieldOperation>())
        co_return QVariant();
    ui::DocumentDeliveryDeps deps;
    deps.operation = operation.value<models::FieldOperation>();
    deps.tenantId = operationsParam(args, "tenantId");
    if (const std::optional<models::AppUser> user = operationsSignedInUser(args); deps.tenantId.isEmpty() && user)
        deps.tenantId = user->tenantId;
    if (deps.tenantId.isEmpty())
        co_return QVariant();
    deps.duplicata = args.params.value(QStringLiteral("duplicata")).toBool();
    deps.impressionSeule = args.params.value(QStringLiteral("impressionSeule")).toBool();
    deps.titre = operationsParam(args, "titre");
    QPointer<state::TenantController> tenant(args.context.tenant);
    // Same live lookup as in openOperationSheet: evaluated when the sheet calls it, nullopt once
    // the controller or its tenant is gone.
    deps.modules = [tenant]() -> std::optional<models::TenantModules> {
        if (!tenant || !tenant->tenant())
            return std::nullopt;
        return tenant->tenant()->modules;
    };
    // The business name, unlike the modules, is copied once at opening and doesn't follow later
    // changes of the tenant. It stays at its default when no tenant is loaded.
    if (tenant && tenant->tenant())
        deps.nomEntreprise = tenant->tenant()->businessName();
    const std::optional<bool> delivered = co_await ui::DocumentDeliverySheet::show(from, std::move(deps));
    // Keeps the three answers apart: an empty optional becomes a null QVariant, while false stays
    // a valid QVariant holding false. A caller must test for null before calling toBool(), which
    // reads both as false.
    co_return delivered ? QVariant(*delivered) : QVariant();
}

} // namespace

namespace {

// One object plays both roles: the shell's module, and the owner of the outbox kinds. The kinds
// are taken straight from the repository, so a new one is added there and not here.
class OperationsModule final : public session::Module, public sync::OutboxOwner {
public:
    QString name() const override { return QStringLiteral("operations"); }
    void declare() const override;
    // The sales, invoices and payments recorded offline, replayed with their key.
    QList<sync::OutboxKind> outboxKinds() const override { return data::OperationRepository::outboxKinds(); }
};

} // namespace

namespace {

// What a colleague's cash-in notice shows of an operation.
session::OperationNotice operationsNotice(const models::FieldOperation& op)
{
    session::OperationNotice notice;
    notice.id = op.id;
    notice.userUid = op.userUid;
    notice.userName = op.userName;
    notice.city = op.city;
    // The kind crosses as text, so the notice doesn't carry the operation's enum.
    notice.kind = models::toText(op.kind);
    notice.clientCompany = op.client.entreprise;
    notice.clientContactName = op.contactName;
    notice.clientPhone = op.phone;
    const models::MontantsParDevise paid = op.paidByCurrency();
    // Flattens the map into a list with one entry per currency: 50 paid in one currency and 20 in
    // another give two entries, never a sum of 70.
    for (const QString& currency : paid.keys())
        notice.paidByCurrency.append({currency, paid.value(currency)});
    return notice;
}

} // namespace

void OperationsModule::declare() const
{
    // Each call makes a repository for the given tenant, so nothing is bound to a tenant at
    // declaration time. Every list the watch delivers is converted whole, not only the operations
    // that changed.
    session::operationNotices.provide([](const QString& tenantId, const QDateTime& since) {
        return data::OperationRepository(tenantId).watchSince(since).map([](const QList<models::FieldOperation>& ops) {
            QList<session::OperationNotice> notices;
            for (const models::FieldOperation& op : ops)
                notices.append(operationsNotice(op));
            return notices;
        });
    });
    // The context argument is unused. The arguments arrive by value, which lets the onPaid
    // callback be moved on to the screen.
    session::mobilePayment.provide([](QWidget* from, state::AppContext,
                                      session::MobilePaymentArgs args) -> QCoro::Task<std::optional<bool>> {
        return ui::MobilePaymentScreen::ouvrir(from, args.merchantId, args.gatewayBranch, args.modeLabel,
                                               args.operatorLabel, args.amounts, args.contactName,
                                               std::move(args.onPaid), args.phone, args.userName);
    });
    // The string is the key under which a caller asks for the screen: renaming it here breaks
    // those callers at run time, without a compile error.
    ui::registerScreen(QStringLiteral("InterventionsAdminScreen"),
                       [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
                           ui::InterventionsAdminScreen::Deps deps;
                           deps.user = operationsSignedInUser(args);
                           deps.showBack = args.showBack;
                           deps.onBack = args.onBack;
                           return new ui::InterventionsAdminScreen(std::move(deps), parent);
                       });
    ui::registerSheet(QStringLiteral("DocumentDeliverySheet"), openDocumentDelivery);
    ui::registerScreen(QStringLiteral("OperationsScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::OperationsScreen::Deps deps;
        deps.user = operationsSignedInUser(args);
        deps.auth = args.context.auth;
        deps.app = args.context;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::OperationsScreen(std::move(deps), parent);
    });
    ui::registerScreen(QStringLiteral("TvaReportScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::TvaReportScreen::Deps deps;
        deps.user = operationsSignedInUser(args);
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::TvaReportScreen(std::move(deps), parent);
    });
    ui::registerScreen(QStringLiteral("MobilePaymentScreen"), ui::createMobilePaymentScreen);
    // A page with its back arrow from the menus; the home shell's sale
    // section without one.
    ui::registerScreen(QStringLiteral("SaleScreen"), [](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
        ui::SaleScreen::Deps deps;
        deps.context = args.context;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        return new ui::SaleScreen(std::move(deps), parent);
    });
    // The openers differ in what they return: InterventionSheet and DocumentDeliverySheet answer a
    // QVariant, these other two nothing. A caller can only wait for those to close.
    ui::registerSheet(QStringLiteral("InterventionSheet"), openInterventionSheet);
    ui::registerSheet(QStringLiteral("InterventionSettingsSheet"), openInterventionSettings);
    ui::registerSheet(QStringLiteral("OperationSheet"), openOperationSheet);
}

const session::Module& operationsModule()
{
    // Built at the first call and kept until the program ends, so the reference given to
    // installModule stays valid and repeated calls yield the same object.
    static const OperationsModule module;
    return module;
}

void registerOperations()
{
    session::installModule(operationsModule());
}

} // namespace zerya
