#pragma once

// The private conversations of the page and of the Instagram account,
// `tenants/{tenantId}/socialThreads` and their `messages`, written by the
// server only: read live, paged back, and acted on through cloud functions
// (read mark, reply, AI proposal). Callable failures pass through unchanged.

#include "base/stream.h"
#include "common/cloud/callable_client.h"
#include "mail/models/fil_social.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

class SocialThreadsRepository {
public:
    static constexpr int kFils = 100;
    static constexpr int kMessagesEnDirect = 120;
    static constexpr int kMessagesParPage = 60;

    explicit SocialThreadsRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr,
                                     CallableClient client = CallableClient());

    const QString& tenantId() const { return m_tenantId; }

    // Newest message first, 100 threads.
    Stream<QList<models::FilSocial>> watch() const;
    // The 120 newest, delivered oldest first.
    Stream<QList<models::MessageSocial>> watchMessages(QString filId) const;
    // Up to 60 messages older than the given one (its time, then its
    // identifier: messages sharing that time are not skipped), oldest first;
    // empty when nothing older exists.
    QCoro::Task<QList<models::MessageSocial>> messagesAvant(QString filId, models::MessageSocial plusVieux) const;
    QCoro::Task<void> marquerLu(QString filId) const;
    // The text comes trimmed.
    QCoro::Task<void> envoyer(QString filId, QString message) const;
    // The proposed text; fails with the server's reason ("aucune proposition").
    QCoro::Task<QString> suggerer(QString filId, QString consigne) const;

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    CallableClient m_client;
};

} // namespace zerya::data
