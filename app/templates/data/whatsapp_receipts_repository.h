#pragma once

// Whether clients see their messages read and the "typing…" bubble: field
// "accusesLecture" of "tenants/{tenantId}/automations/whatsapp". The cloud
// does the sending; the application only stores the choice.

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

class AccusesLectureRepository {
public:
    // Null documents: the process's cloud connection.
    explicit AccusesLectureRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // True only when the field holds true. Fails when the read fails.
    QCoro::Task<bool> lire() const;
    // Merges the field into the document. Fails when the write fails.
    QCoro::Task<void> ecrire(bool actifs) const;

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
