/*
 * Checks MissedCallRepository, which keeps a tenant's missed-call settings in one document and the
 * agents' own messages in the agents collection beneath it. The tests write through the repository
 * and compare raw server data, or watch the streams for the effect of raw and repository writes.
 * Deleting everything therefore has two parts, the collection and the document, and the last test
 * also breaks it off with a refused request. The fixture signs in as tenant_admin before a test
 * body runs.
 */
#include "automations/data/missed_call_repository.h"

#include "platform/cloud/cloud_error.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/stream_support.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::MissedCallRepository;
using models::AgentBranch;
using models::AutoMessageContent;
using models::MissedCallAgent;
using models::MissedCallSettings;

namespace {

class MissedCallRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override { cloud.signInAs(QStringLiteral("tenant_admin")); }

    cloud::DocumentReference settingsDoc() const { return cloud.documents()->doc("tenants/t1/automations/missedCall"); }
    cloud::DocumentReference agentDoc(const QString& uid) const
    {
        return cloud.documents()->doc("tenants/t1/automations/missedCall/agents/" + uid);
    }
    QVariantMap data(const cloud::DocumentReference& ref)
    {
        return test::await(ref.get(cloud::Source::Server)).data;
    }
    int agentCount()
    {
        return int(test::await(cloud.documents()->collection("tenants/t1/automations/missedCall/agents").count()));
    }

    test::CloudFixture cloud;
    MissedCallRepository repo{QStringLiteral("t1"), cloud.documents()};
};

TEST_F(MissedCallRepositoryTest, SettingsWritesAndTheirDefaults)
{
    EXPECT_EQ(test::firstValue(repo.watch()), MissedCallSettings{});

    // A first message with an image, then one without: the merge drops the image.
    const auto image = AutoMessageContent::empty().copyWith(
        {.text = QStringLiteral("Image"), .mediaType = models::AutoMediaType::Image, .mediaUrl = QStringLiteral("https://h/i.jpg")});
    test::await(repo.save(image, true));
    const auto plain = AutoMessageContent::empty().copyWith({.text = QStringLiteral("Nous vous rappelons vite.")});
    test::await(repo.save(plain, true));
    // These two calls each change one setting: the plain message saved above must still be there
    // when the settings are compared at the end.
    test::await(repo.setMode(QStringLiteral("agent")));
    test::await(repo.setEnabled(false));

    const QVariantMap doc = data(settingsDoc());
    EXPECT_EQ(doc.value("updatedAt").typeId(), QMetaType::QDateTime);
    EXPECT_EQ(doc.value("mediaType"), "none");
    // contains() is needed beside isNull(), because value() also gives a null QVariant for a key
    // that is absent.
    EXPECT_TRUE(doc.contains("mediaUrl") && doc.value("mediaUrl").isNull()) << "the image is replaced";
    EXPECT_EQ(doc.value("enabled"), false);
    EXPECT_EQ(doc.value("mode"), "agent");
    EXPECT_EQ(test::firstValue(repo.watch()), (MissedCallSettings{plain, false, QStringLiteral("agent")}));
}

TEST_F(MissedCallRepositoryTest, AgentMessagesAreSwitchedOnBySavingAndReadByIdentifier)
{
    QMap<QString, MissedCallAgent> agents;
    // Each event replaces the whole map, so a deleted agent disappears from it.
    Subscription sub = repo.watchAgents().listen([&](const QMap<QString, MissedCallAgent>& m) { agents = m; });

    test::await(agentDoc("u2").set({{"text", "Agent deux"}}));
    ASSERT_TRUE(test::waitUntil([&] { return agents.contains("u2"); }));
    EXPECT_TRUE(agents["u2"].enabled) << "no flag: on";

    const AgentBranch branch{QStringLiteral(" RDC "), QStringLiteral("Goma"), QStringLiteral("Nord-Kivu"), QStringLiteral("4")};
    const auto content = AutoMessageContent::empty().copyWith({.text = QStringLiteral("Appelez le 0990")});
    // The agent is switched off before the save, otherwise enabled being true afterwards would
    // prove nothing.
    test::await(repo.setAgentEnabled(QStringLiteral("u1"), false));
    test::await(repo.saveAgent(QStringLiteral("u1"), content, branch));
    // Waiting for the identifier alone would not do: the earlier switch-off may already have
    // delivered u1 without its content.
    ASSERT_TRUE(test::waitUntil([&] { return agents.contains("u1") && agents["u1"].content == content; }));
    EXPECT_TRUE(agents["u1"].enabled) << "saving switches the agent's message on again";
    // The branch was given as " RDC " and comes back trimmed.
    EXPECT_EQ(agents["u1"].branch.pays, "RDC");
    EXPECT_EQ(agents["u1"].branch.idSuc, "4");
    EXPECT_EQ(data(agentDoc("u1")).value("updatedAt").typeId(), QMetaType::QDateTime);

    test::await(repo.setAgentEnabled(QStringLiteral("u1"), false));
    ASSERT_TRUE(test::waitUntil([&] { return !agents["u1"].enabled; }));
    EXPECT_EQ(agents["u1"].content, content);

    test::await(repo.deleteAgent(QStringLiteral("u2")));
    ASSERT_TRUE(test::waitUntil([&] { return !agents.contains("u2"); }));

    // A user id that would name another document is refused.
    EXPECT_THROW(test::await(repo.saveAgent(QStringLiteral("u1/x/y"), content, branch)), cloud::CloudException);
    // An empty identifier names no agent, and must be an exception rather than a delete that
    // quietly succeeds.
    EXPECT_THROW(test::await(repo.deleteAgent(QString())), cloud::CloudException);
}

TEST_F(MissedCallRepositoryTest, AWrongTypeIsAnErrorEvent)
{
    // A number stands where the mode is read as text. The event has to reach the error callback;
    // the value callback ignores whatever it gets.
    test::await(settingsDoc().set({{"mode", 3}}));
    bool failed = false;
    Subscription sub = repo.watch().listen([](const MissedCallSettings&) {}, [&](std::exception_ptr) { failed = true; });
    EXPECT_TRUE(test::waitUntil([&] { return failed; }));
}

TEST_F(MissedCallRepositoryTest, DeleteAllRemovesTheAgentsThenTheSettings)
{
    test::await(repo.save(AutoMessageContent::empty().copyWith({.text = QStringLiteral("Bonjour")}), true));
    for (const char* uid : {"a", "b", "c"})
        test::await(repo.saveAgent(QString::fromLatin1(uid), AutoMessageContent::empty(), AgentBranch{}));
    ASSERT_EQ(agentCount(), 3);

    // A refusal stops the sequence and reaches the caller.
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/automations/missedCall"));
    EXPECT_THROW(test::await(repo.deleteAll()), cloud::CloudException);
    // The refusal must be lifted, or the second deleteAll() would meet it too. That call then has
    // to finish from whatever state the first one left.
    cloud.faults()->clear();

    test::await(repo.deleteAll());
    EXPECT_EQ(agentCount(), 0);
    EXPECT_FALSE(test::await(settingsDoc().get(cloud::Source::Server)).exists);
    test::await(repo.deleteAll()); // nothing left: succeeds
}

} // namespace
