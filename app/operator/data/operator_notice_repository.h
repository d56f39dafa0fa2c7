#pragma once

// The notices the platform's operator sends to the accounts of a workspace
// (the console's "push" broadcast): `tenants/{tenantId}/operatorNotices`,
// each naming its recipients. Read by the accounts they were sent to.

#include "base/stream.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

struct OperatorNotice {
    QString id;
    QString title;
    QString body;
    std::optional<QDateTime> at; // none until the server has stamped it
    bool operator==(const OperatorNotice&) const = default;
};

class OperatorNoticeRepository {
public:
    // Most notices one read brings, the newest.
    static constexpr int kLimit = 20;

    // Null documents: the process's cloud connection.
    explicit OperatorNoticeRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // The newest notices sent to this account, newest first, again on each change.
    Stream<QList<OperatorNotice>> watchFor(const QString& uid) const;

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
