#pragma once

// The clients who bought one catalogue product, as "productBuyers" lists
// them for a product campaign.

#include <QList>
#include <QString>
#include <QVariantMap>

namespace zerya::models {

struct ProductBuyer {
    QString conversationId;
    QString name;
    QString phone;
    QString email;
    double qte = 0; // units bought

    static ProductBuyer fromMap(const QVariantMap& data);
    // "3" for a whole number, "2.5" otherwise.
    QString qteText() const;
};

struct ProductBuyersResult {
    QList<ProductBuyer> buyers; // in the server's order
    bool truncated = false;     // the server stopped at its limit

    // Entries of "buyers" that are not maps are skipped.
    static ProductBuyersResult fromMap(const QVariantMap& reply);
};

} // namespace zerya::models
