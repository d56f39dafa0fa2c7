#pragma once

// The workspace's trade: a sheet of the platform's business sectors, whose
// choice the server records for the workspace (and which then opens or
// closes the sector's screens).

#include "common/models/app_user.h"
#include "common/models/business_sector.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QWidget;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

// The active sectors and, withdrawn or not, the current one; by order, then name.
QList<models::BusinessSector> sectorChoices(QList<models::BusinessSector> all, const QString& currentSectorId);
// "formation" in words; any other key as it is.
QString sectorModuleLabel(const QString& key);

// Refuses anyone but an administrator. Completes when the whole exchange is
// over; every failure ends in the red snack bar. `documents`: null for the
// process's cloud connection.
QCoro::Task<void> choisirSecteur(QWidget* context, std::optional<models::AppUser> caller, QString currentSectorId,
                                 QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr);

} // namespace zerya::ui
