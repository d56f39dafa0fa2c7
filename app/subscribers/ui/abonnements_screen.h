#pragma once

// "Abonnements": the subscribers module's home. Today's counts of the
// active subscribers by state, what the period collected and what is owed
// today (each per currency), the period's chart and a table per plan.
// The money, the plans and the settings are shown only to those whose
// rights reach them; the rest see the counts.

#include "base/subscription.h"
#include "session/app_context.h"
#include "subscribers/data/abonnement_repository.h"
#include "subscribers/ui/abonnements_calculs.h"

#include <QFuture>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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
    ~AbonnementsScreen() override;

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
    void showEvent(QShowEvent* event) override;

private:
    struct ArgentCalcule {
        abo::ParDevise encaisse;
        QList<abo::LigneFormule> tableau;
        abo::CalculGraphique graphique;
    };

    struct LignesCalculees {
        QList<abo::LigneAbonne> lignes;
        abo::ChiffresAbo chiffres;
        int nombreFormules = 0;
        QList<abo::LigneFormule> tableau; // with the payments of m_paiementsNo
    };

    // The period's money for these lines and the chart's measure, on the
    // thread pool.
    static QFuture<ArgentCalcule> calculerArgent(QList<abo::LigneAbonne> lignes, QList<models::PaiementAbo> paiements,
                                                 QList<models::Prestation> prestations, abo::PeriodeAbo periode,
                                                 abo::MesureAbo mesure, QString devise);
    // The per-plan table again, on the thread pool, when the lines or the
    // payments it was worked out with are no longer those shown.
    void recalculerTableau();
    void placerTuiles();
    void redessiner();
    QWidget* tuile(const QString& nom, const QColor& couleur, const QString& titre, QLabel** valeur,
                   QLabel** sous, std::optional<abo::FiltreAbonnes> filtre);
    void remplirTableau();
    // The states of the subscribers, worked out again on the thread pool
    // once their sources change or the day turns, not at each redraw; the
    // screen keeps the last ones until they are in.
    void preparerLignes();
    void lignesChangees();
    // The counts, what is owed and the per-plan table of the day and the
    // period, from the server's book of every subscriber; once it could not
    // answer, the screen reads every subscriber itself.
    void demanderChiffres();
    void lireSansServeur();

    data::AbonnementRepository m_repo;
    state::AppContext m_context;
    bool m_argentVisible = false;
    bool m_dejaMontre = false; // shown once: a later show reads the period again
    abo::PeriodeAbo m_periode;
    QList<models::PaiementAbo> m_paiements;
    QList<models::Prestation> m_prestations;
    bool m_chargement = true;
    int m_chargements = 0; // the load whose result still counts
    QList<models::FormuleAbo> m_formules;
    models::ReglagesAbo m_reglages;
    std::optional<QList<models::Abonne>> m_abonnes;
    bool m_serveur = true;
    bool m_chiffresEnVol = false;
    bool m_chiffresEncore = false;
    bool m_formulesVues = false;
    bool m_reglagesVus = false;
    QString m_recherche;
    QList<abo::LigneAbonne> m_lignes;
    QDate m_lignesDu; // the day of their states; none until worked out
    int m_lignesNo = 0; // how many times they were worked out
    int m_lignesDemandees = 0; // the working out that still counts
    QDate m_lignesDemandeesDu; // and the day it was asked for
    int m_paiementsNo = 0; // how many times the period's payments came in
    int m_tableaux = 0; // the table's working out that still counts
    abo::ChiffresAbo m_chiffresLignes; // the counts and what is owed, without the period's money
    int m_nombreFormules = 0;
    // The period's money, worked out once per load or change of the lines.
    std::optional<abo::ParDevise> m_encaisse;
    std::optional<QList<abo::LigneFormule>> m_formulesTableau;
    std::optional<QList<abo::LigneFormule>> m_tableauDessine; // the rows drawn
    std::pair<qsizetype, qsizetype> m_tableauForme; // its rows and columns; none while empty
    bool m_graphiqueAJour = false;
    // The chart's figures of the last load, worked out with its money, until drawn.
    std::optional<abo::CalculGraphique> m_graphiquePret;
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
