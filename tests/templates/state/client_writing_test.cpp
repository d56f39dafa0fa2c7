// The writing sheets' calls without the sheets: the templates offered, a
// template sent and its failure, and a controller that goes while it sends.

#include "templates/state/client_writing.h"

#include "base/completion.h"
#include "base/guarded_await.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zerya;
using state::ClientWriting;
using test::await;
using test::FakeFunctionsServer;

namespace {

// Shaped as the listTemplates function answers: the text sits in a component of type BODY, not in
// a field of its own.
QVariantMap listedTemplate(const QString& name, const QString& status, const QString& body)
{
    return {{"name", name},
            {"status", status},
            {"language", "fr"},
            {"components", QVariantList{QVariantMap{{"type", "BODY"}, {"text", body}}}}};
}

// Wires a ClientWriting to a fake functions server and to a text sender that the test can hold
// open. The controller is held by a QPointer, so a test may delete it midway.
class ClientWritingTest : public ::testing::Test {
protected:
    ClientWritingTest()
    {
        // One approved and one pending template, so that the filter given to the controller has
        // something to leave out.
        server.on("listTemplates", [](const FakeFunctionsServer::Request&) {
            return FakeFunctionsServer::Reply::ok(QVariantMap{
                {"templates", QVariantList{listedTemplate("relance", "APPROVED", "Bonjour {{1}}."),
                                           listedTemplate("brouillon", "PENDING", "Pas encore")}}});
        });
        state::ClientWritingCalls calls;
        calls.templates = data::TemplateRepository(data::CallableClient(server.url(), nullptr));
        calls.functions = data::CallableClient(server.url(), nullptr);
        // Creates the gate when called, then stays suspended until the test finishes it. Nothing
        // captured is read after the wait, which matters because the closure may be gone with the
        // controller by then.
        calls.sendText = [this](QString, QString) -> QCoro::Task<void> {
            gate = std::make_shared<Completion>();
            co_await Completion::wait(gate);
        };
        flows = new ClientWriting(calls, [](const models::WhatsAppTemplate& t) { return t.isApproved(); });
    }
    // The QPointer turns null when a test has already deleted the controller, and deleting null
    // does nothing.
    ~ClientWritingTest() override { delete flows.data(); }

    FakeFunctionsServer server;
    std::shared_ptr<Completion> gate;
    QPointer<ClientWriting> flows;
};

} // namespace

// The approved templates only; one sent fills its variables; a refusal is
// kept as the error and ends the send.
TEST_F(ClientWritingTest, OffersTheApprovedTemplatesAndSaysWhyASendFailed)
{
    await(flows->loadTemplates());
    // Must hold before first() is called on the list.
    ASSERT_EQ(flows->templates().size(), 1);
    EXPECT_EQ(flows->templates().first().name(), "relance");

    server.on("broadcastTemplate", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::ok(QVariantMap{{"queued", 1}});
    });
    // The single value fills {{1}}, so "Bonjour {{1}}." reaches the server as "Bonjour Awa."
    EXPECT_TRUE(await(flows->sendTemplate(flows->templates().first(), {"Awa"}, "243810000001", "Bea")));
    const QVariantMap sent = server.requests().last().data.toMap();
    EXPECT_EQ(sent.value("renderedBody").toString(), "Bonjour Awa.");
    EXPECT_EQ(sent.value("phones").toStringList(), QStringList{"243810000001"});
    EXPECT_FALSE(flows->sending());

    // Replaces the handler registered above, so the identical call is now refused and the server's
    // own message becomes the error.
    server.on("broadcastTemplate", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::error("FAILED_PRECONDITION", "Compte WhatsApp non raccordé.", 400);
    });
    EXPECT_FALSE(await(flows->sendTemplate(flows->templates().first(), {"Awa"}, "243810000001", "Bea")));
    EXPECT_EQ(flows->error(), "Compte WhatsApp non raccordé.");
    EXPECT_FALSE(flows->sending());
}

// The sheet closes while its message is being stored: the send ends there.
TEST_F(ClientWritingTest, ASendEndsWithItsController)
{
    auto sending = flows->sendText(QStringLiteral("243810000001"), QStringLiteral("Bonjour"));
    // A gate exists only once sendText has been entered, so this shows that the send ran that far
    // before returning its task. It also protects the call to finish() below.
    ASSERT_NE(gate, nullptr);
    EXPECT_TRUE(flows->sending());
    // The order matters: the controller goes while the send is suspended, and the gate opens
    // afterwards. Resuming must then raise OwnerGone instead of touching the deleted controller.
    delete flows.data();
    gate->finish();
    EXPECT_THROW(await(std::move(sending)), OwnerGone);
}
