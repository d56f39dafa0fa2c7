#pragma once

// The current workspace and its business sector, followed live (cache
// first) while a session is open.

#include "base/subscription.h"
#include "common/models/business_sector.h"
#include "common/models/tenant.h"

#include <QObject>

#include <functional>
#include <optional>

namespace zerya {
template<class T>
class Stream;
}

namespace zerya::cloud {
struct DocumentSnapshot;
}

namespace zerya::state {

class TenantController : public QObject {
    Q_OBJECT

public:
    using FollowDocument = std::function<Stream<cloud::DocumentSnapshot>(const QString& path)>;

    // Follows documents with the safe reads of the process's cloud.
    explicit TenantController(QObject* parent = nullptr);
    TenantController(FollowDocument follow, QString operatorTenantId, QObject* parent = nullptr);
    ~TenantController() override;

    const std::optional<models::Tenant>& tenant() const { return m_tenant; }
    const std::optional<models::BusinessSector>& secteur() const { return m_secteur; }

    // Starts following the workspace; returns at once.
    void load(const QString& tenantId);
    // Stops following and forgets everything.
    void clear();

    // The workspace's header name, or "Zerya Business" before it is loaded.
    QString headerName() const;
    // A loaded workspace with neither WhatsApp nor e-mail switched on.
    bool hasNoChannel() const;

signals:
    void changed();

private:
    void suivreSecteur(const QString& sectorId);

    FollowDocument m_follow;
    QString m_operatorTenantId;
    Subscription m_tenantSub;
    Subscription m_secteurSub;
    std::optional<models::Tenant> m_tenant;
    std::optional<models::BusinessSector> m_secteur;
    QString m_secteurId;
};

} // namespace zerya::state
