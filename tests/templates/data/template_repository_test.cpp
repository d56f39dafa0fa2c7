/*
 * Pins what the template repository sends and how it reads the replies, in two groups. The first
 * talks to a fake functions server: a test registers a reply, runs an operation to its end, then
 * compares the last recorded request or the parsed result. The second works on tenant documents
 * through the cloud fixture and covers shortcuts, creation dates and the current WABA id. In both
 * groups, failures meant for the user arrive as TemplateException with a French sentence, while
 * malformed replies surface as FormatError.
 */
#include "templates/data/template_repository.h"

#include "common/models/record_reading.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QJsonValue>

#include <functional>

using namespace zerya;
using data::AudienceCount;
using data::AudiencePage;
using data::BroadcastBatch;
using data::BroadcastOptions;
using data::CallableClient;
using data::TemplateException;
using data::TemplateRepository;
using test::await;
using test::FakeFunctionsServer;

namespace {

// Each test gets its own server, so recorded requests do not carry over from one test to the next.
// The usual order is answer(), then an awaited repository call, then lastFunction() or lastArgs().
class TemplateCallsTest : public ::testing::Test {
protected:
    TemplateRepository repository() const { return TemplateRepository(CallableClient(server.url(), nullptr)); }
    void answer(const QString& name, QVariant result)
    {
        // The result is captured by value, so the handler can outlive the caller's variable.
        // Answering the same name again puts a new reply in place, which the tests with several
        // replies rely on.
        server.on(name, [result](const FakeFunctionsServer::Request&) { return FakeFunctionsServer::Reply::ok(result); });
    }
    // Needs at least one recorded request, since constLast() may not be called on an empty list.
    // Call it after an awaited operation.
    QString lastFunction() const { return server.requests().constLast().function; }
    QVariantMap lastArgs() const { return server.requests().constLast().data.toMap(); }

    FakeFunctionsServer server;
};

// Turns an expected failure into text that can be compared. Other exception types pass through and
// fail the test, and a run that succeeds gives a placeholder that matches no expected sentence.
QString failureOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const TemplateException& e) {
        return e.message();
    }
    return QStringLiteral("(no TemplateException)");
}

} // namespace

TEST_F(TemplateCallsTest, EachOperationSendsItsFunctionAndArguments)
{
    const QVariantMap body{{"type", "BODY"}, {"text", "Bonjour {{1}}"}};
    const qint64 start = 1767225600; // 2026-01-01 00:00 UTC
    // Computed at run time, so the expected arguments follow the time zone of the machine running
    // the tests.
    const int tz = TemplateRepository::tzOffsetMinutes();
    // The rows also fix which arguments are left out. An empty city or category is dropped, while
    // a stage given as empty text is sent as "". A negative day bound is dropped too, yet
    // counts(-1, none) still sends tzOffset, because a bound was passed; with no bound at all
    // counts sends none. previewAudience sends tzOffset even without bounds.
    struct Case {
        const char* function;
        std::function<void(const TemplateRepository&)> run;
        QVariantMap args;
    } cases[] = {
        {"listTemplates", [](const TemplateRepository& r) { await(r.list()); }, {}},
        {"templateAnalytics",
         [=](const TemplateRepository& r) {
             // The time goes out in whole seconds, rounded down: 1767225600999 ms becomes
             // 1767225600. The empty category must not appear among the arguments.
             await(r.analytics("991", "", QDateTime::fromMSecsSinceEpoch(start * 1000 + 999, Qt::UTC),
                               QDateTime::fromSecsSinceEpoch(start + 86400, Qt::UTC)));
         },
         {{"templateId", "991"}, {"start", start}, {"end", start + 86400}}},
        {"templateAnalytics",
         [=](const TemplateRepository& r) {
             await(r.analytics("991", "MARKETING", QDateTime::fromSecsSinceEpoch(start, Qt::UTC),
                               QDateTime::fromSecsSinceEpoch(start, Qt::UTC)));
         },
         {{"templateId", "991"}, {"category", "MARKETING"}, {"start", start}, {"end", start}}},
        {"enableTemplateInsights", [](const TemplateRepository& r) { await(r.enableInsights()); }, {}},
        {"countConversations", [](const TemplateRepository& r) { await(r.counts("", std::nullopt, std::nullopt)); },
         {{"breakdown", true}}},
        {"countConversations", [](const TemplateRepository& r) { await(r.counts("", -1, std::nullopt)); },
         {{"breakdown", true}, {"tzOffset", tz}}},
        {"countConversations",
         [](const TemplateRepository& r) { await(r.counts("Goma", 0, 30, QString(""), {"Prospect", "Client"})); },
         {{"breakdown", true}, {"stage", ""}, {"stages", QStringList{"Prospect", "Client"}}, {"city", "Goma"},
          {"minDaysOld", 0}, {"maxDaysOld", 30}, {"tzOffset", tz}}},
        {"previewAudience",
         [](const TemplateRepository& r) { await(r.previewAudience(false, "whatsapp", "", std::nullopt, std::nullopt, 2)); },
         {{"channel", "whatsapp"}, {"page", 2}, {"pageSize", 10}, {"tzOffset", tz}}},
        {"previewAudience",
         [](const TemplateRepository& r) { await(r.previewAudience(true, "email", "Bukavu", 7, -3, 0, {"Perdu"})); },
         {{"channel", "email"}, {"page", 0}, {"pageSize", 10}, {"all", true}, {"stages", QStringList{"Perdu"}},
          {"city", "Bukavu"}, {"minDaysOld", 7}, {"tzOffset", tz}}},
        {"wabaInfo", [](const TemplateRepository& r) { await(r.wabaInfo()); }, {}},
        {"billingSummary", [](const TemplateRepository& r) { await(r.billing()); }, {}},
        {"setCalling", [](const TemplateRepository& r) { await(r.setCalling(false)); }, {{"enabled", false}}},
        {"createTemplate",
         [=](const TemplateRepository& r) { await(r.create("relance_1", "UTILITY", "fr", {body}, true)); },
         {{"name", "relance_1"}, {"category", "UTILITY"}, {"language", "fr"}, {"components", QVariantList{body}},
          {"allowCategoryChange", true}}},
        {"createTemplate",
         [=](const TemplateRepository& r) {
             // With a media header given, mediaHeader joins the arguments; the case before passes
             // none and expects no such key.
             await(r.create("promo", "MARKETING", "fr", {body}, false, QVariantMap{{"handle", "h:1"}}));
         },
         {{"name", "promo"}, {"category", "MARKETING"}, {"language", "fr"}, {"components", QVariantList{body}},
          {"allowCategoryChange", false}, {"mediaHeader", QVariantMap{{"handle", "h:1"}}}}},
        {"editTemplate", [=](const TemplateRepository& r) { await(r.edit("991", "UTILITY", {body})); },
         {{"id", "991"}, {"category", "UTILITY"}, {"components", QVariantList{body}}}},
        {"deleteTemplate", [](const TemplateRepository& r) { await(r.remove("promo")); }, {{"name", "promo"}}},
        {"deleteTemplate", [](const TemplateRepository& r) { await(r.remove("promo", QString("991"))); },
         {{"name", "promo"}, {"id", "991"}}},
        {"setTenantWaba", [](const TemplateRepository& r) { await(r.setWabaId("1234")); }, {{"wabaId", "1234"}}},
        {"setMetaAppId", [](const TemplateRepository& r) { await(r.setMetaAppId("77")); }, {{"appId", "77"}}},
        {"getMetaAppId", [](const TemplateRepository& r) { await(r.metaAppId()); }, {}},
    };
    const TemplateRepository repo = repository();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        // An empty map has to be enough for each listed operation to finish, since an exception
        // from run() would fail the test.
        answer(c.function, QVariantMap());
        c.run(repo);
        EXPECT_EQ(lastFunction(), c.function);
        // Both sides pass through QJsonValue because the request arrives with generic types: a
        // QStringList then equals a plain list of strings, and a qint64 equals an int or a double
        // of the same value. The comparison covers the whole map, so an extra key fails as well.
        EXPECT_EQ(QJsonValue::fromVariant(lastArgs()), QJsonValue::fromVariant(c.args));
    }
}

TEST_F(TemplateCallsTest, BroadcastLeavesOutEmptyOptionalsButSendsAnEmptyStage)
{
    // No "queued" here, so the count is taken from "sent". The fractional 250.7 is cut to 250, not
    // rounded to 251.
    answer("broadcastTemplate", QVariantMap{{"sent", 50}, {"remaining", 250.7}, {"campaignId", "camp1"}});
    BroadcastOptions o;
    // The optional holds a value even though the string is null, so the stage is sent as "".
    // Leaving the optional unset would drop the key, as the second broadcast below shows.
    o.stage = QString();
    o.tagWithStage = QString("Relancé");
    o.params = {"Awa"};
    // An empty header counts as not given and must be missing from the expected map, unlike the
    // empty stage.
    o.header = "";
    o.footer = "Zerya";
    o.buttons = {"Oui"};
    o.phones = {"243810000001"};
    o.followUpDue = true;
    o.maxDaysOld = 10;
    o.batchSize = 100;
    o.campaignId = QString("camp0");
    const BroadcastBatch batch = await(repository().broadcast("Awa K.", "", "fr", "relance_1", o));
    EXPECT_EQ(batch.queued, 50);
    EXPECT_EQ(batch.remaining, 250);
    EXPECT_EQ(batch.campaignId, QString("camp1"));
    // What is absent matters as much as what is listed: no header, no renderedBody for the empty
    // body, and no minDaysOld. The one day bound that is set, 10, brings tzOffset with it.
    const QVariantMap expected{{"templateName", "relance_1"}, {"templateLang", "fr"}, {"params", QStringList{"Awa"}},
                               {"followUpDue", true}, {"stage", ""}, {"tagWithStage", "Relancé"},
                               {"phones", QStringList{"243810000001"}}, {"footer", "Zerya"},
                               {"buttons", QStringList{"Oui"}}, {"createdByName", "Awa K."}, {"maxDaysOld", 10},
                               {"tzOffset", TemplateRepository::tzOffsetMinutes()}, {"batchSize", 100},
                               {"campaignId", "camp0"}};
    EXPECT_EQ(QJsonValue::fromVariant(lastArgs()), QJsonValue::fromVariant(expected));

    // When both counts are present, "queued" wins: 3, not 50. The missing "remaining" reads as 0
    // and the missing campaign id as no value.
    answer("broadcastTemplate", QVariantMap{{"queued", 3}, {"sent", 50}});
    // Default options add only the batch size of 300. The empty author name is dropped, and
    // without day bounds there is no tzOffset.
    const BroadcastBatch last = await(repository().broadcast("", "Bonjour", "fr", "relance_1"));
    EXPECT_EQ(last.queued, 3);
    EXPECT_EQ(last.remaining, 0);
    EXPECT_EQ(last.campaignId, std::nullopt);
    EXPECT_EQ(QJsonValue::fromVariant(lastArgs()),
              QJsonValue::fromVariant(QVariantMap{{"templateName", "relance_1"}, {"templateLang", "fr"},
                                                  {"renderedBody", "Bonjour"}, {"batchSize", 300}}));
}

TEST_F(TemplateCallsTest, CountsNeverGoBelowZero)
{
    // Without "net" in the reply, it is worked out as filtered minus lost minus workers: 12 - 3 -
    // 2 = 7, while 1 - 3 = -2 is raised to 0. A "net" from the server takes precedence over that
    // sum, so -4 gives 0 despite the 9 filtered, and 5.9 is cut to 5.
    struct Case {
        QVariantMap reply;
        int net;
    } cases[] = {
        {{{"filtered", 12}, {"lost", 3}, {"workers", 2}}, 7},
        {{{"filtered", 1}, {"lost", 3}}, 0},
        {{{"filtered", 9}, {"net", -4}}, 0},
        {{{"net", 5.9}}, 5},
        {{}, 0},
    };
    for (const Case& c : cases) {
        answer("countConversations", c.reply);
        EXPECT_EQ(await(repository().counts("", std::nullopt, std::nullopt)).net, c.net);
    }
    // 12.8 is cut to 12 before one lost contact is taken off, hence 11. The four without a date
    // are reported but not subtracted.
    answer("countConversations", QVariantMap{{"filtered", 12.8}, {"lost", 1}, {"noDate", 4}, {"total", 30}});
    const AudienceCount full = await(repository().counts("", std::nullopt, std::nullopt));
    EXPECT_EQ(full.filtered, 12);
    EXPECT_EQ(full.noDate, 4);
    EXPECT_EQ(full.total, 30);
    EXPECT_EQ(full.net, 11);
}

TEST_F(TemplateCallsTest, PreviewPagesAndTheirRows)
{
    // A nearly empty reply shows the fallbacks: the page is the one asked for, 3, the size is 10,
    // and there is one page even with no rows.
    answer("previewAudience", QVariantMap{{"capped", "true"}});
    const AudiencePage empty = await(repository().previewAudience(false, "whatsapp", "", std::nullopt, std::nullopt, 3));
    EXPECT_TRUE(empty.rows.isEmpty());
    EXPECT_EQ(empty.page, 3);
    EXPECT_EQ(empty.pageSize, 10);
    EXPECT_EQ(empty.pages, 1);
    EXPECT_FALSE(empty.capped); // only the boolean true
    EXPECT_EQ(empty.total + empty.lost + empty.workers + empty.noDate, 0);

    answer("previewAudience",
           QVariantMap{{"capped", true}, {"page", 0}, {"pages", 4}, {"pageSize", 10}, {"total", 31},
                       {"rows", QVariantList{QVariantMap{{"id", "c1"}, {"entreprise", "SARL Kivu"}, {"days", 12.9},
                                                         {"stage", "Client"}},
                                             QVariantMap{{"id", "c2"}, {"contactName", "Awa"}, {"phone", "243"}},
                                             QVariantMap{{"id", "c3"}, {"email", "x@y.cd"}}}}});
    // Page 5 is asked for but the reply says 0; the server's number wins over the requested one.
    const AudiencePage page = await(repository().previewAudience(false, "whatsapp", "", std::nullopt, std::nullopt, 5));
    EXPECT_TRUE(page.capped);
    EXPECT_EQ(page.page, 0);
    EXPECT_EQ(page.pages, 4);
    EXPECT_EQ(page.total, 31);
    ASSERT_EQ(page.rows.size(), 3);
    EXPECT_EQ(page.rows[0].days, 12);
    // Missing days stay without a value, so an unknown age is not mistaken for a contact of today.
    EXPECT_EQ(page.rows[1].days, std::nullopt);
    // A row is named by its company, then its contact name, then its id. The second row's phone
    // does not displace "Awa", and the third falls back to "c3" although it has an email.
    QStringList labels;
    for (const auto& row : page.rows)
        labels << row.label();
    EXPECT_EQ(labels, (QStringList{"SARL Kivu", "Awa", "c3"}));
}

TEST_F(TemplateCallsTest, ListReadsTemplatesAndFailsOnMalformedReplies)
{
    // The second template has no status and must read as PENDING, so a template is not taken as
    // approved by default.
    answer("listTemplates",
           QVariantMap{{"templates", QVariantList{QVariantMap{{"name", "a"}, {"status", "APPROVED"}},
                                                  QVariantMap{{"name", "b"}}}}});
    const auto templates = await(repository().list());
    ASSERT_EQ(templates.size(), 2);
    EXPECT_TRUE(templates[0].isApproved());
    EXPECT_EQ(templates[1].status(), "PENDING");

    // A missing list means no templates, whereas a "templates" member of the wrong type, as below,
    // is an error.
    answer("listTemplates", QVariantMap{});
    EXPECT_TRUE(await(repository().list()).isEmpty());

    // Malformed replies are type errors, not messages for the user.
    for (const QVariant& reply : {QVariant(QVariantMap{{"templates", "a"}}),
                                  QVariant(QVariantMap{{"templates", QVariantList{"a"}}})}) {
        answer("listTemplates", reply);
        EXPECT_THROW(await(repository().list()), models::FormatError);
    }
    // Numbers sent as text are refused, not converted, although "12" could be parsed.
    answer("countConversations", QVariantMap{{"filtered", "12"}});
    EXPECT_THROW(await(repository().counts("", std::nullopt, std::nullopt)), models::FormatError);
    // One bad cell is enough to fail the whole page; the row is not skipped.
    answer("previewAudience", QVariantMap{{"rows", QVariantList{QVariantMap{{"days", "3"}}}}});
    EXPECT_THROW(await(repository().previewAudience(false, "whatsapp", "", std::nullopt, std::nullopt, 0)),
                 models::FormatError);
}

TEST_F(TemplateCallsTest, FailuresBecomeFrenchMessages)
{
    using Reply = FakeFunctionsServer::Reply;
    // A structured error passes the server's own sentence on unchanged. A body that is not such an
    // error, like this HTML page, leaves only the HTTP status to put in the message.
    struct Case {
        Reply reply;
        QString message;
    } cases[] = {
        {Reply::error("FAILED_PRECONDITION", "Nom déjà utilisé.", 400), "Nom déjà utilisé."},
        {Reply::raw(500, "<html>panne</html>"), "Erreur (500)."},
    };
    for (const Case& c : cases) {
        // The reply is copied into the handler, which therefore does not refer back to the loop
        // variable.
        server.on("deleteTemplate", [r = c.reply](const FakeFunctionsServer::Request&) { return r; });
        EXPECT_EQ(failureOf([&] { await(repository().remove("promo")); }), c.message);
    }

    QString closedHost;
    {
        // The server is destroyed at the end of this block while its address is kept, so the calls
        // below reach a host that no longer answers.
        FakeFunctionsServer gone;
        closedHost = gone.url();
    }
    const TemplateRepository offline(CallableClient(closedHost, nullptr));
    EXPECT_EQ(failureOf([&] { await(offline.list()); }), "Réseau indisponible. Vérifiez votre connexion.");
    EXPECT_EQ(failureOf([&] { await(offline.setCalling(true)); }), "Réseau indisponible. Vérifiez votre connexion.");
}

namespace {

// Base for the tests on tenant documents. The put and read helpers use the same store as the
// repository but bypass it, so expectations see the raw fields.
class TemplateMetaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    }
    // Runs before the fixture's members are destroyed, so the installed app is withdrawn while the
    // services it was given still exist.
    void TearDown() override { cloud::resetCloudApp(); }

    TemplateRepository repository() const { return TemplateRepository(CallableClient(), cloud.documents()); }
    void put(const QString& path, const QVariantMap& data)
    {
        await(cloud.documents()->doc("tenants/t1/" + path).set(data, true));
    }
    cloud::DocumentSnapshot read(const QString& path)
    {
        // Asks for the server's copy, so that the check does not rest on a locally cached
        // document.
        return await(cloud.documents()->doc("tenants/t1/" + path).get(cloud::Source::Server));
    }
    int metaCount()
    {
        return int(await(cloud.documents()->collection("tenants/t1/templateMeta").get(cloud::Source::Server)).docs.size());
    }

    test::CloudFixture cloud;
};

} // namespace

TEST_F(TemplateMetaTest, AnEmptyShortcutRemovesOnlyTheShortcut)
{
    // The 250 milliseconds are deliberate test data: the creation date must come back to the exact
    // instant, not cut to the second.
    const QDateTime created(QDate(2026, 3, 2), QTime(10, 15, 30, 250), Qt::UTC);
    put("templateMeta/relance_1", {{"creeA", created}});

    // The shortcut is trimmed and lowercased before it is stored: "  RelA " becomes "rela".
    await(repository().setShortcut("t1", "relance_1", "  RelA "));
    EXPECT_EQ(read("templateMeta/relance_1").get("shortcut"), "rela");
    EXPECT_EQ(await(repository().shortcuts("t1")), (QMap<QString, QString>{{"relance_1", "rela"}}));

    // Three spaces trim down to nothing, which counts as a removal. Only the shortcut field may
    // go, because the same document holds the creation date checked below.
    await(repository().setShortcut("t1", "relance_1", "   "));
    const auto kept = read("templateMeta/relance_1");
    EXPECT_TRUE(kept.exists);
    EXPECT_FALSE(kept.data.contains("shortcut"));
    EXPECT_TRUE(await(repository().shortcuts("t1")).isEmpty());
    EXPECT_EQ(await(repository().creations("t1")).value("relance_1"), created.toLocalTime());

    // Nothing to remove: no failure, and no document made.
    await(repository().setShortcut("t1", "promo", ""));
    EXPECT_FALSE(read("templateMeta/promo").exists);
}

TEST_F(TemplateMetaTest, ReadsSkipDocumentsWithoutAUsableValue)
{
    const QDateTime created(QDate(2026, 1, 9), QTime(8, 0), Qt::UTC);
    put("templateMeta/a", {{"shortcut", "promo"}, {"creeA", created}});
    // An empty shortcut and a date stored as text are both skipped without an error. The number in
    // the next document is not turned into "7" either.
    put("templateMeta/b", {{"shortcut", ""}, {"creeA", "2026-01-09"}});
    put("templateMeta/c", {{"shortcut", 7}});
    EXPECT_EQ(await(repository().shortcuts("t1")), (QMap<QString, QString>{{"a", "promo"}}));
    EXPECT_EQ(await(repository().creations("t1")), (QMap<QString, QDateTime>{{"a", created.toLocalTime()}}));
}

TEST_F(TemplateMetaTest, ARefusedNameWritesNothing)
{
    // A slash would split the document path into further segments. The name with a final newline
    // guards the end of the pattern, since in a regular expression "$" can also match just before
    // a last newline.
    for (const QString& name : QStringList{"Relance", "a/b", "..", "relance\n", ""}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(failureOf([&] { await(repository().setShortcut("t1", name, "promo")); }),
                  "Nom de modèle invalide : seuls les minuscules, les chiffres et le tiret bas sont admis.");
        // Removing a shortcut goes through the same name check, so a bad name is refused rather
        // than treated as nothing to remove.
        EXPECT_EQ(failureOf([&] { await(repository().setShortcut("t1", name, "")); }),
                  "Nom de modèle invalide : seuls les minuscules, les chiffres et le tiret bas sont admis.");
    }
    EXPECT_EQ(metaCount(), 0);
}

TEST_F(TemplateMetaTest, CurrentWabaIdNeedsANonEmptyText)
{
    // Only non-empty text counts. The same digits stored as a number, or placed directly in
    // "whatsapp" instead of under wabaId, give no value.
    struct Case {
        QVariant whatsapp;
        std::optional<QString> expected;
    } cases[] = {
        {QVariantMap{{"wabaId", "1029384756"}}, QString("1029384756")},
        {QVariantMap{{"wabaId", ""}}, std::nullopt},
        {QVariantMap{{"wabaId", 1029384756}}, std::nullopt},
        {QVariantMap{}, std::nullopt},
        {"1029384756", std::nullopt},
    };
    for (const Case& c : cases) {
        await(cloud.documents()->doc("tenants/t1").set({{"whatsapp", c.whatsapp}}, false));
        EXPECT_EQ(await(repository().currentWabaId("t1")), c.expected);
    }
    // No document was written for t2; a missing tenant reads as no id and does not throw.
    EXPECT_EQ(await(repository().currentWabaId("t2")), std::nullopt);
}
