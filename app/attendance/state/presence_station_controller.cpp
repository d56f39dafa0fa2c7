/*
 * Runs the clock-in station: demarrer() obtains the secret, then calls relire() for the staff's
 * day, which can be repeated on its own afterwards. State reaches the screen through two signals,
 * changed() for the secret, loading and breakdown, and journeeLue() for the list, so a lost
 * network touches the list without hiding the code. Worker lists, manual clock-ins and the
 * manager's check are answers to the caller and leave that state alone.
 */
#include "attendance/state/presence_station_controller.h"

#include "attendance/data/confirmation_rh.h"
#include "attendance/models/message_presence.h"
#include "base/guarded_await.h"
#include "common/services/notification_service.h"
#include "session/auth_controller.h"

namespace zerya::state {

PresenceStationController::PresenceStationController(Deps deps, QObject* parent)
    : QObject(parent), m_deps(std::move(deps))
{
    if (m_deps.tenantId.isEmpty()) {
        m_chargement = false;
        m_panne = QStringLiteral("Entreprise inconnue.");
        return;
    }
    // The dependencies are copied, not moved: tenantId() and verificateur() still read them from
    // m_deps later.
    m_presence = std::make_shared<const data::PresenceRepository>(m_deps.tenantId, m_deps.documents, m_deps.client,
                                                            m_deps.file, m_deps.secrets);
}

PresenceStationController::~PresenceStationController() = default;

QCoro::Task<void> PresenceStationController::demarrer()
{
    m_chargement = true;
    m_panne.clear();
    emit changed();
    if (!m_presence) {
        m_chargement = false;
        m_panne = QStringLiteral("Entreprise inconnue.");
        emit changed();
        co_return;
    }
    // The repository's call goes on using it after its answer: it is kept
    // for the wait, whatever becomes of this.
    const std::shared_ptr<const data::PresenceRepository> presence = m_presence;
    const auto secret = co_await attempt(this, presence->secretDuPoste());
    m_chargement = false;
    if (!secret) {
        m_panne = models::echecPresence(secret.error());
        emit changed();
        co_return;
    }
    m_secret = secret->secret;
    // Announced before the day is read, so the code can be shown while the list is still on its
    // way.
    emit changed();
    co_await relire();
}

QCoro::Task<void> PresenceStationController::relire()
{
    // Does nothing until demarrer() has a secret, and emits nothing either.
    if (!m_presence || m_secret.isEmpty())
        co_return;
    // Only the list waits for the network: it says so, the code goes on.
    const std::shared_ptr<const data::PresenceRepository> presence = m_presence;
    const auto jour = co_await attempt(this, presence->journee());
    m_enLigne = jour.ok();
    // On a failure the lines of the last good read stay, and m_enLigne alone tells that they are
    // old.
    if (jour)
        m_lignes = jour->lignes;
    emit journeeLue();
}

QCoro::Task<std::optional<QList<models::Travailleur>>> PresenceStationController::suivis()
{
    if (!m_presence)
        co_return std::nullopt;
    const std::shared_ptr<const data::PresenceRepository> presence = m_presence;
    // A read of its own, which leaves m_lignes and m_enLigne as they were.
    const auto jour = co_await attempt(this, presence->journee());
    if (!jour)
        co_return std::nullopt;
    QList<models::Travailleur> suivis;
    for (const models::LigneJournee& ligne : std::as_const(jour->lignes)) {
        // Built from the day's line, so fields other than these keep their defaults. The two flags
        // are set by hand because the line does not supply them here.
        models::Travailleur t;
        t.id = ligne.travailleurId;
        t.nom = ligne.nom;
        t.posteNom = ligne.posteNom;
        t.actif = true;
        t.suiviPresence = true;
        suivis << t;
    }
    co_return suivis;
}

std::function<QCoro::Task<QString>(QString, QString)> PresenceStationController::verificateur() const
{
    // Captures copies and not `this`, so the dialog may keep the function after the controller is
    // gone.
    return [tenantId = m_deps.tenantId, auth = m_deps.auth, documents = m_deps.documents](QString email,
                                                                                          QString motDePasse) {
        return data::confirmerResponsableRh(tenantId, std::move(email), std::move(motDePasse), auth, documents);
    };
}

QCoro::Task<PresenceStationController::Pointage> PresenceStationController::pointerAlaMain(QString sens,
                                                                                         QString travailleurId)
{
    Pointage pointage;
    if (!m_presence)
        co_return pointage;
    const std::shared_ptr<const data::PresenceRepository> presence = m_presence;
    auto fait = co_await attempt(this, presence->pointerAlaMain(std::move(sens), std::move(travailleurId)));
    // One of the two fields is filled: the server's result, or the text of the refusal.
    if (fait)
        pointage.resultat = std::move(*fait);
    else
        pointage.echec = models::echecPointage(fait.error());
    co_return pointage;
}

QCoro::Task<void> PresenceStationController::seDeconnecter()
{
    // What is needed afterwards is kept now: the station goes with the session.
    const auto deconnecter = m_deps.deconnecter;
    // A QPointer turns null if the session object is destroyed during the first wait, which the
    // test before signOut() relies on.
    const QPointer<AuthController> session = m_deps.session;
    // The token goes first, while the session is still open; the sign-out comes after it.
    if (m_deps.oublierJetonPush)
        co_await guarded(this, m_deps.oublierJetonPush());
    else
        co_await guarded(this, services::NotificationService::instance().onSignedOut());
    if (deconnecter)
        co_await deconnecter();
    else if (session)
        co_await session->signOut();
}

} // namespace zerya::state
