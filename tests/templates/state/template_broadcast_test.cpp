// A template's broadcast without its sheet: the counts and the batches over
// the functions server of the test, a schedule's failure, and a controller
// that goes while it counts.

#include "templates/state/template_broadcast.h"

#include "base/clock.h"
#include "base/completion.h"
#include "base/guarded_await.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace zerya;
using state::BroadcastOutcome;
using state::TemplateBroadcast;
using test::await;
using test::FakeFunctionsServer;

namespace {

// Gives TemplateBroadcast a server that remembers how many recipients are left, a preview that can
// be held, and a schedule that fails. The counter lives in the fixture, so successive sends in one
// test see it go down.
class TemplateBroadcastTest : public ::testing::Test {
protected:
    TemplateBroadcastTest()
    {
        // 750 recipients in all, whatever the batch size asked.
        server.on("broadcastTemplate", [this](const FakeFunctionsServer::Request& r) {
            const QVariantMap args = r.data.toMap();
            // Never below zero. From 750, batches of 300, 300 and 500 leave 450, 150 and 0, and
            // queue 300, 300 and 150.
            const int left = std::max(0, pending - args.value("batchSize").toInt());
            const int queued = pending - left;
            pending = left;
            // A campaign identifier that is sent comes back as it is; without one a new one is
            // made, camp1 then camp2. The number therefore shows how many campaigns were begun.
            const QString campaign = args.value("campaignId").toString();
            return FakeFunctionsServer::Reply::ok(QVariantMap{
                {"queued", queued},
                {"remaining", left},
                {"campaignId", campaign.isEmpty() ? QStringLiteral("camp") + QString::number(++campaigns) : campaign}});
        });
        // Fixed counts whatever the filters sent: 725 is 750 less 20 lost and 5 workers. They do
        // not follow the pending counter.
        server.on("countConversations", [](const FakeFunctionsServer::Request&) {
            return FakeFunctionsServer::Reply::ok(
                QVariantMap{{"total", 900}, {"filtered", 750}, {"lost", 20}, {"workers", 5}, {"noDate", 3}, {"net", 725}});
        });
        state::BroadcastTemplate tpl;
        tpl.name = QStringLiteral("promo");
        tpl.language = QStringLiteral("fr");
        tpl.body = QStringLiteral("Bonjour {{1}}");
        tpl.variableCount = 1;
        state::BroadcastCalls calls;
        const QString url = server.url();
        calls.repository = [url] { return data::TemplateRepository(data::CallableClient(url, nullptr)); };
        calls.recentRecipients = [this](std::optional<QString>,
                                        std::optional<QString>) -> QCoro::Task<QList<data::LocalRecipient>> {
            // Read when the preview is asked for, so a test must set holdPreview before it starts
            // the count.
            if (holdPreview) {
                held = std::make_shared<Completion>();
                co_await Completion::wait(held);
            }
            co_return QList<data::LocalRecipient>{{"Awa", "243810000001"}};
        };
        calls.schedule = [](data::ScheduledTemplate) -> QCoro::Task<void> {
            throw std::runtime_error("disque plein");
            // Never reached, but it makes the lambda a coroutine: the exception is then kept in
            // the task and thrown where it is awaited, not at the call.
            co_return;
        };
        flows = new TemplateBroadcast(tpl, std::nullopt, calls);
        flows->setStage(QStringLiteral("Devis"));
    }
    ~TemplateBroadcastTest() override { delete flows.data(); }

    // The counts go through the same server, so its requests are filtered by function name and
    // kept in order of arrival.
    QList<QVariantMap> broadcasts() const
    {
        QList<QVariantMap> out;
        for (const auto& r : server.requests())
            if (r.function == "broadcastTemplate")
                out << r.data.toMap();
        return out;
    }

    // Must stay declared before scoped, which is built from it: members are built in this order
    // and destroyed in reverse.
    VirtualClock clock;
    ScopedClock scoped{clock};
    FakeFunctionsServer server;
    int pending = 750;
    int campaigns = 0;
    bool holdPreview = false;
    std::shared_ptr<Completion> held;
    QPointer<TemplateBroadcast> flows;
};

} // namespace

// Batches go out under one campaign while the audience stays; another
// audience (an age bound) starts a new one.
TEST_F(TemplateBroadcastTest, BatchesShareACampaignUntilTheAudienceChanges)
{
    await(flows->refreshTargets());
    // The filtered figure, 750, and not the 900 in all; the breakdown line calls that same 750 the
    // total.
    EXPECT_EQ(flows->recipients(), 750);
    EXPECT_EQ(flows->net(), 725);
    EXPECT_EQ(flows->breakdownLine(), "Total : 750 · dont perdus : 20 · travailleurs exclus : 5 → envoi à 725");
    EXPECT_EQ(flows->previewRows().size(), 1);

    BroadcastOutcome sent = await(flows->send({QStringLiteral("Awa")}, 300));
    EXPECT_EQ(sent.kind, BroadcastOutcome::BatchSent);
    EXPECT_EQ(sent.text, "300 envoyé(s) — 450 restant(s) 📣");
    EXPECT_EQ(flows->campaignId(), "camp1");
    await(flows->refreshTargets());
    // Counting again for the same audience keeps the campaign, so this second batch carries camp1.
    sent = await(flows->send({QStringLiteral("Awa")}, 300));
    EXPECT_EQ(broadcasts().constLast().value("campaignId").toString(), "camp1");
    EXPECT_EQ(broadcasts().constLast().value("renderedBody").toString(), "Bonjour Awa");
    // Adds up both batches, 300 and 300.
    EXPECT_EQ(flows->sentSoFar(), 600);

    // A new age bound changes the audience: the next count drops the campaign and the preview, and
    // the breakdown starts to mention the 3 contacts without an arrival date.
    flows->setAges(30, std::nullopt);
    await(flows->refreshTargets());
    EXPECT_FALSE(flows->campaignId().has_value());
    EXPECT_TRUE(flows->previewRows().isEmpty()) << "an age bound has no preview";
    EXPECT_EQ(flows->breakdownLine(),
              "Total : 750 · dont perdus : 20 · travailleurs exclus : 5 · sans date d'arrivée : 3 (exclus) → envoi à 725");
    // The server has 150 left, so a batch of 500 empties it. The outcome is Done instead of
    // BatchSent, and the text gives the 150 queued by this send, not the 750 of all three.
    sent = await(flows->send({QStringLiteral("Awa")}, 500));
    EXPECT_EQ(sent.kind, BroadcastOutcome::Done);
    EXPECT_EQ(sent.text, "Modèle envoyé à 150 contact(s) 📣");
    // The key itself must be missing, since its presence would tie the batch to the earlier
    // campaign.
    EXPECT_FALSE(broadcasts().constLast().contains("campaignId"));
    EXPECT_EQ(broadcasts().constLast().value("minDaysOld").toInt(), 30);
}

TEST_F(TemplateBroadcastTest, AFailedScheduleSaysWhyAndEndsTheSend)
{
    flows->setScheduled(true);
    flows->setSendAt(QDateTime(QDate(2026, 2, 1), QTime(9, 30)));
    // No count comes first here; a scheduled send goes to the schedule call, whose exception text
    // ends up after "Échec : ".
    const BroadcastOutcome sent = await(flows->send({}, 300));
    EXPECT_EQ(sent.kind, BroadcastOutcome::Failed);
    EXPECT_EQ(sent.text, "Échec : disque plein");
    EXPECT_FALSE(flows->sending());
    // A failed schedule must not fall back to sending at once.
    EXPECT_TRUE(broadcasts().isEmpty());
}

// The sheet closes while its count waits: the count ends there.
TEST_F(TemplateBroadcastTest, ACountEndsWithItsController)
{
    holdPreview = true;
    auto counting = flows->refreshTargets();
    // The preview may be asked for some time after the count starts, so the test waits for it to
    // be held. Deleting sooner would test another moment, and finish() needs a non-null pointer.
    ASSERT_TRUE(test::waitUntil([&] { return held != nullptr; }));
    EXPECT_TRUE(flows->counting());
    delete flows.data();
    held->finish();
    EXPECT_THROW(await(std::move(counting)), OwnerGone);
}
