/*
 * Reads conversations straight from the document store and sends every change through a callable
 * function. The live streams and the paged read build their queries on the same two path helpers,
 * which also hold the check for a missing store. Message queries run newest first so that their
 * limit keeps the latest ones, and one shared function then turns each result round for display.
 * Nothing is cached between calls: paging back relies on the oldest message the caller already
 * holds.
 */
#include "mail/data/social_threads_repository.h"

#include "base/errors.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "mail/models/lecture_stricte.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"

#include <stdexcept>

namespace zerya::data {

namespace {

// Messages oldest first, from a query newest first.
QList<models::MessageSocial> stmMessagesDuPlusVieux(const cloud::QuerySnapshot& snap)
{
    QList<models::MessageSocial> out;
    out.reserve(snap.size());
    // Walking backwards restores reading order without a second sort, so it depends on the query
    // being in descending time.
    for (auto it = snap.docs.crbegin(); it != snap.docs.crend(); ++it)
        out.append(models::MessageSocial::fromMap(it->id, it->data));
    return out;
}

} // namespace

// A store passed in wins over the process-wide one. The result may still be null, which is
// accepted here and only fails when a collection is first asked for.
SocialThreadsRepository::SocialThreadsRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                                                 CallableClient client)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
    , m_client(std::move(client))
{
}

namespace {

cloud::CollectionReference stmFils(const std::shared_ptr<cloud::DocumentStore>& documents, const QString& tenantId)
{
    // Both helpers pass through this test. In watch and watchMessages the exception leaves the
    // call itself, before a stream exists; in messagesAvant, a coroutine, it reaches the caller
    // through the awaited task.
    if (!documents)
        throw std::runtime_error("no cloud connection");
    return documents->collection(cloudpath::tenant(tenantId) + QStringLiteral("/socialThreads"));
}

cloud::CollectionReference stmMessages(const std::shared_ptr<cloud::DocumentStore>& documents,
                                       const QString& tenantId, const QString& filId)
{
    return stmFils(documents, tenantId).doc(filId).collection(QStringLiteral("messages"));
}

} // namespace

Stream<QList<models::FilSocial>> SocialThreadsRepository::watch() const
{
    const cloud::Query query = stmFils(m_documents, m_tenantId).orderBy(QStringLiteral("dernierA"), true).limit(kFils);
    return services::SafeQuerySnapshots::safeSnapshots(query).map([](const cloud::QuerySnapshot& snap) {
        QList<models::FilSocial> fils;
        fils.reserve(snap.size());
        for (const cloud::DocumentSnapshot& doc : snap.docs)
            fils.append(models::FilSocial::fromMap(doc.id, doc.data));
        return fils;
    });
}

Stream<QList<models::MessageSocial>> SocialThreadsRepository::watchMessages(QString filId) const
{
    // The live window slides: once more than kMessagesEnDirect messages exist, a new one pushes
    // the oldest out of the delivered list. An ascending order with the same limit would hold on
    // to the start of the conversation instead.
    const cloud::Query query = stmMessages(m_documents, m_tenantId, filId)
                                   .orderBy(QStringLiteral("at"), true)
                                   .limit(kMessagesEnDirect);
    return services::SafeQuerySnapshots::safeSnapshots(query).map(stmMessagesDuPlusVieux);
}

QCoro::Task<QList<models::MessageSocial>> SocialThreadsRepository::messagesAvant(QString filId,
                                                                                 models::MessageSocial plusVieux) const
{
    // A message without time is never listed by a query ordered on it.
    if (!plusVieux.at)
        co_return QList<models::MessageSocial>();
    // The identifier breaks ties, so a page ending inside a run of equal
    // times resumes right after its last message.
    const QVariantList curseur{QVariant(plusVieux.at->toUTC()), QVariant(plusVieux.id)};
    // The cursor's values must follow the orderBy fields in number and sequence, here time then
    // identifier, both descending. If the last message held is "m5" at 10:00, a message "m4" of
    // the same time comes next, before those of 9:59.
    const cloud::Query query = stmMessages(m_documents, m_tenantId, filId)
                                   .orderBy(QStringLiteral("at"), true)
                                   .orderBy(cloud::kDocumentIdField, true)
                                   .startAfter(curseur)
                                   .limit(kMessagesParPage);
    const cloud::QuerySnapshot snap = co_await services::safeGet(query);
    co_return stmMessagesDuPlusVieux(snap);
}

QCoro::Task<void> SocialThreadsRepository::marquerLu(QString filId) const
{
    QVariantMap args{{QStringLiteral("filId"), filId}};
    co_await m_client.call(QStringLiteral("marquerFilLu"), std::move(args));
}

QCoro::Task<void> SocialThreadsRepository::envoyer(QString filId, QString message) const
{
    // Nothing is added to the conversation locally; the sent message shows up through
    // watchMessages once the server has written it.
    QVariantMap args{{QStringLiteral("filId"), filId}, {QStringLiteral("message"), message}};
    co_await m_client.call(QStringLiteral("repondreMessage"), std::move(args));
}

QCoro::Task<QString> SocialThreadsRepository::suggerer(QString filId, QString consigne) const
{
    QVariantMap args{{QStringLiteral("filId"), filId}};
    const QString guide = consigne.trimmed();
    // A blank instruction leaves the key out altogether instead of sending an empty text.
    if (!guide.isEmpty())
        args.insert(QStringLiteral("consigne"), guide);
    const QVariantMap result = co_await m_client.call(QStringLiteral("suggererReponseMessage"), std::move(args));
    // A refusal arrives as a normal answer, so it is turned into an exception here; otherwise the
    // caller would take a missing proposal for an empty one.
    if (!models::lecture::vrai(result, QStringLiteral("ok")))
        throw UserFacingError(
            models::lecture::texte(result, QStringLiteral("raison"), QStringLiteral("aucune proposition")));
    co_return models::lecture::texte(result, QStringLiteral("texte"));
}

} // namespace zerya::data
