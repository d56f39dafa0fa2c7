#pragma once

// The usage screen's flows: the repository of the operator's workspace,
// made at the first listening; the live reading and the agents' marks; a
// mark written and a new reading asked for. The outcome of a write is told
// over a messenger that outlives the screen. The reading's index is
// prepared by the screen, which draws it.

#include "base/subscription.h"
#include "clientbase/data/mrr_repository.h"
#include "clientbase/models/parc.h"
#include "common/models/app_user.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace zerya::state {

class ParcUsageController : public QObject {
    Q_OBJECT
public:
    using Depot = std::function<std::shared_ptr<data::MrrRepository>(const models::AppUser&, const QString& operatorTenantId)>;

    // How a write's outcome is told, even once the screen is gone.
    struct Messages {
        std::function<void(QString texte)> succes;
        std::function<void(QString texte)> echec;
    };

    // `depot` empty: the process's cloud.
    ParcUsageController(models::AppUser user, QString operatorTenantId, Depot depot, QObject* parent = nullptr);
    ~ParcUsageController() override;

    bool ecoute() const { return m_abonnementParc.isActive(); }
    bool chargement() const { return m_chargement; }
    bool rafraichissement() const { return m_rafraichissement; }
    const QString& erreur() const { return m_erreur; }
    const QMap<QString, models::ParcAction>& marques() const { return m_marques; }
    bool peutEcrire() const { return m_repository != nullptr; }

    // Listens to the reading and the marks (again).
    void ecouter();
    // The screen showed a reading: no more waiting, no more failure.
    void releveMontre();
    void setMarques(QMap<QString, models::ParcAction> marques);

    // Writes the agent's mark on a client: the mark's key, or "-" to remove it.
    QCoro::Task<void> marquer(QString ficheId, QString cle, QString note, Messages messages);
    // Asks for a new reading; true when it was made.
    QCoro::Task<bool> rafraichir(Messages messages);

signals:
    // A reading arrived, to be prepared and shown.
    void releve(const models::ParcSnapshot& snapshot);
    // The reading could not be listened to: `erreur()` says why.
    void releveEchoue();
    void marquesChanged();
    // Waiting for a new reading began or ended.
    void changed();

private:
    models::AppUser m_user;
    QString m_operatorTenantId;
    Depot m_depot;
    std::shared_ptr<data::MrrRepository> m_repository;
    bool m_chargement = true;
    bool m_rafraichissement = false;
    QString m_erreur;
    QMap<QString, models::ParcAction> m_marques;
    Subscription m_abonnementParc;
    Subscription m_abonnementMarques;
};

} // namespace zerya::state
