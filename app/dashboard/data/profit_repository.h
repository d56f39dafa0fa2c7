#pragma once

// The profit screen's read: a period's days as the workspace's server sums
// them over every operation and expense it keeps ("profitParJour"), so that
// the device neither reads nor decodes the period's records; with them, when
// asked, the branches. When no server answers (no functions host, it
// cannot be reached, or it does not know the function), the device reads
// the period's records and sums them on the thread pool, capped as the
// cash book caps its reads.

#include "common/cloud/callable_client.h"
#include "common/models/city.h"
#include "dashboard/models/profit_report.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

// What one load read.
struct ProfitLecture {
    QList<dashboard::profit::Jour> jours; // newest first
    OrderedMap<QString, dashboard::profit::Jour> totaux;
    std::optional<QList<models::City>> succursales;
    bool tronque = false; // the device's own read stopped at its cap
};

class ProfitRepository {
public:
    // Null documents: the process's cloud connection; the client, its functions host.
    explicit ProfitRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr,
                              CallableClient client = {});

    // The days of [from, to] that hold a record, as profit::agreger makes
    // them from the period's operations (every branch's, or exactly
    // `succursale`'s) and the expenses of `succursale` (every branch when
    // empty), and their totals; the branches with `succursales`.
    QCoro::Task<ProfitLecture> lire(QDateTime from, QDateTime to, QString succursale, bool succursales) const;

    // The server's answer as days, newest first. Off the UI thread.
    static QList<dashboard::profit::Jour> joursDe(const QVariantMap& reponse);

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    CallableClient m_client;
};

} // namespace zerya::data
