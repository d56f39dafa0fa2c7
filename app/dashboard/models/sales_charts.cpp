/*
 * Computes the sales charts: monthly amounts per currency, one month's split by category, and the
 * currencies to choose from. There are two routes: one salesFigures reads the operations directly,
 * while the other reads cells that cellulesDe has already summed, so a new choice needs no second
 * walk through the operations. Both use the same line filter and category labels, and sum integer
 * cents that become amounts only at the end. A field that a filter or label starts to depend on
 * must also become part of the cell and its key.
 */
#include "dashboard/models/sales_charts.h"

#include "common/models/centimes.h"
#include "common/models/palette.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace zerya::models {

namespace {

using ScCents = std::array<qint64, 12>;

bool scScoped(const FieldOperation& op, const SalesChoices& choices)
{
    return choices.branch.isEmpty() || op.city == choices.branch;
}

// An empty currency lets every currency through, and an absent product filter every product.
bool scLinePasses(const OperationLine& line, const SalesChoices& choices)
{
    if (!choices.currency.isEmpty() && line.devise != choices.currency)
        return false;
    return ligneEst(line, choices.produit);
}

// Each line is turned into cents before it is summed, so the totals are integer sums and do not
// depend on the order of the lines.
qint64 scCents(const OperationLine& line)
{
    return Centimes::de(montantLigne(line)).nombre();
}

// Sums stay within what a double holds exactly.
qint64 scAdd(qint64 a, qint64 b)
{
    return Centimes::brut(a + b).nombre();
}

// What a cell sums by.
struct ScCle {
    int mois;
    QString city, devise, productId, nom, idCategorie;

    // Compares every field; qHash below must use no field that this leaves out, or equal keys
    // could hash differently and be stored twice.
    bool operator==(const ScCle&) const = default;
};

size_t qHash(const ScCle& k, size_t seed = 0)
{
    return qHashMulti(seed, k.mois, k.city, k.devise, k.productId, k.nom, k.idCategorie);
}

} // namespace

quint32 paletteRgb(int index)
{
    const int n = int(palette::kSalesSeries.size());
    // The double modulo also brings negative indexes into range: with 8 colours, 9 gives 1 and -1
    // gives 7.
    return palette::kSalesSeries[std::size_t(((index % n) + n) % n)];
}

CatalogueIndex CatalogueIndex::fromItems(const QList<CatalogItem>& items)
{
    CatalogueIndex out;
    out.items.reserve(items.size());
    for (const CatalogItem& item : items) {
        // For a repeated id the last item wins, whereas for a category's name below the first one
        // found is kept.
        out.items.insert(item.id, item);
        if (!item.idCategorie.isEmpty() && !item.categoryName.isEmpty() &&
            !out.categoryNames.contains(item.idCategorie))
            out.categoryNames.insert(item.idCategorie, item.categoryName);
    }
    return out;
}

bool compteDansVentes(const FieldOperation& op)
{
    return op.kind != OperationKind::demo;
}

double montantLigne(const OperationLine& line)
{
    return line.pv * double(line.qte);
}

// A line with a product id is judged by the id alone, even if its name matches the filter. The
// name, trimmed and without regard to case, decides only for lines that have no id.
bool ligneEst(const OperationLine& line, const std::optional<ProduitFiltre>& filtre)
{
    if (!filtre)
        return true;
    if (!line.productId.isEmpty())
        return line.productId == filtre->id;
    return line.name.trimmed().toLower() == filtre->name.trimmed().toLower();
}

// Tries sources in order until one gives a non-empty name: the given names by the line's category,
// or by the catalogue item's category if the line's is unknown; the name written on the item; the
// name found elsewhere in the catalogue for the line's category. Failing these, it shows a
// placeholder.
QString categoryLabel(const OperationLine& line, const QHash<QString, QString>& categoryNames,
                      const CatalogueIndex& catalogue)
{
    const auto item = catalogue.items.constFind(line.productId);
    // `item` may be dereferenced only when this is true; the later branches rely on it.
    const bool hasItem = !line.productId.isEmpty() && item != catalogue.items.cend();

    QString name;
    const auto named = categoryNames.constFind(line.idCategorie);
    if (named != categoryNames.cend())
        name = named.value();
    else if (hasItem)
        name = categoryNames.value(item->idCategorie);
    if (!name.isEmpty())
        return name;
    if (hasItem && !item->categoryName.isEmpty())
        return item->categoryName;
    const QString written = catalogue.categoryNames.value(line.idCategorie);
    if (!written.isEmpty())
        return written;
    if (line.idCategorie.isEmpty())
        return QStringLiteral("Sans catégorie");
    const QString& id = line.idCategorie;
    // Shows the end of the id so that unnamed categories can be told apart: "abc12345" gives
    // "Catégorie …2345", and an id of four characters or fewer is shown whole.
    return QStringLiteral("Catégorie …") + (id.size() > 4 ? id.right(4) : id);
}

// Reads every line, demos included, and applies none of the choices, so picking a currency does
// not shorten the list.
QStringList devisesDe(const QList<FieldOperation>& operations)
{
    QStringList out;
    QSet<QString> seen;
    for (const FieldOperation& op : operations)
        for (const OperationLine& line : op.lines)
            if (!seen.contains(line.devise)) {
                seen.insert(line.devise);
                out.append(line.devise);
            }
    std::sort(out.begin(), out.end());
    return out;
}

// Applies the branch, currency and product choices but not the month. The year is not looked at,
// so operations of two years would add up in the same months.
OrderedMap<QString, DouzeMois> trendDe(const QList<FieldOperation>& operations, const SalesChoices& choices)
{
    OrderedMap<QString, ScCents> cents;
    for (const FieldOperation& op : operations) {
        if (!compteDansVentes(op) || !scScoped(op, choices))
            continue;
        const int month = op.createdAt.toLocalTime().date().month();
        // QDate gives month 0 for an invalid date, which would index before the array.
        if (month < 1 || month > 12)
            continue;
        for (const OperationLine& line : op.lines) {
            if (!scLinePasses(line, choices))
                continue;
            // Starts a new currency with twelve explicit zeros, so months without sales read 0.
            if (!cents.contains(line.devise))
                cents.insert(line.devise, ScCents{});
            qint64& cell = cents[line.devise][std::size_t(month - 1)];
            cell = scAdd(cell, scCents(line));
        }
    }
    OrderedMap<QString, DouzeMois> out;
    for (const QString& devise : cents.keys()) {
        const ScCents c = cents.value(devise);
        DouzeMois m{};
        for (std::size_t i = 0; i < 12; ++i)
            m[i] = Centimes::brut(c[i]).montant();
        out.insert(devise, m);
    }
    return out;
}

QList<QPair<QString, double>> pieDe(const QList<FieldOperation>& operations, const SalesChoices& choices,
                                    const QHash<QString, QString>& categoryNames, const CatalogueIndex& catalogue)
{
    OrderedMap<QString, qint64> cents;
    for (const FieldOperation& op : operations) {
        if (!compteDansVentes(op) || !scScoped(op, choices))
            continue;
        if (op.createdAt.toLocalTime().date().month() != choices.month)
            continue;
        for (const OperationLine& line : op.lines) {
            if (!scLinePasses(line, choices))
                continue;
            // Slices are keyed by the label's text, so two category ids with the same name form
            // one slice.
            qint64& cell = cents[categoryLabel(line, categoryNames, catalogue)];
            cell = scAdd(cell, scCents(line));
        }
    }
    QList<QPair<QString, double>> out;
    out.reserve(cents.size());
    for (const QString& label : cents.keys())
        out.append({label, Centimes::brut(cents.value(label)).montant()});
    // Largest slice first; equal amounts keep the order in which their labels were first met.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return out;
}

SalesFigures salesFigures(const QList<FieldOperation>& operations, const SalesChoices& choices,
                          const QHash<QString, QString>& categoryNames, const CatalogueIndex& catalogue)
{
    SalesFigures out;
    out.trend = trendDe(operations, choices);
    out.pie = pieDe(operations, choices, categoryNames, catalogue);
    out.devises = devisesDe(operations);
    return out;
}

// Sums lines that no filter or label can tell apart into one cell, in order of first appearance.
// Demos are dropped here, so the overload reading the cells does not test for them.
CellulesVentes cellulesDe(const QList<FieldOperation>& operations)
{
    CellulesVentes out;
    QHash<ScCle, qsizetype> place;
    for (const FieldOperation& op : operations) {
        if (!compteDansVentes(op))
            continue;
        const QDate jour = op.createdAt.toLocalTime().date();
        // An operation without a valid date is kept under month 0, which the trend later leaves
        // out.
        const int mois = jour.isValid() ? jour.month() : 0;
        for (const OperationLine& line : op.lines) {
            // The name matters only for a line without a product id, as in ligneEst. Leaving it
            // empty otherwise lets differently named lines of one product share a cell.
            const QString nom = line.productId.isEmpty() ? line.name.trimmed().toLower() : QString();
            const ScCle cle{mois, op.city, line.devise, line.productId, nom, line.idCategorie};
            auto it = place.constFind(cle);
            if (it == place.cend()) {
                // The size before the append is the new cell's index; cells are never removed or
                // moved here, so stored indexes stay right.
                it = place.insert(cle, out.size());
                out.append(CelluleVentes{mois, op.city, line.devise, line.productId, nom, line.idCategorie, 0});
            }
            qint64& cell = out[*it].centimes;
            cell = scAdd(cell, scCents(line));
        }
    }
    return out;
}

SalesFigures salesFigures(const CellulesVentes& cellules, const SalesChoices& choices,
                          const QHash<QString, QString>& categoryNames, const CatalogueIndex& catalogue)
{
    OrderedMap<QString, ScCents> trend;
    OrderedMap<QString, qint64> pie;
    QSet<QString> devises;
    OperationLine line;
    for (const CelluleVentes& c : cellules) {
        // Recorded before the filters, so the currency list does not shrink with the choices.
        devises.insert(c.devise);
        if (!choices.branch.isEmpty() && c.city != choices.branch)
            continue;
        line.devise = c.devise;
        line.productId = c.productId;
        line.name = c.nom;
        line.idCategorie = c.idCategorie;
        if (!scLinePasses(line, choices))
            continue;
        if (c.mois >= 1 && c.mois <= 12) {
            if (!trend.contains(c.devise))
                trend.insert(c.devise, ScCents{});
            qint64& cell = trend[c.devise][std::size_t(c.mois - 1)];
            cell = scAdd(cell, c.centimes);
        }
        // Separate from the trend test: a cell of the chosen month feeds both charts, a cell of
        // another month only the trend.
        if (c.mois == choices.month) {
            qint64& cell = pie[categoryLabel(line, categoryNames, catalogue)];
            cell = scAdd(cell, c.centimes);
        }
    }
    SalesFigures out;
    for (const QString& devise : trend.keys()) {
        const ScCents c = trend.value(devise);
        DouzeMois m{};
        for (std::size_t i = 0; i < 12; ++i)
            m[i] = Centimes::brut(c[i]).montant();
        out.trend.insert(devise, m);
    }
    out.pie.reserve(pie.size());
    for (const QString& label : pie.keys())
        out.pie.append({label, Centimes::brut(pie.value(label)).montant()});
    std::stable_sort(out.pie.begin(), out.pie.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    out.devises = QStringList(devises.cbegin(), devises.cend());
    std::sort(out.devises.begin(), out.devises.end());
    return out;
}

// Returns one text per slice, in the same order, and empty texts when the total is not above 0.
// Each share is rounded on its own, so they may not add up to 100: three equal slices give 33%
// each.
QStringList partsPourcent(const QList<QPair<QString, double>>& pie)
{
    double total = 0;
    for (const auto& entry : pie)
        total += entry.second;
    QStringList out;
    for (const auto& entry : pie)
        out.append(total > 0 ? QString::number(qint64(std::round(entry.second / total * 100))) + QLatin1Char('%')
                             : QString());
    return out;
}

} // namespace zerya::models
