#pragma once

// Secrets of the device (the signed-in user's refresh token, the clock-in
// station's secret) kept outside any file of ours: in the system keyring,
// or in memory where there is none (tests, machines without a keyring
// daemon).

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

namespace zerya::secrets {

// A keyring that refused a call; the French message never holds the secret.
class SecretStoreException : public std::runtime_error {
public:
    explicit SecretStoreException(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

class SecretStore {
public:
    virtual ~SecretStore() = default;

    // nullopt when nothing is kept under the key. Throws SecretStoreException.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString secret) = 0;
    // Removing a missing key is no error.
    virtual QCoro::Task<void> remove(QString key) = 0;
};

// The system keyring through QtKeychain, under the service "Zerya Business".
// Never falls back to a plain file.
class KeychainSecretStore final : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString secret) override;
    QCoro::Task<void> remove(QString key) override;
};

// For tests: one per simulated device, shared by its successive clients.
class MemorySecretStore final : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString secret) override;
    QCoro::Task<void> remove(QString key) override;

    bool contains(const QString& key) const { return m_secrets.contains(key); }
    qsizetype size() const { return m_secrets.size(); }

private:
    QHash<QString, QString> m_secrets;
};

} // namespace zerya::secrets
