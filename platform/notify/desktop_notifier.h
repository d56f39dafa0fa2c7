#pragma once

// Desktop notifications with a click payload: the freedesktop notification
// service over the session bus, or the system tray's balloon when there is
// no such service.

#include <QString>

#include <functional>
#include <memory>

namespace zerya::notify {

struct Notification {
    int id = 0;      // a later notification with the same id replaces this one
    QString title;
    QString body;
    QString payload; // handed to the click handler; empty: nothing to open
};

class DesktopNotifier {
public:
    using ClickHandler = std::function<void(const QString& payload)>;

    virtual ~DesktopNotifier() = default;
    // The handler receives the payload of a clicked notification.
    virtual void initialize(ClickHandler onClick) = 0;
    // Never throws; a notification that cannot be shown is dropped.
    virtual void show(const Notification& notification) = 0;
};

// The notifier of this desktop session.
std::shared_ptr<DesktopNotifier> systemNotifier();

} // namespace zerya::notify
