// The dashboard's finance block worked out where the operations are: a book
// of every workspace's operations kept as they are written, each one's part
// in the figures read once, and the sums of each day of creation kept beside
// them, so that a year's figures add up days instead of reading a year of
// documents. The figures are those the device works out over the year's
// operations as its whole-year read lists them: by creation, then by
// identifier, oldest first; each map of amounts keeps its currencies in the
// order they are first met, as the device's maps do.

#include "base/ordered_map.h"
#include "common/models/field_operation.h"
#include "platform/cloud/cloud_value.h"
#include "server/call_context.h"
#include "server/function_table.h"
#include "server/functions.h"
#include "server/kept_book.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

namespace zerya::server {

namespace {

const QString kFinanceBookName = QStringLiteral("financeBook");

using FbCents = OrderedMap<QString, qint64>;

// Cents as the device rounds an amount entering a sum.
qint64 fbCents(double amount)
{
    if (std::isnan(amount))
        return 0;
    constexpr qint64 kCap = qint64(1) << 53;
    const double c = std::round(amount * 100.0);
    if (c >= double(kCap))
        return kCap;
    if (c <= -double(kCap))
        return -kCap;
    return qint64(c);
}

qint64 fbBound(qint64 n)
{
    constexpr qint64 kCap = qint64(1) << 53;
    return n > kCap ? kCap : (n < -kCap ? -kCap : n);
}

void fbAdd(FbCents& into, const FbCents& amounts)
{
    for (const QString& d : amounts.keys()) {
        qint64& v = into[d];
        v = fbBound(v + amounts.value(d));
    }
}

FbCents fbCentsOf(const models::MontantsParDevise& amounts)
{
    FbCents out;
    for (const QString& d : amounts.keys())
        out.insert(d, fbCents(amounts.value(d)));
    return out;
}

struct FbLine {
    QString name;
    qint64 qte = 0;
    QString devise;
    qint64 cents = 0; // pv × qte
};

// An operation's part in the figures.
struct FbOp {
    QString path;
    qint64 at = 0;
    qint64 dueOrCreated = 0;
    qint64 day = 0; // the local day of creation, as a Julian day
    int month = 0;  // 0..11
    models::OperationKind kind = models::OperationKind::sale;
    QString branch;
    FbCents paid;
    FbCents remaining;
    QStringList totalCurrencies;
    QList<FbLine> lines;
};

struct FbProduct {
    qint64 qte = 0;
    FbCents total;
};

struct FbBranch {
    qint64 count = 0;
    FbCents paid;
};

// What a run of operations adds up to, currencies and products in the
// order the run first meets them.
struct FbSums {
    qint64 count = 0;
    FbCents collected, outstanding, demoPaid, salePaid;
    qint64 demos = 0, sales = 0;
    OrderedMap<QString, FbProduct> products;
    QMap<QString, FbBranch> branches;
    OrderedMap<QString, qint64> currencies; // operations whose totals hold each

    void add(const FbOp& op)
    {
        ++count;
        fbAdd(collected, op.paid);
        fbAdd(outstanding, op.remaining);
        if (op.kind == models::OperationKind::demo) {
            ++demos;
            fbAdd(demoPaid, op.paid);
        } else if (op.kind == models::OperationKind::sale) {
            ++sales;
            fbAdd(salePaid, op.paid);
        }
        for (const FbLine& line : op.lines) {
            FbProduct& p = products[line.name];
            p.qte += line.qte;
            qint64& v = p.total[line.devise];
            v = fbBound(v + line.cents);
        }
        FbBranch& b = branches[op.branch];
        ++b.count;
        fbAdd(b.paid, op.paid);
        for (const QString& d : op.totalCurrencies)
            ++currencies[d];
    }

    // A later run after this one.
    void add(const FbSums& later)
    {
        count += later.count;
        fbAdd(collected, later.collected);
        fbAdd(outstanding, later.outstanding);
        fbAdd(demoPaid, later.demoPaid);
        fbAdd(salePaid, later.salePaid);
        demos += later.demos;
        sales += later.sales;
        for (const QString& name : later.products.keys()) {
            const FbProduct& from = later.products.value(name);
            FbProduct& p = products[name];
            p.qte += from.qte;
            fbAdd(p.total, from.total);
        }
        for (auto it = later.branches.cbegin(); it != later.branches.cend(); ++it) {
            FbBranch& b = branches[it.key()];
            b.count += it->count;
            fbAdd(b.paid, it->paid);
        }
        for (const QString& d : later.currencies.keys())
            currencies[d] += later.currencies.value(d);
    }
};

struct FbDay {
    FbSums sums;
    bool stale = true;
};

using FbKey = std::pair<qint64, QString>; // (createdAt ms, id)

struct FinanceBookState {
    std::map<FbKey, FbOp> ops;
    QHash<QString, qint64> atOf; // id → createdAt ms
    // (due or created ms, created ms, id) of those with something still due.
    std::set<std::tuple<qint64, qint64, QString>> debtors;
    mutable std::map<qint64, FbDay> days;

    void move(const QString& path, const std::optional<QVariantMap>& now)
    {
        const QString id = cloud::lastSegment(path);
        if (const auto was = atOf.constFind(id); was != atOf.cend()) {
            const auto it = ops.find({*was, id});
            if (it != ops.end()) {
                debtors.erase({it->second.dueOrCreated, it->second.at, id});
                forget(it->second.day);
                ops.erase(it);
            }
            atOf.erase(was);
        }
        if (!now)
            return;
        // The period's reads select on a stored timestamp: any other
        // creation date is in no period.
        const QVariant created = now->value(QStringLiteral("createdAt"));
        if (created.typeId() != QMetaType::QDateTime || !created.toDateTime().isValid())
            return;
        const models::FieldOperation record = models::FieldOperation::fromMap(id, *now);
        FbOp op;
        op.path = path;
        op.at = record.createdAt.toMSecsSinceEpoch();
        op.dueOrCreated = (record.dueDate ? *record.dueDate : record.createdAt).toMSecsSinceEpoch();
        const QDate local = record.createdAt.toLocalTime().date();
        op.day = local.toJulianDay();
        op.month = local.month() - 1;
        op.kind = record.kind;
        op.branch = record.idSuc.isEmpty() ? QStringLiteral("— non renseigné") : record.idSuc;
        op.paid = fbCentsOf(record.paidByCurrency());
        op.remaining = fbCentsOf(record.remainingByCurrency());
        op.totalCurrencies = record.totalsByCurrency().keys();
        op.lines.reserve(record.lines.size());
        for (const models::OperationLine& line : record.lines)
            op.lines.append(FbLine{line.name, qint64(line.qte), line.devise, fbCents(line.pv * line.qte)});
        if (!op.remaining.isEmpty())
            debtors.insert({op.dueOrCreated, op.at, id});
        forget(op.day);
        atOf.insert(id, op.at);
        ops.insert_or_assign({op.at, id}, std::move(op));
    }

    void forget(qint64 day) const { days[day].stale = true; }

    static qint64 dayStart(qint64 day) { return QDateTime(QDate::fromJulianDay(day), QTime(0, 0)).toMSecsSinceEpoch(); }

    // The operations created in [from, to], oldest first, a whole day at a
    // time where it can: `visit(day, sums)` for each day met.
    template<class F>
    void eachDay(qint64 from, qint64 to, F visit) const
    {
        auto it = ops.lower_bound({from, QString()});
        while (it != ops.end() && it->first.first <= to) {
            const qint64 day = it->second.day;
            const qint64 start = dayStart(day);
            const qint64 end = dayStart(day + 1) - 1;
            if (start >= from && end <= to) {
                FbDay& d = days[day];
                auto next = ops.lower_bound({dayStart(day + 1), QString()});
                if (d.stale) {
                    d.sums = FbSums();
                    for (auto o = it; o != next; ++o)
                        d.sums.add(o->second);
                    d.stale = false;
                }
                visit(day, d.sums);
                it = next;
                continue;
            }
            FbSums part;
            for (; it != ops.end() && it->first.first <= to && it->second.day == day; ++it)
                part.add(it->second);
            visit(day, part);
        }
    }
};

using FinanceBook = KeptBook<FinanceBookState>;

QVariantList fbAmounts(const FbCents& cents)
{
    QVariantList out;
    for (const QString& d : cents.keys())
        out << QVariant(QVariantList{d, double(cents.value(d)) / 100.0});
    return out;
}

qint64 fbMoment(const QVariantMap& data, const QString& key)
{
    const std::optional<QDateTime> at = args::moment(data, key);
    if (!at)
        throw HttpsError::invalidArgument(QStringLiteral("La période est obligatoire."));
    return at->toMSecsSinceEpoch();
}

const FinanceBookState& fbBook(CallContext& ctx)
{
    const auto book = FinanceBook::find(ctx.env(), kFinanceBookName);
    if (!book)
        throw HttpsError::unavailable(QStringLiteral("Les opérations ne sont pas encore lues."));
    return book->of(ctx.tenant(), ctx.tx().backend().documents());
}

// A stored value for the wire: each timestamp as {"__date": epoch ms}, which
// the device reads back as the timestamp the store holds.
QVariant fbWire(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return QVariantMap{{QStringLiteral("__date"), v.toDateTime().toMSecsSinceEpoch()}};
    case QMetaType::QVariantMap: {
        QVariantMap m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it)
            it.value() = fbWire(it.value());
        return m;
    }
    case QMetaType::QVariantList: {
        QVariantList l = v.toList();
        for (QVariant& e : l)
            e = fbWire(e);
        return l;
    }
    default:
        return v;
    }
}

// A page of the year's debtors, the earliest due first: each operation as stored.
QVariantList fbDebtorsPage(CallContext& ctx, const FinanceBookState& book, qint64 from, qint64 to, qint64 start,
                           qint64 limit, qint64* total)
{
    QVariantList out;
    qint64 n = 0;
    for (const auto& [due, at, id] : book.debtors) {
        if (at < from || at > to)
            continue;
        if (n >= start && n < start + limit) {
            const auto op = book.ops.find({at, id});
            std::optional<QVariantMap> data;
            if (op != book.ops.end())
                data = ctx.tx().get(op->second.path);
            out << QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("data"), fbWire(data.value_or(QVariantMap()))}};
        }
        ++n;
    }
    *total = n;
    return out;
}

// The finance block's figures of a year [de, a] and of the dashboard's
// period [periodeDebut, periodeFin]: the year's count, dominant currency,
// product names and monthly series (those of `produit` for the product
// series), the period's totals and tables, and a page of the year's
// debtors with how many they are.
QVariant financeFigures(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    const qint64 from = fbMoment(data, QStringLiteral("de"));
    const qint64 to = fbMoment(data, QStringLiteral("a"));
    const qint64 periodFrom = fbMoment(data, QStringLiteral("periodeDebut"));
    const qint64 periodTo = fbMoment(data, QStringLiteral("periodeFin"));
    const QString product = args::optionalText(data, QStringLiteral("produit"));
    const qint64 debtorsStart =
        args::integer(data, QStringLiteral("debiteursDebut"), 0, 0, 100000000, QStringLiteral("Le début"));
    const qint64 debtorsLimit = args::integer(data, QStringLiteral("debiteursLimite"), 0, 0, 5000,
                                              QStringLiteral("La taille de la page"));
    const bool onlyDebtors = args::flag(data, QStringLiteral("debiteursSeuls"));

    const FinanceBookState& book = fbBook(ctx);
    QVariantMap answer;
    qint64 debtors = 0;
    answer.insert(QStringLiteral("debiteurs"),
                  fbDebtorsPage(ctx, book, from, to, debtorsStart, debtorsLimit, &debtors));
    answer.insert(QStringLiteral("nombreDebiteurs"), debtors);
    if (onlyDebtors)
        return answer;

    // The year, a day at a time: its count, currencies and names, and each
    // day's part in the monthly series, told once the dominant is known.
    FbSums year;
    struct DayPart {
        int month;
        FbCents collected, outstanding, demoPaid, salePaid;
        qint64 demos;
        qint64 productQte;
    };
    std::vector<DayPart> parts;
    book.eachDay(from, to, [&](qint64 day, const FbSums& sums) {
        year.count += sums.count;
        for (const QString& d : sums.currencies.keys())
            year.currencies[d] += sums.currencies.value(d);
        for (const QString& name : sums.products.keys())
            year.products[name];
        parts.push_back({QDate::fromJulianDay(day).month() - 1, sums.collected, sums.outstanding, sums.demoPaid,
                         sums.salePaid, sums.demos,
                         product.isEmpty() ? 0 : sums.products.value(product).qte});
    });
    QString dominant = QStringLiteral("USD");
    qint64 best = 0;
    for (const QString& d : year.currencies.keys())
        if (year.currencies.value(d) > best) {
            dominant = d;
            best = year.currencies.value(d);
        }
    std::array<std::array<qint64, 12>, 6> series{}; // cents, or counts and quantities
    for (const DayPart& p : parts) {
        series[0][p.month] = fbBound(series[0][p.month] + p.collected.value(dominant));
        series[1][p.month] = fbBound(series[1][p.month] + p.demoPaid.value(dominant));
        series[2][p.month] += p.demos;
        series[3][p.month] = fbBound(series[3][p.month] + p.salePaid.value(dominant));
        series[4][p.month] = fbBound(series[4][p.month] + p.outstanding.value(dominant));
        series[5][p.month] += p.productQte;
    }
    static const QStringList kSeries{QStringLiteral("encaisse"), QStringLiteral("demoMontant"),
                                     QStringLiteral("demoNombre"), QStringLiteral("ventes"),
                                     QStringLiteral("creances"), QStringLiteral("produit")};
    QVariantMap seriesOut;
    for (int s = 0; s < 6; ++s) {
        const bool money = s != 2 && s != 5;
        QVariantList values;
        for (qint64 v : series[size_t(s)])
            values << (money ? double(v) / 100.0 : double(v));
        seriesOut.insert(kSeries.at(s), values);
    }
    QStringList names = year.products.keys();
    std::sort(names.begin(), names.end());

    FbSums period;
    book.eachDay(periodFrom, periodTo, [&period](qint64, const FbSums& sums) { period.add(sums); });
    QList<QPair<QString, FbProduct>> products;
    products.reserve(period.products.size());
    for (const QString& name : period.products.keys())
        products.append({name, period.products.value(name)});
    std::stable_sort(products.begin(), products.end(),
                     [](const auto& a, const auto& b) { return a.second.qte > b.second.qte; });
    QVariantList productsOut;
    for (const auto& [name, p] : products)
        productsOut << QVariantMap{{QStringLiteral("nom"), name},
                                   {QStringLiteral("qte"), p.qte},
                                   {QStringLiteral("total"), fbAmounts(p.total)}};
    QVariantList branchesOut;
    for (auto it = period.branches.cbegin(); it != period.branches.cend(); ++it)
        branchesOut << QVariantMap{{QStringLiteral("libelle"), it.key()},
                                   {QStringLiteral("nombre"), it->count},
                                   {QStringLiteral("encaisse"), fbAmounts(it->paid)}};

    answer.insert(QStringLiteral("operations"), year.count);
    answer.insert(QStringLiteral("dominante"), dominant);
    answer.insert(QStringLiteral("series"), seriesOut);
    answer.insert(QStringLiteral("produits"), QVariantList(names.cbegin(), names.cend()));
    answer.insert(QStringLiteral("encaisse"), fbAmounts(period.collected));
    answer.insert(QStringLiteral("reste"), fbAmounts(period.outstanding));
    answer.insert(QStringLiteral("demos"), period.demos);
    answer.insert(QStringLiteral("ventes"), period.sales);
    answer.insert(QStringLiteral("parProduit"), productsOut);
    answer.insert(QStringLiteral("parSuccursale"), branchesOut);
    return answer;
}

} // namespace

void startFinanceBook(ServerEnvironment& env, std::vector<Subscription>& out)
{
    FinanceBook::start(env, kFinanceBookName, QStringLiteral("operations"), out);
}

void addFinanceFunctions(FunctionTable& table)
{
    // The dashboard is the administrators' (its screen opens to no one else).
    table.add(QStringLiteral("chiffresFinance"), financeFigures, Access::admin());
}

} // namespace zerya::server
