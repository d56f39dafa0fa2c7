#pragma once

// Where the clock-in station keeps its secret: the system keyring when the
// layer that owns one hands it over, else this process's memory for the
// session. Never a file, never the preferences.

#include "platform/cloud/remote/secret_store.h"

#include <QHash>
#include <QString>

#include <memory>

namespace zerya::data {

// Secrets held in memory: the session's fallback and the tests' device.
class PresenceMemorySecrets final : public cloud::remote::SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString secret) override;
    QCoro::Task<void> remove(QString key) override;

private:
    QHash<QString, QString> m_secrets;
};

// The keyring set with setPresenceKeyring, else one memory store for the
// process.
std::shared_ptr<cloud::remote::SecretStore> presenceSecretsDuProcessus();
// Null: back to memory.
void setPresenceKeyring(std::shared_ptr<cloud::remote::SecretStore> keyring);

} // namespace zerya::data
