#pragma once

// One training session and what hangs on it, followed live: the bar with
// the public enrolment link and the edit action, and three tabs (trainees,
// attendance, finances) that share its repository, session and enrolments.

#include "base/subscription.h"
#include "training/ui/detail_session.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QStackedWidget;
class QTabBar;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class ZeryaAppBar;
struct ScreenArgs;

class SessionDetailScreen : public QWidget {
    Q_OBJECT
public:
    using Ouvrir = std::function<void(const QString& ecran, const ScreenArgs& args, QWidget* depuis)>;

    struct Deps {
        std::optional<models::AppUser> user; // none: nobody signed in
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        state::AppContext context;
        QString sessionId;
        bool showBack = true;
        std::function<void()> onBack;
        // Opens a screen by name; none: the shell's navigator.
        Ouvrir ouvrir;
        // The cloud functions' host; none: the system's setting.
        std::optional<QString> hoteFonctions;
    };

    explicit SessionDetailScreen(Deps deps, QWidget* parent = nullptr);
    ~SessionDetailScreen() override;

    // What the tabs are handed; built once.
    const DetailSession& partage() const { return m_partage; }
    const std::optional<models::SessionFormation>& session() const { return m_session; }
    const QList<models::Inscription>& inscriptions() const { return m_inscriptions; }
    // The tabs exist (the session was there once).
    bool ongletsConstruits() const { return m_ongletsConstruits; }

    // The address of the session's public enrolment page.
    QUrl lienPublic() const;
    // `hote` + "/inscription?t=" + the workspace + "&s=" + the session, both
    // identifiers percent-encoded.
    static QUrl lienPublic(const QString& hote, const QString& tenantId, const QString& sessionId);

    // The dialog "Lien d’inscription", with "Copier".
    QCoro::Task<void> montrerLien();
    // The form on the session shown.
    void modifier();

signals:
    // A session or enrolment value arrived and is shown.
    void recu();

private:
    struct Flux;

    void recevoirSession(const std::optional<models::SessionFormation>& session);
    void construireOnglets();
    void rafraichir();

    Deps m_deps;
    std::unique_ptr<Flux> m_flux;
    DetailSession m_partage;
    std::optional<models::SessionFormation> m_session;
    QList<models::Inscription> m_inscriptions;
    bool m_ongletsConstruits = false;
    Subscription m_abonnementSession;
    Subscription m_abonnementInscriptions;

    ZeryaAppBar* m_barre = nullptr;
    QWidget* m_actionLien = nullptr;
    QWidget* m_actionModifier = nullptr;
    QTabBar* m_onglets = nullptr;
    QStackedWidget* m_pages = nullptr;
    QStackedWidget* m_vues = nullptr;
};

// The registered page: param "sessionId".
QWidget* creerSessionDetailScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
