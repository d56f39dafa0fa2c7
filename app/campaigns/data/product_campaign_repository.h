#pragma once

// Writing to the buyers of one catalogue product: finding them
// ("productBuyers"), e-mailing them ("sendProductCampaignEmail"), and
// queueing WhatsApp messages for them as pending outgoing messages, which
// the server then sends like every message the application writes.

#include "base/errors.h"
#include "campaigns/models/product_buyer.h"
#include "common/cloud/callable_client.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::models {
class WhatsAppTemplate;
}

namespace zerya::data {

// The server's message, or a fixed sentence for any other failure.
class ProductCampaignException : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

struct ProductEmailOutcome {
    int sent = 0;
    int skipped = 0; // without an address, or failed
};

class ProductCampaignRepository {
public:
    // Two writes per recipient: its message and its conversation's preview.
    static constexpr int kWritesPerCommit = 400;

    // Null documents: the process's cloud connection.
    explicit ProductCampaignRepository(CallableClient client = CallableClient(),
                                       std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    QCoro::Task<models::ProductBuyersResult> buyers(int days, QString productId, bool sinceMode,
                                                    QString tenantId) const;
    QCoro::Task<ProductEmailOutcome> sendEmail(QStringList conversationIds, QString subject, QString tenantId,
                                               QString text) const;
    // One pending outgoing message per conversation, committed 200
    // recipients at a time, each commit awaited before the next; commits
    // made before a failure stay written. An identifier that names no
    // conversation of the workspace fails the whole call before anything is
    // written. Without a template: free text.
    QCoro::Task<void> queueWhatsapp(QString tenantId, QStringList conversationIds, QString message,
                                    QString agentName, std::optional<models::WhatsAppTemplate> viaTemplate) const;

    // The message document written for one recipient (its timestamp the
    // server's time).
    static QVariantMap whatsappMessage(const QString& conversationId, const QString& message,
                                       const QString& agentName, const models::WhatsAppTemplate* viaTemplate);

private:
    QCoro::Task<QVariantMap> call(QString name, QVariantMap args) const;

    CallableClient m_client;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
