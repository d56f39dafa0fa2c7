/*
 * Lists a workspace's message templates and broadcasts one through callable cloud functions.
 * `listTemplates` and `broadcastTemplate` both go through one helper that turns their failures
 * into `TemplateSendError`; replies become plain structs, and requests become argument maps
 * without their empty options. Callers get the two calls as a `TemplateSending` value, taken from
 * the session's inbox work when there is one, and the approved-template helpers run on whichever
 * value they are handed.
 */
#include "inbox/state/template_sending.h"

#include "base/log.h"
#include "base/values.h"
#include "common/cloud/callable_client.h"
#include "common/models/whatsapp_template.h"
#include "inbox/state/inbox_work.h"

namespace zerya::state {

namespace {

// The one reading of a template's components.
models::WhatsAppTemplate modelOf(const SendableTemplate& t)
{
    // Built anew on each call, so the text accessors below hold no parsed state and always reflect
    // the current `components`.
    return models::WhatsAppTemplate(t.name, t.status, t.category, t.language, t.components);
}

// Name and arguments are taken by value: a coroutine keeps its own copies across the await,
// whereas references could dangle once the caller returns.
QCoro::Task<QVariantMap> callTemplates(QString name, QVariantMap args)
{
    const data::CallableClient client;
    QString failure;
    try {
        co_return co_await client.call(name, args);
    } catch (const data::CallableException& e) {
        // A callable's own message is passed on to the user as it is; other standard exceptions
        // get the general French sentence instead.
        failure = e.message();
    } catch (const std::exception&) {
        failure = QStringLiteral("Échec de l'opération. Réessayez.");
    }
    // Reached only after one of the two catches, since success has already returned.
    throw TemplateSendError(failure);
}

QCoro::Task<QList<SendableTemplate>> defaultList()
{
    const QVariantMap noArgs;
    const QVariantMap reply = co_await callTemplates(QStringLiteral("listTemplates"), noArgs);
    QList<SendableTemplate> out;
    for (const QVariant& t : values::list(reply, QStringLiteral("templates")))
        out << SendableTemplate::fromMap(values::asMap(t));
    co_return out;
}

QCoro::Task<BroadcastResult> defaultBroadcast(BroadcastRequest request)
{
    const QVariantMap reply = co_await callTemplates(QStringLiteral("broadcastTemplate"), broadcastArgs(request));
    BroadcastResult result;
    const QString id = values::text(reply, QStringLiteral("campaignId"));
    // An empty id leaves `campaignId` unset, so callers test one condition for "no campaign".
    if (!id.isEmpty())
        result.campaignId = id;
    // `sent` stands in when the reply has no `queued`: a reply with only `sent` = 40 gives
    // `queued` = 40.
    result.queued = int(values::integer(reply, QStringLiteral("queued"), values::integer(reply, QStringLiteral("sent"))));
    result.remaining = int(values::integer(reply, QStringLiteral("remaining")));
    co_return result;
}

} // namespace

// A template without a status reads as PENDING, so `isApproved()` is false and
// `approvedTemplates()` leaves it out.
SendableTemplate SendableTemplate::fromMap(const QVariantMap& map)
{
    SendableTemplate t;
    t.name = values::text(map, QStringLiteral("name"));
    t.language = values::text(map, QStringLiteral("language"));
    t.status = values::text(map, QStringLiteral("status"), QStringLiteral("PENDING"));
    t.category = values::text(map, QStringLiteral("category"), QStringLiteral("UTILITY"));
    for (const QVariant& c : values::list(map, QStringLiteral("components")))
        t.components << values::asMap(c);
    return t;
}

QString SendableTemplate::bodyText() const
{
    return modelOf(*this).bodyText();
}

std::optional<QString> SendableTemplate::headerText() const
{
    return modelOf(*this).headerText();
}

std::optional<QString> SendableTemplate::footerText() const
{
    return modelOf(*this).footerText();
}

QStringList SendableTemplate::buttonLabels() const
{
    return modelOf(*this).buttonLabels();
}

int SendableTemplate::variableCount() const
{
    return modelOf(*this).variableCount();
}

QString SendableTemplate::fillVariables(const QString& text, const QStringList& values)
{
    return models::WhatsAppTemplate::fillVariables(text, values);
}

// Name, language and batch size always go out. A request for "promo" in "fr" with an empty phone
// list gives just those three keys, with `batchSize` 300: an empty list is sent as no list at all.
QVariantMap broadcastArgs(const BroadcastRequest& r)
{
    QVariantMap args;
    args.insert(QStringLiteral("templateName"), r.templateName);
    args.insert(QStringLiteral("templateLang"), r.templateLang);
    if (r.params && !r.params->isEmpty())
        args.insert(QStringLiteral("params"), *r.params);
    if (r.phones && !r.phones->isEmpty())
        args.insert(QStringLiteral("phones"), *r.phones);
    if (r.followUpDue)
        args.insert(QStringLiteral("followUpDue"), true);
    if (!r.renderedBody.isEmpty())
        args.insert(QStringLiteral("renderedBody"), r.renderedBody);
    if (r.header && !r.header->isEmpty())
        args.insert(QStringLiteral("header"), *r.header);
    if (r.footer && !r.footer->isEmpty())
        args.insert(QStringLiteral("footer"), *r.footer);
    if (!r.buttons.isEmpty())
        args.insert(QStringLiteral("buttons"), r.buttons);
    if (!r.createdByName.isEmpty())
        args.insert(QStringLiteral("createdByName"), r.createdByName);
    args.insert(QStringLiteral("batchSize"), r.batchSize);
    return args;
}

TemplateSending TemplateSending::cloudFunctions()
{
    return {[] { return defaultList(); }, [](BroadcastRequest r) { return defaultBroadcast(std::move(r)); }};
}

// Returns a copy: calls plugged into the session afterwards do not reach a value already handed
// out.
TemplateSending TemplateSending::of(const WorkspaceSession* session)
{
    if (InboxWork* work = InboxWork::of(session))
        return work->templateSending();
    return cloudFunctions();
}

QCoro::Task<QList<SendableTemplate>> approvedTemplates(TemplateSending sending)
{
    QList<SendableTemplate> all;
    const auto list = sending.list;
    // An empty function counts as an empty list; calling it would throw `std::bad_function_call`.
    if (list)
        all = co_await list();
    QList<SendableTemplate> approved;
    for (const auto& t : all)
        if (t.isApproved())
            approved << t;
    co_return approved;
}

QCoro::Task<std::optional<QList<SendableTemplate>>> approvedTemplatesOrNothing(TemplateSending sending)
{
    try {
        // The await has to sit inside the try, because the listing's exception surfaces when its
        // task is awaited.
        co_return co_await approvedTemplates(std::move(sending));
    } catch (...) {
        zlog("[MODELES]", QStringLiteral("liste des modèles illisible : ") + errorText(std::current_exception()));
    }
    // Nothing means "could not be read", which differs from an empty list, meaning "read, but none
    // approved".
    co_return std::nullopt;
}

} // namespace zerya::state
