#pragma once

// The money and stock operations queued on this device for a workspace, as
// the outbox button shows them. The sync provides the feed at start-up;
// without it there is nothing to show.

#include "base/stream.h"
#include "common/models/argent_en_file.h"

#include <QList>
#include <QString>

#include <functional>

namespace zerya::session {

class QueuedMoneyFeed {
public:
    // The queue of a workspace, again on each change.
    using Watch = std::function<Stream<QList<models::ArgentEnFile>>(const QString& tenantId)>;

    void provide(Watch watch) const { m_watch = std::move(watch); }
    bool provided() const { return bool(m_watch); }
    Stream<QList<models::ArgentEnFile>> watch(const QString& tenantId) const
    {
        return m_watch ? m_watch(tenantId) : Stream<QList<models::ArgentEnFile>>();
    }

private:
    mutable Watch m_watch;
};

inline const QueuedMoneyFeed queuedMoney;

} // namespace zerya::session
