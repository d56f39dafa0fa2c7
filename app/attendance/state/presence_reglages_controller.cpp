/*
 * Holds a working copy of the attendance rules between a read and a write of the repository.
 * charger() fills the copy, the edit methods change it in memory, and enregistrer() sends it
 * whole, which it does only after a read has succeeded. renouveler() needs no read. The loading
 * and busy flags keep a save from starting during a load or another call, and changed() is emitted
 * when they move, not on an edit.
 */
#include "attendance/state/presence_reglages_controller.h"

#include "attendance/models/horaire_service.h"
#include "attendance/models/message_presence.h"
#include "base/guarded_await.h"

#include <algorithm>

namespace zerya::state {

using models::JourFerie;

PresenceReglagesController::PresenceReglagesController(QString tenantId,
                                                       std::shared_ptr<cloud::DocumentStore> documents,
                                                       data::CallableClient client, QObject* parent)
    : QObject(parent)
{
    // Without a tenant there is no repository, and its absence is what the other methods test.
    // Loading is lowered here since no read will come to lower it.
    if (tenantId.isEmpty())
        m_chargement = false;
    else
        m_repo = std::make_shared<const data::PresenceRepository>(std::move(tenantId), std::move(documents),
                                                                  std::move(client));
}

PresenceReglagesController::~PresenceReglagesController() = default;

void PresenceReglagesController::majJour(const QString& cle, const models::JourHoraire& jour)
{
    // Touches the working copy alone; the stored schedule changes at the next enregistrer().
    models::HorairePresence horaire = m_reglages.horaire;
    horaire.insert(cle, jour);
    m_reglages.horaire = std::move(horaire);
}

void PresenceReglagesController::ajouterFerie(const QDate& jour, const QString& nom)
{
    // Keeps month and day: 1 May 2025 gives "2025-05-01", then "05-01". The year is dropped so
    // that the holiday recurs.
    const QString date = jour.toString(QStringLiteral("yyyy-MM-dd")).mid(5);
    QList<JourFerie> feries;
    for (const JourFerie& ferie : m_reglages.feries)
        if (ferie.date != date)
            feries << ferie;
    feries << JourFerie{date, nom.trimmed(), true};
    // Dates are compared as text, which puts "MM-dd" entries in calendar order because both parts
    // have two digits: "05-01" comes before "12-25".
    std::stable_sort(feries.begin(), feries.end(),
                     [](const JourFerie& a, const JourFerie& b) { return a.date < b.date; });
    m_reglages.feries = std::move(feries);
}

void PresenceReglagesController::retirerFerie(const QString& date)
{
    QList<JourFerie> feries = m_reglages.feries;
    feries.removeIf([&date](const JourFerie& f) { return f.date == date; });
    m_reglages.feries = std::move(feries);
}

QCoro::Task<bool> PresenceReglagesController::charger()
{
    if (!m_repo)
        co_return false;
    // The coroutine's own reference keeps the repository alive through the wait.
    const std::shared_ptr<const data::PresenceRepository> repo = m_repo;
    m_chargement = true;
    emit changed();
    auto lu = co_await attempt(this, repo->fetchReglages());
    m_chargement = false;
    if (!lu) {
        // The built-in rules shown instead would be written over the stored
        // ones: nothing to edit until a read succeeds.
        m_echec = QStringLiteral("Les règles de présence n'ont pas pu être lues : ") + models::echecPresence(lu.error());
        emit changed();
        co_return true;
    }
    // Stored rules without a schedule get the default one, so the form has days to show. It
    // reaches the store only if the person saves.
    if (lu->horaire.isEmpty())
        lu->horaire = models::ReglagesPresence::horaireParDefaut();
    m_reglages = std::move(*lu);
    m_lu = true;
    emit changed();
    co_return true;
}

QCoro::Task<PresenceReglagesController::Issue> PresenceReglagesController::enregistrer()
{
    Issue issue;
    // A silent refusal: `fait` stays false and `texte` empty, so the screen has nothing to say.
    if (m_occupe || m_chargement)
        co_return issue;
    if (!m_repo) {
        issue.sansEntreprise = true;
        co_return issue;
    }
    if (!m_lu)
        co_return issue;
    // A day that ends before it starts would credit overtime and leave the
    // day out of the hourly rate: nothing is written.
    if (const QString refus = models::refusHoraire(m_reglages); !refus.isEmpty()) {
        issue.texte = refus + QStringLiteral(" Corrigez l'horaire : rien n'a été enregistré.");
        co_return issue;
    }
    const std::shared_ptr<const data::PresenceRepository> repo = m_repo;
    m_occupe = true;
    emit changed();
    const auto fait = co_await attempt(this, repo->enregistrerReglages(m_reglages));
    m_occupe = false;
    emit changed();
    // True even when the write failed: it says the call was made, and `texte` carries either the
    // success or the error.
    issue.fait = true;
    issue.texte = fait ? QStringLiteral("Réglages enregistrés.") : models::echecPresence(fait.error());
    co_return issue;
}

QCoro::Task<PresenceReglagesController::Issue> PresenceReglagesController::renouveler()
{
    Issue issue;
    // Shares the busy flag with enregistrer(), so a renewal and a save never overlap.
    if (m_occupe)
        co_return issue;
    if (!m_repo) {
        issue.sansEntreprise = true;
        co_return issue;
    }
    const std::shared_ptr<const data::PresenceRepository> repo = m_repo;
    m_occupe = true;
    emit changed();
    const auto fait = co_await attempt(this, repo->renouvelerSecret());
    m_occupe = false;
    emit changed();
    issue.fait = true;
    issue.texte =
        fait ? QStringLiteral("Secret renouvelé. Rebranchez chaque poste une fois.") : models::echecPresence(fait.error());
    co_return issue;
}

} // namespace zerya::state
