#include "dashboard/data/sales_charts_repository.h"

#include "base/background.h"
#include "catalogue/data/catalogue_paths.h"
#include "common/cloud/safe_reads.h"
#include "operations/data/operation_paths.h"
#include "operations/data/operation_repository.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace zerya::data {


namespace {

QList<models::CatalogItem> scrLireCatalogue(const QList<cloud::DocumentSnapshot>& docs)
{
    QList<models::CatalogItem> out;
    out.reserve(docs.size());
    for (const cloud::DocumentSnapshot& doc : docs)
        out.append(models::CatalogItem::fromMap(doc.id, doc.data));
    return out;
}

} // namespace

SalesChartsRepository::SalesChartsRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

QCoro::Task<VentesAnnee> SalesChartsRepository::fetchYear(int year) const
{
    const QDateTime from(QDate(year, 1, 1), QTime(0, 0, 0));
    const QDateTime to(QDate(year, 12, 31), QTime(23, 59, 59));
    const OperationRepository operations(m_tenantId, m_documents);
    OperationsLues lues = co_await operations.fetchPeriod(from, to);
    VentesAnnee out;
    out.operations = std::move(lues.operations);
    out.operations.removeIf([](const models::FieldOperation& op) { return op.kind == models::OperationKind::demo; });
    co_return out;
}

QCoro::Task<std::optional<int>> SalesChartsRepository::oldestYear() const
{
    const cloud::Query q = m_documents->collection(cloudpath::operations(m_tenantId))
                               .orderBy(QStringLiteral("createdAt"))
                               .limit(1);
    const cloud::QuerySnapshot snap = co_await services::safeGet(q);
    if (snap.isEmpty())
        co_return std::nullopt;
    const QVariant created = snap.docs.first().data.value(QStringLiteral("createdAt"));
    if (created.typeId() != QMetaType::QDateTime)
        co_return std::nullopt;
    co_return created.toDateTime().toLocalTime().date().year();
}

QCoro::Task<QList<models::CatalogItem>> SalesChartsRepository::fetchCatalogue() const
{
    const cloud::Query q = m_documents->collection(cloudpath::catalog(m_tenantId));
    cloud::QuerySnapshot snap = co_await services::safeGet(q);
    auto work = [docs = std::move(snap.docs)] { return scrLireCatalogue(docs); };
    auto reading = inBackground(std::move(work));
    co_return co_await std::move(reading);
}

} // namespace zerya::data
