/*
 * Reads and writes one tenant's subscribers, plans, services, service records and payments. Reads
 * come as live streams, one-time fetches or calls to server functions, and the larger results are
 * decoded away from the UI thread. Every write first passes exigerDroit(). Saves and cancellations
 * are then launched without waiting, so their refusals reach only the log, whereas deletions, the
 * catalogue import and the settings are awaited. Each account document carries running totals,
 * which change in the same batch as the record that justifies them, and a majAt stamp that
 * watchChangements() relies on.
 */
#include "subscribers/data/abonnement_repository.h"

#include "base/background.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/log.h"
#include "base/stream_background.h"
#include "common/cloud/safe_reads.h"
#include "common/models/client_phone.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"
#include "subscribers/data/abonnement_paths.h"

#include <QCoreApplication>

namespace zerya::data {

using models::Abonne;
using models::FormuleAbo;
using models::PaiementAbo;
using models::Prestation;
using models::ReglagesAbo;
using models::ServiceAbo;

namespace {

// Works for any record type with a static fromMap(id, map). The snapshot's order is kept, so the
// sorting asked for in the query is the order callers see.
template<class R>
QList<R> aboRepoListe(const cloud::QuerySnapshot& snap)
{
    QList<R> out;
    out.reserve(snap.size());
    for (const cloud::DocumentSnapshot& doc : snap.docs)
        out << R::fromMap(doc.id, doc.data);
    return out;
}

// A missing or non-map value gives an empty result, and an amount that cannot be read as a number
// becomes 0. Amounts stay apart by currency, since adding them together would mean nothing.
QMap<QString, double> aboRepoParDevise(const QVariant& v)
{
    QMap<QString, double> out;
    const QVariantMap m = v.toMap();
    for (auto it = m.cbegin(); it != m.cend(); ++it)
        out.insert(it.key(), it.value().toDouble());
    return out;
}

// Used for createdAt, which therefore follows zerya::now(), while majAt takes the server's time.
QVariant aboRepoMaintenant()
{
    return zerya::now().toLocalTime();
}

// Both parameters are taken by value because the coroutine outlives the call that started it.
// Nobody awaits the outcome, so every exception has to end here. A non-empty dejaFait marks a
// cancellation, for which not-found is an expected answer with its own message.
QCoro::Task<void> aboRepoSansEchec(QCoro::Task<void> ecriture, QString dejaFait)
{
    try {
        co_await std::move(ecriture);
    } catch (const cloud::CloudException& e) {
        // The record a cancellation removes is gone: another device (or an
        // earlier press) cancelled it, and nothing was taken off again.
        if (!dejaFait.isEmpty() && e.code() == u"not-found")
            zlog("abonnements", dejaFait);
        else
            zlog("abonnements", QStringLiteral("écriture refusée : ") + e.text());
    } catch (...) {
        zlog("abonnements", QStringLiteral("écriture refusée : ") + errorText(std::current_exception()));
    }
}

// Hands a write to the store without waiting for the server: the store
// queues it and shows it at once in its cache, offline too. A later refusal
// goes to the log only.
void aboRepoLancer(QCoro::Task<void> ecriture, QString dejaFait = {})
{
    // The context object is the application and not the repository, so a write still in flight
    // does not depend on the screen or repository that launched it.
    QCoro::connect(aboRepoSansEchec(std::move(ecriture), std::move(dejaFait)), QCoreApplication::instance(), [] {});
}

} // namespace

// Passing a null store selects the application's shared one; passing a store replaces it for this
// instance.
AbonnementRepository::AbonnementRepository(QString tenantId, std::optional<models::AppUser> user,
                                           std::shared_ptr<cloud::DocumentStore> documents, CallableClient client)
    : m_tenantId(std::move(tenantId))
    , m_user(std::move(user))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
    , m_client(std::move(client))
{
}

// Called at the start of each write, before anything is sent. Inside a coroutine the exception is
// kept in the task and comes out when the caller awaits it, so a dropped task would hide the
// refusal.
void AbonnementRepository::exigerDroit() const
{
    if (!peutGerer())
        throw UserFacingError(QStringLiteral("Vous n'avez pas le droit de gérer les abonnements."));
}

// Takes one read, or two when the subscriber has a plan. The plan is handed over as an empty
// optional if the subscriber names none or its document has since been deleted, and
// models::deviseCompte settles the currency from what is left.
QCoro::Task<QString> AbonnementRepository::deviseDuCompte(QString abonneId) const
{
    const cloud::DocumentSnapshot abo =
        co_await services::safeGetDoc(m_documents->collection(cloudpath::abonnes(m_tenantId)).doc(abonneId));
    const Abonne abonne = Abonne::fromMap(abo.id, abo.data);
    std::optional<FormuleAbo> formule;
    if (!abonne.formuleId.isEmpty()) {
        const cloud::DocumentSnapshot f = co_await services::safeGetDoc(
            m_documents->collection(cloudpath::aboFormules(m_tenantId)).doc(abonne.formuleId));
        if (f.exists)
            formule = FormuleAbo::fromMap(f.id, f.data);
    }
    co_return models::deviseCompte(abonne, formule);
}

// saveAbonne() and chercherParTelephone() both go through here, so a number saved as a new account
// is found again under the same document id without a query.
QString AbonnementRepository::idDepuisTelephone(const QString& telephone)
{
    return models::idClientDepuisTelephone(telephone);
}

// ---------------------------------------------------------------------------
// Reads

Stream<QList<Abonne>> AbonnementRepository::watchAbonnes() const
{
    const cloud::Query q = m_documents->collection(cloudpath::abonnes(m_tenantId)).orderBy(QStringLiteral("nom"));
    // A year's subscribers are turned into records on the thread pool.
    return mapInBackground(services::SafeQuerySnapshots::safeSnapshots(q),
                           [](const cloud::QuerySnapshot& s) { return aboRepoListe<Abonne>(s); });
}

// A cheap signal that some account changed: it listens to the single most recently stamped
// document instead of the whole collection. The numbers emitted, 1, 2, 3 and so on, only say that
// something moved. Account writes in this class stamp majAt for that reason; one that left it out
// could go unnoticed here.
Stream<int> AbonnementRepository::watchChangements() const
{
    const cloud::Query q = m_documents->collection(cloudpath::abonnes(m_tenantId))
                               .orderBy(QStringLiteral("majAt"), true)
                               .limit(1);
    // The counter is shared by pointer because the lambda lives on in the stream after this method
    // has returned, and may be copied.
    auto n = std::make_shared<int>(0);
    return services::SafeQuerySnapshots::safeSnapshots(q).map([n](const cloud::QuerySnapshot&) { return ++*n; });
}

// Filtering, searching and paging are left to the server function, so only one page of accounts
// travels. lignes holds full records for display, cibles a lighter contact list.
QCoro::Task<PageAbonnes> AbonnementRepository::pageAbonnes(QDate jour, QString filtre, std::optional<int> urgence,
                                                          QString recherche, int debut, int limite,
                                                          bool cibles) const
{
    QVariantMap args{{QStringLiteral("jour"), jour.toString(Qt::ISODate)},
                     {QStringLiteral("filtre"), filtre},
                     {QStringLiteral("recherche"), recherche},
                     {QStringLiteral("debut"), debut},
                     {QStringLiteral("limite"), limite},
                     {QStringLiteral("cibles"), cibles}};
    // Sent only when chosen, which keeps "no urgency filter" distinct from an urgency of 0.
    if (urgence)
        args.insert(QStringLiteral("urgence"), *urgence);
    QVariantMap result = co_await m_client.call(QStringLiteral("listAbonnes"), args);
    // The lambda owns the response and is mutable so that it can empty it at the end. It touches
    // no member of the repository, which lets it run on another thread.
    auto decode = [result = std::move(result)]() mutable {
        PageAbonnes page;
        page.total = result.value(QStringLiteral("total")).toLongLong();
        page.attente = aboRepoParDevise(result.value(QStringLiteral("attente")));
        for (const QVariant& v : result.value(QStringLiteral("lignes")).toList()) {
            const QVariantMap m = v.toMap();
            page.lignes << Abonne::fromMap(m.value(QStringLiteral("id")).toString(), m);
        }
        // Only the three contact fields are filled. These entries have no id, and saveAbonne()
        // takes a record without an id for a new subscriber, so they are not meant to be saved
        // back.
        for (const QVariant& v : result.value(QStringLiteral("cibles")).toList()) {
            const QVariantMap m = v.toMap();
            Abonne a;
            a.nom = m.value(QStringLiteral("nom")).toString();
            a.telephone = m.value(QStringLiteral("telephone")).toString();
            a.email = m.value(QStringLiteral("email")).toString();
            page.cibles << a;
        }
        // Drops the response while still in the background work, instead of leaving a large map to
        // be freed wherever the closure is destroyed.
        result = QVariantMap();
        return page;
    };
    co_return co_await inBackground(std::move(decode));
}

// The day travels as ISO text, such as 2024-03-05, and the period as milliseconds since the epoch,
// which do not depend on a time zone. A key absent from the answer reads as 0 or as an empty map.
QCoro::Task<ChiffresAbonnes> AbonnementRepository::chiffresAbonnes(QDate jour, QDateTime de, QDateTime a) const
{
    const QVariantMap args{{QStringLiteral("jour"), jour.toString(Qt::ISODate)},
                           {QStringLiteral("periodeDebut"), de.toMSecsSinceEpoch()},
                           {QStringLiteral("periodeFin"), a.toMSecsSinceEpoch()}};
    const QVariantMap result = co_await m_client.call(QStringLiteral("chiffresAbonnes"), args);
    ChiffresAbonnes c;
    c.abonnes = result.value(QStringLiteral("abonnes")).toInt();
    c.aJour = result.value(QStringLiteral("aJour")).toInt();
    c.bientot = result.value(QStringLiteral("bientot")).toInt();
    c.expire = result.value(QStringLiteral("expire")).toInt();
    c.attente = aboRepoParDevise(result.value(QStringLiteral("attente")));
    // One line per plan, in the order the server gives, with cashed and outstanding amounts again
    // split by currency.
    for (const QVariant& v : result.value(QStringLiteral("formules")).toList()) {
        const QVariantMap m = v.toMap();
        models::LigneFormuleAbo f;
        f.nom = m.value(QStringLiteral("nom")).toString();
        f.abonnes = m.value(QStringLiteral("abonnes")).toInt();
        f.aJour = m.value(QStringLiteral("aJour")).toInt();
        f.bientot = m.value(QStringLiteral("bientot")).toInt();
        f.expire = m.value(QStringLiteral("expire")).toInt();
        f.encaisse = aboRepoParDevise(m.value(QStringLiteral("encaisse")));
        f.attente = aboRepoParDevise(m.value(QStringLiteral("attente")));
        c.formules << f;
    }
    co_return c;
}

// Emits an empty optional while the document does not exist, so a viewer can tell a deleted
// account from one with blank fields.
Stream<std::optional<Abonne>> AbonnementRepository::watchAbonne(const QString& id) const
{
    const cloud::DocumentReference ref = m_documents->collection(cloudpath::abonnes(m_tenantId)).doc(id);
    return services::SafeDocSnapshots::safeSnapshots(ref).map(
        [](const cloud::DocumentSnapshot& s) -> std::optional<Abonne> {
            if (!s.exists)
                return std::nullopt;
            return Abonne::fromMap(s.id, s.data);
        });
}

QCoro::Task<std::optional<Abonne>> AbonnementRepository::chercherParTelephone(QString telephone) const
{
    const QString id = idDepuisTelephone(telephone);
    // Too short an id is treated as not found without any read: one of 7 characters stops here,
    // one of 8 is looked up. This also catches the empty id, which could not name a document.
    if (id.size() < 8)
        co_return std::nullopt;
    const cloud::DocumentSnapshot s =
        co_await services::safeGetDoc(m_documents->collection(cloudpath::abonnes(m_tenantId)).doc(id));
    if (!s.exists)
        co_return std::nullopt;
    co_return Abonne::fromMap(s.id, s.data);
}

Stream<QList<FormuleAbo>> AbonnementRepository::watchFormules() const
{
    const cloud::Query q =
        m_documents->collection(cloudpath::aboFormules(m_tenantId)).orderBy(QStringLiteral("nom"));
    return services::SafeQuerySnapshots::safeSnapshots(q).map(
        [](const cloud::QuerySnapshot& s) { return aboRepoListe<FormuleAbo>(s); });
}

// One-time counterpart of watchFormules(), with the same order by name so that both give the same
// list.
QCoro::Task<QList<FormuleAbo>> AbonnementRepository::fetchFormules() const
{
    const cloud::Query q =
        m_documents->collection(cloudpath::aboFormules(m_tenantId)).orderBy(QStringLiteral("nom"));
    co_return aboRepoListe<FormuleAbo>(co_await services::safeGet(q));
}

Stream<QList<ServiceAbo>> AbonnementRepository::watchServices() const
{
    const cloud::Query q =
        m_documents->collection(cloudpath::aboServices(m_tenantId)).orderBy(QStringLiteral("nom"));
    return services::SafeQuerySnapshots::safeSnapshots(q).map(
        [](const cloud::QuerySnapshot& s) { return aboRepoListe<ServiceAbo>(s); });
}

// Reads once what watchServices() follows live; the two queries should stay alike.
QCoro::Task<QList<ServiceAbo>> AbonnementRepository::fetchServices() const
{
    const cloud::Query q =
        m_documents->collection(cloudpath::aboServices(m_tenantId)).orderBy(QStringLiteral("nom"));
    co_return aboRepoListe<ServiceAbo>(co_await services::safeGet(q));
}

Stream<QList<Prestation>> AbonnementRepository::watchPrestations(const QString& abonneId) const
{
    // Sorting by date descending before the limit keeps the newest kHistoriqueLimite records and
    // drops older ones. The account's totals are stored on its own document, so a truncated
    // history does not alter them.
    const cloud::Query q = m_documents->collection(cloudpath::aboPrestations(m_tenantId))
                               .where(QStringLiteral("abonneId"), cloud::FilterOp::Equal, abonneId)
                               .orderBy(QStringLiteral("at"), true)
                               .limit(kHistoriqueLimite);
    return services::SafeQuerySnapshots::safeSnapshots(q).map(
        [](const cloud::QuerySnapshot& s) { return aboRepoListe<Prestation>(s); });
}

// Same window as watchPrestations(): the latest payments of one subscriber, newest first, cut at
// kHistoriqueLimite.
Stream<QList<PaiementAbo>> AbonnementRepository::watchPaiements(const QString& abonneId) const
{
    const cloud::Query q = m_documents->collection(cloudpath::aboPaiements(m_tenantId))
                               .where(QStringLiteral("abonneId"), cloud::FilterOp::Equal, abonneId)
                               .orderBy(QStringLiteral("at"), true)
                               .limit(kHistoriqueLimite);
    return services::SafeQuerySnapshots::safeSnapshots(q).map(
        [](const cloud::QuerySnapshot& s) { return aboRepoListe<PaiementAbo>(s); });
}

// The period includes de and excludes a. A service recorded exactly at midnight on the 1st belongs
// to the month that starts then, so two adjoining periods never count it twice. There is no limit,
// hence the result grows with the period.
QCoro::Task<QList<Prestation>> AbonnementRepository::prestationsEntre(QDateTime de, QDateTime a) const
{
    const cloud::Query q = m_documents->collection(cloudpath::aboPrestations(m_tenantId))
                               .where(QStringLiteral("at"), cloud::FilterOp::GreaterOrEqual, de)
                               .where(QStringLiteral("at"), cloud::FilterOp::Less, a)
                               .orderBy(QStringLiteral("at"), true);
    co_return aboRepoListe<Prestation>(co_await services::safeGet(q));
}

// Uses the same half-open period as prestationsEntre(), so figures from the two can be set side by
// side.
QCoro::Task<QList<PaiementAbo>> AbonnementRepository::paiementsEntre(QDateTime de, QDateTime a) const
{
    const cloud::Query q = m_documents->collection(cloudpath::aboPaiements(m_tenantId))
                               .where(QStringLiteral("at"), cloud::FilterOp::GreaterOrEqual, de)
                               .where(QStringLiteral("at"), cloud::FilterOp::Less, a)
                               .orderBy(QStringLiteral("at"), true);
    cloud::QuerySnapshot snap = co_await services::safeGet(q);
    // A year of payments is read off the UI thread.
    auto lire = [snap = std::move(snap)] { return aboRepoListe<PaiementAbo>(snap); };
    co_return co_await inBackground(std::move(lire));
}

// The server sends five parallel lists instead of one map per payment, and index i across them
// forms one record. With moments [1000, 2000] and montants [10, 5], the second payment is 5 at
// 2000 ms. No id is filled in, so annulerPaiement() would do nothing with these records.
QCoro::Task<QList<PaiementAbo>> AbonnementRepository::paiementsDuServeur(QDateTime de, QDateTime a) const
{
    const QVariantMap args{{QStringLiteral("periodeDebut"), de.toMSecsSinceEpoch()},
                           {QStringLiteral("periodeFin"), a.toMSecsSinceEpoch()}};
    QVariantMap result = co_await m_client.call(QStringLiteral("paiementsAbonnes"), args);
    auto lire = [result = std::move(result)]() mutable {
        const QVariantList moments = result.value(QStringLiteral("moments")).toList();
        const QVariantList montants = result.value(QStringLiteral("montants")).toList();
        const QVariantList devises = result.value(QStringLiteral("devises")).toList();
        const QVariantList modes = result.value(QStringLiteral("modes")).toList();
        const QVariantList abonnes = result.value(QStringLiteral("abonnes")).toList();
        result = {};
        // Checked before the loop because at(i) needs every list to reach the length of moments. A
        // mismatch refuses the whole answer, since shifted columns would pair amounts with the
        // wrong subscriber or currency.
        if (montants.size() != moments.size() || devises.size() != moments.size() || modes.size() != moments.size()
            || abonnes.size() != moments.size())
            throw UserFacingError(QStringLiteral("Les règlements de la période n'ont pas pu être lus."));
        QList<PaiementAbo> out(moments.size());
        for (qsizetype i = 0; i < moments.size(); ++i) {
            PaiementAbo& p = out[i];
            p.at = QDateTime::fromMSecsSinceEpoch(moments.at(i).toLongLong()).toLocalTime();
            p.montant = montants.at(i).toDouble();
            p.devise = devises.at(i).toString();
            p.mode = modes.at(i).toString();
            p.abonneId = abonnes.at(i).toString();
        }
        return out;
    };
    co_return co_await inBackground(std::move(lire));
}

// Without a settings document the record is built from an empty map, so callers always get
// settings and never a "missing" case. watchReglages() follows the same rule.
QCoro::Task<ReglagesAbo> AbonnementRepository::fetchReglages() const
{
    const cloud::DocumentSnapshot s = co_await services::safeGetDoc(m_documents->doc(cloudpath::aboReglages(m_tenantId)));
    co_return ReglagesAbo::fromMap(s.exists ? s.data : QVariantMap());
}

Stream<ReglagesAbo> AbonnementRepository::watchReglages() const
{
    return services::SafeDocSnapshots::safeSnapshots(m_documents->doc(cloudpath::aboReglages(m_tenantId)))
        .map([](const cloud::DocumentSnapshot& s) { return ReglagesAbo::fromMap(s.exists ? s.data : QVariantMap()); });
}

// ---------------------------------------------------------------------------
// Writes

QCoro::Task<QString> AbonnementRepository::saveAbonne(Abonne abonne) const
{
    exigerDroit();
    const cloud::CollectionReference col = m_documents->collection(cloudpath::abonnes(m_tenantId));
    // An empty id means a new subscriber, whose id comes from the phone number when one can be
    // derived. The choice is made before the write because createdAt is added for new accounts
    // only.
    const bool nouveau = abonne.id.isEmpty();
    QString id = nouveau ? idDepuisTelephone(abonne.telephone) : abonne.id;
    QVariantMap data = abonne.toMap();
    // Resolved by the server, so the order watchChangements() sorts by does not depend on each
    // device's clock.
    data.insert(QStringLiteral("majAt"), cloud::FieldValue::serverTimestamp());
    if (nouveau)
        data.insert(QStringLiteral("createdAt"), aboRepoMaintenant());
    if (id.isEmpty()) {
        // No usable phone number: the store supplies the id. It is read from the reference before
        // the write is launched, which is what allows returning it without waiting.
        const cloud::DocumentReference ref = col.newDoc();
        id = ref.id();
        aboRepoLancer(ref.set(data));
    } else {
        // Merges, so fields of the stored account that data does not name are kept. This is also
        // the path of a new subscriber with a phone number, whose id may already exist.
        aboRepoLancer(col.doc(id).set(data, true));
    }
    // Having the id back does not mean the server accepted the write.
    co_return id;
}

QCoro::Task<QString> AbonnementRepository::saveFormule(FormuleAbo formule) const
{
    exigerDroit();
    const cloud::CollectionReference col = m_documents->collection(cloudpath::aboFormules(m_tenantId));
    QVariantMap data = formule.toMap();
    // A new plan is written whole, so no earlier threshold can linger. An existing one is merged,
    // and a merge leaves unnamed fields alone, which is why clearing the threshold takes an
    // explicit delete marker below.
    if (formule.id.isEmpty()) {
        const cloud::DocumentReference ref = col.newDoc();
        data.insert(QStringLiteral("createdAt"), aboRepoMaintenant());
        aboRepoLancer(ref.set(data));
        co_return ref.id();
    }
    // A threshold emptied in the form must stop applying.
    if (!formule.seuilAlerte)
        data.insert(QStringLiteral("seuilAlerte"), cloud::FieldValue::deleteField());
    aboRepoLancer(col.doc(formule.id).set(data, true));
    co_return formule.id;
}

// Awaited, unlike the saves, so a failure reaches the caller. Subscribers that name the plan are
// not touched; deviseDuCompte() copes with a plan that is gone.
QCoro::Task<void> AbonnementRepository::deleteFormule(QString id) const
{
    exigerDroit();
    co_await m_documents->collection(cloudpath::aboFormules(m_tenantId)).doc(id).remove();
}

// An empty id creates the service and sets createdAt; otherwise the stored document is merged and
// its createdAt is not reset here.
QCoro::Task<QString> AbonnementRepository::saveService(ServiceAbo service) const
{
    exigerDroit();
    const cloud::CollectionReference col = m_documents->collection(cloudpath::aboServices(m_tenantId));
    QVariantMap data = service.toMap();
    if (service.id.isEmpty()) {
        const cloud::DocumentReference ref = col.newDoc();
        data.insert(QStringLiteral("createdAt"), aboRepoMaintenant());
        aboRepoLancer(ref.set(data));
        co_return ref.id();
    }
    aboRepoLancer(col.doc(service.id).set(data, true));
    co_return service.id;
}

// Also waits for the outcome. Service records already entered are left as they are.
QCoro::Task<void> AbonnementRepository::deleteService(QString id) const
{
    exigerDroit();
    co_await m_documents->collection(cloudpath::aboServices(m_tenantId)).doc(id).remove();
}

// Returns a tally instead of throwing when a batch fails. With kLotMax at 500, 1200 services go
// out as 500, 500 and 200; if the last batch fails, demandes is 1200, ecrits 1000 and echec holds
// the reason. Every item gets a fresh document, so sending the full list again would write those
// first 1000 a second time.
QCoro::Task<ImportServicesAbo> AbonnementRepository::importerDuCatalogue(QList<ServiceAbo> liste) const
{
    exigerDroit();
    ImportServicesAbo r;
    r.demandes = int(liste.size());
    const cloud::CollectionReference col = m_documents->collection(cloudpath::aboServices(m_tenantId));
    // One batch holds at most 500 writes: beyond that, several batches, each
    // whole or nothing, and the count says how far the import went.
    for (qsizetype debut = 0; debut < liste.size(); debut += kLotMax) {
        cloud::WriteBatch lot = m_documents->batch();
        const qsizetype fin = std::min<qsizetype>(liste.size(), debut + kLotMax);
        for (qsizetype i = debut; i < fin; ++i) {
            QVariantMap data = liste.at(i).toMap();
            data.insert(QStringLiteral("createdAt"), aboRepoMaintenant());
            lot.set(col.newDoc(), data);
        }
        try {
            // Awaited batch by batch: launching them all at once would leave no way to say which
            // ones went through.
            co_await lot.commit();
        } catch (...) {
            r.echec = failureText(std::current_exception());
            co_return r;
        }
        // Counted only after the commit succeeded. The last batch may be shorter than kLotMax,
        // hence the difference and not the constant.
        r.ecrits += int(fin - debut);
    }
    co_return r;
}

// Checks the right and the currency, then launches one batch that both creates the record and
// raises the account's totalPresta, so neither can exist without the other. The checks throw to
// the caller; a refusal of the batch itself is only logged.
QCoro::Task<QString> AbonnementRepository::enregistrerPrestation(Prestation prestation) const
{
    exigerDroit();
    const cloud::CollectionReference abonnes = m_documents->collection(cloudpath::abonnes(m_tenantId));
    // The running total is one number in the account's currency: a service
    // priced in another currency would add a meaningless figure.
    const QString devise = co_await deviseDuCompte(prestation.abonneId);
    // An exact comparison of the currency codes, made before anything is written: a service in EUR
    // on an account in USD stops here.
    if (prestation.devise != devise)
        throw UserFacingError(QStringLiteral("Cette prestation est en %1 alors que le compte de l'abonné est en %2 : "
                                             "choisissez un service en %2.")
                                  .arg(prestation.devise, devise));

    const cloud::DocumentReference ref = m_documents->collection(cloudpath::aboPrestations(m_tenantId)).newDoc();
    // Each batch that moves a total names the record it creates or removes:
    // sent again after a lost answer, it is refused whole instead of adding twice.
    cloud::WriteBatch lot = m_documents->batch();
    lot.create(ref, prestation.toMap());
    // The increment is applied to the stored value, not to a total read earlier. If two devices
    // add 10 and 5 to a total of 40, the result is 55 whichever arrives first. Merging keeps the
    // rest of the account.
    lot.set(abonnes.doc(prestation.abonneId),
            {{QStringLiteral("totalPresta"), cloud::FieldValue::increment(prestation.montant())},
             {QStringLiteral("majAt"), cloud::FieldValue::serverTimestamp()},
             {QStringLiteral("dernierePrestationAt"), prestation.at}},
            true);
    aboRepoLancer(lot.commit());
    co_return ref.id();
}

// The payment side of enregistrerPrestation(), with the same order of checks and the same batch. A
// payment of 50 takes totalPaye from 120 to 170 and leaves totalPresta alone; the balance comes
// from comparing the two.
QCoro::Task<QString> AbonnementRepository::enregistrerPaiement(PaiementAbo paiement) const
{
    exigerDroit();
    // Paid and due are compared as single numbers in the account's currency.
    const QString devise = co_await deviseDuCompte(paiement.abonneId);
    if (paiement.devise != devise)
        throw UserFacingError(QStringLiteral("Ce règlement est en %1 alors que le compte de l'abonné est en %2 : "
                                             "encaissez-le en %2.")
                                  .arg(paiement.devise, devise));
    const cloud::DocumentReference ref = m_documents->collection(cloudpath::aboPaiements(m_tenantId)).newDoc();
    cloud::WriteBatch lot = m_documents->batch();
    lot.create(ref, paiement.toMap());
    lot.set(m_documents->collection(cloudpath::abonnes(m_tenantId)).doc(paiement.abonneId),
            {{QStringLiteral("totalPaye"), cloud::FieldValue::increment(paiement.montant)},
             {QStringLiteral("majAt"), cloud::FieldValue::serverTimestamp()},
             {QStringLiteral("dernierPaiementAt"), paiement.at}},
            true);
    aboRepoLancer(lot.commit());
    co_return ref.id();
}

// The amount taken off comes from the record passed in, not from the stored one, so the caller
// must hand over the service as it was entered.
QCoro::Task<void> AbonnementRepository::annulerPrestation(Prestation prestation) const
{
    exigerDroit();
    // Without an id there is no stored record to remove, and lowering the total alone would
    // unbalance the account.
    if (prestation.id.isEmpty())
        co_return;
    cloud::WriteBatch lot = m_documents->batch();
    // Requires the record to exist, which makes the cancellation count once. With a total of 40
    // and a service of 15, the first attempt leaves 25; a second finds no record, the whole batch
    // is refused and the total stays at 25.
    lot.removeExisting(m_documents->collection(cloudpath::aboPrestations(m_tenantId)).doc(prestation.id));
    lot.set(m_documents->collection(cloudpath::abonnes(m_tenantId)).doc(prestation.abonneId),
            {{QStringLiteral("totalPresta"), cloud::FieldValue::increment(-prestation.montant())},
             {QStringLiteral("majAt"), cloud::FieldValue::serverTimestamp()}},
            true);
    // The message is logged in place of a refusal when the answer is not-found, as that means the
    // work was already done.
    aboRepoLancer(lot.commit(), QStringLiteral("prestation déjà annulée : rien n'est retiré une seconde fois"));
}

// Mirrors annulerPrestation() on totalPaye: the removal and the decrement stand or fall together,
// and the amount again comes from the caller's record.
QCoro::Task<void> AbonnementRepository::annulerPaiement(PaiementAbo paiement) const
{
    exigerDroit();
    if (paiement.id.isEmpty())
        co_return;
    cloud::WriteBatch lot = m_documents->batch();
    lot.removeExisting(m_documents->collection(cloudpath::aboPaiements(m_tenantId)).doc(paiement.id));
    lot.set(m_documents->collection(cloudpath::abonnes(m_tenantId)).doc(paiement.abonneId),
            {{QStringLiteral("totalPaye"), cloud::FieldValue::increment(-paiement.montant)},
             {QStringLiteral("majAt"), cloud::FieldValue::serverTimestamp()}},
            true);
    aboRepoLancer(lot.commit(), QStringLiteral("règlement déjà annulé : rien n'est retiré une seconde fois"));
}

// Waits for the write, so the caller learns of a refusal. The merge preserves settings in the
// document that ReglagesAbo::toMap() does not name.
QCoro::Task<void> AbonnementRepository::saveReglages(ReglagesAbo reglages) const
{
    exigerDroit();
    co_await m_documents->doc(cloudpath::aboReglages(m_tenantId)).set(reglages.toMap(), true);
}

} // namespace zerya::data
