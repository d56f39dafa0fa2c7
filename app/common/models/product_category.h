#pragma once

// A family of the catalogue, "tenants/{tenantId}/categories/{id}". Items
// point to it by identifier and keep a copy of its name.

#include <QList>
#include <QString>
#include <QVariantMap>

namespace zerya::models {

struct ProductCategory {
    QString id;
    QString name; // as stored; written trimmed
    bool active = true;
    qint64 order = 0;

    // Lenient: a name that is not text reads as empty, an order that is
    // not a number as 0.
    static ProductCategory fromMap(const QString& id, const QVariantMap& data);
    QVariantMap toMap() const; // "name" (trimmed), "active", "order"

    // Two categories are the same category when their identifiers are.
    bool operator==(const ProductCategory& other) const { return id == other.id; }

    // By order, then by name in lower case, character code by character code.
    static void sort(QList<ProductCategory>& categories);
};

} // namespace zerya::models
