#pragma once

// The answer to one visitor's comment, as a private message or under the
// comment in public, typed by hand or taken from the AI's proposal (which
// the user may steer with a few words). Nothing leaves before "Envoyer".

#include "mail/models/commentaire_social.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace zerya::data {
class SocialCommentsRepository;
}

namespace zerya::ui {

class ProgressRing;

class FeuilleReponse : public QWidget {
    Q_OBJECT
public:
    // `retour`: where the confirmation shows once the sheet has closed.
    FeuilleReponse(std::shared_ptr<const data::SocialCommentsRepository> store, models::CommentaireSocial cible,
                   std::optional<models::PublicationSociale> publication, QPointer<QWidget> retour,
                   QWidget* parent = nullptr);

    // Opens the sheet over `from`; completes when it closes.
    static QCoro::Task<void> ouvrir(QWidget* from, std::shared_ptr<const data::SocialCommentsRepository> store,
                                    models::CommentaireSocial cible,
                                    std::optional<models::PublicationSociale> publication);

    const models::CommentaireSocial& cible() const { return m_cible; }
    bool prive() const { return m_prive; }
    void setPrive(bool prive);
    bool envoiEnCours() const { return m_envoi; }
    bool propositionEnCours() const { return m_proposition; }
    QString erreur() const { return m_erreur; }

    QCoro::Task<void> envoyer();
    QCoro::Task<void> proposer();

private:
    void rafraichir();
    // The sheet is still on screen (closing it hides it before it goes).
    bool affichee() const;
    void montrerAttente(QPushButton* button, ProgressRing* ring, bool busy);

    std::shared_ptr<const data::SocialCommentsRepository> m_store;
    models::CommentaireSocial m_cible;
    std::optional<models::PublicationSociale> m_publication;
    QPointer<QWidget> m_retour;

    bool m_prive = true;
    bool m_proposition = false;
    bool m_envoi = false;
    bool m_guide = false;
    QString m_erreur;

    QPushButton* m_segmentPrive = nullptr;
    QPushButton* m_segmentPublic = nullptr;
    QLabel* m_note = nullptr;
    QPlainTextEdit* m_texte = nullptr;
    QToolButton* m_effacer = nullptr;
    QPushButton* m_proposer = nullptr;
    ProgressRing* m_proposerRing = nullptr;
    QToolButton* m_guider = nullptr;
    QWidget* m_guideBox = nullptr;
    QLineEdit* m_consigne = nullptr;
    QLabel* m_erreurBox = nullptr;
    QPushButton* m_envoyer = nullptr;
    ProgressRing* m_envoyerRing = nullptr;
};

} // namespace zerya::ui
