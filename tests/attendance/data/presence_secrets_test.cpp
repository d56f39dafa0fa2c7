/*
 * Checks that PresenceSecrets stores through the keyring it is given, and falls back to its own
 * memory once that keyring refuses.
 */
#include "attendance/data/presence_secrets.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using test::await;

namespace {

// A keyring that refuses every call, as on a machine without a keyring daemon.
class PresenceRefusingKeyring final : public secrets::SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString) override
    {
        ++calls;
        throw secrets::SecretStoreException(QStringLiteral("Aucun trousseau."));
        // Never reached, but it makes the function a coroutine: the exception is then carried by
        // the task and thrown where it is awaited, not at the call.
        co_return std::nullopt;
    }
    QCoro::Task<void> write(QString, QString) override
    {
        ++calls;
        throw secrets::SecretStoreException(QStringLiteral("Aucun trousseau."));
        co_return;
    }
    QCoro::Task<void> remove(QString) override { co_return; }

    // Counts reads and writes but not removals, so remove() can be called without changing the
    // figure.
    int calls = 0;
};

} // namespace

TEST(PresenceSecretsTest, TheKeyringKeepsTheSecretAndARefusingOneLeavesItInMemoryForTheSession)
{
    auto keyring = std::make_shared<secrets::MemorySecretStore>();
    data::PresenceSecrets stored(keyring);
    await(stored.write("presence_secret_t1", "s3cret"));
    EXPECT_TRUE(keyring->contains("presence_secret_t1"));
    EXPECT_EQ(await(stored.read("presence_secret_t1")), std::optional<QString>("s3cret"));

    auto refusing = std::make_shared<PresenceRefusingKeyring>();
    data::PresenceSecrets session(refusing);
    await(session.write("presence_secret_t1", "s3cret"));
    EXPECT_EQ(await(session.read("presence_secret_t1")), std::optional<QString>("s3cret"));
    // The single call is the failed write; the read that followed was answered from memory.
    EXPECT_EQ(refusing->calls, 1) << "a keyring that refused is not asked again";
    await(session.remove("presence_secret_t1"));
    EXPECT_EQ(await(session.read("presence_secret_t1")), std::nullopt);
}
