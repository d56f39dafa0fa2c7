/*
 * Stores a workspace's branches and keeps a copy of their assignments on the user profiles: each
 * person's "relationCities" and "cashCities" list the names of the branches that designate them.
 * The branch is written or deleted first, then refreshMirrors rebuilds the lists of the people
 * concerned from the server's full set of branches. A failed branch write throws and leaves the
 * profiles alone, whereas a failed mirror comes back as text in the MirrorReport, the branch
 * change being already made. Because save and remove call refreshMirrors after awaiting, the
 * repository must outlive their tasks.
 */
#include "contacts/city_repository.h"

#include "base/errors.h"
#include "base/log.h"
#include "base/values.h"
#include "common/cloud/safe_reads.h"
#include "contacts/contacts_paths.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

#include <QHash>

#include <stdexcept>
#include <vector>

namespace zerya::data {

using models::City;

namespace {

// Collection paths of one tenant. Each method builds its own as a local, whose shared pointer
// keeps the store alive while the coroutine is suspended.
struct CityPaths {
    std::shared_ptr<cloud::DocumentStore> store;
    QString tenant;

    cloud::CollectionReference cities() const
    {
        return store->collection(cloudpath::cities(tenant));
    }
    cloud::CollectionReference users() const
    {
        return store->collection(cloudpath::tenantUsers(tenant));
    }
    cloud::Query byName() const { return cities().orderBy(QStringLiteral("name")); }
};

QList<City> citiesOf(const cloud::QuerySnapshot& snap)
{
    QList<City> out;
    out.reserve(snap.size());
    for (const auto& doc : snap.docs)
        out << City::fromMap(doc.id, doc.data);
    return out;
}

// Adds the uids not yet present, keeping first-seen order, so that a person named in several lists
// gets a single profile write.
void appendOnce(QStringList& set, const QStringList& uids)
{
    for (const QString& uid : uids) {
        if (!set.contains(uid))
            set << uid;
    }
}

// The uids a stored branch names in its uid lists; nothing when it cannot
// be read.
QStringList storedPeople(const cloud::DocumentSnapshot& snap)
{
    QStringList out;
    for (const QString& key : {QStringLiteral("relationUids"), QStringLiteral("cashierUids")}) {
        const QVariant v = snap.data.value(key);
        if (!v.isValid() || v.isNull())
            continue;
        // A value of another type makes the whole branch count as unreadable: uids already
        // gathered from the first key are dropped too.
        if (v.typeId() != QMetaType::QVariantList && v.typeId() != QMetaType::QStringList)
            return {};
        QStringList texts;
        for (const QVariant& item : v.toList())
            texts << (item.typeId() == QMetaType::QString ? item.toString() : values::asText(item));
        appendOnce(out, texts);
    }
    return out;
}

const QString kServerUnread = QStringLiteral(
    "le serveur n'a pas pu être lu, aucune liste n'a été réécrite. Enregistrez de nouveau les succursales de ces "
    "agents une fois la connexion revenue.");

// A task's failure as a value, so that every write is awaited.
struct Outcome {
    // Null when the task succeeded.
    std::exception_ptr error;
};

// Awaiting the result does not rethrow the task's failure, which lets refreshMirrors go through
// all its writes before reporting.
QCoro::Task<Outcome> outcomeOf(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        co_return Outcome{std::current_exception()};
    }
    co_return Outcome{};
}

} // namespace

CityRepository::CityRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

QCoro::Task<QList<City>> CityRepository::fetch() const
{
    const CityPaths p{m_documents, m_tenantId};
    const cloud::QuerySnapshot snap = co_await services::cacheDabord(p.byName());
    co_return citiesOf(snap);
}

Stream<QList<City>> CityRepository::watch() const
{
    const CityPaths p{m_documents, m_tenantId};
    return services::SafeQuerySnapshots::safeSnapshots(p.byName()).map(&citiesOf);
}

QCoro::Task<MirrorReport> CityRepository::save(City city, QStringList previousRelations, QStringList previousCashiers) const
{
    const CityPaths p{m_documents, m_tenantId};
    QVariantMap data = city.toMap();
    if (!city.id.isEmpty()) {
        co_await p.cities().doc(city.id).set(data, true);
    } else {
        // Given to a new branch only; the merge above adds no such field to the saved map.
        data.insert(QStringLiteral("rr"), qint64(0));
        const cloud::DocumentReference added = co_await p.cities().add(data);
        Q_UNUSED(added);
    }
    // People from before and after the edit are both needed: someone just removed must have the
    // branch taken off their profile. With relations going from a, b to b, c, the list becomes a,
    // b, c, and a's profile is rewritten without this branch.
    QStringList affected;
    appendOnce(affected, previousRelations);
    appendOnce(affected, city.relationUids());
    appendOnce(affected, previousCashiers);
    appendOnce(affected, city.cashierUids());
    co_return co_await refreshMirrors(affected);
}

QCoro::Task<MirrorReport> CityRepository::remove(QString cityId) const
{
    const CityPaths p{m_documents, m_tenantId};
    const cloud::DocumentReference ref = p.cities().doc(cityId);
    QStringList people;
    try {
        // Read before the deletion, since the document is the only source here for whom it
        // designated.
        const cloud::DocumentSnapshot snap = co_await services::safeGetDoc(ref);
        people = storedPeople(snap);
    } catch (...) {
        // An unreadable branch is still deleted; only its mirrors are lost.
        people.clear();
    }
    // Must come before the refresh, which would otherwise find the branch on the server and write
    // its name back.
    co_await ref.remove();
    co_return co_await refreshMirrors(people);
}

// Recomputes whole lists instead of adding or removing one name, so running it again repairs a
// profile that an earlier attempt missed.
QCoro::Task<MirrorReport> CityRepository::refreshMirrors(QStringList uids) const
{
    if (uids.isEmpty())
        co_return MirrorReport{};
    const CityPaths p{m_documents, m_tenantId};
    cloud::QuerySnapshot snap;
    try {
        // The server's list, never the cache: a stale cache would rewrite the
        // profiles from branches that have changed since.
        snap = co_await services::withDeadline(p.byName().get(cloud::Source::Server), services::kServerWaitMs);
    } catch (...) {
        zlog("", QStringLiteral("Miroir des désignations : succursales illisibles sur le serveur : ")
                     + errorText(std::current_exception()));
        // Stops before any profile is touched: without the branches, the lists would be written
        // empty.
        co_return MirrorReport{kServerUnread};
    }
    std::exception_ptr failure;
    try {
        const QList<City> all = citiesOf(snap);
        QHash<QString, QStringList> relationLists;
        QHash<QString, QStringList> cashLists;
        for (const City& city : all) {
            // A branch with a blank name has nothing to show on a profile and is left out of both
            // lists. The others are appended in the query's name order.
            const QString name = city.name.trimmed();
            if (name.isEmpty())
                continue;
            for (const QString& uid : city.relationUids())
                relationLists[uid] << name;
            for (const QString& uid : city.cashierUids())
                cashLists[uid] << name;
        }
        // Separate writes started together: some may land while others fail.
        std::vector<QCoro::Task<Outcome>> writes;
        for (const QString& uid : uids) {
            // A uid holding "/" would name another document.
            if (uid.trimmed().isEmpty() || uid.contains(QLatin1Char('/')))
                continue;
            // A uid absent from the hashes yields an empty list, and writing it is what clears the
            // profile of someone who no longer has a branch. The merge leaves the profile's other
            // fields as they are.
            QVariantMap data;
            data.insert(QStringLiteral("relationCities"), values::asVariantList(relationLists.value(uid)));
            data.insert(QStringLiteral("cashCities"), values::asVariantList(cashLists.value(uid)));
            writes.push_back(outcomeOf(p.users().doc(uid).set(data, true)));
        }
        for (auto& write : writes) {
            const Outcome done = co_await std::move(write);
            // Keeps the first failure in uid order and goes on awaiting the rest. If the second
            // and fourth of five writes fail, all five are awaited and the second's error is
            // reported.
            if (done.error && !failure)
                failure = done.error;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A default MirrorReport stands for success; otherwise it carries the error's text, also
    // logged.
    if (!failure)
        co_return MirrorReport{};
    const QString text = errorText(failure);
    zlog("", QStringLiteral("Miroir des désignations : ") + text);
    co_return MirrorReport{text};
}

} // namespace zerya::data
