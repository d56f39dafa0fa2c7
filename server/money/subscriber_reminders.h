#pragma once

// The workspace's reminders to its own subscribers, "automations/rappelAbonnement":
// who is reminded today, shared by the dry run and the 9 h sending so that
// the count the administrator reads is what leaves.
//
// A client reminded is stamped in its follow-up file,
// "tenants/{t}/subscriptionFollowups/{conversationId}": `dernierRappelAt`
// (when) and `dernierRappelFamille` ("echeance" or "expire"). Every relaunch
// of a subscriber, automatic or by hand, stamps it; together with the
// contact gestures of that file it keeps a client from two reminders in one
// week.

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

class ServerTransaction;

namespace subscribers {

enum class Family { Echeance, Expire };

struct DueSubscriber {
    QString conversationId;
    Family family = Family::Echeance;
    QString name;     // the company, else the contact's name
    QString idm;      // the client's identifier in the accounting product
    QDate end;        // the subscription's end
};

struct Selection {
    QList<DueSubscriber> due;
    qint64 sansIdm = 0;   // set aside for want of an identifier
    bool partiel = false; // the scan stopped before the last conversation
    qint64 count(Family family) const;
};

// The reminders run on Kinshasa's clock (UTC+1, no summer time).
QDateTime kinshasaTime(const QDateTime& at);

// Today's reminders of one workspace at `now`.
Selection selectDue(ServerTransaction& tx, const QString& tenantId, const QDateTime& now);

// The follow-up file's fields that mark a reminder sent at `at`.
QVariantMap remindedStamp(const QDateTime& at, Family family);

// One pass of the sending watch, on the worker: every workspace whose
// settings are on, whose day has come and whose 9 h has passed gets its
// reminders, once that day. Returns the messages written.
int sendDueReminders(Store& backend);

// The day's record of a workspace's sending (its presence means "done").
QString sendingRecordPath(const QString& tenantId, const QDate& day);

} // namespace subscribers

} // namespace zerya::server
