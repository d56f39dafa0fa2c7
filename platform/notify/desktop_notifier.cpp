/*
 * Shows notifications through the session bus when it is connected, otherwise through a tray icon,
 * and hands the payload of a clicked one to the handler. Call initialize first, as it stores the
 * handler and chooses the bus. On the bus, the reply to each call brings the service's id, under
 * which the payload is kept until the closing signal; clicks are matched by that id. An error
 * reply moves this notifier to the tray.
 */
#include "platform/notify/desktop_notifier.h"

#include "base/log.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QVariantMap>

namespace zerya::notify {

namespace {

constexpr char notifyTag[] = "[NOTIF]";
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");

class SystemNotifier final : public QObject, public DesktopNotifier {
    Q_OBJECT

public:
    void initialize(ClickHandler onClick) override
    {
        m_onClick = std::move(onClick);
        QDBusConnection bus = QDBusConnection::sessionBus();
        // This tells only that the bus can be reached; whether a notification service answers is
        // learned from the reply to the first call.
        m_useBus = bus.isConnected();
        if (m_useBus) {
            bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                        SLOT(onActionInvoked(uint,QString)));
            bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                        SLOT(onNotificationClosed(uint,uint)));
        }
    }

    void show(const Notification& notification) override
    {
        try {
            if (m_useBus)
                showOnBus(notification);
            else
                showInTray(notification);
        } catch (...) {
            // Notifications are a courtesy: never a failure for the caller.
        }
    }

private slots:
    void onActionInvoked(uint serverId, const QString& action)
    {
        if (action != kDefaultAction)
            return;
        // An id not recorded here gives an empty payload, so a signal about another application's
        // notification calls nothing.
        const QString payload = m_payloads.value(serverId);
        if (!payload.isEmpty() && m_onClick)
            m_onClick(payload);
    }

    void onNotificationClosed(uint serverId, uint)
    {
        m_payloads.remove(serverId);
        // The closed id must go from this map too, or a repeat would ask the service to replace a
        // notification that is gone. With 7 -> 42, closing 42 removes the pair, and the next show
        // of 7 sends 0, a new notification.
        for (auto it = m_serverIds.begin(); it != m_serverIds.end();) {
            if (it.value() == serverId)
                it = m_serverIds.erase(it);
            else
                ++it;
        }
    }

private:
    void showOnBus(const Notification& n)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
        const QStringList actions{kDefaultAction, QStringLiteral("Ouvrir")};
        QVariantMap hints;
        hints.insert(QStringLiteral("category"), QStringLiteral("im.received"));
        // The order and exact types make up the D-Bus signature, hence the casts. The second
        // argument is the service's id to replace, 0 for none; the last, -1, leaves the display
        // time to the service.
        call << QStringLiteral("Zerya Business") << uint(m_serverIds.value(n.id, 0)) << QString() << n.title
             << n.body << actions << hints << int(-1);
        auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
        QPointer<SystemNotifier> self(this);
        // The notification is captured by copy because the reply comes after show has returned,
        // when the caller's object may be gone.
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [self, watcher, n] {
            watcher->deleteLater();
            if (!self)
                return;
            const QDBusPendingReply<uint> reply = *watcher;
            if (reply.isError()) {
                // No notification service on this bus: the tray from now on.
                zlog(notifyTag, QStringLiteral("Service de notifications indisponible : %1")
                                    .arg(reply.error().message()));
                self->m_useBus = false;
                // The notification that met the error is shown here instead of being lost.
                self->showInTray(n);
                return;
            }
            const uint serverId = reply.value();
            self->m_serverIds.insert(n.id, serverId);
            // When the service reuses the id for a repeat, this overwrites the old payload, so a
            // click opens the latest one.
            self->m_payloads.insert(serverId, n.payload);
        });
    }

    void showInTray(const Notification& n)
    {
        if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages())
            return;
        if (!m_tray) {
            QIcon icon = QApplication::windowIcon();
            // A tray icon without an image would not be visible, so the style's information icon
            // stands in.
            if (icon.isNull() && qApp)
                icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
            m_tray = new QSystemTrayIcon(icon, this);
            connect(m_tray, &QSystemTrayIcon::messageClicked, this, [this] {
                // The tray shows one balloon at a time: the click is the last one's.
                if (!m_trayPayload.isEmpty() && m_onClick)
                    m_onClick(m_trayPayload);
            });
            m_tray->show();
        }
        // Replaced at every message, even by an empty payload, so that a click never opens an
        // earlier notification's target.
        m_trayPayload = n.payload;
        m_tray->showMessage(n.title, n.body, QSystemTrayIcon::Information);
    }

    ClickHandler m_onClick;
    bool m_useBus = false;
    QHash<int, uint> m_serverIds;   // our id -> the service's id, so a repeat replaces
    QHash<uint, QString> m_payloads; // the service's id -> payload
    QSystemTrayIcon* m_tray = nullptr;
    QString m_trayPayload;
};

} // namespace

std::shared_ptr<DesktopNotifier> systemNotifier()
{
    return std::make_shared<SystemNotifier>();
}

} // namespace zerya::notify

#include "desktop_notifier.moc"
