#pragma once

// Shared pieces of the services tests: a connectivity the test drives, a
// store that asks the server first as the remote database does while it
// believes it is online, and a network service installed for a scope.

#include "common/cloud/network_service.h"
#include "platform/network/connectivity.h"
#include "tests/fixtures/forwarding_store.h"
#include "tests/fixtures/log_capture.h"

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
class ServerFirstStore final : public ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;

    static cloud::Source route(cloud::Source s) { return s == cloud::Source::Default ? cloud::Source::Server : s; }

    QCoro::Task<cloud::DocumentSnapshot> getDocument(QString path, cloud::Source source) override
    {
        return ForwardingStore::getDocument(std::move(path), route(source));
    }
    QCoro::Task<cloud::QuerySnapshot> runQuery(cloud::QuerySpec query, cloud::Source source) override
    {
        return ForwardingStore::runQuery(std::move(query), route(source));
    }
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

} // namespace zerya::test
