/*
 * Runs the city report fetch against a fake functions server whose reply depends on the city asked
 * for. One good call checks the report and the exact payload; a refusal, an unreadable reply and
 * an unreachable host then check which sentence the caller gets.
 */
#include "ads/data/city_ad_repository.h"

#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::CityAdException;
using data::CityAdRepository;
using data::CityAdRequest;
using test::FakeFunctionsServer;

TEST(CityAdFetch, SendsTheRequestAndRewordsEveryFailure)
{
    FakeFunctionsServer server;
    server.on("cityAdReport", [](const FakeFunctionsServer::Request& r) {
        const QString city = r.data.toMap().value("city").toString();
        if (city == "refusee")
            return FakeFunctionsServer::Reply::error("PERMISSION_DENIED", "Cette entreprise n'est pas la vôtre.", 403);
        // The count is text and the city is absent, so this successful reply cannot be read as a
        // report.
        if (city == "illisible")
            return FakeFunctionsServer::Reply::ok(QVariantMap{{"messagesIn", "12"}});
        return FakeFunctionsServer::Reply::ok(QVariantMap{{"city", city}, {"messagesIn", 12}});
    });
    const CityAdRepository repository(data::CallableClient(server.url(), nullptr));
    // The product fields and the hour offset are left unset, to see what the request sends for
    // them.
    const auto ask = [](const QString& city) {
        CityAdRequest request;
        request.tenantId = "t1";
        request.city = city;
        request.from = QDateTime::fromMSecsSinceEpoch(1000);
        request.to = QDateTime::fromMSecsSinceEpoch(2000);
        request.agentName = "Awa";
        request.endHour = 17;
        return request;
    };

    const models::CityAdReport report = test::await(repository.fetch(ask("Kolwezi")));
    EXPECT_EQ(report.city, "Kolwezi");
    EXPECT_EQ(report.messagesIn, 12);
    // One fetch makes one call; the check is fatal because the next line takes the first request.
    ASSERT_EQ(server.callCount("cityAdReport"), 1);
    // The whole map is compared, so an added or dropped key fails. Instants travel as
    // milliseconds, unset product fields as empty strings, and the unset offset as 1.
    EXPECT_EQ(server.requests().first().data.toMap(),
              (QVariantMap{{"tenantId", "t1"},
                           {"city", "Kolwezi"},
                           {"from", 1000},
                           {"to", 2000},
                           {"productId", ""},
                           {"productName", ""},
                           {"agentName", "Awa"},
                           {"endHour", 17},
                           {"utcOffsetHours", 1}}));

    // Catches only CityAdException, so another exception type escapes and fails the test. The
    // closing text matches no expected sentence, so a fetch that succeeds fails too.
    const auto failureOf = [&repository](const CityAdRequest& request) -> QString {
        try {
            test::await(repository.fetch(request));
        } catch (const CityAdException& e) {
            return e.message();
        }
        return QStringLiteral("(no failure)");
    };
    const QString generic = QStringLiteral("Suivi publicitaire indisponible. Réessayez.");
    // The server's own refusal is passed on word for word.
    EXPECT_EQ(failureOf(ask("refusee")), "Cette entreprise n'est pas la vôtre.");
    EXPECT_EQ(failureOf(ask("illisible")), generic) << "no partial report";

    // A call that never reaches a host: the client's own sentence.
    const CityAdRepository nowhere(data::CallableClient(QStringLiteral("http://127.0.0.1:1"), nullptr));
    try {
        test::await(nowhere.fetch(ask("Kolwezi")));
        // Reached only if the fetch returns normally.
        ADD_FAILURE() << "no host answered";
    } catch (const CityAdException& e) {
        EXPECT_EQ(e.message(), data::CallableException::networkUnavailable().message());
    }
}
