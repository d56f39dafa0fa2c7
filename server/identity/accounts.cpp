/*
 * Forwards the account calls to one LocalAuthAdmin built over the shared backend, and keeps no
 * account data of its own. Their checks and failures are therefore those of the admin object.
 * currentClaims alone goes round it, running a static read on the backend's worker.
 */
#include "server/identity/accounts.h"

#include "platform/cloud/local/local_auth.h"
#include "platform/cloud/local/local_backend.h"

namespace zerya::server {

// m_admin is built from m_backend, not from the parameter, which has been moved from by then; this
// relies on m_backend being declared first. An iteration count of 0 or less selects the default.
LocalAccounts::LocalAccounts(std::shared_ptr<cloud::local::LocalBackend> backend, int pbkdf2Iterations)
    : m_backend(std::move(backend)),
      m_admin(std::make_unique<cloud::local::LocalAuthAdmin>(
          m_backend, pbkdf2Iterations > 0 ? pbkdf2Iterations : cloud::local::kDefaultPbkdf2Iterations))
{
}

// Defined here because unique_ptr needs the complete LocalAuthAdmin to delete it, and the header
// only forward-declares it.
LocalAccounts::~LocalAccounts() = default;

QString LocalAccounts::createAccount(const QString& email, const QString& password, const QString& displayName)
{
    return m_admin->createAccount(email, password, displayName);
}

void LocalAccounts::setCustomClaims(const QString& uid, const QVariantMap& claims)
{
    m_admin->setCustomClaims(uid, claims);
}

void LocalAccounts::setDisabled(const QString& uid, bool disabled)
{
    m_admin->setDisabled(uid, disabled);
}

void LocalAccounts::setPassword(const QString& uid, const QString& password)
{
    m_admin->setPassword(uid, password);
}

void LocalAccounts::deleteAccount(const QString& uid)
{
    m_admin->deleteAccount(uid);
}

std::optional<cloud::AuthUser> LocalAccounts::account(const QString& uid) const
{
    return m_admin->account(uid);
}

std::optional<cloud::AuthUser> LocalAccounts::accountByEmail(const QString& email) const
{
    return m_admin->accountByEmail(email);
}

QVariantMap LocalAccounts::customClaims(const QString& uid) const
{
    return m_admin->customClaims(uid);
}

bool LocalAccounts::isDisabled(const QString& uid) const
{
    return m_admin->isDisabled(uid);
}

std::optional<QVariantMap> LocalAccounts::currentClaims(const QString& uid) const
{
    // At once when already on the worker, as the access rules and the
    // functions host ask.
    return m_backend->runSync(
        [&uid](cloud::local::LocalBackend& b) { return cloud::local::LocalAuthAdmin::claimsOnWorker(b, uid); });
}

} // namespace zerya::server
