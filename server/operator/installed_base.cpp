/*
 * Answers two calls about the operator's installed base. The first checks for an administrator and
 * then refuses with an explanation. The second keeps a map of follow-up marks, keyed by
 * conversation, inside one analytics document: it checks workspace and right, validates the
 * arguments, then reads the document, changes one entry and writes it back through the call's
 * transaction.
 */
#include "server/functions.h"

#include "base/clock.h"
#include "base/values.h"
#include "server/call_context.h"
#include "server/function_table.h"
#include "server/server_environment.h"

namespace zerya::server {

namespace {

const QString kIbRight = QStringLiteral("canParcUsage");

// The installed base is the platform operator's own clients: its tools
// answer only in its workspace.
void ibRequireOperatorWorkspace(CallContext& ctx)
{
    ctx.tenant();
    ctx.requireOperatorWorkspace();
}

// A new reading matches the client files to the accounts of Dosra, which
// this server does not reach; the platform's server takes it every night.
QVariant ibRefreshParcSnapshot(CallContext& ctx)
{
    ctx.requireAdmin();
    throw HttpsError::unavailable(QStringLiteral(
        "Le relevé interroge Dosra, que ce serveur ne joint pas : il est posé chaque nuit par le serveur de la "
        "plateforme."));
}

// One mark per client conversation in analytics/parc_outreach; an empty
// type removes it.
QVariant ibMarkParcOutreach(CallContext& ctx)
{
    ctx.refuseOtherWorkspace(QStringLiteral("Ce client appartient à une autre entreprise."));
    ibRequireOperatorWorkspace(ctx);
    try {
        ctx.requireRight(kIbRight);
    } catch (const HttpsError&) {
        // The refusal is thrown again with a sentence that names the right in the user's terms.
        throw HttpsError::permissionDenied(
            QStringLiteral("Réservé aux utilisateurs qui ont le droit du suivi de l'utilisation du parc."));
    }
    const QVariantMap& data = ctx.data();
    const QString conversationId = args::documentId(data, QStringLiteral("conversationId"), QStringLiteral("Le client"));
    const QString type = args::optionalText(data, QStringLiteral("type")).trimmed();
    static const QStringList types{QStringLiteral("appel"), QStringLiteral("whatsapp"), QStringLiteral("visite"),
                                   QStringLiteral("email")};
    if (!type.isEmpty() && !types.contains(type))
        throw HttpsError::invalidArgument(QStringLiteral("Type de suivi inconnu."));

    const QString path = ctx.tenantPath(QStringLiteral("/analytics/parc_outreach"));
    QVariantMap outreach = ctx.tx().get(path).value_or(QVariantMap());
    QVariantMap actions = values::asMap(outreach.value(QStringLiteral("actions")));
    if (type.isEmpty()) {
        // Removing a mark that is not there succeeds without a write, so a repeated removal does
        // no harm.
        if (!actions.contains(conversationId))
            return QVariantMap{{QStringLiteral("ok"), true}};
        actions.remove(conversationId);
    } else {
        // The conversation must exist only when a mark is set; the mark of a deleted client can
        // still be removed.
        if (!ctx.tx().exists(ctx.tenantPath(QStringLiteral("/conversations/") + conversationId)))
            throw HttpsError::notFound(QStringLiteral("Ce client est introuvable."));
        // The insert replaces the client's earlier mark, its note included.
        actions.insert(conversationId,
                       QVariantMap{
                           {QStringLiteral("type"), type},
                           {QStringLiteral("at"), zerya::now().toUTC().toString(Qt::ISODateWithMs)},
                           {QStringLiteral("by"), ctx.callerName()},
                           {QStringLiteral("note"), args::optionalText(data, QStringLiteral("note")).trimmed().left(2000)},
                       });
    }
    // `actions` is a copy of the nested map, so it has to be put back before the write; the
    // document's other fields go back as they were read.
    outreach.insert(QStringLiteral("actions"), actions);
    ctx.tx().set(path, outreach);
    return QVariantMap{{QStringLiteral("ok"), true}};
}

} // namespace

void addInstalledBaseFunctions(FunctionTable& table)
{
    // The workspace check is attached to this entry, while markParcOutreach makes its checks in
    // its own body.
    table.add(QStringLiteral("refreshParcSnapshot"), &ibRefreshParcSnapshot, Access::by(ibRequireOperatorWorkspace));
    table.add(QStringLiteral("markParcOutreach"), &ibMarkParcOutreach);
}

} // namespace zerya::server
