/*
 * Answers the chat repository's calls without contacting any service. Operations that would change
 * something end in a FirestoreException, while searches, contact lists and the resuming of pending
 * media finish normally with an empty result. The failing methods are coroutines, so the exception
 * travels in the returned task and reaches the caller at co_await, not at the call itself. Their
 * parameters are unnamed because none is read, and no state changes before the failure.
 */
#include "data/firestore_chat_repository.h"

#include "cloud/cloud_error.h"

namespace zerya::data {

namespace {

// The cloud side of conversations is not wired to this build yet: sends
// fail with a clear message and cloud searches find nothing beyond the
// local store.
[[noreturn]] void unavailable()
{
    throw cloud::FirestoreException(QStringLiteral("unavailable"),
                                    QStringLiteral("Le service des discussions n'est pas encore disponible."));
}

} // namespace

FirestoreChatRepository::FirestoreChatRepository(QString tenantId, QString agentName)
    : m_tenantId(std::move(tenantId)), m_agentName(agentName.trimmed())
{
    // The name was trimmed in the initialiser list, so one made only of spaces also becomes
    // "Vous".
    if (m_agentName.isEmpty())
        m_agentName = QStringLiteral("Vous");
}

QCoro::Task<void> FirestoreChatRepository::sendMediaFile(QString, std::optional<qint64>, std::optional<QString>,
                                                         QString, QString, models::MessageType)
{
    unavailable();
    // Never reached, but its presence makes the function a coroutine. Without it, unavailable()
    // would throw straight out of the call, before a task exists, and a caller handling errors
    // around co_await alone would miss it. The same holds for the other methods that end this way.
    co_return;
}

QCoro::Task<void> FirestoreChatRepository::sendMediaUrl(QString, std::optional<QString>, std::optional<QString>,
                                                        QString, std::optional<QString>, models::MessageType)
{
    unavailable();
    co_return;
}

// Wrong or empty arguments give the same exception as good ones, since nothing is validated first.
QCoro::Task<void> FirestoreChatRepository::sendTemplate(QString, QStringList, QString, QString, QStringList, QString,
                                                        QString, QString)
{
    unavailable();
    co_return;
}

QCoro::Task<void> FirestoreChatRepository::sendInteractive(QString, QString, QString, QString,
                                                           QList<InteractiveOption>, std::optional<QString>)
{
    unavailable();
    co_return;
}

QCoro::Task<void> FirestoreChatRepository::sendContacts(QString, QList<models::FicheContact>)
{
    unavailable();
    co_return;
}

QCoro::Task<void> FirestoreChatRepository::sendAutoContent(QString, models::AutoMessageContent)
{
    unavailable();
    co_return;
}

QCoro::Task<void> FirestoreChatRepository::sendLocation(QString, QString, QString, double, double)
{
    unavailable();
    co_return;
}

Stream<models::ChipCounts> FirestoreChatRepository::watchCounters()
{
    // A plain function, not a coroutine: the caller gets the stream at once and no exception from
    // unavailable().
    return m_counters.stream();
}

QCoro::Task<void> FirestoreChatRepository::annulerEnvoi(QString, QString)
{
    unavailable();
    co_return;
}

QCoro::Task<int> FirestoreChatRepository::reprendreMediasEnAttente(int)
{
    // Zero is a normal result, not an error, so a caller can run this routinely without handling a
    // failure.
    co_return 0;
}

QCoro::Task<std::optional<QString>> FirestoreChatRepository::migratePhone(QString, models::ClientDetails,
                                                                          std::optional<QString>)
{
    unavailable();
    // The caller never receives this nullopt: the task has already failed. The value is there
    // because this task must return an optional.
    co_return std::nullopt;
}

// The failure comes before anything is deleted, so a caller should drop its own copy only once the
// awaited task has succeeded.
QCoro::Task<void> FirestoreChatRepository::deleteConversation(QString)
{
    unavailable();
    co_return;
}

QCoro::Task<void> FirestoreChatRepository::resendMessage(QString, models::Message)
{
    unavailable();
    co_return;
}

QCoro::Task<QList<models::Conversation>> FirestoreChatRepository::searchConversations(QString, int)
{
    // The list is empty for any search text and limit, and the task succeeds. A caller adding
    // these results to others needs no special case.
    co_return QList<models::Conversation>{};
}

QCoro::Task<QList<models::Conversation>> FirestoreChatRepository::listContacts(QString, int)
{
    co_return QList<models::Conversation>{};
}

QCoro::Task<QList<models::Conversation>> FirestoreChatRepository::listContactsPage(std::optional<QString>, int)
{
    // A loop that asks for pages until one comes back empty stops after this first call.
    co_return QList<models::Conversation>{};
}

QCoro::Task<void> FirestoreChatRepository::sendTextAs(QString, QString, QString, QDateTime, std::optional<bool>, std::optional<QString>,
                                                      std::optional<QString>)
{
    unavailable();
    co_return;
}

// A caller that shows the new state before awaiting must be ready to put the old one back, as the
// task fails. This applies to the other setters below too.
QCoro::Task<void> FirestoreChatRepository::markRead(QString)
{
    unavailable();
    co_return;
}

QCoro::Task<void> FirestoreChatRepository::markUnread(QString)
{
    unavailable();
    co_return;
}

QCoro::Task<void> FirestoreChatRepository::renameContact(QString, QString)
{
    unavailable();
    co_return;
}

QCoro::Task<void> FirestoreChatRepository::updateBusiness(QString, models::ClientDetails)
{
    unavailable();
    co_return;
}

QCoro::Task<void> FirestoreChatRepository::updateCity(QString, std::optional<QString>)
{
    unavailable();
    co_return;
}

QCoro::Task<void> FirestoreChatRepository::setWorker(QString, bool)
{
    unavailable();
    co_return;
}

QCoro::Task<void> FirestoreChatRepository::setStage(QString, std::optional<QString>, std::optional<QString>,
                                                    std::optional<QString>)
{
    unavailable();
    co_return;
}

QCoro::Task<void> FirestoreChatRepository::setBlocked(QString, bool)
{
    unavailable();
    co_return;
}

// The map is not opened, so a missing or misspelt key goes unnoticed here and gives the same
// exception as a complete map. The Raw methods below behave alike.
QCoro::Task<void> FirestoreChatRepository::registerOperationRaw(QVariantMap)
{
    unavailable();
    co_return;
}

QCoro::Task<void> FirestoreChatRepository::registerPaymentRaw(QVariantMap)
{
    unavailable();
    co_return;
}

QCoro::Task<void> FirestoreChatRepository::pointerPresenceRaw(QVariantMap)
{
    unavailable();
    co_return;
}

QCoro::Task<void> FirestoreChatRepository::presenceManuelleRaw(QVariantMap)
{
    unavailable();
    co_return;
}

// No stock move is recorded or queued for later; after the exception, the caller still holds the
// only copy of the data it passed.
QCoro::Task<void> FirestoreChatRepository::registerStockMovesRaw(QVariantMap)
{
    unavailable();
    co_return;
}

} // namespace zerya::data
