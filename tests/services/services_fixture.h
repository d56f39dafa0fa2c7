#pragma once

// Shared pieces of the services tests: a connectivity the test drives, a
// store that asks the server first as the remote database does while it
// believes it is online, and a network service installed for a scope.

#include "cloud/document_store.h"
#include "core/log.h"
#include "network/connectivity.h"
#include "services/network_service.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace zerya::test {

class FakeConnectivity final : public network::Connectivity {
public:
    explicit FakeConnectivity(QList<network::LinkKind> links = {network::LinkKind::Wifi}) : m_links(std::move(links)) {}

    QList<network::LinkKind> currentLinks() override
    {
        if (failing)
            throw std::runtime_error("pas de service de connectivité");
        return m_links;
    }
    Stream<QList<network::LinkKind>> changes() override { return m_changes.stream(); }

    void report(QList<network::LinkKind> links)
    {
        m_links = links;
        m_changes.add(std::move(links));
    }

    bool failing = false;

private:
    QList<network::LinkKind> m_links;
    StreamController<QList<network::LinkKind>> m_changes;
};

// Default reads go to the server (and wait for it) instead of falling back
// to the cache by themselves; everything else is the wrapped store's.
class ServerFirstStore final : public cloud::DocumentStore {
public:
    explicit ServerFirstStore(std::shared_ptr<cloud::DocumentStore> inner) : m_inner(std::move(inner)) {}

    static cloud::Source route(cloud::Source s) { return s == cloud::Source::Default ? cloud::Source::Server : s; }

    QCoro::Task<cloud::DocumentSnapshot> getDocument(QString path, cloud::Source source) override
    {
        return m_inner->getDocument(std::move(path), route(source));
    }
    QCoro::Task<cloud::QuerySnapshot> runQuery(cloud::QuerySpec query, cloud::Source source) override
    {
        return m_inner->runQuery(std::move(query), route(source));
    }
    QCoro::Task<qint64> runCount(cloud::QuerySpec query) override { return m_inner->runCount(std::move(query)); }
    QCoro::Task<void> commit(QList<cloud::Write> writes) override { return m_inner->commit(std::move(writes)); }
    Stream<cloud::DocumentSnapshot> watchDocument(QString path, bool meta) override
    {
        return m_inner->watchDocument(std::move(path), meta);
    }
    Stream<cloud::QuerySnapshot> watchQuery(cloud::QuerySpec query, bool meta) override
    {
        return m_inner->watchQuery(std::move(query), meta);
    }
    QCoro::Task<void> disableNetwork() override { return m_inner->disableNetwork(); }
    QCoro::Task<void> enableNetwork() override { return m_inner->enableNetwork(); }

private:
    std::shared_ptr<cloud::DocumentStore> m_inner;
};

// A network service made the process's for a scope.
class ScopedNetworkService {
public:
    explicit ScopedNetworkService(services::NetworkService& service)
    {
        services::NetworkService::setInstance(&service);
    }
    ~ScopedNetworkService() { services::NetworkService::setInstance(nullptr); }
    ScopedNetworkService(const ScopedNetworkService&) = delete;
    ScopedNetworkService& operator=(const ScopedNetworkService&) = delete;
};

// The log lines written during its life.
class LogCapture {
public:
    LogCapture()
    {
        logging::setSink([this](const QString& line) {
            QMutexLocker lock(&m_mutex);
            m_lines << line;
        });
    }
    ~LogCapture() { logging::setSink({}); }

    QStringList lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    QStringList linesWith(const QString& part) const { return lines().filter(part); }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_lines.clear();
    }

private:
    mutable QMutex m_mutex;
    QStringList m_lines;
};

} // namespace zerya::test
