/*
 * Reads, watches, saves and deletes the worker records and job posts of a workspace, lists its
 * user accounts and finds the post held by a given user. Reads and deletions are awaited, so their
 * failures reach the caller. Saves are different: they build a batch, start it in the background
 * and return the identifier at once, so a refused write shows up only in the log. gens() and
 * postes() give the two collections and check the connection first.
 */
#include "hr/data/rh_repository.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/log.h"
#include "base/values.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "subscribers/data/abonnement_repository.h"

#include <algorithm>
#include <stdexcept>

namespace zerya::data {

namespace {

// Keeps the order of the snapshot, so lists come out sorted by the query's orderBy. It serves both
// the one-time read and the live stream, which therefore decode records the same way.
QList<models::Travailleur> rhTravailleursOf(const cloud::QuerySnapshot& snap)
{
    QList<models::Travailleur> out;
    out.reserve(snap.size());
    for (const cloud::DocumentSnapshot& doc : snap.docs)
        out.append(models::Travailleur::fromMap(doc.id, doc.data));
    return out;
}

QList<models::Poste> rhPostesOf(const cloud::QuerySnapshot& snap)
{
    QList<models::Poste> out;
    out.reserve(snap.size());
    for (const cloud::DocumentSnapshot& doc : snap.docs)
        out.append(models::Poste::fromMap(doc.id, doc.data));
    return out;
}

// Started, not awaited: the store applies the writes locally at once and
// sends them when it can; a later refusal only reaches the log.
QCoro::Task<void> rhEcrireSansAttendre(cloud::WriteBatch batch, QString quoi)
{
    // Nobody awaits this task, so an exception leaving it would reach no one; it is caught and
    // logged here. The batch and the label are taken by value because they must outlive the save
    // method that started the write.
    try {
        co_await batch.commit();
    } catch (...) {
        zlog("", QStringLiteral("RH : écriture refusée (") + quoi + QStringLiteral(") — ") +
                     errorText(std::current_exception()));
    }
}

} // namespace

// The fallback may itself be null when there is no connection. Construction still succeeds, and
// the methods that need the store throw later.
RhRepository::RhRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents, CallableClient client)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
    , m_client(std::move(client))
{
}

// ---- Workers, accounts and job posts ----

cloud::CollectionReference RhRepository::gens() const
{
    // Every use of the worker collection passes through this check, so callers may use m_documents
    // directly once gens() has returned.
    if (!m_documents)
        throw std::runtime_error("no cloud connection");
    return m_documents->collection(cloudpath::tenant(m_tenantId) + QStringLiteral("/rhTravailleurs"));
}

cloud::CollectionReference RhRepository::postes() const
{
    if (!m_documents)
        throw std::runtime_error("no cloud connection");
    return m_documents->collection(cloudpath::tenant(m_tenantId) + QStringLiteral("/rhPostes"));
}

// The missing-connection error from gens() surfaces through the task when it is awaited, unlike in
// watchTravailleurs(), which is no coroutine and throws straight at its caller.
QCoro::Task<QList<models::Travailleur>> RhRepository::fetchTravailleurs() const
{
    const cloud::Query query = gens().orderBy(QStringLiteral("nom"));
    const cloud::QuerySnapshot snap = co_await services::safeGet(query);
    co_return rhTravailleursOf(snap);
}

Stream<QList<models::Travailleur>> RhRepository::watchTravailleurs() const
{
    return services::SafeQuerySnapshots::safeSnapshots(gens().orderBy(QStringLiteral("nom"))).map(&rhTravailleursOf);
}

// The returned identifier is valid for a new record too, since it is drawn locally before the
// write. It does not mean that the server has accepted the record.
QString RhRepository::saveTravailleur(const models::Travailleur& travailleur, bool parAdministrateur) const
{
    QVariantMap data = travailleur.toMap();
    // Replaces the number from toMap() with the form returned by idDepuisTelephone(), so what is
    // stored may differ from what was typed.
    data.insert(QStringLiteral("telephone"), AbonnementRepository::idDepuisTelephone(travailleur.telephone));
    // The account link is an administrator's: anyone else's save leaves it out.
    if (!parAdministrateur)
        data.remove(QStringLiteral("uid"));
    // Fetched before the batch on purpose: gens() throws when there is no store, and the next line
    // dereferences it.
    const cloud::CollectionReference collection = gens();
    cloud::WriteBatch batch = m_documents->batch();
    QString id = travailleur.id;
    // An empty identifier means a new record. Only this branch writes createdAt, in UTC, so later
    // saves do not move the creation date.
    if (id.isEmpty()) {
        const cloud::DocumentReference ref = collection.newDoc();
        id = ref.id();
        data.insert(QStringLiteral("createdAt"), zerya::now().toUTC());
        batch.set(ref, data);
    } else {
        // A merge keeps `createdAt` and the fields of other writers, but would
        // keep a pay item cleared in the sheet: the items are replaced whole.
        const cloud::DocumentReference ref = collection.doc(id);
        // take() also removes the items from data, so the merge does not carry them. With {a: 1,
        // b: 2} stored and {a: 1} saved, a merge alone would leave b; the update sets the field to
        // {a: 1}. Both writes are in one batch and are committed together.
        const QVariantMap rubriques{{QStringLiteral("rubriques"), data.take(QStringLiteral("rubriques"))}};
        batch.set(ref, data, true);
        batch.update(ref, rubriques);
    }
    rhEcrireSansAttendre(std::move(batch), QStringLiteral("fiche ") + id);
    return id;
}

QCoro::Task<void> RhRepository::deleteTravailleur(QString id) const
{
    const cloud::DocumentReference ref = gens().doc(id);
    // Awaited, unlike a save, so the caller learns of a refusal.
    co_await ref.remove();
}

QCoro::Task<QList<RhRepository::CompteRh>> RhRepository::fetchComptes() const
{
    // This method uses neither gens() nor postes(), so it makes the connection check itself.
    if (!m_documents)
        throw std::runtime_error("no cloud connection");
    const cloud::Query query = m_documents->collection(cloudpath::tenantUsers(m_tenantId));
    const cloud::QuerySnapshot snap = co_await services::safeGet(query);
    QList<CompteRh> out;
    for (const cloud::DocumentSnapshot& doc : snap.docs) {
        const QVariant displayName = doc.data.value(QStringLiteral("displayName"));
        // A name given blank hides the account, e-mail or not.
        const QVariant nom = displayName.isNull() ? doc.data.value(QStringLiteral("email")) : displayName;
        // Trimming comes before the test below, so a name made of spaces counts as empty and the
        // account is left out of the list.
        CompteRh compte{values::asText(nom).trimmed(), values::text(doc.data, QStringLiteral("role")), doc.id};
        if (!compte.nom.isEmpty())
            out.append(std::move(compte));
    }
    // Sorted here because the query asks for no order and the name may come from either of two
    // fields. Case is ignored: "awa" and "Awa" are equal and keep the order in which they were
    // read.
    std::stable_sort(out.begin(), out.end(),
                     [](const CompteRh& a, const CompteRh& b) { return a.nom.toLower() < b.nom.toLower(); });
    co_return out;
}

QCoro::Task<QList<models::Poste>> RhRepository::fetchPostes() const
{
    const cloud::Query query = postes().orderBy(QStringLiteral("titre"));
    const cloud::QuerySnapshot snap = co_await services::safeGet(query);
    co_return rhPostesOf(snap);
}

Stream<QList<models::Poste>> RhRepository::watchPostes() const
{
    return services::SafeQuerySnapshots::safeSnapshots(postes().orderBy(QStringLiteral("titre"))).map(&rhPostesOf);
}

// Follows the same path as saveTravailleur(): identifier drawn locally, write started in the
// background, identifier returned before the server answers.
QString RhRepository::savePoste(const models::Poste& poste) const
{
    QVariantMap data = poste.toMap();
    // As for workers, this call has to precede the use of m_documents, because it holds the null
    // check.
    const cloud::CollectionReference collection = postes();
    cloud::WriteBatch batch = m_documents->batch();
    QString id = poste.id;
    if (id.isEmpty()) {
        const cloud::DocumentReference ref = collection.newDoc();
        id = ref.id();
        data.insert(QStringLiteral("createdAt"), zerya::now().toUTC());
        batch.set(ref, data);
    } else {
        // A plain merge: createdAt and fields that toMap() does not produce keep their stored
        // values.
        batch.set(collection.doc(id), data, true);
    }
    rhEcrireSansAttendre(std::move(batch), QStringLiteral("poste ") + id);
    return id;
}

QCoro::Task<void> RhRepository::deletePoste(QString id) const
{
    const cloud::DocumentReference ref = postes().doc(id);
    co_await ref.remove();
}

// Follows two links, from the account to the worker record by uid, then to the post by posteId. A
// break at either step gives an empty result, not an error; only a failed read throws.
QCoro::Task<std::optional<RhRepository::MonPoste>> RhRepository::monPoste(QString uid) const
{
    // A blank uid stops here, because searching for an empty one could match a record whose uid
    // field is stored empty.
    if (uid.trimmed().isEmpty())
        co_return std::nullopt;
    // One record is enough. If several carried the same uid, only the first returned would count.
    const cloud::Query query = gens().where(QStringLiteral("uid"), cloud::FilterOp::Equal, uid).limit(1);
    const cloud::QuerySnapshot found = co_await services::safeGet(query);
    if (found.isEmpty())
        co_return std::nullopt;
    models::Travailleur fiche = models::Travailleur::fromMap(found.docs.first().id, found.docs.first().data);
    // An identifier that could name no post of the collection has none.
    if (fiche.posteId.isEmpty() || fiche.posteId.contains(QLatin1Char('/')))
        co_return std::nullopt;
    const cloud::DocumentReference ref = postes().doc(fiche.posteId);
    const cloud::DocumentSnapshot poste = co_await services::safeGetDoc(ref);
    // The record can still name a post that has since been deleted; the user is then treated as
    // having none.
    if (!poste.exists)
        co_return std::nullopt;
    MonPoste trouve{std::move(fiche), models::Poste::fromMap(poste.id, poste.data)};
    co_return std::move(trouve);
}

} // namespace zerya::data
