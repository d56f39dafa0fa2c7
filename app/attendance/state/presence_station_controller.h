#pragma once

// The clock-in station's flows: the station's secret read at the start, the
// staff's day read again every few minutes, a clock-in by hand once a
// manager vouched for it, and the sign-out. The screen shows what this
// holds and asks the person; the picker and the dialogs stay with it.

#include "attendance/data/presence_repository.h"
#include "common/cloud/callable_client.h"
#include "common/models/journee_presence.h"
#include "common/models/travailleur.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zerya::cloud {
class Auth;
class DocumentStore;
} // namespace zerya::cloud

namespace zerya::secrets {
class SecretStore;
}

namespace zerya::state {

class AuthController;

class PresenceStationController : public QObject {
    Q_OBJECT
public:
    struct Deps {
        QString tenantId; // empty: no workspace, nothing starts
        std::shared_ptr<cloud::DocumentStore> documents;
        data::CallableClient client;
        data::MiseEnFileArgent file;
        std::shared_ptr<secrets::SecretStore> secrets;
        std::shared_ptr<cloud::Auth> auth; // checks a manager's word
        // Sign-out's two steps; null: the push token's release and the session's sign-out.
        std::function<QCoro::Task<void>()> oublierJetonPush;
        std::function<QCoro::Task<void>()> deconnecter;
        QPointer<AuthController> session;
    };

    // A clock-in by hand, as the server took it.
    struct Pointage {
        std::optional<data::ResultatPointage> resultat; // none: refused, `echec` says why
        QString echec;
    };

    explicit PresenceStationController(Deps deps, QObject* parent = nullptr);
    ~PresenceStationController() override;

    const QString& tenantId() const { return m_deps.tenantId; }
    bool chargement() const { return m_chargement; }
    const QString& panne() const { return m_panne; }
    // Empty until the station's secret is read.
    const QString& secret() const { return m_secret; }
    bool enLigne() const { return m_enLigne; }
    const QList<models::LigneJournee>& lignes() const { return m_lignes; }

    // Reads the station's secret, then the day; a failure is the panne.
    QCoro::Task<void> demarrer();
    // Reads the staff's day again; without the network the list says so
    // and keeps its lines.
    QCoro::Task<void> relire();

    // The people followed for attendance, from the staff's day (the station
    // never reads the workers' records, which carry their pay); none when
    // the day cannot be read.
    QCoro::Task<std::optional<QList<models::Travailleur>>> suivis();
    // Checks a manager's e-mail and password for this workspace, as the
    // confirmation dialog wants it.
    std::function<QCoro::Task<QString>(QString email, QString motDePasse)> verificateur() const;
    // Records the arrival or the exit of a worker; never throws but OwnerGone.
    QCoro::Task<Pointage> pointerAlaMain(QString sens, QString travailleurId);
    // Releases the push token, then ends the session (which takes the
    // station with it).
    QCoro::Task<void> seDeconnecter();

signals:
    // Loading, the panne or the secret moved.
    void changed();
    // The staff's day was read, or could not be: the list and its mark.
    void journeeLue();

private:
    Deps m_deps;
    // Shared with the calls out, which use it up to their end.
    std::shared_ptr<const data::PresenceRepository> m_presence;
    QString m_secret;
    QString m_panne;
    bool m_chargement = true;
    bool m_enLigne = false;
    QList<models::LigneJournee> m_lignes;
};

} // namespace zerya::state
