#pragma once

// One reference of the workspace's catalogue, "tenants/{tenantId}/catalog":
// a product (counted in stock) or a service, with its cost and sale prices.
// The cost price is never shown to a client nor printed on a document.

#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

struct CatalogItem {
    QString id; // the document's identifier; empty before the first save
    QString nature = QStringLiteral("produit"); // "produit" or "service"
    QString name;
    QString idCategorie;
    QString categoryName; // the category's name when the item was last saved
    QString idProduit;
    QString barcode;
    QString devise = QStringLiteral("USD");
    double pa = 0; // cost price
    double pv = 0; // sale price, in devise
    // None: the item follows the workspace's VAT rate; 0: exempt.
    std::optional<double> tvaPercent;
    bool active = true;
    qint64 qte = 0;
    QString crmId;
    bool inCrm = false;
    QString photoUrl;

    bool isProduct() const { return nature == QStringLiteral("produit"); }
    // Name, barcode, product and category references, lower-cased, one
    // space between each: what catalogue searches look into.
    QString searchIndex() const;

    // Throws FormatError when a text or number key holds another type.
    static CatalogItem fromMap(const QString& id, const QVariantMap& data);
    // The stored keys; "tvaPercent" only when the item has its own rate.
    QVariantMap toMap() const;

    // Twelve random decimal digits, the first one 1 to 9, from the system's
    // secure random source: new product references, barcodes, category ids.
    static QString newCode();
};

} // namespace zerya::models
