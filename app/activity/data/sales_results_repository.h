#pragma once

// What each user achieved, measured from the workspace's own records: the
// "salesResults" function first, else a count of the conversations and the
// field operations read here. The name in every result is the caller's.

#include "common/cloud/callable_client.h"
#include "common/models/field_operation.h"
#include "targets/targets_model.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

// A named range sent to the function: epoch milliseconds, rounded down.
struct SalesRange {
    QString key;
    QDateTime from;
    QDateTime to;
};

// The function's answer by range key; none when it gave nothing usable.
using SalesReply = QMap<QString, QList<models::SalesResult>>;

class SalesResultsRepository {
public:
    // Null documents: the process's cloud connection.
    explicit SalesResultsRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr,
                                    CallableClient client = CallableClient());

    // One result per member, in the members' order, over [start, now].
    QCoro::Task<QList<models::SalesResult>> results(QDateTime start, QList<models::TeamMember> members,
                                                    QDateTime now) const;
    // The day, the week and the month holding `now`, each up to `now`; the
    // operations serve only the local count.
    QCoro::Task<QMap<models::TargetPeriod, models::SalesResult>>
    resultsForPeriods(QString uid, QString name, QDateTime now, QList<models::FieldOperation> operations) const;
    // One user over [from, to].
    QCoro::Task<models::SalesResult> resultFor(QString uid, QString name, QDateTime from, QDateTime to) const;

    // The call's arguments: the ranges in order, the uid only when not empty.
    static QVariantMap callArgs(const QList<SalesRange>& ranges, const QString& uid);
    // The answer's "results" read tolerantly; none when it is not a map.
    // A value of the wrong kind inside throws FormatError.
    static std::optional<SalesReply> readReply(const QVariantMap& answer);

private:
    // Any failure is logged and reads as no usable answer.
    QCoro::Task<std::optional<SalesReply>> ask(QList<SalesRange> ranges, QString uid) const;

    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    CallableClient m_client;
};

} // namespace zerya::data
