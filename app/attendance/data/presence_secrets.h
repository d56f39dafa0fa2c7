#pragma once

// Where the clock-in station keeps its secret: the system keyring, or this
// process's memory for the session where the keyring refuses (no keyring
// daemon). Never a file, never the preferences, never a log line.

#include "platform/secrets/secret_store.h"

#include <memory>

namespace zerya::data {

// The keyring, falling back to memory for the session when it refuses.
class PresenceSecrets final : public secrets::SecretStore {
public:
    explicit PresenceSecrets(std::shared_ptr<secrets::SecretStore> keyring);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString secret) override;
    QCoro::Task<void> remove(QString key) override;

private:
    std::shared_ptr<secrets::SecretStore> m_keyring;
    secrets::MemorySecretStore m_memoire;
    bool m_repli = false; // the keyring refused once: memory for the session
};

// The station's secrets of this process: the system keyring with its
// fallback, or what setPresenceKeyring set.
std::shared_ptr<secrets::SecretStore> presenceSecretsDuProcessus();
// Null: back to the system keyring.
void setPresenceKeyring(std::shared_ptr<secrets::SecretStore> keyring);

} // namespace zerya::data
