/*
 * Reduces the branch list to a user identifier and two sets of folded names, then answers
 * visibility questions from those alone. watch hands each snapshot to from, which builds a fresh
 * scope. Names in both sets and the record's branch all go through key, so lookups match.
 */
#include "contacts/city_scope.h"

#include "common/cloud/safe_reads.h"
#include "contacts/contacts_paths.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

namespace zerya::data {

using models::City;

QString CityScope::key(const QString& branchName)
{
    return branchName.trimmed().toCaseFolded();
}

CityScope CityScope::from(const QList<City>& cities, const QString& uid)
{
    CityScope scope;
    if (uid.isEmpty())
        return scope;
    scope.m_uid = uid;
    for (const City& city : cities) {
        const QString name = key(city.name);
        // An unstaffed branch enters neither set, so m_ownCities is always a subset of
        // m_staffedCities.
        if (name.isEmpty() || city.agents.isEmpty())
            continue;
        scope.m_staffedCities.insert(name);
        if (city.agentUids().contains(uid))
            scope.m_ownCities.insert(name);
    }
    return scope;
}

Stream<CityScope> CityScope::watch(const QString& tenantId, const QString& uid,
                                   std::shared_ptr<cloud::DocumentStore> documents)
{
    if (uid.isEmpty()) {
        auto core = std::make_shared<detail::StreamCore>();
        std::weak_ptr<detail::StreamCore> weak = core;
        // Held weakly: a strong pointer to the core inside its own callback would keep it alive
        // forever.
        core->onListen = [weak] {
            if (auto c = weak.lock()) {
                c->post(detail::dataVisit<CityScope>(CityScope()));
                c->close();
            }
        };
        return Stream<CityScope>(core);
    }
    if (!documents)
        documents = cloud::cloudServices().documents;
    const cloud::Query all = documents->collection(cloudpath::cities(tenantId));
    return services::SafeQuerySnapshots::safeSnapshots(all).map([uid](const cloud::QuerySnapshot& snap) {
        QList<City> cities;
        cities.reserve(snap.size());
        for (const auto& doc : snap.docs)
            cities << City::fromMap(doc.id, doc.data);
        return from(cities, uid);
    });
}

bool CityScope::allows(const QString& recordBranch, const QString& ownerUid) const
{
    if (!isWalled())
        return true;
    const QString branch = key(recordBranch);
    if (branch.isEmpty() || m_ownCities.contains(branch))
        return true;
    // With own {lomé} and staffed {lomé, kara}, a Sokodé record passes here, while a Kara record
    // passes only if the user owns it.
    if (!m_staffedCities.isEmpty() && !m_staffedCities.contains(branch))
        return true;
    return !ownerUid.isEmpty() && ownerUid == m_uid;
}

} // namespace zerya::data
