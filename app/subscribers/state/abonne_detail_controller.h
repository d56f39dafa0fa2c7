#pragma once

// One subscriber's page flows: the subscriber, the plans, the settings, the
// services rendered and the payments followed live (nothing is reloaded by
// hand), what they make (the plan, the state of the account), and the
// writes: a payment taken, a service recorded, an entry cancelled, each with
// its outcome told in words. The page opens the sheets and asks the user.

#include "base/subscription.h"
#include "subscribers/data/abonnement_repository.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace zerya::state {

class AbonneDetailController : public QObject {
    Q_OBJECT
public:
    // A payment written, with what its receipt tells: the account counting
    // it, whether or not the subscriber's document has come back with it.
    struct Encaissement {
        models::PaiementAbo paiement; // as written, identifier included
        models::Abonne compte;
        std::optional<models::FormuleAbo> formule;
        models::EtatAbonne etat;
    };

    // The repository's user writes as the agent of what is recorded.
    AbonneDetailController(QString abonneId, data::AbonnementRepository repository, QObject* parent = nullptr);
    ~AbonneDetailController() override;

    const data::AbonnementRepository& repository() const { return m_repo; }
    bool peutGerer() const { return m_repo.peutGerer(); }
    // The first answer on the subscriber came (a failure counts: absent).
    bool aRecu() const { return m_recu; }
    const std::optional<models::Abonne>& abonne() const { return m_abonne; }
    const QList<models::Prestation>& prestations() const { return m_prestations; }
    const QList<models::PaiementAbo>& paiements() const { return m_paiements; }
    std::optional<models::FormuleAbo> formule() const;
    models::EtatAbonne etat() const;
    // The services rendered from `debut` to before `fin`, by the day they were rendered.
    QList<models::Prestation> prestationsEntre(QDate debut, QDate fin) const;

    // `saisi`: the sheet's payment, completed here; none when not written
    // (and why told).
    QCoro::Task<std::optional<Encaissement>> encaisser(models::PaiementAbo saisi);
    // The active services of plan `f` in the account's currency, to be picked
    // from; none when there is nothing to offer (and why told).
    QCoro::Task<std::optional<QList<models::ServiceAbo>>> servicesProposables(models::FormuleAbo f);
    // `saisie`: the sheet's service, completed here, on plan `f`'s period.
    QCoro::Task<void> enregistrerPrestation(models::Prestation saisie, models::FormuleAbo f);
    QCoro::Task<void> annulerPaiement(models::PaiementAbo paiement);
    QCoro::Task<void> annulerPrestation(models::Prestation prestation);

signals:
    // The subscriber, the plans, the settings, the services or the payments moved.
    void changed();
    // An outcome to show the user.
    void annonce(const QString& message);

private:
    void ecouter();

    QString m_abonneId;
    data::AbonnementRepository m_repo;
    std::optional<models::Abonne> m_abonne;
    bool m_recu = false;
    QList<models::FormuleAbo> m_formules;
    models::ReglagesAbo m_reglages;
    QList<models::Prestation> m_prestations;
    QList<models::PaiementAbo> m_paiements;
    std::vector<Subscription> m_flux;
};

} // namespace zerya::state
