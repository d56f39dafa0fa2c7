/*
 * Checks AutomationRepository for tenant t1 against the document store of a CloudFixture, signed
 * in as tenant_admin. The tests work across the boundary: they write through the repository and
 * read raw documents with stored(), or plant raw documents with put() and read them through the
 * repository. Streams go through until(), which subscribes, gathers values and stops at a
 * condition. SetUp installs the cloud app before a test body runs and TearDown resets it.
 */
#include "automations/data/automation_repository.h"

#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::AutomationRepository;
using models::AutomationConfig;
using models::KeywordRule;
using test::await;

namespace {

class AutomationRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(fixture.services(), {});
    }
    void TearDown() override { cloud::resetCloudApp(); }

    QVariantMap stored(const QString& path) const { return await(fixture.documents()->doc(path).get()).data; }
    void put(const QString& path, const QVariantMap& data, bool merge = false) const
    {
        await(fixture.documents()->doc(path).set(data, merge));
    }

    // Gathers what the stream delivers until done accepts the latest value. The result of
    // waitUntil is dropped, so a wait that runs out still returns the values seen so far, perhaps
    // none; callers therefore assert that the list is not empty before using last().
    template<class T>
    QList<T> until(Stream<T> stream, const std::function<bool(const T&)>& done)
    {
        QList<T> seen;
        Subscription sub = stream.listen([&seen](const T& value) { seen << value; });
        test::waitUntil([&] { return !seen.isEmpty() && done(seen.last()); });
        return seen;
    }

    test::CloudFixture fixture;
    // Members are built in declaration order, so fixture has to stay above the repository that
    // takes its documents. Both exist before SetUp signs in.
    AutomationRepository repository{QStringLiteral("t1"), fixture.documents()};
};

TEST_F(AutomationRepositoryTest, SavedConfigurationLoadsBackAndKeepsTheTestNumber)
{
    EXPECT_EQ(await(repository.loadConfig()), AutomationConfig::defaults());

    // The automation settings are a map inside the tenant document, not a document of their own.
    // The test gives config no phone number, so testPhone can only survive the save if the map is
    // merged.
    put(QStringLiteral("tenants/t1"),
        {{"automation", QVariantMap{{"testPhone", "243810000001"},
                                    {"welcome", QVariantMap{{"text", "Ancien"}, {"mediaUrl", "https://h/a.jpg"},
                                                            {"mediaType", "image"}}}}}},
        true);
    AutomationConfig config = AutomationConfig::defaults();
    config.welcomeEnabled = true;
    config.welcome.text = QStringLiteral("Bienvenue {client}");
    config.awayEnabled = true;
    config.away.text = QStringLiteral("Fermé");
    config.awayFallbackAgent = QStringLiteral("Awa");
    config.hoursEnabled = true;
    config.startMinutes = 510;
    config.days = {1, 2, 3, 4, 5};
    await(repository.saveConfig(config));

    const QVariantMap automation = stored(QStringLiteral("tenants/t1")).value("automation").toMap();
    EXPECT_EQ(automation.value("testPhone").toString(), "243810000001");
    const QVariantMap welcome = automation.value("welcome").toMap();
    EXPECT_EQ(welcome.value("text").toString(), "Bienvenue {client}");
    EXPECT_EQ(welcome.value("mediaType").toString(), "none"); // the old media does not survive the merge
    // value() gives an invalid QVariant for a missing key, and that is null too, so this holds
    // whether the url is stored as null or is absent.
    EXPECT_TRUE(welcome.value("mediaUrl").isNull());
    EXPECT_EQ(automation.value("businessHours").toMap().value("days").toList(), (QVariantList{1, 2, 3, 4, 5}));
    EXPECT_EQ(await(repository.loadConfig()), config);

    // A shorter list of days replaces the stored one.
    config.days = {6};
    await(repository.saveConfig(config));
    EXPECT_EQ(await(repository.loadConfig()).days, QList<int>{6});
}

TEST_F(AutomationRepositoryTest, RulesAreWrittenAsTheCloudReadsThem)
{
    KeywordRule rule;
    rule.keywords = {QStringLiteral("Prix"), QStringLiteral("tarif")};
    rule.matchType = KeywordRule::kExact;
    // The padded values show the trimming on write: "  Nos prix  " is stored as "Nos prix" and "
    // Awa " as "Awa", while a stage of three spaces becomes empty, so its key is left out.
    rule.content.text = QStringLiteral("  Nos prix  ");
    rule.fallbackAgent = QStringLiteral(" Awa ");
    rule.applyStage = QStringLiteral("   ");
    await(repository.addRule(rule));

    const auto added = await(fixture.documents()->collection(QStringLiteral("tenants/t1/keywordRules")).get());
    ASSERT_EQ(added.docs.size(), 1);
    const QString id = added.docs.first().id;
    const QString path = QStringLiteral("tenants/t1/keywordRules/") + id;
    QVariantMap doc = stored(path);
    EXPECT_FALSE(doc.contains("applyStage"));
    EXPECT_EQ(doc.value("keywords").toList(), (QVariantList{"Prix", "tarif"}));
    EXPECT_EQ(doc.value("matchType").toString(), "exact");
    EXPECT_EQ(doc.value("fallbackAgent").toString(), "Awa");
    EXPECT_EQ(doc.value("replyText").toString(), "Nos prix");
    EXPECT_EQ(doc.value("text").toString(), "Nos prix");
    EXPECT_EQ(doc.value("enabled"), QVariant(true));

    rule.applyStage = QStringLiteral(" Devis ");
    await(repository.updateRule(id, rule));
    EXPECT_EQ(stored(path).value("applyStage").toString(), "Devis");

    // An emptied stage has to remove the stored key. An update that merged and merely left the key
    // out would keep "Devis".
    rule.applyStage.clear();
    await(repository.updateRule(id, rule));
    EXPECT_FALSE(stored(path).contains("applyStage"));

    await(repository.setRuleEnabled(id, false));
    doc = stored(path);
    EXPECT_EQ(doc.value("enabled"), QVariant(false));
    EXPECT_EQ(doc.value("replyText").toString(), "Nos prix");

    const QList<QList<KeywordRule>> seen = until<QList<KeywordRule>>(
        repository.watchRules(), [](const QList<KeywordRule>& rules) { return rules.size() == 1; });
    ASSERT_FALSE(seen.isEmpty());
    const KeywordRule read = seen.last().first();
    EXPECT_EQ(read.id, id);
    EXPECT_FALSE(read.enabled);
    EXPECT_EQ(read.content.text, "Nos prix");

    await(repository.deleteRule(id));
    EXPECT_FALSE(await(fixture.documents()->doc(path).get()).exists);
}

TEST_F(AutomationRepositoryTest, AnUnreadableRuleDoesNotHideTheOthers)
{
    // Rule a holds a number where text is expected. The stream has to drop it and still deliver b,
    // instead of failing as a whole.
    put(QStringLiteral("tenants/t1/keywordRules/a"), {{"keywords", QVariantList{"prix"}}, {"text", 42}});
    put(QStringLiteral("tenants/t1/keywordRules/b"), {{"keywords", QVariantList{"horaires"}}, {"replyText", "8h"}});
    const QList<QList<KeywordRule>> seen = until<QList<KeywordRule>>(
        repository.watchRules(), [](const QList<KeywordRule>& rules) { return !rules.isEmpty(); });
    ASSERT_FALSE(seen.isEmpty());
    ASSERT_EQ(seen.last().size(), 1);
    EXPECT_EQ(seen.last().first().id, "b");
    EXPECT_EQ(seen.last().first().content.text, "8h");
}

TEST_F(AutomationRepositoryTest, BranchScopedAlertsAreOffUntilSwitchedOn)
{
    // The predicate accepts the first value whatever it is, so the check is on what the stream
    // says when nothing has been stored.
    const auto first = until<bool>(repository.watchCityScopedNotifications(), [](bool) { return true; });
    ASSERT_FALSE(first.isEmpty());
    EXPECT_FALSE(first.last());

    await(repository.setCityScopedNotifications(true));
    // The comparison is with the whole map, so an extra field such as a timestamp would fail it.
    EXPECT_EQ(stored(QStringLiteral("tenants/t1/automations/notifications")), (QVariantMap{{"cityScoped", true}}));
    const auto on = until<bool>(repository.watchCityScopedNotifications(), [](bool v) { return v; });
    ASSERT_FALSE(on.isEmpty());
    EXPECT_TRUE(on.last());

    // Only the boolean true counts.
    put(QStringLiteral("tenants/t1/automations/notifications"), {{"cityScoped", "true"}});
    // The document now holds the string "true". QVariant's toBool() would turn that into true, so
    // a false here shows that the type is checked too.
    const auto text = until<bool>(repository.watchCityScopedNotifications(), [](bool v) { return !v; });
    ASSERT_FALSE(text.isEmpty());
    EXPECT_FALSE(text.last());
}

} // namespace
