#pragma once

// Conversation reports that staff send to their workspace's administrators:
// "tenants/{tenantId}/reports". Who reports and who handles is the signed-in
// account given here, never the caller's word.

#include "base/stream.h"
#include "common/models/app_user.h"
#include "users/models/app_report.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

class ReportRepository {
public:
    static constexpr int kMaxReports = 200;

    // account: the signed-in user (none: reports without a reporter, and no
    // handling). Null documents: the process's cloud connection.
    explicit ReportRepository(QString tenantId, std::optional<models::AppUser> account,
                              std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // One new open report stamped with the server's time; the note trimmed.
    // A failure of the store reaches the caller.
    QCoro::Task<void> signaler(QString conversationId, QString contactName, QString motif, QString note) const;

    // The 200 newest reports, newest first, live.
    Stream<QList<models::AppReport>> watch() const;

    // Handled: "done" with the time and the account's name; not handled:
    // "open" alone (the last handling stays written). Only administrators:
    // UserFacingError otherwise.
    QCoro::Task<void> setTraite(QString reportId, bool traite) const;

private:
    QString collectionPath() const;

    QString m_tenantId;
    std::optional<models::AppUser> m_account;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
