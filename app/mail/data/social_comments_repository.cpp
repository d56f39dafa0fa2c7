/*
 * Follows a workspace's social comments and publications live, and sends actions on a comment to
 * cloud functions. Both streams read the store directly and map each snapshot to models. Marking
 * as read, replying and asking for a suggestion write nothing here: they name the comment in the
 * arguments and leave the change to the server, with failures of the call passing to the awaiting
 * code as thrown.
 */
#include "mail/data/social_comments_repository.h"

#include "base/errors.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "mail/models/lecture_stricte.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

#include <stdexcept>

namespace zerya::data {

namespace {

// The watch methods are not coroutines, so this exception leaves them at once, before any stream
// exists; it does not arrive as a stream error.
cloud::CollectionReference scrCollection(const std::shared_ptr<cloud::DocumentStore>& documents,
                                         const QString& tenantId, const QString& name)
{
    if (!documents)
        throw std::runtime_error("no cloud connection");
    return documents->collection(cloudpath::tenant(tenantId) + QLatin1Char('/') + name);
}

// The network and the comment's identifier travel together in each action; the calls add their own
// keys to this base.
QVariantMap scrCommentArgs(const models::CommentaireSocial& commentaire)
{
    return {{QStringLiteral("reseau"), commentaire.reseau}, {QStringLiteral("commentId"), commentaire.commentId}};
}

} // namespace

SocialCommentsRepository::SocialCommentsRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                                                   CallableClient client)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
    , m_client(std::move(client))
{
}

Stream<QList<models::CommentaireSocial>> SocialCommentsRepository::watch() const
{
    // Sorted on recuA in descending order before the cut, so the kCommentaires highest values are
    // kept.
    const cloud::Query query = scrCollection(m_documents, m_tenantId, QStringLiteral("socialComments"))
                                   .orderBy(QStringLiteral("recuA"), true)
                                   .limit(kCommentaires);
    return services::SafeQuerySnapshots::safeSnapshots(query).map([](const cloud::QuerySnapshot& snap) {
        QList<models::CommentaireSocial> out;
        out.reserve(snap.size());
        for (const cloud::DocumentSnapshot& doc : snap.docs)
            out.append(models::CommentaireSocial::fromMap(doc.data));
        return out;
    });
}

Stream<QList<models::PublicationSociale>> SocialCommentsRepository::watchPublications() const
{
    // Ordered by dernierCommentaireA, so a publication whose value rises moves up and can push
    // another past the kPublications limit.
    const cloud::Query query = scrCollection(m_documents, m_tenantId, QStringLiteral("socialPosts"))
                                   .orderBy(QStringLiteral("dernierCommentaireA"), true)
                                   .limit(kPublications);
    return services::SafeQuerySnapshots::safeSnapshots(query).map([](const cloud::QuerySnapshot& snap) {
        QList<models::PublicationSociale> out;
        out.reserve(snap.size());
        // The document's identifier is passed along with its data, unlike the comments above,
        // which are built from the data alone.
        for (const cloud::DocumentSnapshot& doc : snap.docs)
            out.append(models::PublicationSociale::fromMap(doc.id, doc.data));
        return out;
    });
}

QCoro::Task<void> SocialCommentsRepository::marquerLu(models::CommentaireSocial commentaire) const
{
    QVariantMap args = scrCommentArgs(commentaire);
    co_await m_client.call(QStringLiteral("marquerCommentaireLu"), std::move(args));
}

// The message goes out exactly as given, with no trimming or empty check, and the answer is not
// read.
QCoro::Task<void> SocialCommentsRepository::repondre(models::CommentaireSocial commentaire, QString message,
                                                     bool prive) const
{
    QVariantMap args = scrCommentArgs(commentaire);
    args.insert(QStringLiteral("message"), message);
    args.insert(QStringLiteral("prive"), prive);
    co_await m_client.call(QStringLiteral("repondreCommentaire"), std::move(args));
}

// Returns a proposed text only; posting it takes a separate call to repondre.
QCoro::Task<QString> SocialCommentsRepository::suggerer(models::CommentaireSocial commentaire, QString consigne,
                                                        bool prive) const
{
    QVariantMap args = scrCommentArgs(commentaire);
    args.insert(QStringLiteral("prive"), prive);
    // A blank instruction leaves the key out: "  ton amical " is sent as "ton amical", while three
    // spaces send no consigne.
    const QString guide = consigne.trimmed();
    if (!guide.isEmpty())
        args.insert(QStringLiteral("consigne"), guide);
    const QVariantMap result = co_await m_client.call(QStringLiteral("suggererReponseCommentaire"), std::move(args));
    // A refusal arrives as a normal answer, not as an exception, so ok is tested before the text
    // is read. A raison of "quota" gives the message "Exception: quota".
    if (!models::lecture::vrai(result, QStringLiteral("ok")))
        throw UserFacingError(
            QStringLiteral("Exception: ") +
            models::lecture::texte(result, QStringLiteral("raison"), QStringLiteral("aucune proposition")));
    co_return models::lecture::texte(result, QStringLiteral("texte"));
}

} // namespace zerya::data
