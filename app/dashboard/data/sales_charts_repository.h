#pragma once

// The reads of the sales charts: one calendar year of operations (sales and
// invoices kept), the year of the oldest operation, the whole catalogue.
// Documents are turned into records off the UI thread.

#include "common/models/catalog_item.h"
#include "common/models/field_operation.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

struct VentesAnnee {
    QList<models::FieldOperation> operations; // demos left out
};

class SalesChartsRepository {
public:
    // Null documents: the process's cloud connection.
    explicit SalesChartsRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    const std::shared_ptr<cloud::DocumentStore>& documents() const { return m_documents; }

    // Every operation created from 1 January 00:00:00 to 31 December
    // 23:59:59, local time, oldest first: the year's figures are whole. A
    // document that cannot be read fails the whole read.
    QCoro::Task<VentesAnnee> fetchYear(int year) const;
    // The local year of the oldest operation, when it has a cloud timestamp.
    QCoro::Task<std::optional<int>> oldestYear() const;
    // Every catalogue item, in read order.
    QCoro::Task<QList<models::CatalogItem>> fetchCatalogue() const;

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
