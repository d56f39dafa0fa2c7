/*
 * Loads and saves the workspace's reminder settings and can ask the server for a trial run. read
 * and save share one document path; read passes the stored fields through fromMap, which fills the
 * gaps with defaults, while dryRun goes through a server function and leaves that document aside.
 */
#include "settings/data/subscriber_reminder_repository.h"

#include "base/values.h"
#include "common/cloud/callable_client.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

namespace zerya::data {

namespace {

QString reminderPath(const QString& tenantId)
{
    return QStringLiteral("tenants/") + tenantId + QStringLiteral("/automations/rappelAbonnement");
}

} // namespace

SubscriberReminderSettings SubscriberReminderSettings::fromMap(const QVariantMap& data)
{
    SubscriberReminderSettings s;
    const QVariant actif = data.value(QStringLiteral("actif"));
    // A value of another type, such as the number 1, counts as off, so reminders need an explicit
    // true.
    s.actif = actif.typeId() == QMetaType::Bool && actif.toBool();
    QList<int> jours;
    for (const QVariant& v : data.value(QStringLiteral("jours")).toList())
        jours << static_cast<int>(v.toDouble());
    // The defaults are replaced as a whole: a stored [5, 20] gives 5 and 20, while a missing or
    // empty list leaves 1, 8, 15, 22. Saving an empty list therefore reads back as those four
    // days.
    if (!jours.isEmpty())
        s.jours = jours;
    s.modeleEcheance = data.value(QStringLiteral("modeleEcheance")).toString();
    s.modeleExpire = data.value(QStringLiteral("modeleExpire")).toString();
    return s;
}

SubscriberReminderRepository::SubscriberReminderRepository(QString tenantId,
                                                           std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

QCoro::Task<SubscriberReminderSettings> SubscriberReminderRepository::read() const
{
    const cloud::DocumentReference ref = m_documents->doc(reminderPath(m_tenantId));
    const cloud::DocumentSnapshot snap = co_await services::safeGetDoc(ref);
    co_return SubscriberReminderSettings::fromMap(snap.data);
}

QCoro::Task<void> SubscriberReminderRepository::save(bool actif, QList<int> jours) const
{
    // The days are copied into a QVariantList of 64-bit integers, the generic list form that
    // fromMap reads back with toList.
    QVariantList days;
    for (int d : jours)
        days << qint64(d);
    QVariantMap data{{QStringLiteral("actif"), actif}, {QStringLiteral("jours"), days}};
    const cloud::DocumentReference ref = m_documents->doc(reminderPath(m_tenantId));
    co_await ref.set(data, true);
}

QCoro::Task<QVariantMap> SubscriberReminderRepository::dryRun() const
{
    // The client is local to the coroutine, whose frame keeps it alive until the reply has
    // arrived.
    const CallableClient client;
    QVariantMap args{{QStringLiteral("essai"), true}};
    co_return co_await client.call(QStringLiteral("rappelAbonnementMaintenant"), std::move(args));
}

} // namespace zerya::data
