#pragma once

// The workspace's branches, "tenants/{tenantId}/cities", and the two lists
// each user's profile keeps in step with them: the branches where the user
// is a client-relation officer ("relationCities") and those whose cash desk
// the user holds ("cashCities"). Built per use; holds no state besides the
// workspace and the store.

#include "base/stream.h"
#include "common/models/city.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

// How the profile lists fared after a branch was written or deleted.
struct MirrorReport {
    // The error's text, in French when the server could not be read (then
    // no profile was touched); empty when every profile was rewritten.
    QString failure;

    bool ok() const { return failure.isEmpty(); }
};

class CityRepository {
public:
    // Null documents: the process's cloud connection.
    explicit CityRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // Every branch ordered by name, the cache first when it holds any.
    // Fails when a branch document cannot be read.
    QCoro::Task<QList<models::City>> fetch() const;
    // The same list, live; a snapshot holding an unreadable branch gives an
    // error event and the stream goes on.
    Stream<QList<models::City>> watch() const;
    // Writes the branch (merge; a new one gets rr = 0), then rewrites the
    // profile lists of everyone it had or has as officer or cashier.
    // Fails only when the branch write fails; a failed rewrite of the
    // profiles comes back in the report.
    QCoro::Task<MirrorReport> save(models::City city, QStringList previousRelations,
                                   QStringList previousCashiers) const;
    // Deletes the branch, then rewrites the profile lists of the people it
    // had. Fails only when the deletion fails; as save for the profiles.
    QCoro::Task<MirrorReport> remove(QString cityId) const;

private:
    // Never fails: a failure is logged and reported.
    QCoro::Task<MirrorReport> refreshMirrors(QStringList uids) const;

    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
