#pragma once

// The accounts that signed in on this device: the login screen's suggestions.

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::db {
class AppDatabase;
}

namespace zerya::data {

struct LocalAccount {
    QString email;
    QString displayName;
    QString tenantId;
    qint64 lastLoginAt = 0;

    bool operator==(const LocalAccount&) const = default;
};

class LocalAccountRepository {
public:
    explicit LocalAccountRepository(std::shared_ptr<db::AppDatabase> database);

    // The most recent sign-ins, most recent first.
    QCoro::Task<QList<LocalAccount>> recent() const;
    // One account per e-mail (trimmed, lower-cased); a blank e-mail writes nothing.
    QCoro::Task<void> remember(QString displayName, QString email, QString tenantId) const;

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

} // namespace zerya::data
