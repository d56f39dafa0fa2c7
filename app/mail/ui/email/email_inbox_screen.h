#pragma once

// The workspace's shared mailbox: received, sent, drafts and spam as tabs,
// each a live list paged by 50, a search over the loaded messages, the
// manual fetch, the spam purge and the permanent deletions.

#include "base/stream.h"
#include "base/subscription.h"
#include "mail/data/email_inbox_repository.h"
#include "mail/ui/email/email_inbox_list.h"
#include "session/section_registry.h"

#include <QHash>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <array>
#include <functional>
#include <memory>

class QButtonGroup;
class QLabel;
class QStackedWidget;
class QToolButton;

namespace zerya::ui {

class EmailFolderList;
class ProgressRing;
class ZeryaSearchField;

class EmailInboxScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPage = 50;
    static constexpr int kSearchWindow = 500;
    static constexpr int kSearchDelayMs = 250;
    static constexpr int kLoadMoreDistance = 400;

    explicit EmailInboxScreen(const ScreenArgs& args, QWidget* parent = nullptr);
    ~EmailInboxScreen() override;

    int currentTab() const { return m_tab; }
    void selectTab(int tab);
    bool busy() const { return m_busy; }
    int windowOf(EmailFolderKind kind) const { return m_windows[size_t(kind)]; }
    // The window in use: at least kSearchWindow while a query is applied.
    int limitOf(EmailFolderKind kind) const;
    const QString& appliedQuery() const { return m_query; }
    // The keys of the streams made so far ("in50", "sp500"…).
    QStringList streamKeys() const { return m_streams.keys(); }
    // Unread messages of the received list's window.
    int unreadCount() const { return m_unread; }
    // What a folder's list shows now (after the query).
    QList<models::EmailMessage> shown(EmailFolderKind kind) const;

    void loadMore(EmailFolderKind kind);
    QCoro::Task<void> refresh();
    QCoro::Task<void> viderSpam();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Flux = Stream<QList<models::EmailMessage>>;

    void rebuild();
    Flux fluxPour(const QString& key, const std::function<Flux()>& maker);
    void rebuildOptionsMenu();
    void setBusy(bool busy);
    void searchEdited(const QString& text);
    void applyQuery(const QString& query);
    void setUnread(int count);
    void placeBadge();
    void open(EmailFolderKind kind, const models::EmailMessage& message);
    void trailing(EmailFolderKind kind, const models::EmailMessage& message);
    QCoro::Task<void> confirmDelete(models::EmailMessage message);
    QCoro::Task<void> sortirDuSpam(models::EmailMessage message);
    QCoro::Task<void> deleteDraftRow(models::EmailMessage message);

    ScreenArgs m_args;
    QString m_uid;
    bool m_admin = false;
    std::unique_ptr<data::EmailInboxRepository> m_repo;

    int m_tab = 0;
    bool m_busy = false;
    std::array<int, 4> m_windows{kPage, kPage, kPage, kPage};
    QString m_query;
    Subscription m_searchTimer;
    QHash<QString, Flux> m_streams;
    int m_unread = 0;

    QToolButton* m_options = nullptr;
    ProgressRing* m_optionsBusy = nullptr;
    ZeryaSearchField* m_search = nullptr;
    QStackedWidget* m_lists = nullptr;
    std::array<EmailFolderList*, 4> m_folders{};
    QButtonGroup* m_tabs = nullptr;
    QLabel* m_badge = nullptr;
};

QWidget* creerEmailInboxScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
