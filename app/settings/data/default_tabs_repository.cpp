/*
 * Writes the list of tab keys to the workspace document in one merging set.
 */
#include "settings/data/default_tabs_repository.h"

#include "common/cloud/cloud_paths.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

#include <QVariantMap>

namespace zerya::data {

QCoro::Task<void> saveDefaultTabs(QString tenantId, QStringList keys, std::shared_ptr<cloud::DocumentStore> documents)
{
    // The pointer is a by-value parameter, so the fallback stored here stays alive in the
    // coroutine across the await.
    if (!documents)
        documents = cloud::cloudServices().documents;
    const cloud::DocumentReference ref = documents->doc(cloudpath::tenant(tenantId));
    QVariantMap data{{QStringLiteral("defaultTabs"), keys}};
    co_await ref.set(std::move(data), true);
}

} // namespace zerya::data
