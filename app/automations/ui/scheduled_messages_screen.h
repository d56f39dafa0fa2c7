#pragma once

// "Messages programmés": the workspace's scheduled template sends, those to
// come (cancellable) and the history of those the cloud has handled.

#include "base/subscription.h"
#include "templates/data/scheduled_message_repository.h"
#include "templates/models/scheduled_message.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QStackedWidget;
class QVBoxLayout;

namespace zerya::ui {

class ScheduledMessagesScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<QString> tenantId; // none: no workspace
        std::optional<data::ScheduledMessageRepository> repository; // none: the process's documents
        bool isAdmin = false; // only an administrator cancels; others see the list
        bool showBack = true;
        std::function<void()> onBack;
    };

    explicit ScheduledMessagesScreen(Deps deps, QWidget* parent = nullptr);
    ~ScheduledMessagesScreen() override;

    // Asks, then deletes the request (administrators only); the list follows
    // the next snapshot.
    QCoro::Task<void> confirmCancel(models::ScheduledMessage message);

    static QColor statusColor(const QString& status);
    // "EEE d MMM yyyy · HH:mm" in French, then " · " and the repeat label when it repeats.
    static QString whenText(const models::ScheduledMessage& message);

signals:
    // A cancellation ended, done or not (tests wait on it).
    void cancelFinished();

private:
    void showMessages(const QList<models::ScheduledMessage>& messages);
    QWidget* lineFor(const models::ScheduledMessage& message);

    Deps m_deps;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_listPage = nullptr;
    QVBoxLayout* m_lines = nullptr;
    QWidget* m_emptyPage = nullptr;
    Subscription m_subscription;
};

} // namespace zerya::ui
