/*
 * Reads reminders through live queries on the document store and changes them only through remote
 * functions. The lists all start from collection(), are narrowed by status and then by owner, and
 * become models in remindersOf. The changes all pass through call(), which turns a failure of the
 * remote call into a ReminderException. A change is not applied to the lists here; it appears when
 * the store delivers a new snapshot.
 */
#include "automations/data/reminder_repository.h"

#include "base/values.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

namespace zerya::data {

namespace {

const QString kReminderStatusKey = QStringLiteral("status");
const QString kReminderDueKey = QStringLiteral("dueAt");

// Keeps the order of the snapshot and sorts nothing, so the order of a list is decided by its
// query.
QList<models::Reminder> remindersOf(const cloud::QuerySnapshot& snap)
{
    QList<models::Reminder> out;
    out.reserve(snap.docs.size());
    for (const cloud::DocumentSnapshot& doc : snap.docs)
        out << models::Reminder::fromMap(doc.id, doc.data);
    return out;
}

// An empty owner adds no filter and gives the reminders of the whole workspace, including those
// assigned to nobody.
cloud::Query reminderOwnedBy(cloud::Query query, const QString& owner)
{
    if (owner.isEmpty())
        return query;
    return query.where(QStringLiteral("assignedTo"), cloud::FilterOp::Equal, owner);
}

} // namespace

ReminderRepository::ReminderRepository(QString tenantId, CallableClient client,
                                       std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId)), m_client(std::move(client)),
      m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

cloud::Query ReminderRepository::collection() const
{
    // Through doc(): a workspace id holding "/" is refused instead of naming another path.
    return m_documents->collection(QStringLiteral("tenants")).doc(m_tenantId).collection(QStringLiteral("reminders"));
}

Stream<QList<models::Reminder>> ReminderRepository::watchOpen(const QString& owner) const
{
    // The limit applies after the ordering: of 250 pending reminders, the 200 with the earliest
    // due times are kept.
    const cloud::Query query = reminderOwnedBy(collection().where(kReminderStatusKey, cloud::FilterOp::Equal, QStringLiteral("pending")), owner)
                                   .orderBy(kReminderDueKey)
                                   .limit(200);
    return services::SafeQuerySnapshots::safeSnapshots(query).map(&remindersOf);
}

Stream<QList<models::Reminder>> ReminderRepository::watchSent(const QString& owner) const
{
    return watchStatuses({QStringLiteral("done")}, owner);
}

Stream<QList<models::Reminder>> ReminderRepository::watchUnsent(const QString& owner) const
{
    // These texts must match the stored statuses exactly; a status not named in any of the three
    // lists appears in none of them.
    return watchStatuses({QStringLiteral("failed"), QStringLiteral("canceled"), QStringLiteral("skipped")}, owner);
}

Stream<QList<models::Reminder>> ReminderRepository::watchStatuses(const QStringList& statuses,
                                                                  const QString& owner) const
{
    // A single status is asked for by equality, several by membership. The callers here pass one
    // or three, so the list is never empty.
    const cloud::Query byStatus = statuses.size() == 1
                                      ? collection().where(kReminderStatusKey, cloud::FilterOp::Equal, statuses.first())
                                      : collection().where(kReminderStatusKey, cloud::FilterOp::In, QVariant(values::asVariantList(statuses)));
    // The true asks for descending order, so the limit cuts off the oldest due times.
    const cloud::Query query = reminderOwnedBy(byStatus, owner).orderBy(kReminderDueKey, true).limit(100);
    return services::SafeQuerySnapshots::safeSnapshots(query).map(&remindersOf);
}

QVariantMap ReminderRepository::saveArguments(const ReminderDraft& d)
{
    // These six keys are sent even when their text is empty. The due time goes as milliseconds
    // since the epoch, which carries no time zone.
    QVariantMap args{{QStringLiteral("conversationId"), d.conversationId},
                     {QStringLiteral("channel"), models::toText(d.channel)},
                     {QStringLiteral("dueAtMs"), d.due.toMSecsSinceEpoch()},
                     {QStringLiteral("subject"), d.subject},
                     {QStringLiteral("body"), d.body},
                     {QStringLiteral("note"), d.note}};
    // Language and parameters count only with a template name: a draft with the language "fr" but
    // no name sends none of the three keys.
    if (!d.templateName.isEmpty()) {
        args.insert(QStringLiteral("templateName"), d.templateName);
        if (!d.templateLang.isEmpty())
            args.insert(QStringLiteral("templateLang"), d.templateLang);
        if (!d.templateParams.isEmpty())
            args.insert(QStringLiteral("templateParams"), d.templateParams);
    }
    return args;
}

QCoro::Task<QString> ReminderRepository::save(ReminderDraft draft) const
{
    QVariantMap args = saveArguments(draft);
    const QVariantMap result = co_await call(QStringLiteral("saveReminder"), std::move(args));
    const QVariant id = result.value(QStringLiteral("id"));
    // An id that is not a string is not converted: a number 42 gives "", the same as no id at all.
    co_return id.typeId() == QMetaType::QString ? id.toString() : QString();
}

QCoro::Task<void> ReminderRepository::close(QString id, bool done, QString outcome,
                                            std::optional<QDateTime> nextDueAt) const
{
    QVariantMap args{{QStringLiteral("id"), id}, {QStringLiteral("done"), done}, {QStringLiteral("outcome"), outcome}};
    // Without a next due time the key is left out, so the function sees no key instead of a zero
    // or a null.
    if (nextDueAt)
        args.insert(QStringLiteral("nextDueAtMs"), nextDueAt->toMSecsSinceEpoch());
    // The returned map is dropped; coming back without an exception is the only sign of success.
    co_await call(QStringLiteral("closeReminder"), std::move(args));
}

QCoro::Task<void> ReminderRepository::cancel(QString id, QString reason) const
{
    QVariantMap args{{QStringLiteral("id"), id}, {QStringLiteral("reason"), reason}};
    co_await call(QStringLiteral("cancelReminder"), std::move(args));
}

QCoro::Task<void> ReminderRepository::remove(QString id) const
{
    QVariantMap args{{QStringLiteral("id"), id}};
    co_await call(QStringLiteral("deleteReminder"), std::move(args));
}

// The one way to the remote functions, which is what lets the public methods promise a single
// exception type for a failed call.
QCoro::Task<QVariantMap> ReminderRepository::call(QString function, QVariantMap args) const
{
    // The handlers only record the text. Success returns from inside the try, so the throw at the
    // end is reached only after a failure.
    QString failure;
    try {
        co_return co_await m_client.call(std::move(function), std::move(args));
    } catch (const CallableException& e) {
        // The message of a callable error is passed on unchanged and is what the user reads.
        failure = e.message();
    } catch (...) {
        // Other exceptions get a general sentence, so their technical text does not reach the
        // user.
        failure = QStringLiteral("Échec de l'opération. Réessayez.");
    }
    throw ReminderException(failure);
}

} // namespace zerya::data
