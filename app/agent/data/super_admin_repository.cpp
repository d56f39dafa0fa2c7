/*
 * Checks the caller's rights, sends a request to a named cloud function and turns the answer into
 * model records. The constructor reduces the caller to two rights and a workspace identifier, and
 * the public calls test those copies before they build their arguments. Every request then goes
 * through call(), the one place that uses the client and rewords its failures. The helpers at the
 * top read loosely typed answers, so a missing or mistyped number or list becomes 0 or an empty
 * list and not an error. No member changes after construction, so the calls need no order among
 * themselves.
 */
#include "agent/data/super_admin_repository.h"

#include "base/values.h"
#include "common/models/app_user.h"
#include "platform/cloud/cloud_app.h"

namespace zerya::data {

namespace {

// The type is tested before the conversion because QVariant would also turn a text such as "12"
// into a number. An absent key gives an invalid variant and so 0; 12.9 gives 12.
qint64 superAdminWhole(const QVariantMap& m, const QString& key)
{
    const QVariant v = m.value(key);
    return values::isNumberType(v.typeId()) ? values::truncatedToInt64(v.toDouble()) : 0;
}

double superAdminReal(const QVariantMap& m, const QString& key)
{
    const QVariant v = m.value(key);
    return values::isNumberType(v.typeId()) ? values::asNumber(v) : 0;
}

// Both bounds are sent even when empty, unlike aiUsageArguments, which leaves an empty one out.
QVariantMap superAdminRange(const QString& from, const QString& to)
{
    QVariantMap args;
    args.insert(QStringLiteral("from"), from);
    args.insert(QStringLiteral("to"), to);
    return args;
}

// A list member's map entries, each with text keys; anything else skipped.
QList<QVariantMap> superAdminMaps(const QVariantMap& m, const QString& key)
{
    QList<QVariantMap> maps;
    const QVariant v = m.value(key);
    // The exact type is required: toList() would also convert a string list. An absent key ends
    // here too, with an empty result. From a list holding a map, the number 5 and a hash, two maps
    // come back, in their order.
    if (v.typeId() != QMetaType::QVariantList)
        return maps;
    for (const QVariant& item : v.toList()) {
        if (item.typeId() == QMetaType::QVariantMap || item.typeId() == QMetaType::QVariantHash)
            maps << values::asMap(item);
    }
    return maps;
}

// The settings are read only once a cloud app exists; without one the identifier is empty.
QString superAdminOperatorTenant()
{
    return cloud::hasCloudApp() ? cloud::cloudSettings().operatorTenantId : QString();
}

} // namespace

AiTenantUsage AiTenantUsage::fromMap(const QVariantMap& m)
{
    AiTenantUsage t;
    t.tenantId = values::text(m, QStringLiteral("tenantId"));
    t.name = values::text(m, QStringLiteral("name"));
    const QVariant enabled = m.value(QStringLiteral("enabled"));
    // Only a real boolean true switches this on. toBool() alone would also accept a non-zero
    // number or a text such as "true".
    t.enabled = enabled.typeId() == QMetaType::Bool && enabled.toBool();
    const QVariant model = m.value(QStringLiteral("model"));
    // When the model is absent or not a text, the member keeps the default model set in its
    // declaration. An empty text is still a text and replaces that default.
    if (model.typeId() == QMetaType::QString)
        t.model = model.toString();
    t.calls = superAdminWhole(m, QStringLiteral("calls"));
    t.totalTokens = superAdminWhole(m, QStringLiteral("totalTokens"));
    t.costUsd = superAdminReal(m, QStringLiteral("costUsd"));
    t.transcriptions = superAdminWhole(m, QStringLiteral("transcriptions"));
    return t;
}

AiParcOverview AiParcOverview::fromMap(const QVariantMap& m)
{
    AiParcOverview o;
    o.from = values::text(m, QStringLiteral("from"));
    o.to = values::text(m, QStringLiteral("to"));
    // The total is the one the server sent; it is not added up from the workspaces below, so
    // entries skipped in the loop do not lower it.
    o.totalUsd = superAdminReal(m, QStringLiteral("totalUsd"));
    for (const QVariant& item : values::list(m, QStringLiteral("tenants"))) {
        if (item.typeId() == QMetaType::QVariantMap)
            o.tenants << AiTenantUsage::fromMap(item.toMap());
    }
    return o;
}

// The rights are copied here and the pointer is not kept, so the caller's record may go away
// afterwards. A right changed later is seen only by a new repository. A null caller gets neither
// right and an empty workspace.
SuperAdminRepository::SuperAdminRepository(const models::AppUser* caller, CallableClient client)
    : m_superAdmin(caller && caller->isSuperAdmin())
    , m_billing(caller && caller->mayBilling())
    , m_ownTenant(caller ? caller->tenantId : QString())
    , m_client(std::move(client))
{
}

bool SuperAdminRepository::mayName(const QString& tenantId) const
{
    // The empty test matters for a caller without a workspace: m_ownTenant is then empty, and an
    // empty identifier would otherwise match it. With own workspace "a", "a" is accepted and "b"
    // refused, unless the caller is the super administrator, who passes with any value.
    return m_superAdmin || (!tenantId.isEmpty() && tenantId == m_ownTenant);
}

QVariantMap SuperAdminRepository::aiUsageArguments(const QString& tenantId, const QString& from, const QString& to)
{
    QVariantMap args;
    args.insert(QStringLiteral("tenantId"), tenantId);
    if (!from.isEmpty())
        args.insert(QStringLiteral("from"), from);
    if (!to.isEmpty())
        args.insert(QStringLiteral("to"), to);
    return args;
}

// An unset option leaves its key out, while a set one is sent whatever its value. So enabled =
// false sends false, and an empty template list sends an empty list, which differs from sending no
// "templates" key at all.
QVariantMap SuperAdminRepository::setTenantAiArguments(const QString& tenantId, const std::optional<bool>& enabled,
                                                       const std::optional<QString>& model,
                                                       const std::optional<bool>& transcribeAudio,
                                                       const std::optional<QList<models::AiTemplateDecl>>& templates)
{
    QVariantMap args;
    args.insert(QStringLiteral("tenantId"), tenantId);
    if (enabled)
        args.insert(QStringLiteral("enabled"), *enabled);
    if (model)
        args.insert(QStringLiteral("model"), *model);
    if (transcribeAudio)
        args.insert(QStringLiteral("transcribeAudio"), *transcribeAudio);
    if (templates) {
        QVariantList list;
        for (const models::AiTemplateDecl& t : *templates)
            list << t.toMap();
        args.insert(QStringLiteral("templates"), list);
    }
    return args;
}

QCoro::Task<QVariantMap> SuperAdminRepository::call(QString name, QVariantMap args) const
{
    // The copy lives in the coroutine's own frame, so the pending request does not depend on the
    // repository's member while it is suspended.
    const CallableClient client = m_client;
    std::optional<QString> failure;
    try {
        // The await must stay inside the try block: a failure of the request surfaces when the
        // coroutine resumes here, not when the call is started.
        co_return co_await client.call(name, args);
    } catch (const CallableException& e) {
        // The client words every failure of its own for the person.
        failure = e.message();
    } catch (const std::exception&) {
        // The text of any other exception is technical, so a fixed sentence takes its place.
        failure = SuperAdminException::kGeneric;
    }
    // Reached only after one of the handlers has set failure, since success has already returned;
    // the dereference therefore always finds a value.
    throw SuperAdminException(*failure);
}

QCoro::Task<AiParcOverview> SuperAdminRepository::aiOverview(QString from, QString to) const
{
    // This is a coroutine, so the refusal is stored in the task and thrown when the caller awaits
    // it. The same holds for the refusals in the calls below.
    if (!m_superAdmin)
        throw SuperAdminException(SuperAdminException::kRefused);
    const QVariantMap args = superAdminRange(from, to);
    const QVariantMap result = co_await call(QStringLiteral("superAiOverview"), args);
    co_return AiParcOverview::fromMap(result);
}

QCoro::Task<models::AiUsageReport> SuperAdminRepository::aiUsage(QString tenantId, QString from, QString to) const
{
    // mayName() is used here in place of the plain right, so that an ordinary user can read the
    // consumption of their own workspace.
    if (!mayName(tenantId))
        throw SuperAdminException(SuperAdminException::kRefused);
    const QVariantMap args = aiUsageArguments(tenantId, from, to);
    const QVariantMap result = co_await call(QStringLiteral("aiUsageReport"), args);
    co_return models::AiUsageReport::fromMap(result);
}

// The parameters are taken by value because a coroutine keeps its own copies of them; references
// could dangle once it suspends. The function's answer is dropped, so completing without an
// exception is the only sign of success.
QCoro::Task<void> SuperAdminRepository::setTenantAi(QString tenantId, std::optional<bool> enabled,
                                                    std::optional<QString> model, std::optional<bool> transcribeAudio,
                                                    std::optional<QList<models::AiTemplateDecl>> templates) const
{
    // Governing a workspace's agent is the operator's, even on its own.
    if (!m_superAdmin)
        throw SuperAdminException(SuperAdminException::kRefused);
    const QVariantMap args = setTenantAiArguments(tenantId, enabled, model, transcribeAudio, templates);
    co_await call(QStringLiteral("superSetTenantAi"), args);
}

QCoro::Task<models::TenantParc> SuperAdminRepository::listTenants() const
{
    // Either right is enough; the refusal needs both to be missing.
    if (!m_superAdmin && !m_billing)
        throw SuperAdminException(SuperAdminException::kRefused);
    const QVariantMap result = co_await call(QStringLiteral("superListTenants"), QVariantMap());
    // Looked up once and handed to each summary along with its map.
    const QString operatorTenant = superAdminOperatorTenant();
    models::TenantParc parc;
    for (const QVariantMap& m : superAdminMaps(result, QStringLiteral("tenants")))
        parc.tenants << models::TenantSummary::fromMap(m, operatorTenant);
    parc.defaultEndpoint = values::text(result, QStringLiteral("defaultEndpoint"));
    co_return parc;
}

// As with setTenantAiArguments, an unset channel is left out and false is sent as false: whatsapp
// = false with email unset sends only "tenantId" and "whatsapp". The result is read from the
// "modules" map of the answer, so it shows what the server reports and not what was asked.
QCoro::Task<models::TenantModules> SuperAdminRepository::setTenantModules(QString tenantId,
                                                                          std::optional<bool> whatsapp,
                                                                          std::optional<bool> email) const
{
    if (!m_superAdmin)
        throw SuperAdminException(SuperAdminException::kRefused);
    QVariantMap args;
    args.insert(QStringLiteral("tenantId"), tenantId);
    if (whatsapp)
        args.insert(QStringLiteral("whatsapp"), *whatsapp);
    if (email)
        args.insert(QStringLiteral("email"), *email);
    const QVariantMap result = co_await call(QStringLiteral("superSetTenantModules"), args);
    co_return models::TenantModules::fromMap(tenantId, values::map(result, QStringLiteral("modules")),
                                             superAdminOperatorTenant());
}

// All five values are sent each time, empty ones included. An empty token thus reaches the
// function as an empty text, and keeping the stored token is left to the function.
QCoro::Task<models::TenantCrmConfig> SuperAdminRepository::setTenantCrm(QString tenantId, bool enabled,
                                                                        QString endpoint, QString token,
                                                                        QString label) const
{
    if (!m_superAdmin)
        throw SuperAdminException(SuperAdminException::kRefused);
    QVariantMap args;
    args.insert(QStringLiteral("tenantId"), tenantId);
    args.insert(QStringLiteral("enabled"), enabled);
    args.insert(QStringLiteral("endpoint"), endpoint);
    args.insert(QStringLiteral("token"), token);
    args.insert(QStringLiteral("label"), label);
    const QVariantMap result = co_await call(QStringLiteral("superSetTenantCrm"), args);
    co_return models::TenantCrmConfig::fromMap(values::map(result, QStringLiteral("crm")));
}

// confirmName is passed on exactly as given; no comparison with the workspace's name happens on
// this side.
QCoro::Task<void> SuperAdminRepository::deleteTenantDeep(QString tenantId, QString confirmName) const
{
    if (!m_superAdmin)
        throw SuperAdminException(SuperAdminException::kRefused);
    QVariantMap args;
    args.insert(QStringLiteral("tenantId"), tenantId);
    args.insert(QStringLiteral("confirmName"), confirmName);
    co_await call(QStringLiteral("superDeleteTenantDeep"), args);
}

QCoro::Task<models::BroadcastReport> SuperAdminRepository::broadcast(QString channel, QStringList tenantIds,
                                                                     QString title, QString body,
                                                                     QString templateName, QString templateLang,
                                                                     QString audience) const
{
    if (!m_superAdmin)
        throw SuperAdminException(SuperAdminException::kRefused);
    QVariantMap args;
    args.insert(QStringLiteral("channel"), channel);
    // The string list is rebuilt as a list of variants, the form used for lists in the arguments.
    args.insert(QStringLiteral("tenantIds"), values::asVariantList(tenantIds));
    args.insert(QStringLiteral("title"), title);
    args.insert(QStringLiteral("body"), body);
    args.insert(QStringLiteral("templateName"), templateName);
    args.insert(QStringLiteral("templateLang"), templateLang);
    args.insert(QStringLiteral("audience"), audience);
    const QVariantMap result = co_await call(QStringLiteral("superBroadcast"), args);
    // The number of workspaces asked for goes along with the answer: for three identifiers,
    // fromMap receives 3. Reading tenantIds after the await is valid because it is the coroutine's
    // own copy.
    co_return models::BroadcastReport::fromMap(result, int(tenantIds.size()));
}

// The billing right may read this configuration, but setPlatformEmail requires the super
// administrator.
QCoro::Task<QVariantMap> SuperAdminRepository::platformEmail() const
{
    if (!m_superAdmin && !m_billing)
        throw SuperAdminException(SuperAdminException::kRefused);
    const QVariantMap result = co_await call(QStringLiteral("superGetPlatformEmail"), QVariantMap());
    co_return values::map(result, QStringLiteral("config"));
}

// The given map is itself the argument map, sent without filtering or added keys. What comes back
// is the configuration in the server's answer, not the map passed in.
QCoro::Task<QVariantMap> SuperAdminRepository::setPlatformEmail(QVariantMap settings) const
{
    if (!m_superAdmin)
        throw SuperAdminException(SuperAdminException::kRefused);
    const QVariantMap result = co_await call(QStringLiteral("superSetPlatformEmail"), settings);
    co_return values::map(result, QStringLiteral("config"));
}

QCoro::Task<QList<models::WorkspaceRequest>> SuperAdminRepository::listWorkspaceRequests(QString status) const
{
    if (!m_superAdmin)
        throw SuperAdminException(SuperAdminException::kRefused);
    QVariantMap args;
    // The key is left out for an empty status, so that no filter is sent in place of an empty one.
    if (!status.isEmpty())
        args.insert(QStringLiteral("status"), status);
    const QVariantMap result = co_await call(QStringLiteral("superListWorkspaceRequests"), args);
    QList<models::WorkspaceRequest> requests;
    for (const QVariantMap& m : superAdminMaps(result, QStringLiteral("requests")))
        requests << models::WorkspaceRequest::fromMap(m);
    co_return requests;
}

// The three values are always sent, so an empty note is transmitted as an empty text and not
// skipped.
QCoro::Task<void> SuperAdminRepository::updateWorkspaceRequest(QString id, QString status, QString internalNote) const
{
    if (!m_superAdmin)
        throw SuperAdminException(SuperAdminException::kRefused);
    QVariantMap args;
    args.insert(QStringLiteral("id"), id);
    args.insert(QStringLiteral("status"), status);
    args.insert(QStringLiteral("internalNote"), internalNote);
    co_await call(QStringLiteral("superUpdateWorkspaceRequest"), args);
}

} // namespace zerya::data
