/*
 * Reads the outbox rows of sales, invoice payments and stock moves into ArgentEnFile records, then
 * folds those records into a cash book or a set of stock levels. A listener on argentEnFile starts
 * follow, which waits for the database, watches the outbox query and posts a fresh list through
 * readRows and lireArgentEnFile at each result. The folding functions work only on the lists they
 * are given, so a screen combines the latest queue with its own entries or levels. They rely on
 * the queue arriving oldest first, the order the query sets. Refused rows stay in the list but
 * count neither as money nor as stock.
 */
#include "sync/argent_en_file.h"

#include "base/values.h"
#include "common/db/connection.h"
#include "common/models/cash_entry.h"
#include "common/models/payment_mode.h"
#include "store/app_database.h"
#include "store/daos/outbox_dao.h"
#include "store/local_database.h"
#include "store/tables/outbox_table.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace zerya::sync {

namespace {

namespace okind = db::outbox_kind;

// Names a sale after its first line and counts the others: three lines starting with "Savon" give
// "Savon +2". The result is empty when there is no line or the first one is not a map, and
// ecriture then falls back on "Vente".
QString saleLabel(const QVariantList& lines)
{
    if (lines.isEmpty() || lines.first().typeId() != QMetaType::QVariantMap)
        return {};
    QString label = values::text(lines.first().toMap(), QStringLiteral("name"));
    if (lines.size() > 1)
        label += QStringLiteral(" +") + QString::number(lines.size() - 1);
    return label;
}

QString stockLabel(const QString& type)
{
    if (type == QLatin1String("entree"))
        return QStringLiteral("Entrée de stock");
    if (type == QLatin1String("sortie"))
        return QStringLiteral("Sortie de stock");
    if (type == QLatin1String("inventaire"))
        return QStringLiteral("Inventaire");
    // Reached by an empty or unknown type too; stockAvecLaFile leaves the levels as they are for
    // such a move.
    return QStringLiteral("Mouvement de stock");
}

// Adds up the lines by product, so two lines of the same product with 2 and 3 give one quantity of
// 5. Lines without a product id are dropped, since no level could be matched to them.
QMap<QString, double> quantitiesOf(const QVariantList& lines)
{
    QMap<QString, double> out;
    for (const QVariant& line : lines) {
        const QVariantMap m = values::asMap(line);
        const QString productId = values::text(m, QStringLiteral("productId"));
        if (productId.isEmpty())
            continue;
        out[productId] += values::number(m, QStringLiteral("qte"));
    }
    return out;
}

QList<ArgentEnFile> readRows(const QList<db::SqlRow>& rows)
{
    QList<ArgentEnFile> out;
    out.reserve(rows.size());
    for (const db::SqlRow& r : rows) {
        const db::OutboxRow row = db::OutboxRow::fromRow(r);
        if (auto value = lireArgentEnFile(row.createdAt, row.lastError, row.kind, row.localId, row.payloadJson,
                                          row.status, row.attempts)) {
            // lireArgentEnFile is not given the workspace, so it is filled in here; the workspace
            // filter of stockAvecLaFile depends on it.
            value->tenantId = row.tenantId;
            out.append(std::move(*value));
        }
    }
    return out;
}

// Listening state of one argentEnFile stream: the live query once the
// database is ready, and a generation that drops a start overtaken by a
// cancel.
struct Follow {
    // Kept here so that a cancel can reach the query that follow opened.
    Subscription upstream;
    // Raised at each listen and each cancel; a start is current only while the number it was given
    // still matches.
    int generation = 0;
};

// The parameters are taken by value because the coroutine may resume after its caller has
// returned. The stream is held weakly, so a pending start does not keep an abandoned stream alive.
QCoro::Task<void> follow(std::weak_ptr<zerya::detail::StreamCore> weakCore, std::weak_ptr<db::AppDatabase> weakDb,
                         std::shared_ptr<Follow> state, int generation, std::optional<QString> tenantId)
{
    // Held in the coroutine through the wait, so the database cannot be destroyed before the query
    // is opened. If it is already gone, the stream closes without a value.
    std::shared_ptr<db::AppDatabase> database = weakDb.lock();
    if (!database) {
        if (auto core = weakCore.lock())
            core->close();
        co_return;
    }
    try {
        co_await database->ready();
    } catch (...) {
        // A failure to open is reported only to the listener that asked for this start, not to one
        // that came after a cancel.
        if (state->generation == generation) {
            if (auto core = weakCore.lock())
                core->postError(std::current_exception());
        }
        co_return;
    }
    // Listen, cancel, listen gives generations 1, 2, 3: the first start resumes with 1 against 3
    // and stops here, so only one query feeds the stream.
    if (state->generation != generation || weakCore.expired())
        co_return;

    QString sql = QStringLiteral("SELECT * FROM outbox WHERE kind IN (?, ?, ?)");
    // Bound in the order of the placeholders; the workspace, when given, must come fourth.
    QVariantList args{okind::registerOperation, okind::registerPayment, okind::registerStockMoves};
    if (tenantId) {
        sql += QStringLiteral(" AND tenant_id = ?");
        args.append(*tenantId);
    }
    // The row number settles rows created in the same millisecond. The order matters for stock,
    // where an inventory replaces what earlier moves produced.
    sql += QStringLiteral(" ORDER BY created_at, rowid");
    // The handlers hold the stream weakly because the stream's own callbacks own the state that
    // holds this subscription; a strong pointer would close a cycle and neither would be freed.
    state->upstream = database->connection()
                          .watch(sql, args, {QStringLiteral("outbox")})
                          .listen(
                              [weakCore](const QList<db::SqlRow>& rows) {
                                  if (auto core = weakCore.lock())
                                      core->post(zerya::detail::dataVisit<QList<ArgentEnFile>>(readRows(rows)));
                              },
                              [weakCore](std::exception_ptr error) {
                                  if (auto core = weakCore.lock())
                                      core->postError(std::move(error));
                              },
                              [weakCore] {
                                  if (auto core = weakCore.lock())
                                      core->close();
                              });
}

} // namespace

Stream<QList<ArgentEnFile>> argentEnFile(db::AppDatabase& database, std::optional<QString> tenantId)
{
    // Empty when the database is not owned by a shared pointer, in which case the stream closes as
    // soon as it is listened to.
    std::weak_ptr<db::AppDatabase> weakDb = database.weak_from_this();
    auto core = std::make_shared<zerya::detail::StreamCore>();
    auto state = std::make_shared<Follow>();
    std::weak_ptr<zerya::detail::StreamCore> weakCore = core;
    core->onListen = [weakCore, weakDb, state, tenantId] {
        follow(weakCore, weakDb, state, ++state->generation, tenantId);
    };
    core->onCancel = [state] {
        // The new number stops a start still waiting for the database; the cancel below stops a
        // query already open. Both are needed, as a cancel may come at either moment.
        ++state->generation;
        state->upstream.cancel();
    };
    return Stream<QList<ArgentEnFile>>(std::move(core));
}

Stream<QList<ArgentEnFile>> argentEnFile(std::optional<QString> tenantId)
{
    return argentEnFile(*db::localDatabase(), std::move(tenantId));
}

// Fills the fields common to all kinds, then those of the row's kind. A kind other than the three
// handled keeps only the common ones, and tenantId is left to the caller.
std::optional<ArgentEnFile> lireArgentEnFile(qint64 createdAtMs, const std::optional<QString>& lastError,
                                             const QString& kind, const QString& localId, const QString& payloadJson,
                                             const QString& status, qint64 attempts)
{
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(payloadJson.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QVariantMap p = doc.object().toVariantMap();

    ArgentEnFile v;
    v.localId = localId;
    v.kind = kind;
    v.mode = static_cast<int>(values::integer(p, QStringLiteral("paymentMode"), models::PaymentMode::kCash));
    v.modeLabel = models::PaymentMode::labelOf(v.mode);
    v.at = QDateTime::fromMSecsSinceEpoch(createdAtMs);
    v.lastError = lastError.value_or(QString());
    v.status = status;
    v.attempts = attempts;
    v.payload = p;
    if (kind == okind::registerOperation) {
        v.uniqueKey = values::text(p, QStringLiteral("iu"));
        // The money line carries what was paid, so a sale with nothing paid yields no cash book
        // line in ecriture.
        v.amount = values::number(p, QStringLiteral("paid"));
        v.devise = values::text(p, QStringLiteral("devise"));
        v.label = saleLabel(values::list(p, QStringLiteral("lines")));
    } else if (kind == okind::registerPayment) {
        v.uniqueKey = values::text(p, QStringLiteral("payId"));
        v.amount = values::number(p, QStringLiteral("amount"));
        v.devise = values::text(p, QStringLiteral("devise"));
        v.label = QStringLiteral("Versement sur facture");
    } else if (kind == okind::registerStockMoves) {
        v.uniqueKey = values::text(p, QStringLiteral("mu"));
        v.stockType = values::text(p, QStringLiteral("type"));
        v.cityId = values::text(p, QStringLiteral("cityId"));
        v.quantities = quantitiesOf(values::list(p, QStringLiteral("lines")));
        v.label = stockLabel(v.stockType);
    }
    v.label = v.label.trimmed();
    return v;
}

// Writing the amount test as a negated "above 0" also turns away a value that is not a number.
std::optional<models::CashEntry> ecriture(const ArgentEnFile& queued)
{
    // A refused request never reached the books: it is listed as refused,
    // never counted.
    if (queued.kind == okind::registerStockMoves || queued.isFailed() || !(queued.amount > 0))
        return std::nullopt;
    models::CashEntry e;
    // The prefix marks the line as coming from the queue: local id "42" becomes "file:42", while
    // queueId keeps the bare "42".
    e.id = QStringLiteral("file:") + queued.localId;
    e.kind = models::CashKind::vente;
    e.label = queued.label.isEmpty() ? QStringLiteral("Vente") : queued.label;
    e.amountIn = queued.amount;
    e.deviseIn = queued.devise;
    e.amountOut = 0;
    e.deviseOut.clear();
    e.rate = 0;
    e.mode = queued.mode;
    e.modeLabel = queued.modeLabel;
    e.at = queued.at;
    e.annule = false;
    e.queued = true;
    e.queueId = queued.localId;
    return e;
}

QList<models::CashEntry> journalAvecLaFile(const QList<models::CashEntry>& entries, const QList<ArgentEnFile>& queued)
{
    // Numbers the books already hold. A row can still be queued when its operation is booked, and
    // would otherwise be counted twice.
    QSet<QString> booked;
    for (const models::CashEntry& e : entries) {
        if (!e.operationIu.isEmpty())
            booked.insert(e.operationIu);
    }
    QList<models::CashEntry> lines;
    for (const ArgentEnFile& q : queued) {
        // A row without a number cannot be matched, so it is kept.
        if (!q.uniqueKey.isEmpty() && booked.contains(q.uniqueKey))
            continue;
        if (auto line = ecriture(q))
            lines.append(std::move(*line));
    }
    // Nothing to add and already in order: the list is returned as it is, without building
    // another.
    if (lines.isEmpty() && std::is_sorted(entries.cbegin(), entries.cend(), [](const auto& a, const auto& b) {
            return a.at.toMSecsSinceEpoch() < b.at.toMSecsSinceEpoch();
        }))
        return entries;
    // Sorted on instants taken once: comparing local date-times converts
    // them at every step, which the cash book would pay at each live value.
    struct Keyed {
        qint64 at;
        qsizetype index;
    };
    const qsizetype total = entries.size() + lines.size();
    // Reads both lists as one: with 3 entries, index 4 is the second queued line. Neither list may
    // change until the copy below is done.
    const auto lineAt = [&](qsizetype i) -> const models::CashEntry& {
        return i < entries.size() ? entries.at(i) : lines.at(i - entries.size());
    };
    std::vector<Keyed> order;
    order.reserve(size_t(total));
    for (qsizetype i = 0; i < total; ++i)
        order.push_back({lineAt(i).at.toMSecsSinceEpoch(), i});
    // Stable, so at the same instant booked entries come before queued lines and each group keeps
    // its order.
    std::stable_sort(order.begin(), order.end(), [](const Keyed& a, const Keyed& b) { return a.at < b.at; });
    QList<models::CashEntry> out;
    out.reserve(total);
    for (const Keyed& k : order)
        out.append(lineAt(k.index));
    return out;
}

QMap<QString, double> stockAvecLaFile(const QMap<QString, double>& levels, const QList<ArgentEnFile>& queued,
                                      const QString& branchId)
{
    return stockAvecLaFile(levels, queued, branchId, std::nullopt);
}

// Applies the moves one after the other: from 10, an entry of 5 gives 15, an exit of 3 gives 12,
// an inventory of 8 gives 8. The list must therefore be oldest first.
QMap<QString, double> stockAvecLaFile(const QMap<QString, double>& levels, const QList<ArgentEnFile>& queued,
                                      const QString& branchId, const std::optional<QString>& tenantId)
{
    QMap<QString, double> out = levels;
    for (const ArgentEnFile& q : queued) {
        if (q.kind != okind::registerStockMoves || q.isFailed() || q.cityId.isEmpty())
            continue;
        // Another workspace's branch may bear the same id.
        if (tenantId && q.tenantId != *tenantId)
            continue;
        if (!branchId.isEmpty() && q.cityId != branchId)
            continue;
        // A product missing from the levels starts at 0. Nothing is clamped: an exit of 5 from 2
        // gives -3.
        for (auto it = q.quantities.cbegin(); it != q.quantities.cend(); ++it) {
            const double current = out.value(it.key(), 0.0);
            if (q.stockType == QLatin1String("entree"))
                out[it.key()] = current + it.value();
            else if (q.stockType == QLatin1String("sortie"))
                out[it.key()] = current - it.value();
            else if (q.stockType == QLatin1String("inventaire"))
                out[it.key()] = it.value();
            else
                out[it.key()] = current;
        }
    }
    return out;
}

// The strings are owned by the coroutine, but the database is only referenced: the caller must
// keep it alive until the task ends.
QCoro::Task<void> retirerDeLaFile(db::AppDatabase& database, QString tenantId, QString localId)
{
    co_await database.outboxDao().deleteOne(std::move(tenantId), std::move(localId));
}

QCoro::Task<void> retirerDeLaFile(QString tenantId, QString localId)
{
    // Held for the whole deletion.
    std::shared_ptr<db::AppDatabase> database = db::localDatabase();
    co_await retirerDeLaFile(*database, std::move(tenantId), std::move(localId));
}

} // namespace zerya::sync
