#pragma once

// Desktop notifications of new activity, the incoming-message sound of the
// workspace, and the one-shot request to open a conversation that a clicked
// notification (or a screen) leaves for the home shell.

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zerya::notify {
class DesktopNotifier;
}
namespace zerya::media {
class DownloadCache;
class SoundPlayer;
}

namespace zerya::services {

class NotificationService : public QObject {
    Q_OBJECT

public:
    using PlayerFactory = std::function<std::unique_ptr<media::SoundPlayer>()>;
    // Detaches a push token from the account (the cloud function "unregisterFcmToken").
    using TokenUnregister = std::function<QCoro::Task<void>(QString token)>;

    // At most one sound per this many milliseconds.
    static constexpr qint64 kSoundSpacingMs = 1200;

    // The process-wide service over the desktop's notifications and audio.
    static NotificationService& instance();

    NotificationService(std::shared_ptr<notify::DesktopNotifier> notifier, std::shared_ptr<media::DownloadCache> cache,
                        PlayerFactory makePlayer, QObject* parent = nullptr);
    ~NotificationService() override;

    // A non-negative 31-bit hash: the same text gives the same id, so a
    // second notification about one item replaces the first.
    static int notificationId(const QString& text);

    // Only the first call acts.
    QCoro::Task<void> init();
    bool isInitialized() const { return m_initialized; }
    QCoro::Task<void> onSignedIn();
    // Detaches the held push token, if any (the desktop never holds one).
    QCoro::Task<void> onSignedOut();

    // The conversation on screen, whose notifications are not shown.
    const std::optional<QString>& activeConversationId() const { return m_activeConversationId; }
    void setActiveConversationId(std::optional<QString> id) { m_activeConversationId = std::move(id); }

    // Set by a clicked notification or a screen; the home shell opens the
    // conversation and sets it back to none.
    const std::optional<QString>& pendingConversationId() const { return m_pendingConversationId; }
    void setPendingConversationId(std::optional<QString> id);

    // All three do nothing before init() and never fail.
    void notifyDesktopMessage(const QString& body, const QString& title, const QString& conversationId);
    void notifyDesktopAssignment(const QString& displayName, const QString& conversationId);
    void notifyDesktopOperation(const QString& body, const QString& itemId, const QString& title);

    // The workspace's sound; a local copy of the URL is fetched once.
    QCoro::Task<void> configureSound(bool enabled, std::optional<QString> url);
    // Returns at once; the sound starts from the event loop.
    void playIncomingSound();

    bool soundEnabled() const { return m_soundEnabled; }
    const std::optional<QString>& soundUrl() const { return m_soundUrl; }
    const std::optional<QString>& soundLocalCopy() const { return m_soundLocalCopy; }

    const std::optional<QString>& pushToken() const { return m_pushToken; }
    void setPushToken(std::optional<QString> token) { m_pushToken = std::move(token); }
    void setTokenUnregister(TokenUnregister unregister) { m_unregister = std::move(unregister); }

signals:
    void pendingConversationIdChanged();

private:
    void show(int id, const QString& title, const QString& body, const QString& payload);
    media::SoundPlayer* player();

    std::shared_ptr<notify::DesktopNotifier> m_notifier;
    std::shared_ptr<media::DownloadCache> m_cache;
    PlayerFactory m_makePlayer;
    std::unique_ptr<media::SoundPlayer> m_sfx;
    TokenUnregister m_unregister;

    bool m_initialized = false;
    std::optional<QString> m_pushToken;
    std::optional<QString> m_activeConversationId;
    std::optional<QString> m_pendingConversationId;
    std::optional<QString> m_soundUrl;
    std::optional<QString> m_soundLocalCopy;
    bool m_soundEnabled = false;
    std::optional<qint64> m_lastSoundMs;
};

// The background entry point for push data messages: hands the message's
// data map to the push ingestion installed by the sync subsystem and waits
// for it; every failure is ignored. Nothing calls it on the desktop.
using PushIngestion = std::function<QCoro::Task<void>(QVariantMap data)>;
void setPushIngestion(PushIngestion ingestion);
QCoro::Task<void> firebaseMessagingBackgroundHandler(QVariantMap data);

} // namespace zerya::services
