#pragma once

// What the contact screens, below the inbox, read and write of the
// workspace's conversations. The inbox controller implements it; the screens
// reach it from their context without knowing the inbox.

#include "common/models/conversation.h"
#include "session/app_context.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QObject;

namespace zerya::state {

// One page of the contacts directory, in name order.
struct ContactsPage {
    std::optional<QString> cursor; // lower-case name of the page's last row
    bool hasMore = false;
    QList<models::Conversation> page;
};

} // namespace zerya::state

namespace zerya::session {

class ContactConversations {
public:
    virtual ~ContactConversations() = default;

    virtual QCoro::Task<QList<models::Conversation>> listContacts(QString query, int limit) = 0;
    virtual QCoro::Task<state::ContactsPage> listContactsPage(std::optional<QString> cursor) = 0;
    // Opens the conversation in the inbox.
    virtual void select(const QString& conversationId, const std::optional<models::Conversation>& seed) = 0;

    virtual QCoro::Task<void> setStage(QString conversationId, std::optional<QString> stage, bool won,
                                       std::optional<QString> lostReason, std::optional<QString> note) = 0;
    virtual QCoro::Task<void> setWorker(QString conversationId, bool worker) = 0;
    virtual QCoro::Task<void> updateCity(QString conversationId, std::optional<QString> city) = 0;
    virtual QCoro::Task<void> updateContact(QString conversationId, models::ClientDetails details, QString name) = 0;
    // The conversation's new identifier once moved to the new number; none when nothing moved.
    virtual QCoro::Task<std::optional<QString>> migratePhone(QString conversationId, models::ClientDetails details,
                                                             QString name) = 0;

    // The object these conversations end with: a wait that outlives it stops.
    virtual QObject* lifetime() = 0;
};

// The workspace's conversations of a context; none above the home shell.
// Defined by the inbox, which owns them.
ContactConversations* contactConversations(const state::AppContext& context);

} // namespace zerya::session
