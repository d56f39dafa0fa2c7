#pragma once

// The offer page's flows: the plans and billable services followed live,
// each written or deleted with its outcome told in words, and the active
// catalogue services read for an import whose report may come after the
// page is gone. The page opens the sheets and asks the user.

#include "base/subscription.h"
#include "common/models/catalog_item.h"
#include "subscribers/data/abonnement_repository.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace zerya::state {

class OffreAboController : public QObject {
    Q_OBJECT
public:
    // The workspace's active catalogue items.
    using LectureCatalogue = std::function<QCoro::Task<QList<models::CatalogItem>>(QString tenantId)>;

    // `catalogue` empty: the workspace's catalogue.
    OffreAboController(data::AbonnementRepository repository, LectureCatalogue catalogue, QObject* parent = nullptr);
    ~OffreAboController() override;

    const data::AbonnementRepository& repository() const { return m_repo; }
    bool peutGerer() const { return m_repo.peutGerer(); }
    const QList<models::FormuleAbo>& formules() const { return m_formules; }
    const QList<models::ServiceAbo>& services() const { return m_services; }

    // The services as the server holds them now, for a plan's sheet; none
    // (and its failure told) when unread.
    QCoro::Task<std::optional<QList<models::ServiceAbo>>> lireServices();
    QCoro::Task<void> enregistrerFormule(models::FormuleAbo formule);
    QCoro::Task<void> supprimerFormule(QString id);
    QCoro::Task<void> enregistrerService(models::ServiceAbo service);
    QCoro::Task<void> supprimerService(QString id);

    // The catalogue's active services, to be picked from; none when there is
    // nothing to offer (and why told).
    QCoro::Task<std::optional<QList<models::CatalogItem>>> servicesDuCatalogue();
    // Writes the picked items as billable services. The write runs on with a
    // repository of its own once the controller is gone; a failure is in
    // the report, never thrown.
    QCoro::Task<data::ImportServicesAbo> importer(QList<models::CatalogItem> coches) const;

    // What an import wrote, in words.
    static QString texteImport(const data::ImportServicesAbo& r);

signals:
    void formulesChanged();
    void servicesChanged();
    // An outcome to show the user.
    void annonce(const QString& message);

private:
    data::AbonnementRepository m_repo;
    LectureCatalogue m_catalogue;
    QList<models::FormuleAbo> m_formules;
    QList<models::ServiceAbo> m_services;
    std::vector<Subscription> m_flux;
};

} // namespace zerya::state
