#pragma once

// One private conversation of the page or of the Instagram account: its
// messages live (older ones paged in when the user scrolls back), whether
// the 24-hour messaging window is open, and a composer with an AI proposal.
// Works on the thread as it was when it was opened; only messages are live.

#include "base/subscription.h"
#include "mail/data/social_threads_repository.h"
#include "mail/models/fil_social.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace zerya::state {
class TenantController;
}

namespace zerya::ui {

struct ScreenArgs;
class BulleFilDelegate;
class IconeIA;
class ListeDuFil;
class RangeesFilModel;
class ZeryaAppBar;

class SocialThreadScreen : public QWidget {
    Q_OBJECT
public:
    // Older messages load once the view comes this close to the oldest row.
    static constexpr int kChargerAMoinsDe = 400;

    struct Deps {
        models::FilSocial fil;
        std::shared_ptr<const data::SocialThreadsRepository> repository;
        QString businessSite; // host of the network's business inbox
        state::TenantController* tenant = nullptr; // the workspace's name under the title
        bool showBack = true;
        std::function<void()> onBack;
    };

    explicit SocialThreadScreen(Deps deps, QWidget* parent = nullptr);
    ~SocialThreadScreen() override;

    ZeryaAppBar* appBar() const { return m_bar; }
    QToolButton* boutonBoite() const { return m_boite; }
    QLabel* banniere() const { return m_banniereTexte; }
    bool banniereOuverte() const { return m_ouverte; }
    ListeDuFil* liste() const { return m_liste; }
    RangeesFilModel* modele() const { return m_modele; }
    BulleFilDelegate* delegue() const { return m_delegue; }
    QLabel* erreur() const { return m_erreur; }
    QLineEdit* consigne() const { return m_consigne; }
    QToolButton* boutonGuider() const { return m_guider; }
    IconeIA* boutonIA() const { return m_ia; }
    QPlainTextEdit* champ() const { return m_champ; }
    QToolButton* boutonEnvoyer() const { return m_envoyer; }
    // Which part of the message area shows: "attente", "vide" or "liste".
    QString zone() const;
    bool chargeAnciens() const { return m_chargeAnciens; }
    bool plusRienAvant() const { return m_plusRienAvant; }
    bool envoiEnCours() const { return m_envoi; }
    int anciens() const { return int(m_anciens.size()); }

private:
    void construire();
    // The banner and the composer, from the window and the field now.
    void reconstruire();
    // The rows, from the older messages and the live list.
    void composer();
    void surDefilement(int valeur);
    void remonter();
    QCoro::Task<void> remonterTache(models::MessageSocial plusVieux);
    std::optional<models::MessageSocial> plusVieuxConnu() const;
    void proposer();
    QCoro::Task<void> proposerTache();
    void envoyer();
    QCoro::Task<void> envoyerTache(QString texte);
    void ouvrirBoite();
    void ouvrirPiece(const QString& piece);
    void setErreur(const QString& texte);

    Deps m_deps;
    Subscription m_flux;
    QList<models::MessageSocial> m_anciens; // oldest first
    QList<models::MessageSocial> m_direct;  // the last live list, oldest first
    bool m_recu = false;
    bool m_fluxEnEchec = false;
    std::optional<int> m_nonLusALOuverture;
    bool m_chargeAnciens = false;
    bool m_plusRienAvant = false;
    bool m_proposition = false;
    bool m_envoi = false;
    bool m_guidage = false;
    bool m_ouverte = false;
    QString m_styleBanniere;

    ZeryaAppBar* m_bar = nullptr;
    QToolButton* m_boite = nullptr;
    QWidget* m_banniere = nullptr;
    QLabel* m_banniereIcone = nullptr;
    QLabel* m_banniereTexte = nullptr;
    QStackedWidget* m_zone = nullptr;
    ListeDuFil* m_liste = nullptr;
    RangeesFilModel* m_modele = nullptr;
    BulleFilDelegate* m_delegue = nullptr;
    QTimer* m_anneau = nullptr;
    QLabel* m_erreur = nullptr;
    QLineEdit* m_consigne = nullptr;
    IconeIA* m_ia = nullptr;
    QToolButton* m_guider = nullptr;
    QPlainTextEdit* m_champ = nullptr;
    QStackedWidget* m_envoiPile = nullptr;
    QToolButton* m_envoyer = nullptr;
};

// The page "SocialThreadScreen": param "fil" (FilSocial).
QWidget* creerSocialThreadScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
