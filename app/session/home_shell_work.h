#pragma once

// The workspace's background work that the home shell starts after its
// first frame, and what it turns into desktop notifications. The services
// belong to other subsystems; each one plugs its part in here when it is
// part of the build, and what is not plugged in is skipped.

#include "base/stream.h"
#include "common/models/argent_en_file.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zerya::ui {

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

// The user's branch scope: the empty scope allows everything.
struct BranchScope {
    QString uid;
    QStringList myCities;
    QStringList citiesWithAgents;
    std::function<bool(const QString& city, const QString& userUid)> allows;
};

struct HomeShellWork {
    // The money and stock operations queued on this device for a workspace, again on each change.
    std::function<Stream<QList<models::ArgentEnFile>>(const QString& tenantId)> watchQueuedMoney;
    // The newest operations created after `since` (at most 15), again on each change.
    std::function<Stream<QList<OperationNotice>>(const QString& tenantId, const QDateTime& since)> watchOperations;
    std::function<Stream<BranchScope>(const QString& tenantId, const QString& uid)> watchScope;
    // The 10 most recent e-mails of the inbox folder, again on each change.
    std::function<Stream<QList<EmailNotice>>(const QString& tenantId)> watchInbox;
    // Default sales stages, then the "Intéressé" stage, once per workspace.
    std::function<QCoro::Task<void>(const QString& tenantId)> ensureDefaultStages;

    static HomeShellWork& instance();
};

// "1500" or "12.50": two decimals only when there is a fractional part.
QString shellMoney(double amount);
// The cash-in notification's title and body.
QPair<QString, QString> operationNotification(const OperationNotice& op);
// The e-mail notification's title and body.
QPair<QString, QString> emailNotification(const EmailNotice& email);
// The badge of a tab: empty below 1, "99+" from 100.
QString badgeText(int count);

} // namespace zerya::ui
