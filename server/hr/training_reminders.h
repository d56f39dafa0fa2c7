#pragma once

// The reminders to trainees before each class of a training session, as the
// centre's settings (tenants/{t}/automations/formation) ask. A class reminded
// keeps its record in tenants/{t}/serverRequests (see classReminderRecordPath),
// written with its messages.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace zerya::cloud::local {
class LocalBackend;
}

namespace zerya::server {

class Store;

class ServerEnvironment;

namespace training {

// One class of a session, derived from its dates and weekly slots.
struct DueClass {
    QString sessionId;
    QVariantMap session;
    QDate date; // Kinshasa's calendar
    QString de; // "HH:mm"
    QString a;
};

// The classes of a running session that start after `now` and at most
// `hours` later, on Kinshasa's clock; none for a draft, cancelled or
// finished session.
QList<DueClass> dueClasses(const QString& sessionId, const QVariantMap& session, const QDateTime& now, int hours);

// "rappelCours_<session>__<yyyy-MM-dd>__<HHmm>": its presence means "reminded".
QString classReminderRecordPath(const QString& tenantId, const DueClass& c);

// One pass of the watch, on the worker: every class that falls due is
// reminded once. Returns the messages and mails sent.
int sendClassReminders(Store& backend, ServerEnvironment& env);

} // namespace training

} // namespace zerya::server
