#pragma once

// Writes the WhatsApp message a push data message carries into the local
// store, so the inbox shows it even when it arrived while the application
// was not in the foreground. The live sync later replaces what it wrote.

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::db {
class AppDatabase;
}

namespace zerya::sync {

// Only maps of type "message" with a workspace, a conversation and a
// message id; a message already stored is left alone. Never fails: a
// failure is logged and what was written before it stays.
QCoro::Task<void> ingestPushMessage(std::shared_ptr<db::AppDatabase> db, QVariantMap data);

// The conversation preview of a pushed message: its text, else its caption,
// else a label of its type.
QString apercuPush(const QString& text, const QString& caption, const QString& msgType);

// Installs ingestPushMessage as the background push handler's ingestion
// (services::setPushIngestion): each message opens its own connection to
// the database file (`databasePath`, empty: AppDatabase::defaultPath() at
// the time of the message), writes, and closes it.
void installPushIngestion(QString databasePath = {});

} // namespace zerya::sync
