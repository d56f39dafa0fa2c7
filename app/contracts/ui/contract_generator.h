#pragma once

// Makes one contract for one client conversation: template and branch
// chosen, variables filled, PDF rendered and stored, then the contract
// written with its PDF in one go. A failed attempt is resumed by the next
// one for the same conversation and template: same document, same number,
// also after the program was closed (`contracts/data/pending_contracts.h`).

#include "common/models/app_user.h"
#include "common/models/city.h"
#include "common/models/conversation.h"
#include "common/models/invoice_settings.h"
#include "contracts/data/contract_repository.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

struct ContractGeneratorDeps {
    std::shared_ptr<cloud::DocumentStore> documents; // null: the process's
    // Each empty: the real one.
    std::function<QCoro::Task<models::InvoiceSettings>(QString tenantId)> fetchInvoice;
    std::function<QCoro::Task<QList<models::City>>(QString tenantId)> fetchCities;
    std::function<QCoro::Task<QString>(QByteArray bytes, QString fileName, QString folder, QString contentType,
                                       QString tenantId)>
        upload;
    // Moves the client to the branch (none: no branch); not awaited.
    std::function<QCoro::Task<void>(QString conversationId, std::optional<QString> city)> updateCity;
    std::function<QCoro::Task<void>(QWidget* context, QString path)> showPdf;
    std::function<QDateTime()> now;
};

class ContractGenerator {
public:
    static QCoro::Task<std::optional<models::Contract>> generate(QWidget* context, models::Conversation conversation,
                                                                 QString tenantId, std::optional<models::AppUser> user,
                                                                 ContractGeneratorDeps deps = {});
    // The branch the contract counts for; empty for none.
    static QCoro::Task<QString> resolveCity(QWidget* context, models::Conversation conversation, QString tenantId,
                                            models::AppUser user, ContractGeneratorDeps deps);
};

} // namespace zerya::ui
