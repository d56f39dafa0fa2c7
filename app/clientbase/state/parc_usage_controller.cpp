/*
 * Holds the usage screen's two live subscriptions and its two writes. Readings are passed on by
 * signal and not stored, while the marks are kept here and announced. Both writes go through one
 * free coroutine that turns the outcome into a message and a bool. ecouter() has to run first,
 * since it creates the repository the writes need.
 */
#include "clientbase/state/parc_usage_controller.h"

#include "base/errors.h"
#include "base/guarded_await.h"

namespace zerya::state {

namespace {

// Rethrows the stored exception to sort it by type: a MrrException gives its own message, anything
// else goes through failureText.
QString texteEchec(const std::exception_ptr& echec)
{
    try {
        std::rethrow_exception(echec);
    } catch (const data::MrrException& e) {
        return e.message();
    } catch (...) {
        return failureText(std::current_exception());
    }
}

// Runs the write to its end and tells its outcome, whatever becomes of the
// screen; never touches the controller.
QCoro::Task<bool> ecrireEtDire(QCoro::Task<QString> appel, ParcUsageController::Messages messages)
{
    try {
        const QString texte = co_await std::move(appel);
        if (messages.succes)
            messages.succes(texte);
        co_return true;
    } catch (...) {
        if (messages.echec)
            messages.echec(texteEchec(std::current_exception()));
        co_return false;
    }
}

// Parameters are taken by value because they live in the coroutine's frame: the shared pointer
// keeps the repository alive until the write ends, even if the controller goes first.
QCoro::Task<QString> marquerPuisDire(std::shared_ptr<data::MrrRepository> depot, QString ficheId, QString cle,
                                     QString note)
{
    // The key "-" asks for removal: type and note are then both sent empty, so a note passed along
    // with it is dropped.
    const bool retrait = cle == QLatin1String("-");
    const QString type = retrait ? QString() : cle;
    co_await depot->marquerAction(std::move(ficheId), retrait ? QString() : note, type);
    co_return retrait ? QStringLiteral("Trace retirée.")
                      : QStringLiteral("C'est noté — vos collègues le verront sur cette fiche.");
}

QCoro::Task<QString> releverPuisDire(std::shared_ptr<data::MrrRepository> depot)
{
    co_return co_await depot->rafraichir();
}

} // namespace

ParcUsageController::ParcUsageController(models::AppUser user, QString operatorTenantId, Depot depot, QObject* parent)
    : QObject(parent), m_user(std::move(user)), m_operatorTenantId(std::move(operatorTenantId)),
      m_depot(std::move(depot))
{
}

ParcUsageController::~ParcUsageController()
{
    m_abonnementParc = {};
    m_abonnementMarques = {};
}

void ParcUsageController::ecouter()
{
    if (!m_repository)
        m_repository = m_depot ? m_depot(m_user, m_operatorTenantId)
                               : std::make_shared<data::MrrRepository>(m_user.tenantId, m_user, m_operatorTenantId);
    // Dropped before listening again: a plain assignment would run listen() first and leave the
    // old and new subscriptions overlapping.
    m_abonnementMarques = {};
    m_abonnementMarques = m_repository->watchOutreach().listen(
        [this](const QMap<QString, models::ParcAction>& marques) { setMarques(marques); },
        [](std::exception_ptr) {}); // the marks stay as they were
    m_abonnementParc = {};
    m_abonnementParc = m_repository->watchParc().listen(
        [this](const models::ParcSnapshot& snapshot) { emit releve(snapshot); },
        [this](std::exception_ptr erreur) {
            // Set before the signal, so a slot that reads erreur() and chargement() already sees
            // the failure.
            m_erreur = failureText(erreur);
            m_chargement = false;
            emit releveEchoue();
        });
}

void ParcUsageController::releveMontre()
{
    m_chargement = false;
    m_erreur.clear();
}

void ParcUsageController::setMarques(QMap<QString, models::ParcAction> marques)
{
    m_marques = std::move(marques);
    emit marquesChanged();
}

QCoro::Task<void> ParcUsageController::marquer(QString ficheId, QString cle, QString note, Messages messages)
{
    if (!m_repository)
        co_return;
    // The outcome is told even when the screen closed meanwhile.
    co_await guarded(this, ecrireEtDire(marquerPuisDire(m_repository, std::move(ficheId), std::move(cle),
                                                        std::move(note)),
                                        std::move(messages)));
}

QCoro::Task<bool> ParcUsageController::rafraichir(Messages messages)
{
    // A call made while another is waiting returns false at once and tells no message.
    if (!m_repository || m_rafraichissement)
        co_return false;
    m_rafraichissement = true;
    emit changed();
    // The outcome is told even when the screen closed meanwhile.
    const bool reussi = co_await guarded(this, ecrireEtDire(releverPuisDire(m_repository), std::move(messages)));
    // A failed call comes back as false rather than as an exception, so the flag is lowered after
    // a failure too.
    m_rafraichissement = false;
    emit changed();
    co_return reussi;
}

} // namespace zerya::state
