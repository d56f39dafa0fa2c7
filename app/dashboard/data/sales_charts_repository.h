#pragma once

// The reads of the sales charts: one calendar year's sales and invoices as
// the charts sum them, the year of the oldest operation, the whole
// catalogue. The year comes from the workspace's server, which keeps its
// monthly cells ("ventesGraphiques"), so that the device neither reads nor
// decodes a year of documents; when no server answers (no functions host,
// it cannot be reached, or it does not know the function), the device reads
// the year itself and reduces it on the thread pool. Answers and documents
// are turned into records off the UI thread.

#include "common/cloud/callable_client.h"
#include "common/models/catalog_item.h"
#include "common/models/field_operation.h"
#include "dashboard/models/sales_charts.h"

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
    models::CellulesVentes cellules;
    // The year's operations when the device read them itself (demos left
    // out); none when the server summed them.
    QList<models::FieldOperation> operations;
};

class SalesChartsRepository {
public:
    // Null documents: the process's cloud connection; the client, its functions host.
    explicit SalesChartsRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr,
                                   CallableClient client = {});

    const std::shared_ptr<cloud::DocumentStore>& documents() const { return m_documents; }

    // The cells of every operation created from 1 January 00:00:00 to 31
    // December 23:59:59, local time: the year's figures are whole. A refusal
    // of the server stands; on the device's own read, a document that
    // cannot be read fails the whole read.
    QCoro::Task<VentesAnnee> fetchYear(int year) const;
    // The server's answer as cells. Off the UI thread.
    static models::CellulesVentes cellulesDe(const QVariantMap& reponse);
    // The local year of the oldest operation, when it has a cloud timestamp.
    QCoro::Task<std::optional<int>> oldestYear() const;
    // Every catalogue item, in read order.
    QCoro::Task<QList<models::CatalogItem>> fetchCatalogue() const;

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    CallableClient m_client;
};

} // namespace zerya::data
