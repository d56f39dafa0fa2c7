/*
 * Reads and writes a workspace's letters and their templates, and calls the cloud functions that
 * number, draft and send them. Live reading uses one query for a user who sees everything; for
 * others it merges two streams, letters written and letters received, into one list. The other
 * operations are independent coroutines that await a single cloud operation and let its failure
 * reach the caller.
 */
#include "hr/data/lettre_repository.h"

#include "base/values.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "common/cloud/storage_media.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"

#include <optional>

namespace zerya::data {

namespace {

QString lettreRepoChemin(const QString& tenantId)
{
    return cloudpath::tenant(tenantId) + QStringLiteral("/rhLettres");
}

// Names a single document, to be opened with doc(), whereas the letters' path names a collection.
QString lettreRepoModelesChemin(const QString& tenantId)
{
    return cloudpath::tenant(tenantId) + QStringLiteral("/automations/lettres");
}

// Keeps the order of the snapshot, so the sorting done by the query carries through. If one
// document throws while being read, no list is returned at all.
QList<models::Lettre> lettreRepoDepuis(const cloud::QuerySnapshot& snapshot)
{
    QList<models::Lettre> lettres;
    lettres.reserve(snapshot.docs.size());
    for (const cloud::DocumentSnapshot& doc : snapshot.docs)
        lettres << models::Lettre::fromMap(doc.id, doc.data);
    return lettres;
}

// The two lists merged at each snapshot of either; a side that fails (or
// holds a document that does not read) is skipped until its next snapshot.
Stream<QList<models::Lettre>> lettreRepoFondues(Stream<cloud::QuerySnapshot> ecrites,
                                                Stream<cloud::QuerySnapshot> recues)
{
    // The last good list of each side with its subscription: a and subA for the letters written, b
    // and subB for those received.
    struct Etat {
        QList<models::Lettre> a;
        QList<models::Lettre> b;
        Subscription subA;
        Subscription subB;
    };
    auto core = std::make_shared<zerya::detail::StreamCore>();
    auto etat = std::make_shared<Etat>();
    // The core owns onListen, which owns ecouter and, through it, publier. A strong pointer back
    // to the core would close that circle and keep the stream alive for good, so the callbacks
    // hold weak ones and lock them on each use.
    std::weak_ptr<zerya::detail::StreamCore> faible = core;
    std::weak_ptr<Etat> etatFaible = etat;
    const auto publier = [faible, etatFaible] {
        auto c = faible.lock();
        auto e = etatFaible.lock();
        if (!c || !e || c->isClosed())
            return;
        // Does not wait for both sides: if 3 written letters arrive first, a list of those 3 goes
        // out, then a merged one when the received letters come.
        c->post(zerya::detail::dataVisit<QList<models::Lettre>>(models::fondre(e->a, e->b)));
    };
    const auto ecouter = [etatFaible, publier](const Stream<cloud::QuerySnapshot>& source, bool cote) {
        return source.listen(
            [etatFaible, publier, cote](const cloud::QuerySnapshot& snapshot) {
                auto e = etatFaible.lock();
                if (!e)
                    return;
                // Read into a local list first, so that a document that throws leaves the side's
                // previous list in place and publishes nothing.
                QList<models::Lettre> lettres;
                try {
                    lettres = lettreRepoDepuis(snapshot);
                } catch (...) {
                    return;
                }
                (cote ? e->a : e->b) = std::move(lettres);
                publier();
            },
            [](std::exception_ptr) {});
    };
    // Both sources are listened to only from here, not when the stream is created. This closure
    // and onCancel hold the strong references that keep the shared state alive.
    core->onListen = [etat, ecrites, recues, ecouter] {
        etat->subA = ecouter(ecrites, true);
        etat->subB = ecouter(recues, false);
    };
    core->onCancel = [etat] {
        etat->subA.cancel();
        etat->subB.cancel();
        // Emptied so that a later listener does not get the lists of an earlier session merged
        // with the first new snapshot.
        etat->a.clear();
        etat->b.clear();
    };
    return Stream<QList<models::Lettre>>(core);
}

} // namespace

// Without a store the process-wide one is taken at construction and kept, so a later change of the
// global services does not reach this object.
LettreRepository::LettreRepository(QString tenantId, QString uid, bool voitTout,
                                   std::shared_ptr<cloud::DocumentStore> documents, CallableClient client)
    : m_tenantId(std::move(tenantId))
    , m_uid(std::move(uid))
    , m_voitTout(voitTout)
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
    , m_client(std::move(client))
{
}

Stream<QList<models::Lettre>> LettreRepository::watch() const
{
    const cloud::CollectionReference lettres = m_documents->collection(lettreRepoChemin(m_tenantId));
    const QString creeeLe = QStringLiteral("creeeLe");
    // One query is enough here, so there is nothing to merge and the stream is a plain mapping of
    // its snapshots.
    if (m_voitTout) {
        const cloud::Query toutes = lettres.orderBy(creeeLe, true).limit(kLettresToutes);
        return services::SafeQuerySnapshots::safeSnapshots(toutes).map(&lettreRepoDepuis);
    }
    // Each side has its own limit: 150 written and 150 received give at most 300 letters, the same
    // ceiling as the full view. A letter the user sent to themselves matches both queries, which
    // is why the lists go through fondre().
    const cloud::Query ecrites = lettres.where(QStringLiteral("auteurUid"), cloud::FilterOp::Equal, m_uid)
                                     .orderBy(creeeLe, true)
                                     .limit(kLettresParCote);
    const cloud::Query recues = lettres.where(QStringLiteral("destinatairesUid"), cloud::FilterOp::ArrayContains, m_uid)
                                    .orderBy(creeeLe, true)
                                    .limit(kLettresParCote);
    return lettreRepoFondues(services::SafeQuerySnapshots::safeSnapshots(ecrites),
                          services::SafeQuerySnapshots::safeSnapshots(recues));
}

QCoro::Task<QString> LettreRepository::creer(models::Lettre lettre) const
{
    QVariantMap data = lettre.toMap();
    // Inserted after toMap() so that it replaces any date the letter carried with the server's.
    data.insert(QStringLiteral("creeeLe"), cloud::FieldValue::serverTimestamp());
    // The identifier exists before the write, but it is returned only after set() has succeeded; a
    // failed write throws instead.
    const cloud::DocumentReference ref = m_documents->collection(lettreRepoChemin(m_tenantId)).newDoc();
    co_await ref.set(std::move(data));
    co_return ref.id();
}

QCoro::Task<QString> LettreRepository::numeroSuivant() const
{
    // The client is copied into the coroutine, so nothing of this object is read after the wait
    // begins. The other cloud calls below do the same.
    const CallableClient client = m_client;
    const QVariantMap sansArguments;
    const QVariantMap resultat = co_await client.call(QStringLiteral("rhNumeroLettre"), sansArguments);
    co_return values::asText(resultat.value(QStringLiteral("numero")));
}

// The three texts share one type and the order of the parameters differs from that of the map, so
// callers must watch the order: instruction, recipient, subject.
QCoro::Task<QString> LettreRepository::rediger(QString consigne, QString destinataire, QString objet) const
{
    const CallableClient client = m_client;
    const QVariantMap args{{QStringLiteral("consigne"), consigne},
                           {QStringLiteral("objet"), objet},
                           {QStringLiteral("destinataire"), destinataire}};
    const QVariantMap resultat = co_await client.call(QStringLiteral("rhRedigerLettre"), args);
    co_return values::asText(resultat.value(QStringLiteral("corps")));
}

QCoro::Task<models::RapportEnvoiLettre> LettreRepository::envoyer(QString id, bool email, QString pdfUrl,
                                                                  bool whatsapp) const
{
    const CallableClient client = m_client;
    QVariantMap args{{QStringLiteral("id"), id},
                     {QStringLiteral("whatsapp"), whatsapp},
                     {QStringLiteral("email"), email}};
    // With no PDF the key is absent from the request rather than sent as an empty string.
    if (!pdfUrl.isEmpty())
        args.insert(QStringLiteral("pdfUrl"), pdfUrl);
    const QVariantMap resultat = co_await client.call(QStringLiteral("rhEnvoyerLettre"), args);
    co_return models::RapportEnvoiLettre::fromMap(resultat);
}

QCoro::Task<QString> LettreRepository::deposerPdf(QByteArray pdf, QString fileName) const
{
    // Copied for the same reason as the client in the calls above: the upload does not depend on
    // this object staying alive.
    const QString tenantId = m_tenantId;
    QString url = co_await services::uploadConfigMedia(std::move(pdf), fileName, QStringLiteral("lettres"),
                                                       QStringLiteral("application/pdf"), tenantId);
    co_return url;
}

QCoro::Task<models::ModelesLettre> LettreRepository::modeles() const
{
    const cloud::DocumentReference ref = m_documents->doc(lettreRepoModelesChemin(m_tenantId));
    // The snapshot's existence is not tested: fromMap() receives the data as it is, and decides
    // what absent templates look like.
    const cloud::DocumentSnapshot snapshot = co_await services::safeGetDoc(ref);
    co_return models::ModelesLettre::fromMap(snapshot.data);
}

QCoro::Task<void> LettreRepository::enregistrerModeles(models::ModelesLettre modeles) const
{
    const cloud::DocumentReference ref = m_documents->doc(lettreRepoModelesChemin(m_tenantId));
    // The second argument asks for a merge, so other fields of the document are left alone.
    co_await ref.set(modeles.toMap(), true);
}

} // namespace zerya::data
