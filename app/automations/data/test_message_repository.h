#pragma once

// Sends the automatic message being edited, before it is saved, to a real
// WhatsApp number through the same cloud path as an automatic send, and
// remembers the last number used in the workspace document
// ("automation.testPhone").

#include "base/errors.h"
#include "common/cloud/callable_client.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::models {
struct AutoMessageContent;
}

namespace zerya::data {

// A failed test send, its message ready for the user.
class TestMessageException : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

class TestMessageRepository {
public:
    // Without a document store: the process's cloud connection's.
    explicit TestMessageRepository(QString tenantId, CallableClient client = CallableClient(),
                                   std::shared_ptr<cloud::DocumentStore> db = nullptr);

    // "" when the document, the map or the key is missing. Read failures
    // reach the caller.
    QCoro::Task<QString> lastTestPhone() const;
    // Merged, so the rest of "automation" stays.
    QCoro::Task<void> rememberTestPhone(QString phone) const;
    // "sendTestMessage" with {phone (trimmed), fallbackAgent, content}; every
    // failure is a TestMessageException.
    QCoro::Task<void> send(models::AutoMessageContent content, QString fallbackAgent, QString phone) const;

private:
    cloud::DocumentStore& documents() const;

    QString m_tenantId;
    CallableClient m_client;
    std::shared_ptr<cloud::DocumentStore> m_db;
};

} // namespace zerya::data
