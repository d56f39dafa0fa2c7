#pragma once

// The cloud side of team targets: the targets document
// "tenants/{tenantId}/automations/targets", the staff members who can hold
// targets, and the sale stage given to contacts a sales agent imports
// ("commercialStage" of the pipeline settings). Every write merges, so two
// writers editing different entries never overwrite each other.

#include "base/stream.h"
#include "targets/targets_model.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

class TargetRepository {
public:
    // Null documents: the process's cloud connection.
    explicit TargetRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // A workspace that never saved targets reads as the defaults.
    QCoro::Task<models::TargetsBundle> fetchBundle() const;
    // Accounts whose role is agent, technicien or commercial, by name
    // (plain character order).
    QCoro::Task<QList<models::TeamMember>> team() const;
    // "" when the document or the field is missing.
    Stream<QString> watchCommercialStage() const;
    QCoro::Task<void> setCommercialStage(QString stage) const;

    QCoro::Task<void> save(models::SalesTargets targets) const;
    QCoro::Task<void> clearCompany() const;
    QCoro::Task<void> setCompanyEnabled(bool enabled) const;
    // Empty targets delete the entry, so the account falls back a level.
    QCoro::Task<void> saveForUser(QString uid, models::SalesTargets targets) const;
    QCoro::Task<void> deleteForUser(QString uid) const;
    QCoro::Task<void> setUserEnabled(QString uid, bool enabled) const;
    QCoro::Task<void> saveForRole(QString role, models::SalesTargets targets) const;
    QCoro::Task<void> deleteForRole(QString role) const;
    QCoro::Task<void> setRoleEnabled(QString role, bool enabled) const;
    // Replaces the whole list.
    QCoro::Task<void> saveIndicators(QList<models::TargetIndicator> indicators) const;

private:
    QCoro::Task<void> merge(QVariantMap fields) const;

    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
