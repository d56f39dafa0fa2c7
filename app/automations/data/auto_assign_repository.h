#pragma once

// The workspace's time slots of automatic assignment,
// "tenants/{tenantId}/assignmentRules", and the time offset in which the
// cloud reads them, "autoAssign.tzOffsetMinutes" of the workspace document.

#include "automations/models/assignment_rule.h"
#include "base/stream.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

class AutoAssignRepository {
public:
    // Minutes east of UTC when the workspace has chosen none.
    static constexpr int kDefaultOffsetMinutes = 120;

    AutoAssignRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents);

    // Every rule by start (ascending), again on each change.
    Stream<QList<models::AssignmentRule>> watch() const;
    // The rule's five values (its identifier is not used).
    QCoro::Task<void> add(models::AssignmentRule rule) const;
    // Rewrites the five values with merge: other keys of the document stay.
    QCoro::Task<void> update(QString id, models::AssignmentRule rule) const;
    QCoro::Task<void> remove(QString id) const;
    QCoro::Task<void> setEnabled(QString id, bool enabled) const;

    // 120 when the document, the map or the key is missing.
    QCoro::Task<int> timezoneOffset() const;
    QCoro::Task<void> setTimezoneOffset(int minutes) const;

private:
    QString collectionPath() const;

    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
