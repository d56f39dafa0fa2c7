#pragma once

// Enrolled trainees of one session: how full it is, one card per
// enrolment with its contact buttons, enrolling, editing, removing, and
// the payment with its invoice.

#include "clientbase/ui/client_card_actions.h"
#include "operations/data/operation_repository.h"
#include "training/ui/detail_session.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace zerya::ui {

class OngletInscrits : public QWidget, public ClientCardActions {
    Q_OBJECT
public:
    explicit OngletInscrits(DetailSession deps, QWidget* parent = nullptr);
    ~OngletInscrits() override;

    // Where the invoices are registered; by default the workspace's, with
    // the session's offline queue.
    void setOperations(std::function<data::OperationRepository()> fabrique);

Q_SIGNALS:
    // The cards were drawn again.
    void redessine();
    // A payment's flow ended (recorded or not, invoiced or not).
    void encaissementTermine();

protected:
    QWidget* ecranActions() override { return this; }
    state::AppContext contexteActions() const override;
    QString tenantId() const override;
    QString sujetEmail() const override { return QStringLiteral("Votre formation"); }

private:
    void redessiner();
    QWidget* enTete(QWidget* parent) const;
    QWidget* carte(const models::Inscription& inscription, QWidget* parent);
    QCoro::Task<void> formulaire(std::optional<models::Inscription> inscription);
    QCoro::Task<void> retirer(models::Inscription inscription);
    QCoro::Task<void> encaisser(models::Inscription inscription);

    DetailSession m_deps;
    std::function<data::OperationRepository()> m_operations;
    std::optional<models::SessionFormation> m_session;
    QList<models::Inscription> m_inscriptions;
    QVBoxLayout* m_lignes = nullptr;
    Subscription m_abonnementSession;
    Subscription m_abonnementInscrits;
};

} // namespace zerya::ui
