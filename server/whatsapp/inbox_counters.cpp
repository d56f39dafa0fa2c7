// The inbox counters of each workspace, kept as conversations are written:
// tenants/{t}/counters/_all holds the workspace's totals, unread, handling
// statuses, stages and branches; tenants/{t}/counters/{uid} each user's
// "mine". A write moves the counts by the difference between the
// conversation before and after it. The documents are trusted at start when
// nothing was written since they were (the store's generation, marked with
// them); else, and when another program changed the database, the
// conversations are counted again a slice at a time, clients' requests
// served between the slices.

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

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>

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
    QHash<QString, qint64> shared;
    QHash<QString, qint64> mine;
    // Counted from the conversations: nothing to read from the documents.
    // Else the documents are read as the counts they hold are first moved.
    bool complete = false;
    bool sharedLoaded = false;
    QSet<QString> loadedUsers;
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

QString inboxCountersBase(const QString& tenant)
{
    return QStringLiteral("tenants/%1/counters/").arg(tenant);
}

// What the documents hold of the counts about to move.
void inboxCountersLoad(InboxCountersWorkspace& w, const QString& tenant, const InboxCountersCell& cell,
                       Store& docs)
{
    if (w.complete || !cell.counted)
        return;
    const QString base = inboxCountersBase(tenant);
    if (!w.sharedLoaded) {
        w.sharedLoaded = true;
        const QVariantMap doc = docs.get(base + kInboxCountersAll).value_or(QVariantMap());
        for (auto it = doc.cbegin(); it != doc.cend(); ++it) {
            if (const qint64 n = it.value().toLongLong())
                w.shared.insert(it.key(), n);
        }
    }
    if (!cell.assignee.isEmpty() && !w.loadedUsers.contains(cell.assignee)) {
        w.loadedUsers.insert(cell.assignee);
        const QVariantMap doc = docs.get(base + cell.assignee).value_or(QVariantMap());
        if (const qint64 n = doc.value(QStringLiteral("mine")).toLongLong())
            w.mine[cell.assignee] += n;
    }
}

// The workspaces being counted again, one after the other, each in the
// order of the conversations' paths.
struct InboxCountersRecount {
    QStringList tenants;
    QHash<QString, int> order;
    int current = 0;
    QString afterPath;      // the last conversation counted in the current one
    QByteArray afterBytes;  // the same, in the order the store pages them
    QHash<QString, InboxCountersWorkspace> fresh;

    // Where a write goes: into the count when it has already read that
    // conversation, nowhere when it is still to read it; null for the
    // workspaces it does not count.
    InboxCountersWorkspace* target(const QString& tenant, const QString& path, bool* later)
    {
        const auto it = order.constFind(tenant);
        if (it == order.cend())
            return nullptr;
        *later = *it > current || (*it == current && path.toUtf8() > afterBytes);
        return &fresh[tenant];
    }
};

struct InboxCounters final : Cancelable {
    ServerEnvironment* env = nullptr;
    QHash<QString, InboxCountersWorkspace> workspaces; // worker only
    std::optional<InboxCountersRecount> recount;
    bool started = false; // the documents trusted, or a count begun
    // The store's generation as of the last commit this process made: one
    // beyond it was another program's, which the counts have not seen.
    qint64 seenGeneration = 0;
    bool flushQueued = false;
    bool recountQueued = false;
    quint64 recountEpoch = 0; // a new count drops the slices of the one before
    std::atomic<bool> active{true};
    Subscription writes; // the documents of each commit, heard on the worker

    void cancel() override;
    bool isActive() const override { return active; }
};

const QString kInboxCountersReader = QStringLiteral("inboxCounters");

void inboxCountersFlush(InboxCounters& s, Store& backend)
{
    s.flushQueued = false;
    Store& docs = backend;
    QList<cloud::Write> writes;
    const auto write = [&](const QString& path, const QVariantMap& data) {
        // Counts that came back to what is stored write nothing.
        if (docs.get(path) != data)
            writes.append(cloud::Write{cloud::WriteKind::Set, path, data});
    };
    for (auto it = s.workspaces.begin(); it != s.workspaces.end(); ++it) {
        InboxCountersWorkspace& w = it.value();
        const QString base = inboxCountersBase(it.key());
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
    const std::shared_ptr<cloud::local::LocalBackend> local = backend.local();
    if (!local) {
        // A shared store keeps no generations: every server counts from the
        // documents, so all write the same counts.
        if (!writes.isEmpty())
            backend.commit(writes);
        return;
    }
    // Every count written: the documents are right as of this commit.
    cloud::local::DocumentServer& stored = local->documents();
    const bool exact = s.started && !s.recount && !s.recountQueued && stored.generation() == s.seenGeneration;
    if (!writes.isEmpty())
        stored.commitUnbounded(writes, exact ? kInboxCountersReader : QString());
    else if (exact)
        stored.setReaderMark(kInboxCountersReader, stored.generation());
}

void inboxCountersQueueFlush(const std::shared_ptr<InboxCounters>& s)
{
    if (s->flushQueued)
        return;
    s->flushQueued = true;
    // After the commit that called, and after those that follow it closely:
    // the counters are one commit of their own, not one per conversation write.
    const std::weak_ptr<InboxCounters> weak = s;
    s->env->schedule(s->env->options().countersDelayMs, [weak](Store& backend) {
        if (const auto locked = weak.lock(); locked && locked->active)
            inboxCountersFlush(*locked, backend);
    });
}

// The users counted before: those who have none now are written back to 0.
void inboxCountersFormerUsers(InboxCountersWorkspace& w, const QString& tenant, Store& docs)
{
    cloud::QuerySpec counters;
    counters.collectionPath = QStringLiteral("tenants/%1/counters").arg(tenant);
    for (const cloud::local::StoredDoc& doc : docs.query(counters)) {
        if (doc.id != kInboxCountersAll && doc.id != kInboxCountersPool && doc.data.contains(QStringLiteral("mine")))
            w.dirtyUsers.insert(doc.id);
    }
}

void inboxCountersScheduleSlice(const std::shared_ptr<InboxCounters>& s);

// One slice of the count: a number of conversations, then the worker is
// given back to whoever waits for it.
void inboxCountersSlice(InboxCounters& s, Store& backend, bool* more)
{
    Store& docs = backend;
    InboxCountersRecount& r = *s.recount;
    int budget = std::max(1, s.env->options().countersSliceSize);
    while (budget > 0 && r.current < r.tenants.size()) {
        const QString& tenant = r.tenants.at(r.current);
        InboxCountersWorkspace& w = r.fresh[tenant];
        QList<cloud::local::StoredDoc> page;
        docs.scan(QStringLiteral("tenants/%1/conversations").arg(tenant), r.afterPath, budget,
                  [&page](const cloud::local::StoredDoc& doc) { page.append(doc); });
        for (const cloud::local::StoredDoc& doc : page)
            w.add(inboxCountersCellOf(doc.data), 1);
        if (!page.isEmpty()) {
            r.afterPath = page.last().path;
            r.afterBytes = r.afterPath.toUtf8();
        }
        if (page.size() < budget) {
            inboxCountersFormerUsers(w, tenant, docs);
            w.sharedDirty = true;
            ++r.current;
            r.afterPath.clear();
            r.afterBytes.clear();
        }
        budget -= int(page.size());
    }
    *more = r.current < r.tenants.size();
    if (*more)
        return;
    for (auto it = r.fresh.begin(); it != r.fresh.end(); ++it)
        s.workspaces.insert(it.key(), std::move(it.value()));
    s.recount.reset();
    inboxCountersFlush(s, backend);
}

void inboxCountersScheduleSlice(const std::shared_ptr<InboxCounters>& s)
{
    const std::weak_ptr<InboxCounters> weak = s;
    s->env->whenIdle([weak, epoch = s->recountEpoch](Store& backend) {
        const auto locked = weak.lock();
        if (!locked || !locked->active || !locked->recount || locked->recountEpoch != epoch)
            return;
        bool more = false;
        inboxCountersSlice(*locked, backend, &more);
        if (more)
            inboxCountersScheduleSlice(locked);
    });
}

// Every workspace counted again from its conversations; the documents are
// written again where they differ once all are counted.
void inboxCountersRecount(const std::shared_ptr<InboxCounters>& s, Store& backend)
{
    s->recountQueued = false;
    s->started = true;
    if (const auto local = backend.local())
        s->seenGeneration = local->documents().generation();
    InboxCountersRecount r;
    cloud::QuerySpec tenants;
    tenants.collectionPath = QStringLiteral("tenants");
    for (const cloud::local::StoredDoc& tenant : backend.query(tenants)) {
        r.order.insert(tenant.id, int(r.tenants.size()));
        r.tenants.append(tenant.id);
        r.fresh[tenant.id].complete = true;
    }
    s->recount = std::move(r);
    ++s->recountEpoch;
    bool more = false;
    inboxCountersSlice(*s, backend, &more);
    if (more)
        inboxCountersScheduleSlice(s);
}

void inboxCountersQueueRecount(const std::shared_ptr<InboxCounters>& s)
{
    if (s->recountQueued)
        return;
    s->recountQueued = true;
    const std::weak_ptr<InboxCounters> weak = s;
    s->env->schedule(0, [weak](Store& backend) {
        if (const auto locked = weak.lock(); locked && locked->active)
            inboxCountersRecount(locked, backend);
    });
}

// At start: the documents as they are when nothing was written since they
// were, else a count.
void inboxCountersStart(const std::shared_ptr<InboxCounters>& s, Store& backend)
{
    if (const auto local = backend.local()) {
        cloud::local::DocumentServer& docs = local->documents();
        s->seenGeneration = docs.generation();
        if (docs.readerMark(kInboxCountersReader) == s->seenGeneration) {
            s->started = true;
            return;
        }
    }
    inboxCountersRecount(s, backend);
}

// "tenants/{t}/conversations/{id}" → t; anything else gives nothing.
std::optional<QString> inboxCountersTenantOf(const QString& path)
{
    if (!path.startsWith(u"tenants/"))
        return std::nullopt;
    const QStringList parts = path.split(u'/');
    if (parts.size() != 4 || parts.at(2) != u"conversations")
        return std::nullopt;
    return parts.at(1);
}

void inboxCountersWritten(const std::shared_ptr<InboxCounters>& s, const QList<cloud::local::WrittenDoc>& written)
{
    ++s->seenGeneration;
    // Before the start, its count or its trust covers every commit.
    if (!s->started)
        return;
    Store& docs = *s->env->store();
    bool changed = false;
    for (const cloud::local::WrittenDoc& doc : written) {
        const auto tenant = inboxCountersTenantOf(doc.path);
        if (!tenant)
            continue;
        const InboxCountersCell before = inboxCountersCellOf(doc.before);
        const InboxCountersCell after = inboxCountersCellOf(doc.after);
        if (before == after)
            continue;
        InboxCountersWorkspace* w = nullptr;
        if (s->recount) {
            bool later = false;
            w = s->recount->target(*tenant, doc.path, &later);
            if (later)
                continue;
        }
        if (!w) {
            w = &s->workspaces[*tenant];
            inboxCountersLoad(*w, *tenant, before, docs);
            inboxCountersLoad(*w, *tenant, after, docs);
            changed = true;
        }
        w->add(before, -1);
        w->add(after, 1);
    }
    if (changed)
        inboxCountersQueueFlush(s);
}

void InboxCounters::cancel()
{
    if (!active.exchange(false))
        return;
    // The counts of the last writes, and the mark that lets the next start trust them.
    env->store()->runSync([this](Store& backend) {
        writes.cancel();
        if (started)
            inboxCountersFlush(*this, backend);
    });
}

} // namespace

void startInboxCounters(ServerEnvironment& env, std::vector<Subscription>& out)
{
    env.store()->follow(QStringLiteral("conversations"));
    auto counters = std::make_shared<InboxCounters>();
    counters->env = &env;
    const std::weak_ptr<InboxCounters> weak = counters;
    // On the worker, right after each commit.
    counters->writes = env.store()->onWritten([weak](const QList<cloud::local::WrittenDoc>& docs) {
        if (const auto s = weak.lock(); s && s->active)
            inboxCountersWritten(s, docs);
    });
    // Another program changed the database: which conversations is not known.
    out.push_back(env.store()->onCommit([weak](const QStringList& paths) {
        if (const auto s = weak.lock(); s && s->active && s->started && paths.isEmpty())
            inboxCountersQueueRecount(s);
    }));
    out.push_back(Subscription(counters));
    env.schedule(0, [weak](Store& backend) {
        if (const auto locked = weak.lock(); locked && locked->active)
            inboxCountersStart(locked, backend);
    });
}

} // namespace zerya::server
