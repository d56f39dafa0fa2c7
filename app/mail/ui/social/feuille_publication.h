#pragma once

// One post's comments in a tall sheet, thread by thread, kept live while it
// is open: each visitor's comment, or the composer under its thread, opens
// the answer sheet.

#include "base/subscription.h"
#include "mail/models/commentaire_social.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace zerya::data {
class SocialCommentsRepository;
}

namespace zerya::ui {

// "1 réponse", "3 réponses".
QString nombreDeReponses(int reponses);

class FeuillePublication : public QWidget {
    Q_OBJECT
public:
    // `cle`: the key its comments carry; empty for the comments under no post.
    FeuillePublication(std::shared_ptr<const data::SocialCommentsRepository> store, QString cle,
                       std::optional<models::PublicationSociale> publication, QWidget* parent = nullptr);
    ~FeuillePublication() override;

    // Opens the sheet over `from`; completes when it closes.
    static QCoro::Task<void> ouvrir(QWidget* from, std::shared_ptr<const data::SocialCommentsRepository> store,
                                    QString cle, std::optional<models::PublicationSociale> publication);

    // What the composer under a thread answers: its newest reply not the
    // page's, else its root.
    static const models::CommentaireSocial& cible(const models::FilCommentaire& fil);

    const QString& cle() const { return m_cle; }
    // The threads shown; none until the first list.
    const std::optional<QList<models::FilCommentaire>>& fils() const { return m_fils; }
    bool deplie(const QString& racineId) const { return !m_replies.contains(racineId); }
    void basculer(const QString& racineId);
    // Marks the comment seen when it is not, then opens the answer sheet.
    void ouvrirReponse(const models::CommentaireSocial& commentaire);

signals:
    // After every redraw of the threads.
    void changed();

private:
    void rebuild();
    QWidget* fil(const models::FilCommentaire& fil, QWidget* parent);
    QWidget* ligne(const models::CommentaireSocial& commentaire, QWidget* parent);
    QWidget* composeur(const models::FilCommentaire& fil, QWidget* parent);

    std::shared_ptr<const data::SocialCommentsRepository> m_store;
    QString m_cle;
    std::optional<models::PublicationSociale> m_publication;
    Subscription m_flux;
    std::optional<QList<models::FilCommentaire>> m_fils;
    QSet<QString> m_replies; // roots whose replies are folded
    QVBoxLayout* m_corps = nullptr;
};

} // namespace zerya::ui
