/*
 * Checks how an AI usage report is read from a map, how template lists are edited, how counts,
 * amounts, shares and periods are formatted, and which arguments two repositories send. The tests
 * outside the fixture class work on plain values, with the current day passed in where it matters.
 * Those built on AiUsageCallsTest go through a repository, a callable client and a fake functions
 * server that records requests. There a test registers its answers first, awaits the call, then
 * inspects the result, the recorded request, or both.
 */
#include "agent/data/ai_agent_repository.h"
#include "agent/data/super_admin_repository.h"
#include "agent/models/ai_usage.h"

#include "base/values.h"
#include "common/models/app_user.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::AiTemplateDecl;
using models::AiUsageReport;
using test::FakeFunctionsServer;

namespace {

using Reply = FakeFunctionsServer::Reply;

TEST(AiUsageReportTest, ReadsTheAnswersEdges)
{
    // No usage: zero calls, the period named by `from`.
    const AiUsageReport bare = AiUsageReport::fromMap({{"from", "2026-03-01"}, {"to", "2026-03-07"}});
    EXPECT_EQ(bare.usage.calls, 0);
    EXPECT_EQ(bare.usage.periodKey, "2026-03-01");
    EXPECT_TRUE(bare.usage.byProvider.isEmpty());
    // The map has no "effectif" entry, so the model comes from a fixed default instead of staying
    // empty.
    EXPECT_EQ(bare.settings.effectiveModel, "claude-haiku-4-5");
    EXPECT_FALSE(bare.settings.enabled);
    EXPECT_FALSE(bare.settings.tenantModel.has_value());
    EXPECT_TRUE(bare.templates.isEmpty());

    // Values of mixed kinds stand side by side: integers and doubles are both read as numbers,
    // text is not, and a breakdown entry that is not a map is dropped without spoiling its
    // neighbours.
    const QVariantMap usage{
        {"periodKey", "mars"},
        {"calls", 12.0},
        {"inputTokens", 300.9},
        {"cacheReadTokens", 700},
        {"costUsd", 3},
        {"transcriptions", "4"}, // not a number
        {"byChannel", QVariantMap{{"whatsapp", QVariantMap{{"calls", 10}, {"costUsd", 0.5}}}, {"odd", 7}}},
        {"byProvider", QVariantMap{{"anthropic", QVariantMap{{"calls", 9}, {"models", QVariantMap{{"haiku", 9}, {"x", QVariant()}}}}},
                                   {"broken", 3},
                                   {"google", QVariantMap{{"calls", 3}}}}},
    };
    // Wrong kinds inside lists are handled in two ways. In a list of texts a number is converted,
    // so 5 becomes "5"; in a list of maps a bare value such as "x" or 4 is dropped.
    const AiUsageReport r = AiUsageReport::fromMap({
        {"from", "2026-03-01"},
        {"usage", usage},
        {"effectif", QVariantMap{{"model", "claude-sonnet-5"}}},
        {"parTenant", QVariantMap{{"enabled", 1}, {"model", "claude-opus-5"}}},
        {"transcription", QVariantMap{{"actif", true}}},
        {"modeles", QVariantList{"claude-haiku-4-5", 5}},
        {"templates", QVariantList{QVariantMap{{"name", "relance"}, {"params", QVariantList{"idmClient", 3}}}, "x"}},
        {"sources", QVariantList{QVariantMap{{"cle", "idmClient"}, {"quoi", "Identifiant"}}, 4}},
    });
    EXPECT_EQ(r.usage.periodKey, "mars");
    EXPECT_EQ(r.usage.calls, 12);
    // A fractional count is cut, not rounded: 300.9 gives 300.
    EXPECT_EQ(r.usage.inputTokens, 300);
    EXPECT_DOUBLE_EQ(r.usage.costUsd, 3.0);
    EXPECT_EQ(r.usage.transcriptions, 0);
    // Tokens read from the cache count in the total: 300 + 700 = 1000. The two ratios that follow
    // are 3 / 12 = 0.25 per call and 700 / 1000 = 0.7 from the cache.
    EXPECT_EQ(r.usage.totalTokens(), 1000);
    EXPECT_DOUBLE_EQ(*r.usage.costPerCall(), 0.25);
    EXPECT_DOUBLE_EQ(*r.usage.cacheShare(), 0.7);
    ASSERT_EQ(r.usage.byChannel.size(), 1);
    EXPECT_EQ(r.usage.byChannel[0].first, "whatsapp");
    EXPECT_EQ(r.usage.byChannel[0].second.calls, 10);
    ASSERT_EQ(r.usage.byProvider.size(), 2); // the number is skipped
    EXPECT_EQ(r.usage.byProvider[0].first, "anthropic");
    // A null count reads as 0 and keeps its key, unlike a provider that is not a map, which
    // disappears.
    const QList<QPair<QString, qint64>> models{{"haiku", 9}, {"x", 0}};
    EXPECT_EQ(r.usage.byProvider[0].second.models, models);
    EXPECT_TRUE(r.usage.byProvider[1].second.models.isEmpty());
    EXPECT_FALSE(r.settings.enabled); // only a true enables
    // The tenant's own choice and the model in effect come from separate keys, so they can differ
    // and neither overwrites the other.
    EXPECT_EQ(r.settings.tenantModel, QString("claude-opus-5"));
    EXPECT_EQ(r.settings.effectiveModel, "claude-sonnet-5");
    EXPECT_TRUE(r.settings.transcription);
    EXPECT_EQ(r.settings.modeles, QStringList({"claude-haiku-4-5", "5"}));
    ASSERT_EQ(r.templates.size(), 1);
    // The stored template names no language, so reading fills in "fr".
    EXPECT_EQ(r.templates[0].lang, "fr");
    EXPECT_EQ(r.templates[0].params, QStringList({"idmClient", "3"}));
    // A missing button parameter stays an unset optional rather than becoming an empty text.
    EXPECT_FALSE(r.templates[0].buttonUrlParam.has_value());
    ASSERT_EQ(r.sources.size(), 1);
    EXPECT_EQ(r.sources[0].quoi, "Identifiant");

    // With no calls and no tokens there is nothing to divide by, so both ratios are absent instead
    // of 0.
    AiUsageReport zero;
    EXPECT_FALSE(zero.usage.costPerCall().has_value());
    EXPECT_FALSE(zero.usage.cacheShare().has_value());
}

TEST(AiUsageReportTest, TemplateMapsCarryTheButtonOnlyWhenSet)
{
    AiTemplateDecl t;
    t.name = "relance";
    t.params = {"contactName"};
    EXPECT_FALSE(t.toMap().contains("buttonUrlParam"));
    // The optional now has a value, but an empty one; writing treats it like an unset one, so the
    // key is left out.
    t.buttonUrlParam = QString();
    EXPECT_FALSE(t.toMap().contains("buttonUrlParam"));
    t.buttonUrlParam = "idmClient";
    EXPECT_EQ(t.toMap().value("buttonUrlParam"), "idmClient");
    // Writing and reading must be inverses, the optional button parameter included.
    EXPECT_EQ(AiTemplateDecl::fromMap(t.toMap()), t);
}

TEST(AiUsageReportTest, SavingATemplateReplacesItsNameAtTheEnd)
{
    AiTemplateDecl a, b, a2;
    a.name = "a";
    b.name = "b";
    a2.name = "a";
    a2.description = "nouveau";
    // The name is the key: the old "a" is taken out and the new one goes to the end, so {a, b}
    // becomes {b, a2} and never holds two entries named "a".
    const QList<AiTemplateDecl> saved = models::aiTemplatesWith({a, b}, a2);
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[0].name, "b");
    EXPECT_EQ(saved[1].description, "nouveau");
    EXPECT_EQ(models::aiTemplatesWithout({a, b}, "a").size(), 1);

    // An empty list of sources yields the built-in ones, whose order is checked too.
    const QList<models::AiTemplateSource> defaults = models::aiTemplateSourcesOr({});
    QStringList keys;
    for (const auto& s : defaults)
        keys << s.cle;
    EXPECT_EQ(keys, QStringList({"contactName", "entreprise", "idmClient", "montantAbonnement", "finAbonnement"}));
    // A list that is not empty replaces the built-in sources instead of adding to them: one given,
    // one returned.
    EXPECT_EQ(models::aiTemplateSourcesOr({{"k", "q"}}).size(), 1);
}

TEST(AiUsageFormatsTest, Thousands)
{
    // Digits are grouped by three from the right, and the minus sign is not counted as a digit:
    // -1234 gives "-1 234".
    const struct {
        qint64 n;
        const char* text;
    } cases[] = {{0, "0"}, {999, "999"}, {1000, "1 000"}, {123456, "123 456"}, {1234567, "1 234 567"}, {-1234, "-1 234"}};
    for (const auto& c : cases)
        EXPECT_EQ(models::milliers(c.n), QString::fromUtf8(c.text)) << c.n;
}

TEST(AiUsageFormatsTest, DollarsAndPercents)
{
    // The number of decimals is fixed by the caller, padding with zeros or rounding: 0.123456 with
    // 5 decimals becomes 0.12346. Thousands are not grouped here.
    const struct {
        double amount;
        int decimals;
        const char* text;
    } dollars[] = {{0.5, 4, "0.5000"}, {1234.5, 4, "1234.5000"}, {0, 5, "0.00000"}, {0.123456, 5, "0.12346"}};
    for (const auto& c : dollars)
        EXPECT_EQ(models::usd(c.amount, c.decimals), QString::fromUtf8(c.text)) << c.amount;

    // Halves round up: 1 of 8 is 12.5 and shows 13 %, 1 of 200 is 0.5 and shows 1 %. A whole of
    // zero gives 0 % instead of a division.
    const struct {
        qint64 part, whole;
        const char* text;
    } percents[] = {{700, 1000, "70 %"}, {5, 0, "0 %"}, {1, 8, "13 %"}, {1, 200, "1 %"}, {1, 3, "33 %"}};
    for (const auto& c : percents)
        EXPECT_EQ(models::pourcent(c.part, c.whole), QString::fromUtf8(c.text)) << c.part << "/" << c.whole;
}

TEST(AiUsageFormatsTest, PeriodBoundsAndLabels)
{
    // Weeks start on Monday, so both ends of one week are needed: on Monday the range is that
    // single day, and on Sunday the 8th it still starts on the 2nd.
    const QDate monday(2026, 3, 2), sunday(2026, 3, 8), seventh(2026, 3, 7);
    const std::optional<QPair<QDate, QDate>> none;
    const QPair<QDate, QDate> custom(QDate(2025, 12, 1), QDate(2025, 12, 31));
    const struct {
        const char* key;
        QDate today;
        std::optional<QPair<QDate, QDate>> custom;
        QDate from, to;
    } cases[] = {
        {"jour", seventh, none, seventh, seventh},
        {"semaine", monday, none, monday, monday},
        {"semaine", sunday, none, monday, sunday},
        {"mois", seventh, none, QDate(2026, 3, 1), seventh},
        {"autre", seventh, none, QDate(2026, 3, 1), seventh},
        {"perso", seventh, none, seventh, seventh},
        {"perso", seventh, custom, custom.first, custom.second},
    };
    // The named periods end on the given day, not at the end of the week or month. An unknown key
    // such as "autre" falls back to the month, whereas "perso" without a chosen range falls back
    // to that day alone.
    for (const auto& c : cases) {
        const QPair<QDate, QDate> b = models::aiUsageBounds(QString::fromLatin1(c.key), c.custom, c.today);
        EXPECT_EQ(b.first, c.from) << c.key << " " << c.today.toString().toStdString();
        EXPECT_EQ(b.second, c.to) << c.key;
    }
    EXPECT_EQ(dayKey(seventh), "2026-03-07");

    EXPECT_EQ(models::aiUsageChannelLabel("missed_call"), "Appels manqués");
    // A channel without a label of its own is shown by its key, and the same holds for an unknown
    // model below.
    EXPECT_EQ(models::aiUsageChannelLabel("sms"), "sms");
    EXPECT_EQ(models::aiModelLabel("claude-haiku-4-5"), "Haiku 4.5 — le moins cher");
    EXPECT_EQ(models::aiModelLabel("gemini-2"), "gemini-2");
}

TEST(AiUsageArgumentsTest, OnlyTheTextsGivenAreSent)
{
    using data::AiAgentRepository;
    // Null texts and, on the next check, empty ones both lead to an empty map, so a blank field is
    // never sent as an empty text.
    EXPECT_EQ(AiAgentRepository::usageArguments({}, {}, {}), QVariantMap());
    EXPECT_EQ(AiAgentRepository::usageArguments("", "", ""), QVariantMap());
    EXPECT_EQ(AiAgentRepository::usageArguments("mois", "", "2026-03-07"),
              (QVariantMap{{"period", "mois"}, {"to", "2026-03-07"}}));
    EXPECT_EQ(AiAgentRepository::usageArguments("", "2026-03-01", "2026-03-07"),
              (QVariantMap{{"from", "2026-03-01"}, {"to", "2026-03-07"}}));

    using data::SuperAdminRepository;
    EXPECT_EQ(SuperAdminRepository::aiUsageArguments("t2", "", ""), (QVariantMap{{"tenantId", "t2"}}));
    // An optional holding false is still a value and must be sent; treating it as unset would make
    // switching the feature off impossible.
    EXPECT_EQ(SuperAdminRepository::setTenantAiArguments("t2", false, std::nullopt, std::nullopt, std::nullopt),
              (QVariantMap{{"tenantId", "t2"}, {"enabled", false}}));
    AiTemplateDecl t;
    t.name = "relance";
    // Only the templates are given here, so they travel as a list of maps in the form toMap
    // writes, and the switch is left out.
    const QVariantMap withTemplates =
        SuperAdminRepository::setTenantAiArguments("t2", std::nullopt, std::nullopt, std::nullopt, QList{t});
    EXPECT_EQ(withTemplates.value("templates").toList(), QVariantList{t.toMap()});
    EXPECT_FALSE(withTemplates.contains("enabled"));
}

// Members are built in the order they are declared, and the constructor signs in through cloud
// while initializing user, so cloud must stay declared before user.
class AiUsageCallsTest : public ::testing::Test {
protected:
    AiUsageCallsTest() : user(cloud.signInAs(QStringLiteral("tenant_admin"))) {}

    // Changes the role in the local user object only. The identity and tenant remain those of the
    // signed-in tenant administrator, so what differs between two such users is the role the
    // repository sees.
    models::AppUser as(const QString& role) const
    {
        return models::AppUser(user.uid, QStringLiteral("Op"), user.email, user.tenantId, role);
    }
    data::CallableClient client() const { return data::CallableClient(server.url(), cloud.auth()); }

    test::CloudFixture cloud;
    test::TestUser user;
    FakeFunctionsServer server;
};

TEST_F(AiUsageCallsTest, UsageSendsNothingForEmptyTextsAndReadsTheReport)
{
    server.on("aiUsageReport", [](const auto&) {
        return Reply::ok(QVariantMap{{"from", "2026-03-01"}, {"usage", QVariantMap{{"calls", 4}}}});
    });
    const data::AiAgentRepository repository("t1", cloud.documents(), client());
    const AiUsageReport report = test::await(repository.usage({}, "", ""));
    EXPECT_EQ(report.usage.calls, 4);
    ASSERT_EQ(server.requests().size(), 1);
    // The server received an empty map, not keys holding empty texts.
    EXPECT_EQ(server.requests()[0].data.toMap(), QVariantMap());
}

TEST_F(AiUsageCallsTest, OperatorCallsNamingAnotherWorkspaceNeedTheSuperAdministrator)
{
    // Each function gets a working answer, so a call that slipped past the role check would
    // succeed and show up in the recorded requests.
    server.on("aiUsageReport", [](const auto&) { return Reply::ok(QVariantMap{{"from", "2026-03-01"}}); });
    server.on("superAiOverview", [](const auto&) { return Reply::ok(QVariantMap{}); });
    server.on("superSetTenantAi", [](const auto&) { return Reply::ok(QVariantMap{}); });

    const models::AppUser admin = as("tenant_admin");
    const data::SuperAdminRepository mine(&admin, client());
    // Returns the refusal's message, or an empty text when the call went through. The argument is
    // evaluated before the try block, so a refusal is caught only if it surfaces while the task is
    // awaited.
    const auto refused = [](auto&& task) {
        try {
            test::await(std::move(task));
        } catch (const data::SuperAdminException& e) {
            return e.message();
        }
        return QString();
    };
    const QString kRefused = "Accès refusé : réservé à l'opérateur de la plateforme.";
    EXPECT_EQ(refused(mine.aiUsage("t2", "2026-03-01", "2026-03-07")), kRefused);
    EXPECT_EQ(refused(mine.aiOverview("2026-03-01", "2026-03-07")), kRefused);
    EXPECT_EQ(refused(mine.setTenantAi("t1", true)), kRefused);
    // The refusals happened before anything was sent.
    EXPECT_TRUE(server.requests().isEmpty());
    // Its own workspace's report is its own.
    test::await(mine.aiUsage("t1"));
    EXPECT_EQ(server.callCount("aiUsageReport"), 1);

    const models::AppUser super = as("super_admin");
    const data::SuperAdminRepository operatorRepo(&super, client());
    test::await(operatorRepo.aiUsage("t2", "2026-03-01", ""));
    // The empty end date is left out of the request even though the start date is given.
    EXPECT_EQ(server.requests().last().data.toMap(), (QVariantMap{{"tenantId", "t2"}, {"from", "2026-03-01"}}));
    test::await(operatorRepo.setTenantAi("t2", false));
    EXPECT_EQ(server.callCount("superSetTenantAi"), 1);
}

TEST_F(AiUsageCallsTest, OperatorFailuresCarryTheServersWords)
{
    server.on("superAiOverview", [](const auto&) {
        return Reply::error("PERMISSION_DENIED", "Réservé à l'opérateur.", 403);
    });
    const models::AppUser super = as("super_admin");
    const data::SuperAdminRepository repository(&super, client());
    try {
        test::await(repository.aiOverview("2026-03-01", "2026-03-07"));
        // Without this line the test would pass when no exception is thrown at all.
        FAIL() << "no failure";
    } catch (const data::SuperAdminException& e) {
        EXPECT_EQ(e.message(), "Réservé à l'opérateur.");
    }
    // The request did leave, so the message above is the server's answer and not the local
    // refusal.
    EXPECT_EQ(server.requests().last().data.toMap(), (QVariantMap{{"from", "2026-03-01"}, {"to", "2026-03-07"}}));
}

} // namespace
