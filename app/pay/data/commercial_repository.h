#pragma once

// The repository of the sales agents' pay, over `tenants/{tenantId}`: the
// house scheme (`automations/commercial`), each agent's derogation (the field
// "commercial" of `users/{uid}`) and the two statement functions. Cheap to
// build, holds nothing open.

#include "common/cloud/callable_client.h"
#include "pay/models/decompte_commercial.h"
#include "pay/models/schema_commercial.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentReference;
class DocumentStore;
}

namespace zerya::data {

class CommercialRepository {
public:
    // Null documents: the process's cloud connection.
    explicit CommercialRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr,
                                  CallableClient client = CallableClient());

    const QString& tenantId() const { return m_tenantId; }

    // "Seul un administrateur peut modifier la rémunération des commerciaux."
    static QString refusNonAdministrateur();

    // The house scheme, read once; every default while the document is
    // missing or empty. Store failures and FormatError reach the caller.
    QCoro::Task<models::SchemaCommercial> schema() const;
    // The agent's own scheme, read once from `commercialSchemes/{uid}` (out of
    // his colleagues' reach), else from the map "commercial" his user document
    // held before; nothing when both are missing or empty.
    QCoro::Task<std::optional<models::SchemaCommercial>> derogation(QString uid) const;

    // Only an administrator's save is written; any other fails with
    // UserFacingError(refusNonAdministrateur()) and writes nothing.
    // The house scheme, merged into its document (other fields stay).
    QCoro::Task<void> enregistrer(models::SchemaCommercial schema, bool parAdministrateur) const;
    // The agent's derogation replaces his `commercialSchemes/{uid}` as a
    // whole, and the map "commercial" his user document held goes, nothing
    // else of it; the user document must exist ("not-found" otherwise).
    QCoro::Task<void> enregistrerDerogation(QString uid, models::SchemaCommercial schema,
                                            bool parAdministrateur) const;

    // "commercialDecompte" for the period from `du` to `au` (day keys):
    // every agent of the workspace, or the one named by `uid`. Cloud failures
    // arrive as CallableException, a result of the wrong shape as FormatError.
    QCoro::Task<models::ResultatDecomptes> decompte(QString du, QString au, QString uid = {}) const;
    // "commercialPerformance" over "trimestre", "semestre" or "annee".
    QCoro::Task<models::ResultatPerformances> performance(QString periode, QString uid = {}) const;
    // The same for a run of the team in its order: the agents from `debut`,
    // `limite` of them at most (all the others when 0); the statements'
    // `total` says how many the team has. The runs joined are the whole
    // answer, so that a screen shows its first agents before the rest.
    QCoro::Task<models::ResultatDecomptes> decompteTranche(QString du, QString au, int debut, int limite) const;
    QCoro::Task<models::ResultatPerformances> performanceTranche(QString periode, int debut, int limite) const;

private:
    QCoro::Task<models::ResultatDecomptes> decompteDe(QVariantMap args) const;
    QCoro::Task<models::ResultatPerformances> performanceDe(QVariantMap args) const;
    cloud::DocumentReference schemaDoc() const;
    cloud::DocumentReference userDoc(const QString& uid) const;
    cloud::DocumentReference derogationDoc(const QString& uid) const;

    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    CallableClient m_client;
};

} // namespace zerya::data
