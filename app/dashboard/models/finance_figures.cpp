/*
 * Turns a year of field operations into totals, product and branch rows, a twelve-month series and
 * a list of debtors. ffRead computes an operation's per-currency maps, and the ff helpers add them
 * into the accumulators; the single-figure functions and computeFigures share those helpers, so a
 * rule changed in one reaches both. In computeFigures the totals, products and branches follow the
 * period, while the dominant currency, monthly values, product names and debtors follow the whole
 * year. The monthly values need the dominant currency first, so they are filled only after the
 * pass over the operations.
 */
#include "dashboard/models/finance_figures.h"

#include "common/models/centimes.h"
#include "common/models/date_texte.h"
#include "common/models/montant_texte.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace zerya::dashboard::finance {

using models::FieldOperation;
using models::MontantsParDevise;
using models::OperationKind;

const QList<Serie>& allSeries()
{
    // Built on the first call, which the language makes thread-safe; later calls return the same
    // list, so the reference may be kept.
    static const QList<Serie> all{Serie::encaisse, Serie::demoMontant, Serie::demoNombre,
                                  Serie::ventes,   Serie::creances,    Serie::produit};
    return all;
}

QString label(Serie serie)
{
    switch (serie) {
    case Serie::encaisse:
        return QStringLiteral("Total encaissé");
    case Serie::demoMontant:
        return QStringLiteral("Frais de démo encaissés");
    case Serie::demoNombre:
        return QStringLiteral("Nombre de démonstrations");
    case Serie::ventes:
        return QStringLiteral("Ventes encaissées");
    case Serie::creances:
        return QStringLiteral("Reste à percevoir");
    // Falls to the return after the switch, which gives the function a result on every path. With
    // no default label, the compiler can still warn about a new Serie left out.
    case Serie::produit:
        break;
    }
    return QStringLiteral("Quantité d'un produit");
}

// Only the demo count and the product quantity are plain numbers. A new series counts as money
// unless it is excluded here.
bool isMoney(Serie serie)
{
    return serie != Serie::demoNombre && serie != Serie::produit;
}

namespace {

// Adds currency by currency and converts nothing: {USD 5, EUR 2} plus {USD 3} gives {USD 8, EUR
// 2}.
void ffAdd(MontantsParDevise& into, const MontantsParDevise& amounts)
{
    for (const QString& d : amounts.keys())
        models::ajouterCentimes(into[d], amounts.value(d));
}

QDateTime ffDueOrCreated(const FieldOperation& op)
{
    return op.dueDate ? *op.dueDate : op.createdAt;
}

// An operation's maps, computed once per aggregation.
struct FfOp {
    // Borrowed from the caller's list, which must stay alive and unchanged while the FfOp is in
    // use.
    const FieldOperation* op = nullptr;
    MontantsParDevise paid;
    MontantsParDevise remaining;
    int month = 0; // 0..11
    // Set by computeFigures alone; ffRead leaves it false.
    bool inPeriod = false;
};

void ffTotals(Totals& t, const FfOp& o)
{
    ffAdd(t.collected, o.paid);
    ffAdd(t.outstanding, o.remaining);
    // An operation of another kind still adds its amounts above but raises neither counter.
    if (o.op->kind == OperationKind::demo)
        ++t.demos;
    else if (o.op->kind == OperationKind::sale)
        ++t.sales;
}

// Groups lines by their exact name. `index` holds each name's position in `rows`, so both must be
// passed together from one call to the next, and `rows` may only grow in between.
void ffProducts(QList<ProductRow>& rows, QHash<QString, qsizetype>& index, const FieldOperation& op)
{
    for (const models::OperationLine& line : op.lines) {
        auto it = index.find(line.name);
        if (it == index.end()) {
            // The size before the append is the position the new row will take, so the insert has
            // to come first.
            it = index.insert(line.name, rows.size());
            rows.append(ProductRow{line.name, 0, {}});
        }
        ProductRow& row = rows[*it];
        row.qte += line.qte;
        // Line price times quantity, in the line's own currency. Two lines of one product, 2 at 10
        // USD and 3 at 10 USD, give one row with quantity 5 and 50 USD.
        models::ajouterCentimes(row.total[line.devise], line.pv * line.qte);
    }
}

// Equal quantities keep the order in which the products were first met. Sorting moves the rows, so
// the positions in ffProducts' index no longer hold afterwards: sort only once all operations are
// added.
void ffSortProducts(QList<ProductRow>& rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const ProductRow& a, const ProductRow& b) { return a.qte > b.qte; });
}

// Operations without a branch identifier share this one label, and therefore one row.
QString ffBranchLabel(const FieldOperation& op)
{
    return op.idSuc.isEmpty() ? QStringLiteral("— non renseigné") : op.idSuc;
}

void ffBranches(QMap<QString, BranchRow>& rows, const FfOp& o)
{
    const QString key = ffBranchLabel(*o.op);
    BranchRow& row = rows[key];
    row.label = key;
    ++row.count;
    ffAdd(row.paid, o.paid);
}

// What one operation adds to its month. Money series read the dominant currency alone, so an
// operation paid only in another currency adds 0.
double ffSerieValue(const FfOp& o, Serie serie, const QString& product, const QString& dominant)
{
    const FieldOperation& op = *o.op;
    switch (serie) {
    case Serie::encaisse:
        return o.paid.value(dominant);
    case Serie::demoMontant:
        return op.kind == OperationKind::demo ? o.paid.value(dominant) : 0;
    case Serie::demoNombre:
        return op.kind == OperationKind::demo ? 1 : 0;
    case Serie::ventes:
        return op.kind == OperationKind::sale ? o.paid.value(dominant) : 0;
    case Serie::creances:
        return o.remaining.value(dominant);
    case Serie::produit: {
        // No product chosen gives 0 instead of matching lines whose name is empty.
        if (product.isEmpty())
            return 0;
        double q = 0;
        for (const models::OperationLine& line : op.lines)
            if (line.name == product)
                q += line.qte;
        return q;
    }
    }
    return 0;
}

FfOp ffRead(const FieldOperation& op)
{
    FfOp o;
    o.op = &op;
    o.paid = op.paidByCurrency();
    o.remaining = op.remainingByCurrency();
    // The local month, shifted to start at 0: an operation created in March goes to index 2.
    o.month = op.createdAt.toLocalTime().date().month() - 1;
    return o;
}

// Both bounds are included, so an operation created exactly at `start` or `end` counts.
bool ffInside(const QDateTime& at, const QDateTime& start, const QDateTime& end)
{
    return !(at < start) && !(at > end);
}

} // namespace

QList<FieldOperation> inPeriod(const QList<FieldOperation>& year, const QDateTime& start, const QDateTime& end)
{
    QList<FieldOperation> out;
    for (const FieldOperation& op : year)
        if (ffInside(op.createdAt, start, end))
            out << op;
    return out;
}

Totals totals(const QList<FieldOperation>& operations)
{
    Totals t;
    for (const FieldOperation& op : operations)
        ffTotals(t, ffRead(op));
    return t;
}

QList<ProductRow> byProduct(const QList<FieldOperation>& operations)
{
    QList<ProductRow> rows;
    QHash<QString, qsizetype> index;
    for (const FieldOperation& op : operations)
        ffProducts(rows, index, op);
    ffSortProducts(rows);
    return rows;
}

QList<BranchRow> byBranch(const QList<FieldOperation>& operations)
{
    // QMap orders its keys by QString's operator<: plain UTF-16 order.
    QMap<QString, BranchRow> rows;
    for (const FieldOperation& op : operations)
        ffBranches(rows, ffRead(op));
    return rows.values();
}

QString dominantCurrency(const QList<FieldOperation>& operations)
{
    OrderedMap<QString, int> counts;
    for (const FieldOperation& op : operations) {
        // Named: the keys are a reference into the map, which must outlive the loop.
        const auto totals = op.totalsByCurrency();
        // An operation counts once for each currency in its totals, whatever the amounts: one with
        // USD and EUR raises both counters.
        for (const QString& d : totals.keys())
            ++counts[d];
    }
    QString best = QStringLiteral("USD");
    int bestCount = 0;
    // The strict comparison keeps the earlier currency on a tie: with counts EUR 2 then USD 2, EUR
    // stays.
    for (const QString& d : counts.keys())
        if (counts.value(d) > bestCount) {
            best = d;
            bestCount = counts.value(d);
        }
    return best;
}

// The year of createdAt is not looked at, so the list should hold a single year; otherwise January
// of two years would share index 0.
std::array<double, 12> series(const QList<FieldOperation>& operations, Serie serie, const QString& product,
                              const QString& dominant)
{
    std::array<double, 12> values{};
    for (const FieldOperation& op : operations) {
        const FfOp o = ffRead(op);
        models::ajouterCentimes(values[size_t(o.month)], ffSerieValue(o, serie, product, dominant));
    }
    return values;
}

QStringList productNames(const QList<FieldOperation>& operations)
{
    QSet<QString> seen;
    QStringList names;
    for (const FieldOperation& op : operations)
        for (const models::OperationLine& line : op.lines)
            if (!seen.contains(line.name)) {
                seen.insert(line.name);
                names << line.name;
            }
    std::sort(names.begin(), names.end());
    return names;
}

QList<FieldOperation> debtors(const QList<FieldOperation>& operations)
{
    QList<FieldOperation> out;
    // An empty remaining map is what marks an operation as settled; the amounts themselves are not
    // examined here.
    for (const FieldOperation& op : operations)
        if (!op.remainingByCurrency().isEmpty())
            out << op;
    // Operations with the same date keep their order from the input list.
    std::stable_sort(out.begin(), out.end(), [](const FieldOperation& a, const FieldOperation& b) {
        return ffDueOrCreated(a) < ffDueOrCreated(b);
    });
    return out;
}

// Prefers the company name, then the contact name, then the phone number, which is returned even
// when empty.
QString debtorClient(const FieldOperation& op)
{
    if (!op.client.entreprise.isEmpty())
        return op.client.entreprise;
    return op.contactName.isEmpty() ? op.phone : op.contactName;
}

QString debtorWhatsapp(const FieldOperation& op)
{
    return op.client.telWhatsapp.isEmpty() ? op.phone : op.client.telWhatsapp;
}

QString dayText(const QDateTime& at)
{
    return models::dateTexte(at.toLocalTime().date());
}

QList<TableRow> productRows(const QList<ProductRow>& rows)
{
    QList<TableRow> out;
    out.reserve(rows.size());
    for (const ProductRow& r : rows)
        out.append({{r.name, QString::number(r.qte), models::montantsTexte(r.total)}, {}});
    return out;
}

QList<TableRow> branchRows(const QList<BranchRow>& rows)
{
    QList<TableRow> out;
    out.reserve(rows.size());
    for (const BranchRow& r : rows)
        out.append({{r.label, QString::number(r.count), models::montantsTexte(r.paid)}, {}});
    return out;
}

QList<TableRow> debtorRows(const QList<FieldOperation>& debtors, const QDateTime& now)
{
    QList<TableRow> out;
    out.reserve(debtors.size());
    for (const FieldOperation& op : debtors) {
        TableRow row;
        row.cells = {debtorClient(op),
                     debtorWhatsapp(op),
                     models::montantsTexte(op.paidByCurrency()),
                     models::montantsTexte(op.remainingByCurrency()),
                     dayText(op.createdAt),
                     op.dueDate ? dayText(*op.dueDate) : QStringLiteral("—")};
        // Alert numbers are zero-based positions in `cells`: 3 is the remaining amount and 5 the
        // due date. Reordering the cells means changing these too.
        row.alert << 3;
        // A missing due date is never marked, and one equal to `now` is not yet overdue.
        if (op.dueDate && *op.dueDate < now)
            row.alert << 5;
        out.append(std::move(row));
    }
    return out;
}

// Does in one pass what totals, byProduct, byBranch, dominantCurrency, productNames and debtors do
// separately, reading each operation's paid and remaining maps once. The tie and sort rules are
// repeated here, so a change to one of those functions has to be made here as well.
FinanceFigures computeFigures(const QList<FieldOperation>& year, const QDateTime& periodStart,
                              const QDateTime& periodEnd, Serie serie, const QString& product, const QDateTime& now)
{
    FinanceFigures f;
    f.yearCount = year.size();
    std::vector<FfOp> ops;
    ops.reserve(size_t(year.size()));
    OrderedMap<QString, int> counts;
    QSet<QString> names;
    QList<ProductRow> products;
    QHash<QString, qsizetype> productIndex;
    QMap<QString, BranchRow> branches;
    for (const FieldOperation& op : year) {
        FfOp o = ffRead(op);
        o.inPeriod = ffInside(op.createdAt, periodStart, periodEnd);
        const auto totals = op.totalsByCurrency();
        for (const QString& d : totals.keys())
            ++counts[d];
        for (const models::OperationLine& line : op.lines)
            names.insert(line.name);
        if (o.inPeriod) {
            ffTotals(f.totals, o);
            ffProducts(products, productIndex, op);
            ffBranches(branches, o);
        }
        // Outside the period test on purpose of scope: a debt from any month of the year is
        // listed.
        if (!o.remaining.isEmpty())
            f.debtors << op;
        ops.push_back(std::move(o));
    }
    int bestCount = 0;
    // With no currency counted, f.dominant keeps its initial "USD".
    for (const QString& d : counts.keys())
        if (counts.value(d) > bestCount) {
            f.dominant = d;
            bestCount = counts.value(d);
        }
    // Second loop over the stored reads, since ffSerieValue needs the final dominant currency. The
    // period is ignored, so all twelve months are filled from the year.
    for (const FfOp& o : ops)
        models::ajouterCentimes(f.values[size_t(o.month)], ffSerieValue(o, serie, product, f.dominant));
    ffSortProducts(products);
    f.products = std::move(products);
    f.branches = branches.values();
    f.productNames = QStringList(names.begin(), names.end());
    // A QSet has no defined order, so the names must be sorted to come out the same each time.
    std::sort(f.productNames.begin(), f.productNames.end());
    std::stable_sort(f.debtors.begin(), f.debtors.end(), [](const FieldOperation& a, const FieldOperation& b) {
        return ffDueOrCreated(a) < ffDueOrCreated(b);
    });
    // The table texts copy the row order, so they are made after the sorts above.
    f.productTable = productRows(f.products);
    f.branchTable = branchRows(f.branches);
    f.debtorTable = debtorRows(f.debtors, now);
    return f;
}

} // namespace zerya::dashboard::finance
