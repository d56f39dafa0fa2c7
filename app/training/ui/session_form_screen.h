#pragma once

// The form of one training session ("promotion"), new or existing: its
// texts, calendar and weekly slots, place, trainer, price, status and
// public page. Writes through the training repository and closes itself
// once the write went through; leaving by "Retour" saves nothing.

#include "common/models/app_user.h"
#include "common/models/city.h"
#include "session/app_context.h"
#include "training/data/formation_repository.h"
#include "training/models/session_formation.h"

#include "base/subscription.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class ToggleSwitch;
struct ScreenArgs;

class SessionFormScreen : public QWidget {
    Q_OBJECT
public:
    using ChoixDate = std::function<std::optional<QDate>(QWidget* parent, const QString& titre, QDate initial,
                                                         QDate premier, QDate dernier)>;
    using ChoixHeure = std::function<std::optional<QTime>(QWidget* parent, QTime initial)>;

    struct Deps {
        std::optional<models::AppUser> user; // none: nobody signed in
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        state::AppContext context;
        // The session to change; without it and without `sessionId`, a new one.
        std::optional<models::SessionFormation> session;
        // Read from the repository when `session` is not given.
        QString sessionId;
        // For a new session only: an existing one keeps its own.
        models::ModeFormation mode = models::ModeFormation::session;
        bool showBack = true;
        std::function<void()> onBack;
        ChoixDate pickDate; // none: the platform's date picker
        ChoixHeure pickTime; // none: the platform's time picker
    };

    explicit SessionFormScreen(Deps deps, QWidget* parent = nullptr);
    ~SessionFormScreen() override;

    // The form is shown (the session to change was read).
    bool pret() const { return m_pret; }
    bool enregistrement() const { return m_enregistrement; }
    models::ModeFormation mode() const { return m_mode; }
    const QList<models::Horaire>& horaires() const { return m_horaires; }
    const QString& debut() const { return m_debut; }
    const QString& fin() const { return m_fin; }
    // The branches loaded (empty until then, and after a failed load).
    const QList<models::City>& villes() const { return m_villes; }

    void choisirDebut();
    void choisirFin();
    // The dialog "Créneau hebdomadaire"; the slot joins the list on "Ajouter".
    QCoro::Task<void> ajouterHoraire();
    void retirerHoraire(int index);
    // Checks, then creates or updates the session; closes on success.
    QCoro::Task<void> enregistrer();
    // The session the inputs describe, from the base session.
    models::SessionFormation saisie() const;

    // Why the session cannot be saved, empty when it can: a title, a start
    // for fixed dates, an end not before the start, slots that end after
    // they begin.
    static QString verifier(const QString& titre, models::ModeFormation mode, const QString& debut,
                            const QString& fin = {}, const QList<models::Horaire>& horaires = {});
    // The trimmed whole number; 0 (no limit) when empty or not a number.
    static qint64 lirePlaces(const QString& texte);
    // A comma reads as a decimal point; 0 when unreadable.
    static double lirePrix(const QString& texte);
    // `creneau` in place of every slot of the same day and start, the list
    // sorted Monday to Sunday, then by start.
    static QList<models::Horaire> avecCreneau(QList<models::Horaire> horaires, const models::Horaire& creneau);
    // "Lundi 09:00 – 12:00".
    static QString libelleCreneau(const models::Horaire& horaire);

signals:
    // The write went through; the screen closes.
    void enregistree();
    // The branches' load ended, well or not.
    void villesChargees();

private:
    void construire(const models::SessionFormation& base);
    QCoro::Task<void> chargerVilles();
    void dessinerHoraires();
    void dessinerVilles();
    void rafraichir();
    void dire(const QString& texte);

    Deps m_deps;
    std::shared_ptr<const data::FormationRepository> m_repo;
    Subscription m_lecture;
    bool m_pret = false;
    bool m_enregistrement = false;

    models::SessionFormation m_base;
    models::ModeFormation m_mode = models::ModeFormation::session;
    QString m_debut;
    QString m_fin;
    QString m_ville;
    QString m_devise;
    models::StatutSession m_statut = models::StatutSession::ouverte;
    bool m_inscriptionOuverte = true;
    QList<models::Horaire> m_horaires;
    QList<models::City> m_villes;

    QStackedWidget* m_pages = nullptr;
    QLineEdit* m_titre = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QLineEdit* m_lieu = nullptr;
    QLineEdit* m_formateur = nullptr;
    QLineEdit* m_places = nullptr;
    QLineEdit* m_prix = nullptr;
    QLineEdit* m_pageTitre = nullptr;
    QPlainTextEdit* m_pageTexte = nullptr;
    QPlainTextEdit* m_rappelTexte = nullptr;
    QPushButton* m_boutonDebut = nullptr;
    QPushButton* m_boutonFin = nullptr;
    QVBoxLayout* m_horairesLay = nullptr;
    QWidget* m_blocVille = nullptr;
    QComboBox* m_villeChoix = nullptr;
    QComboBox* m_deviseChoix = nullptr;
    QList<QPushButton*> m_statuts;
    ToggleSwitch* m_ouverte = nullptr;
    QLabel* m_ouverteSousTitre = nullptr;
    QPushButton* m_enregistrer = nullptr;
};

// The registered page: params "sessionId" (empty: a new session) and, for a
// new one, "mode" (its code).
QWidget* creerSessionFormScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
