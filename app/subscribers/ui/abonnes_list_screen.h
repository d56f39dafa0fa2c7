#pragma once

// The active subscribers under one filter, most urgent first: a search, the
// urgency chips of "Expire bientôt", what the rows owe (per currency) and a
// way to write to all of them at once.

#include "base/subscription.h"
#include "session/app_context.h"
#include "subscribers/ui/abonnements_calculs.h"
#include "subscribers/data/abonnement_repository.h"
#include "widgets/basics/paged_rows.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QButtonGroup;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace zerya::ui {

class AbonnesListScreen : public QWidget {
    Q_OBJECT
public:
    AbonnesListScreen(data::AbonnementRepository repo, abo::FiltreAbonnes filtre, state::AppContext context,
                      bool showBack, std::function<void()> onBack, QWidget* parent = nullptr);
    ~AbonnesListScreen() override;

    void setRecherche(const QString& texte);
    void setUrgence(std::optional<int> limite);
    // The rows shown, in their order: a copy, for tests and checks.
    QList<abo::LigneAbonne> lignes() const;
    int nombreLignes() const { return m_serveur ? int(m_total) : int(m_visibles.size()); }
    // The rows come a page at a time from the server's book of every
    // subscriber; false once the server could not answer the first page,
    // and the list reads every subscriber itself.
    bool parPages() const { return m_serveur; }
    // How many of them have their widget: a long list is drawn page by page
    // as it scrolls down.
    int lignesDessinees() const { return m_dessinees; }
    static constexpr int kPage = kRowsPerPage;
    // "Abonnés · Expire bientôt (≤ 2 j) · 3"
    QString libelleAudience(int cibles) const;
    void ecrireATous();

private:
    struct Visibles {
        // Indices into the list they were chosen from.
        QList<int> rangs;
        abo::ParDevise attente;
        // The list with its search texts read on the way, when they were.
        std::shared_ptr<const abo::ListeAbonnes> avecTextes;
    };
    static Visibles visiblesDe(std::shared_ptr<const abo::ListeAbonnes> toutes, abo::FiltreAbonnes filtre,
                               std::optional<int> urgence, const QString& recherche);
    void redessiner();
    // The subscribers' states worked out again after a change of their
    // records, or of the day; then the rows kept.
    void relireLignes();
    // The rows kept by the filter, the urgency and the search.
    void filtrer();
    void afficher(Visibles visibles, std::shared_ptr<const abo::ListeAbonnes> liste);
    const abo::LigneAbonne& visible(qsizetype i) const { return m_listeVisible->lignes.at(m_visibles.at(i)); }
    QWidget* ligne(const abo::LigneAbonne& l);
    void dessinerSuite();
    void peutEtreLaSuite();
    // The server's pages: the first ones again (after a change, the search,
    // the filter or the day), or the next one as the list scrolls down.
    void demanderPages(bool suite);
    void lireSansServeur();
    abo::LigneAbonne ligneDe(const models::Abonne& a, const QDateTime& maintenant) const;
    void recalculerChargees();
    void afficherChargees();
    void ecrireA(const QList<models::Abonne>& abonnes);

    data::AbonnementRepository m_repo;
    abo::FiltreAbonnes m_filtre;
    state::AppContext m_context;
    QString m_recherche;
    std::optional<int> m_urgence;
    QList<models::FormuleAbo> m_formules;
    models::ReglagesAbo m_reglages;
    std::optional<QList<models::Abonne>> m_abonnes;
    std::shared_ptr<const abo::ListeAbonnes> m_toutes; // every active subscriber's state, for m_jourDesLignes
    QDate m_jourDesLignes;
    int m_lectures = 0;  // the states' reading that still counts
    int m_filtrages = 0; // the rows' choice that still counts
    // The rows shown, kept by their index into m_listeVisible.
    QList<int> m_visibles;
    std::shared_ptr<const abo::ListeAbonnes> m_listeVisible;
    abo::ParDevise m_attente;
    int m_dessinees = 0;
    // Paged by the server.
    bool m_serveur = true;
    bool m_pageLue = false;
    bool m_formulesLues = false;
    bool m_reglagesLus = false;
    bool m_suiteDemandee = false;
    bool m_enVol = false;
    bool m_encore = false;
    int m_demandes = 0; // the request whose answer still counts
    qint64 m_total = 0;
    QList<models::Abonne> m_chargees; // in the server's order
    QDate m_jourDemande;

    QStackedWidget* m_pile = nullptr;
    QWidget* m_puces = nullptr;
    QButtonGroup* m_groupe = nullptr;
    QPushButton* m_seuilPuce = nullptr;
    QLabel* m_barre = nullptr;
    QPushButton* m_ecrire = nullptr;
    QScrollArea* m_defilement = nullptr;
    QVBoxLayout* m_lignes = nullptr;
    QLabel* m_vide = nullptr;
    QLabel* m_videIcone = nullptr;
    std::vector<Subscription> m_subs;
};

} // namespace zerya::ui
