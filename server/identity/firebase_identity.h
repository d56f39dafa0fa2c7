#pragma once

// Who calls a server of a Firebase project: the ID token verified against
// the project's published keys (or, pointed at the Auth emulator, its
// claims only), then the account read from the project's Auth service at
// each call.

#include "server/functions_host.h"
#include "server/identity/id_tokens.h"

#include <QString>

#include <memory>

namespace zerya::server {

class Accounts;

class FirebaseIdentity final : public CallerIdentity {
public:
    struct Settings {
        QString projectId;
        bool emulator = false;
        QString keysUrl; // the published keys (unused against the emulator)
    };

    FirebaseIdentity(Settings settings, std::shared_ptr<Accounts> accounts,
                     std::unique_ptr<IdTokenKeySource> keys = {});
    ~FirebaseIdentity() override;

    std::optional<QVariantMap> verify(const QString& token) override;
    std::optional<QVariantMap> currentClaims(Store& store, const QString& uid) override;

private:
    Settings m_settings;
    std::shared_ptr<Accounts> m_accounts;
    std::unique_ptr<IdTokenKeySource> m_keys;
};

} // namespace zerya::server
