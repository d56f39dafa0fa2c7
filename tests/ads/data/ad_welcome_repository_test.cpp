/*
 * Checks how automatic welcome rules for ads are saved, updated, switched, removed and watched,
 * and who may write them. Each test builds a repository for a given role and WhatsApp setting,
 * acts through it, then reads the raw documents to see what reached the store. The cloud session
 * stays the administrator's throughout; only the user and tenant given to the repository change.
 */
#include "ads/data/ad_welcome_repository.h"

#include "base/errors.h"
#include "common/models/app_user.h"
#include "common/models/tenant.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/stream_support.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::AdWelcomeRepository;
using models::AdWelcome;

namespace {

// SetUp fills admin, and repo() reads its uid and email, so a repository can only be built once
// SetUp has run.
class AdWelcomeRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override { admin = cloud.signInAs(QStringLiteral("tenant_admin")); }

    AdWelcomeRepository repo(const QString& role, bool whatsapp = true) const
    {
        const models::AppUser user(admin.uid, QStringLiteral("Zoé"), admin.email, QStringLiteral("t1"), role);
        models::Tenant tenant;
        tenant.id = QStringLiteral("t1");
        tenant.modules.whatsapp = whatsapp;
        return AdWelcomeRepository(QStringLiteral("t1"), &user, &tenant, cloud.documents());
    }
    QVariantMap stored(const QString& id)
    {
        return test::await(cloud.documents()->doc("tenants/t1/adWelcomes/" + id).get(cloud::Source::Server)).data;
    }
    QList<cloud::DocumentSnapshot> all()
    {
        // Reads the whole collection, so a document added or removed by mistake shows up in the
        // count.
        return test::await(cloud.documents()->collection("tenants/t1/adWelcomes").get(cloud::Source::Server)).docs;
    }

    test::CloudFixture cloud;
    test::TestUser admin;
};

// Carries a complete image, so that a later update has media fields to clear.
AdWelcome adWelcomeRepoRule(const QString& text)
{
    AdWelcome rule;
    rule.content.text = text;
    rule.content.mediaType = models::AutoMediaType::Image;
    rule.content.mediaUrl = QStringLiteral("https://store/a.jpg");
    rule.content.mimeType = QStringLiteral("image/jpeg");
    rule.content.mediaSize = 10;
    return rule;
}

} // namespace

TEST_F(AdWelcomeRepositoryTest, AddStampsTheCreationAndUpdateMergesTheWholePayload)
{
    const AdWelcomeRepository rules = repo(QStringLiteral("tenant_admin"));
    AdWelcome rule = adWelcomeRepoRule(QStringLiteral("Bonjour"));
    rule.scope = AdWelcome::kCampaign;
    // Padded on purpose: the stored keyword must come back trimmed.
    rule.matchKeyword = QStringLiteral(" boutique ");
    const QString id = test::await(rules.save(rule));
    ASSERT_FALSE(id.isEmpty());
    QVariantMap doc = stored(id);
    EXPECT_TRUE(doc.value("createdAt").isValid());
    EXPECT_EQ(doc.value("matchKeyword"), QVariant("boutique"));
    EXPECT_EQ(doc.value("mediaUrl"), QVariant("https://store/a.jpg"));
    // Kept to prove that the update leaves the first stamp alone.
    const QVariant createdAt = doc.value("createdAt");

    // A field the rule does not know, merged in beside its own.
    test::await(cloud.documents()->doc("tenants/t1/adWelcomes/" + id).set({{"autre", 1}}, true));
    rule.id = id;
    rule.scope = AdWelcome::kGlobal;
    rule.agentUid = QStringLiteral("u1");
    // The update merges, so a media key that was merely left out would keep its old value. That is
    // why the address has to be written as null.
    rule.content = rule.content.withoutMedia();
    test::await(rules.update(id, rule));
    doc = stored(id);
    EXPECT_EQ(doc.value("createdAt"), createdAt) << "the creation stays";
    EXPECT_EQ(doc.value("autre"), QVariant(qint64(1))) << "keys outside the payload stay";
    EXPECT_EQ(doc.value("mediaType"), QVariant("none"));
    EXPECT_TRUE(doc.contains("mediaUrl"));
    EXPECT_TRUE(doc.value("mediaUrl").isNull()) << "a removed media is written as null";
    EXPECT_EQ(doc.value("matchKeyword"), QVariant("boutique")) << "a global rule keeps its match";
    EXPECT_EQ(doc.value("agentUid"), QVariant(QString())) << "and drops its agent";

    // The switch is compared through the parsed rule before and after: only enabled may differ.
    const AdWelcome before = AdWelcome::fromMap(id, stored(id));
    test::await(rules.setEnabled(id, false));
    const AdWelcome after = AdWelcome::fromMap(id, stored(id));
    EXPECT_FALSE(after.enabled);
    EXPECT_EQ(after.content, before.content);
    EXPECT_EQ(after.scope, before.scope);
    EXPECT_EQ(after.hoursEnabled, before.hoursEnabled);

    test::await(rules.remove(id));
    EXPECT_TRUE(all().isEmpty());
}

TEST_F(AdWelcomeRepositoryTest, WatchListsTheRulesByPriorityAndAWindowAcrossMidnightStaysAsWritten)
{
    const AdWelcomeRepository rules = repo(QStringLiteral("tenant_admin"));
    AdWelcome late = adWelcomeRepoRule(QStringLiteral("Bonsoir"));
    late.priority = 5;
    late.hoursEnabled = true;
    // 1290 is 21 × 60 + 30 and 435 is 7 × 60 + 15. The start is later than the end, and the pair
    // must be neither swapped nor rejected.
    late.startMinutes = 1290;
    late.endMinutes = 435;
    AdWelcome first = adWelcomeRepoRule(QStringLiteral("Bonjour"));
    first.priority = 1;
    // Saved first but with the higher priority number, so it must be listed second: lower numbers
    // lead.
    test::await(rules.save(late));
    test::await(rules.save(first));
    const QList<AdWelcome> listed = test::firstValue(rules.watch());
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].content.text, QStringLiteral("Bonjour"));
    EXPECT_EQ(listed[1].startMinutes, 1290);
    EXPECT_EQ(listed[1].endMinutes, 435);
    EXPECT_EQ(listed[1].hoursLabel(), QStringLiteral("21:30 → 07:15"));
}

TEST_F(AdWelcomeRepositoryTest, WritesAreRefusedBeforeReachingTheStoreWithoutTheRight)
{
    const QString id = test::await(repo(QStringLiteral("tenant_admin")).save(adWelcomeRepoRule("Bonjour")));
    // One case fails on the role, the other on the module. The session is the same one that just
    // saved a rule, so the refusal comes from the repository's own check.
    const struct {
        const char* who;
        AdWelcomeRepository rules;
    } refused[] = {{"an agent", repo(QStringLiteral("agent"))},
                   {"an administrator without WhatsApp", repo(QStringLiteral("tenant_admin"), false)}};
    for (const auto& [who, rules] : refused) {
        SCOPED_TRACE(who);
        EXPECT_FALSE(rules.mayWrite());
        AdWelcome changed = adWelcomeRepoRule("Changé");
        changed.id = id;
        try {
            test::await(rules.save(adWelcomeRepoRule("Autre")));
            // A save that goes through is recorded without stopping, so the remaining writes are
            // still tried.
            ADD_FAILURE() << "added";
        } catch (const UserFacingError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Accès refusé : réservé à l'administrateur."));
        }
        EXPECT_THROW(test::await(rules.update(id, changed)), UserFacingError);
        EXPECT_THROW(test::await(rules.setEnabled(id, false)), UserFacingError);
        EXPECT_THROW(test::await(rules.remove(id)), UserFacingError);
    }
    // None of the refused calls left a trace: still one document, with its text and switch as
    // first saved.
    ASSERT_EQ(all().size(), 1);
    EXPECT_EQ(stored(id).value("text"), QVariant("Bonjour"));
    EXPECT_EQ(stored(id).value("enabled"), QVariant(true));
    EXPECT_EQ(test::firstValue(repo(QStringLiteral("agent")).watch()).size(), 1) << "reading stays open";
}
