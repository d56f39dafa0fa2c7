#pragma once

// The workspace's sales pipeline: the stages of "tenants/{tenantId}/stages",
// the pipeline settings "tenants/{tenantId}/automations/pipeline" with the
// loss reasons, the seeding of the default pipeline, and the renaming of a
// stage that follows into every conversation carrying its name. Also the
// notice of won stages to the server-side client records.

#include "base/stream.h"
#include "common/cloud/callable_client.h"
#include "common/models/sale_stage.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

// Offered when the workspace has never saved its own loss reasons.
QStringList defaultLostReasons();
// The eight stages a new workspace starts with (identifiers stage_0 … stage_7).
QList<models::SaleStage> defaultStages();
// Where "Intéressé" goes in a pipeline sorted by order: before "Démo faite",
// else before the first won or lost stage, else at the end.
int interestedInsertPosition(const QList<models::SaleStage>& sorted);
// The order of a stage added at the bottom: one past the largest order, so
// that a gap left by a deletion never makes it share the last stage's.
int nextStageOrder(const QList<models::SaleStage>& stages);
// The reasons a pipeline settings document holds (the defaults when none).
QStringList lostReasonsFrom(const QVariantMap& pipelineSettings, bool exists);

class StageRepository {
public:
    // Conversations renamed per batch by the client-side rename.
    static constexpr int kRenameBatch = 400;

    // Null documents: the process's cloud connection.
    explicit StageRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // The callable client rename uses for "renameStage" (default: a new
    // CallableClient of the process's cloud connection).
    void setFunctions(std::function<CallableClient()> make) { m_functions = std::move(make); }

    QCoro::Task<QList<models::SaleStage>> fetch() const;
    Stream<QList<models::SaleStage>> watch() const;
    QCoro::Task<void> save(models::SaleStage stage) const;
    QCoro::Task<void> remove(QString stageId) const;
    QCoro::Task<void> reorder(QList<models::SaleStage> stages) const;
    // Asks the server first; renames from this device only when the server
    // could not be reached (a refusal is final).
    QCoro::Task<void> rename(models::SaleStage stage, QString newName) const;

    Stream<QStringList> watchLostReasons() const;
    QCoro::Task<void> saveLostReasons(QStringList reasons) const;

    // The eight default stages when the workspace has none.
    QCoro::Task<void> ensureDefaults() const;
    // Inserts "Intéressé" once into an older pipeline.
    QCoro::Task<void> ensureInterestedStage() const;

private:
    QCoro::Task<void> renameLocally(models::SaleStage stage, QString newName) const;

    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    std::function<CallableClient()> m_functions;
};

class CrmStageRepository {
public:
    explicit CrmStageRepository(CallableClient client = {});
    virtual ~CrmStageRepository() = default;

    // The number of client records the server updated; 0 on any failure.
    virtual QCoro::Task<int> syncWonAll(QStringList conversationIds) const;
    QCoro::Task<bool> syncWon(QString conversationId) const;

private:
    CallableClient m_client;
};


} // namespace zerya::data
