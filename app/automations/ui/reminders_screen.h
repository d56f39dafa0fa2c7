#pragma once

// "Relances": the workspace's reminders in three tabs (to come, sent, failed
// or cancelled), searched and filtered by channel, each with its actions
// (tick done or not done, cancel, open the conversation, delete), and the
// creation of a new one for any contact.

#include "automations/data/reminder_repository.h"
#include "automations/state/reminders_controller.h"
#include "automations/models/reminder.h"
#include "base/stream.h"
#include "base/subscription.h"
#include "common/models/app_user.h"
#include "common/models/conversation.h"
#include "contacts/city_scope.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QTabWidget;
class QToolButton;
class QPushButton;

namespace zerya::state {
class TenantController;
}

namespace zerya::ui {

class RemindersList;

class RemindersScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user;
        std::optional<data::ReminderRepository> repository; // none: the process's cloud connection
        // The user's branch scope; none: the workspace's branches, live.
        std::function<Stream<data::CityScope>(const QString& tenantId, const QString& uid)> watchScope;
        // The conversations a contact search finds; none: the workspace's conversations.
        std::function<QCoro::Task<QList<models::Conversation>>(QString text)> searchContacts;
        // Opens the reminder form for a conversation; none: ReminderForm in a sheet.
        std::function<QCoro::Task<void>(QWidget* from, data::ReminderRepository repository,
                                        models::Conversation conversation)>
            openForm;
        state::TenantController* tenant = nullptr; // the channels the form offers
        // Shows a conversation in the inbox; none: the notifier the home shell watches, then back.
        std::function<void(const QString& conversationId)> openConversation;
        bool showBack = true;
        std::function<void()> onBack;
    };

    explicit RemindersScreen(Deps deps, QWidget* parent = nullptr);
    ~RemindersScreen() override;

    // The conversation a "ReminderForm" sheet is opened for, from its
    // parameters (conversationId, contactName, phone, email).
    static models::Conversation conversationFromParams(const QVariantMap& params);

    const QString& query() const;
    std::optional<models::ReminderChannel> channelFilter() const;
    void setChannelFilter(std::optional<models::ReminderChannel> channel);
    // Null before the scope is known (a non-administrator's lists wait for it).
    const data::CityScope* scope() const { return m_controller ? m_controller->scope() : nullptr; }
    bool isAdmin() const { return m_deps.user && m_deps.user->isAdmin(); }

    // The actions of one reminder.
    QCoro::Task<void> closeReminder(models::Reminder reminder);
    QCoro::Task<void> cancelReminder(models::Reminder reminder);
    QCoro::Task<void> otherActions(models::Reminder reminder);
    void openConversation(const models::Reminder& reminder);
    // The floating button: a contact, then the form.
    QCoro::Task<void> create();

signals:
    // An action's call ended, done or not (tests wait on it).
    void actionFinished();
    void filtersChanged();

private:
    void setQuery(const QString& query);

    Deps m_deps;
    automations::RemindersController* m_controller = nullptr; // none without a workspace
    QLineEdit* m_search = nullptr;
    QToolButton* m_clear = nullptr;
    QList<QPushButton*> m_chips;
    std::array<RemindersList*, 3> m_lists{};

    friend class RemindersList;
};

} // namespace zerya::ui
