#pragma once

// The platform's AI providers, read and written through six cloud functions.
// No workspace is named: one registry serves them all. Nothing is caught:
// a refusal arrives as the callable client's exception, with its message.

#include "agent/models/ai_provider.h"
#include "common/cloud/callable_client.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace zerya::data {

class AiProviderRepository {
public:
    explicit AiProviderRepository(CallableClient client = CallableClient());

    // In the server's order; items that are not maps are skipped.
    QCoro::Task<QList<models::AiProvider>> list() const;
    // The saved provider's identifier (empty when the reply gives none).
    QCoro::Task<QString> save(models::AiProviderDraft draft) const;
    // One real, billed call to the provider.
    QCoro::Task<models::AiProviderTrial> test(QString id) const;
    // The only active one of its usage from now on.
    QCoro::Task<void> activate(QString id) const;
    QCoro::Task<void> remove(QString id) const;
    // No conversation provider active: back to the historic configuration.
    QCoro::Task<void> deactivateAll() const;

private:
    CallableClient m_client;
};

} // namespace zerya::data
