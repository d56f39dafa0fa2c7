/*
 * Keeps secrets in a keyring until it throws SecretStoreException, then in a memory store. One
 * flag, shared by the three methods and never reset here, records the switch, so this object then
 * leaves its keyring alone and reads only what was written to memory. The process-wide accessor
 * hands out a replacement store when one is set, else a single shared instance.
 */
#include "attendance/data/presence_secrets.h"

namespace zerya::data {

namespace {

std::shared_ptr<secrets::SecretStore>& presenceKeyringSlot()
{
    static std::shared_ptr<secrets::SecretStore> slot;
    return slot;
}

} // namespace

PresenceSecrets::PresenceSecrets(std::shared_ptr<secrets::SecretStore> keyring) : m_keyring(std::move(keyring)) {}

QCoro::Task<std::optional<QString>> PresenceSecrets::read(QString key)
{
    if (!m_repli) {
        try {
            QCoro::Task<std::optional<QString>> read = m_keyring->read(key);
            co_return co_await std::move(read);
        } catch (const secrets::SecretStoreException&) {
            // The memory call comes after the handler because co_await is not allowed inside a
            // catch block; the refused call itself is thus still answered from memory.
            m_repli = true;
        }
    }
    QCoro::Task<std::optional<QString>> read = m_memoire.read(key);
    co_return co_await std::move(read);
}

QCoro::Task<void> PresenceSecrets::write(QString key, QString secret)
{
    if (!m_repli) {
        try {
            QCoro::Task<void> written = m_keyring->write(key, secret);
            co_await std::move(written);
            co_return;
        } catch (const secrets::SecretStoreException&) {
            m_repli = true;
        }
    }
    QCoro::Task<void> written = m_memoire.write(key, secret);
    co_await std::move(written);
}

QCoro::Task<void> PresenceSecrets::remove(QString key)
{
    // Memory is cleared first, so its copy is gone even when the keyring then refuses; that
    // refusal does not reach the caller.
    QCoro::Task<void> gone = m_memoire.remove(key);
    co_await std::move(gone);
    if (m_repli)
        co_return;
    try {
        QCoro::Task<void> removed = m_keyring->remove(key);
        co_await std::move(removed);
    } catch (const secrets::SecretStoreException&) {
        m_repli = true;
    }
}

std::shared_ptr<secrets::SecretStore> presenceSecretsDuProcessus()
{
    if (presenceKeyringSlot())
        return presenceKeyringSlot();
    // One instance for the process: a second one would have its own flag and its own memory.
    static const std::shared_ptr<secrets::SecretStore> systeme =
        std::make_shared<PresenceSecrets>(std::make_shared<secrets::KeychainSecretStore>());
    return systeme;
}

void setPresenceKeyring(std::shared_ptr<secrets::SecretStore> keyring)
{
    presenceKeyringSlot() = std::move(keyring);
}

} // namespace zerya::data
