// The inbox counters of each workspace, kept as conversations are written:
// tenants/{t}/counters/_all holds the workspace's totals, unread, handling
// statuses, stages and branches; tenants/{t}/counters/{uid} each user's
// "mine". What each conversation adds is remembered, so that a write moves
// the counts by its difference alone; the whole collection is read once at
// start and when another program changed the database.

#include "base/errors.h"
#include "base/log.h"
#include "base/subscription.h"
#include "common/models/chip_counts.h"
#include "common/models/record_reading.h"
#include "platform/cloud/local/document_server.h"
#include "platform/cloud/local/local_backend.h"
#include "server/functions.h"
#include "server/server_environment.h"

#include <QHash>
#include <QSet>

#include <atomic>
#include <memory>

namespace zerya::server {

namespace {

const QString kInboxCountersAll = QStringLiteral("_all");
const QString kInboxCountersPool = QStringLiteral("_pool");

// What one conversation adds to its workspace's counters.
struct InboxCountersCell {
    bool counted = false; // blocked or unreadable conversations count nowhere
    bool unread = false;
    QString status;
    QString stageKey;
    QString cityKey;
    QString assignee;

    bool operator==(const InboxCountersCell&) const = default;
};

// As the inbox reads a conversation: blocked ones are not listed, unread is
// a count or a mark, a missing status is "open".
InboxCountersCell inboxCountersCellOf(const std::optional<QVariantMap>& data)
{
    InboxCountersCell cell;
    if (!data)
        return cell;
    namespace r = models::reading;
    try {
        if (r::isTrue(data->value(QStringLiteral("blocked"))))
            return cell;
        cell.unread = r::isTrue(data->value(QStringLiteral("hasUnread"))) ||
                      r::integer(*data, QStringLiteral("unreadCount")).value_or(0) > 0;
        cell.status = r::text(*data, QStringLiteral("status")).value_or(QStringLiteral("open"));
        const QString stage = r::text(*data, QStringLiteral("stage")).value_or(QString());
        const QString city = r::text(*data, QStringLiteral("city")).value_or(QString());
        cell.stageKey = stage.isEmpty() ? QString() : models::counterKey(stage);
        cell.cityKey = city.isEmpty() ? QString() : models::counterKey(city);
        cell.assignee = r::text(*data, QStringLiteral("assignedTo")).value_or(QString());
        // An identifier that cannot name a document, or names a shared one, has no personal counters.
        if (cell.assignee.contains(u'/') || cell.assignee == kInboxCountersAll || cell.assignee == kInboxCountersPool)
            cell.assignee.clear();
    } catch (const models::FormatError&) {
        return {}; // the application cannot read it either
    }
    cell.counted = true;
    return cell;
}

struct InboxCountersWorkspace {
    QHash<QString, InboxCountersCell> cells; // by conversation id, counted ones only
    QHash<QString, qint64> shared;
    QHash<QString, qint64> mine;
    bool sharedDirty = false;
    QSet<QString> dirtyUsers;

    void bump(const QString& key, qint64 by)
    {
        if (key.isEmpty())
            return;
        qint64& n = shared[key];
        n += by;
        if (n == 0)
            shared.remove(key);
    }

    void add(const InboxCountersCell& c, qint64 by)
    {
        if (!c.counted)
            return;
        bump(QStringLiteral("total"), by);
        if (c.unread)
            bump(QStringLiteral("unread"), by);
        if (c.status == u"pending" || c.status == u"resolved")
            bump(c.status, by);
        if (!c.stageKey.isEmpty())
            bump(QStringLiteral("stage_") + c.stageKey, by);
        if (!c.cityKey.isEmpty()) {
            bump(QStringLiteral("city_") + c.cityKey, by);
            if (c.unread)
                bump(QStringLiteral("cityUnread_") + c.cityKey, by);
        }
        sharedDirty = true;
        if (!c.assignee.isEmpty()) {
            mine[c.assignee] += by;
            dirtyUsers.insert(c.assignee);
        }
    }

    void apply(const QString& conversationId, const InboxCountersCell& now)
    {
        const auto it = cells.constFind(conversationId);
        const InboxCountersCell before = it == cells.cend() ? InboxCountersCell() : *it;
        if (before == now)
            return;
        add(before, -1);
        add(now, 1);
        if (now.counted)
            cells.insert(conversationId, now);
        else
            cells.remove(conversationId);
    }

    QVariantMap sharedDocument() const
    {
        // The four totals are always there; stages and branches only while they count.
        QVariantMap doc;
        for (const char* key : {"total", "unread", "pending", "resolved"})
            doc.insert(QString::fromLatin1(key), qint64(0));
        for (auto it = shared.cbegin(); it != shared.cend(); ++it)
            doc.insert(it.key(), it.value());
        return doc;
    }
};

struct InboxCounters final : Cancelable {
    ServerEnvironment* env = nullptr;
    QHash<QString, InboxCountersWorkspace> workspaces; // worker only
    bool ready = false;                                // the first count is done
    bool flushQueued = false;
    bool recountQueued = false;
    std::atomic<bool> active{true};

    void cancel() override { active = false; }
    bool isActive() const override { return active; }
};

void inboxCountersFlush(InboxCounters& s, cloud::local::LocalBackend& backend)
{
    s.flushQueued = false;
    cloud::local::DocumentServer& docs = backend.documents();
    QList<cloud::Write> writes;
    const auto write = [&](const QString& path, const QVariantMap& data) {
        // Counts that came back to what is stored write nothing.
        if (docs.get(path) != data)
            writes.append(cloud::Write{cloud::WriteKind::Set, path, data});
    };
    for (auto it = s.workspaces.begin(); it != s.workspaces.end(); ++it) {
        InboxCountersWorkspace& w = it.value();
        const QString base = QStringLiteral("tenants/%1/counters/").arg(it.key());
        if (w.sharedDirty)
            write(base + kInboxCountersAll, w.sharedDocument());
        for (const QString& uid : std::as_const(w.dirtyUsers)) {
            const qint64 n = w.mine.value(uid);
            if (n == 0)
                w.mine.remove(uid);
            write(base + uid, {{QStringLiteral("mine"), n}});
        }
        w.sharedDirty = false;
        w.dirtyUsers.clear();
    }
    if (!writes.isEmpty())
        docs.commitUnbounded(writes);
}

void inboxCountersQueueFlush(const std::shared_ptr<InboxCounters>& s)
{
    if (s->flushQueued)
        return;
    s->flushQueued = true;
    // After the commit that called, and after those that follow it closely:
    // the counters are one commit of their own, not one per conversation write.
    const std::weak_ptr<InboxCounters> weak = s;
    s->env->schedule(s->env->options().countersDelayMs, [weak](cloud::local::LocalBackend& backend) {
        if (const auto locked = weak.lock(); locked && locked->active)
            inboxCountersFlush(*locked, backend);
    });
}

// Every workspace counted from its conversations, the documents written again where they differ.
void inboxCountersRecount(InboxCounters& s, cloud::local::LocalBackend& backend)
{
    s.recountQueued = false;
    cloud::local::DocumentServer& docs = backend.documents();
    QHash<QString, InboxCountersWorkspace> fresh;
    cloud::QuerySpec tenants;
    tenants.collectionPath = QStringLiteral("tenants");
    for (const cloud::local::StoredDoc& tenant : docs.query(tenants)) {
        InboxCountersWorkspace& w = fresh[tenant.id];
        cloud::QuerySpec conversations;
        conversations.collectionPath = tenant.path + QStringLiteral("/conversations");
        for (const cloud::local::StoredDoc& doc : docs.query(conversations))
            w.apply(doc.id, inboxCountersCellOf(doc.data));
        w.sharedDirty = true;
        // Users counted before who have none now are written back to 0.
        cloud::QuerySpec counters;
        counters.collectionPath = tenant.path + QStringLiteral("/counters");
        for (const cloud::local::StoredDoc& doc : docs.query(counters)) {
            if (doc.id != kInboxCountersAll && doc.id != kInboxCountersPool && doc.data.contains(QStringLiteral("mine")))
                w.dirtyUsers.insert(doc.id);
        }
    }
    s.workspaces = std::move(fresh);
    s.ready = true;
    inboxCountersFlush(s, backend);
}

void inboxCountersQueueRecount(const std::shared_ptr<InboxCounters>& s)
{
    if (s->recountQueued)
        return;
    s->recountQueued = true;
    const std::weak_ptr<InboxCounters> weak = s;
    s->env->schedule(0, [weak](cloud::local::LocalBackend& backend) {
        if (const auto locked = weak.lock(); locked && locked->active)
            inboxCountersRecount(*locked, backend);
    });
}

// "tenants/{t}/conversations/{id}" → (t, id); anything else gives nothing.
std::optional<std::pair<QString, QString>> inboxCountersConversationOf(const QString& path)
{
    if (!path.startsWith(u"tenants/"))
        return std::nullopt;
    const QStringList parts = path.split(u'/');
    if (parts.size() != 4 || parts.at(2) != u"conversations")
        return std::nullopt;
    return std::pair{parts.at(1), parts.at(3)};
}

} // namespace

void startInboxCounters(ServerEnvironment& env, std::vector<Subscription>& out)
{
    auto counters = std::make_shared<InboxCounters>();
    counters->env = &env;
    const std::weak_ptr<InboxCounters> weak = counters;
    // On the worker, right after each commit; the commit before the first
    // count is read by that count.
    out.push_back(env.backend()->onCommit([weak](const QStringList& paths) {
        const auto s = weak.lock();
        if (!s || !s->active)
            return;
        if (paths.isEmpty()) {
            inboxCountersQueueRecount(s);
            return;
        }
        if (!s->ready)
            return;
        cloud::local::DocumentServer& docs = s->env->backend()->documents();
        bool changed = false;
        for (const QString& path : paths) {
            const auto conversation = inboxCountersConversationOf(path);
            if (!conversation)
                continue;
            InboxCountersWorkspace& w = s->workspaces[conversation->first];
            w.apply(conversation->second, inboxCountersCellOf(docs.get(path)));
            changed = changed || w.sharedDirty || !w.dirtyUsers.isEmpty();
        }
        if (changed)
            inboxCountersQueueFlush(s);
    }));
    out.push_back(Subscription(counters));
    inboxCountersQueueRecount(counters);
}

} // namespace zerya::server
