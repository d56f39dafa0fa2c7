#pragma once

// The workspace's follow-up sequence settings, one document
// "tenants/{tenantId}/automations/followUp" that the server reads when it
// runs the sequences.

#include "automations/models/follow_up_config.h"
#include "base/stream.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

class FollowUpConfigRepository {
public:
    // `documents`: none means the process's cloud.
    explicit FollowUpConfigRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // The defaults while the document is missing.
    Stream<models::FollowUpConfig> watch() const;
    // One merge of every key, both step lists written whole, and the save time.
    QCoro::Task<void> save(models::FollowUpConfig config) const;

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
