#pragma once

// The access rules of the embedded document database, as a server holds
// them: every read, query and write of a client is put to them on the
// backend's worker, with the signed-in account that makes it. The backend
// has none until a server installs them; the server's own work (functions,
// the command-line tool, provisioning) never meets them.

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::cloud {
struct QuerySpec;
}

namespace zerya::cloud::local {

class LocalBackend;

struct AccessRequest {
    enum class Kind {
        Get,   // one document: path
        List,  // a query or a count: path is the collection
        Write, // path, with the document before and after the write
    };
    Kind kind = Kind::Get;
    QString path;
    std::optional<QVariantMap> before;
    std::optional<QVariantMap> after;
    // List: the query asked, so that a rule may let through only the
    // queries that filter on the caller.
    const QuerySpec* query = nullptr;
    // Write: the server's time of the commit, what a server timestamp in
    // `after` became.
    QDateTime time;
};

class AccessRules {
public:
    virtual ~AccessRules() = default;
    // On the backend's worker. uid: the signed-in account, empty when none.
    virtual bool allows(LocalBackend& backend, const QString& uid, const AccessRequest& request) const = 0;
};

} // namespace zerya::cloud::local
