#pragma once

// Sales, invoice payments and stock moves that wait in this device's outbox
// because the cloud was out of reach, as the back-office screens show them:
// the live list of queued operations, their cash book lines, the journal
// and stock levels with the queue folded in, and withdrawal from the queue.
// Attendance rows are not read here.

#include "base/stream.h"
#include "common/models/argent_en_file.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zerya::db {
class AppDatabase;
}

namespace zerya::models {
struct CashEntry;
}

namespace zerya::sync {

using models::ArgentEnFile;


// The queued money and stock operations, oldest first, emitted again at
// every change of the outbox; only `tenantId`'s when given, else every
// workspace's on the device. Rows whose payload is not a JSON object are
// left out.
Stream<QList<ArgentEnFile>> argentEnFile(db::AppDatabase& db, std::optional<QString> tenantId = std::nullopt);
// On the device's local database.
Stream<QList<ArgentEnFile>> argentEnFile(std::optional<QString> tenantId = std::nullopt);

// One outbox row; none when the payload is not a JSON object.
std::optional<ArgentEnFile> lireArgentEnFile(qint64 createdAtMs, const std::optional<QString>& lastError,
                                             const QString& kind, const QString& localId, const QString& payloadJson,
                                             const QString& status, qint64 attempts);

// The cash book line of a queued sale or payment; none for stock moves,
// refused ("failed") requests and amounts not above 0.
std::optional<models::CashEntry> ecriture(const ArgentEnFile& queued);

// The entries plus the lines of queued operations the cloud has not booked
// yet (matched by unique number), earliest first; refused ones are left out.
QList<models::CashEntry> journalAvecLaFile(const QList<models::CashEntry>& entries, const QList<ArgentEnFile>& queued);

// Levels with the stock moves still queued applied (refused ones left out),
// restricted to `branchId` when it is not empty, and to the moves queued by
// `tenantId` when given (a screen of one workspace passes it; without it
// every workspace's rows on the device count).
QMap<QString, double> stockAvecLaFile(const QMap<QString, double>& levels, const QList<ArgentEnFile>& queued,
                                      const QString& branchId);
QMap<QString, double> stockAvecLaFile(const QMap<QString, double>& levels, const QList<ArgentEnFile>& queued,
                                      const QString& branchId, const std::optional<QString>& tenantId);

// Deletes the outbox row: the operation will never be sent. Database
// failures reach the caller.
QCoro::Task<void> retirerDeLaFile(db::AppDatabase& db, QString tenantId, QString localId);
QCoro::Task<void> retirerDeLaFile(QString tenantId, QString localId);

} // namespace zerya::sync
