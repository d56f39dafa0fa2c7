#pragma once

// Finances of one session: what came in, what is left to collect, what
// was spent and the margin, each currency on its own; and its expenses.

#include "training/ui/detail_session.h"

#include "base/subscription.h"

#include <QWidget>


class QVBoxLayout;

namespace zerya::ui {

class OngletFinances : public QWidget {
    Q_OBJECT
public:
    explicit OngletFinances(DetailSession deps, QWidget* parent = nullptr);
    ~OngletFinances() override;

Q_SIGNALS:
    // The figures and the list were drawn again.
    void redessine();

private:
    void redessiner();
    QWidget* chiffres(const QString& devise, const models::MontantsBilan& montants, QWidget* parent) const;
    QWidget* ligne(const models::DepenseFormation& depense, QWidget* parent);
    QCoro::Task<void> ajouter();

    DetailSession m_deps;
    std::optional<models::SessionFormation> m_session;
    QList<models::Inscription> m_inscriptions;
    QList<models::DepenseFormation> m_depenses;
    QVBoxLayout* m_lignes = nullptr;
    Subscription m_abonnementSession;
    Subscription m_abonnementInscrits;
    Subscription m_abonnementDepenses;
};

} // namespace zerya::ui
