#pragma once

// The catalogue screen's flows: the workspace's catalogue, the products sold
// online and the product ads promote, watched live; an item's form opened
// with the categories and whether the workspace has a Dosra account, its
// save with the photos that go with it, and the exchange with Dosra in both
// directions. A save goes on once the screen is gone: the photos it leaves
// behind are deleted whatever becomes of the screen.

#include "base/subscription.h"
#include "catalogue/data/catalog_repository.h"
#include "common/models/ad_product.h"
#include "common/models/catalog_item.h"
#include "common/models/product_category.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::state {

class CatalogController : public QObject {
    Q_OBJECT
public:
    using DeleteMedia = std::function<QCoro::Task<void>(std::optional<QString> url)>;

    // What the item form opens with.
    struct FormFacts {
        QList<models::ProductCategory> categories;
        // The company's Dosra identifier says the workspace has an account there.
        bool dosraAccount = false;
    };
    // What a closed form gave back.
    struct Saving {
        models::CatalogItem item;
        bool push = false;     // send the item to Dosra once saved
        QString replacedPhoto; // the photo the item had and no longer has
        QString uploadedPhoto; // the photo uploaded in the form that the item now holds
    };
    struct FormOutcome {
        std::optional<Saving> saving; // none: dismissed
        QString unsavedPhoto;         // uploaded in the form and not returned
    };
    // Opens the form; finishes once it closes.
    using OpenForm = std::function<QCoro::Task<FormOutcome>(FormFacts facts)>;

    CatalogController(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents, QObject* parent = nullptr);
    ~CatalogController() override;

    // "Rien à ajouter : …" or "N référence(s) créée(s) dans Dosra…".
    static QString exportMessage(const QVariantMap& result);
    // "N ajoutée(s), M mise(s) à jour…".
    static QString importMessage(const QVariantMap& result);

    // Starts the live reads; each change is told by its signal.
    void watch();

    const QList<models::CatalogItem>& items() const { return m_items; }
    bool loaded() const { return m_loaded; }
    // The catalogue's read failure; empty while it reads.
    const QString& streamError() const { return m_streamError; }
    const QSet<QString>& onlineIds() const { return m_onlineIds; }
    const models::AdProduct& adProduct() const { return m_adProduct; }
    bool isOnline(const QString& id) const { return m_onlineIds.contains(id); }
    bool isAdProduct(const QString& id) const { return !id.isEmpty() && id == m_adProduct.productId.trimmed(); }
    // While Dosra is at work.
    bool busy() const { return m_busy; }

    // The category of a name typed in the form, made when none has it.
    std::function<QCoro::Task<models::ProductCategory>(QString name)> categoryCreator() const;

    // Reads what the form needs (the form does not open when the categories
    // cannot be read), opens it, then saves what it returns and sends it to
    // Dosra when asked. The photos it leaves behind go with `deleteMedia`.
    QCoro::Task<void> edit(OpenForm openForm, DeleteMedia deleteMedia);
    // None: the whole catalogue.
    QCoro::Task<void> exportToDosra(std::optional<QStringList> ids);
    QCoro::Task<void> importFromDosra();
    QCoro::Task<void> remove(QString itemId);
    QCoro::Task<void> toggleAdProduct(models::CatalogItem item);
    QCoro::Task<void> removeAdProduct();
    QCoro::Task<void> toggleOnline(models::CatalogItem item);

signals:
    void itemsChanged();
    void onlineIdsChanged();
    void adProductChanged();
    void busyChanged(bool busy);
    // A write refused, in its own words.
    void failed(const QString& text);
    // Dosra's refusal, in its own words; shown longer.
    void dosraFailed(const QString& text);
    void succeeded(const QString& text);

private:
    void setBusy(bool busy);

    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    data::CatalogRepository m_repository;
    QList<models::CatalogItem> m_items;
    bool m_loaded = false;
    QString m_streamError;
    QSet<QString> m_onlineIds;
    models::AdProduct m_adProduct;
    bool m_busy = false;
    Subscription m_itemsSub;
    Subscription m_onlineSub;
    Subscription m_adSub;
};

} // namespace zerya::state
