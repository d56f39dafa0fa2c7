/*
 * Stores template sends for later as documents of one workspace, lists them live and deletes them.
 * A request is turned into a document by documentOf, then completed with its creation time and
 * added under an id the store picks. Methods reach the collection through the same chain of tenant
 * document and subcollection, so what one adds the others see.
 */
#include "templates/data/scheduled_message_repository.h"

#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"

#include <QVariantMap>

namespace zerya::data {

// The process's connection is taken once, here, and kept for the object's life.
ScheduledMessageRepository::ScheduledMessageRepository(QString tenantId,
                                                       std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId)), m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

QVariantMap ScheduledMessageRepository::documentOf(const QString& tenantId, const ScheduledTemplate& r)
{
    // The stage and the phones are written whenever present, whatever the mode says, so the caller
    // has to keep the three consistent.
    QVariantMap target{{QStringLiteral("mode"), r.targetMode}};
    if (r.stage)
        target.insert(QStringLiteral("stage"), *r.stage);
    if (!r.phones.isEmpty())
        target.insert(QStringLiteral("phones"), r.phones);

    // The send time is stored in UTC: 09:00 on a device at UTC+2 becomes 07:00. The status starts
    // as "pending".
    QVariantMap doc{{QStringLiteral("tenantId"), tenantId},
                    {QStringLiteral("type"), QStringLiteral("template")},
                    {QStringLiteral("templateName"), r.templateName},
                    {QStringLiteral("templateLang"), r.templateLang},
                    {QStringLiteral("renderedBody"), r.renderedBody},
                    {QStringLiteral("target"), target},
                    {QStringLiteral("sendAt"), r.sendAt.toUTC()},
                    {QStringLiteral("repeat"), r.repeat},
                    {QStringLiteral("status"), QStringLiteral("pending")},
                    {QStringLiteral("createdByUid"), r.createdByUid},
                    {QStringLiteral("createdByName"), r.createdByName}};
    // Empty parts are left out from here on, so a reader of the document must take an absent key
    // as empty.
    if (!r.templateParams.isEmpty())
        doc.insert(QStringLiteral("templateParams"), r.templateParams);
    if (!r.header.isEmpty())
        doc.insert(QStringLiteral("header"), r.header);
    if (!r.footer.isEmpty())
        doc.insert(QStringLiteral("footer"), r.footer);
    if (!r.buttons.isEmpty())
        doc.insert(QStringLiteral("buttons"), r.buttons);
    return doc;
}

QCoro::Task<void> ScheduledMessageRepository::scheduleTemplate(ScheduledTemplate request) const
{
    QVariantMap doc = documentOf(m_tenantId, request);
    // Added outside documentOf, which therefore gives the same map for the same input.
    doc.insert(QStringLiteral("createdAt"), cloud::FieldValue::serverTimestamp());
    // Through doc(): a workspace id holding "/" is refused instead of naming another path.
    const cloud::CollectionReference messages =
        m_documents->collection(QStringLiteral("tenants")).doc(m_tenantId).collection(QStringLiteral("scheduledMessages"));
    const cloud::DocumentReference added = co_await messages.add(std::move(doc));
    Q_UNUSED(added);
}

Stream<QList<models::ScheduledMessage>> ScheduledMessageRepository::watch() const
{
    const cloud::Query query = m_documents->collection(QStringLiteral("tenants"))
                                   .doc(m_tenantId)
                                   .collection(QStringLiteral("scheduledMessages"))
                                   .orderBy(QStringLiteral("sendAt"));
    // The mapping rebuilds the whole list from each snapshot, so a listener replaces its list
    // instead of patching it. The lambda captures nothing and does not refer back to the
    // repository.
    return services::SafeQuerySnapshots::safeSnapshots(query).map([](const cloud::QuerySnapshot& snap) {
        QList<models::ScheduledMessage> list;
        list.reserve(snap.docs.size());
        for (const auto& doc : snap.docs)
            list.append(models::ScheduledMessage::fromMap(doc.id, doc.data));
        return list;
    });
}

QCoro::Task<void> ScheduledMessageRepository::cancel(QString id) const
{
    const cloud::DocumentReference ref = m_documents->collection(QStringLiteral("tenants"))
                                             .doc(m_tenantId)
                                             .collection(QStringLiteral("scheduledMessages"))
                                             .doc(id);
    // The document is deleted whatever its status, not marked as cancelled, so it also leaves the
    // watched list.
    co_await ref.remove();
}

} // namespace zerya::data
