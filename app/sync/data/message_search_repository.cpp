/*
 * Searches message texts in two places, the device's database and a cloud function, and folds both
 * answers into one list. search() calls the cloud function and rebuilds a result from the loosely
 * typed map it answers with, while searchLocal() fills the same result type from database rows.
 * mergeSearchResults() then joins the two without repeating a message the device already gave.
 * Local hits come with their conversations' assignees; assignees() reads them from the cloud
 * documents instead. Apart from the client the repository holds, no state is kept between calls.
 */
#include "sync/data/message_search_repository.h"

#include "base/clock.h"
#include "base/values.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "store/app_database.h"
#include "store/daos/message_dao.h"
#include "store/local_database.h"

#include <QSet>

#include <algorithm>

namespace zerya::data {

namespace {

// Only a real number counts; anything else keeps the default.
int wholeNumber(const QVariant& v, int fallback)
{
    const int type = v.typeId();
    if (values::isIntegerType(type))
        return int(v.toLongLong());
    if (values::isRealType(type))
        return int(values::truncatedToInt64(v.toDouble()));
    return fallback;
}

bool exactlyTrue(const QVariant& v)
{
    // QVariant::toBool() also turns a non-zero number or a text such as "true" into true, so the
    // type is checked first: 1 and "true" both read as false here.
    return v.typeId() == QMetaType::Bool && v.toBool();
}

QCoro::Task<MessageSearchResult> runSearch(CallableClient functions, int days, QString query)
{
    QVariantMap answer;
    try {
        const QVariantMap args{
            {QStringLiteral("query"), query},
            {QStringLiteral("days"), days},
            {QStringLiteral("city"), QString()},
        };
        answer = co_await functions.call(QStringLiteral("searchMessages"), args);
    } catch (const CallableException& e) {
        // The callable's own message is passed on; any other failure gets a fixed text, so a
        // failed call only ever throws MessageSearchException.
        throw MessageSearchException(e.message());
    } catch (...) {
        throw MessageSearchException(QStringLiteral("Recherche impossible. Réessayez."));
    }
    co_return MessageSearchResult::fromMap(answer);
}

} // namespace

QString MessageHit::who() const
{
    const QString name = contactName.trimmed();
    return name.isEmpty() ? QStringLiteral("+") + phone : name;
}

MessageHit MessageHit::fromMap(const QVariantMap& map)
{
    MessageHit h;
    h.conversationId = values::text(map, QStringLiteral("conversationId"));
    h.contactName = values::text(map, QStringLiteral("contactName"));
    h.phone = values::text(map, QStringLiteral("phone"));
    h.city = values::text(map, QStringLiteral("city"));
    h.assignedToName = values::text(map, QStringLiteral("assignedToName"));
    h.direction = values::text(map, QStringLiteral("direction"));
    h.agentName = values::text(map, QStringLiteral("agentName"));
    h.text = values::text(map, QStringLiteral("text"));
    h.messageId = values::text(map, QStringLiteral("messageId"));
    const QVariant at = map.value(QStringLiteral("at"));
    // A missing or non-numeric time becomes 0, the epoch start, which puts the hit behind the
    // dated ones when merged results are sorted newest first.
    const qint64 ms = values::isNumberType(at.typeId()) ? values::asInteger(at) : 0;
    h.at = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
    return h;
}

MessageSearchResult MessageSearchResult::fromMap(const QVariantMap& map)
{
    MessageSearchResult r;
    for (const QVariant& item : values::list(map, QStringLiteral("hits"))) {
        const int type = item.typeId();
        if (type == QMetaType::QVariantMap || type == QMetaType::QVariantHash)
            r.hits.append(MessageHit::fromMap(values::asMap(item)));
    }
    r.truncated = exactlyTrue(map.value(QStringLiteral("truncated")));
    r.partial = exactlyTrue(map.value(QStringLiteral("partial")));
    r.conversations = wholeNumber(map.value(QStringLiteral("conversations")), 0);
    r.scanned = wholeNumber(map.value(QStringLiteral("scanned")), 0);
    r.days = wholeNumber(map.value(QStringLiteral("days")), 30);
    return r;
}

MessageSearchRepository::MessageSearchRepository(CallableClient functions)
    : m_functions(std::move(functions))
{
}

QCoro::Task<MessageSearchResult> MessageSearchRepository::search(int days, QString query) const
{
    // The client is copied into the call so the repository may go meanwhile.
    return runSearch(m_functions, days, std::move(query));
}

MessageSearchResult mergeSearchResults(const MessageSearchResult& local, const MessageSearchResult& server)
{
    MessageSearchResult merged = server;
    QSet<QString> ids;
    QSet<QString> shapes;
    auto shapeOf = [](const MessageHit& h) {
        // The separator keeps neighbouring fields apart: without it, conversation "a1" at time 2
        // and conversation "a" at time 12 would both begin their key with "a12".
        return h.conversationId + QChar(0x1F) + QString::number(h.at.toMSecsSinceEpoch()) + QChar(0x1F) + h.text;
    };
    for (const MessageHit& h : local.hits) {
        if (!h.messageId.isEmpty())
            ids.insert(h.messageId);
        shapes.insert(shapeOf(h));
    }
    merged.hits = local.hits;
    for (const MessageHit& h : server.hits) {
        // A server hit is dropped on either match. The shape catches a message whose id one side
        // lacks; an empty id matches nothing, so two different messages without ids are both kept.
        const bool held = (!h.messageId.isEmpty() && ids.contains(h.messageId)) || shapes.contains(shapeOf(h));
        if (!held)
            merged.hits.append(h);
    }
    // Stability matters for equal times: local hits were put first, so they stay ahead of server
    // hits of the same millisecond.
    std::stable_sort(merged.hits.begin(), merged.hits.end(),
                     [](const MessageHit& a, const MessageHit& b) { return a.at > b.at; });
    QSet<QString> conversations;
    for (const MessageHit& h : merged.hits)
        conversations.insert(h.conversationId);
    // Counted again over the joined list because the two sides can overlap: conversations A and B
    // locally with B and C from the server make 3, not 4.
    merged.conversations = int(conversations.size());
    // The larger count, not the sum, since both sides may have scanned the same messages: 40 local
    // and 100 on the server give 100.
    merged.scanned = std::max(server.scanned, local.scanned);
    merged.truncated = server.truncated || local.truncated;
    return merged;
}

QCoro::Task<LocalMessageSearch> MessageSearchRepository::searchLocal(QString tenantId, int days, QString query)
{
    // As many as the server returns at most.
    constexpr int kLocalHits = 100;
    LocalMessageSearch out;
    out.result.days = days;
    if (tenantId.isEmpty())
        co_return out;
    const std::shared_ptr<db::AppDatabase> database = db::localDatabase();
    if (!database)
        co_return out;
    // The day count is widened before multiplying: 30 days are 2,592,000,000 ms, above the
    // 2,147,483,647 a 32-bit int can hold.
    const qint64 since = zerya::now().toMSecsSinceEpoch() - qint64(days) * 24 * 3600 * 1000;
    // Asking for one row more than is kept tells whether matches were left out: 101 rows set
    // truncated and 100 are kept, while exactly 100 leave it false.
    const QList<db::MessageTextHit> found =
        co_await database->messageDao().searchText(tenantId, query, since, kLocalHits + 1);
    out.result.truncated = found.size() > kLocalHits;
    QSet<QString> conversations;
    for (qsizetype i = 0; i < found.size() && i < kLocalHits; ++i) {
        const db::MessageTextHit& f = found.at(i);
        MessageHit h;
        h.conversationId = f.conversationId;
        h.contactName = f.contactName;
        h.phone = f.phone.isEmpty() ? f.conversationId : f.phone;
        // who() puts the "+" back, so it must not be stored here: "+336" becomes "336".
        if (h.phone.startsWith(QLatin1Char('+')))
            h.phone.remove(0, 1);
        h.city = f.city;
        h.assignedToName = f.assignedToName;
        h.direction = f.direction;
        h.agentName = f.agentName;
        h.text = f.text;
        h.at = QDateTime::fromMSecsSinceEpoch(f.timestamp).toLocalTime();
        h.messageId = f.id;
        out.result.hits << h;
        conversations.insert(f.conversationId);
        if (!f.assignedTo.isEmpty())
            out.assignees.insert(f.conversationId, f.assignedTo);
    }
    out.result.conversations = int(conversations.size());
    out.result.scanned = int(co_await database->messageDao().countSince(tenantId, since));
    co_return out;
}

QCoro::Task<QHash<QString, QString>> MessageSearchRepository::assignees(QString tenantId, QStringList ids)
{
    QHash<QString, QString> out;
    if (!cloud::hasCloudApp() || tenantId.isEmpty())
        co_return out;
    auto store = cloud::cloudServices().documents;
    // The reads run one after another, with the try inside the loop so that one unreadable
    // conversation does not lose the others. In the result it looks the same as an unassigned one:
    // both have no entry.
    for (const QString& id : ids) {
        try {
            const auto ref = store->doc(cloudpath::conversation(tenantId, id));
            const cloud::DocumentSnapshot snap = co_await services::safeGetDoc(ref);
            const QString assignee = snap.data.value(QStringLiteral("assignedTo")).toString();
            if (!assignee.isEmpty())
                out.insert(id, assignee);
        } catch (...) {
            // Unknown assignee: the hit stays hidden from a sales agent.
        }
    }
    co_return out;
}

} // namespace zerya::data
