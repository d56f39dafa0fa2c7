#pragma once

// The figures of the sales charts, computed on the device from a year's
// sales and invoices: month by month per currency, and one month per
// product category. Amounts are summed in cents and never converted.

#include "base/ordered_map.h"
#include "common/models/catalog_item.h"
#include "common/models/field_operation.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace zerya::models {

enum class ChartType { courbe = 0, aire = 1, barres = 2 };

// The product the figures are narrowed to.
struct ProduitFiltre {
    QString id;
    QString name;

    bool operator==(const ProduitFiltre&) const = default;
};

// The catalogue as the charts use it: items by id, and the category name
// written on the first item (in read order) of each category id.
struct CatalogueIndex {
    QHash<QString, CatalogItem> items;
    QHash<QString, QString> categoryNames;

    bool isEmpty() const { return items.isEmpty(); }
    static CatalogueIndex fromItems(const QList<CatalogItem>& items);
};

struct SalesChoices {
    QString branch;   // empty: every branch
    QString currency; // empty: every currency
    std::optional<ProduitFiltre> produit;
    int month = 1; // 1 to 12, the category card's
};

using DouzeMois = std::array<double, 12>;

struct SalesFigures {
    // Currency → twelve monthly sums, January first, currencies in the
    // order first met.
    OrderedMap<QString, DouzeMois> trend;
    // (label, amount), largest first.
    QList<QPair<QString, double>> pie;
    // Every line's currency of every loaded operation, sorted.
    QStringList devises;

    bool operator==(const SalesFigures&) const = default;
};

// The twelve colours of sections, lines, bars and legends (i modulo 12).
quint32 paletteRgb(int index); // 0xAARRGGBB

// Sales and invoices only: demos never count.
bool compteDansVentes(const FieldOperation& op);
// A line's amount: pv × qte.
double montantLigne(const OperationLine& line);

// No filter: every line; a line with a product id: the same id; without
// one: the same name, trimmed and lower-cased.
bool ligneEst(const OperationLine& line, const std::optional<ProduitFiltre>& filtre);
// The label of a line's category: the category's name, else the
// catalogue item's, else "Sans catégorie" or "Catégorie …" and the last
// four characters of its id.
QString categoryLabel(const OperationLine& line, const QHash<QString, QString>& categoryNames,
                      const CatalogueIndex& catalogue);

QStringList devisesDe(const QList<FieldOperation>& operations);
OrderedMap<QString, DouzeMois> trendDe(const QList<FieldOperation>& operations, const SalesChoices& choices);
QList<QPair<QString, double>> pieDe(const QList<FieldOperation>& operations, const SalesChoices& choices,
                                    const QHash<QString, QString>& categoryNames, const CatalogueIndex& catalogue);
SalesFigures salesFigures(const QList<FieldOperation>& operations, const SalesChoices& choices,
                          const QHash<QString, QString>& categoryNames, const CatalogueIndex& catalogue);

// The sum of one month's lines that share all the charts narrow and label
// by: the operation's branch, the line's currency, product id, name (when
// it has no product id) and category id.
struct CelluleVentes {
    int mois = 0; // 1 to 12, the operation's local month of creation; 0 when it has none
    QString city;
    QString devise;
    QString productId;
    QString nom; // trimmed and lower-cased, only for a line without a product id
    QString idCategorie;
    qint64 centimes = 0;

    bool operator==(const CelluleVentes&) const = default;
};

// A year's sales and invoices as the charts sum them: one cell per month
// and key, in the order of each cell's first line (operations oldest
// first, then their lines), so that currencies and categories come in the
// order they are first met, as from the operations themselves. The
// workspace's server keeps them; without it the device reduces its read.
using CellulesVentes = QList<CelluleVentes>;

// Demos left out, as the year's read leaves them.
CellulesVentes cellulesDe(const QList<FieldOperation>& operations);
// The same figures as from the operations the cells sum.
SalesFigures salesFigures(const CellulesVentes& cellules, const SalesChoices& choices,
                          const QHash<QString, QString>& categoryNames, const CatalogueIndex& catalogue);

// Each section's share of the total, rounded to a whole percent with "%";
// empty texts when the total is not above 0.
QStringList partsPourcent(const QList<QPair<QString, double>>& pie);

} // namespace zerya::models
