#include "operator/data/operator_notice_repository.h"

#include "base/values.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

namespace zerya::data {

namespace {

QList<OperatorNotice> operatorNoticesOf(const cloud::QuerySnapshot& snap)
{
    QList<OperatorNotice> out;
    out.reserve(snap.docs.size());
    for (const cloud::DocumentSnapshot& doc : snap.docs) {
        out.append(OperatorNotice{doc.id, values::text(doc.data, QStringLiteral("title")),
                                  values::text(doc.data, QStringLiteral("body")),
                                  values::optionalDate(doc.data, QStringLiteral("at"))});
    }
    return out;
}

} // namespace

OperatorNoticeRepository::OperatorNoticeRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

Stream<QList<OperatorNotice>> OperatorNoticeRepository::watchFor(const QString& uid) const
{
    const QString path = cloudpath::tenant(m_tenantId) + QStringLiteral("/operatorNotices");
    const cloud::Query query = m_documents->collection(path)
                                   .where(QStringLiteral("recipients"), cloud::FilterOp::ArrayContains, uid)
                                   .orderBy(QStringLiteral("at"), true)
                                   .limit(kLimit);
    return services::SafeQuerySnapshots::safeSnapshots(query).map(&operatorNoticesOf);
}

} // namespace zerya::data
