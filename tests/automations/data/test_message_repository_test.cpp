/*
 * Checks a repository that reads and stores a tenant's test phone number and sends a test message
 * through a callable function. The fixture supplies the document store and the sign-in, while a
 * fake functions server records requests and returns scripted replies. Stored data is seeded and
 * read straight from the tenant document, so the repository is judged against the store and not
 * against itself. The last test makes sending fail in three ways and compares the message carried
 * by the exception.
 */
#include "automations/data/test_message_repository.h"

#include "common/models/auto_message_content.h"
#include "platform/cloud/cloud_error.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QJsonObject>

using namespace zerya;
using data::CallableClient;
using data::TestMessageException;
using data::TestMessageRepository;
using test::FakeFunctionsServer;
using Reply = FakeFunctionsServer::Reply;

namespace {

// Nulls come back from JSON as another kind of null: compare as JSON.
QJsonObject contentAsSent(const QVariant& map)
{
    // Both sides of a comparison must pass through here, even the map that was not sent: a raw
    // QVariantMap on one side would still differ by its kind of null.
    return QJsonObject::fromVariantMap(map.toMap());
}

class TestMessageRepositoryTest : public ::testing::Test {
protected:
    // The body runs after the member initializers, so the repository already exists when the user
    // signs in. It shares the fixture's auth object through its client.
    TestMessageRepositoryTest() { fixture.signInAs(QStringLiteral("tenant_admin")); }

    // Changes the client alone; tenant and document store stay those of the fixture. The
    // initializer of the repository member calls this, so it may use just the members declared
    // before that one.
    TestMessageRepository repositoryWith(CallableClient client)
    {
        return TestMessageRepository(QStringLiteral("t1"), std::move(client), fixture.documents());
    }

    QVariantMap tenantData()
    {
        return test::await(fixture.documents()->doc(QStringLiteral("tenants/t1")).get()).data;
    }

    // Seeds the document without the repository, so the read tests do not depend on
    // rememberTestPhone.
    void setTenant(const QVariantMap& data)
    {
        test::await(fixture.documents()->doc(QStringLiteral("tenants/t1")).set(data, false));
    }

    // Declaration order matters: the repository is built from the server's URL and the fixture's
    // auth, and members are destroyed in reverse, so it goes before both.
    test::CloudFixture fixture;
    FakeFunctionsServer server;
    TestMessageRepository repository = repositoryWith(CallableClient(server.url(), fixture.auth()));
};

TEST_F(TestMessageRepositoryTest, LastNumberIsReadFromTheAutomationMap)
{
    const struct {
        const char* name;
        QVariantMap tenant;
        const char* expected;
    } cases[] = {
        {"no automation map", {{"displayName", "Boutique"}}, ""},
        {"automation is not a map", {{"automation", "x"}}, ""},
        {"no key", {{"automation", QVariantMap{{"welcome", QVariantMap{}}}}}, ""},
        {"a number", {{"automation", QVariantMap{{"testPhone", "+243 812 345 678"}}}}, "+243 812 345 678"},
    };
    // A tenant whose document was not written here gives an empty number, not an exception. A
    // client without a URL is enough, because the number comes from the document store.
    EXPECT_EQ(test::await(TestMessageRepository(QStringLiteral("jamais"), CallableClient(), fixture.documents())
                              .lastTestPhone()),
              QString());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setTenant(c.tenant);
        // One repository serves all the rows while the document changes under it, so a number
        // cached from an earlier row would fail the last one.
        EXPECT_EQ(test::await(repository.lastTestPhone()), QString::fromUtf8(c.expected));
    }
}

TEST_F(TestMessageRepositoryTest, RememberingTheNumberKeepsTheRestOfTheAutomationMap)
{
    const QVariantMap welcome{{"enabled", true}, {"text", "Bienvenue"}};
    setTenant({{"displayName", "Boutique"},
               {"automation", QVariantMap{{"welcome", welcome}, {"testPhone", "111"}}}});

    test::await(repository.rememberTestPhone(QStringLiteral("  +243 812 345 678 ")));

    const QVariantMap tenant = tenantData();
    // The write must spare its neighbours on two levels: displayName beside the automation map,
    // and welcome inside it, next to the replaced "111".
    EXPECT_EQ(tenant.value("displayName"), QStringLiteral("Boutique"));
    const QVariantMap automation = tenant.value("automation").toMap();
    EXPECT_EQ(automation.value("welcome").toMap(), welcome);
    EXPECT_EQ(automation.value("testPhone"), QStringLiteral("+243 812 345 678"));
    EXPECT_EQ(test::await(repository.lastTestPhone()), QStringLiteral("+243 812 345 678"));
}

TEST_F(TestMessageRepositoryTest, SendsTheTrimmedNumberTheAgentAndTheStoredContent)
{
    // The reply carries data that send has no use for; a successful status is enough for it to
    // return without throwing.
    server.on("sendTestMessage", [](const auto&) { return Reply::ok(QVariantMap{{"ignored", 1}}); });
    models::AutoMessageContent content;
    content.text = QStringLiteral("  Bonjour {client}, ici {agent}  ");
    content.kind = models::AutoMessageKind::Buttons;
    content.buttons = {QStringLiteral("Oui"), QStringLiteral(" "), QStringLiteral("Non")};

    test::await(repository.send(content, QString(), QStringLiteral("  +243 812 345 678\t")));
    // The phone is trimmed but the agent is not: " Awa " is expected on the server with both its
    // spaces.
    test::await(repository.send(content, QStringLiteral(" Awa "), QStringLiteral("243812345678")));

    const auto requests = server.requests();
    // Stops the test here, since the lines below index both requests.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].function, QStringLiteral("sendTestMessage"));
    const QVariantMap first = requests[0].data.toMap();
    // QVariantMap returns its keys sorted, hence the alphabetical order. The exact list also
    // proves that fallbackAgent is sent when the agent is empty.
    EXPECT_EQ(first.keys(), (QStringList{"content", "fallbackAgent", "phone"}));
    EXPECT_EQ(first.value("phone"), QStringLiteral("+243 812 345 678"));
    EXPECT_EQ(first.value("fallbackAgent"), QString());
    // Any trimming done by toMap applies to both sides, so this checks that the stored form is
    // what gets sent, not what that form looks like.
    EXPECT_EQ(contentAsSent(first.value("content")), contentAsSent(content.toMap()));
    EXPECT_EQ(requests[1].data.toMap().value("fallbackAgent"), QStringLiteral(" Awa "));
    // Nothing is written for a send.
    EXPECT_FALSE(tenantData().contains("automation"));
}

TEST_F(TestMessageRepositoryTest, EveryFailureBecomesOneMessageForTheUser)
{
    // The inner scope destroys the server and keeps its URL, which leaves an address where this
    // server no longer answers.
    QString closedHost;
    {
        FakeFunctionsServer gone;
        closedHost = gone.url();
    }
    const struct {
        const char* name;
        Reply reply;
        bool hostGone;
        bool tokenFails;
        const char* expected;
    } cases[] = {
        {"refusal", Reply::error("FAILED_PRECONDITION", "Ce numéro n'a pas écrit depuis 24 h.", 400), false, false,
         "Ce numéro n'a pas écrit depuis 24 h."},
        {"no network", Reply::ok({}), true, false, "Réseau indisponible. Vérifiez votre connexion."},
        // The fresh token after a 401 cannot be had: not a callable failure.
        {"other failure", Reply::error("UNAUTHENTICATED", "Jeton expiré.", 401), false, true,
         "Envoi impossible. Réessayez."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.on("sendTestMessage", [reply = c.reply](const auto&) { return reply; });
        // The order counts: a token is obtained while the service is reachable, so the request
        // gets as far as the 401 and it is the renewal that fails.
        if (c.tokenFails) {
            test::await(fixture.auth()->getIdToken());
            fixture.faults()->setUnreachable(true);
        }
        const TestMessageRepository tried =
            c.hostGone ? repositoryWith(CallableClient(closedHost, fixture.auth())) : repository;
        models::AutoMessageContent content;
        content.text = QStringLiteral("Bonjour");
        // Stays in place if nothing is thrown, so a send that wrongly succeeds fails the
        // comparison below.
        QString message = QStringLiteral("(aucune erreur)");
        try {
            test::await(tried.send(content, QString(), QStringLiteral("243812345678")));
        } catch (const TestMessageException& e) {
            message = e.message();
        }
        // Must be undone before the next row, or the fault would leak into it; the fixture is
        // shared by the whole loop.
        fixture.faults()->setUnreachable(false);
        EXPECT_EQ(message, QString::fromUtf8(c.expected));
    }
}

} // namespace
