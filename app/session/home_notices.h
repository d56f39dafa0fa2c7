#pragma once

// What the home shell turns into desktop notifications: colleagues'
// cash-ins, filtered by the user's branch scope, new e-mails and the
// platform operator's notices to the user. Each feed is provided by the
// module that owns the records; a feed nobody provides stays silent.

#include "base/stream.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace zerya::session {

// A cash-in recorded by someone of the workspace.
struct OperationNotice {
    QString id;
    QString userUid;
    QString userName;
    QString city;
    QString kind; // "demo", "sale" or "invoice"
    QString clientCompany;
    QString clientContactName;
    QString clientPhone;
    QList<QPair<QString, double>> paidByCurrency; // in the order stored
};

// One e-mail of the inbox folder.
struct EmailNotice {
    QString id;
    bool read = false;
    QDateTime date;
    bool received = true;
    QString contactName;
    QString fromName;
    QString from;
    QString to;
    QString subject;
};

// A notice the platform's operator sent to some accounts of a workspace.
struct OperatorNotice {
    QString id;
    QString title;
    QString body;
    std::optional<QDateTime> at; // none until the server has stamped it
};

// The user's branch scope: the empty scope allows everything.
struct BranchScope {
    QString uid;
    QStringList myCities;
    QStringList citiesWithAgents;
    std::function<bool(const QString& city, const QString& userUid)> allows;
};

// A live feed its owner provides at start-up.
template<class T, class... Args>
class NoticeFeed {
public:
    using Watch = std::function<Stream<T>(const Args&...)>;

    void provide(Watch watch) const { m_watch = std::move(watch); }
    bool provided() const { return bool(m_watch); }
    // What provide() was given, for a caller that stands in for it a while.
    const Watch& provider() const { return m_watch; }
    Stream<T> watch(const Args&... args) const { return m_watch ? m_watch(args...) : Stream<T>(); }

private:
    mutable Watch m_watch;
};

// The newest operations of a workspace created after `since` (at most 15),
// again on each change. The operations module provides it.
inline const NoticeFeed<QList<OperationNotice>, QString, QDateTime> operationNotices;
// The branch scope of a user of a workspace, again on each change of the
// branches. The contacts module, owner of the branches, provides it.
inline const NoticeFeed<BranchScope, QString, QString> branchScope;
// The 10 most recent e-mails of a workspace's inbox folder, again on each
// change. Provided by the e-mail module once it has an inbox; until then
// the shell notifies no e-mail.
inline const NoticeFeed<QList<EmailNotice>, QString> emailNotices;
// The newest notices the operator sent to an account (a workspace, a uid),
// newest first, again on each change. The operator module provides it.
inline const NoticeFeed<QList<OperatorNotice>, QString, QString> operatorNotices;

} // namespace zerya::session
