/*
 * Drives the controller that sends a contract's signing link by WhatsApp or e-mail and opens its
 * PDF. Its signals are gathered in one ordered list, since the order of busy, result and idle is
 * part of what is checked. The fixture supplies templates and downloads from its own fields and
 * keeps messages in a test document store, while e-mail goes through a fake functions server. A
 * WhatsApp free text needs a conversation whose window is open; a template does not need the open
 * window.
 */
#include "contracts/state/contract_send_controller.h"

#include "base/completion.h"
#include "tests/contracts/contracts_world.h"
#include "tests/fixtures/fake_functions_server.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zerya;
using state::ContractSendController;
using test::await;

namespace {

// Carries what the actions draw on: the id and token for the link, the conversation for WhatsApp
// and the PDF's address for opening.
models::Contract cscContract()
{
    models::Contract c;
    c.id = "c1";
    c.number = "CT1741132800";
    c.clientName = "Kin Bois";
    c.conversationId = "243810000001";
    c.signToken = "TOKEN";
    c.pdfUrl = "https://x.example/c1.pdf";
    c.clientEmail = "achat@kinbois.example";
    return c;
}

models::WhatsAppTemplate cscTemplate(const QString& name, const QString& status = QStringLiteral("APPROVED"))
{
    return models::WhatsAppTemplate(name, status, "UTILITY", "fr",
                                    {QVariantMap{{"type", "BODY"}, {"text", "Signez : {{1}}"}}});
}

// What the controller told, in order.
struct CscEvents {
    // The controller is also the context of the connections, so they end with it. The recorder
    // must stay alive as long as the controller can still signal, because the lambdas write into
    // it.
    explicit CscEvents(ContractSendController& c)
    {
        QObject::connect(&c, &ContractSendController::busyChanged, &c,
                         [this, &c] { said << (c.busy() ? QStringLiteral("busy") : QStringLiteral("idle")); });
        QObject::connect(&c, &ContractSendController::failed, &c,
                         [this](const QString& text) { said << QStringLiteral("failed:") + text; });
        QObject::connect(&c, &ContractSendController::sent, &c,
                         [this](const QString& text) { said << QStringLiteral("sent:") + text; });
    }
    QStringList said;
};

class ContractSendControllerTest : public ::testing::Test, protected test::ContractsWorld {
protected:
    // The repository comes from the shared test world unless a host is given. With one, it is
    // rebuilt on the same documents but with its callable functions pointing to that host.
    std::unique_ptr<ContractSendController> make(models::Contract contract = cscContract(),
                                                 std::optional<QString> functionsHost = std::nullopt)
    {
        state::ContractSendDeps deps;
        deps.contract = std::move(contract);
        deps.repository = std::make_shared<const data::ContractRepository>(repository());
        if (functionsHost)
            deps.repository = std::make_shared<const data::ContractRepository>(
                "t1", cloud.documents(), data::CallableClient(*functionsHost, cloud.auth()), kSite);
        deps.agentName = "Awa";
        deps.listTemplates = [this]() -> QCoro::Task<QList<models::WhatsAppTemplate>> {
            if (templatesFailure)
                throw std::runtime_error(templatesFailure->toStdString());
            // The fixture's list is copied rather than moved from, so a later call finds it
            // intact.
            const auto copy = templates;
            co_return copy;
        };
        deps.download = [this](QString url) -> QCoro::Task<QByteArray> {
            // Noted before the failure check, so a download that fails is counted as well.
            downloaded << url;
            if (downloadFailure)
                throw std::runtime_error(downloadFailure->toStdString());
            co_return QByteArray("%PDF-1.4");
        };
        return std::make_unique<ContractSendController>(std::move(deps));
    }
    QList<cloud::DocumentSnapshot> messages() const
    {
        return await(cloud.documents()->collection("tenants/t1/conversations/243810000001/messages").get()).docs;
    }
    void openWindow()
    {
        // One hour ahead of the real clock, which leaves the window open for the length of a test.
        put("conversations/243810000001", {{"windowExpiresAt", QDateTime::currentDateTimeUtc().addSecs(3600)}});
    }

    QList<models::WhatsAppTemplate> templates;
    std::optional<QString> templatesFailure;
    std::optional<QString> downloadFailure;
    QStringList downloaded;
};

} // namespace

TEST_F(ContractSendControllerTest, FreeTextIsRefusedWithoutAConversationOrOutsideTheWindow)
{
    put("contracts/c1", contract("CT1741132800", "Kin Bois", "sent", QDateTime::currentDateTimeUtc()));
    // An empty conversation id marks a contract that is attached to no conversation.
    models::Contract unattached = cscContract();
    unattached.conversationId.clear();
    const struct {
        const char* name;
        models::Contract contract;
        QString said;
    } cases[] = {
        {"no conversation", unattached, "Ce contrat n'est rattaché à aucune conversation."},
        // No conversation document: the window counts as closed.
        {"window closed", cscContract(),
         "Ce client n'a pas écrit depuis 24 h : utilisez « WhatsApp — via un modèle » pour lui porter le lien."},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        const auto c = make(tc.contract);
        CscEvents events(*c);
        // No template means free text, the form subject to the window.
        await(c->sendWhatsapp(std::nullopt, "Signez svp"));
        // A refusal is told between busy and idle, so the user interface has the reason before it
        // is freed, and the controller does not stay locked.
        EXPECT_EQ(events.said, (QStringList{"busy", "failed:" + tc.said, "idle"}));
        EXPECT_FALSE(c->busy());
    }
    EXPECT_TRUE(messages().isEmpty());
    // A refused text must not mark the contract as sent through a channel.
    EXPECT_FALSE(read("contracts/c1").data.contains("sentChannel"));
}

TEST_F(ContractSendControllerTest, TheLinkGoesByFreeTextInTheWindowAndByATemplateOutsideIt)
{
    put("contracts/c1", contract("CT1741132800", "Kin Bois", "sent", QDateTime::currentDateTimeUtc()));
    const auto c = make();
    // The link's parameter joins the tenant, the contract's id and its token with dots: "t1", "c1"
    // and "TOKEN" give t1.c1.TOKEN.
    EXPECT_EQ(c->link(), kSite + "/zerya/contrat.html?t=t1.c1.TOKEN");
    CscEvents events(*c);
    // The window is closed: a template goes anyway.
    await(c->sendWhatsapp(cscTemplate("lien"), QString()));
    // Opened after the template has gone and before the free text. Opened any earlier, it would
    // hide whether a template can do without it.
    openWindow();
    await(c->sendWhatsapp(std::nullopt, "Signez svp"));
    const QString done = "sent:Lien de signature envoyé sur WhatsApp ✅";
    EXPECT_EQ(events.said, (QStringList{"busy", done, "idle", "busy", done, "idle"}));
    QStringList sent;
    // Each message is reduced to its template's name if it has one, otherwise to its text, so that
    // both kinds fit in one list.
    for (const cloud::DocumentSnapshot& m : messages())
        sent << (m.data.contains("templateName") ? m.data.value("templateName").toString()
                                                 : m.data.value("text").toString());
    // Messages are read without a set order, so they are sorted before the comparison.
    sent.sort();
    // The controller adds the link on a new line below the text typed by the user, who need not
    // include it.
    EXPECT_EQ(sent, (QStringList{"Signez svp\n" + c->link(), "lien"}));
    EXPECT_EQ(read("contracts/c1").data.value("sentChannel"), "whatsapp");
}

TEST_F(ContractSendControllerTest, PostedAndMarkedEvenOnceTheControllerIsGone)
{
    put("contracts/c1", contract("CT1741132800", "Kin Bois", "sent", QDateTime::currentDateTimeUtc()));
    openWindow();
    auto c = make();
    bool told = false;
    QObject::connect(c.get(), &ContractSendController::sent, [&told] { told = true; });
    bool ended = false;
    // The sending is started without being awaited, so that the controller can be destroyed while
    // it is under way.
    QCoro::Task<void> sending = test::awaitToTheEnd(c->sendWhatsapp(std::nullopt, "Signez svp"), &ended);
    // From here the sending must not depend on the controller. If it did, a message could be
    // posted without the contract being marked as sent.
    c.reset();
    ASSERT_TRUE(test::waitUntil([&] { return ended; }));
    EXPECT_EQ(messages().size(), 1);
    EXPECT_EQ(read("contracts/c1").data.value("sentChannel"), "whatsapp");
    // The signal needs a living controller, so the work is finished but nobody is told.
    EXPECT_FALSE(told);
}

TEST_F(ContractSendControllerTest, TheApprovedTemplatesComeByNameOrTheReasonThereAreNone)
{
    const auto c = make();
    // The status is compared without regard to case, since "approved" counts like "APPROVED", and
    // the names are given in reverse so that the sorting shows.
    templates = {cscTemplate("z_lien"), cscTemplate("attente", "PENDING"), cscTemplate("a_rien", "approved")};
    const ContractSendController::Templates listed = await(c->approvedTemplates());
    QStringList names;
    for (const models::WhatsAppTemplate& t : listed.approved)
        names << t.name();
    EXPECT_EQ(names, (QStringList{"a_rien", "z_lien"}));
    EXPECT_TRUE(listed.failure.isEmpty());

    // The same empty list has two reasons: the account has templates but none approved, or the
    // list could not be read, in which case the error's text follows a prefix.
    const struct {
        QList<models::WhatsAppTemplate> templates;
        std::optional<QString> failure;
        QString said;
    } cases[] = {
        {{cscTemplate("attente", "PENDING")}, std::nullopt, "Aucun modèle approuvé sur votre compte WhatsApp."},
        {{}, QStringLiteral("jeton expiré"), "Liste des modèles indisponible : jeton expiré"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.said.toStdString());
        // The same controller is asked again and must give the new answer, so the list is fetched
        // at each call and not remembered.
        templates = tc.templates;
        templatesFailure = tc.failure;
        const ContractSendController::Templates none = await(c->approvedTemplates());
        EXPECT_TRUE(none.approved.isEmpty());
        EXPECT_EQ(none.failure, tc.said);
    }
}

TEST_F(ContractSendControllerTest, APdfIsShownUnderASafeNameAndKeepsTheOthersOutUntilClosed)
{
    models::Contract c0 = cscContract();
    // The number becomes a file name, so its path parts must be dropped: "../../CT9" gives
    // CT9.pdf.
    c0.number = "../../CT9";
    const auto c = make(c0);
    CscEvents events(*c);
    // Shared by the test and the viewer's coroutine: the viewer waits on it as if the PDF were on
    // screen, until the test finishes it.
    auto closed = std::make_shared<Completion>();
    QStringList shown;
    // A lambda coroutine reads its captures from the lambda object, not from its own frame. The
    // viewer therefore stays in scope until the opening has ended.
    ContractSendController::Viewer show = [&shown, closed](QString path) -> QCoro::Task<bool> {
        shown << path;
        co_await Completion::wait(closed);
        co_return true;
    };
    bool ended = false;
    QCoro::Task<void> opening = test::awaitToTheEnd(c->openPdf(c0.pdfUrl, QString(), show), &ended);
    // The viewer has been called but has not returned, which is the moment when the controller
    // must still be busy.
    ASSERT_TRUE(test::waitUntil([&] { return !shown.isEmpty(); }));
    EXPECT_TRUE(c->busy());
    EXPECT_EQ(downloaded, QStringList{"https://x.example/c1.pdf"});
    EXPECT_EQ(QFileInfo(shown[0]).fileName(), "CT9.pdf");

    // One action at a time: the second does nothing.
    await(c->openPdf(c0.pdfUrl, QStringLiteral("_signe"), show));
    await(c->sendEmail("Bonjour", "achat@kinbois.example"));
    // Neither second action reached the viewer or the downloader. The event list below also shows
    // that they were dropped without a busy, idle or failed signal of their own.
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(downloaded.size(), 1);

    closed->finish();
    ASSERT_TRUE(test::waitUntil([&] { return ended; }));
    EXPECT_EQ(events.said, (QStringList{"busy", "idle"}));
}

TEST_F(ContractSendControllerTest, AFailureSaysAContractsOwnRefusalAsItIsAndPrefixesTheRest)
{
    test::FakeFunctionsServer server;
    // The server plays the refusal: an empty address gets an error with its own message, and any
    // other address succeeds.
    server.on("sendContractEmail", [](const test::FakeFunctionsServer::Request& r) {
        if (r.data.toMap().value("to").toString().isEmpty())
            return test::FakeFunctionsServer::Reply::error("INVALID_ARGUMENT", "Adresse e-mail manquante.", 400);
        return test::FakeFunctionsServer::Reply::ok(QVariantMap{});
    });
    const auto c = make(cscContract(), server.url());
    CscEvents events(*c);
    // The contract has a client address, yet the empty one given here is what is sent: the
    // controller does not fill it in by itself.
    await(c->sendEmail("Bonjour", QString()));
    // The download now fails with an ordinary exception, not a refusal by the contract functions,
    // so its message is the one that gets the "Échec : " prefix.
    downloadFailure = QStringLiteral("disque plein");
    const ContractSendController::Viewer show = [](QString) -> QCoro::Task<bool> { co_return true; };
    await(c->openPdf(cscContract().pdfUrl, QString(), show));
    // A third action after two failures shows that neither of them left the controller busy.
    await(c->sendEmail("Bonjour " + c->link(), "achat@kinbois.example"));
    EXPECT_EQ(events.said, (QStringList{"busy", "failed:Adresse e-mail manquante.", "idle", "busy",
                                        "failed:Échec : disque plein", "idle", "busy",
                                        "sent:Lien de signature envoyé par e-mail ✅", "idle"}));
    // The refused request came first, so the last one is that of the successful e-mail.
    const QVariantMap sent = server.requests().constLast().data.toMap();
    EXPECT_EQ(sent.value("contractId"), "c1");
    EXPECT_EQ(sent.value("to"), "achat@kinbois.example");
    // The e-mail's text goes out as it was given; the link is there because the caller put it in,
    // unlike the WhatsApp text, to which the controller adds it.
    EXPECT_EQ(sent.value("text"), "Bonjour " + c->link());
}
