/*
 * Checks what the analytics repository sends to the analyticsReport function and how it reads the
 * reply, against a fake server and a client without sign-in. The first test makes three calls and
 * compares their arguments afterwards, in order. The second gives a different reply to each call,
 * so its fetches must keep the order of the switch cases.
 */
#include "dashboard/data/analytics_repository.h"

#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zerya;
using data::AnalyticsRepository;
using test::await;
using test::FakeFunctionsServer;
using Reply = FakeFunctionsServer::Reply;

namespace {

AnalyticsRepository artRepository(const FakeFunctionsServer& server)
{
    return AnalyticsRepository(data::CallableClient(server.url(), nullptr));
}

} // namespace

TEST(AnalyticsRepository, SendsTheScopeAndReadsTheResult)
{
    FakeFunctionsServer server;
    server.on("analyticsReport", [](const FakeFunctionsServer::Request&) {
        return Reply::ok(QVariantMap{{"totals", QVariantMap{{"conversations", 4}}},
                                     {"scanned", QVariantMap{{"messages", 12}}},
                                     {"unknown", "ignored"}});
    });
    const AnalyticsRepository repo = artRepository(server);
    // A start with microseconds below zero: the milliseconds round down.
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(-1, Qt::UTC);
    // The same instant expressed in local time: the milliseconds sent must not change with it.
    const QDateTime to = QDateTime::fromMSecsSinceEpoch(1'767'225'599'999, Qt::UTC).toLocalTime();

    const models::AnalyticsReport all = await(repo.fetch(from, to));
    EXPECT_EQ(all.totals.conversations, 4);
    EXPECT_EQ(all.scannedMessages, 12);
    await(repo.fetch(from, to, QStringLiteral("u7"), QStringLiteral("Négociation")));
    // An empty agent is not the same as no agent: this call must send agentUid as "", while the
    // first one leaves the key out.
    await(repo.fetch(from, to, QString(), std::nullopt));

    const QList<FakeFunctionsServer::Request> calls = server.requests();
    ASSERT_EQ(calls.size(), 3);
    // Minutes ahead of UTC, from seconds: one hour is 3600 / 60 = 60. It is the offset of the
    // present moment, not of from or to.
    const qint64 offset = QDateTime::currentDateTime().offsetFromUtc() / 60;
    const QVariantMap base{{"from", -1}, {"to", qint64(1'767'225'599'999)}, {"tzOffset", offset}};
    QVariantMap scoped = base;
    scoped.insert("agentUid", "u7");
    scoped.insert("stage", "Négociation");
    QVariantMap emptyAgent = base;
    emptyAgent.insert("agentUid", "");
    EXPECT_EQ(calls[0].function, "analyticsReport");
    EXPECT_EQ(calls[0].data.toMap(), base);
    EXPECT_EQ(calls[1].data.toMap(), scoped);
    EXPECT_EQ(calls[2].data.toMap(), emptyAgent);
}

TEST(AnalyticsRepository, FailuresReachTheCaller)
{
    FakeFunctionsServer server;
    int step = 0;
    std::mutex lock;
    server.on("analyticsReport", [&](const FakeFunctionsServer::Request&) {
        // step is shared by the calls, and the lock keeps its count right if the handler runs on
        // another thread.
        std::lock_guard guard(lock);
        switch (step++) {
        case 0:
            return Reply::error("PERMISSION_DENIED", QStringLiteral("Réservé à l'administrateur."), 403);
        case 1:
            return Reply::ok(QVariantList{1, 2});
        case 2:
            // Raw JSON keeps the two types apart: the text "7" is refused as a format error, while
            // the number 7 in the next reply is read.
            return Reply::raw(200, R"({"result":{"response":{"firstResponseMedianSec":"7"}}})");
        case 3:
            return Reply::raw(200, R"({"result":{"response":{"firstResponseMedianSec":7}}})");
        default:
            // A number stands where the report expects something else, so the read fails instead
            // of skipping byDay.
            return Reply::ok(QVariantMap{{"byDay", 5}});
        }
    });
    const AnalyticsRepository repo = artRepository(server);
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(0);
    const QDateTime to = QDateTime::fromMSecsSinceEpoch(1000);
    try {
        await(repo.fetch(from, to));
        // Reached only if the refusal did not throw.
        FAIL() << "refusal read as a report";
    } catch (const data::CallableException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Réservé à l'administrateur."));
    }
    EXPECT_TRUE(await(repo.fetch(from, to)).isEmpty()); // a result that is not a map
    EXPECT_THROW(await(repo.fetch(from, to)), models::FormatError);
    EXPECT_EQ(await(repo.fetch(from, to)).response.firstResponseMedianSec, 7);
    EXPECT_THROW(await(repo.fetch(from, to)), models::FormatError);
}
