#pragma once

// The page of one subscriber: who they are, their plan, what they were
// charged and what they paid, whether they are up to date, the services
// rendered and the payments; and every action on them: taking a payment,
// recording a service, the period invoice, writing to them, correcting
// their record, cancelling an entry made in error and sending the proof of
// a payment. Everything follows live streams: nothing is reloaded by hand.

#include "common/models/write_target.h"
#include "session/section_registry.h"
#include "subscribers/data/abonnement_repository.h"
#include "subscribers/state/abonne_detail_controller.h"
#include "subscribers/ui/facture_abo_sheet.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace zerya::ui {

class ZeryaAppBar;

class AbonneDetailScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        QString abonneId;
        std::optional<models::AppUser> user;
        state::AppContext context;
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's
        QString nomEntreprise;                           // empty: the workspace's, else "Zerya Business"
        bool showBack = true;
        std::function<void()> onBack;
        // Test seams; empty: the real sheets and dialogs.
        std::function<QCoro::Task<std::optional<models::PaiementAbo>>(QWidget*, models::EtatAbonne)> saisirPaiement;
        std::function<QCoro::Task<std::optional<models::Prestation>>(QWidget*, QList<models::ServiceAbo>)>
            saisirPrestation;
        std::function<QCoro::Task<bool>(QWidget*, QString titre, QString texte)> confirmer;
        // A sheet opened by name ("WriteToClient", "AbonneFormSheet").
        std::function<QCoro::Task<void>(QWidget*, QString nom, ScreenArgs)> ouvrirFeuille;
        std::function<QCoro::Task<void>(QWidget*, FactureAboSheet::Entree)> facture;
    };

    explicit AbonneDetailScreen(Deps deps, QWidget* parent = nullptr);
    ~AbonneDetailScreen() override;

    const data::AbonnementRepository& repository() const { return m_controleur->repository(); }
    const std::optional<models::Abonne>& abonne() const { return m_controleur->abonne(); }
    std::optional<models::FormuleAbo> formule() const { return m_controleur->formule(); }
    models::EtatAbonne etat() const { return m_controleur->etat(); }
    bool aRecu() const { return m_controleur->aRecu(); }

    QCoro::Task<void> encaisser();
    QCoro::Task<void> saisirPrestation();
    QCoro::Task<void> ouvrirFacture();
    QCoro::Task<void> ecrire();
    QCoro::Task<void> modifier();
    QCoro::Task<void> annulerPaiement(models::PaiementAbo paiement);
    QCoro::Task<void> annulerPrestation(models::Prestation prestation);
    QCoro::Task<void> proposerPreuve(models::PaiementAbo paiement);

    // The subscriber as a write target: WhatsApp number and conversation
    // from the phone number, e-mail as stored.
    static models::WriteTarget cible(const models::Abonne& a);
    static QString texteRecu(const QString& entreprise, const models::Abonne& a,
                             const std::optional<models::FormuleAbo>& formule, const models::EtatAbonne& etat,
                             const models::PaiementAbo& paiement);

private:
    void redessiner();
    QWidget* construireEntete(const models::Abonne& a, const std::optional<models::FormuleAbo>& f,
                              const models::EtatAbonne& e);
    QWidget* construireActions(const std::optional<models::FormuleAbo>& f);
    QWidget* construirePrestations();
    QWidget* construirePaiements();
    void annoncer(const QString& message);
    QString nomEntreprise() const;
    QDateTime maintenant() const;
    bool voitArgent() const; // the amounts, the invoice and the payments' proofs

    Deps m_deps;
    state::AbonneDetailController* m_controleur = nullptr;

    ZeryaAppBar* m_bar = nullptr;
    QStackedWidget* m_pile = nullptr;
    QWidget* m_contenu = nullptr;
    QVBoxLayout* m_liste = nullptr;
};

} // namespace zerya::ui
