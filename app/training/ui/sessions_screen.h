#pragma once

// "Promotions": the workspace's training sessions, with above them what was
// collected, spent and is still due over all sessions, currency by
// currency. The entry of the training screens: it opens the session form,
// each session's detail, the analysis and the centre's settings by name.

#include "common/models/app_user.h"
#include "session/app_context.h"
#include "training/data/formation_repository.h"
#include "training/models/bilan_session.h"
#include "training/models/config_formation.h"
#include "training/models/depense_formation.h"
#include "training/models/inscription.h"
#include "training/models/session_formation.h"

#include "base/subscription.h"
#include "widgets/basics/tap_frame.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class ZeryaSearchField;
struct ScreenArgs;

// What a session's card shows, worked out once when the card is made.
struct CarteSession {
    struct Pastille {
        QString icone; // Material Icons name; empty: none
        QString texte;
        QColor couleur;
        bool operator==(const Pastille&) const = default;
    };
    QString sessionId;
    QString titre; // "Sans titre" for an empty title
    Pastille statut; // drawn on a tint of its colour
    QString periode;
    QString horaires; // empty without slots
    // The places, then per currency its margin and what is still due.
    QList<Pastille> pastilles;
    bool operator==(const CarteSession&) const = default;
};

// A session's card, painted in one piece (a list shows many of them); a
// click anywhere opens the session.
class CarteSessionVue : public TapFrame {
public:
    explicit CarteSessionVue(CarteSession contenu, QWidget* parent = nullptr);

    const CarteSession& contenu() const { return m_contenu; }
    // The same card with other figures: measured and drawn again only when
    // they differ.
    void setContenu(CarteSession contenu);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The sizes of the texts, measured once per font: layouts ask a card's
    // height many times.
    struct Mesures {
        int titre = 0;
        int ligne = 0;
        int statutLarge = 0;
        int statutHaut = 0;
        int pastille = 0;
        QList<int> pastilles; // each badge's width
    };
    const Mesures& mesures() const;
    // The badges' places at this width; returns the card's height.
    int disposer(int width, QList<QRect>* places) const;
    QFont police(int taille, QFont::Weight poids) const;

    CarteSession m_contenu;
    mutable std::optional<Mesures> m_mesures;
    mutable QSize m_derniere; // width and its height, last asked
};

class SessionsScreen : public QWidget {
    Q_OBJECT
public:
    // Past this many sessions in the workspace the list offers a search.
    static constexpr int kRechercheAuDela = 6;
    // Room under the last card so that the floating button never hides it.
    static constexpr int kMargeBasse = 96;

    struct Deps {
        std::optional<models::AppUser> user; // none: nobody signed in
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        state::AppContext context;
        bool showBack = true;
        std::function<void()> onBack;
    };

    explicit SessionsScreen(Deps deps, QWidget* parent = nullptr);
    ~SessionsScreen() override;

    // The sessions have not arrived yet.
    bool chargement() const { return !m_sessions && m_erreur.isEmpty(); }
    const QString& recherche() const { return m_recherche; }
    bool voirTerminees() const { return m_voirTerminees; }
    // The sessions listed now, in the list's order.
    const QList<models::SessionFormation>& montrees() const { return m_montrees; }
    // The mode the floating button proposes.
    models::ModeFormation modePropose() const { return m_config.mode; }

    // What the live reads deliver (the bench hands them in directly).
    void recevoirSessions(QList<models::SessionFormation> sessions);
    void recevoirEchecSessions(const QString& erreur);
    void recevoirInscriptions(QList<models::Inscription> inscriptions);
    void recevoirDepenses(QList<models::DepenseFormation> depenses);
    void recevoirConfig(const models::ConfigFormation& config);

    void rechercher(const QString& texte);
    void basculerTerminees();
    // The form for a new session in the centre's mode, awaited until it closes.
    QCoro::Task<void> nouvellePromotion();
    void ouvrirSession(const QString& sessionId);
    void ouvrirAnalyse();
    void ouvrirReglages();

    // The period as its mode and dates say it.
    static QString periode(const models::SessionFormation& session);
    // "Lundi 08:00 – 10:00 · Jeudi 18:00 – 20:00".
    static QString horairesTexte(const QList<models::Horaire>& horaires);
    // "3 inscrits", or "3/20 places" with a capacity.
    static QString placesTexte(const models::SessionFormation& session, int inscritsActifs);
    static QColor couleurStatut(models::StatutSession statut);
    // The card of a session from the summary of its own enrolments and
    // expenses, its sums kept per currency.
    static CarteSession carteSession(const models::SessionFormation& session, const models::BilanSession& bilan);
    // The sessions the list shows: unfinished ones unless `terminees`, then
    // those the search matches on title, trainer or town; order kept.
    static QList<models::SessionFormation> aMontrer(const QList<models::SessionFormation>& sessions,
                                                    const QString& recherche, bool terminees);
    // "Aucune promotion pour l’instant. …" or "Aucune promotion ne correspond.".
    static QString texteVide(bool aucuneSession);

signals:
    // The list was built again (data, search or filter).
    void listeConstruite();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The labels of one currency's block in the summary.
    struct ResumeDevise {
        QLabel* encaisse = nullptr;
        QLabel* depense = nullptr;
        QLabel* marge = nullptr;
        QLabel* reste = nullptr;
    };

    void ecouter();
    // The sums of the lists held now, then the list shown with them.
    void compter();
    void construire();
    void refiltrer();
    void montrerCorps();
    void ajouterPage();
    void montrerResume();
    QWidget* resume(QWidget* parent);
    QWidget* carte(const models::SessionFormation& session, QWidget* parent);
    CarteSession contenuCarte(const models::SessionFormation& session) const;

    Deps m_deps;
    std::optional<data::FormationRepository> m_repo;
    QString m_recherche;
    bool m_voirTerminees = false;
    bool m_ecoute = false;

    std::optional<QList<models::SessionFormation>> m_sessions;
    QString m_erreur; // the sessions could not be read
    QList<models::Inscription> m_inscriptions;
    QList<models::DepenseFormation> m_depenses;
    models::ConfigFormation m_config;
    // Over every enrolment and expense, and session by session: summed once
    // per snapshot on the thread pool rather than per card; only the newest
    // lists' sums are shown.
    models::BilanSession m_bilanTotal;
    QHash<QString, models::BilanSession> m_bilanPar;
    quint64 m_comptesDemandes = 0;
    QList<models::SessionFormation> m_montrees;
    int m_cartesMontrees = 0;
    // The cards drawn, in the list's order; new figures change them in place.
    QList<CarteSessionVue*> m_vues;
    // What the summary's widgets stand for (currencies, what is still due,
    // the margins' signs): the same shape takes new figures in place.
    QStringList m_formeResume;
    QHash<QString, ResumeDevise> m_resumeDevises;

    QStackedWidget* m_pile = nullptr;
    QLabel* m_echec = nullptr;
    QScrollArea* m_defilement = nullptr;
    QVBoxLayout* m_resume = nullptr;
    ZeryaSearchField* m_champRecherche = nullptr;
    QLabel* m_compte = nullptr;
    QPushButton* m_basculer = nullptr;
    QLabel* m_vide = nullptr;
    QVBoxLayout* m_cartes = nullptr;

    // Last, so that they end first.
    Subscription m_abonnementSessions;
    Subscription m_abonnementInscriptions;
    Subscription m_abonnementDepenses;
    Subscription m_abonnementConfig;
};

// The registered page; no parameter.
QWidget* creerSessionsScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
