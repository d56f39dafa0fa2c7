#pragma once

// The two one-shot reads behind a client card's sheets: the conversation's
// extra digest numbers, and its last four messages. Cheap to build, holds
// nothing open.

#include "clientbase/models/contact_client.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class DocumentReference;
class DocumentStore;
}

namespace zerya::data {

inline constexpr int kDerniersEchanges = 4;

class ContactClientRepository {
public:
    // Null documents: the process's cloud connection.
    explicit ContactClientRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // Without a conversation identifier both give nothing, unread.
    // The conversation's `digestExtra` lines; a failed read is thrown.
    QCoro::Task<QList<models::LigneNumero>> numerosSupplementaires(QString conversationId) const;
    // The newest four messages by `timestamp`, newest first; a failed read,
    // or a message whose timestamp does not read, is thrown.
    QCoro::Task<QList<models::Echange>> derniersEchanges(QString conversationId) const;

private:
    cloud::DocumentReference conversation(const QString& conversationId) const;

    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
