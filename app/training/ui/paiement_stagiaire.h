#pragma once

// Money received from one trainee: added to the enrolment, then, when
// asked, registered as a sale so that the trainee gets the same invoice as
// any other client.

#include "common/models/app_user.h"
#include "common/models/client_details.h"
#include "operations/data/operation_repository.h"
#include "session/app_context.h"
#include "training/data/formation_repository.h"
#include "training/models/inscription.h"
#include "training/models/session_formation.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zerya::ui {

struct PaiementStagiaire {
    std::shared_ptr<const data::FormationRepository> repository;
    models::SessionFormation session;
    models::Inscription inscription;
    // The signed-in user when no session controller is at hand.
    std::optional<models::AppUser> user;
    state::AppContext context;
    std::function<data::OperationRepository()> operations;
};

// The "Encaisser" dialog, the payment, then the invoice when its box stayed
// ticked and `ecran` is still there.
QCoro::Task<void> encaisserStagiaire(QPointer<QWidget> ecran, PaiementStagiaire paiement);
// The sale of one payment and its delivery sheet; failures end in a red
// snack bar, the payment being already recorded.
QCoro::Task<void> facturerStagiaire(QPointer<QWidget> ecran, PaiementStagiaire paiement, double montant);

// The conversation, else the phone; empty when the trainee has neither.
QString cleClientStagiaire(const models::Inscription& inscription);
models::ClientDetails clientStagiaire(const models::Inscription& inscription);

} // namespace zerya::ui
