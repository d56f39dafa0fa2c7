/*
 * Turns a ContactReport into a new document in the tenant's reports collection, through the store
 * given at construction or the process's own.
 */
#include "conversation/data/report_repository.h"

#include "common/cloud/cloud_paths.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"

#include <stdexcept>

namespace zerya::data {

// hasCloudApp() is asked before cloudServices(), so without a cloud app the object is still built,
// with a null store.
ReportRepository::ReportRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents)
                            : (cloud::hasCloudApp() ? cloud::cloudServices().documents : nullptr))
{
}

QCoro::Task<void> ReportRepository::signaler(ContactReport report) const
{
    // Thrown inside the coroutine, so the caller meets it when awaiting the task, not at
    // construction.
    if (!m_documents)
        throw std::runtime_error("no cloud connection");
    const QVariantMap data{{QStringLiteral("contactName"), report.contactName},
                           {QStringLiteral("conversationId"), report.conversationId},
                           {QStringLiteral("motif"), report.motif},
                           {QStringLiteral("note"), report.note},
                           {QStringLiteral("reporterName"), report.reporterName},
                           {QStringLiteral("reporterUid"), report.reporterUid},
                           {QStringLiteral("createdAt"), cloud::FieldValue::serverTimestamp()}};
    const cloud::CollectionReference reports =
        m_documents->collection(cloudpath::tenant(m_tenantId) + QStringLiteral("/reports"));
    // Nothing looks for an earlier report, so sending the same one twice adds two documents.
    co_await reports.add(data);
}

} // namespace zerya::data
