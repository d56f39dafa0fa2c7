/*
 * Reads the sending addresses from a single settings document, normalises them for comparison and
 * turns every problem on the way into an empty list, so callers cannot tell a failure from an
 * inbox without addresses.
 */
#include "mail/email_inbox_repository.h"

#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

namespace zerya::data {

EmailInboxRepository::EmailInboxRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

QCoro::Task<QStringList> EmailInboxRepository::senderAddresses() const
{
    QStringList out;
    if (m_tenantId.isEmpty() || !m_documents)
        co_return out;
    try {
        const cloud::DocumentReference ref =
            m_documents->doc(cloudpath::tenant(m_tenantId) + QStringLiteral("/automations/email"));
        const cloud::DocumentSnapshot snap = co_await services::safeGetDoc(ref);
        const QVariant list = snap.data.value(QStringLiteral("addresses"));
        // Either list type is accepted, as toList converts both; anything else counts as no list.
        if (list.typeId() != QMetaType::QVariantList && list.typeId() != QMetaType::QStringList)
            co_return out;
        for (const QVariant& entry : list.toList()) {
            // A stray entry is skipped alone and the rest of the list survives.
            if (entry.typeId() != QMetaType::QString)
                continue;
            const QString address = entry.toString().trimmed().toLower();
            if (!address.isEmpty())
                out << address;
        }
    } catch (...) {
        // Drops addresses gathered before the failure, so the result is never a partial list.
        out.clear();
    }
    co_return out;
}

} // namespace zerya::data
