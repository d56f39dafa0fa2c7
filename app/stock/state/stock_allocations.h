#pragma once

// What the agents of a branch hold and the hand-overs they have yet to
// confirm, filtered by a search; and the cancelling of a hand-over, one
// request per hand-over however often it is asked.

#include "base/guarded_await.h"
#include "base/subscription.h"
#include "stock/data/stock_repository.h"
#include "stock/models/stock.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

namespace zerya::state {

class StockAllocations : public QObject {
    Q_OBJECT
public:
    explicit StockAllocations(data::StockRepository repo, QObject* parent = nullptr);

    // Listens again when the branch changes.
    void setBranch(const QString& cityId);
    void setQuery(const QString& query);

    // The lists, the query applied; shares of nothing left out.
    QList<models::StockHandover> handovers() const;
    QList<models::AgentStock> shares() const;

    // Holds a hand-over while the user is asked: false when it is already
    // asked about or being cancelled.
    bool reserve(const QString& handoverId);
    // The user said no.
    void release(const QString& handoverId);
    // Cancels a reserved hand-over; its reservation ends with the call.
    QCoro::Task<Attempt<QVariantMap>> annuler(QString handoverId);

signals:
    void changed();

private:
    data::StockRepository m_repo;
    QString m_cityId;
    bool m_listening = false;
    QString m_query;
    QList<models::StockHandover> m_handovers;
    QList<models::AgentStock> m_shares;
    QSet<QString> m_cancelling;
    Subscription m_handoversSub;
    Subscription m_sharesSub;
};

} // namespace zerya::state
