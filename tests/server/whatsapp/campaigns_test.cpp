/*
 * Exercises template broadcasts and the queries around them: audience counts and previews,
 * campaign records, follow-ups and the buyers of a product. Clients are seeded as conversation
 * documents, the client repositories call the embedded server, and the results are checked in the
 * conversations' messages and in the campaign document. A broadcast returns a campaign id with the
 * number still to send; passing that id back continues the same audience. One test compares a
 * long-running server with newly started ones, so that audience data kept in memory cannot drift
 * from the stored documents.
 */
#include "tests/server/server_fixture.h"

#include <QRandomGenerator>

#include "server/outbound/templates_store.h"

#include "base/clock.h"
#include "campaigns/data/campaign_repository.h"
#include "campaigns/data/product_campaign_repository.h"
#include "common/models/conversation.h"
#include "templates/data/template_repository.h"

#include <QSet>

namespace zerya::test {
namespace {

class CampaignsFunctionsTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        makeTwoWorkspaces();
        // Three stages, because a won and a lost one are treated apart from an open one, and
        // templates covering each case: approved, in review, and one whose body needs two values.
        // Both workspaces have a "promo", so a call from t2 is not refused for lack of a template.
        seed({
            {QStringLiteral("tenants/t1/stages/s1"), {{"name", "Prospect"}, {"order", 1}}},
            {QStringLiteral("tenants/t1/stages/s2"), {{"name", "Client"}, {"order", 2}, {"isWon", true}}},
            {QStringLiteral("tenants/t1/stages/s3"), {{"name", "Perdu"}, {"order", 3}, {"isLost", true}}},
            // The platform's account of the workspace: one approved template, one in review.
            {server::whatsappTemplatesPath(QStringLiteral("t1")) + QStringLiteral("/w1"),
             {{"name", "promo"}, {"language", "fr"}, {"status", "APPROVED"}, {"category", "MARKETING"}}},
            {server::whatsappTemplatesPath(QStringLiteral("t1")) + QStringLiteral("/w3"),
             {{"name", "rappel"}, {"language", "fr"}, {"status", "APPROVED"}, {"category", "UTILITY"}}},
            {server::whatsappTemplatesPath(QStringLiteral("t1")) + QStringLiteral("/w2"),
             {{"name", "brouillon"}, {"language", "fr"}, {"status", "PENDING"}, {"category", "MARKETING"}}},
            {server::whatsappTemplatesPath(QStringLiteral("t1")) + QStringLiteral("/w4"),
             {{"name", "relance_commande"}, {"language", "fr"}, {"status", "APPROVED"}, {"category", "UTILITY"},
              {"components", QVariantList{QVariantMap{{"type", "BODY"},
                                                      {"text", "Bonjour {{1}}, votre commande {{2}} est prête."}}}}}},
            {server::whatsappTemplatesPath(QStringLiteral("t2")) + QStringLiteral("/w1"),
             {{"name", "promo"}, {"language", "fr"}, {"status", "APPROVED"}, {"category", "MARKETING"}}},
        });
    }

    // A client conversation, the newest first by `minutesAgo`.
    void client(const QString& id, const QVariantMap& extra = {}, int minutesAgo = 0,
                const QString& tenant = QStringLiteral("t1"))
    {
        // Defaults first, then `extra` over them, so a test can replace the name or phone as well
        // as add fields. The last message time is `minutesAgo` before now: 3 gives 180 seconds
        // ago.
        QVariantMap data{{"contactName", QStringLiteral("Client ") + id},
                         {"phone", id},
                         {"lastMessageTime", zerya::now().toUTC().addSecs(-60 * minutesAgo)},
                         {"lastMessagePreview", "…"}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            data.insert(it.key(), it.value());
        seed({{conversationPath(id, tenant), data}});
    }

    // Reads a campaign as stored, without going through the server's functions; nullopt when there
    // is none.
    std::optional<QVariantMap> campaign(const QString& id, const QString& tenant = QStringLiteral("t1"))
    {
        return stored(QStringLiteral("tenants/%1/campaigns/%2").arg(tenant, id));
    }

    // One parameter, "Mars", and no audience filter; tests add the filter they need. The batch
    // size is above the number of clients in any test here, except where a smaller one is passed.
    data::BroadcastOptions options(int batchSize = 300)
    {
        data::BroadcastOptions o;
        o.batchSize = batchSize;
        o.params = QStringList{QStringLiteral("Mars")};
        return o;
    }

    // Sends one batch and waits for its result. The agent's name, the text and the language are
    // fixed; only the options and the template name vary.
    data::BroadcastBatch broadcast(data::BroadcastOptions o, const QString& name = QStringLiteral("promo"))
    {
        const data::TemplateRepository repository;
        return await(repository.broadcast(QStringLiteral("Awa"), QStringLiteral("Promo de Mars !"),
                                          QStringLiteral("fr"), name, std::move(o)));
    }

    // Awaits the task and turns a failure into text: the status for a refused call, or "message: "
    // and the wording for an error meant for the user. The prefix shows which of the two kinds was
    // thrown. Success gives an empty string.
    template<class T>
    QString refusalOf(QCoro::Task<T>&& task)
    {
        try {
            await(std::move(task));
        } catch (const data::CallableException& e) {
            return e.status();
        } catch (const UserFacingError& e) {
            return QStringLiteral("message: ") + e.message();
        }
        return {};
    }
};

// The audiences' counts and previews come from conversations kept as they
// are written: whatever the writes, a server that reads them afresh must
// answer the same, each filter included.
TEST_F(CampaignsFunctionsTest, TheKeptAudienceAgreesWithOneReadAfreshWhateverIsWritten)
{
    signInAs(QStringLiteral("tenant_admin"));
    server::ServerOptions slices = quickServerOptions(mailOutFolder());
    // Far below the ten conversations the loop may write, so that the setting comes into play even
    // with so little data.
    slices.countersSliceSize = 3;
    // Started before the first write and kept to the end, so its answers depend on following each
    // change. It runs beside the fixture's own server, on the same backend.
    auto kept = server::EmbeddedServer::start(cloud.backend, slices);
    // Calls a function at the given server's address with the same signed-in user, so two answers
    // can differ only because of the server.
    const auto ask = [&](const server::EmbeddedServer& s, const QString& name, const QVariantMap& args) {
        return await(data::CallableClient(s.url(), cloud.auth()).call(name, args));
    };
    // The first query has no filter. The others cover stages, a city, an age range, due
    // follow-ups, and due follow-ups limited to two numbers that the loop's ids can produce.
    const QList<QVariantMap> queries{
        {},
        {{"stages", QStringList{"Prospect"}}},
        {{"stages", QStringList{"Perdu", "Client"}}, {"city", "Gombe"}},
        {{"minDaysOld", 2}, {"maxDaysOld", 20}},
        {{"followUpDue", true}},
        {{"followUpDue", true}, {"phones", QStringList{"24381000003", "24381000005"}}},
    };
    // The fixed seed makes each run write the same sequence of choices, so a failure at a given
    // step can be reproduced.
    QRandomGenerator rng(5);
    const QDateTime now = zerya::now().toUTC();
    for (int step = 0; step < 60; ++step) {
        // Ten possible ids for sixty steps: most writes hit a conversation that already exists,
        // which tests changes as well as additions.
        const QString id = QStringLiteral("2438100000%1").arg(rng.bounded(10));
        // About one step in six deletes, sometimes a conversation that is not there.
        if (rng.bounded(6) == 0) {
            cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
                b.documents().commit({cloud::Write{cloud::WriteKind::Delete, conversationPath(id), {}}});
            });
        } else {
            // Each field that a filter or an exclusion looks at is drawn at random. The due date
            // falls from two days before to two days after the start, so some follow-ups are due
            // and others are not.
            QVariantMap extra{{"stage", QStringList{"Prospect", "Client", "Perdu", ""}.at(rng.bounded(4))},
                              {"city", rng.bounded(2) ? "Gombe" : "Limete"},
                              {"worker", rng.bounded(7) == 0},
                              {"blocked", rng.bounded(9) == 0},
                              {"followUpActive", rng.bounded(2) == 0},
                              {"followUpDueAt", now.addDays(rng.bounded(5) - 2)}};
            // About one in four gets no arrival date, a case the age filters have to handle.
            if (rng.bounded(4))
                extra.insert("createdAt", now.addDays(-rng.bounded(30)));
            if (rng.bounded(3) == 0)
                extra.insert("business", QVariantMap{{"email", QStringLiteral("c%1@exemple.cd").arg(step)}});
            // Few moments: the order's ties are broken by the conversation.
            client(id, extra, rng.bounded(4));
        }
        // Compares after steps 5, 11, 17 and so on up to 59, ten times in all. Starting a server
        // at each step would be slow, and several writes between checks also test that they add
        // up.
        if (step % 6 != 5)
            continue;
        // Has seen none of the writes so far, so it can only answer from the stored documents.
        auto afresh = server::EmbeddedServer::start(cloud.backend, quickServerOptions(mailOutFolder()));
        for (const QVariantMap& q : queries) {
            EXPECT_EQ(ask(*kept, "countConversations", q), ask(*afresh, "countConversations", q)) << "step " << step;
            // The same filters, now with pages of 3, so the order of the rows counts as well as
            // their number. The page may lie past the end of a small audience; both servers must
            // then agree on that too.
            QVariantMap preview = q;
            preview.insert("pageSize", 3);
            preview.insert("page", rng.bounded(2));
            preview.insert("channel", rng.bounded(3) == 0 ? "email" : "whatsapp");
            EXPECT_EQ(ask(*kept, "previewAudience", preview), ask(*afresh, "previewAudience", preview))
                << "step " << step;
        }
    }
}

TEST_F(CampaignsFunctionsTest, ABroadcastToThreeContactsSendsThreeMessagesAndListsItsCampaignWithItsCounts)
{
    client(QStringLiteral("243810000001"), {{"stage", "Prospect"}}, 3);
    client(QStringLiteral("243810000002"), {{"stage", "Prospect"}}, 2);
    client(QStringLiteral("243810000003"), {{"stage", "Prospect"}}, 1);
    // At another stage, so it must receive nothing.
    client(QStringLiteral("243810000004"), {{"stage", "Client"}});
    signInAs(QStringLiteral("tenant_admin"));

    std::optional<QList<models::Campaign>> listed;
    Subscription sub = data::CampaignRepository(QStringLiteral("t1")).watchRecent().listen(
        [&](const QList<models::Campaign>& list) { listed = list; });
    // Waits for the first, empty answer, so that the campaign seen later has to arrive through the
    // subscription.
    ASSERT_TRUE(waitUntil([&] { return listed.has_value(); }));
    EXPECT_TRUE(listed->isEmpty());

    data::BroadcastOptions o = options();
    o.stage = QStringLiteral("Prospect");
    const data::BroadcastBatch batch = broadcast(o);
    EXPECT_EQ(batch.queued, 3);
    EXPECT_EQ(batch.remaining, 0);
    // The id is needed below, both for the link from each message and for the entry in the
    // history.
    ASSERT_TRUE(batch.campaignId.has_value());

    for (const QString& id : QStringList{"243810000001", "243810000002", "243810000003"}) {
        const QList<QVariantMap> messages = messagesOf(id);
        ASSERT_EQ(messages.size(), 1) << id.toStdString();
        const QVariantMap& m = messages.first();
        EXPECT_EQ(m.value("direction"), "outgoing");
        EXPECT_EQ(m.value("type"), "template");
        EXPECT_EQ(m.value("templateName"), "promo");
        EXPECT_EQ(m.value("templateLang"), "fr");
        EXPECT_EQ(m.value("templateParams").toStringList(), QStringList{"Mars"});
        EXPECT_EQ(m.value("text"), "Promo de Mars !");
        EXPECT_EQ(m.value("agentName"), "Awa");
        // Each message carries its campaign's id, which ties it to the record whose counts are
        // checked below.
        EXPECT_EQ(m.value("campaignId"), *batch.campaignId);
    }
    EXPECT_TRUE(messagesOf(QStringLiteral("243810000004")).isEmpty());

    // The history follows the sandbox's statuses: sent at once, then delivered.
    ASSERT_TRUE(waitUntil([&] { return listed && !listed->isEmpty() && listed->first().delivered == 3; }));
    // The reference is read only after the wait above, once the delivered count has reached 3 and
    // the other counts can be compared.
    const models::Campaign& c = listed->first();
    EXPECT_EQ(c.id, *batch.campaignId);
    EXPECT_TRUE(c.isWhatsApp());
    EXPECT_EQ(c.templateName, "promo");
    // The label is built from the filter used, here the stage's name.
    EXPECT_EQ(c.audience, "Étape « Prospect »");
    EXPECT_EQ(c.recipients, 3);
    EXPECT_EQ(c.sent, 3);
    EXPECT_EQ(c.failed, 0);
    EXPECT_EQ(c.remaining, 0);
    EXPECT_EQ(c.byName, "Awa");
    ASSERT_TRUE(c.at.has_value());
    // Within a minute in either direction, as the sending takes some time.
    EXPECT_LE(std::abs(c.at->secsTo(zerya::now())), 60);
}

TEST_F(CampaignsFunctionsTest, LaterBatchesContinueTheAudienceChosenAtTheStart)
{
    // Client 0 wrote last and client 4 four minutes earlier, which gives the audience a definite
    // order.
    for (int i = 0; i < 5; ++i)
        client(QStringLiteral("24382000000%1").arg(i), {}, i);
    signInAs(QStringLiteral("tenant_admin"));

    // Five clients in batches of 2: the first sends 2 and leaves 3, the second leaves 1, the third
    // sends the last one.
    data::BroadcastBatch first = broadcast(options(2));
    EXPECT_EQ(first.queued, 2);
    EXPECT_EQ(first.remaining, 3);
    ASSERT_TRUE(first.campaignId.has_value());
    // Someone new arrives between two batches: not part of this campaign.
    client(QStringLiteral("243829999999"));

    int sentSoFar = first.queued;
    int batches = 1;
    data::BroadcastBatch next = first;
    // The limit of 10 ends the loop if the remaining number never comes down; the check on
    // `batches` then fails instead of the test hanging.
    while (next.remaining > 0 && batches < 10) {
        data::BroadcastOptions o = options(2);
        // The campaign id is what makes this a continuation; without it the call would start a new
        // campaign with a new audience.
        o.campaignId = first.campaignId;
        next = broadcast(o);
        EXPECT_EQ(next.campaignId, first.campaignId);
        sentSoFar += next.queued;
        ++batches;
    }
    EXPECT_EQ(batches, 3);
    EXPECT_EQ(sentSoFar, 5);
    // One message each: no client was skipped or reached twice between batches.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(messagesOf(QStringLiteral("24382000000%1").arg(i)).size(), 1) << i;
    EXPECT_TRUE(messagesOf(QStringLiteral("243829999999")).isEmpty());
    // The record keeps the size of the whole audience, 5, and not that of the last batch.
    const QVariantMap record = campaign(*first.campaignId).value_or(QVariantMap());
    EXPECT_EQ(record.value("recipients").toInt(), 5);
    EXPECT_EQ(record.value("remaining").toInt(), 0);

    // A finished campaign sends nothing more.
    data::BroadcastOptions again = options(2);
    // The same id again, once nothing remains: the call succeeds and reports zero, without an
    // error.
    again.campaignId = first.campaignId;
    const data::BroadcastBatch done = broadcast(again);
    EXPECT_EQ(done.queued, 0);
    EXPECT_EQ(done.remaining, 0);
}

TEST_F(CampaignsFunctionsTest, CountsFollowTheFiltersAndExplainWhoIsLeftOut)
{
    const QDateTime now = zerya::now().toUTC();
    // Seven clients, each there for one reason: p3 has no arrival date, l1 is at the lost stage,
    // w1 is a worker and b1 is blocked. The blocked one is not counted even in the total, which is
    // why each row below expects 6.
    client(QStringLiteral("p1"), {{"stage", "Prospect"}, {"city", "Gombe"}, {"createdAt", now.addDays(-2)}});
    client(QStringLiteral("p2"), {{"stage", "Prospect"}, {"city", "Limete"}, {"createdAt", now.addDays(-10)}});
    client(QStringLiteral("p3"), {{"stage", "Prospect"}}); // no arrival date
    client(QStringLiteral("c1"), {{"stage", "Client"}, {"city", "Gombe"}, {"createdAt", now.addDays(-30)}});
    client(QStringLiteral("l1"), {{"stage", "Perdu"}, {"city", "Gombe"}, {"createdAt", now.addDays(-1)}});
    client(QStringLiteral("w1"), {{"stage", "Prospect"}, {"worker", true}, {"createdAt", now.addDays(-3)}});
    client(QStringLiteral("b1"), {{"stage", "Prospect"}, {"blocked", true}});
    signInAs(QStringLiteral("agent"));
    const data::TemplateRepository repository;

    struct Case {
        const char* what;
        QString city;
        std::optional<int> minDays, maxDays;
        std::optional<QString> stage;
        // In each row net is filtered minus lost minus workers: for everyone, 6 - 1 - 1 = 4.
        // Clients without a date are not subtracted, because an age filter has already left them
        // out of filtered.
        int total, filtered, lost, workers, noDate, net;
    };
    // Lost clients are left out unless their stage is asked for: l1 counts as lost in the first
    // row but is a recipient in the fourth. noDate is counted only with an age filter, and both
    // limits are included: "2 to 3 days" keeps p1 at 2 days and w1 at 3, then drops w1 as a
    // worker.
    const Case cases[] = {
        {"everyone", {}, {}, {}, {}, 6, 6, 1, 1, 0, 4},
        {"a stage", {}, {}, {}, QStringLiteral("Prospect"), 6, 4, 0, 1, 0, 3},
        {"a branch", QStringLiteral("Gombe"), {}, {}, {}, 6, 3, 1, 0, 0, 2},
        {"the lost stage asked for", {}, {}, {}, QStringLiteral("Perdu"), 6, 1, 0, 0, 0, 1},
        {"at least 5 days", {}, 5, {}, {}, 6, 2, 0, 0, 1, 2},
        {"2 to 3 days", {}, 2, 3, QStringLiteral("Prospect"), 6, 2, 0, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const data::AudienceCount count = await(repository.counts(c.city, c.minDays, c.maxDays, c.stage));
        EXPECT_EQ(count.total, c.total);
        EXPECT_EQ(count.filtered, c.filtered);
        EXPECT_EQ(count.lost, c.lost);
        EXPECT_EQ(count.workers, c.workers);
        EXPECT_EQ(count.noDate, c.noDate);
        EXPECT_EQ(count.net, c.net);
    }
}

TEST_F(CampaignsFunctionsTest, ThePreviewPagesTheRecipientsAndTheirAges)
{
    const QDateTime now = zerya::now().toUTC();
    // Client i arrived i days ago and wrote i minutes ago, so its place in the list and its age
    // are the same number. Even numbers have a company and an address, which makes 12 out of 23.
    for (int i = 0; i < 23; ++i) {
        QVariantMap extra{{"stage", "Prospect"}, {"createdAt", now.addDays(-i)}};
        if (i % 2 == 0)
            extra.insert("business", QVariantMap{{"entreprise", QStringLiteral("Société %1").arg(i)},
                                                 {"email", QStringLiteral("c%1@exemple.cd").arg(i)}});
        // Two digits with a leading zero, from n00 to n22.
        client(QStringLiteral("n%1").arg(i, 2, 10, QLatin1Char('0')), extra, i);
    }
    signInAs(QStringLiteral("agent"));
    const data::TemplateRepository repository;

    const data::AudiencePage first =
        await(repository.previewAudience(false, QStringLiteral("whatsapp"), {}, {}, {}, 0, {QStringLiteral("Prospect")}));
    EXPECT_EQ(first.total, 23);
    // 23 rows in pages of 10 make 3 pages, numbered from 0.
    EXPECT_EQ(first.pages, 3);
    EXPECT_EQ(first.pageSize, 10);
    EXPECT_FALSE(first.capped);
    ASSERT_EQ(first.rows.size(), 10);
    EXPECT_EQ(first.rows[0].id, "n00");
    // The company's name comes first as label; the next row has none and shows the contact's name.
    EXPECT_EQ(first.rows[0].label(), "Société 0");
    EXPECT_EQ(first.rows[0].email, "c0@exemple.cd");
    EXPECT_EQ(first.rows[0].days, 0);
    EXPECT_EQ(first.rows[1].label(), "Client n01");
    EXPECT_EQ(first.rows[1].days, 1);

    const data::AudiencePage last = await(repository.previewAudience(true, QStringLiteral("whatsapp"), {}, {}, {}, 2));
    EXPECT_EQ(last.page, 2);
    // Page 2 is the last and holds what is left after 20 rows.
    EXPECT_EQ(last.rows.size(), 3);

    // By e-mail, only those with an address.
    const data::AudiencePage mail = await(repository.previewAudience(true, QStringLiteral("email"), {}, {}, {}, 0));
    // The even numbers from 0 to 22.
    EXPECT_EQ(mail.total, 12);
}

TEST_F(CampaignsFunctionsTest, RefusalsThroughTheClientPath)
{
    client(QStringLiteral("243810000001"), {{"stage", "Prospect"}});
    // A campaign of t1 tied to "promo", used by the rows that read it, continue it with another
    // template or try to reach it from t2.
    seed({{QStringLiteral("tenants/t1/campaigns/k1"), {{"channel", "whatsapp"}, {"templateName", "promo"}}}});
    const QVariantMap promo{{"templateName", "promo"}, {"templateLang", "fr"}};
    // Adds the approved template and its language unless the row gives its own. For instance,
    // with({{"templateName", "autre"}}) keeps "autre" and only gains "fr".
    auto with = [&](QVariantMap args) {
        for (auto it = promo.begin(); it != promo.end(); ++it)
            if (!args.contains(it.key()))
                args.insert(it.key(), it.value());
        return args;
    };

    struct Case {
        const char* what;
        const char* role;
        const char* tenant;
        QStringList rights;
        const char* function;
        QVariantMap args;
        const char* status;
    };
    // Each row breaks one rule and expects that rule's status. "brouillon" exists but is not
    // approved, hence FAILED_PRECONDITION, while "autre" does not exist, hence NOT_FOUND. "rappel"
    // is approved, so the refusal there comes from the campaign being tied to "promo". A blank
    // value for a variable counts as missing.
    const Case cases[] = {
        {"no template", "tenant_admin", "t1", {}, "broadcastTemplate", {{"batchSize", 10}}, "INVALID_ARGUMENT"},
        {"a batch of 0", "tenant_admin", "t1", {}, "broadcastTemplate", with({{"batchSize", 0}}), "INVALID_ARGUMENT"},
        {"an age in words", "agent", "t1", {}, "countConversations", {{"minDaysOld", "dix"}}, "INVALID_ARGUMENT"},
        {"a file without numbers", "tenant_admin", "t1", {}, "broadcastTemplate", with({{"phones", QStringList{"12"}}}),
         "INVALID_ARGUMENT"},
        {"a template in review", "tenant_admin", "t1", {}, "broadcastTemplate", with({{"templateName", "brouillon"}}),
         "FAILED_PRECONDITION"},
        {"an unknown stage to tag", "tenant_admin", "t1", {}, "broadcastTemplate", with({{"tagWithStage", "VIP"}}),
         "INVALID_ARGUMENT"},
        {"the clock-in station", "presence", "t1", {}, "broadcastTemplate", with({}), "PERMISSION_DENIED"},
        {"an agent's campaign detail", "agent", "t1", {}, "campaignDetail", {{"campaignId", "k1"}}, "PERMISSION_DENIED"},
        {"buyers without the right", "agent", "t1", {}, "productBuyers", {{"productId", "p1"}, {"days", 0}},
         "PERMISSION_DENIED"},
        {"a path as campaign", "tenant_admin", "t1", {}, "campaignDetail", {{"campaignId", "k1/queue"}},
         "INVALID_ARGUMENT"},
        {"an unknown template", "tenant_admin", "t1", {}, "broadcastTemplate", with({{"templateName", "autre"}}),
         "NOT_FOUND"},
        // As the platform: each of the template's variables needs a value.
        {"a variable left out", "tenant_admin", "t1", {}, "broadcastTemplate",
         with({{"templateName", "relance_commande"}, {"params", QStringList{"Awa"}}}), "INVALID_ARGUMENT"},
        {"a variable left empty", "tenant_admin", "t1", {}, "broadcastTemplate",
         with({{"templateName", "relance_commande"}, {"params", QStringList{"Awa", " "}}}), "INVALID_ARGUMENT"},
        {"another template for a campaign", "tenant_admin", "t1", {}, "broadcastTemplate",
         with({{"campaignId", "k1"}, {"templateName", "rappel"}}), "INVALID_ARGUMENT"},
        // A token of t2 reaches only t2, whatever the arguments say.
        {"t2 reading t1's campaign", "tenant_admin", "t2", {}, "campaignDetail", {{"campaignId", "k1"}}, "NOT_FOUND"},
        {"t2 continuing t1's campaign", "tenant_admin", "t2", {}, "broadcastTemplate", with({{"campaignId", "k1"}}),
         "NOT_FOUND"},
        {"t2 naming t1's buyers", "tenant_admin", "t2", {}, "productBuyers",
         {{"tenantId", "t1"}, {"productId", "p1"}, {"days", 0}}, "PERMISSION_DENIED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Role, workspace and rights change from row to row, so each one signs in before its call.
        signInAs(QString::fromLatin1(c.role), QString::fromLatin1(c.tenant), c.rights);
        EXPECT_EQ(refusal(QString::fromLatin1(c.function), c.args), QString::fromLatin1(c.status));
    }
    EXPECT_TRUE(messagesOf(QStringLiteral("243810000001")).isEmpty()) << "no refused call sent anything";
    // k1 was seeded without a "sent" field, and an empty QVariant shows that none has been written
    // since.
    EXPECT_EQ(campaign(QStringLiteral("k1"))->value("sent"), QVariant()) << "t1's campaign is untouched";
}

TEST_F(CampaignsFunctionsTest, ASalesAgentReachesOnlyTheClientsAssignedToThem)
{
    const TestUser agent = signInAs(QStringLiteral("commercial"));
    // One client is the agent's own, one a colleague's and one nobody's. Only the first may be
    // counted or reached.
    client(QStringLiteral("243810000001"), {{"assignedTo", agent.uid}});
    client(QStringLiteral("243810000002"), {{"assignedTo", "someone-else"}});
    client(QStringLiteral("243810000003"));

    const data::AudienceCount count = await(data::TemplateRepository().counts({}, {}, {}));
    EXPECT_EQ(count.total, 1);
    EXPECT_EQ(count.net, 1);
    // A file naming a colleague's client and an unknown number reaches neither.
    data::BroadcastOptions o = options();
    o.phones = QStringList{QStringLiteral("+243 810 000 001"), QStringLiteral("243810000002"),
                           QStringLiteral("243899999999")};
    // Three numbers are given and one is reached: the spaces and the + are removed before the
    // number is matched to a client.
    EXPECT_EQ(broadcast(o).queued, 1);
    EXPECT_EQ(messagesOf(QStringLiteral("243810000001")).size(), 1);
    EXPECT_TRUE(messagesOf(QStringLiteral("243810000002")).isEmpty());
    // For a sales agent an unknown number must not create a conversation; in the administrator's
    // test below it does.
    EXPECT_FALSE(stored(conversationPath(QStringLiteral("243899999999"))).has_value());
}

TEST_F(CampaignsFunctionsTest, AFileOfNumbersReachesThemAllAndTagsThemWithTheStage)
{
    client(QStringLiteral("243810000001"), {{"contactName", "Awa"}, {"stage", "Prospect"}});
    signInAs(QStringLiteral("tenant_admin"));
    data::BroadcastOptions o = options();
    // Four entries but three people: one number is repeated, and the last is in national form,
    // where 0810000003 becomes 243810000003.
    o.phones = QStringList{QStringLiteral("+243 810 000 001"), QStringLiteral("243810000002"),
                           QStringLiteral("243810000002"), QStringLiteral("0810000003")};
    o.tagWithStage = QStringLiteral("Client");
    const data::BroadcastBatch batch = broadcast(o);
    EXPECT_EQ(batch.queued, 3);
    // A national number reaches the client under its international identifier.
    for (const QString& id : QStringList{"243810000001", "243810000002", "243810000003"}) {
        // The second and third numbers had no conversation before, so the broadcast has to create
        // it with its message and stage.
        EXPECT_EQ(messagesOf(id).size(), 1) << id.toStdString();
        const models::Conversation c = models::Conversation::fromMap(
            stored(conversationPath(id)).value_or(QVariantMap()), id);
        EXPECT_EQ(c.stage, "Client") << id.toStdString();
    }
    // Tagging changes the stage and leaves the name already on file.
    EXPECT_EQ(stored(conversationPath(QStringLiteral("243810000001")))->value("contactName"), "Awa");
    // The label counts the numbers after the repeated one is dropped.
    EXPECT_EQ(campaign(*batch.campaignId)->value("audience"), "Fichier de 3 numéro(s)");
}

TEST_F(CampaignsFunctionsTest, DueFollowUpsAreSentOnceAndMoveToTheirNextStep)
{
    const QDateTime now = zerya::now().toUTC();
    // Four follow-ups, two of them to be sent: the first is due at its first step, the second at
    // its last. The third is due only in three days, and the fourth is due but blocked.
    client(QStringLiteral("243810000001"),
           {{"followUpActive", true}, {"followUpStage", 0}, {"followUpStartedAt", now.addDays(-1)},
            {"followUpDueAt", now.addSecs(-60)}});
    client(QStringLiteral("243810000002"),
           {{"followUpActive", true}, {"followUpStage", 3}, {"followUpDueAt", now.addDays(-2)}});
    client(QStringLiteral("243810000003"),
           {{"followUpActive", true}, {"followUpStage", 0}, {"followUpDueAt", now.addDays(3)}});
    client(QStringLiteral("243810000004"),
           {{"followUpActive", true}, {"followUpBlocked", true}, {"followUpDueAt", now.addDays(-1)}});
    signInAs(QStringLiteral("agent"));

    data::BroadcastOptions o = options();
    o.followUpDue = true;
    EXPECT_EQ(broadcast(o).queued, 2);
    const models::Conversation first = models::Conversation::fromMap(
        *stored(conversationPath(QStringLiteral("243810000001"))), QStringLiteral("243810000001"));
    // The sending moves the client one step on and sets a new date, two days ahead. Only the
    // calendar day is compared, since the hour is not what is being tested.
    EXPECT_EQ(first.followUpStage, 1);
    ASSERT_TRUE(first.followUpDueAt.has_value());
    EXPECT_EQ(first.followUpDueAt->toUTC().date(), now.addDays(2).date());
    const models::Conversation last = models::Conversation::fromMap(
        *stored(conversationPath(QStringLiteral("243810000002"))), QStringLiteral("243810000002"));
    EXPECT_FALSE(last.followUpActive) << "past the last step the sequence ends";
    EXPECT_TRUE(messagesOf(QStringLiteral("243810000003")).isEmpty());
    EXPECT_TRUE(messagesOf(QStringLiteral("243810000004")).isEmpty());

    // Nothing is due any more.
    EXPECT_EQ(broadcast(o).queued, 0);
}

TEST_F(CampaignsFunctionsTest, TheDetailGivesTheRecordWithItsDateInSeconds)
{
    // A moment in whole seconds, so it comes back equal even though the detail carries its date in
    // seconds.
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1741185000, Qt::UTC);
    // Written straight to the database, since the test is about reading a record back and not
    // about sending.
    seed({{QStringLiteral("tenants/t1/campaigns/k1"),
           {{"channel", "whatsapp"}, {"templateName", "promo"}, {"recipients", 4}, {"sent", 3}, {"failed", 1},
            {"audience", "Tous les contacts"}, {"at", at},
            {"failedContacts", QVariantList{QVariantMap{{"convId", "2438"}, {"name", "Awa"}, {"error", "Refusé"}}}}}}});
    signInAs(QStringLiteral("tenant_admin"));
    const models::CampaignDetail detail = await(data::CampaignRepository(QStringLiteral("t1")).detail(QStringLiteral("k1")));
    EXPECT_EQ(detail.campaign.id, "k1");
    EXPECT_EQ(detail.campaign.recipients, 4);
    EXPECT_EQ(detail.campaign.sent, 3);
    ASSERT_TRUE(detail.campaign.at.has_value());
    EXPECT_EQ(detail.campaign.at->toUTC(), at);
    ASSERT_EQ(detail.campaign.failures.size(), 1);
    // The failure's label is the contact's name, not the conversation's id.
    EXPECT_EQ(detail.campaign.failures[0].label, "Awa");
    // With no figures from the platform the detail still succeeds and gives a reason for their
    // absence, which is not the same as the figures being switched off.
    EXPECT_FALSE(detail.meta.has_value());
    EXPECT_FALSE(detail.reason.isEmpty());
    EXPECT_FALSE(detail.insightsOff());

    // An unknown campaign reaches the caller as a message for the user, as the prefix added by
    // refusalOf shows.
    EXPECT_EQ(refusalOf(data::CampaignRepository(QStringLiteral("t1")).detail(QStringLiteral("absent"))),
              "message: Campagne introuvable.");
}

TEST_F(CampaignsFunctionsTest, BuyersOfAProductOnADayOrSinceThen)
{
    // Sales at noon, local time: the days are the machine's calendar days.
    const QDate today = zerya::now().toLocalTime().date();
    // Noon on the local calendar day, stored in UTC. Being far from midnight, it stays on the
    // intended day.
    auto noon = [&](int daysAgo) { return QDateTime(today.addDays(-daysAgo), QTime(12, 0)).toUTC(); };
    // Stores an operation with a single product line. Quantity, kind, client, product and
    // workspace vary, because each of them decides whether the sale counts.
    auto sale = [&](const QString& id, const QString& kind, const QString& conversation, const QString& product,
                    int qte, const QDateTime& at, const QString& tenant = QStringLiteral("t1")) {
        const QVariantMap line{{"productId", product}, {"name", "Article"}, {"qte", qte}, {"pv", 10.0}};
        seed({{QStringLiteral("tenants/%1/operations/%2").arg(tenant, id),
               {{"kind", kind}, {"conversationId", conversation}, {"contactName", QStringLiteral("Client ") + conversation},
                {"phone", conversation}, {"city", "Gombe"}, {"lines", QVariantList{line}}, {"createdAt", at}}}});
    };
    // Only c7 has a file with an address. The operations carry none, so an address in the result
    // must come from here.
    client(QStringLiteral("c7"), {{"business", QVariantMap{{"email", "c7@exemple.cd"}}}});
    // One minute past midnight and not noon, which may still lie ahead when the test runs.
    sale("o1", "sale", "c0", "p1", 2, QDateTime(today, QTime(0, 1)).toUTC());
    sale("o2", "sale", "c7", "p1", 1, noon(7));
    // An invoice counts as a purchase like a sale, and it falls on the same day for the same
    // client.
    sale("o3", "invoice", "c7", "p1", 3, noon(7).addSecs(60));
    sale("o4", "sale", "c3", "p2", 1, noon(3));
    // A demonstration is not a purchase, so c4 must not appear in any answer.
    sale("o5", "demo", "c4", "p1", 1, noon(2));
    sale("o6", "sale", "", "p1", 1, noon(1));
    sale("x1", "sale", "c9", "p1", 1, noon(0), QStringLiteral("t2"));
    signInAs(QStringLiteral("agent"), QStringLiteral("t1"), {QStringLiteral("canProductCampaign")});
    const data::ProductCampaignRepository repository;

    // Only the day seven days ago: o2 and o3 are joined into one buyer, with 1 + 3 = 4 articles.
    const models::ProductBuyersResult onTheDay = await(repository.buyers(7, QStringLiteral("p1"), false, "t1"));
    ASSERT_EQ(onTheDay.buyers.size(), 1);
    EXPECT_EQ(onTheDay.buyers[0].conversationId, "c7");
    EXPECT_EQ(onTheDay.buyers[0].qte, 4) << "both purchases of that day";
    EXPECT_EQ(onTheDay.buyers[0].email, "c7@exemple.cd") << "from the client's file";
    EXPECT_FALSE(onTheDay.truncated);

    // The same day up to now. This adds c0 from today; the demonstration, the sale without a
    // client and the one in t2 stay out.
    const models::ProductBuyersResult since = await(repository.buyers(7, QStringLiteral("p1"), true, "t1"));
    QStringList ids;
    for (const auto& b : since.buyers)
        ids << b.conversationId;
    EXPECT_EQ(ids, (QStringList{"c0", "c7"})) << "newest first, sales without a client left out";

    // Zero days means today, where only c0 bought in t1.
    EXPECT_EQ(await(repository.buyers(0, QStringLiteral("p1"), false, "t1")).buyers.size(), 1);
    // The starting day itself is included: the only sale of p2 was made exactly three days ago.
    EXPECT_TRUE(await(repository.buyers(3, QStringLiteral("p2"), true, "t1")).buyers.size() == 1);
}

} // namespace
} // namespace zerya::test
