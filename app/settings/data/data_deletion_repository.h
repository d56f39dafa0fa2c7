#pragma once

// The erasure of the signed-in user's own account: a 6-digit code is
// e-mailed, then the server checks it and deletes the account.

#include "common/cloud/callable_client.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace zerya::data {

struct DeletionCode {
    int expiresInMinutes = 15;
    QString maskedEmail;
};

class DataDeletionRepository {
public:
    explicit DataDeletionRepository(CallableClient client = CallableClient());

    QCoro::Task<DeletionCode> requestCode() const;
    // The code is sent trimmed.
    QCoro::Task<void> confirm(QString code) const;

private:
    CallableClient m_client;
};

} // namespace zerya::data
