#pragma once

// What the session detail screen shares with its three tabs: its
// repository, and the live session and enrolment list it follows.

#include "common/models/app_user.h"
#include "session/app_context.h"
#include "training/data/formation_repository.h"
#include "training/models/inscription.h"
#include "training/models/session_formation.h"

#include "base/stream.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace zerya::ui {

struct DetailSession {
    std::shared_ptr<const data::FormationRepository> repository;
    QString sessionId;
    Stream<std::optional<models::SessionFormation>> session;
    Stream<QList<models::Inscription>> inscriptions;
    std::optional<models::AppUser> user;
    state::AppContext context;
};

} // namespace zerya::ui
