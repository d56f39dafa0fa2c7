#pragma once

// The page's comments by post: the posts with threads waiting for an
// answer, or, switched, those whose threads are all handled. A post opens
// its threads in a sheet.

#include "base/subscription.h"
#include "common/models/app_user.h"
#include "mail/models/commentaire_social.h"
#include "session/section_registry.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace zerya::data {
class SocialCommentsRepository;
}

namespace zerya::ui {

class SocialCommentsScreen : public QWidget {
    Q_OBJECT
public:
    // For the signed-in user of the session.
    explicit SocialCommentsScreen(const ScreenArgs& args, QWidget* parent = nullptr);
    // For this user (none: nobody signed in).
    SocialCommentsScreen(const ScreenArgs& args, const std::optional<models::AppUser>& user,
                         QWidget* parent = nullptr);
    ~SocialCommentsScreen() override;

    // The list is shown (a workspace and the right); else the access page.
    bool autorise() const { return m_store != nullptr; }
    bool vueTraites() const { return m_traites; }
    void setVueTraites(bool traites);
    // The post keys of the cards shown, in order ("" for the comments under no post).
    QStringList cles() const { return m_cles; }
    void ouvrirLaPublication(const QString& cle, const std::optional<models::PublicationSociale>& publication);

signals:
    // After every redraw of the list.
    void changed();

private:
    struct Carte {
        QString cle;
        std::optional<models::PublicationSociale> publication;
        QList<models::FilCommentaire> fils;
        int reponses = 0;
        int nonLus = 0;
    };

    void acces(const ScreenArgs& args);
    void rebuild();
    QList<Carte> liste() const;
    QWidget* carte(const Carte& carte, QWidget* parent);
    QWidget* vide(QWidget* parent);

    std::shared_ptr<const data::SocialCommentsRepository> m_store;
    bool m_traites = false;
    std::optional<QList<models::CommentaireSocial>> m_commentaires;
    std::optional<QList<models::PublicationSociale>> m_publications;
    Subscription m_watch;
    Subscription m_watchPublications;
    QStringList m_cles;

    QPushButton* m_vue = nullptr;
    QStackedWidget* m_etats = nullptr;
    QWidget* m_videHote = nullptr;
    QVBoxLayout* m_cartes = nullptr;
};

QWidget* creerSocialCommentsScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
