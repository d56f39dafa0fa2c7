/*
 * Runs the actions of a message sheet and the contact search used for forwarding. Each action
 * starts work in the chat controller or the media cache, waits for it and reports the result
 * through a signal, told() or saved(), rather than to its caller. The chat controller is held by
 * QPointer because it may be destroyed first, so it is checked before use. ForwardSearch numbers
 * its searches so that overlapping ones cannot overwrite a newer result.
 */
#include "conversation/state/message_actions_controller.h"

#include "base/guarded_await.h"
#include "conversation/data/media_cache.h"
#include "inbox/state/chat_controller.h"

#include <QUrl>

#include <utility>

namespace zerya::conversation {

namespace {

// The file read from the cache and stored where the user chooses.
QCoro::Task<services::RangementFichier> storeFile(MediaCache& cache, QUrl url, QString name)
{
    // The three steps have no handling of their own: the first failure leaves the task as an
    // exception, and save() turns it into its single failure message. The parameters url and name
    // are values, so the task owns them while it runs.
    const QString path = co_await cache.file(url);
    QByteArray bytes = co_await services::lireFichier(path);
    services::RangementFichier rangement = co_await services::rangerFichier(std::move(bytes), std::move(name));
    co_return rangement;
}

} // namespace

MessageActionsController::MessageActionsController(state::ChatController& chat, MediaCache& cache, QObject* parent)
    : QObject(parent), m_chat(&chat), m_cache(cache)
{
}

QList<models::Message> MessageActionsController::knownMessagesOf(const QString& conversationId) const
{
    endIfGone(m_chat);
    // For a conversation other than the selected one the list is empty, which means nothing is
    // known here, not that it has no messages.
    return m_chat->selectedId() == conversationId ? m_chat->messages() : QList<models::Message>{};
}

QCoro::Task<void> MessageActionsController::resend(models::Message message)
{
    endIfGone(m_chat);
    QCoro::Task<void> resending = m_chat->resend(std::move(message));
    const Attempt<void> ok = co_await attempt(this, std::move(resending));
    if (ok)
        emit told(QStringLiteral("Message renvoyé."), 2000);
    else
        emit told(QStringLiteral("Renvoi impossible pour l'instant."), 4000);
}

QCoro::Task<void> MessageActionsController::forward(models::Conversation target, models::Message message)
{
    endIfGone(m_chat);
    // Both target and message are held by value, so the contact's name is still there for the text
    // after the wait.
    QCoro::Task<void> forwarding = m_chat->forwardMessage(target.conversationId, std::move(message));
    const Attempt<void> ok = co_await attempt(this, std::move(forwarding));
    if (ok)
        emit told(QStringLiteral("Transféré à ") + target.contactName + QStringLiteral(" ✅"), 0);
    else
        emit told(QStringLiteral("Échec du transfert."), 0);
}

QCoro::Task<void> MessageActionsController::save(QUrl url, QString name)
{
    emit told(QStringLiteral("Préparation du fichier…"), 2000);
    // Stored to the end even when the bubble goes meanwhile; only the
    // announcement needs it.
    QCoro::Task<services::RangementFichier> storing = storeFile(m_cache, std::move(url), std::move(name));
    const Attempt<services::RangementFichier> rangement = co_await attempt(this, std::move(storing));
    // A failed fetch, read or store all end here with the same text.
    if (!rangement) {
        emit told(QStringLiteral("Enregistrement impossible : fichier introuvable."), 0);
        co_return;
    }
    emit saved(*rangement);
}

QCoro::Task<void> MessageActionsController::shareFile(QUrl url, std::function<bool(const QString& path)> share)
{
    // The file is handed over even when the bubble goes meanwhile: only the
    // refusal is its own.
    const QPointer<MessageActionsController> self(this);
    // Taken before the wait, because this object's members cannot be reached once it is gone. For
    // the same reason no attempt(this, ...) is used here, and the end goes through self.
    MediaCache& cache = m_cache;
    bool shared = false;
    try {
        const QString path = co_await cache.file(url);
        // An empty share function counts as a refusal, as does an exception from the fetch or from
        // share itself.
        shared = share && share(path);
    } catch (...) {
    }
    if (!shared)
        ifAlive(self, [&] { emit self->told(QStringLiteral("Partage indisponible sur cet appareil."), 0); });
}

ForwardSearch::ForwardSearch(state::ChatController& chat, QObject* parent) : QObject(parent), m_chat(&chat) {}

QCoro::Task<void> ForwardSearch::search(QString text)
{
    // This number identifies the search. If "a" is number 1 and "ab" starts as number 2 before it
    // answers, "a" later finds 1 != 2 and leaves without touching the results or the loading flag.
    const int search = ++m_lastSearch;
    m_loading = true;
    m_failed = false;
    emit changed();
    QList<models::Conversation> found;
    // Starts as true so that a chat controller already gone ends as a failed search, not as an
    // empty list of contacts.
    bool failed = true;
    if (m_chat) {
        QCoro::Task<QList<models::Conversation>> listing = m_chat->listContacts(text);
        auto listed = co_await attempt(this, std::move(listing));
        failed = !listed;
        if (listed)
            found = std::move(*listed);
    }
    // An older search finishing after a newer one started is not shown.
    if (search != m_lastSearch)
        co_return;
    // A blocked contact is written to by nobody, forwards included.
    QList<models::Conversation> reachable;
    for (const models::Conversation& conversation : found) {
        if (!conversation.blocked)
            reachable.append(conversation);
    }
    // A failure also clears the results of the search before, so old contacts are not shown beside
    // the error.
    m_results = failed ? QList<models::Conversation>{} : reachable;
    m_failed = failed;
    m_loading = false;
    emit changed();
}

} // namespace zerya::conversation
