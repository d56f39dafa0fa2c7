#include "subscribers/state/abonne_detail_controller.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"

#include <QPointer>

#include <exception>
#include <utility>

namespace zerya::state {

namespace {

QString abonneDetailRien(const std::exception_ptr& error)
{
    return QStringLiteral("Rien n'a été enregistré : ") + failureText(error);
}

QDateTime abonneDetailMaintenant()
{
    return zerya::now().toLocalTime();
}

} // namespace

AbonneDetailController::AbonneDetailController(QString abonneId, data::AbonnementRepository repository,
                                               QObject* parent)
    : QObject(parent), m_abonneId(std::move(abonneId)), m_repo(std::move(repository))
{
    ecouter();
}

AbonneDetailController::~AbonneDetailController() = default;

void AbonneDetailController::ecouter()
{
    QPointer<AbonneDetailController> self(this);
    m_flux.push_back(m_repo.watchAbonne(m_abonneId)
                         .listen(
                             [self](const std::optional<models::Abonne>& a) {
                                 if (!self)
                                     return;
                                 self->m_recu = true;
                                 self->m_abonne = a;
                                 emit self->changed();
                             },
                             [self](std::exception_ptr) {
                                 if (!self)
                                     return;
                                 self->m_recu = true;
                                 self->m_abonne.reset();
                                 emit self->changed();
                             }));
    m_flux.push_back(m_repo.watchFormules().listen([self](const QList<models::FormuleAbo>& l) {
        if (self) {
            self->m_formules = l;
            emit self->changed();
        }
    }));
    m_flux.push_back(m_repo.watchReglages().listen([self](const models::ReglagesAbo& r) {
        if (self) {
            self->m_reglages = r;
            emit self->changed();
        }
    }));
    m_flux.push_back(m_repo.watchPrestations(m_abonneId).listen([self](const QList<models::Prestation>& l) {
        if (self) {
            self->m_prestations = l;
            emit self->changed();
        }
    }));
    m_flux.push_back(m_repo.watchPaiements(m_abonneId)
                         .listen(
                             [self](const QList<models::PaiementAbo>& l) {
                                 if (self) {
                                     self->m_paiements = l;
                                     emit self->changed();
                                 }
                             },
                             [self](std::exception_ptr) {
                                 if (self) {
                                     self->m_paiements.clear();
                                     emit self->changed();
                                 }
                             }));
}

std::optional<models::FormuleAbo> AbonneDetailController::formule() const
{
    if (!m_abonne)
        return std::nullopt;
    for (const models::FormuleAbo& f : m_formules) {
        if (f.id == m_abonne->formuleId)
            return f;
    }
    return std::nullopt;
}

models::EtatAbonne AbonneDetailController::etat() const
{
    if (!m_abonne)
        return {};
    return models::etatAbonne(*m_abonne, formule(), abonneDetailMaintenant(), m_reglages.seuilAlerte);
}

QList<models::Prestation> AbonneDetailController::prestationsEntre(QDate debut, QDate fin) const
{
    QList<models::Prestation> retenues;
    for (const models::Prestation& p : m_prestations) {
        const QDate jour = p.at.toLocalTime().date();
        if (jour >= debut && jour < fin)
            retenues << p;
    }
    return retenues;
}

QCoro::Task<std::optional<AbonneDetailController::Encaissement>>
AbonneDetailController::encaisser(models::PaiementAbo saisi)
{
    if (!m_abonne)
        co_return std::nullopt;
    const models::Abonne a = *m_abonne;
    const std::optional<models::FormuleAbo> f = formule();
    const std::optional<models::AppUser>& user = m_repo.user();
    models::PaiementAbo p = std::move(saisi);
    p.abonneId = a.id;
    p.abonneNom = a.titre();
    p.devise = models::deviseCompte(a, f);
    p.agentId = user ? user->uid : QString();
    p.agentNom = user ? user->displayName : QString();
    p.ville = a.ville;
    p.periodeCle = models::clePeriode(p.at.toLocalTime().date(), f ? f->periodicite : models::Periodicite::mois);
    {
        // Each call holds its own repository: the controller may go while it runs.
        const data::AbonnementRepository depot = m_repo;
        QCoro::Task<QString> ecriture = depot.enregistrerPaiement(p);
        Attempt<QString> id = co_await attempt(this, std::move(ecriture));
        if (!id) {
            emit annonce(abonneDetailRien(id.error()));
            co_return std::nullopt;
        }
        p.id = std::move(*id);
    }
    models::Abonne compte = a;
    compte.totalPaye += p.montant;
    const models::EtatAbonne apres =
        models::etatAbonne(compte, f, abonneDetailMaintenant(), m_reglages.seuilAlerte);
    co_return Encaissement{p, compte, f, apres};
}

QCoro::Task<std::optional<QList<models::ServiceAbo>>>
AbonneDetailController::servicesProposables(models::FormuleAbo f)
{
    QList<models::ServiceAbo> tous;
    {
        const data::AbonnementRepository depot = m_repo;
        QCoro::Task<QList<models::ServiceAbo>> lecture = depot.fetchServices();
        Attempt<QList<models::ServiceAbo>> lus = co_await attempt(this, std::move(lecture));
        if (!lus) {
            emit annonce(abonneDetailRien(lus.error()));
            co_return std::nullopt;
        }
        tous = std::move(*lus);
    }
    if (!m_abonne)
        co_return std::nullopt;
    // A service in another currency than the account's would add a
    // meaningless figure to the running total: only those are offered.
    const QString devise = models::deviseCompte(*m_abonne, f);
    QList<models::ServiceAbo> retenus;
    bool autreDevise = false;
    for (const models::ServiceAbo& s : tous) {
        if (!s.actif || (!f.services.isEmpty() && !f.services.contains(s.id)))
            continue;
        if (s.devise != devise) {
            autreDevise = true;
            continue;
        }
        retenus << s;
    }
    if (retenus.isEmpty()) {
        emit annonce(autreDevise
                         ? QStringLiteral("Aucun service facturable en %1 n'est défini pour cette formule : "
                                          "il n'y a rien à enregistrer.")
                               .arg(devise)
                         : QStringLiteral("Aucun service facturable n'est défini pour cette formule : "
                                          "il n'y a rien à enregistrer."));
        co_return std::nullopt;
    }
    co_return retenus;
}

QCoro::Task<void> AbonneDetailController::enregistrerPrestation(models::Prestation saisie, models::FormuleAbo f)
{
    if (!m_abonne)
        co_return;
    const models::Abonne a = *m_abonne;
    const std::optional<models::AppUser>& user = m_repo.user();
    models::Prestation p = std::move(saisie);
    p.abonneId = a.id;
    p.abonneNom = a.titre();
    p.periodeCle = models::clePeriode(p.at.toLocalTime().date(), f.periodicite);
    p.agentId = user ? user->uid : QString();
    p.agentNom = user ? user->displayName : QString();
    p.ville = a.ville;
    const data::AbonnementRepository depot = m_repo;
    QCoro::Task<QString> ecriture = depot.enregistrerPrestation(p);
    const Attempt<QString> fait = co_await attempt(this, std::move(ecriture));
    if (!fait) {
        emit annonce(abonneDetailRien(fait.error()));
        co_return;
    }
    emit annonce(QStringLiteral("Prestation enregistrée."));
}

QCoro::Task<void> AbonneDetailController::annulerPaiement(models::PaiementAbo paiement)
{
    const data::AbonnementRepository depot = m_repo;
    QCoro::Task<void> ecriture = depot.annulerPaiement(std::move(paiement));
    const Attempt<void> fait = co_await attempt(this, std::move(ecriture));
    if (!fait) {
        emit annonce(abonneDetailRien(fait.error()));
        co_return;
    }
    emit annonce(QStringLiteral("Règlement annulé."));
}

QCoro::Task<void> AbonneDetailController::annulerPrestation(models::Prestation prestation)
{
    const data::AbonnementRepository depot = m_repo;
    QCoro::Task<void> ecriture = depot.annulerPrestation(std::move(prestation));
    const Attempt<void> fait = co_await attempt(this, std::move(ecriture));
    if (!fait) {
        emit annonce(abonneDetailRien(fait.error()));
        co_return;
    }
    emit annonce(QStringLiteral("Prestation annulée."));
}

} // namespace zerya::state
