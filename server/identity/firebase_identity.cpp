#include "server/identity/firebase_identity.h"

#include "base/clock.h"
#include "base/log.h"
#include "server/identity/accounts.h"

namespace zerya::server {

FirebaseIdentity::FirebaseIdentity(Settings settings, std::shared_ptr<Accounts> accounts,
                                   std::unique_ptr<IdTokenKeySource> keys)
    : m_settings(std::move(settings)), m_accounts(std::move(accounts)), m_keys(std::move(keys))
{
    if (!m_keys && !m_settings.emulator)
        m_keys = std::make_unique<IdTokenKeySource>(m_settings.keysUrl);
}

FirebaseIdentity::~FirebaseIdentity() = default;

std::optional<QVariantMap> FirebaseIdentity::verify(const QString& token)
{
    // One verifier per call: calls are verified on several threads at once.
    IdTokenVerifier verifier({m_settings.projectId, m_settings.emulator, 0});
    const QDateTime now = zerya::now().toUTC();
    if (m_keys)
        verifier.setKeys(m_keys->keys(now));
    QString why;
    std::optional<QVariantMap> claims = verifier.verify(token, now, &why);
    if (!claims)
        zlog("[SERVEUR]", QStringLiteral("jeton refusé : %1").arg(why));
    return claims;
}

std::optional<QVariantMap> FirebaseIdentity::currentClaims(Store&, const QString& uid)
{
    // Out of reach is not "no such account": the call is refused for now, the
    // account keeps its rights.
    return m_accounts->currentClaims(uid);
}

} // namespace zerya::server
