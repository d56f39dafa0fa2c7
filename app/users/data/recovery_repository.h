#pragma once

// Requests to recover an access, served by three cloud functions: listed
// page by page, taken in charge, closed or reopened. Nothing is kept here.
// The callable client's failures pass through unchanged.

#include "common/cloud/callable_client.h"
#include "users/models/recovery_request.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zerya::data {

struct RecoveryPage {
    QList<models::RecoveryRequest> rows;
    qint64 total = 0;
};

struct RecoveryClaim {
    bool claimed = true;
    QString message;
    std::optional<models::RecoveryRequest> row;
};

class RecoveryRepository {
public:
    static constexpr int kPageSize = 50;

    explicit RecoveryRepository(CallableClient client = CallableClient());

    // Empty search or status: not sent.
    QCoro::Task<RecoveryPage> list(int offset, QString search, QString statut) const;
    // Empty channel: not sent.
    QCoro::Task<RecoveryClaim> claim(qint64 id, QString canal) const;
    // No note: none sent (a reopening).
    QCoro::Task<std::optional<models::RecoveryRequest>> resolve(qint64 id, bool done,
                                                                std::optional<QString> note) const;

    // The answers as read (the screen's tests feed them directly).
    static RecoveryPage pageOf(const QVariantMap& answer);
    static RecoveryClaim claimOf(const QVariantMap& answer);
    static std::optional<models::RecoveryRequest> rowOf(const QVariantMap& answer);

private:
    CallableClient m_client;
};

} // namespace zerya::data
