/*
 * Checks the settings of a handoff digest: how a stored map is read into them, how typed values
 * are cleaned when written, how the time is shown and who may edit. The rules differ by direction,
 * since reading limits numbers to valid ranges and supplies defaults, while writing trims texts
 * and reduces phone numbers to digits. The last test joins both through a repository on a fixture
 * cloud: it stores a configuration, replaces the digest's keys, then reads the configuration back.
 */
#include "agent/models/handoff_digest.h"

#include "agent/data/ai_agent_repository.h"
#include "common/models/app_user.h"
#include "tests/fixtures/cloud_fixture.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::HandoffDigest;
using test::await;

TEST(HandoffDigest, ReadingHoldsEachValueInItsRange)
{
    // A number out of range goes to the nearest bound, so hour 27 becomes 23 and minute 75 becomes
    // 59, and fractions are cut. An hour of the wrong kind is not parsed but gives the default:
    // "20" as text yields 18. Only a real boolean true switches the digest on.
    const struct {
        const char* what;
        QVariantMap stored;
        bool enabled;
        int hour;
        int minute;
        QString lang;
    } cases[] = {
        {"nothing stored", {}, false, 18, 0, "fr"},
        {"hour above the day", {{"hour", 27}}, false, 23, 0, "fr"},
        {"negative minute", {{"minute", -5}}, false, 18, 0, "fr"},
        {"minute above the hour", {{"minute", 75}}, false, 18, 59, "fr"},
        {"fractional hour", {{"hour", 7.9}, {"minute", 30.6}}, false, 7, 30, "fr"},
        {"hour as text", {{"hour", "20"}}, false, 18, 0, "fr"},
        {"switched on", {{"enabled", true}, {"lang", "en"}}, true, 18, 0, "en"},
        {"switch as text", {{"enabled", "true"}}, false, 18, 0, "fr"},
        {"switch as number", {{"enabled", 1}}, false, 18, 0, "fr"},
    };
    for (const auto& c : cases) {
        const HandoffDigest d = HandoffDigest::fromMap(c.stored);
        EXPECT_EQ(d.enabled, c.enabled) << c.what;
        EXPECT_EQ(d.hour, c.hour) << c.what;
        EXPECT_EQ(d.minute, c.minute) << c.what;
        EXPECT_EQ(d.lang, c.lang) << c.what;
    }
}

TEST(HandoffDigest, ReadingKeepsNumbersAsText)
{
    // The second branch holds its number as an integer; it must come out as text like the first.
    const HandoffDigest d = HandoffDigest::fromMap(
        {{"numbers", QVariantMap{{"c1", "243811"}, {"c2", 243822}}}, {"defaultNumber", "243900"},
         {"template", "zerya_resume"}, {"lastResult", "3 villes envoyées"}});
    EXPECT_EQ(d.numbers.value("c1"), "243811");
    EXPECT_EQ(d.numbers.value("c2"), "243822");
    EXPECT_EQ(d.defaultNumber, "243900");
    EXPECT_EQ(d.templateName, "zerya_resume");
    EXPECT_EQ(d.lastResult, "3 villes envoyées");
}

TEST(HandoffDigest, WritingCleansWhatWasTyped)
{
    // Typed numbers keep their digits only, so "+1 (23) 4-5" is stored as 12345. A branch left
    // with no digit is dropped from the map, an emptied language becomes "fr", and template and
    // language lose the spaces around them.
    const struct {
        const char* what;
        QString templateName;
        QString lang;
        QString fallback;
        QString number; // the branch "c1"
        QString storedTemplate;
        QString storedLang;
        QString storedFallback;
        QVariantMap storedNumbers;
    } cases[] = {
        {"language emptied", "tpl", "", "243900", "243811", "tpl", "fr", "243900", {{"c1", "243811"}}},
        {"spaces around", "  tpl  ", " en ", " 243 900 ", "243811", "tpl", "en", "243900", {{"c1", "243811"}}},
        {"punctuated number", "", "fr", "", "+1 (23) 4-5", "", "fr", "", {{"c1", "12345"}}},
        {"only a plus sign", "", "fr", "+", "+", "", "fr", "", {}},
        {"only spaces", "", "fr", "", "   ", "", "fr", "", {}},
    };
    for (const auto& c : cases) {
        HandoffDigest d;
        d.templateName = c.templateName;
        d.lang = c.lang;
        d.defaultNumber = c.fallback;
        d.numbers.insert("c1", c.number);
        // Set so that the check at the end of the loop can show that writing leaves this key out.
        d.lastResult = "hier"; // the cloud's
        const QVariantMap stored = d.toMap();
        EXPECT_EQ(stored.value("template").toString(), c.storedTemplate) << c.what;
        EXPECT_EQ(stored.value("lang").toString(), c.storedLang) << c.what;
        EXPECT_EQ(stored.value("defaultNumber").toString(), c.storedFallback) << c.what;
        EXPECT_EQ(stored.value("numbers").toMap(), c.storedNumbers) << c.what;
        EXPECT_FALSE(stored.contains("lastResult")) << c.what;
    }
}

TEST(HandoffDigest, TimeText)
{
    HandoffDigest d;
    EXPECT_EQ(d.heureTexte(), "18 h 00 — heure de Lubumbashi");
    // Single digits are padded to two: 7 and 5 give "07 h 05".
    d.hour = 7;
    d.minute = 5;
    EXPECT_EQ(d.heureTexte(), "07 h 05 — heure de Lubumbashi");
}

TEST(HandoffDigest, OnlyAnAdministratorEdits)
{
    const struct {
        const char* role;
        bool may;
    } cases[] = {{"tenant_admin", true}, {"super_admin", true}, {"agent", false}};
    for (const auto& c : cases) {
        models::AppUser u;
        u.role = c.role;
        // The permission is granted in each case, so the role alone decides, and an agent is
        // refused in spite of it.
        u.canDigestNumbers = true;
        EXPECT_EQ(models::handoffDigestMayEdit(&u), c.may) << c.role;
    }
    // With no user the answer is no, and the pointer must not be followed.
    EXPECT_FALSE(models::handoffDigestMayEdit(nullptr));
}

// The stored map of numbers is the one written, whole: a branch emptied
// loses its old number, and what others keep in `aiConfig` stays.
TEST(HandoffDigestStore, NumbersAreWrittenWhole)
{
    // A branch missing from the typed map counts as removed, like one left without digits. In the
    // last case c2 is not typed at all, so its earlier number must be gone after the write.
    const struct {
        const char* what;
        QMap<QString, QString> typed;
        QVariantMap stored;
    } cases[] = {
        {"one emptied", {{"c1", ""}, {"c2", "243822"}}, {{"c2", "243822"}}},
        {"all emptied", {{"c1", " "}, {"c2", "+"}}, {}},
        {"one changed, one added", {{"c1", "243 000"}, {"c3", "243833"}}, {{"c1", "243000"}, {"c3", "243833"}}},
    };
    for (const auto& c : cases) {
        // A new cloud for each case keeps the numbers written by one from being found by the next.
        test::CloudFixture cloud;
        cloud.signInAs("tenant_admin");
        const QVariantMap before{{"c1", "243811"}, {"c2", "243822"}};
        const QVariantMap digest{{"enabled", true}, {"numbers", before}, {"lastResult", "hier : 2 villes"}};
        await(cloud.documents()->doc("tenants/t1").set(
            {{"aiConfig", QVariantMap{{"enabled", true}, {"learningEnabled", true}, {"handoffDigest", digest}}}},
            true));

        const data::AiAgentRepository repo("t1", cloud.documents());
        // Starting from the stored digest keeps its other settings; only the numbers are exchanged
        // for those typed.
        HandoffDigest d = HandoffDigest::fromMap(digest);
        d.numbers = c.typed;
        // A merge of maps would keep a branch that is merely absent from the new one, so the
        // numbers have to be replaced as a unit. The keys beside them must survive that.
        await(repo.replaceKeys(d.replacedKeys()));

        const QVariantMap config = await(repo.loadMap());
        const QVariantMap saved = config.value("handoffDigest").toMap();
        EXPECT_EQ(saved.value("numbers").toMap(), c.stored) << c.what;
        EXPECT_EQ(saved.value("lastResult").toString(), "hier : 2 villes") << c.what;
        // This switch belongs to the whole configuration; the digest has one of the same name a
        // level deeper, and the write must not confuse the two.
        EXPECT_TRUE(config.value("enabled").toBool()) << c.what;
        EXPECT_TRUE(config.value("learningEnabled").toBool()) << c.what;
        // Read again, the digest has no more branches than were stored, so a removed one does not
        // come back as an empty entry.
        EXPECT_EQ(HandoffDigest::fromMap(saved).numbers.size(), c.stored.size()) << c.what;
    }
}
