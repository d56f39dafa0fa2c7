#pragma once

// The workspace's social inbox: the private threads of the page and of the
// Instagram account, searched and filtered, and the page comments beside
// them in a second tab; and the recovery of the names Meta did not give.

#include "base/subscription.h"
#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "mail/models/conversation_sociale.h"
#include "mail/models/fil_social.h"
#include "session/section_registry.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class ZeryaSearchField;

class SocialInboxScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user;
        bool showBack = false;
        std::function<void()> onBack;
        // The session, handed on to the comments tab and the thread screen.
        ScreenArgs args;
        // Null: the process's cloud.
        std::shared_ptr<cloud::DocumentStore> documents;
        data::CallableClient client;
        // Opens a thread; by default the thread screen as a page.
        std::function<void(const models::FilSocial&)> ouvrirFil;
    };

    explicit SocialInboxScreen(Deps deps, QWidget* parent = nullptr);
    ~SocialInboxScreen() override;

    // "Messages": unread messages; "Commentaires": comments awaiting a look.
    int nonLusMessages() const;
    int commentairesEnAttente() const { return m_commentairesEnAttente; }
    models::FiltreFil filtre() const { return m_filtre; }
    void choisirFiltre(models::FiltreFil filtre);
    bool rechercheDeNomsEnCours() const { return m_rechercheDeNoms; }

    // "Retrouver les noms": one at a time.
    QCoro::Task<void> retrouverLesNoms();

private:
    void recevoirFils(const QList<models::FilSocial>& fils);
    void montrerChargement();
    void rafraichirCompteurs();
    void rafraichirListe();
    void chercher(const QString& texte);
    QWidget* ligne(const models::FilSocial& fil, QWidget* parent);
    void ouvrir(const models::FilSocial& fil);

    Deps m_deps;
    bool m_acces = false;
    std::optional<QList<models::FilSocial>> m_fils;
    int m_commentairesEnAttente = 0;
    QString m_recherche;
    models::FiltreFil m_filtre = models::FiltreFil::tous;
    bool m_rechercheDeNoms = false;

    QTabBar* m_onglets = nullptr;
    QLabel* m_pastilleMessages = nullptr;
    QLabel* m_pastilleCommentaires = nullptr;
    QStackedWidget* m_etat = nullptr; // progress, empty inbox, list
    ZeryaSearchField* m_champ = nullptr;
    QList<QPushButton*> m_puces;
    QStackedWidget* m_resultat = nullptr; // rows, or the no-match text
    QWidget* m_lignes = nullptr;
    QVBoxLayout* m_colonne = nullptr;
    QLabel* m_aucun = nullptr;
    Subscription m_abonnementFils;
    Subscription m_abonnementCommentaires;
};

QWidget* creerSocialInboxScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
