#pragma once

// The root of the view tree: creates the session, workspace and theme
// controllers, themes the application with the workspace's colour, and
// switches between the splash, the login screen and the home shell as the
// session changes, with a short cross-fade.

#include "session/app_context.h"
#include "session/workspace_session.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QStackedLayout;

namespace zerya::ui {

class FirstPaints;

class ZeryaApp : public QWidget {
    Q_OBJECT

public:
    static constexpr int kFadeMs = 250;
    // How long the word about the local store stays (it also has a close button).
    static constexpr int kStoreNoticeMs = 12000;

    // The controllers are created here unless given (tests).
    explicit ZeryaApp(QWidget* parent = nullptr, state::AuthController* auth = nullptr,
                      state::TenantController* tenant = nullptr, state::ThemeController* theme = nullptr);
    ~ZeryaApp() override;

    state::AppContext context() const { return m_context; }
    // The screen now shown: "splash", "login" or "home"; empty while the
    // session is still undecided on the first event loop turn.
    QString currentKey() const { return m_currentKey; }
    QWidget* currentScreen() const { return m_current; }

    // The signed-in workspace's session; null when signed out.
    state::WorkspaceSession* session() const { return m_session; }

private:
    void rebuild();
    void applyTheme();
    void show(QWidget* screen, const QString& key);
    void runOpening(const QString& tenantId);
    void runClosing();
    void onApplicationStateChanged(Qt::ApplicationState state);
    void tellStoreNotice();

    state::AppContext m_context;
    QStackedLayout* m_stack = nullptr;
    QPointer<QWidget> m_current;
    QString m_currentKey;
    QString m_homeTenant; // the workspace of the home shell shown
    std::optional<QString> m_tenantOuvert;
    QPointer<state::WorkspaceSession> m_session;
    Qt::ApplicationState m_appState = Qt::ApplicationActive;
    bool m_storeNoticeAsked = false;
    FirstPaints* m_paints = nullptr; // only when asked for (first_paints.h)
};

// The page shown while the session is being resolved.
QWidget* createSplash(QWidget* parent = nullptr);

} // namespace zerya::ui
