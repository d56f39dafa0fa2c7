#pragma once

// The workspace's automatic reminders to its own subscribers:
// "tenants/{tenantId}/automations/rappelAbonnement" (on or off, the days of
// the month, the two template names the templates screen declares) and the
// server's dry run of today's sending.

#include <QList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

struct SubscriberReminderSettings {
    bool actif = false;
    QList<int> jours{1, 8, 15, 22};
    QString modeleEcheance;
    QString modeleExpire;

    // Missing fields, and an empty day list, give the defaults above.
    static SubscriberReminderSettings fromMap(const QVariantMap& data);
};

class SubscriberReminderRepository {
public:
    // Null documents: the process's cloud connection.
    explicit SubscriberReminderRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // A missing document reads as the defaults. Fails when the read fails.
    QCoro::Task<SubscriberReminderSettings> read() const;
    // Merges `actif` and `jours` only: the template names are not this writer's.
    QCoro::Task<void> save(bool actif, QList<int> jours) const;
    // "rappelAbonnementMaintenant" with {essai: true}: who would be reminded
    // today, nothing sent. Fails with the server's CallableException.
    QCoro::Task<QVariantMap> dryRun() const;

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
