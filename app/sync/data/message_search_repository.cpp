#include "sync/data/message_search_repository.h"

#include "base/values.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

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
    const QVariant at = map.value(QStringLiteral("at"));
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

QCoro::Task<QHash<QString, QString>> MessageSearchRepository::assignees(QString tenantId, QStringList ids)
{
    QHash<QString, QString> out;
    if (!cloud::hasCloudApp() || tenantId.isEmpty())
        co_return out;
    auto store = cloud::cloudServices().documents;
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
