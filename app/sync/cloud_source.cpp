#include "sync/cloud_source.h"

#include "platform/cloud/cloud_app.h"

namespace zerya::sync {

std::shared_ptr<cloud::DocumentStore> storeOr(const std::shared_ptr<cloud::DocumentStore>& documents)
{
    return documents ? documents : cloud::cloudServices().documents;
}

QString conversationsPath(const QString& tenantId)
{
    return QStringLiteral("tenants/%1/conversations").arg(tenantId);
}

QString messagesPath(const QString& tenantId, const QString& conversationId)
{
    return QStringLiteral("tenants/%1/conversations/%2/messages").arg(tenantId, conversationId);
}

} // namespace zerya::sync
