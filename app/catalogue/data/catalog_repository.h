#pragma once

// The workspace's catalogue and the documents that travel with it: the
// product ads promote, the products sold online, the invoice settings (and
// through them the workspace's display name), and the exchange of the
// catalogue with the accounting product's point of sale (the "CRM").

#include "base/stream.h"
#include "common/cloud/callable_client.h"
#include "common/models/ad_product.h"
#include "common/models/catalog_item.h"
#include "common/models/invoice_settings.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

struct PlanImport;

// What a spreadsheet import wrote.
struct ImportCounts {
    int crees = 0;
    int majs = 0;
};

class CatalogRepository {
public:
    // Writes per batch of a spreadsheet import.
    static constexpr int kImportBatchSize = 400;

    // Null documents: the process's cloud connection.
    explicit CatalogRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr,
                               CallableClient client = CallableClient());

    const QString& tenantId() const { return m_tenantId; }
    const std::shared_ptr<cloud::DocumentStore>& documents() const { return m_documents; }

    // Every item, active or not, ordered by name. A document holding a
    // value of the wrong type makes the whole event an error.
    Stream<QList<models::CatalogItem>> watch() const;
    // The active items by name, from the device's cache when it holds them.
    QCoro::Task<QList<models::CatalogItem>> fetchActive() const;
    // Every item by name, from the device's cache when it holds them.
    QCoro::Task<QList<models::CatalogItem>> fetchAll() const;
    // The document's identifier: a new one for an item without id.
    QCoro::Task<QString> save(models::CatalogItem item) const;
    QCoro::Task<void> remove(QString itemId) const;

    // The cloud functions; their failures reach the caller unchanged.
    QCoro::Task<QVariantMap> exportToCrm(std::optional<QStringList> itemIds = std::nullopt) const;
    QCoro::Task<QVariantMap> importFromCrm() const;

    Stream<QStringList> watchOnlineProductIds() const;
    // Puts the item on or takes it off the online list in one transaction,
    // so two devices toggling at once both keep their change.
    QCoro::Task<void> toggleOnlineProduct(models::CatalogItem item, bool online) const;

    QCoro::Task<models::AdProduct> fetchAdProduct() const;
    Stream<models::AdProduct> watchAdProduct() const;
    // No item: no ad product.
    QCoro::Task<void> setAdProduct(std::optional<models::CatalogItem> item) const;

    QCoro::Task<models::InvoiceSettings> fetchInvoice() const;
    // Merges the record, then a non-blank company name as the workspace's
    // display name.
    QCoro::Task<void> saveInvoice(models::InvoiceSettings settings) const;

    // Writes an import plan: new categories, then creations, then updates,
    // each in batches of kImportBatchSize committed one after another.
    QCoro::Task<ImportCounts> appliquerImport(PlanImport plan) const;

    // The online list's ids in a stored `items` value: the text `id` of
    // every map entry, in order.
    static QStringList onlineIdsOf(const QVariant& items);
    // The list after the toggle: map entries kept, the item's entries
    // removed, and appended again when `online`.
    static QVariantList toggledOnlineItems(const QVariant& items, const models::CatalogItem& item, bool online);

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    CallableClient m_client;
};

} // namespace zerya::data
