#pragma once

// Figures kept beside one collection of every workspace
// ("tenants/{t}/<collection>/{id}"), moved by each commit that writes its
// documents, so that a function reads them instead of every document. At
// start the documents are read a slice at a time in the order of their
// paths, clients' requests served between the slices; a request that comes
// first reads the rest of its workspace. When another program changed the
// database, everything is read again.
//
// State: default-constructible, with
//   void move(const QString& path, const std::optional<QVariantMap>& now);
// which may throw on a document it cannot read: the workspace's figures are
// then dropped, and read again by its next request, which then fails as
// reading that document does. A state may instead split the move in two:
//   using Prepared = …;
//   static Prepared prepare(const QString& path, const std::optional<QVariantMap>& now);
//   void place(const QString& path, Prepared prepared);
// prepare reading the document alone (any thread, may throw), place moving
// the figures: a request that reads a workspace whole then prepares its
// documents side by side on several threads.

#include "base/side_by_side.h"
#include "base/subscription.h"
#include "platform/cloud/local/document_server.h"
#include "platform/cloud/local/local_backend.h"
#include "platform/cloud/local/value_codec.h"
#include "server/server_environment.h"
#include "server/store.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <concepts>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace zerya::server {

template<class State>
concept PreparedMoves = requires(State& state, const QString& path, const std::optional<QVariantMap>& now) {
    typename State::Prepared;
    { State::prepare(path, now) } -> std::same_as<typename State::Prepared>;
    state.place(path, std::declval<typename State::Prepared>());
};

// What a document is made into on the readers' threads: prepared, or only decoded.
template<class State>
struct ReadyOf {
    using type = QVariantMap;
};
template<PreparedMoves State>
struct ReadyOf<State> {
    using type = typename State::Prepared;
};

template<class State>
class KeptBook final : public Cancelable, public std::enable_shared_from_this<KeptBook<State>> {
public:
    // Started once per server; functions find it with find(env, name).
    static void start(ServerEnvironment& env, const QString& name, const QString& collection,
                      std::vector<Subscription>& out)
    {
        auto book = std::shared_ptr<KeptBook>(new KeptBook(env, collection));
        env.store()->follow(collection);
        env.keep(name, book);
        const std::weak_ptr<KeptBook> weak = book;
        book->m_writes = env.store()->onWritten([weak](const QList<cloud::local::WrittenDoc>& docs) {
            if (const auto b = weak.lock(); b && b->m_active)
                b->written(docs);
        });
        // An empty list: another program wrote, which documents is not known.
        out.push_back(env.store()->onCommit([weak](const QStringList& paths) {
            if (!paths.isEmpty())
                return;
            if (const auto b = weak.lock(); b && b->m_active)
                b->m_env->schedule(0, [weak](Store& backend) {
                    if (const auto locked = weak.lock(); locked && locked->m_active)
                        locked->restart(backend);
                });
        }));
        out.push_back(Subscription(book));
        env.whenReading([weak](Store& backend) {
            if (const auto b = weak.lock(); b && b->m_active)
                b->restart(backend);
        });
    }

    static std::shared_ptr<KeptBook> find(const ServerEnvironment& env, const QString& name)
    {
        std::shared_ptr<KeptBook> book = env.kept<KeptBook>(name);
        return book && book->m_active ? book : nullptr;
    }

    // The workspace's figures, its documents read whole. On the worker.
    const State& of(const QString& tenantId, Store& store)
    {
        Tenant& t = m_tenants[tenantId];
        try {
            const std::shared_ptr<cloud::local::LocalBackend> local = store.local();
            while (!t.complete) {
                if (local)
                    readSideBySide(t, tenantId, local->documents());
                else
                    read(t, tenantId, store, 8192);
            }
        } catch (...) {
            m_tenants.remove(tenantId);
            throw;
        }
        return t.state;
    }

    void cancel() override
    {
        if (!m_active.exchange(false))
            return;
        m_env->store()->runSync([this](Store&) {
            m_writes.cancel();
            m_tenants.clear();
        });
    }
    bool isActive() const override { return m_active; }

private:
    struct Tenant {
        State state;
        bool complete = false;
        QByteArray readUpTo; // the last document read, as the store orders paths
    };

    KeptBook(ServerEnvironment& env, QString collection) : m_env(&env), m_collection(std::move(collection)) {}

    QString collectionOf(const QString& tenantId) const
    {
        return QStringLiteral("tenants/") + tenantId + u'/' + m_collection;
    }

    void read(Tenant& t, const QString& tenantId, Store& store, int budget)
    {
        QString last;
        const int count = store.scan(collectionOf(tenantId), QString::fromUtf8(t.readUpTo), budget,
                                    [&t, &last](const cloud::local::StoredDoc& doc) {
                                        moveOne(t.state, doc.path, doc.data);
                                        last = doc.path;
                                    });
        if (count > 0)
            t.readUpTo = last.toUtf8();
        if (count < budget)
            t.complete = true;
    }

    static void moveOne(State& state, const QString& path, const std::optional<QVariantMap>& now)
    {
        if constexpr (PreparedMoves<State>)
            state.place(path, State::prepare(path, now));
        else
            state.move(path, now);
    }

    // A slice whose documents are decoded (and prepared) on several threads,
    // then moved in the order of their paths, as one reader would.
    void readSideBySide(Tenant& t, const QString& tenantId, cloud::local::DocumentServer& docs)
    {
        constexpr int kSlice = 8192;
        using Ready = typename ReadyOf<State>::type;
        struct Item {
            QString path;
            QByteArray encoded;
            std::optional<Ready> ready;
            std::exception_ptr failed;
        };
        std::vector<Item> items;
        items.reserve(kSlice);
        docs.scanEncoded(collectionOf(tenantId), QString::fromUtf8(t.readUpTo), kSlice,
                         [&items](const QString& path, const QByteArray& encoded) {
                             items.push_back(Item{path, encoded, std::nullopt, nullptr});
                         });
        const int runs = zerya::sideBySideRuns(qsizetype(items.size()), 256);
        zerya::sideBySide(qsizetype(items.size()), runs, [&items](int, qsizetype begin, qsizetype end) {
            for (qsizetype i = begin; i < end; ++i) {
                Item& item = items[size_t(i)];
                try {
                    QVariantMap data = cloud::local::decodeDocument(item.encoded);
                    if constexpr (PreparedMoves<State>)
                        item.ready.emplace(State::prepare(item.path, std::optional<QVariantMap>(std::move(data))));
                    else
                        item.ready.emplace(std::move(data));
                } catch (...) {
                    item.failed = std::current_exception();
                }
                item.encoded = QByteArray();
            }
        });
        for (Item& item : items) {
            if (item.failed)
                std::rethrow_exception(item.failed);
            if constexpr (PreparedMoves<State>)
                t.state.place(item.path, std::move(*item.ready));
            else
                t.state.move(item.path, std::optional<QVariantMap>(std::move(*item.ready)));
        }
        if (!items.empty())
            t.readUpTo = items.back().path.toUtf8();
        if (items.size() < size_t(kSlice))
            t.complete = true;
    }

    void restart(Store& backend)
    {
        m_tenants.clear();
        cloud::QuerySpec spec;
        spec.collectionPath = QStringLiteral("tenants");
        for (const cloud::local::StoredDoc& tenant : backend.query(spec))
            m_tenants.insert(tenant.id, Tenant{});
        if (!m_warming) {
            m_warming = true;
            warm(backend);
        }
    }

    // One slice of the first workspace still to read, then the worker is
    // given back until the next.
    void warm(Store& backend)
    {
        const auto it = std::find_if(m_tenants.begin(), m_tenants.end(), [](const Tenant& t) { return !t.complete; });
        m_warming = it != m_tenants.end();
        if (!m_warming)
            return;
        try {
            read(*it, it.key(), backend, std::max(1, m_env->options().countersSliceSize));
        } catch (...) {
            m_tenants.erase(it);
        }
        // The next slice after the requests waiting, and after the other books' slices.
        const std::weak_ptr<KeptBook> weak = this->weak_from_this();
        m_env->whenIdle([weak](Store& b) {
            if (const auto locked = weak.lock(); locked && locked->m_active)
                locked->warm(b);
        });
    }

    void written(const QList<cloud::local::WrittenDoc>& docs)
    {
        for (const cloud::local::WrittenDoc& doc : docs) {
            if (!doc.path.startsWith(u"tenants/"))
                continue;
            const QStringList parts = doc.path.split(u'/');
            if (parts.size() != 4 || parts.at(2) != m_collection)
                continue;
            const auto it = m_tenants.find(parts.at(1));
            if (it == m_tenants.end())
                continue; // read whole by its first request
            // Still to be read by the slices: they will find it as it is now.
            if (!it->complete && doc.path.toUtf8() > it->readUpTo)
                continue;
            try {
                moveOne(it->state, doc.path, doc.after);
            } catch (...) {
                m_tenants.erase(it);
            }
        }
    }

    ServerEnvironment* m_env;
    QString m_collection;
    QHash<QString, Tenant> m_tenants; // worker only
    std::atomic<bool> m_active{true};
    bool m_warming = false;
    Subscription m_writes;
};

} // namespace zerya::server
