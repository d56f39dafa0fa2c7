#pragma once

// The service-level alerts of a workspace: the document
// "tenants/{tenantId}/automations/sla" that the cloud reads to warn the
// assigned agent, then the administrators, when a client waits too long.

#include "base/stream.h"

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

struct SlaSettings {
    static constexpr int kMinMinutes = 1;
    static constexpr int kMaxMinutes = 1440; // one day

    bool enabled = false;
    int warnMinutes = 10;
    int escalateMinutes = 30;

    // A missing document gives the defaults; delays are held within a day
    // and the escalation is never below the warning.
    static SlaSettings fromMap(const QVariantMap& data, bool exists);

    bool operator==(const SlaSettings&) const = default;
};

class SlaRepository {
public:
    // Null documents: the process's cloud connection.
    explicit SlaRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    Stream<SlaSettings> watch() const;
    // Merges the three settings and the server's time into the document.
    QCoro::Task<void> save(SlaSettings settings) const;

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
