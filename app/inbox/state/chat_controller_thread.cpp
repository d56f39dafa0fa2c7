// The open conversation: opening and closing it, its message window and
// cache, the read and typing signals, and every send and edit.

#include "inbox/state/chat_controller.h"

#include "base/clock.h"
#include "base/guarded_await.h"
#include "base/errors.h"
#include "base/log.h"
#include "base/tasks.h"
#include "common/cloud/callable_client.h"
#include "common/models/message_text_parts.h"
#include "common/models/stage_change.h"
#include "common/services/notification_service.h"
#include "store/drira_duda_repository.h"

#include <QPointer>

#include <algorithm>
#include <exception>
#include <vector>

namespace zerya::state {

using models::Conversation;
using models::Message;
using models::MessageType;

namespace {

// Drives one selected conversation from opening to closing and passes sends and edits on to the
// repository. select applies the visibility check, then openNow shows cached messages and starts
// two watches, one on the message window and one on the conversation's row. Late results are
// discarded by generation numbers: m_selectGeneration for lookups, m_messagesGeneration for
// message lists. clearSelection advances both and cancels the watches, so it is the way to close a
// thread. Coroutines that go on after a wait work from copies taken beforehand or check that the
// controller still exists.
constexpr char kCloison[] = "[CLOISON]";
constexpr qint64 kCacheToleranceMs = 2000;

// Serves the log lines; a missing assignee and an empty one read the same.
QString assigneeText(const Conversation& c)
{
    return c.assignedTo && !c.assignedTo->isEmpty() ? *c.assignedTo : QStringLiteral("personne");
}

// These types can be forwarded by URL in forwardedText; other types travel as text.
bool isMedia(MessageType type)
{
    return type == MessageType::Image || type == MessageType::Audio || type == MessageType::Video ||
           type == MessageType::Document;
}

// Local write failures of read marks are the outbox's business.
QCoro::Task<void> swallow(QCoro::Task<void> task)
{
    try {
        // The task lives in this coroutine's frame until it finishes. openNow does not await the
        // result, so nobody there could handle an exception.
        co_await std::move(task);
    } catch (...) {
    }
}

} // namespace

// The row in the loaded lists wins over m_seed, which covers a conversation that the lists do not
// hold, such as one opened from a search hit. The result is empty when nothing is selected, or
// when neither source knows the conversation.
std::optional<Conversation> ChatController::selected() const
{
    if (!m_selectedId)
        return std::nullopt;
    for (const Conversation& c : conversations()) {
        if (c.conversationId == *m_selectedId)
            return c;
    }
    return m_seed;
}

// Opening -------------------------------------------------------------------

void ChatController::select(const QString& conversationId, const std::optional<Conversation>& seed)
{
    if (m_disposed || conversationId.isEmpty())
        return;
    // Advanced before the visibility check, so even a refused opening cancels an earlier lookup
    // that is still waiting.
    ++m_selectGeneration;
    if (m_commercial) {
        // The caller's seed is preferred to the loaded row, for the check here as for m_seed in
        // openNow.
        const std::optional<Conversation> known = seed ? seed : findLoaded(conversationId);
        if (known && !visibleToUser(*known)) {
            zlog(kCloison, QStringLiteral("ouverture refusée : ") + conversationId + QStringLiteral(" assignée à ") +
                               assigneeText(*known));
            return;
        }
        if (!known) {
            // Not in the lists: the local row decides before anything opens.
            selectAfterLookup(conversationId, m_selectGeneration);
            return;
        }
    }
    openNow(conversationId, seed);
}

QCoro::Task<void> ChatController::selectAfterLookup(QString conversationId, int generation)
{
    auto lookup = firstOf(m_repository->watchConversation(conversationId));
    const auto looked = co_await attempt(this, std::move(lookup));
    // Another select or a clearSelection during the lookup has moved the generation on; opening
    // now would replace the user's later choice.
    if (m_disposed || generation != m_selectGeneration)
        co_return;
    std::optional<Conversation> row;
    if (looked)
        row = *looked;
    // Without a row there is no assignee to compare, so the thread opens without a seed, and
    // watchOpenRow repeats the check when a row arrives.
    if (row && !visibleToUser(*row)) {
        zlog(kCloison, QStringLiteral("ouverture refusée : ") + conversationId + QStringLiteral(" assignée à ") +
                           assigneeText(*row));
        co_return;
    }
    openNow(conversationId, row);
}

void ChatController::openNow(const QString& conversationId, const std::optional<Conversation>& seed)
{
    // Runs for a repeated selection too, because it stands before the comparison with
    // m_selectedId.
    if (m_services.watchCloudMessages)
        m_services.watchCloudMessages(conversationId);

    if (m_selectedId != conversationId) {
        m_selectedId = conversationId;
        notifications().setActiveConversationId(conversationId);
        // A cached thread shows its messages at once and counts as ready. Without an entry the
        // list is empty and m_messagesReady is false, which also holds back runCounts until the
        // watch delivers.
        const auto cached = m_messageCache.constFind(conversationId);
        m_messages = cached != m_messageCache.constEnd() ? *cached : QList<Message>{};
        m_messagesReady = cached != m_messageCache.constEnd();
        m_replyingTo.reset();
        // Must be reset before startMessageWatch, which reads it; otherwise the new thread would
        // inherit a window widened for the previous one.
        m_messageWindow = kMessageWindowStart;
        startMessageWatch(conversationId, false);
        m_seed = seed ? seed : findLoaded(conversationId);
        watchOpenRow(conversationId);
        // A conversation with no known row is treated as unread. The local mark and the remote
        // call run side by side, and neither delays the opening or reports a failure.
        if (!m_seed || m_seed->isUnread()) {
            swallow(m_repository->markRead(conversationId));
            QVariantMap args;
            args.insert(QStringLiteral("convId"), conversationId);
            callQuietly(QStringLiteral("marquerLuWhatsApp"), args);
        }
        notify();
    } else if (!m_messagesReady) {
        // Selecting the same conversation again restarts a watch that has not produced a ready
        // thread, and leaves a ready one alone.
        startMessageWatch(conversationId, false);
    }
}

void ChatController::watchOpenRow(const QString& conversationId)
{
    m_rowSub.cancel();
    m_rowSub = m_repository->watchConversation(conversationId).listen([this, conversationId](
                                                                           const std::optional<Conversation>& row) {
        // A row for a conversation that is no longer selected must not overwrite the seed of the
        // current one.
        if (m_disposed || m_selectedId != conversationId)
            return;
        // A conversation reassigned while open closes here, since the check in select ran just
        // once, at opening.
        if (m_commercial && row && !visibleToUser(*row)) {
            zlog(kCloison, QStringLiteral("fiche ") + conversationId + QStringLiteral(" retirée (assignée à ") +
                               assigneeText(*row) + QStringLiteral(")"));
            clearSelection();
            return;
        }
        // An absent row clears the seed as well, so selected() then depends on the loaded lists.
        m_seed = row;
        // With neither a row nor messages there is nothing to wait for, so the loading state ends.
        if (!row && m_messages.isEmpty())
            m_messagesReady = true;
        notify();
    });
}

// Returns the thread state to "nothing open". Both generations move on and the watches are
// cancelled, so neither a pending lookup nor a late message list can bring the old thread back.
void ChatController::clearSelection()
{
    ++m_selectGeneration;
    m_selectedId.reset();
    // After disposal the notification service is no longer told about the change.
    if (!m_disposed)
        notifications().setActiveConversationId(std::nullopt);
    m_messages.clear();
    m_messagesReady = false;
    m_replyingTo.reset();
    ++m_messagesGeneration;
    m_previousGeneration = -1;
    m_messagesSub.cancel();
    m_previousMessagesSub.cancel();
    m_rowSub.cancel();
    m_seed.reset();
    notify();
}

// Message window ------------------------------------------------------------

void ChatController::startMessageWatch(const QString& conversationId, bool widening)
{
    const int generation = ++m_messagesGeneration;
    // When widening, the old watch stays alive so the thread keeps updating until the larger
    // window answers. Going from generation 4 to 5 makes 4 the previous one, and lists from both
    // are accepted. A plain start drops the old watches at once, because they may belong to
    // another conversation.
    if (widening) {
        m_previousMessagesSub.cancel();
        m_previousMessagesSub = std::move(m_messagesSub);
        m_previousGeneration = generation - 1;
    } else {
        m_messagesSub.cancel();
        m_previousMessagesSub.cancel();
        m_previousGeneration = -1;
    }
    // -1 stands for no previous generation.
    const auto current = [this, generation] {
        return generation == m_messagesGeneration || generation == m_previousGeneration;
    };
    m_messagesSub = m_repository->watchMessages(conversationId, m_messageWindow)
                        .listen(
                            [this, conversationId, generation, current](const QList<Message>& list) {
                                if (m_disposed || !current())
                                    return;
                                // The first list of the newest watch ends the overlap; a later
                                // list from the narrower window would otherwise shrink the thread
                                // again.
                                if (generation == m_messagesGeneration) {
                                    m_previousMessagesSub.cancel();
                                    m_previousGeneration = -1;
                                }
                                m_messages = list;
                                cacheMessages(conversationId, list);
                                // An empty list for a conversation with history may mean that its
                                // messages have not reached the store yet, so the thread stays in
                                // its loading state instead of looking empty.
                                if (!list.isEmpty() || !hasHistory(conversationId))
                                    m_messagesReady = true;
                                notify();
                            },
                            [this, conversationId, current](std::exception_ptr error) {
                                if (m_disposed || !current())
                                    return;
                                zlog(LogTag::stream, QStringLiteral("messages ") + conversationId +
                                                         QStringLiteral(" en panne : ") + errorText(error));
                                // A failed watch also ends the loading state, and messages already
                                // shown stay in place.
                                m_messagesReady = true;
                                notify();
                            });
}

// Decides whether an empty message list can be believed. An unknown conversation is assumed to
// have history. The answer is false only when the preview is blank and the time is zero or
// earlier, which includes an invalid date, since Qt gives 0 for it.
bool ChatController::hasHistory(const QString& conversationId) const
{
    const std::optional<Conversation> known = m_selectedId == conversationId ? m_seed : findLoaded(conversationId);
    if (!known)
        return true;
    return !(known->lastMessagePreview.trimmed().isEmpty() && known->lastMessageTime.toMSecsSinceEpoch() <= 0);
}

// A full window suggests that older messages remain. With a window of 50, 50 messages allow
// another step and 49 mean the start has been reached.
bool ChatController::canLoadOlderMessages() const
{
    return m_messages.size() >= m_messageWindow;
}

// Because canLoadOlderMessages compares with the enlarged window, a second call before the wider
// list arrives does nothing.
void ChatController::loadOlderMessages()
{
    if (!m_selectedId || !canLoadOlderMessages())
        return;
    m_messageWindow += kMessageWindowStep;
    startMessageWatch(*m_selectedId, true);
}

// The window only grows here: one already at kSearchWindow or beyond is kept, so older messages on
// display are not lost.
void ChatController::ensureSearchWindow()
{
    if (!m_selectedId || m_messageWindow >= kSearchWindow)
        return;
    m_messageWindow = kSearchWindow;
    startMessageWatch(*m_selectedId, true);
}

void ChatController::cacheMessages(const QString& conversationId, const QList<Message>& list)
{
    // Empty lists are not stored, because openNow treats a cache entry as a ready thread.
    if (list.isEmpty())
        return;
    m_messageCache.insert(conversationId, list);
    // Removing the id before appending it keeps one entry per conversation and makes it the
    // newest. Eviction takes from the front, so the threads updated longest ago go first.
    m_cacheOrder.removeAll(conversationId);
    m_cacheOrder.append(conversationId);
    while (m_cacheOrder.size() > kMessageCacheSize)
        m_messageCache.remove(m_cacheOrder.takeFirst());
}

void ChatController::dropStaleCaches(const QList<Conversation>& head)
{
    if (m_messageCache.isEmpty())
        return;
    for (const Conversation& c : head) {
        // The open thread is kept current by its own watch.
        if (m_selectedId == c.conversationId)
            continue;
        const auto it = m_messageCache.constFind(c.conversationId);
        if (it == m_messageCache.constEnd() || it->isEmpty())
            continue;
        qint64 newest = 0;
        // The maximum is searched for, so the order of the cached list does not matter.
        for (const Message& m : *it)
            newest = std::max(newest, m.timestamp.toMSecsSinceEpoch());
        // With a newest cached message at 10,000, a last message time of 12,000 keeps the cache
        // and 12,001 drops it. A dropped thread opens as not ready instead of showing an outdated
        // end.
        if (newest + kCacheToleranceMs < c.lastMessageTime.toMSecsSinceEpoch()) {
            m_messageCache.remove(c.conversationId);
            m_cacheOrder.removeAll(c.conversationId);
        }
    }
}

void ChatController::setReplyingTo(const Message& message)
{
    m_replyingTo = message;
    notify();
}

void ChatController::cancelReply()
{
    if (!m_replyingTo)
        return;
    m_replyingTo.reset();
    notify();
}

// Signals to WhatsApp -------------------------------------------------------

void ChatController::signalerFrappe()
{
    if (!m_selectedId)
        return;
    const qint64 now = Clock::current().nowMs();
    // Keystrokes within kTypingIntervalMs of the last signal are ignored. The time is stored
    // before the call, so a failed signal also uses up its interval.
    if (m_lastTypingAtMs && now - *m_lastTypingAtMs < kTypingIntervalMs)
        return;
    m_lastTypingAtMs = now;
    QVariantMap args;
    args.insert(QStringLiteral("convId"), *m_selectedId);
    args.insert(QStringLiteral("typing"), true);
    callQuietly(QStringLiteral("marquerLuWhatsApp"), args);
}

QCoro::Task<void> ChatController::callQuietly(QString name, QVariantMap args)
{
    try {
        if (m_services.callFunction) {
            // The function is copied into the coroutine frame because the call may still be
            // running when the controller, and m_services with it, is gone.
            auto call = m_services.callFunction;
            co_await call(name, args);
        } else {
            const data::CallableClient client;
            co_await client.call(name, args);
        }
    } catch (...) {
        // Read and typing signals never report failures.
    }
}

QCoro::Task<void> ChatController::resumePendingMedia()
{
    if (m_disposed)
        co_return;
    try {
        co_await m_repository->reprendreMediasEnAttente();
    } catch (...) {
    }
}

// Sending -------------------------------------------------------------------

QString ChatController::replyQuoteOf(const Message& message)
{
    // Text takes precedence over the type, so the labels below apply to messages without any.
    if (!message.text.isEmpty())
        return message.text;
    switch (message.type) {
    case MessageType::Image:
        return QStringLiteral("📷 Photo");
    case MessageType::Audio:
        return QStringLiteral("🎤 Message vocal");
    case MessageType::Video:
        return QStringLiteral("🎬 Vidéo");
    case MessageType::Document:
        return QStringLiteral("📄 Document");
    default:
        return QStringLiteral("Message");
    }
}

QCoro::Task<void> ChatController::sendText(QString text)
{
    const QString trimmed = text.trimmed();
    if (!m_selectedId || trimmed.isEmpty())
        co_return;
    // Fixed here, so the remaining parts still go to this conversation if the user opens another
    // one during the send.
    const QString conversationId = *m_selectedId;
    const std::optional<Message> reply = m_replyingTo;
    if (reply) {
        // Cleared before the first wait, so a message sent right after this one does not carry the
        // same quote.
        m_replyingTo.reset();
        notify();
    }
    std::optional<QString> wamid;
    std::optional<QString> quote;
    std::optional<bool> fromMe;
    if (reply) {
        wamid = reply->wamid;
        quote = replyQuoteOf(*reply);
        fromMe = reply->direction == models::MessageDirection::Outgoing;
    }
    // WhatsApp refuses longer texts: the parts go in order, the quote with the first.
    const QStringList parts = models::splitForWhatsapp(trimmed);
    // This copy keeps the repository alive between parts, and the loop no longer touches the
    // controller. Parts are awaited one by one to hold their order: if the second of three fails,
    // the third is not sent and the error reaches the caller.
    const std::shared_ptr<data::DriraDudaRepository> repository = m_repository;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i == 0)
            co_await repository->sendText(conversationId, parts[i], wamid, quote, fromMe);
        else
            co_await repository->sendText(conversationId, parts[i]);
    }
}

QCoro::Task<void> ChatController::sendTextTo(QString conversationId, QString text)
{
    // The target is passed in, so forwarding works without an open conversation, and no reply
    // quote is attached or cleared.
    const QString trimmed = text.trimmed();
    if (conversationId.isEmpty() || trimmed.isEmpty())
        co_return;
    const std::shared_ptr<data::DriraDudaRepository> repository = m_repository;
    for (const QString& part : models::splitForWhatsapp(trimmed))
        co_await repository->sendText(conversationId, part);
}

QCoro::Task<void> ChatController::sendQuickReply(models::AutoMessageContent content)
{
    if (!m_selectedId || !content.isValid())
        co_return;
    co_await m_repository->sendAutoContent(*m_selectedId, content);
}

QCoro::Task<void> ChatController::sendMediaFile(std::optional<qint64> durationMs, std::optional<QString> fileName,
                                                QString filePath, QString mimeType, MessageType type)
{
    if (!m_selectedId)
        co_return;
    co_await m_repository->sendMediaFile(*m_selectedId, durationMs, fileName, filePath, mimeType, type);
}

QCoro::Task<void> ChatController::sendTemplate(QStringList buttons, QString footer, QString header,
                                               QStringList params, QString renderedText, QString lang,
                                               QString templateName)
{
    if (!m_selectedId)
        co_return;
    co_await m_repository->sendTemplate(*m_selectedId, buttons, footer, header, params, renderedText, lang,
                                        templateName);
}

QCoro::Task<void> ChatController::sendInteractive(QString body, QString kind, QString buttonLabel,
                                                  QList<data::InteractiveOption> options)
{
    if (!m_selectedId)
        co_return;
    co_await m_repository->sendInteractive(*m_selectedId, body, kind, buttonLabel, options);
}

QCoro::Task<void> ChatController::sendContacts(QList<models::FicheContact> cards)
{
    if (!m_selectedId || cards.isEmpty())
        co_return;
    co_await m_repository->sendContacts(*m_selectedId, cards);
}

QCoro::Task<void> ChatController::sendLocation(QString address, QString name, double latitude, double longitude)
{
    if (!m_selectedId)
        co_return;
    co_await m_repository->sendLocation(*m_selectedId, address, name, latitude, longitude);
}

// The result has three cases. nullopt means the media itself can be sent by URL, a non-empty
// string is the text to send, and an empty string means there is nothing to forward. An image
// without a URL but captioned " Bonjour " gives "Bonjour".
std::optional<QString> ChatController::forwardedText(const Message& message)
{
    if (isMedia(message.type) && message.mediaUrl && !message.mediaUrl->isEmpty())
        return std::nullopt;
    QString body = message.text.trimmed();
    if (body.isEmpty())
        body = message.caption.value_or(QString()).trimmed();
    return body;
}

QCoro::Task<void> ChatController::forwardMessage(QString targetConversationId, Message message)
{
    const std::optional<QString> body = forwardedText(message);
    if (!body) {
        const std::optional<QString> text =
            message.text.isEmpty() ? std::nullopt : std::optional<QString>(message.text);
        // mediaUrl can be dereferenced because forwardedText returns nullopt only when it is
        // present and not empty.
        co_await m_repository->sendMediaUrl(targetConversationId, message.caption, text, *message.mediaUrl,
                                            message.mimeType, message.type);
        co_return;
    }
    if (body->isEmpty())
        co_return;
    co_await sendTextTo(targetConversationId, *body);
}

QCoro::Task<void> ChatController::resend(Message message)
{
    if (!m_selectedId)
        co_return;
    co_await m_repository->resendMessage(*m_selectedId, message);
}

QCoro::Task<void> ChatController::annulerEnvoi(QString conversationId, QString messageId)
{
    co_await m_repository->annulerEnvoi(conversationId, messageId);
}

// Conversation edits --------------------------------------------------------

QCoro::Task<void> ChatController::setBlocked(QString conversationId, bool blocked)
{
    if (blocked) {
        // The conversation leaves the screen and the lists before the write is awaited. Unblocking
        // skips this and just writes; the row is not put back from here.
        if (m_selectedId == conversationId)
            clearSelection();
        removeLoaded(conversationId);
        notify();
    }
    co_await m_repository->setBlocked(conversationId, blocked);
}

QCoro::Task<void> ChatController::deleteConversation(QString conversationId)
{
    // Closed first, so the message and row watches are cancelled before the deletion runs.
    if (m_selectedId == conversationId)
        clearSelection();
    removeLoaded(conversationId);
    notify();
    co_await m_repository->deleteConversation(conversationId);
}

QCoro::Task<void> ChatController::markUnread(QStringList conversationIds)
{
    const QStringList ids = conversationIds;
    if (ids.isEmpty())
        co_return;
    if (m_selectedId && ids.contains(*m_selectedId))
        clearSelection();
    QPointer<ChatController> self(this);
    std::vector<QCoro::Task<void>> writes;
    // QCoro tasks start when they are created, so these writes run together; the loop below
    // collects their results.
    for (const QString& id : ids)
        writes.push_back(m_repository->markUnread(id));
    std::exception_ptr failure;
    for (auto& write : writes) {
        try {
            co_await std::move(write);
        } catch (...) {
            // The first error is kept and the other writes are still awaited. If B fails among A,
            // B and C, A and C finish, a new count is scheduled, and then B's error is thrown.
            if (!failure)
                failure = std::current_exception();
        }
    }
    // The controller may have been destroyed during the waits, so this comes before
    // scheduleCounts, which uses its fields.
    endIfGone(self);
    scheduleCounts(true);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> ChatController::setStage(QString conversationId, std::optional<QString> stage, bool won,
                                           std::optional<QString> lostReason, std::optional<QString> note)
{
    const models::StageChange change = models::StageChange::of(stage, lostReason, note, won);
    // Copied before the wait, so nothing after it reads the controller. A failed setStage throws
    // past the call below, and no won stage is then synchronised.
    const auto syncWon = m_services.syncWonStage;
    co_await m_repository->setStage(conversationId, stage, lostReason, note);
    if (change.won && syncWon)
        syncWon(conversationId, *change.stage);
}

QCoro::Task<void> ChatController::setWorker(QString conversationId, bool worker)
{
    co_await m_repository->setWorker(conversationId, worker);
}

QCoro::Task<void> ChatController::updateCity(QString conversationId, std::optional<QString> city)
{
    co_await m_repository->updateCity(conversationId, city);
}

QCoro::Task<void> ChatController::renameContact(QString conversationId, QString name)
{
    const QString trimmed = name.trimmed();
    // A blank name is ignored, not written, so updateContact can pass one and still save the
    // details.
    if (trimmed.isEmpty())
        co_return;
    co_await m_repository->renameContact(conversationId, trimmed);
}

QCoro::Task<void> ChatController::updateContact(QString conversationId, models::ClientDetails details, QString name)
{
    // Held across both waits, since the controller may go away during the rename. If the rename
    // throws, the details are not written.
    const std::shared_ptr<data::DriraDudaRepository> repository = m_repository;
    co_await renameContact(conversationId, name);
    co_await repository->updateBusiness(conversationId, details);
}

QCoro::Task<std::optional<QString>> ChatController::migratePhone(QString conversationId,
                                                                  models::ClientDetails details, QString name)
{
    // A blank name is passed as nullopt, which tells it apart from a real new name.
    const std::optional<QString> contactName = name.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(name);
    co_return co_await m_repository->migratePhone(conversationId, details, contactName);
}

// Message-search hits -------------------------------------------------------

QCoro::Task<QList<data::MessageHit>> ChatController::restrictHits(QList<data::MessageHit> hits)
{
    if (!m_commercial)
        co_return hits;
    const std::shared_ptr<data::DriraDudaRepository> repository = m_repository;
    // The scope is copied before the first wait, so the whole list is judged by the same rule even
    // if the controller disappears.
    const inbox::AgentScope own = scope();
    QPointer<ChatController> self(this);
    // Holds one verdict per conversation: five hits in two conversations need two checks at most.
    QHash<QString, bool> allowed;
    for (const data::MessageHit& hit : hits) {
        if (allowed.contains(hit.conversationId))
            continue;
        // The loaded lists are tried first. If the controller is gone or has no such row, the
        // repository is asked instead.
        std::optional<Conversation> known = self ? self->findLoaded(hit.conversationId) : std::nullopt;
        if (!known) {
            try {
                known = co_await firstOf(repository->watchConversation(hit.conversationId));
            } catch (...) {
                known.reset();
            }
        }
        // Unknown here: its assignee cannot be checked, so it stays hidden.
        allowed.insert(hit.conversationId, known && own.allows(*known));
    }
    QList<data::MessageHit> out;
    // A second pass over the hits keeps their original order.
    for (const data::MessageHit& hit : hits) {
        if (allowed.value(hit.conversationId))
            out.append(hit);
    }
    co_return out;
}

} // namespace zerya::state
