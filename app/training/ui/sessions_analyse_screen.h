#pragma once

// "Analyse des promotions": the workspace's training sessions of one
// currency compared, from three live lists (sessions, enrolments,
// expenses): a summary, a written reading, one measure drawn for up to
// twelve sessions, and every figure per session in a table.

#include "base/subscription.h"
#include "common/models/app_user.h"
#include "session/app_context.h"
#include "session/section_registry.h"
#include "training/models/analyse_sessions.h"

#include <QAbstractTableModel>
#include <QFrame>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QChart;
class QLabel;
class QListWidget;
class QPieSeries;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTableView;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {
class FormationRepository;
}

namespace zerya::ui {

// A row of choice chips: a small bold heading above one sideways-scrolling
// line of chips, the current value's chip selected.
class SessionsAnalysePuces : public QWidget {
    Q_OBJECT
public:
    SessionsAnalysePuces(const QString& titre, std::function<void(const QString& cle)> choisir,
                         QWidget* parent = nullptr);

    // Builds the chips again only when the keys or their labels changed.
    void setChips(const QStringList& cles, const QStringList& libelles);
    void setCurrent(const QString& cle);
    QString current() const { return m_courant; }
    QStringList keys() const { return m_cles; }
    QStringList labels() const { return m_libelles; }
    // As a tap on the chip of that key.
    void choose(const QString& cle);

private:
    std::function<void(const QString&)> m_choisir;
    QStringList m_cles;
    QStringList m_libelles;
    QString m_courant;
    QScrollArea* m_bande = nullptr;
    QWidget* m_ligne = nullptr;
    QList<QPushButton*> m_puces;
};

class SessionsAnalyseGraphique;

// The chart card's drawings on Qt Charts, made by libzerya_charts.so
// (sessions_analyse_screen_qt.cpp) as children of the card, of the points
// it holds.
struct SessionsAnalyseDrawing {
    QWidget* (*axes)(SessionsAnalyseGraphique& graphique, models::FormeAnalyse forme);
    QWidget* (*secteurs)(SessionsAnalyseGraphique& graphique, const QList<models::SecteurAnalyse>& secteurs);
};
const SessionsAnalyseDrawing& sessionsAnalyseQt();

// The chart card: the measure of the first twelve drawn rows, or why there
// is nothing to draw.
class SessionsAnalyseGraphique : public QFrame {
    Q_OBJECT
public:
    static constexpr int kHauteur = 260;

    explicit SessionsAnalyseGraphique(QWidget* parent = nullptr);

    void setLignes(const QList<models::LigneAnalyse>& lignes, models::MesureAnalyse mesure,
                   models::FormeAnalyse forme, const QString& devise);

    // The text shown in place of a drawing; empty when one is drawn.
    QString message() const;
    // The chart drawn now (bars, line or pie); null with a message.
    QChart* chart() const { return m_chart; }
    QPieSeries* pie() const { return m_pie; }
    QListWidget* legende() const { return m_legende; }

private:
    friend class SessionsAnalyseGraphiqueQt;

    void montrerMessage(const QString& texte);
    void bulle(int position, bool dessus) const;

    QList<models::PointAnalyse> m_points;
    models::MesureAnalyse m_mesure = models::MesureAnalyse::marge;
    QString m_devise;
    QLabel* m_message = nullptr;
    QWidget* m_dessin = nullptr;
    QChart* m_chart = nullptr;
    QPieSeries* m_pie = nullptr;
    QListWidget* m_legende = nullptr;
};

class SessionsAnalyseModele : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setLignes(QList<models::LigneAnalyse> lignes, const QString& devise);
    const QList<models::LigneAnalyse>& lignes() const { return m_lignes; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<models::LigneAnalyse> m_lignes;
    QString m_devise;
};

class SessionsAnalyseScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user;
        state::AppContext context;
        bool showBack = false;
        std::function<void()> onBack;
        // Null: the process's cloud connection.
        std::shared_ptr<cloud::DocumentStore> documents;
    };

    explicit SessionsAnalyseScreen(Deps deps, QWidget* parent = nullptr);
    ~SessionsAnalyseScreen() override;

    // What the screen shows now, from the last delivered lists.
    const models::AnalyseSessions& analyse() const { return m_analyse; }
    bool charge() const { return m_sessions.has_value(); }

    SessionsAnalysePuces* devises() const { return m_devises; }
    SessionsAnalysePuces* promotions() const { return m_promotions; }
    SessionsAnalysePuces* mesures() const { return m_mesures; }
    SessionsAnalysePuces* formes() const { return m_formes; }
    SessionsAnalyseGraphique* graphique() const { return m_graphique; }
    SessionsAnalyseModele* tableau() const { return m_modele; }
    QTableView* vueTableau() const { return m_vue; }
    QLabel* syntheseLigne() const { return m_syntheseLigne; }
    QList<QLabel*> syntheseValeurs() const { return {m_encaisse, m_depense, m_marge}; }
    QWidget* lecture() const { return m_lecture; }
    QStringList phrases() const { return m_phrasesMontrees; }

signals:
    // After each redraw from a delivery or a choice.
    void redessine();

private:
    void construire(QWidget* colonne);
    QWidget* construireSynthese(QWidget* parent);
    QWidget* construireLecture(QWidget* parent);
    void redessiner();
    void ajusterTableau();
    void echec(std::exception_ptr erreur);

    Deps m_deps;
    std::shared_ptr<const data::FormationRepository> m_repo;
    std::optional<QList<models::SessionFormation>> m_sessions;
    QList<models::Inscription> m_inscriptions;
    QList<models::DepenseFormation> m_depensesListe;
    Subscription m_abSessions;
    Subscription m_abInscriptions;
    Subscription m_abDepenses;

    models::MesureAnalyse m_mesure = models::MesureAnalyse::marge;
    models::FormeAnalyse m_forme = models::FormeAnalyse::barres;
    QString m_devise;
    QString m_sessionId;
    models::AnalyseSessions m_analyse;

    QStackedWidget* m_pages = nullptr;
    QWidget* m_vide = nullptr;
    QWidget* m_contenu = nullptr;
    SessionsAnalysePuces* m_devises = nullptr;
    SessionsAnalysePuces* m_promotions = nullptr;
    SessionsAnalysePuces* m_mesures = nullptr;
    SessionsAnalysePuces* m_formes = nullptr;
    QLabel* m_encaisse = nullptr;
    QLabel* m_depense = nullptr;
    QLabel* m_marge = nullptr;
    QLabel* m_syntheseLigne = nullptr;
    QWidget* m_lecture = nullptr;
    QList<QLabel*> m_phrases;
    QStringList m_phrasesMontrees;
    SessionsAnalyseGraphique* m_graphique = nullptr;
    SessionsAnalyseModele* m_modele = nullptr;
    QTableView* m_vue = nullptr;
};

QWidget* creerSessionsAnalyseScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
