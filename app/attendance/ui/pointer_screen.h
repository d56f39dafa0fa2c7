#pragma once

// "Pointer": a worker records their own arrival or exit by scanning the
// clock-in station's QR code or typing its six digits, sees what was
// recorded (worked out on this device when the clock-in waits in the local
// queue), and notes their outings of the day.

#include "attendance/data/presence_repository.h"
#include "base/subscription.h"
#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "common/models/reglages_presence.h"
#include "common/models/travailleur.h"
#include "session/app_context.h"
#include "session/section_registry.h"

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}
namespace zerya::db {
class AppDatabase;
}

namespace zerya::ui {

class ScanPage;

class PointerScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user; // none: nobody signed in
        state::AppContext context;
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        data::CallableClient client;
        data::MiseEnFileArgent file;              // the workspace's offline queue; none: a clock-in needs the network
        std::shared_ptr<db::AppDatabase> database; // where the queue's rows are read back
        bool pushed = false; // over another screen: the back arrow and the logo
        std::function<void()> onBack;
    };

    explicit PointerScreen(Deps deps, QWidget* parent = nullptr);
    ~PointerScreen() override;

    QString sens() const { return m_sens; }
    // Changing the direction clears the result and the failure.
    void choisirSens(const QString& sens);
    bool envoiEnCours() const { return m_envoi; }
    bool rechercheEnCours() const { return m_recherche; }
    const std::optional<QVariantMap>& resultat() const { return m_resultat; }
    const QString& echec() const { return m_echec; }
    const std::optional<models::ReglagesPresence>& reglages() const { return m_reglages; }
    std::optional<int> arriveeConnue() const { return m_arriveeConnue; }

    // The two ways to a code, and the outings; each is what its button runs.
    QCoro::Task<void> scanner();
    QCoro::Task<void> taper();
    QCoro::Task<void> sortir();
    QCoro::Task<void> rentrer();

    ScanPage* scanPage() const;
    QPushButton* boutonScanner() const { return m_scanner; }
    QPushButton* boutonTaper() const { return m_taper; }
    QMenu* menuDeplacement() const { return m_menu; }

    // The text shown once a failure is cleaned (first "Exception: ", every
    // bracketed tag with its trailing blanks).
    static QString message(const QString& texte);

private:
    QCoro::Task<void> chercherMaFiche(QString uid);
    QCoro::Task<void> lireReglages();
    void suivreJournee();
    QCoro::Task<void> envoyer(QString code, std::optional<QString> quand, QString source);
    void dire(const QString& texte);
    void dessiner();
    void dessinerBoutons();
    QWidget* maJournee(QWidget* parent) const;
    QWidget* leResultat(const QVariantMap& r, QWidget* parent) const;

    Deps m_deps;
    std::shared_ptr<const data::PresenceRepository> m_repo; // none without a workspace
    QString m_sens = QStringLiteral("arrivee");
    bool m_envoi = false;
    QString m_echec;
    std::optional<QVariantMap> m_resultat;
    std::optional<models::Travailleur> m_fiche;
    bool m_recherche = true;
    Subscription m_journee;
    std::optional<int> m_arriveeConnue;
    QString m_cleJour;
    QList<data::PointageEnAttente> m_enAttente;
    Subscription m_attente;
    std::optional<models::ReglagesPresence> m_reglages;

    QStackedWidget* m_pile = nullptr;
    QPointer<ScanPage> m_scan;
    QButtonGroup* m_sensBoutons = nullptr;
    QVBoxLayout* m_zoneCarte = nullptr;
    QVBoxLayout* m_zoneSuite = nullptr; // the refusal and the result
    QPushButton* m_scanner = nullptr;
    QPushButton* m_taper = nullptr;
    QToolButton* m_deplacement = nullptr;
    QMenu* m_menu = nullptr;
    QTimer* m_anneau = nullptr; // turns the ring of "Enregistrement…"
    int m_angle = 0;
};

// The screen for the registry: the signed-in user, the workspace's queue, and
// the back arrow when opened over another screen (args.showBack).
QWidget* creerPointerScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
