/*
 * Serves one tenant's handoffs as two live lists, two cloud calls and a set of report figures. The
 * waiting list joins two collections: each conversation snapshot passes through AiHandoffPipe,
 * which reads the pending handoffs, matches them by conversation id and posts the list to the
 * stream core. The resolved list is a plain mapping of one query. The report makes its reads one
 * after the other and turns their failures into flags on the figures.
 */
#include "agent/data/ai_handoff_repository.h"

#include "base/errors.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

#include <QHash>

#include <deque>

namespace zerya::data {

namespace {

using models::AiHandoff;
using HandoffList = QList<AiHandoff>;

// Maps the conversation snapshots one at a time, in order: a slow read of
// the handoffs delays the next list but never reorders them.
struct AiHandoffPipe : std::enable_shared_from_this<AiHandoffPipe> {
    // Weak, because the core's onListen and onCancel closures own this pipe: a strong pointer here
    // would make a cycle that keeps both alive.
    std::weak_ptr<zerya::detail::StreamCore> core;
    cloud::Query pendingHandoffs;
    std::deque<cloud::QuerySnapshot> queue;
    // Keeps a second drain from starting during a read; its list could otherwise be posted ahead
    // of the first one's.
    bool running = false;
    Subscription upstream;

    void push(const cloud::QuerySnapshot& snap)
    {
        queue.push_back(snap);
        // The drain runs at once up to its first wait, so running is already true when push
        // returns. The shared pointer it receives keeps the pipe alive across the waits.
        if (!running)
            drain(shared_from_this());
    }

    static QCoro::Task<void> drain(std::shared_ptr<AiHandoffPipe> self)
    {
        self->running = true;
        while (!self->queue.empty()) {
            // Taken out of the queue before the wait, because meanwhile push may append to the
            // queue and onCancel may clear it.
            const cloud::QuerySnapshot convs = std::move(self->queue.front());
            self->queue.pop_front();
            QHash<QString, AiHandoff> byConversation;
            try {
                const cloud::QuerySnapshot docs = co_await services::safeGet(self->pendingHandoffs);
                for (const cloud::DocumentSnapshot& doc : docs.docs) {
                    // A handoff without a text conversation id cannot be matched and is passed
                    // over. When two name the same conversation, the later one in the result
                    // replaces the earlier.
                    const QVariant id = doc.data.value(QStringLiteral("conversationId"));
                    if (id.typeId() == QMetaType::QString && !id.toString().isEmpty())
                        byConversation.insert(id.toString(), AiHandoff::fromHandoffDoc(doc));
                }
            } catch (...) {
                // Lines without the agent's details rather than no list.
                byConversation.clear();
            }
            // Locked only after the wait, since the stream may have gone meanwhile; the loop then
            // ends, with nobody left to receive a list.
            auto core = self->core.lock();
            if (!core)
                break;
            HandoffList list;
            list.reserve(convs.docs.size());
            // The conversations decide the lines and their order; a handoff whose conversation is
            // not in this snapshot gives no line.
            for (const cloud::DocumentSnapshot& conv : convs.docs) {
                const auto it = byConversation.constFind(conv.id);
                list.append(AiHandoff::fromConversation(
                    conv, it == byConversation.cend() ? std::nullopt : std::optional<AiHandoff>(*it)));
            }
            core->post(zerya::detail::dataVisit<HandoffList>(std::move(list)));
        }
        self->running = false;
    }
};

HandoffList aiHandoffResolvedOf(const cloud::QuerySnapshot& snap)
{
    HandoffList list;
    list.reserve(snap.docs.size());
    for (const cloud::DocumentSnapshot& doc : snap.docs)
        list.append(AiHandoff::fromHandoffDoc(doc));
    return list;
}

// Built outside the coroutines: GCC 12 cannot hold a braced list in one.
QVariantMap aiHandoffStatusArgs(const QString& status, const QString& byName, const QString& conversationId,
                                const QString& id)
{
    QVariantMap args;
    args.insert(QStringLiteral("status"), status);
    args.insert(QStringLiteral("conversationId"), conversationId);
    if (!id.isEmpty())
        args.insert(QStringLiteral("id"), id);
    if (!byName.isEmpty())
        args.insert(QStringLiteral("byName"), byName);
    return args;
}

QVariantMap aiHandoffSendArgs(bool send)
{
    QVariantMap args;
    args.insert(QStringLiteral("send"), send);
    return args;
}

// A time stamp, a date-time value or an ISO-8601 text.
std::optional<QDateTime> aiHandoffResolvedAt(const QVariant& v)
{
    // An invalid date-time, an unreadable text or a value of another type gives no time, and the
    // report then leaves that handoff uncounted.
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime d = v.toDateTime();
        return d.isValid() ? std::optional(d) : std::nullopt;
    }
    if (v.typeId() == QMetaType::QString) {
        const QDateTime d = QDateTime::fromString(v.toString().trimmed(), Qt::ISODateWithMs);
        return d.isValid() ? std::optional(d) : std::nullopt;
    }
    return std::nullopt;
}

bool aiHandoffInVilles(const cloud::DocumentSnapshot& doc, const QStringList& villes)
{
    // Trimmed, then compared exactly: " Lyon " matches a list holding "Lyon", while "lyon" does
    // not. A city that is missing or not a text becomes an empty name.
    const QVariant city = doc.data.value(QStringLiteral("city"));
    const QString name = city.typeId() == QMetaType::QString ? city.toString().trimmed() : QString();
    return villes.contains(name);
}

// A report's read: the server's answer; when the server fails, the device's
// cache (empty when that fails too), marked as a failure.
struct AiHandoffRead {
    cloud::QuerySnapshot snap;
    bool failed = false;
};

QCoro::Task<AiHandoffRead> aiHandoffReport(cloud::Query query)
{
    AiHandoffRead read;
    try {
        // If this throws, the cache is tried next. The failure flag stays set even when the cache
        // answers, so a figure can carry both a count and a failure.
        read.snap = co_await services::withDeadline(query.get(cloud::Source::Server), services::kServerWaitMs);
        co_return read;
    } catch (...) {
        read.failed = true;
    }
    // Placed after the handler above, because C++ does not allow co_await inside a catch block.
    try {
        read.snap = co_await query.get(cloud::Source::Cache);
    } catch (...) {
        read.snap = {};
    }
    co_return read;
}

// The conversations matching one equality: counted by the store over all
// branches, read (up to the cap) and filtered by branch otherwise.
QCoro::Task<models::ChiffreRapport> aiHandoffCount(cloud::Query query, QStringList villes)
{
    models::ChiffreRapport figure;
    // Without a branch filter only the number of documents matters, so they are not read and
    // kMaxRapport does not apply.
    if (villes.isEmpty()) {
        try {
            figure.valeur = int(co_await services::safeCount(query));
        } catch (...) {
            figure.echec = true;
        }
        co_return figure;
    }
    const AiHandoffRead read = co_await aiHandoffReport(query.limit(AiHandoffRepository::kMaxRapport));
    figure.echec = read.failed;
    // Measured before the branch filter: 500 documents read with 12 in the wanted branches give
    // plafonne true and 12 counted. Exactly 500 matches are flagged too, as the limit hides
    // whether more exist.
    figure.plafonne = read.snap.size() >= AiHandoffRepository::kMaxRapport;
    for (const cloud::DocumentSnapshot& doc : read.snap.docs) {
        if (aiHandoffInVilles(doc, villes))
            ++figure.valeur;
    }
    co_return figure;
}

} // namespace

AiHandoffRepository::AiHandoffRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                                         CallableClient client)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
    , m_client(std::move(client))
{
}

cloud::CollectionReference AiHandoffRepository::conversations() const
{
    // The watch methods let this pass straight to their caller, before a stream exists;
    // chiffresRapport catches it.
    if (m_tenantId.isEmpty() || m_tenantId.contains(QLatin1Char('/')))
        throw UserFacingError(QStringLiteral("Aucune entreprise."));
    return m_documents->collection(cloudpath::conversations(m_tenantId));
}

cloud::CollectionReference AiHandoffRepository::handoffs() const
{
    if (m_tenantId.isEmpty() || m_tenantId.contains(QLatin1Char('/')))
        throw UserFacingError(QStringLiteral("Aucune entreprise."));
    return m_documents->collection(cloudpath::tenant(m_tenantId) + QStringLiteral("/aiHandoffs"));
}

Stream<HandoffList> AiHandoffRepository::watchEnAttente(std::optional<QDateTime> start,
                                                        std::optional<QDateTime> end) const
{
    cloud::Query query = conversations().where(QStringLiteral("status"), cloud::FilterOp::Equal,
                                               QStringLiteral("pending"));
    // A missing bound leaves that side of the period open. As the end is excluded, two adjoining
    // periods share no conversation.
    if (start)
        query = query.where(QStringLiteral("lastMessageTime"), cloud::FilterOp::GreaterOrEqual, start->toUTC());
    if (end)
        query = query.where(QStringLiteral("lastMessageTime"), cloud::FilterOp::Less, end->toUTC());
    query = query.orderBy(QStringLiteral("lastMessageTime"), true).limit(kMaxEnAttente);
    // Carries no period: the bounds concern the last message, and a handoff may be older than its
    // conversation's latest activity.
    const cloud::Query pendingHandoffs =
        handoffs()
            .where(QStringLiteral("status"), cloud::FilterOp::Equal, QStringLiteral("pending"))
            .limit(kMaxEnAttente);

    auto core = std::make_shared<zerya::detail::StreamCore>();
    auto pipe = std::make_shared<AiHandoffPipe>();
    pipe->core = core;
    pipe->pendingHandoffs = pendingHandoffs;
    std::weak_ptr<zerya::detail::StreamCore> weakCore = core;
    // The core's closures own the pipe, and the pipe owns the subscription. The callbacks given to
    // listen therefore hold the pipe and the core weakly, so that they cannot close a cycle.
    core->onListen = [pipe, query, weakCore] {
        std::weak_ptr<AiHandoffPipe> weakPipe = pipe;
        pipe->upstream = services::SafeQuerySnapshots::safeSnapshots(query).listen(
            [weakPipe](const cloud::QuerySnapshot& snap) {
                if (auto p = weakPipe.lock())
                    p->push(snap);
            },
            [weakCore](std::exception_ptr error) {
                if (auto c = weakCore.lock())
                    c->postError(std::move(error));
            });
    };
    // Stops further snapshots and drops the waiting ones; a drain already under way then finds the
    // queue empty and ends.
    core->onCancel = [pipe] {
        pipe->upstream.cancel();
        pipe->queue.clear();
    };
    return Stream<HandoffList>(core);
}

Stream<HandoffList> AiHandoffRepository::watchResolus(std::optional<QDateTime> start,
                                                      std::optional<QDateTime> end) const
{
    cloud::Query query = handoffs().where(QStringLiteral("status"), cloud::FilterOp::Equal,
                                          QStringLiteral("resolved"));
    if (start)
        query = query.where(QStringLiteral("createdAt"), cloud::FilterOp::GreaterOrEqual, start->toUTC());
    if (end)
        query = query.where(QStringLiteral("createdAt"), cloud::FilterOp::Less, end->toUTC());
    query = query.orderBy(QStringLiteral("createdAt"), true).limit(kMaxResolus);
    return services::SafeQuerySnapshots::safeSnapshots(query).map(&aiHandoffResolvedOf);
}

QCoro::Task<void> AiHandoffRepository::setStatus(QString status, QString byName, QString conversationId,
                                                 QString id) const
{
    const QVariantMap args = aiHandoffStatusArgs(status, byName, conversationId, id);
    co_await m_client.call(QStringLiteral("setHandoffStatus"), args);
}

QCoro::Task<QVariantMap> AiHandoffRepository::apercuResume(bool send) const
{
    const QVariantMap args = aiHandoffSendArgs(send);
    co_return co_await m_client.call(QStringLiteral("previewHandoffDigest"), args);
}

QCoro::Task<models::ChiffresRapport> AiHandoffRepository::chiffresRapport(QDateTime end, QDateTime start,
                                                                          QString uid, QStringList villes) const
{
    models::ChiffresRapport figures;
    // Optional, so that both references can be built inside the try and used after it. A refused
    // tenant id marks the three figures as failed, and no read is made.
    std::optional<cloud::CollectionReference> convs;
    std::optional<cloud::CollectionReference> docs;
    try {
        convs = conversations();
        docs = handoffs();
    } catch (...) {
        figures.enAttente.echec = figures.iaMuette.echec = figures.resolusParMoi.echec = true;
        co_return figures;
    }

    // Describes the present state, like iaMuette below: villes narrows it, but neither the period
    // nor uid does.
    figures.enAttente = co_await aiHandoffCount(
        convs->where(QStringLiteral("status"), cloud::FilterOp::Equal, QStringLiteral("pending")), villes);

    // The store filters by user alone and the period is tested below, after the limit. plafonne
    // can thus be true although few of the documents read fall in the period. villes does not
    // apply to this figure.
    const cloud::Query mine =
        docs->where(QStringLiteral("resolvedByUid"), cloud::FilterOp::Equal, uid).limit(kMaxRapport);
    const AiHandoffRead read = co_await aiHandoffReport(mine);
    figures.resolusParMoi.echec = read.failed;
    figures.resolusParMoi.plafonne = read.snap.size() >= kMaxRapport;
    for (const cloud::DocumentSnapshot& doc : read.snap.docs) {
        const auto at = aiHandoffResolvedAt(doc.data.value(QStringLiteral("resolvedAt")));
        // From 08:00 to 18:00, a handoff resolved at 08:00 counts and one at 18:00 does not. The
        // parameters take end before start; with the two swapped, no time passes both tests.
        if (at && *at >= start && *at < end)
            ++figures.resolusParMoi.valeur;
    }

    figures.iaMuette = co_await aiHandoffCount(
        convs->where(QStringLiteral("aiMuted"), cloud::FilterOp::Equal, true), villes);
    co_return figures;
}

} // namespace zerya::data
