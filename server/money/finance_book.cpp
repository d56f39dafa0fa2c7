// The dashboard's finance block worked out where the operations are: a book
// of every workspace's operations kept as they are written, each one's part
// in the figures read once, and the sums of each day and month of creation
// kept beside them, so that a year's figures add up months instead of
// reading a year of documents. A debtor keeps what its row shows, so that a
// page of them reads no document. The figures are those the device works out over the year's
// operations as its whole-year read lists them: by creation, then by
// identifier, oldest first; each map of amounts keeps its currencies in the
// order they are first met, as the device's maps do.

#include "common/models/field_operation.h"
#include "platform/cloud/cloud_value.h"
#include "server/call_context.h"
#include "server/function_table.h"
#include "server/functions.h"
#include "server/by_moment.h"
#include "server/kept_book.h"
#include "server/numbered_texts.h"
#include "base/side_by_side.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

namespace zerya::server {

namespace {

const QString kFinanceBookName = QStringLiteral("financeBook");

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

// Values by number, with the numbers in the order first met.
template<class V>
struct FbBy {
    std::vector<int> order; // the numbers, first met first
    std::vector<V> values;  // in the same order
    std::unordered_map<int, int> places; // number → its place

    V& at(int id)
    {
        const auto [it, added] = places.try_emplace(id, int(order.size()));
        if (added) {
            order.push_back(id);
            values.emplace_back();
        }
        return values[size_t(it->second)];
    }
    const V* find(int id) const
    {
        const auto it = places.find(id);
        return it == places.end() ? nullptr : &values[size_t(it->second)];
    }
    const V& of(int id) const { return *find(id); }
    bool isEmpty() const { return order.empty(); }
};

// Cents by currency.
struct FbMoney : FbBy<qint64> {
    void add(int currency, qint64 cents)
    {
        qint64& v = at(currency);
        v = fbBound(v + cents);
    }
    void add(const FbMoney& other)
    {
        for (size_t i = 0; i < other.order.size(); ++i)
            add(other.order[i], other.values[i]);
    }
    void add(const std::vector<std::pair<int, qint64>>& amounts)
    {
        for (const auto& [c, cents] : amounts)
            add(c, cents);
    }
    qint64 value(int currency) const
    {
        const qint64* v = currency >= 0 ? find(currency) : nullptr;
        return v ? *v : 0;
    }
};

struct FbLine {
    int product = 0;
    int currency = 0;
    qint64 qte = 0;
    qint64 cents = 0; // pv × qte
};

// What a debtor's row and statement read of its operation: who, when, and
// the sums its amounts come from (those of the operation's own reading, so
// that the device works out the same paid and remaining).
struct FbDebtor {
    QString contactName, phone, entreprise, telWhatsapp;
    std::optional<qint64> due;
    std::vector<std::pair<int, double>> paid, totals; // by currency, in the operation's order
};

// An operation's part in the figures.
struct FbOp {
    QString path;
    qint64 at = 0;
    qint64 dueOrCreated = 0;
    qint64 day = 0; // the local day of creation, as a Julian day
    models::OperationKind kind = models::OperationKind::sale;
    int branch = 0;
    std::vector<std::pair<int, qint64>> paid;      // cents by currency, as the operation lists them
    std::vector<std::pair<int, qint64>> remaining; // likewise
    std::vector<int> totalCurrencies;
    std::vector<FbLine> lines;
    std::shared_ptr<const FbDebtor> debtor; // while it still owes
};

struct FbProduct {
    qint64 qte = 0;
    FbMoney total;
};

struct FbBranch {
    qint64 count = 0;
    FbMoney paid;
};

// What a run of operations adds up to, currencies and products in the
// order the run first meets them.
struct FbSums {
    qint64 count = 0;
    FbMoney collected, outstanding, demoPaid, salePaid;
    qint64 demos = 0, sales = 0;
    FbBy<FbProduct> products;
    FbBy<FbBranch> branches;
    FbBy<qint64> currencies; // operations whose totals hold each

    void add(const FbOp& op)
    {
        ++count;
        collected.add(op.paid);
        outstanding.add(op.remaining);
        if (op.kind == models::OperationKind::demo) {
            ++demos;
            demoPaid.add(op.paid);
        } else if (op.kind == models::OperationKind::sale) {
            ++sales;
            salePaid.add(op.paid);
        }
        for (const FbLine& line : op.lines) {
            FbProduct& p = products.at(line.product);
            p.qte += line.qte;
            p.total.add(line.currency, line.cents);
        }
        FbBranch& b = branches.at(op.branch);
        ++b.count;
        b.paid.add(op.paid);
        for (const int c : op.totalCurrencies)
            ++currencies.at(c);
    }

    // A later run after this one.
    void add(const FbSums& later)
    {
        count += later.count;
        collected.add(later.collected);
        outstanding.add(later.outstanding);
        demoPaid.add(later.demoPaid);
        salePaid.add(later.salePaid);
        demos += later.demos;
        sales += later.sales;
        for (size_t i = 0; i < later.products.order.size(); ++i) {
            const FbProduct& from = later.products.values[i];
            FbProduct& p = products.at(later.products.order[i]);
            p.qte += from.qte;
            p.total.add(from.total);
        }
        for (size_t i = 0; i < later.branches.order.size(); ++i) {
            const FbBranch& from = later.branches.values[i];
            FbBranch& b = branches.at(later.branches.order[i]);
            b.count += from.count;
            b.paid.add(from.paid);
        }
        for (size_t i = 0; i < later.currencies.order.size(); ++i)
            currencies.at(later.currencies.order[i]) += later.currencies.values[i];
    }
};

struct FbDay {
    FbSums sums;
    bool stale = true;
};

struct FinanceBookState {
    ByMoment<FbOp> ops; // by createdAt
    // (due or created ms, created ms, id) of those with something still due.
    std::set<std::tuple<qint64, qint64, QString>> debtors;
    // Moved by any write of an operation that owes or owed: a device that
    // holds the list of a version needs no new one.
    qint64 debtorsVersion = 1;
    NumberedTexts currencies, products, branches;
    mutable std::map<qint64, FbDay> days;
    mutable std::map<qint64, FbDay> months; // by their first day
    // The last count of a year's debtors, good while the version holds: the
    // next pages do not count them again.
    struct Counted {
        qint64 from = 0, to = -1, version = 0, count = 0;
    };
    mutable Counted debtorsCounted;

    qint64 debtorsIn(qint64 from, qint64 to) const
    {
        Counted& c = debtorsCounted;
        if (c.from != from || c.to != to || c.version != debtorsVersion) {
            qint64 n = 0;
            for (const auto& [due, at, id] : debtors)
                n += at >= from && at <= to ? 1 : 0;
            c = Counted{from, to, debtorsVersion, n};
        }
        return c.count;
    }

    // The operation read; none when it is in no period.
    using Prepared = std::optional<models::FieldOperation>;

    static Prepared prepare(const QString& path, const std::optional<QVariantMap>& now)
    {
        // The period's reads select on a stored timestamp: any other
        // creation date is in no period.
        if (!now || !storedMoment(*now, QStringLiteral("createdAt")))
            return std::nullopt;
        return models::FieldOperation::fromMap(cloud::lastSegment(path), *now);
    }

    void place(const QString& path, Prepared prepared)
    {
        const QString id = cloud::lastSegment(path);
        if (const auto was = ops.take(id)) {
            const FbOp& old = was->second;
            if (debtors.erase({old.dueOrCreated, old.at, id}) > 0)
                ++debtorsVersion;
            forget(old.day);
        }
        if (!prepared)
            return;
        const models::FieldOperation& record = *prepared;
        FbOp op;
        op.path = path;
        op.at = record.createdAt.toMSecsSinceEpoch();
        op.dueOrCreated = (record.dueDate ? *record.dueDate : record.createdAt).toMSecsSinceEpoch();
        op.day = record.createdAt.toLocalTime().date().toJulianDay();
        op.kind = record.kind;
        op.branch = branches.of(record.idSuc.isEmpty() ? QStringLiteral("— non renseigné") : record.idSuc);
        const auto cents = [this](const models::MontantsParDevise& amounts) {
            std::vector<std::pair<int, qint64>> out;
            for (const QString& d : amounts.keys())
                out.emplace_back(currencies.of(d), fbCents(amounts.value(d)));
            return out;
        };
        const models::MontantsParDevise paid = record.paidByCurrency();
        op.paid = cents(paid);
        op.remaining = cents(record.remainingByCurrency());
        const models::MontantsParDevise totals = record.totalsByCurrency();
        for (const QString& d : totals.keys())
            op.totalCurrencies.push_back(currencies.of(d));
        if (!op.remaining.empty()) {
            auto debtor = std::make_shared<FbDebtor>();
            debtor->contactName = record.contactName;
            debtor->phone = record.phone;
            debtor->entreprise = record.client.entreprise;
            debtor->telWhatsapp = record.client.telWhatsapp;
            if (record.dueDate)
                debtor->due = record.dueDate->toMSecsSinceEpoch();
            for (const QString& d : paid.keys())
                debtor->paid.emplace_back(currencies.of(d), paid.value(d));
            for (const QString& d : totals.keys())
                debtor->totals.emplace_back(currencies.of(d), totals.value(d));
            op.debtor = std::move(debtor);
        }
        op.lines.reserve(size_t(record.lines.size()));
        for (const models::OperationLine& line : record.lines)
            op.lines.push_back(
                FbLine{products.of(line.name), currencies.of(line.devise), qint64(line.qte), fbCents(line.pv * line.qte)});
        if (!op.remaining.empty()) {
            debtors.insert({op.dueOrCreated, op.at, id});
            ++debtorsVersion;
        }
        forget(op.day);
        const qint64 at = op.at;
        ops.put(id, at, std::move(op));
    }

    void forget(qint64 day) const
    {
        days[day].stale = true;
        months[monthOf(day)].stale = true;
    }

    // The first day of the month of `day`, as a Julian day.
    static qint64 monthOf(qint64 day)
    {
        const QDate d = QDate::fromJulianDay(day);
        return QDate(d.year(), d.month(), 1).toJulianDay();
    }
    static qint64 nextMonth(qint64 month) { return QDate::fromJulianDay(month).addMonths(1).toJulianDay(); }

    static qint64 dayStart(qint64 day) { return QDateTime(QDate::fromJulianDay(day), QTime(0, 0)).toMSecsSinceEpoch(); }

    // The operations created in [from, to], oldest first, a whole day at a
    // time where it can: `visit(day, sums)` for each day met.
    template<class F>
    void eachDay(qint64 from, qint64 to, F visit) const
    {
        auto it = ops.from(from);
        while (it != ops.items.end() && it->first.first <= to) {
            const qint64 day = it->second.day;
            const qint64 start = dayStart(day);
            const qint64 next = dayStart(day + 1);
            if (start >= from && next - 1 <= to) {
                FbDay& d = days[day];
                const auto end = ops.from(next);
                if (d.stale) {
                    d.sums = FbSums();
                    for (auto o = it; o != end; ++o)
                        d.sums.add(o->second);
                    d.stale = false;
                }
                visit(day, d.sums);
                it = end;
                continue;
            }
            FbSums part;
            for (; it != ops.items.end() && it->first.first <= to && it->second.day == day; ++it)
                part.add(it->second);
            visit(day, part);
        }
    }

    // The sums of the whole days in [from, to] that are stale made again,
    // side by side: after the first reading, every day of the year is.
    void refreshDays(qint64 from, qint64 to) const
    {
        using It = decltype(ops.items.cbegin());
        struct Stale {
            FbDay* day;
            It begin, end;
        };
        std::vector<Stale> stale;
        auto it = ops.from(from);
        while (it != ops.items.end() && it->first.first <= to) {
            const qint64 day = it->second.day;
            const qint64 next = dayStart(day + 1);
            const auto end = ops.from(next);
            if (dayStart(day) >= from && next - 1 <= to) {
                FbDay& d = days[day];
                if (d.stale)
                    stale.push_back(Stale{&d, it, end});
            }
            it = end;
        }
        zerya::sideBySide(qsizetype(stale.size()), zerya::sideBySideRuns(qsizetype(stale.size()), 16),
                          [&stale](int, qsizetype first, qsizetype last) {
                              for (qsizetype i = first; i < last; ++i) {
                                  const Stale& s = stale[size_t(i)];
                                  s.day->sums = FbSums();
                                  for (auto o = s.begin; o != s.end; ++o)
                                      s.day->sums.add(o->second);
                                  s.day->stale = false;
                              }
                          });
    }

    // As eachDay, a whole month at a time where it can (its sums kept too,
    // made of its days'): `visit(first day, sums)` for each part met.
    template<class F>
    void eachPart(qint64 from, qint64 to, F visit) const
    {
        refreshDays(from, to);
        qint64 lo = from; // where `it` was looked up
        auto it = ops.from(lo);
        while (it != ops.items.end() && it->first.first <= to) {
            const qint64 month = monthOf(it->second.day);
            const qint64 start = dayStart(month);
            const qint64 next = dayStart(nextMonth(month));
            if (start >= from && next - 1 <= to) {
                FbDay& m = months[month];
                if (m.stale) {
                    m.sums = FbSums();
                    eachDay(start, next - 1, [&m](qint64, const FbSums& sums) { m.sums.add(sums); });
                    m.stale = false;
                }
                visit(month, m.sums);
                lo = next;
                it = ops.from(lo);
                continue;
            }
            // The days of this month in range, then on.
            const qint64 end = std::min(to, next - 1);
            eachDay(lo, end, visit);
            if (end == to)
                break;
            lo = next;
            it = ops.from(lo);
        }
    }
};

using FinanceBook = KeptBook<FinanceBookState>;

QVariantList fbAmounts(const FbMoney& cents, const NumberedTexts& currencies)
{
    QVariantList out;
    for (const int c : cents.order)
        out << QVariant(QVariantList{currencies.text(c), double(cents.of(c)) / 100.0});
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
    return book->of(ctx.tenant(), ctx.tx().store());
}

// The block's live read of a year holds its 500 newest operations: a write
// of an older one changes nothing it reads. For the workspaces whose block
// asked for these figures, such a write moves `counters/finance`, which the
// block follows, once per counters' delay. On the worker.
struct FinanceOutsideWrites {
    static constexpr int kLiveRead = 500;

    ServerEnvironment* env = nullptr;
    std::weak_ptr<FinanceOutsideWrites> self;
    QSet<QString> asked;   // the workspaces whose block asked
    QSet<QString> pending; // those whose document is to move
    bool scheduled = false;
    qint64 sequence = QDateTime::currentMSecsSinceEpoch(); // new after a restart too

    // Whether an operation created at `at` is past the newest of its year
    // that a live read holds (a few short of it, for the write itself).
    static bool outside(const FinanceBookState& book, qint64 at, const QString& id)
    {
        const int year = QDateTime::fromMSecsSinceEpoch(at).date().year();
        const qint64 yearEnd = QDateTime(QDate(year, 12, 31), QTime(23, 59, 59)).toMSecsSinceEpoch();
        int newer = 0;
        for (auto it = book.ops.items.upper_bound({at, id}); it != book.ops.items.end() && it->first.first <= yearEnd;
             ++it)
            if (++newer >= kLiveRead - 2)
                return true;
        return false;
    }

    void written(const QList<cloud::local::WrittenDoc>& docs)
    {
        for (const cloud::local::WrittenDoc& doc : docs) {
            const QStringList parts = doc.path.split(u'/');
            if (parts.size() != 4 || parts.at(0) != u"tenants" || parts.at(2) != u"operations" ||
                !asked.contains(parts.at(1)) || pending.contains(parts.at(1)))
                continue;
            const auto book = FinanceBook::find(*env, kFinanceBookName);
            if (!book)
                return;
            bool moved = false;
            try {
                const FinanceBookState& state = book->of(parts.at(1), *env->store());
                for (const std::optional<QVariantMap>& side : {doc.before, doc.after})
                    if (const std::optional<qint64> at = side ? storedMoment(*side, QStringLiteral("createdAt")) : std::nullopt)
                        moved = moved || outside(state, *at, parts.at(3));
            } catch (...) {
                moved = true; // told anyway: the block's next call says what fails
            }
            if (moved)
                pending.insert(parts.at(1));
        }
        if (pending.isEmpty() || scheduled)
            return;
        scheduled = true;
        env->schedule(env->options().countersDelayMs, [weak = self](Store& backend) {
            if (const auto w = weak.lock())
                w->tell(backend);
        });
    }

    void tell(Store& backend)
    {
        scheduled = false;
        QList<cloud::Write> writes;
        for (const QString& tenant : std::as_const(pending))
            writes << cloud::Write{cloud::WriteKind::Set,
                                   QStringLiteral("tenants/") + tenant + QStringLiteral("/counters/finance"),
                                   QVariantMap{{QStringLiteral("operationsEcrites"), ++sequence}}};
        pending.clear();
        backend.commit(writes);
    }
};

const QString kFinanceOutsideName = QStringLiteral("financeOutsideWrites");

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

// What a debtor's row and statement read of its operation, as stored: who,
// when, what it comes to and what was paid. A year's debtors are thousands.
QVariantMap fbDebtorWire(const QVariantMap& stored)
{
    QVariantMap out;
    for (const char* key : {"kind", "createdAt", "dueDate", "contactName", "phone", "devise", "paid", "totalsDetail"}) {
        const QString k = QLatin1String(key);
        if (stored.contains(k))
            out.insert(k, fbWire(stored.value(k)));
    }
    // Only some fields of each entry; a value of another type goes as it is.
    const auto some = [&](const QString& key, const QStringList& fields) {
        if (!stored.contains(key))
            return;
        const auto pick = [&fields](const QVariant& v) -> QVariant {
            if (v.typeId() != QMetaType::QVariantMap)
                return v;
            const QVariantMap m = v.toMap();
            QVariantMap picked;
            for (const QString& f : fields)
                if (m.contains(f))
                    picked.insert(f, fbWire(m.value(f)));
            return picked;
        };
        const QVariant v = stored.value(key);
        if (v.typeId() == QMetaType::QVariantList) {
            QVariantList list;
            for (const QVariant& e : v.toList())
                list << pick(e);
            out.insert(key, list);
        } else {
            out.insert(key, pick(v));
        }
    };
    some(QStringLiteral("client"), {QStringLiteral("entreprise"), QStringLiteral("telWhatsapp")});
    some(QStringLiteral("lines"), {QStringLiteral("devise"), QStringLiteral("pv"), QStringLiteral("qte")});
    some(QStringLiteral("payments"), {QStringLiteral("amount"), QStringLiteral("devise")});
    return out;
}

// A debtor as the device rebuilds its row and statement: [id, created ms,
// due ms or null, contact name, phone, company, WhatsApp number, [currency,
// paid, …], [currency, total, …]], the amounts in the operation's order.
QVariant fbDebtorCompact(const QString& id, qint64 at, const FbDebtor& d, const NumberedTexts& currencies)
{
    const auto amounts = [&currencies](const std::vector<std::pair<int, double>>& from) {
        QVariantList out;
        out.reserve(qsizetype(from.size() * 2));
        for (const auto& [c, v] : from)
            out << currencies.text(c) << v;
        return out;
    };
    return QVariantList{id,
                        at,
                        d.due ? QVariant(*d.due) : QVariant(),
                        d.contactName,
                        d.phone,
                        d.entreprise,
                        d.telWhatsapp,
                        amounts(d.paid),
                        amounts(d.totals)};
}

// Where the next page of debtors starts: after the last one held.
struct FbAfter {
    qint64 due = 0;
    qint64 at = 0;
    QString id;
};

// A page of the year's debtors, the earliest due first: from the `start`th,
// or after `after`. Compact, they come from the book; otherwise as stored.
QVariantList fbDebtorsPage(CallContext& ctx, const FinanceBookState& book, qint64 from, qint64 to, qint64 start,
                           qint64 limit, const std::optional<FbAfter>& after, bool compact)
{
    QVariantList out;
    if (limit <= 0)
        return out;
    auto it = book.debtors.cbegin();
    qint64 skip = start;
    if (after) {
        it = book.debtors.upper_bound({after->due, after->at, after->id});
        skip = 0;
    }
    for (; it != book.debtors.cend() && out.size() < limit; ++it) {
        const auto& [due, at, id] = *it;
        if (at < from || at > to)
            continue;
        if (skip > 0) {
            --skip;
            continue;
        }
        const auto op = book.ops.items.find({at, id});
        if (compact) {
            if (op != book.ops.items.end() && op->second.debtor)
                out << fbDebtorCompact(id, at, *op->second.debtor, book.currencies);
            continue;
        }
        std::optional<QVariantMap> data;
        if (op != book.ops.items.end())
            data = ctx.tx().get(op->second.path);
        out << QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("data"), fbDebtorWire(data.value_or(QVariantMap()))}};
    }
    return out;
}

// The finance block's figures of a year [de, a] and of the dashboard's
// period [periodeDebut, periodeFin]: the year's count, dominant currency,
// product names and monthly series (those of `produit` for the product
// series), the period's totals and tables, and a page of the year's
// debtors (what their rows read of each) with how many they are and their version (none when the device
// holds that version already: `versionDebiteurs`). The page starts at
// `debiteursDebut`, or after the debtor `debiteursApres…` where given (the
// device's last, so that the next page walks no debtor before it); with
// `debiteursCompacts`, the debtors come as `fbDebtorCompact` writes them.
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
    const qint64 knownDebtors =
        args::integer(data, QStringLiteral("versionDebiteurs"), 0, 0, std::numeric_limits<qint64>::max(),
                      QStringLiteral("La version des débiteurs"));
    const bool compact = args::flag(data, QStringLiteral("debiteursCompacts"));
    std::optional<FbAfter> after;
    if (data.contains(QStringLiteral("debiteursApresId"))) {
        constexpr qint64 kMax = std::numeric_limits<qint64>::max();
        after = FbAfter{
            args::integer(data, QStringLiteral("debiteursApresEcheance"), 0, -kMax, kMax, QStringLiteral("Le début")),
            args::integer(data, QStringLiteral("debiteursApresCreation"), 0, -kMax, kMax, QStringLiteral("Le début")),
            args::documentId(data, QStringLiteral("debiteursApresId"), QStringLiteral("Le début"))};
    }

    const FinanceBookState& book = fbBook(ctx);
    if (const auto watch = ctx.env().kept<FinanceOutsideWrites>(kFinanceOutsideName))
        watch->asked.insert(ctx.tenant());
    QVariantMap answer{{QStringLiteral("versionDebiteurs"), book.debtorsVersion}};
    if (knownDebtors == book.debtorsVersion) {
        answer.insert(QStringLiteral("debiteursInchanges"), true);
    } else {
        answer.insert(compact ? QStringLiteral("debiteursCompacts") : QStringLiteral("debiteurs"),
                      fbDebtorsPage(ctx, book, from, to, debtorsStart, debtorsLimit, after, compact));
        answer.insert(QStringLiteral("nombreDebiteurs"), book.debtorsIn(from, to));
    }
    if (onlyDebtors)
        return answer;

    // The year, a day at a time: its count, currencies and names, and each
    // day's part in the monthly series, told once the dominant is known.
    qint64 count = 0;
    FbBy<qint64> currencies;
    FbBy<char> names; // the products met
    const int productId = book.products.find(product);
    struct Month {
        FbMoney collected, demoPaid, salePaid, outstanding;
        qint64 demos = 0;
        qint64 qte = 0;
    };
    std::array<Month, 12> months;
    book.eachPart(from, to, [&](qint64 day, const FbSums& sums) {
        count += sums.count;
        for (size_t i = 0; i < sums.currencies.order.size(); ++i)
            currencies.at(sums.currencies.order[i]) += sums.currencies.values[i];
        for (const int p : sums.products.order)
            names.at(p) = 1;
        Month& m = months[size_t(QDate::fromJulianDay(day).month() - 1)];
        m.collected.add(sums.collected);
        m.demoPaid.add(sums.demoPaid);
        m.salePaid.add(sums.salePaid);
        m.outstanding.add(sums.outstanding);
        m.demos += sums.demos;
        if (const FbProduct* p = productId >= 0 ? sums.products.find(productId) : nullptr)
            m.qte += p->qte;
    });
    int dominant = -1;
    qint64 best = 0;
    for (const int c : currencies.order)
        if (currencies.of(c) > best) {
            dominant = c;
            best = currencies.of(c);
        }
    std::array<std::array<qint64, 12>, 6> series{}; // cents, or counts and quantities
    for (size_t m = 0; m < 12; ++m) {
        series[0][m] = months[m].collected.value(dominant);
        series[1][m] = months[m].demoPaid.value(dominant);
        series[2][m] = months[m].demos;
        series[3][m] = months[m].salePaid.value(dominant);
        series[4][m] = months[m].outstanding.value(dominant);
        series[5][m] = months[m].qte;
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
    QStringList productNames;
    for (const int p : names.order)
        productNames << book.products.text(p);
    std::sort(productNames.begin(), productNames.end());

    FbSums period;
    book.eachPart(periodFrom, periodTo, [&period](qint64, const FbSums& sums) { period.add(sums); });
    std::vector<int> products = period.products.order;
    std::stable_sort(products.begin(), products.end(), [&period](int a, int b) {
        return period.products.of(a).qte > period.products.of(b).qte;
    });
    QVariantList productsOut;
    for (const int id : products) {
        const FbProduct& p = period.products.of(id);
        productsOut << QVariantMap{{QStringLiteral("nom"), book.products.text(id)},
                                   {QStringLiteral("qte"), p.qte},
                                   {QStringLiteral("total"), fbAmounts(p.total, book.currencies)}};
    }
    // In plain character order of the label, as the device's table.
    std::vector<int> branches = period.branches.order;
    std::sort(branches.begin(), branches.end(),
              [&book](int a, int b) { return book.branches.text(a) < book.branches.text(b); });
    QVariantList branchesOut;
    for (const int id : branches) {
        const FbBranch& b = period.branches.of(id);
        branchesOut << QVariantMap{{QStringLiteral("libelle"), book.branches.text(id)},
                                   {QStringLiteral("nombre"), b.count},
                                   {QStringLiteral("encaisse"), fbAmounts(b.paid, book.currencies)}};
    }

    answer.insert(QStringLiteral("operations"), count);
    answer.insert(QStringLiteral("dominante"), dominant >= 0 ? book.currencies.text(dominant) : QStringLiteral("USD"));
    answer.insert(QStringLiteral("series"), seriesOut);
    answer.insert(QStringLiteral("produits"), QVariantList(productNames.cbegin(), productNames.cend()));
    answer.insert(QStringLiteral("encaisse"), fbAmounts(period.collected, book.currencies));
    answer.insert(QStringLiteral("reste"), fbAmounts(period.outstanding, book.currencies));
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
    auto watch = std::make_shared<FinanceOutsideWrites>();
    watch->env = &env;
    watch->self = watch;
    env.keep(kFinanceOutsideName, watch);
    const std::weak_ptr<FinanceOutsideWrites> weak = watch;
    out.push_back(env.store()->onWritten([weak](const QList<cloud::local::WrittenDoc>& docs) {
        if (const auto w = weak.lock())
            w->written(docs);
    }));
    // Another program wrote: the book reads every workspace again, and a
    // write is looked at only once its block has asked again (so that no
    // commit's notice waits for a workspace read whole).
    out.push_back(env.store()->onCommit([weak](const QStringList& paths) {
        if (const auto w = weak.lock(); w && paths.isEmpty())
            w->env->schedule(0, [weak](Store&) {
                if (const auto locked = weak.lock())
                    locked->asked.clear();
            });
    }));
}

void addFinanceFunctions(FunctionTable& table)
{
    // The dashboard is the administrators' (its screen opens to no one else).
    table.add(QStringLiteral("chiffresFinance"), financeFigures, Access::admin());
}

} // namespace zerya::server
