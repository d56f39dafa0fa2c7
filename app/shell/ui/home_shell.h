#pragma once

// The screen a signed-in user lives in: the user's sections behind a bottom
// bar (narrow windows) or a side rail (from 820 px), the inbox with the open
// conversation, and the workspace's background work started after the first
// frame.

#include "base/subscription.h"
#include "session/app_context.h"
#include "session/home_notices.h"
#include "session/section_registry.h"
#include "shell/operator_notice_watch.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QBoxLayout;
class QStackedWidget;
class QVBoxLayout;

namespace zerya::models {
struct Conversation;
}

namespace zerya::ui {

// The badge of a tab: empty below 1, "99+" from 100.
QString badgeText(int count);
// The cash-in notification's title and body.
QPair<QString, QString> operationNotification(const session::OperationNotice& op);
// The e-mail notification's title and body.
QPair<QString, QString> emailNotification(const session::EmailNotice& email);

struct ShellSection {
    int index;
    QString key;
    QString label;
    QString icon;         // outlined form
    QString selectedIcon; // filled form
    QString screen;       // registry name
};

class HomeShell : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRailLogoSize = 40;
    static constexpr int kInboxPaneWidth = 380;

    // Takes the inbox controller of the context if it has no parent; without
    // a session in the context, makes the signed-in workspace's own.
    explicit HomeShell(state::AppContext context, QWidget* parent = nullptr);
    ~HomeShell() override;

    state::WorkspaceSession* session() const { return m_context.session; }

    static const QList<ShellSection>& sections();

    int currentSection() const { return m_section; }
    // The keys of the bar, and their sections in that order.
    QStringList clesBarre() const;
    QList<int> visibleTabs() const;
    // The bar for this session and these workspace defaults.
    static QStringList clesPour(const state::AuthController& auth, const QStringList& defaultTabs);

    void select(int section, bool clearOnChat = false);
    // The back action; false when there was nothing to go back from.
    bool reculer();
    void openConversation(const models::Conversation& conversation);
    bool isWideLayout() const { return m_wide; }
    // A page over the shell, with its "Retour" arrow.
    QWidget* openPage(const QString& screen, ScreenArgs args);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void afterFirstFrame();
    void demarrageDiffere();
    void caler();
    void onSessionChanged();
    void barreAChange();
    void openPending();
    void rebuildBar();
    void rebuildContent();
    QWidget* sectionFor(int section);
    QWidget* inboxArea();
    QWidget* conversationPane(bool showBack);
    void watchOperations(const QString& tenantId);
    void watchEmails(const QString& tenantId);
    void watchOperatorNotices(const QString& tenantId);
    void updateBadges();

    state::AppContext m_context;
    int m_section = 0;
    bool m_wide = false;
    QString m_barSignature;
    QSet<QString> m_notifiedOps;
    QSet<QString> m_notifiedEmails;
    QDateTime m_emailsSince;
    session::BranchScope m_scope;
    Subscription m_pendingSub;
    Subscription m_opsSub;
    Subscription m_scopeSub;
    Subscription m_emailSub;
    std::unique_ptr<OperatorNoticeWatch> m_operatorNotices;

    QVBoxLayout* m_root = nullptr;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_banner = nullptr;
    QWidget* m_rail = nullptr;
    QWidget* m_railLogo = nullptr;
    QVBoxLayout* m_railTabs = nullptr; // the rail's destinations, under the logo
    QWidget* m_bottomBar = nullptr;
    QStackedWidget* m_content = nullptr;
    QHash<int, QPointer<QWidget>> m_built; // section -> its screen
    QHash<int, QAbstractButton*> m_buttons;
    QString m_openConversationShown; // the conversation the content shows
};

} // namespace zerya::ui
