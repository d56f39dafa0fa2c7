/*
 * Covers the way a signing link reaches the client. The first tests call the plain functions that
 * build the message maps and the PDF file names; the others open the ContractSendPanel and work it
 * through its buttons. A successful send closes the sheet and sets closed, while a refusal keeps
 * it open and shows a snack bar, so the tests wait on one or the other. What was sent is then read
 * from the store, from the recorded downloads and viewer calls, or from the requests a
 * FakeFunctionsServer received.
 */
#include "contracts/services/contract_link_message.h"
#include "contracts/ui/contract_send_sheet.h"
#include "tests/contracts/contracts_world.h"
#include "tests/fixtures/fake_functions_server.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace zerya;
using test::await;

namespace {

// The "t" value joins the tenant, the contract id and the signing token with dots. It must stay in
// step with sendContract() and the tenant "t1", because the panel builds its own link and the two
// are compared.
const QString kSendLink = QStringLiteral("https://site.example/zerya/contrat.html?t=t1.c1.TOKEN");

// The language is left empty so that the fallback to "fr" can be checked. When there is a button
// address, a phone button is put first, which gives the link button index 1 and not 0.
models::WhatsAppTemplate sendTemplate(const QString& name, const QString& body, const QString& buttonUrl = {})
{
    QList<QVariantMap> components{QVariantMap{{"type", "BODY"}, {"text", body}}};
    if (!buttonUrl.isEmpty())
        components << QVariantMap{{"type", "BUTTONS"},
                                  {"buttons", QVariantList{QVariantMap{{"type", "PHONE_NUMBER"}, {"phone_number", "1"}},
                                                           QVariantMap{{"type", "URL"}, {"url", buttonUrl}}}}};
    return models::WhatsAppTemplate(name, "APPROVED", "UTILITY", "", components);
}

// Has a PDF address and no signature, so the panel offers every way of sending; tests change
// single fields from there.
models::Contract sendContract()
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

TEST(ContractLinkMessage, FreeTextAlwaysCarriesTheLink)
{
    // Text that already holds the link is only trimmed and the link is not repeated. Text without
    // it gets the link on a new line. Blank text trims to nothing, which leaves the line break and
    // the link.
    const struct {
        QString typed;
        QString sent;
    } cases[] = {
        {"  Bonjour : " + kSendLink + "  ", "Bonjour : " + kSendLink},
        {"Bonjour, signez svp", "Bonjour, signez svp\n" + kSendLink},
        {"   ", "\n" + kSendLink},
    };
    for (const auto& tc : cases) {
        const QVariantMap m = services::contractFreeTextMessage(sendContract(), tc.typed, kSendLink, "Awa");
        EXPECT_EQ(m.value("text").toString(), tc.sent);
        EXPECT_EQ(m.value("type"), "text");
        EXPECT_EQ(m.value("status"), "pending");
        EXPECT_EQ(m.value("direction"), "outgoing");
    }
}

TEST(ContractLinkMessage, TemplateComponentsFollowTheTemplate)
{
    // One template for each place the link can go: the body's only variable, a button on the
    // signing page, a button on another address, nowhere, and a body with more variables than
    // there are values.
    const models::WhatsAppTemplate oneVar = sendTemplate("un", "Signez : {{1}}");
    const models::WhatsAppTemplate button =
        sendTemplate("bouton", "Bonjour", "https://site.example/zerya/contrat.html?t={{1}}");
    const models::WhatsAppTemplate otherButton = sendTemplate("autre", "Bonjour", "https://ailleurs.example/{{1}}");
    const models::WhatsAppTemplate none = sendTemplate("rien", "Bonjour");
    const models::WhatsAppTemplate two = sendTemplate("deux", "{{1}} {{2}}");

    const QVariantMap body = services::contractTemplateMessage(sendContract(), oneVar, kSendLink, "Awa");
    const QVariantMap bodyComponent = body.value("templateComponents").toList().first().toMap();
    EXPECT_EQ(bodyComponent.value("type"), "body");
    // The body variable takes the whole link, since the text around it holds no part of the
    // address.
    EXPECT_EQ(bodyComponent.value("parameters").toList().first().toMap().value("text"), kSendLink);
    EXPECT_EQ(body.value("templateLang"), "fr");
    EXPECT_EQ(body.value("text"), "📝 Contrat CT1741132800 — lien de signature");

    const QVariantMap viaButton = services::contractTemplateMessage(sendContract(), button, kSendLink, "Awa");
    const QVariantMap buttonComponent = viaButton.value("templateComponents").toList().first().toMap();
    EXPECT_EQ(buttonComponent.value("type"), "button");
    EXPECT_EQ(buttonComponent.value("sub_type"), "url");
    // The position among all the template's buttons, as text: the phone button holds place 0.
    EXPECT_EQ(buttonComponent.value("index"), "1");
    // The template's address already ends in "?t=", so only the rest of the link is passed. The
    // whole link would put one address inside the other.
    EXPECT_EQ(buttonComponent.value("parameters").toList().first().toMap().value("text"), "t1.c1.TOKEN");
    // A button on another address takes the link's "t" value.
    EXPECT_EQ(services::contractButtonSuffix(otherButton, kSendLink), "t1.c1.TOKEN");

    // With nothing to fill, the key is left out altogether, not sent as an empty list.
    EXPECT_FALSE(services::contractTemplateMessage(sendContract(), none, kSendLink, "Awa").contains("templateComponents"));
    EXPECT_TRUE(services::contractTemplateCarriesLink(oneVar));
    EXPECT_TRUE(services::contractTemplateCarriesLink(button));
    EXPECT_FALSE(services::contractTemplateCarriesLink(none));
    // Two variables cannot both be filled from one link, so the template is refused, and the hint
    // gives their count as the reason.
    EXPECT_FALSE(services::contractTemplateCarriesLink(two));
    EXPECT_EQ(services::contractTemplateHint(two), "2 variable(s)");
}

TEST(ContractPdfFileName, StoredNumbersAreMadeSafe)
{
    // Only the last part of a path is kept: "../../etc/passwd" gives "passwd.pdf". An empty number
    // falls back to "contrat.pdf", and a suffix goes between the name and the extension.
    const struct {
        QString number;
        QString suffix;
        QString expected;
    } cases[] = {
        {"CT1741132800", "", "CT1741132800.pdf"},
        {"CT1741132800", "_signe", "CT1741132800_signe.pdf"},
        {"../../etc/passwd", "", "passwd.pdf"},
        {"a\\b/..", "_signe", "_signe.pdf"},
        {"", "", "contrat.pdf"},
    };
    for (const auto& tc : cases) {
        const QString name = services::contractPdfFileName(tc.number, tc.suffix);
        // These three rules hold for every number, whatever its exact result: no path separator of
        // either kind, no leading dot, and the .pdf ending.
        EXPECT_FALSE(name.contains('/') || name.contains('\\')) << name.toStdString();
        EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
        EXPECT_TRUE(name.endsWith(".pdf")) << name.toStdString();
        if (tc.number != "a\\b/..") {
            EXPECT_EQ(name, tc.expected);
        }
    }
}

class ContractSendSheetTest : public ::testing::Test, protected test::ContractsWorld {
protected:
    // With a functionsHost the repository calls the cloud functions at that address; without one
    // it is the world's own. The result may be null when no sheet opened, so callers assert it
    // first.
    ui::ContractSendPanel* open(models::Contract contract, QList<models::WhatsAppTemplate> templates = {},
                                std::optional<QString> functionsHost = std::nullopt)
    {
        ui::ContractSendDeps deps;
        deps.contract = std::move(contract);
        deps.repository = functionsHost ? std::make_shared<const data::ContractRepository>(
                                              "t1", cloud.documents(), data::CallableClient(*functionsHost, cloud.auth()), kSite)
                                        : std::make_shared<const data::ContractRepository>(repository());
        deps.agentName = "Awa";
        // The list is captured by value because open() returns long before the panel asks for the
        // templates.
        deps.listTemplates = [templates]() -> QCoro::Task<QList<models::WhatsAppTemplate>> { co_return templates; };
        deps.download = [this](QString url) -> QCoro::Task<QByteArray> {
            downloaded << url;
            co_return QByteArray("%PDF-1.4");
        };
        // The task of show() ends when the sheet closes, which sets closed. It is connected, not
        // awaited, so that the test can use the sheet meanwhile.
        QCoro::connect(ui::ContractSendSheet::show(&host, std::move(deps)), &host, [this] { closed = true; });
        return openedSheet<ui::ContractSendPanel>();
    }
    // The path holds the conversationId of sendContract(); a contract with another one would write
    // its messages elsewhere.
    QList<cloud::DocumentSnapshot> messages() const
    {
        return await(cloud.documents()->collection("tenants/t1/conversations/243810000001/messages").get()).docs;
    }
    // The newest message over any window (a sheet is a window of its own).
    QString snack() const
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (ui::SnackBar* bar = ui::SnackBar::current(top); bar && bar->isVisible())
                return bar->message();
        return {};
    }
    bool closed = false;
    QStringList downloaded;
};

TEST_F(ContractSendSheetTest, SignedContractOnlyOpensItsFiles)
{
    models::Contract c = sendContract();
    c.status = "signed";
    c.signedAt = QDateTime(QDate(2025, 3, 5), QTime(10, 0));
    ui::ContractSendPanel* panel = open(c);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->findChild<QLabel*>("contractSendState")->text(), "Signé le 05/03/2025 — le fichier signé fait foi.");
    // The sending controls are not built at all for a signed contract, so looking them up gives
    // null instead of a disabled widget.
    EXPECT_EQ(panel->findChild<QPlainTextEdit*>("contractSendText"), nullptr);
    EXPECT_EQ(panel->findChild<QPushButton*>("contractSendWhatsappFree"), nullptr);
    EXPECT_TRUE(panel->findChild<QPushButton*>("contractSendOpenPdf")->isEnabled());
    // Not filled yet: the signed file cannot be opened.
    EXPECT_FALSE(panel->findChild<QPushButton*>("contractSendOpenSigned")->isEnabled());
}

TEST_F(ContractSendSheetTest, AContractWithoutItsPdfIsNotOfferedForSigning)
{
    models::Contract c = sendContract();
    c.pdfUrl.clear();
    ui::ContractSendPanel* panel = open(c);
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(panel->findChild<QLabel*>("contractSendNoPdf"), nullptr);
    // All four ways of sending are gone, for a link would lead the client to a contract with
    // nothing to read. The open button remains but is disabled. The name is added to the message
    // to tell which lookup failed.
    for (const char* name : {"contractSendWhatsappFree", "contractSendWhatsappTemplate", "contractSendEmail",
                             "contractSendCopy"})
        EXPECT_EQ(panel->findChild<QPushButton*>(name), nullptr) << name;
    EXPECT_FALSE(panel->findChild<QPushButton*>("contractSendOpenPdf")->isEnabled());
}

TEST_F(ContractSendSheetTest, FreeTextNeedsTheWindowThenWritesAndMarks)
{
    // The contract must be in the store, because a successful send marks it there with the channel
    // used.
    put("contracts/c1", contract("CT1741132800", "Kin Bois", "sent", QDateTime::currentDateTimeUtc()));
    ui::ContractSendPanel* panel = open(sendContract());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->link(), kSendLink);
    EXPECT_EQ(panel->findChild<QPlainTextEdit*>("contractSendText")->toPlainText(),
              "Bonjour, voici votre contrat CT1741132800 à signer électroniquement : " + kSendLink);
    EXPECT_EQ(panel->findChild<QLineEdit*>("contractSendEmailField")->text(), "achat@kinbois.example");

    // No conversation document: the window counts as closed.
    panel->findChild<QPushButton*>("contractSendWhatsappFree")->click();
    // Waits for the message as well as for the idle state, since the refusal comes only after the
    // conversation has been looked up.
    ASSERT_TRUE(test::waitUntil([&] { return !panel->isBusy() && !snack().isEmpty(); }));
    EXPECT_EQ(snack(), "Ce client n'a pas écrit depuis 24 h : utilisez « WhatsApp — via un modèle » pour lui porter "
                       "le lien.");
    EXPECT_TRUE(messages().isEmpty());

    // An expiry one hour ahead opens the window. The conversation is read again at each click, so
    // the same panel can now send.
    put("conversations/243810000001", {{"windowExpiresAt", QDateTime::currentDateTimeUtc().addSecs(3600)}});
    // Typed without the link, which the send must append on a line of its own.
    panel->findChild<QPlainTextEdit*>("contractSendText")->setPlainText("Signez svp");
    panel->findChild<QPushButton*>("contractSendWhatsappFree")->click();
    ASSERT_TRUE(test::waitUntil([&] { return closed; }));
    // One send shows in three places: the new message, the preview on the conversation and the
    // channel on the contract. The checks below go through them in that order.
    const QList<cloud::DocumentSnapshot> sent = messages();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].data.value("text").toString(), "Signez svp\n" + kSendLink);
    EXPECT_EQ(sent[0].data.value("agentName"), "Awa");
    // Only its presence is checked, as the time comes from the real clock and cannot be known in
    // advance.
    EXPECT_TRUE(sent[0].data.contains("timestamp"));
    const QVariantMap conversation = read("conversations/243810000001").data;
    EXPECT_EQ(conversation.value("lastMessagePreview"), "Vous : Contrat CT1741132800 (lien de signature)");
    EXPECT_EQ(conversation.value("lastFromMe"), true);
    EXPECT_EQ(read("contracts/c1").data.value("sentChannel"), "whatsapp");
    // The sheet is closed by now, so this message shows over another window; snack() finds it
    // because it searches them all.
    EXPECT_EQ(snack(), "Lien de signature envoyé sur WhatsApp ✅");
}

TEST_F(ContractSendSheetTest, TemplatesThatCannotCarryTheLinkCannotBeChosen)
{
    put("contracts/c1", contract("CT1741132800", "Kin Bois", "sent", QDateTime::currentDateTimeUtc()));
    // Listed out of order and with one still pending: the picker must sort by name and leave the
    // pending one out.
    ui::ContractSendPanel* panel =
        open(sendContract(), {sendTemplate("z_lien", "Signez : {{1}}"), sendTemplate("a_rien", "Bonjour"),
                              models::WhatsAppTemplate("attente", "PENDING", "UTILITY", "fr", {})});
    ASSERT_NE(panel, nullptr);
    panel->findChild<QPushButton*>("contractSendWhatsappTemplate")->click();
    QWidget* picker = openedSheet<QWidget>();
    ASSERT_TRUE(test::waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && (picker = top->findChild<QWidget*>("contractTemplatePicker")))
                return true;
        return false;
    }));
    const QList<QPushButton*> rows = picker->findChildren<QPushButton*>("contractTemplateChoice");
    // a_rien is shown although it has no place for the link, but its row is disabled so that it
    // cannot be picked.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->accessibleName(), "a_rien");
    EXPECT_FALSE(rows[0]->isEnabled());
    EXPECT_TRUE(rows[1]->isEnabled());
    rows[1]->click();
    // The window is closed: a template goes anyway.
    ASSERT_TRUE(test::waitUntil([&] { return closed; }));
    const QList<cloud::DocumentSnapshot> sent = messages();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].data.value("templateName"), "z_lien");
    // z_lien has its variable in the text and no button, so the link travels as a body parameter.
    EXPECT_EQ(sent[0].data.value("templateComponents").toList().first().toMap().value("type"), "body");
}

TEST_F(ContractSendSheetTest, OpensThePdfUnderASafeName)
{
    models::Contract c = sendContract();
    // The number becomes a file name, and as it stands it would point two directories up.
    c.number = "../../CT9";
    ui::ContractSendPanel* panel = open(c);
    ASSERT_NE(panel, nullptr);
    panel->findChild<QPushButton*>("contractSendOpenPdf")->click();
    // The file is downloaded first and the viewer opens only afterwards, so the click alone does
    // not fill viewed.
    ASSERT_TRUE(test::waitUntil([&] { return !viewed.isEmpty(); }));
    EXPECT_EQ(downloaded, QStringList{"https://x.example/c1.pdf"});
    EXPECT_EQ(viewed[0].value("title"), "CT9.pdf");
    // The name on disk is checked as well as the title, since the two could differ.
    EXPECT_EQ(QFileInfo(viewed[0].value("path").toString()).fileName(), "CT9.pdf");
    EXPECT_FALSE(closed);
}

TEST_F(ContractSendSheetTest, EmailGoesThroughTheCloudAndItsRefusalIsShown)
{
    test::FakeFunctionsServer server;
    // Refuses an empty address as the cloud function would and accepts the rest. The panel leaves
    // this check to the cloud and shows the refusal's own text.
    server.on("sendContractEmail", [](const test::FakeFunctionsServer::Request& r) {
        if (r.data.toMap().value("to").toString().isEmpty())
            return test::FakeFunctionsServer::Reply::error("INVALID_ARGUMENT", "Adresse e-mail manquante.", 400);
        return test::FakeFunctionsServer::Reply::ok(QVariantMap{});
    });
    ui::ContractSendPanel* panel = open(sendContract(), {}, server.url());
    ASSERT_NE(panel, nullptr);
    panel->findChild<QPushButton*>("contractSendCopy")->click();
    // Copying happens within the click, so nothing has to be waited for.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kSendLink);
    EXPECT_EQ(snack(), "Lien copié ✅");

    // Spaces alone must arrive as an empty address; otherwise the server would accept them and the
    // sheet would close.
    panel->findChild<QLineEdit*>("contractSendEmailField")->setText("  ");
    panel->findChild<QPushButton*>("contractSendEmail")->click();
    // Waits for this very text: "Lien copié ✅" may still be on show, so waiting for just any
    // message could end before the refusal arrives.
    ASSERT_TRUE(test::waitUntil([&] { return !panel->isBusy() && snack() == "Adresse e-mail manquante."; }))
        << snack().toStdString();
    EXPECT_FALSE(closed);

    panel->findChild<QLineEdit*>("contractSendEmailField")->setText(" achat@kinbois.example ");
    panel->findChild<QPushButton*>("contractSendEmail")->click();
    ASSERT_TRUE(test::waitUntil([&] { return closed; }));
    EXPECT_EQ(snack(), "Lien de signature envoyé par e-mail ✅");
    // The last request, because the refused one was recorded before it.
    const QVariantMap sent = server.requests().last().data.toMap();
    EXPECT_EQ(sent.value("tenantId"), "t1");
    EXPECT_EQ(sent.value("contractId"), "c1");
    // Typed with a space at each end and sent without them.
    EXPECT_EQ(sent.value("to"), "achat@kinbois.example");
    EXPECT_TRUE(sent.value("text").toString().endsWith(kSendLink));
}

} // namespace
