#pragma once

// "Abonnements": the subscribers module's home. Today's counts of the
// active subscribers by state, what the period collected and what is owed
// today (each per currency), the period's chart and a table per plan.

#include "base/subscription.h"
#include "session/app_context.h"
#include "subscribers/data/abonnement_repository.h"
#include "subscribers/ui/abonnements/abonnements_calculs.h"

#include <QFuture>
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
    struct ArgentCalcule {
        abo::ParDevise encaisse;
        QList<abo::LigneFormule> tableau;
        abo::CalculGraphique graphique;
    };

    // The period's money for these lines and the chart's measure, on the
    // thread pool.
    static QFuture<ArgentCalcule> calculerArgent(QList<abo::LigneAbonne> lignes, QList<models::PaiementAbo> paiements,
                                                 QList<models::Prestation> prestations, abo::PeriodeAbo periode,
                                                 abo::MesureAbo mesure, QString devise);
    void placerTuiles();
    // `graphique`: the chart's figures when they were worked out beforehand.
    void redessiner(std::optional<abo::CalculGraphique> graphique = std::nullopt);
    QWidget* tuile(const QString& nom, const QColor& couleur, const QString& titre, QLabel** valeur,
                   QLabel** sous, std::optional<abo::FiltreAbonnes> filtre);
    void remplirTableau();
    // The states of the subscribers, worked out again once their sources
    // change or the day turns, not at each redraw.
    void preparerLignes();
    void lignesChangees();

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
    QList<abo::LigneAbonne> m_lignes;
    QDate m_lignesDu; // the day of their states; none until worked out
    int m_lignesNo = 0; // how many times they were worked out
    abo::ChiffresAbo m_chiffresLignes; // the counts and what is owed, without the period's money
    int m_nombreFormules = 0;
    // The period's money, worked out once per load or change of the lines.
    std::optional<abo::ParDevise> m_encaisse;
    std::optional<QList<abo::LigneFormule>> m_formulesTableau;
    bool m_graphiqueAJour = false;
    bool m_graphiqueDessine = false;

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
