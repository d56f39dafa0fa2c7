#pragma once

// The strip above the home shell's content that says the application is
// offline, that the connection is being re-established, that the current
// network blocks the cloud database, or that the workspace's server (the
// configured functions host) does not answer, and offers a retry.

#include "base/subscription.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QVariantAnimation;

namespace zerya::state {
class AuthController;
}

namespace zerya::ui {

class ProgressRing;

// One strip: colour, icon, message, optional underlined action, busy ring.
class Bandeau : public QWidget {
    Q_OBJECT
public:
    struct Contenu {
        QColor couleur;
        QString icone;
        QString message;
        QString action;             // empty: none shown
        std::function<void()> surTape; // empty: not tappable
        bool occupe = false;        // a white ring in place of the icon
    };

    explicit Bandeau(QWidget* parent = nullptr);
    void afficher(const Contenu& contenu);
    const Contenu& contenu() const { return m_contenu; }
    QColor couleur() const { return m_couleur; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Contenu m_contenu;
    QColor m_couleur;
    QVariantAnimation* m_fondu;
    QLabel* m_icone;
    ProgressRing* m_anneau;
    QLabel* m_message;
    QLabel* m_action;
};

class ConnectionBanner : public QWidget {
    Q_OBJECT
public:
    enum class Etat {
        Aucun,          // nothing to say: no strip
        SessionEnCache, // session restored from the device, not yet confirmed
        Retablissement, // the database's network is being recycled
        ReseauBloquant, // online, but the database's server does not answer
        ServeurInjoignable, // online, but the last cloud-function call could not reach its host
        HorsLigne,
    };
    // The first rule that holds, in the order above. serveurJoignable: the
    // functions host's reachability (none: no host, or not known yet).
    // A cached session is only said offline once that is known: the links
    // are down, or the cloud has not confirmed it within kCacheOnlyGraceMs.
    static Etat etatPour(bool sessionEnCache, bool online, bool recycling, std::optional<bool> joignable,
                         std::optional<bool> serveurJoignable = std::nullopt);

    // What the banner reads; defaults(): the session controller, the
    // network service and the store health of the process.
    struct Sources {
        // Signed in with a user whose session the cloud has not confirmed.
        std::function<bool()> sessionEnCache;
        QPointer<QObject> sessionNotifier; // its changed() signal
        std::function<bool()> online;
        std::function<bool()> recycling;
        std::function<std::optional<bool>()> joignable;
        std::function<std::optional<bool>()> serveurJoignable; // the functions host's
        // Calls back at every change of the four network values.
        std::function<std::vector<Subscription>(std::function<void()> changed)> suivreReseau;
        std::function<void(bool force)> recycle;

        static Sources defaults(state::AuthController* auth);
    };

    explicit ConnectionBanner(state::AuthController* auth, QWidget* parent = nullptr);
    explicit ConnectionBanner(Sources sources, QWidget* parent = nullptr);

    Etat etat() const { return m_etat; }
    Bandeau* bandeau() const { return m_bandeau; }

private slots:
    void actualiser();

private:
    Sources m_sources;
    std::vector<Subscription> m_reseau;
    Etat m_etat = Etat::Aucun;
    Bandeau* m_bandeau;
    Subscription m_attenteConfirmation;
    bool m_confirmationTardive = false; // the cached session outlived the grace
};

} // namespace zerya::ui
