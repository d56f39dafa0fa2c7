#pragma once

// "Pointage": the clock-in station. The six-digit code of the current
// 30-second slice and the QR that carries it, both worked out on this
// device from the station secret (so they keep going without network), a
// clock, and the staff's day read from the cloud every 300 s. A manager can
// record an arrival or an exit by hand, once an HR manager has confirmed it.

#include "attendance/data/presence_repository.h"
#include "base/subscription.h"
#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "common/models/journee_presence.h"
#include "session/app_context.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zerya::cloud {
class Auth;
class DocumentStore;
} // namespace zerya::cloud

namespace zerya::secrets {
class SecretStore;
}

namespace zerya::state {
class PresenceStationController;
}

namespace zerya::ui {

struct ScreenArgs;
class BlocCodePoste;

class PresenceStationScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user; // none: nobody signed in
        state::AppContext context;
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        data::CallableClient client;
        data::MiseEnFileArgent file; // empty: the workspace session's queue
        std::shared_ptr<secrets::SecretStore> secrets; // null: the system keyring
        std::shared_ptr<cloud::Auth> auth; // checks a manager's word; null: the process's
        bool avecRetour = false;
        std::function<void()> onBack;
        // Sign-out's two steps; null: the push token's release and the session's sign-out.
        std::function<QCoro::Task<void>()> oublierJetonPush;
        std::function<QCoro::Task<void>()> deconnecter;
    };

    // Wider than this: the code and the list side by side.
    static constexpr int kLargeurUneColonne = 720;
    static constexpr qint64 kBattementMs = 1000;
    static constexpr qint64 kRelectureMs = 300'000;

    explicit PresenceStationScreen(Deps deps, QWidget* parent = nullptr);
    ~PresenceStationScreen() override;

    // The code block's scale for the room it has (an unbounded width counts
    // as 360): width / 380 within 1 … 2.2, height / 640 within 0.8 … 2.2,
    // the smaller of the two; and the QR's side, 220 × scale within 180 … 440.
    static double echelle(double largeur, double hauteur);
    static double coteQr(double echelle);
    // "08:05:09".
    static QString heureDuJour(const QDateTime& moment);
    // "lundi 3 mars 2025".
    static QString dateEnMots(const QDate& jour);
    // "012 345".
    static QString codeEnDeux(const QString& code);
    // Under the code: what the QR carries, and the way in without a camera.
    static QString legende();
    // The remaining-time bar: brand red down to a quarter of the slice, orange below.
    static QColor couleurBarre(double fraction);
    // "La journée", or "4 sur 6 présents · 1 en retard".
    static QString entete(const QList<models::LigneJournee>& lignes);
    // "pas encore pointé", or "arrivé 08:12 · retard 12 min · sorti 17:05".
    static QString detailLigne(const models::LigneJournee& ligne);

    bool chargement() const;
    const QString& messagePanne() const;
    bool deuxColonnes() const { return m_deuxColonnes; }
    bool listeEnLigne() const;
    const QList<models::LigneJournee>& lignes() const;
    QDateTime momentAffiche() const { return m_moment; }
    // What the code block shows now; empty before the secret is known.
    QString codeAffiche() const;
    QString chargeAffichee() const;
    double fractionAffichee() const;
    QWidget* blocCode() const;

    // The bar's menu: its entries' values ("" for a divider); empty while
    // the secret is not known, as the button is then absent.
    QStringList valeursDuMenu() const;
    void actionMenu(const QString& valeur);

    // The redraw tick: the displayed moment moves to now.
    void battement();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> manuel(QString sens);
    QCoro::Task<void> montrerResultat(QVariantMap resultat, QString nom);
    QCoro::Task<void> seDeconnecter();
    void lancer(QCoro::Task<void> tache);
    void reessayer();
    void montrer();
    void disposer();
    void remplirListe();
    QWidget* panne(QWidget* parent);
    QWidget* ligne(const models::LigneJournee& ligne, QWidget* parent) const;
    void dire(const QString& texte);

    Deps m_deps;
    QString m_tenantId;
    state::PresenceStationController* m_controleur = nullptr;
    QDateTime m_moment;
    bool m_deuxColonnes = false;
    bool m_disposee = false;

    QToolButton* m_menuBouton = nullptr;
    QMenu* m_menu = nullptr;
    QStackedWidget* m_corps = nullptr;
    QWidget* m_attente = nullptr;
    QWidget* m_vuePanne = nullptr;
    QWidget* m_contenu = nullptr;
    BlocCodePoste* m_bloc = nullptr;
    QWidget* m_liste = nullptr;
    QLabel* m_entete = nullptr;
    QWidget* m_horsLigne = nullptr;
    QLabel* m_note = nullptr;
    QVBoxLayout* m_rangees = nullptr;

    Subscription m_battement;
    Subscription m_relecture;
};

// The screen as the registry opens it, for the signed-in user.
QWidget* creerPresenceStationScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
