#pragma once

// The platform operator's notices to the signed-in account, told as desktop
// notifications while the home shell is open: each notice once, those sent
// since this device last told the account of one, so that notices sent while
// the program was closed are told at the next start (from the account's
// first start on this device: the notices before it are not).

#include "base/subscription.h"
#include "session/home_notices.h"

#include <QSet>
#include <QString>

namespace zerya::services {
class NotificationService;
}

namespace zerya::ui {

class OperatorNoticeWatch {
public:
    explicit OperatorNoticeWatch(services::NotificationService& notifications) : m_notifications(notifications) {}

    // Follows the feed for this account; nothing when none provides it.
    void start(const QString& tenantId, const QString& uid);
    void stop() { m_sub.cancel(); }

    // The device preference that keeps the time of the newest notice told.
    static QString markKey(const QString& tenantId, const QString& uid);

private:
    void tell(const QList<session::OperatorNotice>& notices);

    services::NotificationService& m_notifications;
    QString m_markKey;
    qint64 m_markMs = 0;
    QSet<QString> m_told;
    Subscription m_sub;
};

} // namespace zerya::ui
