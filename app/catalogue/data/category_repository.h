#pragma once

// The catalogue's families, "tenants/{tenantId}/categories". No built-in
// list and no process-wide copy: every reader asks the cloud.

#include "base/stream.h"
#include "common/models/catalog_item.h"
#include "common/models/product_category.h"

#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

// A category asked for by name: the one already holding that name, or a new one.
struct CategorieRetenue {
    models::ProductCategory categorie;
    bool creee = false;
};

class CategoryRepository {
public:
    // Writes per batch when many categories are stored at once.
    static constexpr int kBatchSize = 400;
    // The order a category added by hand takes: after the seeded ones.
    static constexpr qint64 kOrdreNouvelle = 900;

    // Two names are one category when they differ only by case, accents or
    // spacing ("Hygiène", "hygiene ").
    static bool memeNom(const QString& a, const QString& b);

    // Null documents: the process's cloud connection.
    explicit CategoryRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // Sorted by order then lower-cased name; only the active ones unless
    // `toutes`. Read failures reach the caller.
    QCoro::Task<QList<models::ProductCategory>> fetch(bool toutes = false) const;
    // Identifier → name, withdrawn categories included.
    QCoro::Task<QHash<QString, QString>> noms() const;
    // Every category, sorted the same way.
    Stream<QList<models::ProductCategory>> watchAll() const;
    // Merged in slices of kBatchSize, each batch committed before the next.
    QCoro::Task<void> saveMany(QList<models::ProductCategory> categories) const;
    QCoro::Task<void> setActive(QString id, bool active) const;
    QCoro::Task<void> save(models::ProductCategory category) const;
    // The category of that name (trimmed), withdrawn ones included and put
    // back in the lists; else a new one, with a new code and kOrdreNouvelle.
    QCoro::Task<CategorieRetenue> creerOuReprendre(QString nom) const;
    // Creates the categories the items use and the collection lacks; how
    // many were created.
    QCoro::Task<int> seedFromCatalog(QList<models::CatalogItem> items) const;

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
