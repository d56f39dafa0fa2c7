#pragma once

// The sheet "Facture d'abonnement": the subscriber's current period turned
// into an invoice, its document built once on opening, a short summary,
// and three actions: preview and print, save the file, or send it to the
// subscriber's WhatsApp conversation.

#include "subscribers/state/facture_abo_controller.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPushButton;

namespace zerya::ui {

class ProgressRing;

class FactureAboSheet : public QWidget {
    Q_OBJECT
public:
    using Entree = state::FactureAboController::Entree;
    // What the sheet does outside itself; each empty one takes the
    // system's own.
    using Services = state::FactureAboController::Services;

    FactureAboSheet(Entree entree, Services services, QWidget* page, QWidget* parent = nullptr);

    static QCoro::Task<void> show(QWidget* context, models::Abonne abonne, models::EtatAbonne etat,
                                  std::optional<models::FormuleAbo> formule, QList<models::Prestation> prestations,
                                  QString tenantId, Services services = {});

    const models::FactureAbo& facture() const { return m_controleur->facture(); }
    bool enPreparation() const { return m_controleur->enPreparation(); }
    const QString& action() const { return m_controleur->action(); }
    bool aUnDocument() const { return m_controleur->aUnDocument(); }

    QCoro::Task<void> preparer() { return m_controleur->preparer(); }
    QCoro::Task<void> imprimer() { return m_controleur->imprimer(); }
    QCoro::Task<void> enregistrer() { return m_controleur->enregistrer(); }
    QCoro::Task<void> envoyer() { return m_controleur->envoyer(); }

    // "Votre facture ABO-… — 10 $ à régler." or "Votre facture ABO-….".
    static QString legende(const models::FactureAbo& f) { return state::FactureAboController::legende(f); }

private:
    struct Rangee {
        QPushButton* bouton = nullptr;
        QLabel* icone = nullptr;
        ProgressRing* anneau = nullptr;
        QString cle;
    };
    Rangee ajouterRangee(const QString& cle, const QString& icone, const QString& titre, const QString& sousTitre);
    void rafraichir();
    void annoncer(const QString& message);

    state::FactureAboController* m_controleur = nullptr;
    QPointer<QWidget> m_page;

    ProgressRing* m_preparation = nullptr;
    QWidget* m_actions = nullptr;
    QList<Rangee> m_rangees;
};

} // namespace zerya::ui
