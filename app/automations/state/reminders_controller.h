#pragma once

// The reminders screen's flows: the three tabs' lists, live; the user's
// branch scope; the search and channel filter; the actions that call the
// cloud (tick done or not done, cancel, delete) and the contact search of a
// new reminder. The screen asks the user, then calls it with the answer, and
// redraws on its signals. Destroyed while a call is out, it drops the answer.

#include "automations/data/reminder_repository.h"
#include "automations/models/reminder.h"
#include "base/stream.h"
#include "base/subscription.h"
#include "common/models/app_user.h"
#include "common/models/conversation.h"
#include "contacts/city_scope.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <array>
#include <functional>
#include <optional>

namespace zerya::automations {

// "05/03 à 14:30", with "/2025" after the month when the year is not now's.
QString reminderStamp(const QDateTime& at, const QDateTime& now);
QString reminderStatusLine(const models::Reminder& reminder, const QDateTime& now);
QString reminderDetailsLine(const models::Reminder& reminder);

class RemindersController : public QObject {
    Q_OBJECT
public:
    using WatchScope = std::function<Stream<data::CityScope>(const QString& tenantId, const QString& uid)>;
    using Search = std::function<QCoro::Task<QList<models::Conversation>>(QString text)>;

    // The tabs, in the screen's order.
    enum Tab { open = 0, sent = 1, unsent = 2 };
    static constexpr int kTabs = 3;

    // What a tab shows.
    struct TabView {
        enum Kind { loading, unavailable, empty, noMatch, rows } kind = loading;
        QList<models::Reminder> reminders; // rows: those that pass the scope and the filters
    };

    // watchScope: none, the workspace's branches, live; searchContacts: none,
    // the workspace's conversations.
    RemindersController(models::AppUser user, data::ReminderRepository repository, WatchScope watchScope,
                        Search searchContacts, QObject* parent = nullptr);

    // The reminders of a tab that pass the scope, the query and the channel filter.
    static QList<models::Reminder> visible(const QList<models::Reminder>& reminders, const data::CityScope& scope,
                                           const QString& query, std::optional<models::ReminderChannel> channel);

    const models::AppUser& user() const { return m_user; }
    const data::ReminderRepository& repository() const { return m_repository; }
    bool isAdmin() const { return m_user.isAdmin(); }
    const QString& query() const { return m_query; }
    std::optional<models::ReminderChannel> channelFilter() const { return m_channel; }
    void setQuery(const QString& query);
    void setChannelFilter(std::optional<models::ReminderChannel> channel);
    // Null before the scope is known (a non-administrator's lists wait for it).
    const data::CityScope* scope() const { return m_scopeKnown ? &m_scope : nullptr; }
    TabView view(int tab) const;

    // Ticks a pending reminder done or not; the refusal's text, empty once done.
    QCoro::Task<QString> close(QString id, bool done, QString report, std::optional<QDateTime> next);
    // Each tells a failure by actionFailed, then actionFinished.
    QCoro::Task<void> cancel(QString id, QString reason);
    QCoro::Task<void> remove(QString id);
    // The contacts a reminder can be made for: blocked ones left out.
    QCoro::Task<QList<models::Conversation>> searchContacts(QString text);

signals:
    void tabChanged(int tab);
    // The scope or the filters changed: every tab.
    void allTabsChanged();
    void actionFailed(const QString& message);
    void actionFinished();

private:
    struct List {
        std::optional<QList<models::Reminder>> reminders;
        bool failed = false;
        Subscription subscription;
    };
    void listen(int tab, const Stream<QList<models::Reminder>>& stream);
    void listenToScope(const WatchScope& watchScope);
    QCoro::Task<void> finish(QCoro::Task<void> call);

    models::AppUser m_user;
    data::ReminderRepository m_repository;
    Search m_search;
    QString m_query;
    std::optional<models::ReminderChannel> m_channel;
    data::CityScope m_scope;
    bool m_scopeKnown = false;
    bool m_scopeFailed = false;
    Subscription m_scopeSubscription;
    std::array<List, kTabs> m_lists;
};

} // namespace zerya::automations
