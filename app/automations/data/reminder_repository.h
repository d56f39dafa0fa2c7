#pragma once

// The workspace's reminders: read live from "tenants/{tenantId}/reminders",
// changed only through the cloud functions saveReminder, closeReminder,
// cancelReminder and deleteReminder, which stamp names and times and send
// the automatic messages.

#include "automations/models/reminder.h"
#include "base/errors.h"
#include "base/stream.h"
#include "common/cloud/callable_client.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
class Query;
} // namespace zerya::cloud

namespace zerya::data {

// A reminder operation's failure, its message ready for the user.
class ReminderException : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

struct ReminderDraft {
    QString conversationId;
    models::ReminderChannel channel = models::ReminderChannel::Manual;
    QDateTime due;
    QString subject;
    QString body;
    QString note;
    QString templateName;
    QString templateLang;
    QStringList templateParams;
};

class ReminderRepository {
public:
    // Null documents: the process's cloud connection.
    explicit ReminderRepository(QString tenantId, CallableClient client = CallableClient(),
                                std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    const QString& tenantId() const { return m_tenantId; }

    // Live lists; an owner uid narrows them to the reminders assigned to it.
    // Pending, soonest first, at most 200.
    Stream<QList<models::Reminder>> watchOpen(const QString& owner = {}) const;
    // Done, latest first, at most 100.
    Stream<QList<models::Reminder>> watchSent(const QString& owner = {}) const;
    // Failed, cancelled or not done, latest first, at most 100.
    Stream<QList<models::Reminder>> watchUnsent(const QString& owner = {}) const;

    // Every call below fails with a ReminderException only.
    // The new reminder's id ("" when the server gave none).
    QCoro::Task<QString> save(ReminderDraft draft) const;
    QCoro::Task<void> close(QString id, bool done, QString outcome,
                            std::optional<QDateTime> nextDueAt = std::nullopt) const;
    QCoro::Task<void> cancel(QString id, QString reason) const;
    QCoro::Task<void> remove(QString id) const;

    // The argument map of saveReminder.
    static QVariantMap saveArguments(const ReminderDraft& draft);

private:
    cloud::Query collection() const;
    Stream<QList<models::Reminder>> watchStatuses(const QStringList& statuses, const QString& owner) const;
    QCoro::Task<QVariantMap> call(QString function, QVariantMap args) const;

    QString m_tenantId;
    CallableClient m_client;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
