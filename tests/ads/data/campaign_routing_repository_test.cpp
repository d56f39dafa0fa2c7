/*
 * Checks how campaign routing rules are written, listed and protected. The fixture builds
 * repositories for any pairing of user and tenant, while put() and stored() go straight to the
 * collection, around the repository. That allows documents the repository would not write itself,
 * and shows exactly what it did write.
 */
#include "ads/data/campaign_routing_repository.h"

#include "base/errors.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/stream_support.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::CampaignRoutingRepository;
using data::CampaignRuleFields;
using models::CampaignRule;

namespace {

models::Tenant routingRepoTenant(const QString& id, bool whatsapp)
{
    models::Tenant t;
    t.id = id;
    t.modules.whatsapp = whatsapp;
    return t;
}

class CampaignRoutingRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override { admin = cloud.signInAs(QStringLiteral("tenant_admin")); }

    models::AppUser user(const QString& role) const
    {
        return models::AppUser(admin.uid, QStringLiteral("Zoé"), admin.email, QStringLiteral("t1"), role);
    }
    // Both may be absent, which the refusal cases use; the collection is still that of t1,
    // whatever tenant is passed.
    CampaignRoutingRepository repo(std::optional<models::AppUser> who, std::optional<models::Tenant> tenant) const
    {
        return CampaignRoutingRepository(QStringLiteral("t1"), std::move(who), std::move(tenant), cloud.documents());
    }
    CampaignRoutingRepository adminRepo() const
    {
        return repo(user(QStringLiteral("tenant_admin")), routingRepoTenant(QStringLiteral("t1"), true));
    }
    // Replaces the whole document and checks nothing, so a rule can lack a priority or hold a
    // field of the wrong type.
    void put(const QString& id, const QVariantMap& data)
    {
        test::await(cloud.documents()->doc("tenants/t1/campaignRules/" + id).set(data));
    }
    QList<cloud::DocumentSnapshot> stored()
    {
        return test::await(cloud.documents()->collection("tenants/t1/campaignRules").get(cloud::Source::Server)).docs;
    }

    test::CloudFixture cloud;
    test::TestUser admin;
};

} // namespace

TEST_F(CampaignRoutingRepositoryTest, WritesAlwaysHoldTheSevenKeys)
{
    const CampaignRoutingRepository rules = adminRepo();
    // The fields carry no priority; the first rule in an empty collection gets 0. Source, keyword,
    // agent id and stage lose their outer spaces, but " Awa " keeps them.
    test::await(rules.add(CampaignRuleFields{" 1203 ", " promo ", "u-awa", " Awa ", " Devis ", false}));
    QList<cloud::DocumentSnapshot> docs = stored();
    ASSERT_EQ(docs.size(), 1);
    const QString id = docs[0].id;
    const QVariantMap added{{"sourceId", "1203"}, {"keyword", "promo"}, {"agentUid", "u-awa"}, {"agentName", " Awa "},
                            {"stage", "Devis"},   {"priority", qint64(0)}, {"enabled", false}};
    EXPECT_EQ(docs[0].data, added) << "the identifying texts trimmed, the name as given";

    test::await(cloud.documents()->doc("tenants/t1/campaignRules/" + id).set({{"autre", 1}}, true));
    // Empty texts are written as empty and not skipped: in a merge, a skipped key would keep its
    // former value. Priority is passed apart from the fields.
    test::await(rules.update(id, CampaignRuleFields{"", "", "", "", "Gagné", true}, 4));
    docs = stored();
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs[0].data,
              (QVariantMap{{"sourceId", ""}, {"keyword", ""}, {"agentUid", ""}, {"agentName", ""}, {"stage", "Gagné"},
                           {"priority", qint64(4)}, {"enabled", true}, {"autre", qint64(1)}}))
        << "an update merges";

    test::await(rules.setEnabled(id, false));
    EXPECT_EQ(stored()[0].data.value("enabled"), QVariant(false));
    EXPECT_EQ(stored()[0].data.value("stage"), QVariant("Gagné")) << "the switch writes nothing else";
    test::await(rules.remove(id));
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(CampaignRoutingRepositoryTest, WatchOrdersByPriorityAndLeavesOutWhatItCannotOrderOrRead)
{
    // At equal priority a must come before b although b is written first. A negative priority is
    // valid and leads.
    put("b", {{"priority", 0}, {"keyword", "b"}});
    put("a", {{"priority", 0}, {"keyword", "a"}});
    put("first", {{"priority", -1}});
    put("late", {{"priority", 5}, {"enabled", false}});
    // Without a priority the document has no place in the order, so it is not listed.
    put("unordered", {{"keyword", "sans priorité"}});
    // The stage is a number, so this rule cannot be read. It is dropped alone and the others are
    // still delivered.
    put("broken", {{"priority", 2}, {"stage", 12}});
    const QList<CampaignRule> rules = test::firstValue(adminRepo().watch());
    QStringList ids;
    for (const CampaignRule& r : rules)
        ids << r.id;
    EXPECT_EQ(ids, (QStringList{"first", "a", "b", "late"}));
    ASSERT_EQ(rules.size(), 4);
    // A disabled rule remains in the list; being switched off does not hide it.
    EXPECT_FALSE(rules[3].enabled);
}

TEST_F(CampaignRoutingRepositoryTest, EveryWriteIsRefusedWithoutTheRight)
{
    put("r", {{"priority", 0}, {"keyword", "promo"}, {"enabled", true}});
    // Each case breaks one condition: the role, the module, a known tenant, a tenant matching the
    // repository's own, and a known user. A missing record is refused like a failing one.
    const struct {
        const char* why;
        std::optional<models::AppUser> who;
        std::optional<models::Tenant> tenant;
    } cases[] = {
        {"an agent", user(QStringLiteral("agent")), routingRepoTenant(QStringLiteral("t1"), true)},
        {"WhatsApp off", user(QStringLiteral("tenant_admin")), routingRepoTenant(QStringLiteral("t1"), false)},
        {"no workspace record", user(QStringLiteral("tenant_admin")), std::nullopt},
        {"another workspace's record", user(QStringLiteral("tenant_admin")), routingRepoTenant(QStringLiteral("t2"), true)},
        {"nobody", std::nullopt, routingRepoTenant(QStringLiteral("t1"), true)},
    };
    const QVariantMap before = stored()[0].data;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const CampaignRoutingRepository rules = repo(c.who, c.tenant);
        // Takes any task type, since the writes need not return the same thing. A write that goes
        // through gives an empty string, which never equals the refusal text.
        const auto refusal = [](auto task) {
            try {
                test::await(std::move(task));
            } catch (const UserFacingError& e) {
                return e.message();
            }
            return QString();
        };
        const QString denied = QStringLiteral("Accès refusé : réservé à l'administrateur.");
        EXPECT_EQ(refusal(rules.add(CampaignRuleFields{"", "x", "u", "U", "", true})), denied);
        // Aims at the existing rule, so a write that slipped through would change its keyword and
        // show in the final comparison.
        EXPECT_EQ(refusal(rules.update("r", CampaignRuleFields{"", "y", "u", "U", "", true}, 0)), denied);
        EXPECT_EQ(refusal(rules.setEnabled("r", false)), denied);
        EXPECT_EQ(refusal(rules.remove("r")), denied);
    }
    // The count catches an added or removed rule, the data a changed one.
    const QList<cloud::DocumentSnapshot> after = stored();
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].data, before);
}
