#pragma once

// Where an administrator connects the workspace's Facebook page and
// Instagram professional account, so their comments reach the social inbox.
// The access token typed here goes only into the connecting call.

#include "mail/data/social_repository.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zerya::ui::settings {

class NoticeBox;

struct SocialNetwork {
    QString key;
    QString label;
    QString icon; // Material Icons name
    QColor accent;
    QString description;
    bool available = false;
    QString note; // shown when not available
    QStringList steps;
    QString whereIsTheId;

    // Facebook, Instagram, TikTok, in display order.
    static const QList<SocialNetwork>& all();
};

class SocialNetworksScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        bool admin = false;
        data::SocialRepository repository;
        std::function<void()> onBack;
        // Opens the history import of one account.
        std::function<void(const data::CompteSocial&, QWidget* from)> openHistory;
    };

    explicit SocialNetworksScreen(Deps deps, QWidget* parent = nullptr);

    QCoro::Task<void> charger();
    // The first account of that network, in the server's order.
    std::optional<data::CompteSocial> compteDe(const QString& reseau) const;
    QCoro::Task<void> formulaire(SocialNetwork network, bool replace);
    QCoro::Task<void> debrancher(SocialNetwork network, data::CompteSocial compte);
    QCoro::Task<void> tutoriel(SocialNetwork network);

    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    QList<data::CompteSocial> comptes() const { return m_comptes; }

signals:
    void changed();

private:
    void rebuild();
    QWidget* card(const SocialNetwork& network, const std::optional<data::CompteSocial>& compte, QWidget* parent);

    Deps m_deps;
    QList<data::CompteSocial> m_comptes;
    bool m_loading = true;
    QString m_error;

    QPushButton* m_refresh = nullptr;
    NoticeBox* m_errorBox = nullptr;
    QWidget* m_cardsHost = nullptr;
    QVBoxLayout* m_cards = nullptr;
};

// The form that connects a page or replaces its token.
class SocialAccountForm : public QWidget {
    Q_OBJECT
public:
    SocialAccountForm(SocialNetwork network, data::SocialRepository repository, bool replace, QWidget* messenger,
                      QWidget* parent = nullptr);

    QCoro::Task<void> valider();
    // The clipboard's text, trimmed, replaces the token unless it is blank.
    void collerJeton();

    QString error() const { return m_error; }
    bool busy() const { return m_busy; }
    QLineEdit* tokenField() const { return m_token; }

private:
    void refresh();

    SocialNetwork m_network;
    data::SocialRepository m_repository;
    QPointer<QWidget> m_messenger;
    bool m_busy = false;
    QString m_error;
    QLineEdit* m_id;
    QLineEdit* m_token;
    NoticeBox* m_errorBox;
    QPushButton* m_submit;
};

} // namespace zerya::ui::settings
