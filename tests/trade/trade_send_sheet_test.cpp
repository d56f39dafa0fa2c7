/*
 * Drives the sheet that sends a proforma or a purchase order, from choosing a template to the
 * WhatsApp message, the e-mail or the opened PDF. Each sheet test seeds a conversation or a
 * document in the embedded backend, opens the sheet through the fixture, and awaits one of its
 * coroutines. The outcome is then read from what that run left behind: stored messages, the snack
 * bar, the sent signal, requests to the fake server, or the list of shown PDFs. The first two
 * tests call static functions of the sheet and need none of this setup.
 */
#include "tests/trade/trade_world.h"

#include "platform/paths/standard_paths.h"
#include "trade/ui/send_trade_doc_sheet.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>

using namespace zerya;
using test::await;
using ui::SnackBar;
using ui::SnackKind;
using models::TradeDoc;
using models::TradeDocType;
using models::WhatsAppTemplate;
using test::FakeFunctionsServer;
using ui::SendTradeDocSheet;

namespace {

// An empty headerFormat leaves the header component out altogether, which differs from a header of
// another kind such as TEXT. The language is fixed to "fr", and a later test expects that same
// code in the message.
WhatsAppTemplate tradeTemplate(const QString& name, const QString& status, const QString& headerFormat,
                               const QString& body)
{
    QList<QVariantMap> components;
    if (!headerFormat.isEmpty())
        components << QVariantMap{{"type", "HEADER"}, {"format", headerFormat}};
    components << QVariantMap{{"type", "BODY"}, {"text", body}};
    return WhatsAppTemplate(name, status, "UTILITY", "fr", components);
}

// A document header, one body variable and a link button.
WhatsAppTemplate tradeTemplateWithButton(const QString& name, const QString& url)
{
    // Status, header and body all fit a proforma here, so the URL alone decides. With "{{1}}" in
    // it the button needs a value at send time; a fixed URL needs none.
    const QList<QVariantMap> components{
        {{"type", "HEADER"}, {"format", "DOCUMENT"}},
        {{"type", "BODY"}, {"text", "Bonjour {{1}}"}},
        {{"type", "BUTTONS"}, {"buttons", QVariantList{QVariantMap{{"type", "URL"}, {"text", "Voir"}, {"url", url}}}}}};
    return WhatsAppTemplate(name, "APPROVED", "UTILITY", "fr", components);
}

// The order is checked as well as the content: templates with a document header come first, then
// the rest, by name within each group. That is why "plain_one" follows "z_doc_one" for the
// purchase order.
TEST(TradeTemplateChoices, OnlyWhatTheSendFills)
{
    // Each entry differs from an acceptable one in a single respect: number of variables, header,
    // status or button. The "a_doc_one" entry must still pass, which shows that the case of status
    // and format and the spaces in "{{ 1 }}" do not matter.
    const QList<WhatsAppTemplate> all{
        tradeTemplate("z_doc_one", "APPROVED", "DOCUMENT", "Bonjour {{1}}"),
        tradeTemplate("a_doc_one", "approved", "document", "Voici {{ 1 }}"),
        tradeTemplate("doc_two", "APPROVED", "DOCUMENT", "{{1}} et {{2}}"),
        tradeTemplate("doc_none", "APPROVED", "DOCUMENT", "Sans variable"),
        tradeTemplate("text_one", "APPROVED", "TEXT", "Bonjour {{1}}"),
        tradeTemplate("plain_one", "APPROVED", "", "Bonjour {{1}}"),
        tradeTemplate("pending_doc", "PENDING", "DOCUMENT", "Bonjour {{1}}"),
        tradeTemplateWithButton("doc_link", "https://x.example/p/{{1}}"),
        tradeTemplateWithButton("doc_fixed_link", "https://x.example/catalogue"),
    };
    auto names = [](const QList<WhatsAppTemplate>& list) {
        QStringList out;
        for (const auto& t : list)
            out << t.name();
        return out;
    };
    // A proforma's message always has a document header and one body text,
    // and fills no link button.
    EXPECT_EQ(names(SendTradeDocSheet::templateChoices(all, TradeDocType::proforma)),
              (QStringList{"a_doc_one", "doc_fixed_link", "z_doc_one"}));
    // A purchase order goes through the cloud, which builds its own message.
    EXPECT_EQ(names(SendTradeDocSheet::templateChoices(all, TradeDocType::po)),
              (QStringList{"a_doc_one", "doc_fixed_link", "doc_link", "doc_none", "doc_two", "z_doc_one", "plain_one",
                           "text_one"}));
}

TEST(TradeSendTexts, InitialMessages)
{
    // The type stays at its default, and the expected text shows that this default is the purchase
    // order.
    TradeDoc po;
    po.number = "BC1";
    EXPECT_EQ(SendTradeDocSheet::initialMessage(po), "Bon de commande BC1 — merci de confirmer réception.");
    TradeDoc pf;
    pf.type = TradeDocType::proforma;
    pf.number = "PF2";
    EXPECT_EQ(SendTradeDocSheet::initialMessage(pf),
              "Bonjour, voici votre facture proforma PF2. Elle reste valable deux semaines.");
    // With a validity date the text names the day, 16/03/2026, and drops the hour. Without one it
    // falls back to "deux semaines", as checked just before.
    pf.validUntil = QDateTime(QDate(2026, 3, 16), QTime(9, 0));
    EXPECT_EQ(SendTradeDocSheet::initialMessage(pf),
              "Bonjour, voici votre facture proforma PF2. Elle reste valable jusqu'au 16/03/2026.");
}

class TradeSendSheetTest : public ::testing::Test, protected test::TradeWorld {
protected:
    // Runs before ~TradeWorld, so the sheet goes while the host, cloud and server it was built on
    // still exist. Deleting a null sheet is harmless for a test that opened none.
    ~TradeSendSheetTest() override { delete sheet; }

    // Saves through the repository and returns the document with its new id, which a test needs to
    // find it again under "tenants/t1/proformas/". An empty conversationId gives a proforma
    // attached to no conversation.
    TradeDoc proforma(const QString& conversationId)
    {
        TradeDoc d;
        d.type = TradeDocType::proforma;
        d.number = "PF1772445600";
        d.partyName = "Kin Bureau";
        d.partyEmail = "achat@kin.cd";
        d.conversationId = conversationId;
        d.pdfUrl = "https://files.example/pf.pdf";
        d.id = await(repository().saveDoc(d));
        return d;
    }
    // Replaces the template list and the PDF download with canned coroutines, while documents and
    // cloud functions go to the fixture's backend and server. It overwrites the sheet pointer
    // without deleting the former one, so a test that opens twice must delete the first itself.
    SendTradeDocSheet* open(const TradeDoc& doc, QList<WhatsAppTemplate> templates = {})
    {
        SendTradeDocSheet::Deps deps;
        deps.documents = cloud.documents();
        deps.client = data::CallableClient(server.url(), cloud.auth());
        deps.listTemplates = [templates]() -> QCoro::Task<QList<WhatsAppTemplate>> { co_return templates; };
        deps.download = [](QString) -> QCoro::Task<QByteArray> { co_return QByteArray("%PDF-1.4 test"); };
        sheet = new SendTradeDocSheet(&host, doc, "Awa", "t1", deps, &host);
        // Through a QWidget pointer the name show() resolves to QWidget's own, whatever the sheet
        // class declares under that name.
        static_cast<QWidget*>(sheet)->show();
        return sheet;
    }
    // The window is relative to the present: 3600 leaves it open for an hour, -3600 closed it an
    // hour ago.
    void conversation(const QString& id, qint64 windowSecs)
    {
        put("tenants/t1/conversations/" + id,
            {{"contactName", "Kin"}, {"windowExpiresAt", QDateTime::currentDateTimeUtc().addSecs(windowSecs)}});
    }
    QList<cloud::DocumentSnapshot> messages(const QString& id) { return docs("tenants/t1/conversations/" + id + "/messages"); }
    // Asks the sheet first, then the host, and returns the first bar's message. An empty string
    // means that neither has one.
    QString snack() const
    {
        for (QWidget* w : {static_cast<QWidget*>(sheet), const_cast<QWidget*>(&host)})
            if (SnackBar* bar = SnackBar::current(w))
                return bar->message();
        return {};
    }
    // The picker opens while the send is already running, so its row has to be waited for. The
    // result is null if the row never shows up, hence the ASSERT_TRUE in the caller.
    ui::TapFrame* pickerRow(const QString& name)
    {
        ui::TapFrame* found = nullptr;
        test::waitUntil([&] {
            // Once a row is found, the test on found stops the remaining windows from overwriting
            // it with null.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!found && top->isVisible())
                    found = top->findChild<ui::TapFrame*>("tradeTemplate_" + name);
            return found != nullptr;
        });
        return found;
    }

    SendTradeDocSheet* sheet = nullptr;
};

TEST_F(TradeSendSheetTest, ProformaInTheWindowGoesAsAFreeDocumentMessage)
{
    conversation("c1", 3600);
    const TradeDoc doc = proforma("c1");
    open(doc);
    QSignalSpy sent(sheet, &SendTradeDocSheet::sent);
    // Spaces at both ends must go, while the line break inside must stay: a free message keeps its
    // layout, unlike a template parameter.
    sheet->findChild<QPlainTextEdit*>("sendTradeMessage")->setPlainText("  Bonjour,\nvoici l'offre.  ");
    await(sheet->sendWhatsapp(false));
    EXPECT_EQ(sent.count(), 1);
    EXPECT_EQ(snack(), "Facture proforma envoyé(e) sur WhatsApp ✅");
    const auto written = messages("c1");
    ASSERT_EQ(written.size(), 1);
    const QVariantMap m = written[0].data;
    EXPECT_EQ(m.value("type").toString(), "document");
    EXPECT_EQ(m.value("mediaUrl").toString(), doc.pdfUrl);
    EXPECT_EQ(m.value("fileName").toString(), "PF1772445600.pdf");
    EXPECT_EQ(m.value("text").toString(), "Bonjour,\nvoici l'offre.");
    EXPECT_EQ(m.value("caption").toString(), "Bonjour,\nvoici l'offre.");
    EXPECT_EQ(m.value("status").toString(), "pending");
    EXPECT_EQ(m.value("agentName").toString(), "Awa");
    EXPECT_TRUE(m.value("timestamp").isValid());
    // Sending also updates two other documents: the conversation gets its preview line, and the
    // proforma records the channel it left by.
    const auto conv = await(cloud.documents()->doc("tenants/t1/conversations/c1").get()).data;
    EXPECT_EQ(conv.value("lastMessagePreview").toString(), "Vous : Facture proforma PF1772445600");
    EXPECT_EQ(conv.value("lastFromMe").toBool(), true);
    const auto stored = await(cloud.documents()->doc("tenants/t1/proformas/" + doc.id).get()).data;
    EXPECT_EQ(stored.value("sentChannel").toString(), "whatsapp");
}

TEST_F(TradeSendSheetTest, ProformaRefusals)
{
    struct Case {
        const char* conversation; // "" : none
        qint64 windowSecs;
        QString expected;
    };
    const QList<Case> cases{
        {"", 0, "Cette proforma n'est rattachée à aucune conversation."},
        {"missing", 0, "Conversation du client introuvable."},
        {"closed", -3600,
         "Ce client n'a pas écrit depuis 24 h : utilisez « WhatsApp — via un modèle » (idéalement un modèle à "
         "en-tête document)."},
    };
    // Creates one conversation alone, so that "missing" names a document that does not exist.
    conversation("closed", -3600);
    for (const Case& c : cases) {
        // Deletes null on the first pass, then the sheet of the previous case, so its snack bar
        // cannot be taken for the new one's.
        delete sheet;
        open(proforma(c.conversation));
        QSignalSpy sent(sheet, &SendTradeDocSheet::sent);
        await(sheet->sendWhatsapp(false));
        EXPECT_EQ(sent.count(), 0) << c.conversation;
        EXPECT_EQ(snack(), c.expected) << c.conversation;
        EXPECT_EQ(SnackBar::current(sheet)->kind(), SnackKind::Failure);
        // A refusal must release the busy state too, or the user could not try another channel.
        EXPECT_FALSE(sheet->busy());
    }
    EXPECT_TRUE(messages("closed").isEmpty());
}

TEST_F(TradeSendSheetTest, ProformaOutsideTheWindowThroughAFittingTemplate)
{
    conversation("c2", -3600);
    open(proforma("c2"), {tradeTemplate("texte_seul", "APPROVED", "", "Bonjour {{1}}"),
                          tradeTemplate("offre_pdf", "APPROVED", "DOCUMENT", "Bonjour {{1}}")});
    sheet->findChild<QPlainTextEdit*>("sendTradeMessage")->setPlainText("Ligne un\n\n  ligne\tdeux");
    // The task is kept and not awaited yet: it cannot end before a row is tapped, so awaiting it
    // here would block the test.
    auto sending = sheet->sendWhatsapp(true);
    ui::TapFrame* row = pickerRow("offre_pdf");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->parentWidget()->findChild<ui::TapFrame*>("tradeTemplate_texte_seul"), nullptr)
        << "a template without a document header is not offered";
    row->onTap();
    await(std::move(sending));
    ASSERT_TRUE(test::waitUntil([&] { return messages("c2").size() == 1; }));
    const QVariantMap m = messages("c2")[0].data;
    EXPECT_EQ(m.value("type").toString(), "template");
    EXPECT_EQ(m.value("templateName").toString(), "offre_pdf");
    EXPECT_EQ(m.value("templateLang").toString(), "fr");
    EXPECT_EQ(m.value("text").toString(), "📄 PF1772445600");
    const QVariantList components = m.value("templateComponents").toList();
    ASSERT_EQ(components.size(), 2);
    const QVariantMap header = components[0].toMap();
    EXPECT_EQ(header.value("type").toString(), "header");
    EXPECT_EQ(header.value("parameters").toList().value(0).toMap().value("document").toMap().value("filename").toString(),
              "PF1772445600.pdf");
    // Runs of line breaks, tabs and spaces become one space, so "Ligne un\n\n  ligne\tdeux"
    // arrives as "Ligne un ligne deux".
    EXPECT_EQ(components[1].toMap().value("parameters").toList().value(0).toMap().value("text").toString(),
              "Ligne un ligne deux");
}

// Two refusals with different texts: approved templates exist but none fits, or none is approved
// at all. Awaiting the send directly is part of the test, since an open picker would keep it
// waiting.
TEST_F(TradeSendSheetTest, NoFittingTemplateNeverOpensThePicker)
{
    conversation("c3", -3600);
    open(proforma("c3"), {tradeTemplate("texte_seul", "APPROVED", "", "Bonjour {{1}}")});
    await(sheet->sendWhatsapp(true));
    EXPECT_TRUE(snack().startsWith("Aucun modèle approuvé ne peut porter cette proforma")) << snack().toStdString();
    delete sheet;
    open(proforma("c3"), {tradeTemplate("en_attente", "PENDING", "DOCUMENT", "Bonjour {{1}}")});
    await(sheet->sendWhatsapp(true));
    EXPECT_EQ(snack(), "Aucun modèle approuvé sur votre compte WhatsApp.");
    EXPECT_TRUE(messages("c3").isEmpty());
}

TEST_F(TradeSendSheetTest, EmailThroughTheCloudAndItsFailure)
{
    server.on("sendTradeDocEmail", [](const FakeFunctionsServer::Request& r) {
        if (r.data.toMap().value("to").toString() == "refuse@kin.cd")
            return FakeFunctionsServer::Reply::error("INVALID_ARGUMENT", "Adresse refusée.", 400);
        return FakeFunctionsServer::Reply::ok(QVariantMap{});
    });
    open(proforma(""));
    QSignalSpy sent(sheet, &SendTradeDocSheet::sent);
    sheet->findChild<QLineEdit*>("sendTradeEmailField")->setText(" refuse@kin.cd ");
    await(sheet->sendEmail());
    EXPECT_EQ(snack(), "Adresse refusée.");
    EXPECT_EQ(sent.count(), 0);
    // The same sheet is used again after the failure, and the spy goes from 0 to 1: a refused
    // address does not block a second attempt.
    sheet->findChild<QLineEdit*>("sendTradeEmailField")->setText(" achat@kin.cd ");
    await(sheet->sendEmail());
    EXPECT_EQ(sent.count(), 1);
    EXPECT_EQ(server.requests().last().data.toMap().value("to").toString(), "achat@kin.cd");
}

TEST_F(TradeSendSheetTest, OpenedPdfIsNamedSafelyFromTheStoredNumber)
{
    TradeDoc doc = proforma("");
    // Changed after the save, so this number exists in the object given to the sheet and not in
    // the backend. The file name must keep just the last part, "PF1", and stay in the temporary
    // folder.
    doc.number = "../../evil/PF1";
    open(doc);
    await(sheet->openPdf());
    ASSERT_EQ(shown->size(), 1);
    const QFileInfo file(shown->first());
    EXPECT_EQ(file.fileName(), "PF1.pdf");
    EXPECT_EQ(file.absolutePath(), QFileInfo(paths::temporaryFolder()).absoluteFilePath());
    EXPECT_FALSE(sheet->busy());
}

} // namespace
