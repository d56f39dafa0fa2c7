#pragma once

// The workspace's blocked contacts, live from the local store, each with a
// button that unblocks it.

#include "base/stream.h"
#include "base/subscription.h"
#include "common/models/conversation.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QStackedWidget;
class QVBoxLayout;

namespace zerya::state {
class ChatController;
}

namespace zerya::ui {

class BlockedContactsScreen : public QWidget {
    Q_OBJECT
public:
    using Unblock = std::function<QCoro::Task<void>(QString conversationId)>;

    // `unblock` runs the unblocking (the inbox controller's setBlocked(id, false)).
    BlockedContactsScreen(Stream<QList<models::Conversation>> blocked, Unblock unblock,
                          std::function<void()> onBack, QWidget* parent = nullptr);
    // Over the inbox controller's blocked stream and unblocking.
    static BlockedContactsScreen* over(state::ChatController* chat, std::function<void()> onBack,
                                       QWidget* parent = nullptr);

    // The name, or the phone number when the trimmed name is empty.
    static QString titleOf(const models::Conversation& c);
    // "… débloqué ✅".
    static QString unblockedText(const models::Conversation& c);

    // "loading", "empty" or "list".
    QString stateName() const;
    const QList<models::Conversation>& rows() const { return m_rows; }
    // What "Débloquer" does: asks in a sheet, then unblocks on yes.
    QCoro::Task<void> requestUnblock(models::Conversation c);
    // Unblocks at once, then says so.
    QCoro::Task<void> unblock(models::Conversation c);
    // The question's text: who, with the number.
    static QString confirmText(const models::Conversation& c);

private:
    void show(const QList<models::Conversation>& rows);

    Unblock m_unblock;
    QList<models::Conversation> m_rows;
    Subscription m_sub;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_listHost = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    bool m_loaded = false;
};

} // namespace zerya::ui
