#include "attendance/data/presence_secrets.h"

namespace zerya::data {

namespace {

std::shared_ptr<cloud::remote::SecretStore>& presenceKeyringSlot()
{
    static std::shared_ptr<cloud::remote::SecretStore> slot;
    return slot;
}

} // namespace

QCoro::Task<std::optional<QString>> PresenceMemorySecrets::read(QString key)
{
    const auto it = m_secrets.constFind(key);
    if (it == m_secrets.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<void> PresenceMemorySecrets::write(QString key, QString secret)
{
    m_secrets.insert(key, secret);
    co_return;
}

QCoro::Task<void> PresenceMemorySecrets::remove(QString key)
{
    m_secrets.remove(key);
    co_return;
}

std::shared_ptr<cloud::remote::SecretStore> presenceSecretsDuProcessus()
{
    if (presenceKeyringSlot())
        return presenceKeyringSlot();
    static const std::shared_ptr<cloud::remote::SecretStore> memoire = std::make_shared<PresenceMemorySecrets>();
    return memoire;
}

void setPresenceKeyring(std::shared_ptr<cloud::remote::SecretStore> keyring)
{
    presenceKeyringSlot() = std::move(keyring);
}

} // namespace zerya::data
