#pragma once

// The workspace's e-mail inbox settings as other screens need them: the
// sending addresses of "tenants/{tenantId}/automations/email".

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

class EmailInboxRepository {
public:
    // Null documents: the process's cloud connection.
    explicit EmailInboxRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // The list "addresses", each trimmed and in lower case, blanks dropped;
    // empty when the document or the list is missing, and on any failure.
    QCoro::Task<QStringList> senderAddresses() const;

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
