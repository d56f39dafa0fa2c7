#pragma once

// The web pages the AI agent may read (`tenants/{t}/webPages`, kept by the
// application): their text fetched from the page's public address, cached
// on the server side, and what was read written back on the page
// (`cachedChars`, `cachedAt`, `fetchError`).
//
// A page's address is checked again where it matters: each address its
// host resolves to, and each address a redirect leads to, must be public;
// the connection goes to the address that was checked.

#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace zerya::server {

class ServerTransaction;

struct WebFetchPolicy {
    // Whether an address may not be reached; empty: every internal address is refused.
    std::function<bool(const QHostAddress&)> refused;
};

struct FetchedPage {
    QString url;   // the address finally read, after the redirects
    QString text;  // the page's readable text
    QString error; // French; empty when the page was read
    QString requested; // the address asked for: a page whose address changed since keeps nothing of it
    bool ok() const { return error.isEmpty(); }
};

// Blocking; any thread but the backend's worker.
FetchedPage fetchPageText(const QString& url, const WebFetchPolicy& policy = {});

struct AgentWebPage {
    QString id;
    QString label;
    QString url;
    QString description;
    std::optional<QString> cachedText; // none when it must be fetched (never read, stale, or invalidated)
};

// On the worker: the workspace's enabled pages, with their text when the cache still holds it.
QList<AgentWebPage> agentWebPages(ServerTransaction& tx, const QString& tenantId);

// On the worker: the fetch's outcome kept in the cache and written back on the page.
void recordWebPageFetch(ServerTransaction& tx, const QString& tenantId, const QString& pageId,
                        const FetchedPage& fetched);

} // namespace zerya::server
