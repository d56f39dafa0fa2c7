/*
 * Listens to the operator's notices for one account and turns the new ones into desktop
 * notifications. `start` loads the account's time mark from the preferences and subscribes; the
 * lists received go to `tell`, which announces what is later than the mark, then moves and stores
 * it.
 */
#include "shell/operator_notice_watch.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/log.h"
#include "common/services/notification_service.h"
#include "platform/prefs/preferences.h"

#include <algorithm>

namespace zerya::ui {

QString OperatorNoticeWatch::markKey(const QString& tenantId, const QString& uid)
{
    return QStringLiteral("operator_notices_vus_") + tenantId + QLatin1Char('_') + uid;
}

void OperatorNoticeWatch::start(const QString& tenantId, const QString& uid)
{
    // Comes before the checks, so starting with an empty account still ends the previous feed.
    m_sub.cancel();
    if (tenantId.isEmpty() || uid.isEmpty() || !session::operatorNotices.provided())
        return;
    auto& prefs = prefs::Preferences::instance();
    m_markKey = markKey(tenantId, uid);
    bool known = false;
    m_markMs = prefs.value(m_markKey).toLongLong(&known);
    // With no readable mark, the present becomes the starting point and older notices stay silent.
    if (!known) {
        m_markMs = zerya::now().toMSecsSinceEpoch();
        prefs.setValue(m_markKey, m_markMs);
    }
    m_sub = session::operatorNotices.watch(tenantId, uid)
                .listen([this](const QList<session::OperatorNotice>& notices) { tell(notices); },
                        [](std::exception_ptr error) {
                            zlog("", QStringLiteral("Écoute avis de la plateforme : ") + errorText(error));
                        });
}

void OperatorNoticeWatch::tell(const QList<session::OperatorNotice>& notices)
{
    qint64 newest = m_markMs;
    // Oldest first, in the order they were sent.
    for (auto it = notices.crbegin(); it != notices.crend(); ++it) {
        // Compared with the unmoved mark, so two new notices of the same millisecond are both
        // told.
        if (!it->at || it->at->toMSecsSinceEpoch() <= m_markMs || m_told.contains(it->id))
            continue;
        m_told.insert(it->id);
        m_notifications.notifyDesktopOperation(it->body, it->id, it->title);
        newest = std::max(newest, it->at->toMSecsSinceEpoch());
    }
    if (newest == m_markMs)
        return;
    // One sound for the batch, however many notices it held.
    m_notifications.playIncomingSound();
    m_markMs = newest;
    prefs::Preferences::instance().setValue(m_markKey, m_markMs);
}

} // namespace zerya::ui
