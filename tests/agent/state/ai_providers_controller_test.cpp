/*
 * Runs the AI providers controller against a fake functions server and follows what it tells
 * through four signals, noted in one list so that their order can be compared. Reads fill the list
 * of providers; writes go to a server function and, once accepted, lead to a new read. A trial
 * differs from both, as its outcome comes back as a value. The tests also cover roles that get no
 * access, overlapping reads, and a controller destroyed while a read is out.
 */
#include "agent/state/ai_providers_controller.h"

#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <future>

using namespace zerya;
using state::AiProvidersController;
using test::FakeFunctionsServer;

namespace {

using Reply = FakeFunctionsServer::Reply;

// The name is the id in capitals, so "groq" gives "GROQ"; that makes it visible below that the
// activated signal carries the name and not the id.
QVariantMap apcProvider(const QString& id)
{
    return {{"id", id}, {"name", id.toUpper()}, {"family", "openai"}, {"usage", "texte"},
            {"models", QVariantList{"m1"}}, {"model", "m1"}, {"hasKey", true}};
}

// What the controller told, in order.
struct ApcEvents {
    // All four signals go to the same list, since the tests need to know whether a message comes
    // before or after the reading it goes with.
    explicit ApcEvents(AiProvidersController& c)
    {
        QObject::connect(&c, &AiProvidersController::changed, &c, [this, &c] {
            said << (c.loading() ? QStringLiteral("loading") : QStringLiteral("loaded:") + c.error());
        });
        QObject::connect(&c, &AiProvidersController::failed, &c,
                         [this](const QString& text) { said << QStringLiteral("failed:") + text; });
        QObject::connect(&c, &AiProvidersController::activated, &c,
                         [this](const QString& name) { said << QStringLiteral("activated:") + name; });
        QObject::connect(&c, &AiProvidersController::switchedOff, &c, [this] { said << QStringLiteral("off"); });
    }
    QStringList said;
};

class AiProvidersControllerTest : public ::testing::Test {
protected:
    std::unique_ptr<AiProvidersController> make(const QString& role = QStringLiteral("super_admin"))
    {
        return std::make_unique<AiProvidersController>(models::AppUser("u1", "Opérateur", "op@zerya.test", "t1", role),
                                                       data::CallableClient(server.url(), nullptr));
    }
    // The list is copied into the handler, which goes on answering with it after this call
    // returns.
    void serve(const QVariantList& providers)
    {
        server.on("listAiProviders",
                  [providers](const auto&) { return Reply::ok(QVariantMap{{"providers", providers}}); });
    }
    // Keeps the controller's order, so comparisons also check that the server's order is
    // respected.
    static QStringList ids(const AiProvidersController& c)
    {
        QStringList out;
        for (const models::AiProvider& p : c.providers())
            out << p.id;
        return out;
    }

    FakeFunctionsServer server;
};

} // namespace

TEST_F(AiProvidersControllerTest, AnyoneButTheOperatorGetsNoRepositoryAndNoCall)
{
    // A good reply is ready, so the absence of requests below comes from the controller and not
    // from a server with nothing to say.
    serve({apcProvider("groq")});
    for (const char* role : {"tenant_admin", "agent"}) {
        const auto c = make(role);
        EXPECT_FALSE(c->allowed());
        EXPECT_FALSE(c->loading());
        ApcEvents events(*c);
        test::await(c->charger());
        test::await(c->toutEteindre());
        // A trial without access is silent: its failure text is empty, as it is for a trial that
        // was answered.
        EXPECT_EQ(test::await(c->essayer(QStringLiteral("groq"))).failure, QString());
        EXPECT_TRUE(events.said.isEmpty());
    }
    const AiProvidersController nobody(std::nullopt, std::nullopt);
    EXPECT_FALSE(nobody.allowed());
    EXPECT_EQ(server.requests().size(), 0);
}

TEST_F(AiProvidersControllerTest, AReadFillsTheListAndAFailedOneKeepsItsText)
{
    server.on("listAiProviders",
              [](const auto&) { return Reply::error("PERMISSION_DENIED", "Réservé à l'opérateur.", 403); });
    const auto c = make();
    EXPECT_TRUE(c->allowed());
    EXPECT_TRUE(c->loading()); // before the first read
    ApcEvents events(*c);
    test::await(c->charger());
    EXPECT_FALSE(c->loading());
    EXPECT_EQ(c->error(), QStringLiteral("Réservé à l'opérateur."));
    EXPECT_TRUE(c->providers().isEmpty());

    // The entry that is not a map is skipped without failing the read: three entries in, two
    // providers out, in the same order.
    serve({apcProvider("groq"), "not a map", apcProvider("deepseek")});
    test::await(c->charger());
    EXPECT_TRUE(c->error().isEmpty());
    EXPECT_EQ(ids(*c), (QStringList{"groq", "deepseek"}));
    EXPECT_EQ(events.said, (QStringList{"loading", "loaded:Réservé à l'opérateur.", "loading", "loaded:"}));
}

TEST_F(AiProvidersControllerTest, OnlyTheLatestReadLands)
{
    // The first read is held on the server until the second is asked.
    std::promise<void> release;
    // Copied into the handler below, which blocks on it for the first call only.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> reads{0};
    server.on("listAiProviders", [released, &reads](const auto&) {
        if (++reads == 1) {
            released.wait();
            return Reply::error("INTERNAL", "Lecture dépassée.", 500);
        }
        return Reply::ok(QVariantMap{{"providers", QVariantList{apcProvider("groq")}}});
    });
    const auto c = make();
    ApcEvents events(*c);
    QCoro::Task<void> first = c->charger();
    // The second read may start only once the server holds the first, or the wrong one could be
    // blocked.
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("listAiProviders") == 1; }));
    QCoro::Task<void> second = c->charger();
    release.set_value();
    test::await(std::move(second));
    // Lets the overtaken read run to its end before checking that its error was not kept.
    test::await(std::move(first));
    EXPECT_TRUE(c->error().isEmpty());
    EXPECT_EQ(ids(*c), QStringList{"groq"});
    EXPECT_EQ(events.said, (QStringList{"loading", "loading", "loaded:"}));
}

TEST_F(AiProvidersControllerTest, AWriteThatGoesThroughReadsAgainAndARefusalIsTold)
{
    const models::AiProvider groq = models::AiProvider::fromMap(apcProvider("groq"));
    // One row for each write, run first against a refusal and then against an acceptance. The
    // place of the message differs: activated is told before the new read starts, switchedOff
    // after it has ended, and a deletion has no message of its own.
    const struct {
        const char* function;
        std::function<QCoro::Task<void>(AiProvidersController&)> write;
        QStringList done; // what is told once the write went through
    } cases[] = {
        {"activateAiProvider", [groq](AiProvidersController& c) { return c.activer(groq); },
         {"activated:GROQ", "loading", "loaded:"}},
        {"deleteAiProvider", [](AiProvidersController& c) { return c.supprimer(QStringLiteral("groq")); },
         {"loading", "loaded:"}},
        {"deactivateAiProviders", [](AiProvidersController& c) { return c.toutEteindre(); },
         {"loading", "loaded:", "off"}},
    };
    serve({apcProvider("groq")});
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.function);
        const auto c = make();
        ApcEvents events(*c);
        server.on(tc.function, [](const auto&) { return Reply::error("INTERNAL", "Le coffre ne répond pas.", 500); });
        // The server outlives the rows and its counts add up, so the checks compare with the count
        // at the start of the row. The second row, for example, starts at 1.
        const int reads = server.callCount("listAiProviders");
        test::await(tc.write(*c));
        // A refusal gives its text and nothing else: no loading state, and no new read as nothing
        // changed on the server.
        EXPECT_EQ(events.said, QStringList{"failed:Le coffre ne répond pas."});
        EXPECT_EQ(server.callCount("listAiProviders"), reads);

        events.said.clear();
        server.on(tc.function, [](const auto&) { return Reply::ok(QVariantMap()); });
        test::await(tc.write(*c));
        EXPECT_EQ(events.said, tc.done);
        EXPECT_EQ(server.callCount("listAiProviders"), reads + 1);
        // This controller never called charger(), so the list can only come from the read that
        // followed the write.
        EXPECT_EQ(ids(*c), QStringList{"groq"});
    }
    QVariantMap off;
    // Keeps the last matching request. toutEteindre() takes no argument, yet its call must name
    // the usage it applies to.
    for (const FakeFunctionsServer::Request& r : server.requests())
        if (r.function == "deactivateAiProviders")
            off = r.data.toMap();
    EXPECT_EQ(off, (QVariantMap{{"usage", "texte"}}));
}

TEST_F(AiProvidersControllerTest, ATrialGivesTheProvidersAnswerOrTheCallsFailure)
{
    serve({});
    const auto c = make();
    // The call itself succeeds here and it is the provider that says no. That counts as a result
    // with ok false, its text taken from the "erreur" key, and not as a failure.
    server.on("testAiProvider",
              [](const auto&) { return Reply::ok(QVariantMap{{"ok", false}, {"erreur", "401 clé invalide"}}); });
    const AiProvidersController::Trial answered = test::await(c->essayer(QStringLiteral("groq")));
    // Has to hold before result is dereferenced below.
    ASSERT_TRUE(answered.result.has_value());
    EXPECT_FALSE(answered.result->ok);
    EXPECT_EQ(answered.result->texte, QStringLiteral("401 clé invalide"));
    EXPECT_TRUE(answered.failure.isEmpty());
    EXPECT_EQ(server.requests().constLast().data.toMap().value("id"), QStringLiteral("groq"));

    server.on("testAiProvider",
              [](const auto&) { return Reply::error("INTERNAL", "Le service ne répond pas.", 500); });
    const AiProvidersController::Trial failed = test::await(c->essayer(QStringLiteral("groq")));
    // When the call fails there is no result at all, and the server's text goes into failure.
    // Callers can tell the two cases apart by whether result is set.
    EXPECT_FALSE(failed.result.has_value());
    EXPECT_EQ(failed.failure, QStringLiteral("Le service ne répond pas."));
}

TEST_F(AiProvidersControllerTest, AReadOutWhenTheControllerGoesEndsWithIt)
{
    serve({apcProvider("groq")});
    auto c = make();
    QCoro::Task<void> read = c->charger();
    // The controller goes while its task is still held here. The task must then finish by itself;
    // one left waiting for its owner would never set ended.
    c.reset();
    bool ended = false;
    test::await(test::awaitToTheEnd(std::move(read), &ended));
    EXPECT_TRUE(ended);
}
