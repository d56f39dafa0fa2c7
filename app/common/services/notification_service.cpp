/*
 * Shows desktop notifications, plays the incoming-message sound and keeps the conversation a click
 * asks to open. Notifications pass through show, which drops them until init has run. A click
 * brings the payload back as the pending conversation id, announced by a signal. The sound is set
 * up by configureSound and started by playIncomingSound, which share the URL and its local copy.
 * Push messages take a separate path, through a function installed behind a mutex.
 */
#include "common/services/notification_service.h"

#include "base/clock.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "common/cloud/callable_client.h"
#include "common/cloud/safe_reads.h"
#include "platform/media/download_cache.h"
#include "platform/media/sound_player.h"
#include "platform/notify/desktop_notifier.h"

#include <QHashFunctions>
#include <QMutex>
#include <QPointer>
#include <QUrl>

namespace zerya::services {

namespace {

constexpr char notifTag[] = "[NOTIF]";
constexpr qint64 kUnregisterTimeoutMs = 60'000;

QMutex& ingestionMutex()
{
    static QMutex mutex;
    return mutex;
}

PushIngestion& installedIngestion()
{
    static PushIngestion ingestion;
    return ingestion;
}

// The functions client's own call, bounded as the platform's calls are.
QCoro::Task<void> unregisterWithCloudFunction(QString token)
{
    QVariantMap args;
    args.insert(QStringLiteral("token"), token);
    // The client is a local of the coroutine, so it stays alive until the wait below is over.
    const data::CallableClient client;
    QCoro::Task<QVariantMap> call = client.call(QStringLiteral("unregisterFcmToken"), std::move(args));
    co_await withDeadline(std::move(call), kUnregisterTimeoutMs);
}

} // namespace

NotificationService& NotificationService::instance()
{
    // Lives until the process ends: the player must not outlive the
    // application object at static destruction.
    static NotificationService* service = [] {
        // The unregister function is set here and not by the constructor: a service built directly
        // has none, and its onSignedOut just forgets the token.
        auto* made = new NotificationService(notify::systemNotifier(), std::make_shared<media::DiskDownloadCache>(),
                                             [] { return media::makeSoundPlayer(); });
        made->setTokenUnregister(unregisterWithCloudFunction);
        return made;
    }();
    return *service;
}

NotificationService::NotificationService(std::shared_ptr<notify::DesktopNotifier> notifier,
                                         std::shared_ptr<media::DownloadCache> cache, PlayerFactory makePlayer,
                                         QObject* parent)
    : QObject(parent), m_notifier(std::move(notifier)), m_cache(std::move(cache)), m_makePlayer(std::move(makePlayer))
{
}

NotificationService::~NotificationService() = default;

int NotificationService::notificationId(const QString& text)
{
    // The seed is fixed at 0 so that the id does not depend on a per-process seed. The mask keeps
    // the low 31 bits: 0x80000005 becomes 5, which fits an int without turning negative.
    return int(qHash(text, 0) & 0x7fffffffu);
}

QCoro::Task<void> NotificationService::init()
{
    if (m_initialized)
        co_return;
    m_initialized = true; // before the platform answers: never repeated
    if (!m_notifier)
        co_return;
    QPointer<NotificationService> self(this);
    try {
        // The notifier is shared and may outlive this service, hence the guarded pointer. An empty
        // payload, as notifyDesktopOperation sends, leaves the pending conversation untouched.
        m_notifier->initialize([self](const QString& payload) {
            if (self && !payload.isEmpty())
                self->setPendingConversationId(payload);
        });
    } catch (const std::exception& e) {
        zlog(notifTag, QStringLiteral("Notifications indisponibles : %1").arg(QString::fromUtf8(e.what())));
    }
}

QCoro::Task<void> NotificationService::onSignedIn()
{
    co_await init();
}

QCoro::Task<void> NotificationService::onSignedOut()
{
    // The token is taken out before the wait, so a second sign-out meanwhile finds nothing to
    // detach and a token set during the wait is not erased. It is forgotten even when the
    // detaching fails.
    const std::optional<QString> token = std::exchange(m_pushToken, std::nullopt);
    if (!token || !m_unregister)
        co_return;
    // A copy held by the coroutine: replacing m_unregister during the wait cannot destroy the
    // function being run.
    const TokenUnregister unregister = m_unregister;
    try {
        co_await unregister(*token);
    } catch (const std::exception& e) {
        zlog(LogTag::push, QStringLiteral("Détachement du jeton refusé : %1").arg(QString::fromUtf8(e.what())));
    }
}

void NotificationService::setPendingConversationId(std::optional<QString> id)
{
    // Setting the same id again emits nothing, so a repeated click is announced again once the id
    // has been set back to none.
    if (m_pendingConversationId == id)
        return;
    m_pendingConversationId = std::move(id);
    emit pendingConversationIdChanged();
}

void NotificationService::show(int id, const QString& title, const QString& body, const QString& payload)
{
    if (!m_initialized || !m_notifier)
        return;
    try {
        m_notifier->show(notify::Notification{id, title, body, payload});
    } catch (...) {
        // Never the caller's problem.
    }
}

void NotificationService::notifyDesktopMessage(const QString& body, const QString& title,
                                               const QString& conversationId)
{
    // With no conversation on screen the optional is empty and equals no id, so the notification
    // goes through.
    if (m_activeConversationId == conversationId)
        return;
    const QString shownTitle = title.trimmed().isEmpty() ? QStringLiteral("Zerya Business") : title;
    show(notificationId(conversationId), shownTitle, body, conversationId);
}

void NotificationService::notifyDesktopAssignment(const QString& displayName, const QString& conversationId)
{
    if (m_activeConversationId == conversationId)
        return;
    // The prefix gives the assignment its own id: for conversation c1 the hashed text is asg_c1,
    // so it does not take the place of the message notification hashed from c1. The payload stays
    // the bare id, which a click needs to open the conversation.
    show(notificationId(QStringLiteral("asg_") + conversationId), QStringLiteral("Nouveau client à suivre"),
         displayName + QStringLiteral(" vous a été assigné."), conversationId);
}

void NotificationService::notifyDesktopOperation(const QString& body, const QString& itemId, const QString& title)
{
    show(notificationId(QStringLiteral("op_") + itemId), title, body, QString());
}

QCoro::Task<void> NotificationService::configureSound(bool enabled, std::optional<QString> url)
{
    m_soundEnabled = enabled;
    // Turning the sound off also forgets its URL, so turning it on again needs the URL passed
    // anew.
    if (!url || url->isEmpty() || !enabled) {
        m_soundUrl.reset();
        m_soundLocalCopy.reset();
        co_return;
    }
    // Skips the work only when a copy is held. The same URL whose copy could not be had is tried
    // again.
    if (m_soundUrl == url && m_soundLocalCopy)
        co_return;
    // Set before the wait, so a message arriving during the download is played from the URL. It
    // also marks the current request: if A is being fetched and B is configured, the late copy of
    // A no longer matches and is dropped.
    m_soundUrl = url;
    m_soundLocalCopy.reset();
    if (!m_cache)
        co_return;

    const std::shared_ptr<media::DownloadCache> cache = m_cache;
    const Attempt<std::optional<QString>> copy = co_await attempt(this, cache->localCopy(*url));
    // A later configuration may have replaced this URL meanwhile. Unread,
    // the sound is played from its URL.
    if (m_soundUrl == url)
        m_soundLocalCopy = copy ? *copy : std::nullopt;
}

void NotificationService::playIncomingSound()
{
    if (!m_soundEnabled)
        return;
    const qint64 now = zerya::now().toMSecsSinceEpoch();
    // With the last sound at 10000, a call at 11199 is dropped and one at 11200 plays. A clock set
    // back makes now smaller than the last time, and the first test then lets the sound through
    // instead of muting it until the clock catches up.
    if (m_lastSoundMs && now >= *m_lastSoundMs && now - *m_lastSoundMs < kSoundSpacingMs)
        return;
    m_lastSoundMs = now;
    QUrl source;
    if (m_soundLocalCopy)
        source = QUrl::fromLocalFile(*m_soundLocalCopy);
    else if (m_soundUrl)
        source = QUrl(*m_soundUrl);
    else
        return;
    // The source is captured by value, so a configuration change before the event loop gets here
    // does not alter this sound. With the service as context, the call is dropped if the service
    // is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, source] {
            try {
                if (media::SoundPlayer* sfx = player()) {
                    sfx->stop();
                    sfx->play(source);
                }
            } catch (...) {
                // A missing sound is no error.
            }
        },
        Qt::QueuedConnection);
}

media::SoundPlayer* NotificationService::player()
{
    // Made on the first sound, not at start-up. If the factory gives null, the next sound asks it
    // again.
    if (!m_sfx && m_makePlayer)
        m_sfx = m_makePlayer();
    return m_sfx.get();
}

void setPushIngestion(PushIngestion ingestion)
{
    QMutexLocker lock(&ingestionMutex());
    installedIngestion() = std::move(ingestion);
}

QCoro::Task<void> firebaseMessagingBackgroundHandler(QVariantMap data)
{
    PushIngestion ingestion;
    {
        // The lock covers the copy alone. Held across the co_await, it would block
        // setPushIngestion for the whole ingestion and could be released on another thread. The
        // copy also keeps the function alive if another is installed meanwhile.
        QMutexLocker lock(&ingestionMutex());
        ingestion = installedIngestion();
    }
    if (!ingestion)
        co_return;
    try {
        co_await ingestion(std::move(data));
    } catch (const std::exception& e) {
        zlog(LogTag::push, QStringLiteral("Message poussé non enregistré : %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        zlog(LogTag::push, QStringLiteral("Message poussé non enregistré."));
    }
}

} // namespace zerya::services
