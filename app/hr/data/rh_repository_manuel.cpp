/*
 * Reads, edits and reorders the procedures manual in the document store, and hands imports,
 * exports, rewording and sending to cloud functions. Editing and adding both read the whole
 * manual, normalise the article against the other numbers, write it, then let reclasser correct
 * `ordre`. Additions also pass through a lock document, so that two of them cannot take one
 * number. No coroutine here uses a member after its first wait, since the repository may be gone
 * by then.
 */
#include "hr/data/rh_repository.h"

#include "base/background.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/values.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "common/services/file_export.h"
#include "hr/models/manuel_normalisation.h"
#include "platform/cloud/document_store.h"

#include <QHash>

#include <functional>
#include <stdexcept>

namespace zerya::data {

using models::ArticleProcedure;

namespace {

QList<ArticleProcedure> rhManuelArticles(const cloud::QuerySnapshot& snap)
{
    QList<ArticleProcedure> out;
    out.reserve(snap.size());
    for (const cloud::DocumentSnapshot& doc : snap.docs)
        out.append(ArticleProcedure::fromMap(doc.id, doc.data));
    return out;
}

QList<int> rhManuelNumeros(const QList<ArticleProcedure>& articles)
{
    QList<int> numeros;
    numeros.reserve(articles.size());
    for (const ArticleProcedure& a : articles)
        numeros.append(a.numero);
    return numeros;
}

cloud::Query rhManuelParOrdre(const cloud::CollectionReference& manuel)
{
    return manuel.orderBy(QStringLiteral("ordre"));
}

QCoro::Task<QList<ArticleProcedure>> rhManuelLire(cloud::CollectionReference manuel)
{
    const cloud::QuerySnapshot snap = co_await services::safeGet(rhManuelParOrdre(manuel));
    co_return rhManuelArticles(snap);
}

// The edited fields of an article, as every device write sends them.
QVariantMap rhManuelChamps(const ArticleProcedure& a)
{
    // Six keys are left. `ordre` goes because the caller's copy may be out of date and a merge
    // would undo a reordering. `reformuleParIA` goes so that each writer decides it: saveArticle
    // puts back false, ajouterArticle leaves it absent, which fromMap also reads as false.
    QVariantMap champs = a.toMap();
    champs.remove(QStringLiteral("ordre"));
    champs.remove(QStringLiteral("reformuleParIA"));
    return champs;
}

// Every addition takes its number and writes its article in a transaction
// that also changes this document: of two additions that read the manual
// at the same time, the later commit fails, reads the manual again (with
// the other's article) and takes the next number.
QString rhManuelVerrou(const QString& tenantId)
{
    return cloudpath::tenant(tenantId) + QStringLiteral("/rhVerrous/manuel");
}

} // namespace

// ---- The procedures manual, the daily extract and the sending queue ----

cloud::CollectionReference RhRepository::manuel() const
{
    // Inside a coroutine this exception travels in the task and surfaces where it is awaited;
    // watchManuel is no coroutine, so there it is thrown at the call itself.
    if (!m_documents)
        throw std::runtime_error("no cloud connection");
    return m_documents->collection(cloudpath::tenant(m_tenantId) + QStringLiteral("/rhManuel"));
}

cloud::DocumentReference RhRepository::reglagesDoc() const
{
    if (!m_documents)
        throw std::runtime_error("no cloud connection");
    return m_documents->doc(cloudpath::tenant(m_tenantId) + QStringLiteral("/automations/rh"));
}

QCoro::Task<QList<ArticleProcedure>> RhRepository::fetchManuel() const
{
    co_return co_await rhManuelLire(manuel());
}

Stream<QList<ArticleProcedure>> RhRepository::watchManuel() const
{
    return services::SafeQuerySnapshots::safeSnapshots(rhManuelParOrdre(manuel())).map(&rhManuelArticles);
}

QCoro::Task<void> RhRepository::saveArticle(ArticleProcedure article) const
{
    const cloud::CollectionReference collection = manuel();
    const cloud::DocumentReference ref = collection.doc(article.id);
    const QList<ArticleProcedure> tous = co_await rhManuelLire(collection);

    // The article's own stored number is kept out of the list, so that normaliserArticle compares
    // it with the others alone. `stocke` stays empty if the document was not among those read.
    QList<ArticleProcedure> autres;
    std::optional<ArticleProcedure> stocke;
    for (const ArticleProcedure& a : tous) {
        if (a.id == article.id)
            stocke = a;
        else
            autres.append(a);
    }
    const ArticleProcedure normalise = models::normaliserArticle(article, rhManuelNumeros(autres));

    QVariantMap champs = rhManuelChamps(normalise);
    champs.insert(QStringLiteral("reformuleParIA"), false);
    co_await ref.set(std::move(champs), true);

    // A new suffix alone keeps the article among the same numbers.
    if (stocke && stocke->numero == normalise.numero)
        co_return;
    // The stored `ordre` goes in, not the edited copy's: reclasser skips an article whose `ordre`
    // already equals its rank, so a stale value could hide a needed write. With nothing stored,
    // kNonPlace lies far above the ranks and forces one.
    autres.append(normalise.copyAvecId(normalise.id, stocke ? stocke->ordre : ArticleProcedure::kNonPlace));
    co_await reclasser(collection, std::move(autres));
}

QCoro::Task<QString> RhRepository::ajouterArticle(ArticleProcedure article) const
{
    const cloud::CollectionReference collection = manuel();
    const std::shared_ptr<cloud::DocumentStore> documents = m_documents;
    // manuel() has already thrown if the store is null, so it can be dereferenced here.
    const cloud::DocumentReference verrou = documents->doc(rhManuelVerrou(m_tenantId));
    // Identifier and creation time are fixed before the transaction, so a repeated attempt writes
    // the same document instead of a second one.
    const cloud::DocumentReference ref = collection.newDoc();
    const QDateTime creeA = zerya::now();

    // What the attempt that committed read and wrote.
    auto lus = std::make_shared<QList<ArticleProcedure>>();
    // Held by shared pointers because the body lives in a std::function and fills them from there;
    // a repeated attempt overwrites both.
    auto place = std::make_shared<ArticleProcedure>();
    std::function<QCoro::Task<void>(cloud::Transaction&)> corps =
        [collection, verrou, ref, article, creeA, lus, place](cloud::Transaction& tx) -> QCoro::Task<void> {
        // The lock first: a commit of another addition after this read
        // makes this attempt fail and run again.
        const cloud::DocumentSnapshot vu = co_await tx.get(verrou);
        // This query does not go through `tx`; the lock document stands in for it. Source::Server
        // keeps a cached list, which could lack another user's article, from supplying the number.
        const cloud::QuerySnapshot snap = co_await rhManuelParOrdre(collection).get(cloud::Source::Server);
        *lus = rhManuelArticles(snap);
        *place = models::normaliserArticle(article, rhManuelNumeros(*lus)).copyAvecId(ref.id(),
                                                                                     ArticleProcedure::kNonPlace);
        QVariantMap champs = rhManuelChamps(*place);
        // Sorts the article after the placed ones until reclasser gives it a rank.
        champs.insert(QStringLiteral("ordre"), ArticleProcedure::kNonPlace);
        champs.insert(QStringLiteral("source"), QStringLiteral("saisie manuelle"));
        champs.insert(QStringLiteral("createdAt"), creeA);
        // The counter makes each addition really modify the lock: when `ajouts` goes from 4 to 5,
        // another attempt that had read 4 must run again.
        const QVariantMap prise{{QStringLiteral("ajouts"), values::integer(vu.data, QStringLiteral("ajouts")) + 1},
                                {QStringLiteral("dernierArticle"), ref.id()}};
        tx.set(verrou, prise, true);
        tx.set(ref, champs);
    };
    co_await documents->runTransaction(std::move(corps));

    // The transaction's own list saves a second read. The article is already stored here: if the
    // reordering fails, the caller gets the error, yet the article remains, with kNonPlace, until
    // a later reordering.
    QList<ArticleProcedure> tous = *lus;
    tous.append(*place);
    co_await reclasser(collection, std::move(tous));
    co_return ref.id();
}

// The gap left in `ordre` does not disturb the sort, and the next reclasser closes it: 0, 2, 3
// becomes 0, 1, 2.
QCoro::Task<void> RhRepository::supprimerArticle(QString id) const
{
    co_await manuel().doc(id).remove();
}

// Ranks count from 0. With a, b, c at 0, 1, 2 and a new d that belongs after a, the order is a, d,
// b, c: a is skipped, and d, b, c are written as 1, 2, 3.
QCoro::Task<void> RhRepository::reclasser(cloud::CollectionReference manuel, QList<ArticleProcedure> articles)
{
    QHash<QString, int> ordres;
    for (const ArticleProcedure& a : articles)
        ordres.insert(a.id, a.ordre);
    const QStringList rangs = models::ordreDuManuel(articles);
    cloud::WriteBatch batch = manuel.store()->batch();
    for (int k = 0; k < rangs.size(); ++k) {
        if (ordres.value(rangs.at(k)) == k)
            continue;
        const QVariantMap champ{{QStringLiteral("ordre"), k}};
        batch.set(manuel.doc(rangs.at(k)), champ, true);
    }
    if (batch.size() > 0)
        co_await batch.commit();
}

QCoro::Task<models::ResultatImport> RhRepository::importerTexte(QString texte) const
{
    // importerWord calls the same cloud function; only the keys differ, `texte` here, `base64` and
    // `nomFichier` there.
    QVariantMap args{{QStringLiteral("texte"), texte}};
    const QVariantMap result = co_await m_client.call(QStringLiteral("importerManuelRH"), std::move(args));
    co_return models::ResultatImport::fromMap(result);
}

QCoro::Task<models::ResultatImport> RhRepository::importerWord(QByteArray octets, QString nomFichier) const
{
    const CallableClient client = m_client; // the repository may go during the encoding
    // A manual of several megabytes: encoded off the UI thread.
    auto encoder = [octets] { return QString::fromLatin1(octets.toBase64()); };
    // Base64 is plain ASCII, so reading it as Latin-1 loses nothing. It makes four characters of
    // every three bytes.
    const QString base64 = co_await inBackground(std::move(encoder));
    QVariantMap args{{QStringLiteral("base64"), base64}, {QStringLiteral("nomFichier"), nomFichier}};
    const QVariantMap result = co_await client.call(QStringLiteral("importerManuelRH"), std::move(args));
    co_return models::ResultatImport::fromMap(result);
}

QCoro::Task<models::ExportWord> RhRepository::exporterWord() const
{
    const QVariantMap result = co_await m_client.call(QStringLiteral("rhExporterManuelWord"), QVariantMap());
    std::optional<models::ExportWord> document = models::ExportWord::fromMap(result);
    if (!document)
        throw UserFacingError(QStringLiteral("Le serveur n'a rien rendu."));
    // The name comes from the server and ends up under a folder.
    document->nom = services::nomDeFichierSur(document->nom, QStringLiteral("manuel.docx"));
    // Moves the document out of the optional, sparing a copy.
    co_return *std::move(document);
}

QCoro::Task<models::ResultatReformulation> RhRepository::reformuler(QString id) const
{
    QVariantMap args{{QStringLiteral("id"), id}};
    const QVariantMap result = co_await m_client.call(QStringLiteral("rhReformulerArticle"), std::move(args));
    co_return models::ResultatReformulation::fromMap(result);
}

Stream<models::ReglagesRh> RhRepository::watchReglages() const
{
    return services::SafeDocSnapshots::safeSnapshots(reglagesDoc()).map(
        [](const cloud::DocumentSnapshot& snap) { return models::ReglagesRh::fromMap(snap.data); });
}

QCoro::Task<void> RhRepository::saveReglages(models::ReglagesRh reglages) const
{
    co_await reglagesDoc().set(reglages.toMap(), true);
}

QCoro::Task<models::ResultatEnvoi> RhRepository::envoyerMaintenant(bool dry) const
{
    QVariantMap args{{QStringLiteral("dry"), dry}};
    const QVariantMap result = co_await m_client.call(QStringLiteral("rhEnvoyerExtrait"), std::move(args));
    co_return models::ResultatEnvoi::fromMap(result);
}

QCoro::Task<models::FileDEnvoi> RhRepository::fileEnvoi() const
{
    const QVariantMap result = co_await m_client.call(QStringLiteral("rhFileEnvoi"), QVariantMap());
    co_return models::FileDEnvoi::fromMap(result);
}

QCoro::Task<models::PositionEnvoi> RhRepository::replacer(models::ActionEnvoi action, QString articleId,
                                                          QString cle) const
{
    QVariantMap args{{QStringLiteral("action"), models::toText(action)}};
    // Neither key is tied to `action` here: a caller that fills both has both sent.
    if (!articleId.isEmpty())
        args.insert(QStringLiteral("articleId"), articleId);
    if (!cle.isEmpty())
        args.insert(QStringLiteral("cle"), cle);
    const QVariantMap result = co_await m_client.call(QStringLiteral("rhPositionEnvoi"), std::move(args));
    co_return models::PositionEnvoi::fromMap(result);
}

} // namespace zerya::data
