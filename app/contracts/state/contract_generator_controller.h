#pragma once

// A contract's making for one client conversation: the templates offered,
// the branch it counts for, then its PDF rendered, stored and the contract
// written with it in one go. A failed attempt is resumed by the next one for
// the same conversation and template (`contracts/data/pending_contracts.h`).
// Owned by the generation's flow, which goes on once the screen is gone.

#include "common/models/app_user.h"
#include "common/models/city.h"
#include "common/models/conversation.h"
#include "common/models/invoice_settings.h"
#include "contracts/data/contract_repository.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::state {

struct ContractGeneratorControllerDeps {
    std::shared_ptr<cloud::DocumentStore> documents; // null: the process's
    // Each empty: the real one.
    std::function<QCoro::Task<models::InvoiceSettings>(QString tenantId)> fetchInvoice;
    std::function<QCoro::Task<QList<models::City>>(QString tenantId)> fetchCities;
    std::function<QCoro::Task<QString>(QByteArray bytes, QString fileName, QString folder, QString contentType,
                                       QString tenantId)>
        upload;
    // Moves the client to the branch (none: no branch); not awaited.
    std::function<QCoro::Task<void>(QString conversationId, std::optional<QString> city)> updateCity;
    std::function<QDateTime()> now;
};

class ContractGeneratorController : public QObject {
    Q_OBJECT
public:
    // The templates to choose from with the contracts' settings; `failure`
    // when they could not be read, `notice` when there is none.
    struct Templates {
        QList<models::ContractTemplate> list;
        models::ContractSettings settings;
        QString failure;
        QString notice;
    };
    // The branch: `settled` when the user may not choose it, else one of
    // `cities` (none: the client's, `current`, stays).
    struct Branch {
        QString current;
        QList<models::City> cities;
        std::optional<QString> settled;
    };
    // The contract written and its PDF at `path`, or why not.
    struct Made {
        std::optional<models::Contract> contract;
        QString path;
        QString failure;
    };

    ContractGeneratorController(QString tenantId, ContractGeneratorControllerDeps deps, QObject* parent = nullptr);
    ~ContractGeneratorController() override;

    QCoro::Task<Templates> templates();
    QCoro::Task<Branch> branch(models::Conversation conversation, models::AppUser user);
    // The client follows the contract's branch when it differs from his; not awaited.
    void moveClient(const models::Conversation& conversation, const QString& city);
    QCoro::Task<Made> make(models::ContractTemplate chosen, models::Conversation conversation, models::AppUser user,
                           models::ContractSettings settings, QString city);

private:
    QCoro::Task<QList<models::City>> fetchCities() const;
    QCoro::Task<models::InvoiceSettings> fetchInvoice() const;

    QString m_tenantId;
    ContractGeneratorControllerDeps m_deps;
    std::shared_ptr<const data::ContractRepository> m_repository;
};

} // namespace zerya::state
