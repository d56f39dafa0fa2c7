// What each user of the workspace achieved over named ranges
// ("salesResults"), counted from its conversations and field operations:
// - "visites": conversations created in the range, by "createdBy", else
//   "assignedTo";
// - "conversions": conversations converted in it ("convertedAt"), by
//   "assignedTo", else "createdBy";
// - "etape:<stage>": conversations placed in it at their current, non-empty
//   stage ("stageAt"), attributed as conversions;
// - "demos", "ventes", "factures": operations created in it by "userUid",
//   by kind, and "encaisse" what they collected per currency.
// Ranges include both ends. A caller other than an administrator only asks
// for himself.

#include "server/call_context.h"
#include "server/function_table.h"
#include "server/functions.h"

#include "common/models/field_operation.h"
#include "common/models/record_reading.h"

#include <QHash>
#include <QList>

namespace zerya::server {

namespace {

namespace rd = models::reading;

// Each range costs up to four queries in salesResults, so this cap also bounds the work of one
// call.
constexpr int kSrvRangesMax = 12;

// One period asked by the caller; `key` is the caller's own label and becomes the key of its rows
// in the answer.
struct SrvRange {
    QString key;
    QDateTime from;
    QDateTime to;
};

// Per uid: the counts and what was collected per currency.
struct SrvTally {
    // Kept beside the hash because QHash iterates in no dependable order.
    QList<QString> order; // uids in the order first met
    QHash<QString, QPair<QVariantMap, QVariantMap>> byUid;

    // Finds or creates a user's entry, so merely calling it makes the user appear in the answer.
    // The reference must not be kept across a call for another uid, since an insertion may move
    // the hash's entries.
    QPair<QVariantMap, QVariantMap>& of(const QString& uid)
    {
        // Tested before the operator[] below, which inserts the missing uid and would hide that it
        // is new.
        if (!byUid.contains(uid))
            order << uid;
        return byUid[uid];
    }
};

// Reads the periods and throws at the first bad one, so no query runs on a partly valid request.
QList<SrvRange> srvRanges(const QVariantMap& data)
{
    const QString label = QStringLiteral("Les périodes");
    const QVariantList items = args::list(data, QStringLiteral("ranges"), kSrvRangesMax, label);
    if (items.isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral("Les périodes sont obligatoires."));
    QList<SrvRange> out;
    for (const QVariant& item : items) {
        if (!rd::isMap(item))
            throw HttpsError::invalidArgument(QStringLiteral("Période invalide."));
        const QVariantMap m = item.toMap();
        SrvRange r;
        r.key = args::requiredText(m, QStringLiteral("key"), QStringLiteral("La clé de la période"));
        // In milliseconds, 2^50 is about 35,000 years after 1970: wide enough for real dates and
        // far from overflowing a qint64.
        const qint64 limit = qint64(1) << 50;
        // The -1 lies outside the accepted 0 to limit, which lets the check below tell it from 0,
        // a valid moment. Equal bounds pass and make a range of a single millisecond.
        const qint64 from = args::integer(m, QStringLiteral("from"), -1, 0, limit, QStringLiteral("Le début"));
        const qint64 to = args::integer(m, QStringLiteral("to"), -1, 0, limit, QStringLiteral("La fin"));
        if (from < 0 || to < 0 || to < from)
            throw HttpsError::invalidArgument(QStringLiteral("Période invalide."));
        r.from = QDateTime::fromMSecsSinceEpoch(from, Qt::UTC);
        r.to = QDateTime::fromMSecsSinceEpoch(to, Qt::UTC);
        out << r;
    }
    return out;
}

// A value of another type reads as empty instead of being converted, so a number stored in
// "createdBy" never becomes a uid.
QString srvText(const QVariantMap& data, const QString& key)
{
    const QVariant v = data.value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

// The order of the two keys decides who gets the credit: with "assignedTo" empty and "createdBy"
// "u1", a conversion goes to "u1".
QString srvAttributed(const QVariantMap& data, const QString& first, const QString& second)
{
    const QString primary = srvText(data, first);
    return primary.isEmpty() ? srvText(data, second) : primary;
}

// Both bounds bear on the field that also sorts the result. `uid` is used only when `userField` is
// given; otherwise the documents of all users come back and the caller sorts them out.
QList<cloud::local::StoredDoc> srvInRange(ServerTransaction& tx, const QString& collection, const QString& field,
                                          const SrvRange& range, const QString& userField = {},
                                          const QString& uid = {})
{
    cloud::QuerySpec spec;
    spec.collectionPath = collection;
    spec.filters = {{field, cloud::FilterOp::GreaterOrEqual, range.from},
                    {field, cloud::FilterOp::LessOrEqual, range.to}};
    if (!userField.isEmpty())
        spec.filters.append({userField, cloud::FilterOp::Equal, uid});
    spec.orders = {{field, false}};
    return tx.query(spec);
}

// The demo case leaves the switch and shares the last return with any value not listed, so the
// function always gives a key.
QString srvKindKey(models::OperationKind kind)
{
    switch (kind) {
    case models::OperationKind::sale:
        return QStringLiteral("ventes");
    case models::OperationKind::invoice:
        return QStringLiteral("factures");
    case models::OperationKind::demo:
        break;
    }
    return QStringLiteral("demos");
}

// A missing key reads as 0 and becomes 1. Counts therefore hold no zeros: an absent key means
// nothing was counted.
void srvAdd(QVariantMap& counts, const QString& key)
{
    counts.insert(key, counts.value(key).toLongLong() + 1);
}

QVariant salesResults(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    const QString base = ctx.tenantPath();
    const QString uid = args::optionalText(data, QStringLiteral("uid"));
    const Caller& caller = ctx.caller();
    // An empty uid asks for everyone, hence its refusal here along with another user's uid. The
    // check comes before any document is read.
    if (!caller.isAdmin() && (uid.isEmpty() || uid != caller.uid))
        throw HttpsError::permissionDenied(QStringLiteral("Seul l'administrateur voit les résultats des autres."));
    const QList<SrvRange> ranges = srvRanges(data);
    ServerTransaction& tx = ctx.tx();
    const QString conversations = base + QStringLiteral("/conversations");
    const QString operations = base + QStringLiteral("/operations");
    const QString createdBy = QStringLiteral("createdBy");
    const QString assignedTo = QStringLiteral("assignedTo");

    // Read once for all the ranges. A uid absent from the users still gets its row, with an empty
    // name.
    QHash<QString, QString> names;
    for (const auto& doc : tx.list(base + QStringLiteral("/users"))) {
        const QString name = srvText(doc.data, QStringLiteral("displayName"));
        names.insert(doc.id, name.isEmpty() ? srvText(doc.data, QStringLiteral("email")) : name);
    }

    QVariantMap results;
    for (const SrvRange& range : ranges) {
        SrvTally tally;
        // Creates the entry up front, so a user asked by name has a row in each range even with no
        // activity. When everyone is asked, only users with something counted are listed.
        if (!uid.isEmpty())
            tally.of(uid);
        // Must be tested before tally.of(), which would otherwise add a row for an empty or
        // unwanted uid.
        const auto wanted = [&](const QString& who) { return !who.isEmpty() && (uid.isEmpty() || who == uid); };
        // Conversations are filtered by user here rather than in the query: the credit may come
        // from either of two fields, and an equality on one would miss those credited through the
        // other.
        for (const auto& doc : srvInRange(tx, conversations, QStringLiteral("createdAt"), range)) {
            const QString who = srvAttributed(doc.data, createdBy, assignedTo);
            if (wanted(who))
                srvAdd(tally.of(who).first, QStringLiteral("visites"));
        }
        // The three passes are independent. A conversation created by A, assigned to B, and both
        // created and converted in the range gives A one visit and B one conversion.
        for (const auto& doc : srvInRange(tx, conversations, QStringLiteral("convertedAt"), range)) {
            const QString who = srvAttributed(doc.data, assignedTo, createdBy);
            if (wanted(who))
                srvAdd(tally.of(who).first, QStringLiteral("conversions"));
        }
        for (const auto& doc : srvInRange(tx, conversations, QStringLiteral("stageAt"), range)) {
            const QString who = srvAttributed(doc.data, assignedTo, createdBy);
            const QString stage = srvText(doc.data, QStringLiteral("stage"));
            if (wanted(who) && !stage.isEmpty())
                srvAdd(tally.of(who).first, QStringLiteral("etape:") + stage);
        }
        // An operation is credited through "userUid" alone, so the query itself can narrow to one
        // user and spare reading the others' documents.
        const QList<cloud::local::StoredDoc> ops =
            uid.isEmpty() ? srvInRange(tx, operations, QStringLiteral("createdAt"), range)
                          : srvInRange(tx, operations, QStringLiteral("createdAt"), range, QStringLiteral("userUid"), uid);
        for (const auto& doc : ops) {
            const models::FieldOperation op = models::FieldOperation::fromMap(doc.id, doc.data);
            // Still needed when everyone is asked: it drops the operations that name no user.
            if (!wanted(op.userUid))
                continue;
            auto& entry = tally.of(op.userUid);
            srvAdd(entry.first, srvKindKey(op.kind));
            const models::MontantsParDevise paid = op.paidByCurrency();
            // Amounts add up within their own currency and are never converted: payments of 10 and
            // 5 in one currency and 7 in another give two entries, 15 and 7.
            for (const QString& devise : paid.keys())
                entry.second.insert(devise, entry.second.value(devise).toDouble() + paid.value(devise));
        }
        QVariantList list;
        for (const QString& who : tally.order) {
            const auto& entry = tally.byUid.value(who);
            list << QVariantMap{{QStringLiteral("uid"), who},
                                {QStringLiteral("name"), names.value(who)},
                                {QStringLiteral("counts"), entry.first},
                                {QStringLiteral("encaisse"), entry.second}};
        }
        // Two ranges sharing a key leave only the rows of the later one, since the insertion
        // replaces the earlier list.
        results.insert(range.key, list);
    }
    return QVariantMap{{QStringLiteral("results"), results}};
}

} // namespace

void addSalesResultsFunctions(FunctionTable& table)
{
    // The rule on who may ask for whom sits in salesResults, because it depends on the uid sent
    // with the call.
    table.add(QStringLiteral("salesResults"), &salesResults);
}

} // namespace zerya::server
