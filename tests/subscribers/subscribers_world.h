#pragma once

// What the subscribers' suites share: the signed-in agent and a store over
// the cloud fixture that refuses or holds its calls when told.

#include "base/errors.h"
#include "common/models/app_user.h"
#include "tests/fixtures/forwarding_store.h"

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace zerya::test {

inline models::AppUser abonnesUser(bool droit)
{
    models::AppUser u;
    u.uid = QStringLiteral("u1");
    u.displayName = QStringLiteral("Agent Une");
    u.tenantId = QStringLiteral("t1");
    u.canSubscription = droit;
    return u;
}

// Refuses the commits from the n-th on (counted from 1; 0 refuses none) and
// the one-shot queries when told; holds the commits or the document reads
// when told, as a slow server would.
class AbonnesStore final : public ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;
    int refuserDepuis = 0;
    int commits = 0;
    bool retenir = false;
    bool refuserRequetes = false;
    bool retenirLectures = false;
    int lectures = 0;

    QCoro::Task<void> commit(QList<cloud::Write> writes) override
    {
        ++commits;
        while (retenir)
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        if (refuserDepuis > 0 && commits >= refuserDepuis)
            throw UserFacingError(QStringLiteral("Quota dépassé."));
        co_await ForwardingStore::commit(std::move(writes));
    }
    QCoro::Task<cloud::DocumentSnapshot> getDocument(QString path, cloud::Source source) override
    {
        ++lectures;
        while (retenirLectures)
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        co_return co_await ForwardingStore::getDocument(std::move(path), source);
    }
    QCoro::Task<cloud::QuerySnapshot> runQuery(cloud::QuerySpec query, cloud::Source source) override
    {
        if (refuserRequetes)
            throw UserFacingError(QStringLiteral("Serveur injoignable."));
        co_return co_await ForwardingStore::runQuery(std::move(query), source);
    }
};

} // namespace zerya::test
