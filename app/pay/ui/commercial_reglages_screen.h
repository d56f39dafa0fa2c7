#pragma once

// "Traitement des commerciaux": the house pay scheme of the sales agents, or
// one agent's derogation, in four sections (fixed salary, daily transport,
// commissioned products, targets), beside the team targets the conditions
// are measured against. Administrators only; nothing is saved on close.

#include "common/models/app_user.h"
#include "pay/data/commercial_repository.h"
#include "pay/models/schema_commercial.h"
#include "pay/state/reglages_commerciaux.h"
#include "pay/ui/explication_traitement.h"
#include "session/app_context.h"
#include "targets/targets_model.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class DropDown;
class ToggleSwitch;
struct ScreenArgs;

class CommercialReglagesScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user; // none: nobody signed in
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        state::AppContext context; // handed to the targets screen
        QString uid;      // the agent whose derogation is edited; empty: the house scheme
        QString nomAgent; // that agent's name, for the title
        bool avecRetour = true;
        std::function<void()> onBack;
    };

    explicit CommercialReglagesScreen(Deps deps, QWidget* parent = nullptr);
    ~CommercialReglagesScreen() override;

    bool pourUnAgent() const { return !m_deps.uid.isEmpty(); }
    bool chargement() const { return m_controleur->chargement(); }
    // The scheme could be read: saving is allowed only then.
    bool lu() const { return m_controleur->lu(); }
    bool enregistrementEnCours() const { return m_controleur->enregistrementEnCours(); }
    const models::SchemaCommercial& schema() const { return m_controleur->schema(); }
    const std::optional<models::TargetsBundle>& bundle() const { return m_controleur->bundle(); }

    // Reads the scheme (the derogation, else the house scheme) and the team
    // targets; a failed scheme read shows its reason and "Réessayer".
    void charger();
    // What was typed, checked, then written; completes once written or refused.
    QCoro::Task<void> enregistrer();
    // Picks the catalogue product of the line at `position`.
    QCoro::Task<void> choisirProduit(int position);
    // Opens the targets screen, then reads the targets again, and only them:
    // the edits in progress stay.
    QCoro::Task<void> modifierObjectifs();

private:
    void construireFormulaire();
    QWidget* note(const QString& texte, QWidget* parent);
    QWidget* titreSection(const QString& texte, QWidget* parent);
    QWidget* etiquette(const QString& texte, QWidget* parent);
    QWidget* ligneMontant(const QString& libelle, const QString& indication, const QString& nom, QLineEdit*& champ,
                          DropDown*& devise, bool salaire, QWidget* parent);

    struct BlocCondition {
        QList<QPushButton*> puces;
        QLabel* aide = nullptr;
        QWidget* ligneDeborde = nullptr;
        ToggleSwitch* deborde = nullptr;
        QLabel* texteDeborde = nullptr;
    };
    QWidget* condition(const QString& question, const QString& noteFin, const QString& nom, bool fixe,
                       BlocCondition& bloc, QWidget* parent);
    QWidget* jours(QWidget* parent);
    QWidget* objectif(const QString& libelle, const QString& nom, QLineEdit*& champ, QWidget* parent);

    void majProduit(int position, const models::ProduitCommissionne& produit);
    void majObjectifs(const models::ObjectifsCommercial& objectifs);
    void remplirChamps();
    void rafraichir();
    void rafraichirCondition(const BlocCondition& bloc, models::ConditionVersement courante, bool deborde,
                             const QString& nom);
    void dessinerProduits();
    QWidget* ligneProduit(int position, QWidget* parent);
    void dessinerCibles();
    // The scheme as typed; none once a field was refused (said, and focused).
    std::optional<models::SchemaCommercial> saisie();
    void fermer();

    Deps m_deps;
    QString m_tid;
    pay::ReglagesCommerciaux* m_controleur = nullptr;
    bool m_objectifsOuverts = false;

    QStackedWidget* m_pages = nullptr;
    QWidget* m_echec = nullptr;
    QLabel* m_texteEchec = nullptr;
    QLineEdit* m_fixe = nullptr;
    QLineEdit* m_transport = nullptr;
    DropDown* m_deviseFixe = nullptr;
    DropDown* m_deviseTransport = nullptr;
    BlocCondition m_condFixe;
    BlocCondition m_condTransport;
    QList<QPushButton*> m_bases;
    ToggleSwitch* m_joursPropres = nullptr;
    QWidget* m_puceJours = nullptr;
    QList<QPushButton*> m_jours;
    QVBoxLayout* m_produits = nullptr;
    QFrame* m_cibles = nullptr;
    QVBoxLayout* m_contenuCibles = nullptr;
    QLineEdit* m_trimestre = nullptr;
    QLineEdit* m_semestre = nullptr;
    QLineEdit* m_annee = nullptr;
    QPushButton* m_boutonEnregistrer = nullptr;
};

// Pushes the screen as a full page, for the house scheme or, with `uid`,
// for that agent's derogation; completes when the page closes.
QCoro::Task<void> ouvrirTraitementCommercial(QWidget* from, state::AppContext context, QString uid = {},
                                             QString nomAgent = {});
// The registered page: parameters "agentUid" and "agentName".
QWidget* creerCommercialReglagesScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
