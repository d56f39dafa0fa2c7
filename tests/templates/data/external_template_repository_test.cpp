/*
 * Tests the rules that tie an external template to a stage, first as plain values and then through
 * the repository on the embedded backend. Maps are parsed and written back without any store; then
 * rules are added, watched, edited, switched and removed, with stored() giving the raw documents
 * for comparison. The last test merges template names from a faked server function with those of
 * the workspace's own collection, and lets each source fail in turn.
 */
#include "templates/data/external_template_repository.h"

#include "common/models/record_reading.h"
#include "tests/settings/settings_world.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <optional>

using namespace zerya;
using data::ExternalTemplateRepository;
using data::ExternalTemplateRule;
using test::await;

namespace {

TEST(ExternalTemplateRule, ReadsFields)
{
    // With an empty map the result must equal a default-constructed rule carrying just the id, so
    // this object is the expected value of the first case.
    ExternalTemplateRule fallback;
    fallback.id = "r1";
    const struct {
        QVariantMap data;
        ExternalTemplateRule expected;
    } cases[] = {
        {{}, fallback},
        {{{"templateName", "bienvenue"}, {"stage", "Client"}, {"description", "Vient de Dosra"},
          {"priority", 3.9}, {"enabled", false}},
         {"r1", "bienvenue", "Client", "Vient de Dosra", 3, false}},
        // Only a stored false switches a rule off.
        {{{"enabled", "non"}, {"priority", 2}}, {"r1", "", "", "", 2, true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExternalTemplateRule::fromMap("r1", c.data), c.expected);
    // Wrong types are refused, not converted: the number 2 is a valid priority above, the text "1"
    // is not.
    for (const QVariantMap& bad : {QVariantMap{{"templateName", 12}}, QVariantMap{{"priority", "1"}},
                                   QVariantMap{{"description", QVariantList{}}}})
        EXPECT_THROW(ExternalTemplateRule::fromMap("r1", bad), models::FormatError);

    // Surrounding spaces must disappear from the written map. The id is absent from that map, and
    // the blank description is still written as an empty string.
    const ExternalTemplateRule rule{std::nullopt, " bienvenue ", " Client ", "", 0, true};
    EXPECT_FALSE(rule.isFallback());
    EXPECT_FALSE(rule.isEmpty());
    EXPECT_EQ(rule.toMap(), (QVariantMap{{"templateName", "bienvenue"}, {"stage", "Client"}, {"description", ""},
                                         {"priority", 0}, {"enabled", true}}));
    // Blanks count as nothing here: spaces in each text field make the rule empty, and naming a
    // stage without a template still leaves it a fallback.
    EXPECT_TRUE((ExternalTemplateRule{std::nullopt, "  ", "", " ", 0, true}).isEmpty());
    EXPECT_TRUE((ExternalTemplateRule{std::nullopt, "  ", "Client", "", 0, true}).isFallback());
}

// The settings world is a base class, so its cloud member is already built when repo's initializer
// asks it for documents.
class ExternalTemplateRepositoryTest : public ::testing::Test, protected test::SettingsWorld {
protected:
    QList<cloud::DocumentSnapshot> stored()
    {
        return await(cloud.documents()->collection("tenants/t1/externalTemplates").get(cloud::Source::Server)).docs;
    }

    ExternalTemplateRepository repo{QStringLiteral("t1"), cloud.documents()};
};

TEST_F(ExternalTemplateRepositoryTest, WritesAndFollowsRules)
{
    // Declared before the subscription, whose callback fills it by reference; locals are destroyed
    // in reverse order, so the list outlives the listener.
    QList<QList<ExternalTemplateRule>> seen;
    const Subscription sub = repo.watch().listen([&](const QList<ExternalTemplateRule>& rules) { seen << rules; });
    await(repo.add({std::nullopt, " bienvenue ", "Client", "", 0, true}));
    // Written around the repository, with no template name and a priority of -1. It must still be
    // read, and it must sort ahead of the added rule, whose priority is 0.
    await(cloud.documents()->doc("tenants/t1/externalTemplates/zz").set({{"stage", "Nouveau"}, {"priority", -1}}));
    // The watch may report after each write, so the test waits for a list holding both rules
    // instead of trusting the first one delivered.
    test::waitUntil([&] { return !seen.isEmpty() && seen.constLast().size() == 2; });
    const QList<ExternalTemplateRule> rules = seen.constLast();
    ASSERT_EQ(rules.size(), 2);
    EXPECT_EQ(rules[0].id, "zz"); // by priority
    EXPECT_EQ(rules[1].templateName, "bienvenue");
    // The test did not choose this id when adding, so it takes it from the watched list before it
    // can address the document.
    const QString id = *rules[1].id;

    // Fetches the collection again at each call, so every check sees the state after the latest
    // write. An unknown id gives an empty map.
    auto docOf = [&](const QString& docId) {
        for (const auto& d : stored())
            if (d.id == docId)
                return d.data;
        return QVariantMap();
    };
    EXPECT_TRUE(docOf(id).contains("createdAt"));
    EXPECT_FALSE(docOf(id).contains("updatedAt"));

    // Starts from the rule as read and changes two fields. createdAt must still be there after the
    // update, next to a new updatedAt.
    ExternalTemplateRule edited = rules[1];
    edited.description = "Compte créé";
    edited.priority = 5;
    await(repo.update(id, edited));
    EXPECT_EQ(docOf(id).value("description"), "Compte créé");
    EXPECT_EQ(docOf(id).value("priority"), 5);
    EXPECT_TRUE(docOf(id).contains("createdAt"));
    EXPECT_TRUE(docOf(id).contains("updatedAt"));

    await(repo.setEnabled("zz", false));
    // Compares the whole map: the switch adds its flag and nothing else, not even an updatedAt.
    EXPECT_EQ(docOf("zz"), (QVariantMap{{"stage", "Nouveau"}, {"priority", -1}, {"enabled", false}}));
    await(repo.remove("zz"));
    EXPECT_EQ(stored().size(), 1);

    // An identifier never reaches another path.
    EXPECT_ANY_THROW(await(repo.remove("zz/../../x")));
}

TEST_F(ExternalTemplateRepositoryTest, KnownNamesMergeBothSources)
{
    // The function's reply brings a name to trim, an empty one to drop and "relance", which the
    // collection also holds and which must appear once. A document without a name field is listed
    // under its own id.
    server.on("listTemplates", [](const test::FakeFunctionsServer::Request&) {
        return test::FakeFunctionsServer::Reply::ok(QVariantMap{
            {"templates", QVariantList{QVariantMap{{"name", "relance"}}, QVariantMap{{"name", " Bienvenue "}},
                                       QVariantMap{{"name", ""}}}}});
    });
    await(cloud.documents()->doc("tenants/t1/templates/doc_sans_nom").set({{"body", "x"}}));
    await(cloud.documents()->doc("tenants/t1/templates/a").set({{"name", "relance"}}));
    EXPECT_EQ(await(repo.knownTemplateNames()), (QStringList{"Bienvenue", "doc_sans_nom", "relance"}));

    // Each source fails on its own: Meta refusing, then a name of another type.
    server.on("listTemplates", [](const test::FakeFunctionsServer::Request&) {
        return test::FakeFunctionsServer::Reply::error("PERMISSION_DENIED", "refusé", 403);
    });
    // The function now fails, and the names from the collection must still come through.
    EXPECT_EQ(await(repo.knownTemplateNames()), (QStringList{"doc_sans_nom", "relance"}));
    // A single name of the wrong type discards the whole collection source. With the function
    // still refusing, both sources are gone and the result is an empty list, not an exception.
    await(cloud.documents()->doc("tenants/t1/templates/b").set({{"name", 7}}));
    EXPECT_TRUE(await(repo.knownTemplateNames()).isEmpty());
}

} // namespace
