#pragma once

// The flows of the received ads: the list and the branches read (only the
// latest load lands), an ad attached to a branch after a trial that counts
// the contacts it would catch up (asked first when there are some), or
// detached, and its name written. One ad at a time is busy. The screen
// picks the branch and the name, answers the question and shows what this
// tells.

#include "ads/data/ad_campaign_repository.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zerya::state {

class AdSourcesController : public QObject {
    Q_OBJECT
public:
    // What the attachment asks the user on its way.
    struct Demandes {
        // `routed` contacts already received would go to `city`: yes or no.
        // Without it, such an attachment is not made.
        std::function<QCoro::Task<bool>(int routed, QString city)> confirmerRattrapage;
    };

    // No repository: the user may not manage the ads, nothing is read.
    // `tenantId` empty: a name is not written.
    AdSourcesController(std::optional<data::AdCampaignRepository> repository, QString tenantId,
                        QObject* parent = nullptr);
    ~AdSourcesController() override;

    void setDemandes(Demandes demandes) { m_demandes = std::move(demandes); }

    bool allowed() const { return m_repository.has_value(); }
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    const QList<QVariantMap>& sources() const { return m_sources; }
    const QList<QVariantMap>& cities() const { return m_cities; }
    QString busyId() const { return m_busy; }

    // Reads the ads and the branches again; a failure keeps the lists and
    // holds its text.
    QCoro::Task<void> load();
    // An empty branch detaches, without a question.
    QCoro::Task<void> attach(QString sourceId, QString cityId);
    // An empty name takes the given one away.
    QCoro::Task<void> rename(QString sourceId, QString name);

signals:
    // The loading, the lists, the error or the busy ad changed.
    void changed();
    // What to tell the user once a write ended.
    void succeeded(const QString& text);
    void failed(const QString& text);

private:
    void setBusy(const QString& id);

    std::optional<data::AdCampaignRepository> m_repository;
    QString m_tenantId;
    Demandes m_demandes;
    QList<QVariantMap> m_sources;
    QList<QVariantMap> m_cities;
    bool m_loading = false;
    QString m_error;
    QString m_busy;
    int m_loads = 0; // numbers the loads: only the latest lands
};

} // namespace zerya::state
