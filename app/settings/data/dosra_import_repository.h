#pragma once

// Bringing the sales already recorded in Dosra into the workspace, page by
// page, and re-deriving the category of every recorded sale. Also remembers
// each branch's Dosra point of sale in "automations/dosraImport".

#include "common/cloud/callable_client.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

struct DosraImportPage {
    bool fini = true; // only an explicit false asks for another page
    int importees = 0;
    int deja = 0;
    int natives = 0;
    std::optional<int> total;

    static DosraImportPage fromMap(const QVariantMap& map);
};

struct RecategorizePage {
    bool fini = true;
    QString after; // the next page's cursor
    int corrigees = 0;

    static RecategorizePage fromMap(const QVariantMap& map);
};

class DosraImportRepository {
public:
    static constexpr int kImportPageSize = 200;
    static constexpr int kRecategorizePageSize = 300;

    // Null documents: the process's cloud connection.
    explicit DosraImportRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr,
                                   CallableClient client = CallableClient());

    // Branch name → point of sale; nothing remembered: empty.
    QCoro::Task<QMap<QString, QString>> pointsDeVente() const;
    // Merged in, so other branches' entries stay.
    QCoro::Task<void> memoriserPointDeVente(QString branche, QString pointDeVente) const;
    QCoro::Task<DosraImportPage> importerPage(QString branche, QDate du, QString pointDeVente, int page,
                                              QDate au) const;
    QCoro::Task<RecategorizePage> recategoriserPage(QString after) const;

    // "2026-08-06".
    static QString dayKey(const QDate& day);

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    CallableClient m_client;
};

} // namespace zerya::data
