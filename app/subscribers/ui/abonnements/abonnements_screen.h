#pragma once

// "Abonnements": the subscribers module's home. Today's counts of the
// active subscribers by state, what the period collected and what is owed
// today (each per currency), the period's chart and a table per plan.

#include "base/subscription.h"
#include "session/app_context.h"
#include "subscribers/data/abonnement_repository.h"
#include "subscribers/ui/abonnements/abonnements_calculs.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>
#include <memory>
#include <optional>

class QGridLayout;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace zerya::ui {

class AbonnementsGraphique;
class ZeryaSearchField;

class AbonnementsScreen : public QWidget {
    Q_OBJECT
public:
    AbonnementsScreen(data::AbonnementRepository repo, state::AppContext context, bool showBack,
                      std::function<void()> onBack, QWidget* parent = nullptr);

    // Reloads the period's payments and services; a load overtaken by a
    // newer one is dropped.
    QCoro::Task<void> chargerArgent();
    void choisirPeriode(const QString& valeur);
    void setPeriode(const abo::PeriodeAbo& periode);

    const abo::PeriodeAbo& periode() const { return m_periode; }
    bool chargement() const { return m_chargement; }
    const QList<models::PaiementAbo>& paiements() const { return m_paiements; }
    abo::ChiffresAbo chiffresAffiches() const;
    AbonnementsGraphique* graphique() const { return m_graphique; }

signals:
    void argentCharge();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placerTuiles();
    void redessiner();
    QWidget* tuile(const QString& nom, const QColor& couleur, const QString& titre, QLabel** valeur,
                   QLabel** sous, std::optional<abo::FiltreAbonnes> filtre);
    void remplirTableau(const QList<abo::LigneAbonne>& lignes);

    data::AbonnementRepository m_repo;
    state::AppContext m_context;
    abo::PeriodeAbo m_periode;
    QList<models::PaiementAbo> m_paiements;
    QList<models::Prestation> m_prestations;
    bool m_chargement = true;
    int m_chargements = 0; // the load whose result still counts
    QList<models::FormuleAbo> m_formules;
    models::ReglagesAbo m_reglages;
    std::optional<QList<models::Abonne>> m_abonnes;
    QString m_recherche;

    QStackedWidget* m_pile = nullptr;
    QLabel* m_periodeTitre = nullptr;
    QLabel* m_periodeDates = nullptr;
    QWidget* m_periodeAttente = nullptr;
    QGridLayout* m_grille = nullptr;
    QList<QWidget*> m_tuiles;
    int m_colonnes = 0;
    QLabel* m_valeurs[6] = {};
    QLabel* m_sous[6] = {};
    AbonnementsGraphique* m_graphique = nullptr;
    ZeryaSearchField* m_rechercheFormule = nullptr;
    QGridLayout* m_tableau = nullptr;
    QLabel* m_tableauVide = nullptr;
    std::vector<Subscription> m_subs;
};

} // namespace zerya::ui
