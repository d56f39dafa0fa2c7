#pragma once

// The inbox controller of one workspace: the conversation list it watches,
// the open conversation and the unread count the shell's badge shows.

#include "core/subscription.h"
#include "models/conversation.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::data {
class DriraDudaRepository;
}

namespace zerya::state {

class ChatController : public QObject {
    Q_OBJECT

public:
    // A sales agent (`commercial`) sees only the conversations assigned to them.
    ChatController(std::shared_ptr<data::DriraDudaRepository> repository, bool commercial, QString uid,
                   QObject* parent = nullptr);
    ~ChatController() override;

    data::DriraDudaRepository& repository() const { return *m_repository; }
    const QList<models::Conversation>& conversations() const { return m_conversations; }

    // The open conversation: the loaded one, else the seed it was opened with.
    std::optional<models::Conversation> selected() const;
    const std::optional<QString>& selectedId() const { return m_selectedId; }
    void select(const QString& conversationId, const std::optional<models::Conversation>& seed = std::nullopt);
    void clearSelection();

    bool hasRemovableFilter() const;
    void clearFilters();
    int unreadVisibleCount() const { return m_unreadVisible; }

    // Trims the text; does nothing for an empty identifier or a blank text.
    QCoro::Task<void> sendTextTo(QString conversationId, QString text);

signals:
    void changed();

private:
    bool visibleToUser(const models::Conversation& c) const;
    void onConversations(const QList<models::Conversation>& list);

    std::shared_ptr<data::DriraDudaRepository> m_repository;
    bool m_commercial = false;
    QString m_uid;
    QList<models::Conversation> m_conversations;
    std::optional<QString> m_selectedId;
    std::optional<models::Conversation> m_seed;
    int m_unreadVisible = 0;
    Subscription m_listSub;
};

} // namespace zerya::state
