#pragma once

// The workspace's workers as the human-resources module stores them,
// "tenants/{tenantId}/rhTravailleurs": the composer offers them as contact
// cards. Read only.

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

struct Travailleur {
    QString id;
    QString nom;
    QString telephone;
    QString telephone2;
    QString posteNom; // the job title
    bool actif = true;
    bool operator==(const Travailleur&) const = default;
};

class RhRepository {
public:
    // Null documents: the process's cloud connection.
    explicit RhRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // Every worker ordered by name, read once; a failure reaches the caller.
    QCoro::Task<QList<Travailleur>> fetchTravailleurs() const;

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
