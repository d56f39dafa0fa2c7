#pragma once

// Reports of a contact that staff send to their workspace's administrators:
// "tenants/{tenantId}/reports". Write only.

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

struct ContactReport {
    QString contactName;
    QString conversationId;
    QString motif;
    QString note;
    QString reporterName;
    QString reporterUid;
};

class ReportRepository {
public:
    // Null documents: the process's cloud connection.
    explicit ReportRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // One new document stamped with the server's time; a failure reaches the caller.
    QCoro::Task<void> signaler(ContactReport report) const;

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
