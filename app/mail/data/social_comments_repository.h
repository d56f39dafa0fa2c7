#pragma once

// The page's comments and posts, `tenants/{tenantId}/socialComments` and
// `socialPosts`, written by the server only: read live, and acted on through
// cloud functions (read mark, answer, AI proposal). Callable failures pass
// through unchanged.

#include "base/stream.h"
#include "common/cloud/callable_client.h"
#include "mail/models/commentaire_social.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

class SocialCommentsRepository {
public:
    static constexpr int kCommentaires = 200;
    static constexpr int kPublications = 60;

    explicit SocialCommentsRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr,
                                      CallableClient client = CallableClient());

    const QString& tenantId() const { return m_tenantId; }

    // Newest first.
    Stream<QList<models::CommentaireSocial>> watch() const;
    // By latest comment, newest first.
    Stream<QList<models::PublicationSociale>> watchPublications() const;
    QCoro::Task<void> marquerLu(models::CommentaireSocial commentaire) const;
    QCoro::Task<void> repondre(models::CommentaireSocial commentaire, QString message, bool prive) const;
    // A refused proposal fails with "Exception: " and the server's reason.
    QCoro::Task<QString> suggerer(models::CommentaireSocial commentaire, QString consigne, bool prive) const;

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    CallableClient m_client;
};

} // namespace zerya::data
