/*
 * Runs the controller that sends or opens a trade document, with a fake functions server behind it
 * and signal spies in front. A test saves a document, builds a controller for it, awaits an
 * action, then compares the emitted sent, failed and busy signals with the calls the server
 * received. Template listing and download are replaced by coroutines steered through fixture
 * fields, so failures and a pending download can be staged. An accepted action is expected to
 * report busy once and idle once, whether it succeeds or fails.
 */
#include "tests/trade/trade_world.h"

#include "base/completion.h"
#include "trade/state/send_trade_doc_controller.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <stdexcept>

using namespace zerya;
using models::TradeDoc;
using models::TradeDocType;
using models::WhatsAppTemplate;
using state::SendTradeDocController;
using test::await;
using test::FakeFunctionsServer;

namespace {

// An empty header format leaves the HEADER component out. The body always has exactly one
// variable, so the header and the status alone decide whether a template fits.
WhatsAppTemplate withHeader(const QString& name, const QString& status, const QString& headerFormat,
                            const QString& language = "fr")
{
    QList<QVariantMap> components;
    if (!headerFormat.isEmpty())
        components << QVariantMap{{"type", "HEADER"}, {"format", headerFormat}};
    components << QVariantMap{{"type", "BODY"}, {"text", "Bonjour {{1}}"}};
    return WhatsAppTemplate(name, status, "UTILITY", language, components);
}

class SendTradeDocControllerTest : public ::testing::Test, protected test::TradeWorld {
protected:
    // The host is the controller's parent, and deleting a QObject removes it from its parent, so
    // it is not deleted twice. Doing it here also ends the controller before the fields its
    // dependencies refer to.
    ~SendTradeDocControllerTest() override { delete controller; }

    // Stores the document and returns it with the id it was given, which the server calls are
    // later compared with.
    TradeDoc saved(TradeDocType type)
    {
        TradeDoc d;
        d.type = type;
        d.number = type == TradeDocType::po ? "BC17" : "PF17";
        d.partyName = "Kin Bureau";
        d.pdfUrl = "https://files.example/doc.pdf";
        d.id = await(repository().saveDoc(d));
        return d;
    }
    // Shown PDFs come from the host, the controller's parent.
    SendTradeDocController* make(const TradeDoc& doc, const QString& tenantId = "t1")
    {
        delete controller;
        SendTradeDocController::Deps deps;
        deps.documents = cloud.documents();
        deps.client = data::CallableClient(server.url(), cloud.auth());
        // Reads the fixture's fields when it runs, so they can be set before or after make(). The
        // exception travels through the task to whoever awaits it.
        deps.listTemplates = [this]() -> QCoro::Task<QList<WhatsAppTemplate>> {
            if (listFailure)
                throw std::runtime_error(listFailure);
            const auto copy = templates;
            co_return copy;
        };
        deps.download = [this](QString) -> QCoro::Task<QByteArray> {
            // While a gate is set the download stays suspended here until the test finishes it,
            // which holds the controller in the middle of an action.
            if (downloadGate)
                co_await Completion::wait(downloadGate);
            co_return QByteArray("%PDF-1.4 test");
        };
        controller = new SendTradeDocController(doc, "Awa", tenantId, deps, &host);
        failed = std::make_unique<QSignalSpy>(controller, &SendTradeDocController::failed);
        sent = std::make_unique<QSignalSpy>(controller, &SendTradeDocController::sent);
        busy = std::make_unique<QSignalSpy>(controller, &SendTradeDocController::busyChanged);
        return controller;
    }
    // Collects the first argument of each emission, in order.
    QStringList texts(const QSignalSpy& spy) const
    {
        QStringList out;
        for (const QList<QVariant>& args : spy)
            out << args.at(0).toString();
        return out;
    }
    QList<bool> busySteps() const
    {
        QList<bool> out;
        for (const QList<QVariant>& args : *busy)
            out << args.at(0).toBool();
        return out;
    }

    SendTradeDocController* controller = nullptr;
    QList<WhatsAppTemplate> templates;
    // Null means that listing succeeds; otherwise this is the text of the exception.
    const char* listFailure = nullptr;
    // Null lets downloads complete at once.
    std::shared_ptr<Completion> downloadGate;
    std::unique_ptr<QSignalSpy> failed;
    std::unique_ptr<QSignalSpy> sent;
    std::unique_ptr<QSignalSpy> busy;
};

TEST_F(SendTradeDocControllerTest, PurchaseOrderGoesThroughTheCloudWithTheChosenTemplateOrNone)
{
    server.on("sendPurchaseOrder", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::ok(QVariantMap{});
    });
    const TradeDoc po = saved(TradeDocType::po);
    make(po);
    // A language other than the default shows that it is taken from the template; without a
    // template, further down, the name is empty and the language is "fr".
    await(controller->sendWhatsapp("Merci de confirmer.", withHeader("bc_doc", "APPROVED", "DOCUMENT", "en_US")));
    QVariantMap call = server.requests().last().data.toMap();
    EXPECT_EQ(call.value("docId").toString(), po.id);
    EXPECT_EQ(call.value("templateName").toString(), "bc_doc");
    EXPECT_EQ(call.value("templateLang").toString(), "en_US");
    EXPECT_EQ(call.value("text").toString(), "Merci de confirmer.");
    EXPECT_EQ(texts(*sent), QStringList{"Bon de commande envoyé(e) sur WhatsApp ✅"});
    // One full cycle: the flag is raised once and lowered once.
    EXPECT_EQ(busySteps(), (QList<bool>{true, false}));

    await(controller->sendWhatsapp("Libre", std::nullopt));
    call = server.requests().last().data.toMap();
    EXPECT_EQ(call.value("templateName").toString(), "");
    EXPECT_EQ(call.value("templateLang").toString(), "fr");
    EXPECT_EQ(sent->count(), 2);
    EXPECT_TRUE(failed->isEmpty());
}

TEST_F(SendTradeDocControllerTest, AFailedActionIsToldAndEndsTheBusyState)
{
    server.on("sendPurchaseOrder", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::error("FAILED_PRECONDITION", "Fournisseur sans numéro.", 400);
    });
    server.on("sendTradeDocEmail", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::error("INVALID_ARGUMENT", "Adresse refusée.", 400);
    });
    struct Case {
        const char* name;
        // Takes the controller as a parameter because make() replaces it for each case.
        std::function<QCoro::Task<void>(SendTradeDocController&)> action;
        QString expected; // a refusal of the documents is told as it is
    };
    const QList<Case> cases{
        {"whatsapp", [](SendTradeDocController& c) { return c.sendWhatsapp("Bonjour", std::nullopt); },
         "Fournisseur sans numéro."},
        {"email", [](SendTradeDocController& c) { return c.sendEmail("Bonjour", "refuse@kin.cd"); },
         "Adresse refusée."},
    };
    const TradeDoc po = saved(TradeDocType::po);
    for (const Case& c : cases) {
        // A new controller per case keeps the signals of the first failure out of the checks on
        // the second.
        make(po);
        await(c.action(*controller));
        EXPECT_EQ(texts(*failed), QStringList{c.expected}) << c.name;
        EXPECT_TRUE(sent->isEmpty()) << c.name;
        EXPECT_EQ(busySteps(), (QList<bool>{true, false})) << c.name;
        EXPECT_FALSE(controller->busy()) << c.name;
    }
}

TEST_F(SendTradeDocControllerTest, EmailGoesToTheGivenAddressWithTheDocumentsKind)
{
    server.on("sendTradeDocEmail", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::ok(QVariantMap{});
    });
    const TradeDoc pf = saved(TradeDocType::proforma);
    make(pf);
    await(controller->sendEmail("Voici l'offre.", "achat@kin.cd"));
    const QVariantMap call = server.requests().last().data.toMap();
    EXPECT_EQ(call.value("docId").toString(), pf.id);
    // The kind sent is the one the model table gives for a proforma, so the test follows that
    // table instead of repeating its text.
    EXPECT_EQ(call.value("docType").toString(), models::tradeKind(TradeDocType::proforma).docType);
    EXPECT_EQ(call.value("to").toString(), "achat@kin.cd");
    EXPECT_EQ(call.value("text").toString(), "Voici l'offre.");
    EXPECT_EQ(texts(*sent), QStringList{"Facture proforma envoyé(e) par e-mail ✅"});
}

TEST_F(SendTradeDocControllerTest, TemplateChoicesOrWhyThereAreNone)
{
    struct Case {
        const char* name;
        QList<WhatsAppTemplate> all;
        const char* listFailure;
        QStringList choices; // empty: none offered
        QString told;        // what `failed` says; empty: nothing
    };
    // The two middle rows have different explanations. "texte" is approved but lacks a document
    // header, so nothing fits; "offre" has the right header but is still pending, so nothing is
    // approved at all.
    const QList<Case> cases{
        {"fitting", {withHeader("texte", "APPROVED", ""), withHeader("offre", "APPROVED", "DOCUMENT")}, nullptr,
         {"offre"}, ""},
        {"none fits", {withHeader("texte", "APPROVED", "")}, nullptr, {},
         "Aucun modèle approuvé ne peut porter cette proforma : il faut un en-tête document, une seule variable et "
         "aucun bouton à lien personnalisé."},
        {"none approved", {withHeader("offre", "PENDING", "DOCUMENT")}, nullptr, {},
         "Aucun modèle approuvé sur votre compte WhatsApp."},
        {"list failed", {}, "hors ligne", {}, "Liste des modèles indisponible : hors ligne"},
    };
    const TradeDoc pf = saved(TradeDocType::proforma);
    for (const Case& c : cases) {
        templates = c.all;
        listFailure = c.listFailure;
        make(pf);
        // No choice is expressed as nullopt, not as an empty list, and comes with an explanation
        // through the failed signal.
        const std::optional<QList<WhatsAppTemplate>> got = await(controller->loadTemplateChoices());
        QStringList names;
        for (const WhatsAppTemplate& t : got.value_or(QList<WhatsAppTemplate>{}))
            names << t.name();
        EXPECT_EQ(got.has_value(), !c.choices.isEmpty()) << c.name;
        EXPECT_EQ(names, c.choices) << c.name;
        EXPECT_EQ(texts(*failed), c.told.isEmpty() ? QStringList{} : QStringList{c.told}) << c.name;
        EXPECT_TRUE(busy->isEmpty()) << c.name << ": picking is not an action";
    }
}

TEST_F(SendTradeDocControllerTest, OneActionAtATime)
{
    server.on("sendTradeDocEmail", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::ok(QVariantMap{});
    });
    downloadGate = std::make_shared<Completion>();
    make(saved(TradeDocType::proforma));
    // Started without being awaited: the task runs up to the gate and stays there, so the
    // controller is busy for the calls that follow. The task is kept to be awaited at the end.
    auto opening = controller->openPdf();
    ASSERT_TRUE(controller->busy());
    // Both calls must return at once without effect. If the second opening were accepted, it would
    // wait on the same gate and the test would hang here.
    await(controller->sendEmail("Bonjour", "achat@kin.cd"));
    await(controller->openPdf());
    EXPECT_EQ(server.callCount("sendTradeDocEmail"), 0);
    // The gate has to be opened before the first task is awaited, or that wait would never end.
    downloadGate->finish();
    await(std::move(opening));
    EXPECT_EQ(shown->size(), 1);
    EXPECT_FALSE(controller->busy());
    // A single cycle shows that the two ignored calls did not touch the busy state either.
    EXPECT_EQ(busySteps(), (QList<bool>{true, false}));
    EXPECT_TRUE(sent->isEmpty()) << "opening the PDF sends nothing";
}

TEST_F(SendTradeDocControllerTest, WithoutAWorkspaceNothingIsSentButThePdfOpens)
{
    make(saved(TradeDocType::po), "");
    EXPECT_FALSE(controller->canSend());
    await(controller->sendWhatsapp("Bonjour", std::nullopt));
    await(controller->sendEmail("Bonjour", "achat@kin.cd"));
    // Both sends stop before reaching the server and before raising the busy flag, so they leave
    // no trace there.
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(busy->isEmpty());
    await(controller->openPdf());
    ASSERT_EQ(shown->size(), 1);
    // The shown file is named after the document's number, "BC17" for this purchase order.
    EXPECT_TRUE(shown->first().endsWith("BC17.pdf"));
    EXPECT_TRUE(failed->isEmpty());
}

TEST_F(SendTradeDocControllerTest, AFailedDownloadIsTold)
{
    // Only the download is supplied, since opening the PDF is the one action used. The controller
    // is built directly because the download installed by make() cannot be told to fail.
    SendTradeDocController::Deps deps;
    deps.download = [](QString) -> QCoro::Task<QByteArray> {
        throw std::runtime_error("réseau coupé");
        // Never reached, but the keyword makes the lambda a coroutine: the exception is then
        // stored in the task and rethrown when it is awaited, instead of escaping from the call
        // itself.
        co_return QByteArray();
    };
    // Stored in the fixture's field so that the destructor deletes it. The fixture's spies are not
    // set up on this path, hence the local one.
    controller = new SendTradeDocController(saved(TradeDocType::proforma), "Awa", "t1", deps, &host);
    QSignalSpy told(controller, &SendTradeDocController::failed);
    await(controller->openPdf());
    ASSERT_EQ(told.count(), 1);
    // A plain exception gets a prefix in front of its text, unlike a server refusal, which is told
    // as it is.
    EXPECT_EQ(told.at(0).at(0).toString(), "Échec : réseau coupé");
    EXPECT_TRUE(shown->isEmpty());
    EXPECT_FALSE(controller->busy());
}

} // namespace
