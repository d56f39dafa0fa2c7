#pragma once

// Makes one contract for one client conversation: template and branch
// chosen, variables filled, PDF rendered and stored, then the contract
// written with its PDF in one go. A failed attempt is resumed by the next
// one for the same conversation and template: same document, same number,
// also after the program was closed (`contracts/data/pending_contracts.h`).

#include "common/models/app_user.h"
#include "common/models/city.h"
#include "common/models/conversation.h"
#include "contracts/data/contract_repository.h"
#include "contracts/state/contract_generator_controller.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace zerya::ui {

// The controller's, with how the PDF is shown (empty: the real one).
struct ContractGeneratorDeps : state::ContractGeneratorControllerDeps {
    std::function<QCoro::Task<void>(QWidget* context, QString path)> showPdf;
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
