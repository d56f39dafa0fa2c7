#pragma once

// Where the stock levels of a branch come from for its list: a page of
// products read first, so that the rows drawn show their levels at once,
// then the whole branch listened to, and the moves this device still holds
// in its queue, which correct the quantities shown.

#include "base/stream.h"
#include "base/subscription.h"
#include "common/models/argent_en_file.h"
#include "stock/data/stock_repository.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

namespace zerya::state {

class StockLevelsFeed : public QObject {
    Q_OBJECT
public:
    // The device's queue; only the repository's workspace's rows count.
    using QueueSource = std::function<Stream<QList<models::ArgentEnFile>>()>;

    StockLevelsFeed(data::StockRepository repo, QueueSource queue, QObject* parent = nullptr);

    // Listens to the queue; once the signals are connected.
    void start();

    // False when it is the branch already listened to. Else the levels
    // known are moot: the page asked in this turn is read first, the whole
    // branch listened to after it.
    bool setBranch(const QString& cityId);
    const QString& cityId() const { return m_cityId; }
    bool listening() const { return m_listening; }
    // The whole branch has come since it was listened to.
    bool wholeSeen() const { return m_wholeSeen; }

    // Reads the levels of a page of products; they come as changes, unless
    // the whole branch came first. The whole branch is listened to after it.
    QCoro::Task<void> readPage(QStringList productIds);

    const QList<models::ArgentEnFile>& queue() const { return m_queue; }
    // The quantities of `stored` (product → its level) with this branch's
    // queued moves; none without a branch.
    QMap<QString, double> withQueue(const QMap<QString, double>& stored) const;

signals:
    // From the live branch or a page read.
    void levelsChanged(const data::StockLevelChanges& changes);
    // The live branch failed: no level holds until it answers again, whole.
    void levelsLost();
    void queueChanged();

private:
    void listenToBranch();

    data::StockRepository m_repo;
    QueueSource m_queueSource;
    QString m_cityId;
    bool m_listening = false;
    quint64 m_branch = 0;       // branches listened to
    bool m_pageAsked = false;   // a page of this branch read before its whole list
    bool m_branchAsked = false; // the whole branch listened to
    bool m_wholeSeen = false;
    QList<models::ArgentEnFile> m_queue;
    Subscription m_levelsSub;
    Subscription m_queueSub;
};

} // namespace zerya::state
