/*
 * Reduces each watched list to the conversations this user may see and recounts the badge from
 * scratch, then emits changed() so that views read again. The open conversation is held as an
 * identifier and looked up on demand, so selected() follows the updates. It may be absent from the
 * list, in which case the seed given to select() stands in.
 */
#include "state/chat_controller.h"

#include "core/log.h"
#include "core/stream.h"
#include "data/drira_duda_repository.h"

namespace zerya::state {

namespace {
// Enough for the badge and the open conversation; the inbox list pages on.
constexpr int kWatchedConversations = 500;
}

ChatController::ChatController(std::shared_ptr<data::DriraDudaRepository> repository, bool commercial, QString uid,
                               QObject* parent)
    : QObject(parent), m_repository(std::move(repository)), m_commercial(commercial), m_uid(std::move(uid))
{
    m_listSub = m_repository->watchConversations(kWatchedConversations)
                    .listen([this](const QList<models::Conversation>& list) { onConversations(list); });
}

ChatController::~ChatController() = default;

bool ChatController::visibleToUser(const models::Conversation& c) const
{
    // An unassigned conversation matches no identifier, so a sales agent does not see it in the
    // list.
    return !m_commercial || c.assignedTo == m_uid;
}

void ChatController::onConversations(const QList<models::Conversation>& list)
{
    m_conversations.clear();
    int unread = 0;
    for (const models::Conversation& c : list) {
        if (!visibleToUser(c))
            continue;
        m_conversations.append(c);
        // Counts conversations, not messages: two of them with 3 and 5 unread give 2.
        if (c.unreadCount > 0)
            ++unread;
    }
    m_unreadVisible = unread;
    emit changed();
}

std::optional<models::Conversation> ChatController::selected() const
{
    if (!m_selectedId)
        return std::nullopt;
    for (const models::Conversation& c : m_conversations) {
        if (c.conversationId == *m_selectedId)
            return c;
    }
    if (m_seed && m_seed->conversationId == *m_selectedId)
        return m_seed;
    return std::nullopt;
}

void ChatController::select(const QString& conversationId, const std::optional<models::Conversation>& seed)
{
    std::optional<models::Conversation> known = seed;
    // The listed copy replaces the seed, which may be older.
    for (const models::Conversation& c : m_conversations) {
        if (c.conversationId == conversationId)
            known = c;
    }
    // Tested before anything is stored: a refusal leaves the previous selection in place and emits
    // nothing.
    if (m_commercial && known && known->assignedTo && *known->assignedTo != m_uid) {
        zlog(LogTag::auth, QStringLiteral("ouverture refusée : ") + conversationId + QStringLiteral(" est assignée à un autre agent"));
        return;
    }
    m_selectedId = conversationId;
    m_seed = seed;
    // With neither a listed copy nor a seed the unread count is unknown, so the conversation is
    // marked read to be sure.
    if (!known || known->unreadCount > 0)
        m_repository->markRead(conversationId);
    emit changed();
}

void ChatController::clearSelection()
{
    m_selectedId.reset();
    m_seed.reset();
    emit changed();
}

bool ChatController::hasRemovableFilter() const
{
    return false;
}

void ChatController::clearFilters()
{
    emit changed();
}

QCoro::Task<void> ChatController::sendTextTo(QString conversationId, QString text)
{
    const QString trimmed = text.trimmed();
    if (conversationId.isEmpty() || trimmed.isEmpty())
        co_return;
    co_await m_repository->sendText(conversationId, trimmed);
}

} // namespace zerya::state
