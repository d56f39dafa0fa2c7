#pragma once

// "Utilisation du parc": who among the operator's clients really uses
// Dosra, who is dropping off and who has abandoned it, from the latest
// nightly reading, live. A usage rate and the worrying states, filters by
// subscription and Dosra account, a free search, and the eight usage tiers,
// each opening on its client rows with their contact buttons, the agents'
// outreach marks and a campaign to the whole tier. Administrators can ask
// for a new reading. Reserved to the operator's workspace and to the users
// with the usage right; each write checks it again.

#include "base/stream.h"
#include "base/subscription.h"
#include "clientbase/data/mrr_repository.h"
#include "clientbase/state/parc_usage_controller.h"
#include "clientbase/ui/client_card_actions.h"
#include "clientbase/ui/parc/bouton_releve.h"
#include "clientbase/ui/parc/parc_marque_sheet.h"
#include "clientbase/ui/parc/parc_usage_index.h"
#include "common/models/app_user.h"
#include "common/models/write_target.h"
#include "session/section_registry.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QListView;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zerya::ui {

class ParcLigneDelegate;
class ParcLignesModel;
class ProgressRing;
class ZeryaAppBar;
class ZeryaSearchField;

class ParcUsageScreen : public QWidget, public ClientCardActions {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user; // the signed-in user; none: nobody yet
        std::optional<QString> operatorTenantId; // none: the process setting
        ScreenArgs args;
        // The repository of the user's workspace; none: the process's cloud.
        std::function<std::shared_ptr<data::MrrRepository>(const models::AppUser&, const QString& operatorTenantId)>
            repository;
        // What the screen opens; none: the real sheets.
        std::function<QCoro::Task<std::optional<ParcChoixMarque>>(QWidget*, models::ParcFiche,
                                                                  std::optional<models::ParcAction>)>
            choisirMarque;
        std::function<QCoro::Task<void>(QWidget*, QString label, QList<models::WriteTarget>)> campagne;
    };

    explicit ParcUsageScreen(Deps deps, QWidget* parent = nullptr);
    ~ParcUsageScreen() override;

    // The rule of the screen and of its writes: the usage right, in the
    // operator's own workspace.
    bool autorise() const;
    bool administrateur() const;

    // Listens to the reading and the marks (again).
    void ecouter();
    // A reading delivered: prepared off the UI thread, then shown. A newer
    // one arriving meanwhile wins.
    QCoro::Task<void> recevoir(models::ParcSnapshot snapshot);
    void recevoirMarques(QMap<QString, models::ParcAction> marques);

    void setFiltreCompte(const QString& cle);
    void setFiltreAbonnement(const QString& cle);
    void setRecherche(const QString& texte);
    // Opens a tier, or closes it when it is the open one.
    void basculerPalier(const QString& cle);
    // Builds again at the current instant.
    void reconstruire();

    QCoro::Task<void> marquer(int position);
    QCoro::Task<void> campagne(QString cle);
    QCoro::Task<void> rafraichir();
    // What the refresh gesture does: listen again if needed, then build.
    void charger();
    // A button of row `row` of the open tier, or the row itself.
    void actionner(int row, std::optional<int> bouton);

    bool chargement() const;
    bool rafraichissement() const { return m_controleur->rafraichissement(); }
    QString erreur() const { return m_controleur->erreur(); }
    const ParcUsageIndex& index() const { return *m_index; }
    const ParcVue& vue() const { return m_vue; }
    const QString& palierOuvert() const { return m_palierOuvert; }
    const ParcFiltres& filtres() const { return m_filtres; }
    const QMap<QString, models::ParcAction>& marques() const { return m_controleur->marques(); }
    ParcLignesModel* lignes() const { return m_modele; }
    QListView* vueLignes() const { return m_liste; }
    int constructions() const { return m_constructions; }

signals:
    // A build was shown.
    void construit();

protected:
    QWidget* ecranActions() override { return this; }
    state::AppContext contexteActions() const override { return m_deps.args.context; }
    QString tenantId() const override { return m_tenantId; }
    QString sujetEmail() const override { return QStringLiteral("Votre logiciel Dosra"); }
    void fermerPage() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct CartePalier {
        QFrame* carte = nullptr;
        QLabel* compte = nullptr;
        QLabel* fleche = nullptr;
        QVBoxLayout* corps = nullptr;
    };
    struct BoiteEtat {
        QFrame* boite = nullptr;
        QLabel* titre = nullptr;
        QLabel* pourcent = nullptr;
    };

    void construire();
    QWidget* construireContenu(QWidget* parent);
    QWidget* construireFiltres(QWidget* parent);
    QWidget* construireCarte(int k, QWidget* parent);
    void afficher();
    void afficherMessage(const QString& texte, bool icone);
    void ajusterListe();
    void styleCarte(int k);
    models::ClientCible cible(const models::ParcFiche& fiche) const;
    state::ParcUsageController::Messages messages();
    QCoro::Task<std::optional<ParcChoixMarque>> ouvrirMarque(models::ParcFiche fiche,
                                                             std::optional<models::ParcAction> marque);

    Deps m_deps;
    QString m_operatorTenantId;
    state::ParcUsageController* m_controleur = nullptr;
    QString m_tenantId;
    bool m_admin = false;

    std::shared_ptr<ParcUsageIndex> m_index;
    bool m_avecSnapshot = false;
    QString m_palierOuvert;
    ParcFiltres m_filtres;
    ParcVue m_vue;
    int m_receptions = 0;
    int m_constructions = 0;
    Subscription m_minuterie;

    ZeryaAppBar* m_barre = nullptr;
    BoutonReleve m_releve;
    QStackedWidget* m_pile = nullptr;
    QWidget* m_pageMessage = nullptr;
    QLabel* m_messageIcone = nullptr;
    QLabel* m_messageTexte = nullptr;
    QScrollArea* m_defilement = nullptr;
    QFrame* m_banniere = nullptr;
    QLabel* m_banniereTexte = nullptr;
    QLabel* m_taux = nullptr;
    QLabel* m_actifsSur = nullptr;
    QLabel* m_tauxNote = nullptr;
    std::array<BoiteEtat, 3> m_boites{};
    std::array<QPushButton*, 3> m_puceAbonnement{};
    std::array<QPushButton*, 3> m_puceCompte{};
    QLabel* m_indiceAbonnement = nullptr;
    ZeryaSearchField* m_recherche = nullptr;
    std::array<CartePalier, kParcPaliers> m_cartes{};
    QWidget* m_corpsOuvert = nullptr;
    QPushButton* m_boutonCampagne = nullptr;
    QLabel* m_autres = nullptr;
    QLabel* m_personne = nullptr;
    ParcLignesModel* m_modele = nullptr;
    ParcLigneDelegate* m_delegue = nullptr;
    QListView* m_liste = nullptr;
    QLabel* m_pied = nullptr;
};

// The screen for the signed-in user; no params.
QWidget* creerParcUsageScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
