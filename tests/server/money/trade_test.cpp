/*
 * Sends proformas, contracts and purchase orders through the client repositories and checks what
 * really leaves: raw mails written by the server, or messages stored under a WhatsApp
 * conversation. Small helpers take a raw mail apart into header, text and PDF so that its content
 * can be compared with what was seeded. The documents share one stored PDF, and after a sending
 * they are read again to see the channel they were marked with. The refusal table then calls the
 * functions directly and verifies that no mail left and that the proforma and contract bear no
 * sending date.
 */
#include "tests/server/server_fixture.h"
#include "tests/server/eml_words.h"

#include "contracts/data/contract_repository.h"
#include "contracts/models/contract.h"
#include "mail/data/email_repository.h"
#include "trade/data/trade_repository.h"
#include "trade/models/trade.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace zerya::test {
namespace {

const QString kTradeTestSender = QStringLiteral("vente@boutique-amani.com");

// A header of a written mail, unfolded, its encoded words decoded.
QString tradeTestHeader(const QByteArray& raw, const QByteArray& name)
{
    // Works on the part before the first blank line, so text in the body that looks like a header
    // can't match. Folded lines are joined first; a long subject or recipient would otherwise be
    // cut at its first line.
    QByteArray head = raw.left(raw.indexOf("\r\n\r\n"));
    head.replace("\r\n ", " ").replace("\r\n\t", " ");
    for (const QByteArray& line : head.split('\n')) {
        // Header names compare without regard to case, and the colon is part of the match so that
        // a longer name with the same beginning isn't taken. The first matching header wins; an
        // absent one gives an empty string.
        if (!line.toLower().startsWith(name.toLower() + ':'))
            continue;
        // Skips the name and its colon. Splitting on the line feed leaves a carriage return at the
        // end of the line, which trimmed() removes along with the leading space.
        return decodeEncodedWords(QString::fromLatin1(line.mid(name.size() + 1)).trimmed());
    }
    return {};
}

// The decoded content of the mail's PDF part.
QByteArray tradeTestPdf(const QByteArray& raw)
{
    const qsizetype type = raw.indexOf("Content-Type: application/pdf");
    if (type < 0)
        return {};
    // The part's own headers end at the next blank line, four bytes long, hence start + 4. The
    // content runs up to the line break before the next boundary. Line breaks inside the base64
    // need no removal, as fromBase64 skips characters outside its alphabet by default.
    const qsizetype start = raw.indexOf("\r\n\r\n", type);
    const qsizetype end = raw.indexOf("\r\n--", start);
    return QByteArray::fromBase64(raw.mid(start + 4, end - start - 4));
}

// The plain text of the mail, its quoted-printable decoded.
QString tradeTestText(const QByteArray& raw)
{
    const qsizetype type = raw.indexOf("Content-Type: text/plain");
    if (type < 0)
        return {};
    const qsizetype start = raw.indexOf("\r\n\r\n", type);
    const qsizetype end = raw.indexOf("\r\n--", start);
    QByteArray body = raw.mid(start + 4, end - start - 4);
    // Soft line breaks go first, because their "=" isn't followed by two hex digits and isn't an
    // escape to decode.
    body.replace("=\r\n", "");
    // Quoted-printable is percent encoding with "=" as its escape sign, so "=C3=A9" gives the two
    // UTF-8 bytes of é and "?t=3Dt1" gives "?t=t1". Bytes are decoded before the UTF-8 conversion,
    // since one letter can span several escapes.
    return QString::fromUtf8(QByteArray::fromPercentEncoding(body, '=')).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

class TradeServerTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        makeTwoWorkspaces();
    }

    // Reads the document, overlays the given fields and writes it back, so the fields not named
    // are kept. The overlay is one level deep: a nested map such as whatsapp is replaced as a
    // whole. A missing document starts out empty.
    void tradeMerge(const QString& path, const QVariantMap& fields)
    {
        QVariantMap data = stored(path).value_or(QVariantMap());
        for (auto it = fields.begin(); it != fields.end(); ++it)
            data.insert(it.key(), it.value());
        put(path, data);
    }

    // A document of each kind in t1, its PDF stored in t1's storage.
    void tradeSeedDocuments()
    {
        // One file serves the three documents. Its path lies under t1, which matters because a PDF
        // kept in another workspace's storage is refused.
        const QString url = upload(QStringLiteral("tenants/t1/config/proformas/pf1.pdf"), m_pdf);
        put(QStringLiteral("tenants/t1/proformas/pf1"),
            {{QStringLiteral("number"), QStringLiteral("PF1734000000")},
             {QStringLiteral("partyName"), QStringLiteral("Aïcha Ndiaye")},
             {QStringLiteral("pdfUrl"), url}});
        put(QStringLiteral("tenants/t1/purchaseOrders/po1"),
            {{QStringLiteral("number"), QStringLiteral("BC1734000001")},
             {QStringLiteral("supplierId"), QStringLiteral("s1")},
             {QStringLiteral("pdfUrl"), url}});
        // The phone is written with a plus sign and spaces on purpose: the conversation with this
        // supplier must be found under the bare digits, 243810000002.
        put(QStringLiteral("tenants/t1/suppliers/s1"),
            {{QStringLiteral("name"), QStringLiteral("Grossiste Kin")}, {QStringLiteral("phone"), QStringLiteral("+243 810 000 002")}});
        put(QStringLiteral("tenants/t1/contracts/c1"),
            {{QStringLiteral("number"), QStringLiteral("CT-0001")},
             {QStringLiteral("clientName"), QStringLiteral("Jean Mbala")},
             {QStringLiteral("status"), QStringLiteral("sent")},
             {QStringLiteral("pdfUrl"), url}});
    }

    // Binary content: the byte 0xE9 repeated is not valid UTF-8, so a PDF passed through a text
    // conversion on its way would no longer compare equal.
    const QByteArray m_pdf = QByteArray("%PDF-1.4\n") + QByteArray(3000, '\xE9');
};

TEST_F(TradeServerTest, AProformaGoesByMailWithItsPdfAndReadsAsSent)
{
    configureMail(kTradeTestSender);
    tradeSeedDocuments();
    signInAs(QStringLiteral("commercial"), QStringLiteral("t1"), {QStringLiteral("canProforma")});

    // The address is given with capitals and expected in lower case in the To header, next to the
    // party name taken from the proforma.
    await(data::TradeRepository(QStringLiteral("t1"))
              .sendDocEmail(QStringLiteral("pf1"), QStringLiteral("Bonjour, voici la proforma."),
                            QStringLiteral("Aicha@Exemple.sn"), models::TradeDocType::proforma));

    const QList<QByteArray> mails = sentMails();
    // Fatal on purpose, because the lines below index the first mail.
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(tradeTestHeader(mails[0], "Subject"), QStringLiteral("Facture proforma PF1734000000"));
    EXPECT_EQ(tradeTestHeader(mails[0], "To"), QStringLiteral("Aïcha Ndiaye <aicha@exemple.sn>"));
    EXPECT_TRUE(tradeTestHeader(mails[0], "From").endsWith(u'<' + kTradeTestSender + u'>'));
    EXPECT_TRUE(mails[0].contains("PF1734000000.pdf"));
    EXPECT_EQ(tradeTestPdf(mails[0]), m_pdf);

    // Read back through the app's own model rather than by raw keys, so the fields the server
    // writes must be those the client understands.
    const models::TradeDoc doc = models::TradeDoc::fromMap(
        QStringLiteral("pf1"), stored(QStringLiteral("tenants/t1/proformas/pf1")).value_or(QVariantMap()),
        models::TradeDocType::proforma);
    EXPECT_EQ(doc.sentChannel, QStringLiteral("email"));
    EXPECT_TRUE(doc.sentAt.has_value());
}

TEST_F(TradeServerTest, AContractGoesByMailWithItsLinkAndPdf)
{
    configureMail(kTradeTestSender);
    tradeSeedDocuments();
    signInAs(QStringLiteral("technicien"), QStringLiteral("t1"), {QStringLiteral("canContracts")});
    // The link holds an "=", which quoted-printable has to escape. Comparing the decoded text in
    // full shows that the signing link arrives unbroken.
    const QString text = QStringLiteral("Signez votre contrat : https://zerya.example/zerya/contrat.html?t=t1.c1.tok");

    await(data::ContractRepository(QStringLiteral("t1")).sendContractEmail(QStringLiteral("c1"), text, QStringLiteral("jean@exemple.cd")));

    const QList<QByteArray> mails = sentMails();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(tradeTestHeader(mails[0], "Subject"), QStringLiteral("Contrat CT-0001 à signer"));
    EXPECT_EQ(tradeTestHeader(mails[0], "To"), QStringLiteral("Jean Mbala <jean@exemple.cd>"));
    EXPECT_EQ(tradeTestText(mails[0]).trimmed(), text);
    EXPECT_EQ(tradeTestPdf(mails[0]), m_pdf);
    const QVariantMap contract = stored(QStringLiteral("tenants/t1/contracts/c1")).value_or(QVariantMap());
    EXPECT_EQ(contract.value(QStringLiteral("sentChannel")), QStringLiteral("email"));
    // Sending again does not undo a signature or any other status.
    EXPECT_EQ(models::Contract::fromMap(QStringLiteral("c1"), contract).status, models::Contract::kSent);
}

TEST_F(TradeServerTest, APurchaseOrderGoesToItsSupplierOnWhatsapp)
{
    tradeSeedDocuments();
    // Merged rather than put, so that the workspace keeps the fields makeTwoWorkspaces gave it
    // while gaining a WhatsApp account.
    tradeMerge(QStringLiteral("tenants/t1"), {{QStringLiteral("whatsapp"), QVariantMap{{QStringLiteral("wabaId"), QStringLiteral("waba-1")}}}});
    put(QStringLiteral("tenants/t1/templates/tp1"), {{QStringLiteral("name"), QStringLiteral("bon_commande")},
                                                    {QStringLiteral("language"), QStringLiteral("fr")},
                                                    {QStringLiteral("status"), QStringLiteral("APPROVED")}});
    signInAs(QStringLiteral("commercial"), QStringLiteral("t1"), {QStringLiteral("canPurchaseOrders")});
    const data::TradeRepository repository(QStringLiteral("t1"));

    // No free message to a supplier who has not written in 24 hours.
    try {
        // An empty template name asks for a free message. The supplier has no conversation yet,
        // hence no open window, and the repository must turn the refusal into a TradeException
        // that mentions the 24 hours.
        await(repository.sendPurchaseOrderWhatsapp(QStringLiteral("po1"), QStringLiteral("fr"), QString(), QStringLiteral("Merci")));
        // Marks the test as failed without leaving it, so the template sending below is still
        // tried.
        ADD_FAILURE() << "envoi libre accepté hors fenêtre";
    } catch (const data::TradeException& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("24 h"))) << e.message().toStdString();
    }

    // The same order with a template named, which is allowed outside the window. The text holds a
    // line break, so a message of several lines must be accepted here too.
    await(repository.sendPurchaseOrderWhatsapp(QStringLiteral("po1"), QStringLiteral("fr"), QStringLiteral("bon_commande"),
                                               QStringLiteral("Merci de livrer\nlundi")));
    const QString conversation = conversationPath(QStringLiteral("243810000002"));
    // The seeding makes no conversation for the supplier, so its presence shows that the sending
    // created it, named after the supplier.
    ASSERT_TRUE(stored(conversation).has_value());
    EXPECT_EQ(stored(conversation)->value(QStringLiteral("contactName")), QStringLiteral("Grossiste Kin"));
    const QVariantMap po = stored(QStringLiteral("tenants/t1/purchaseOrders/po1")).value_or(QVariantMap());
    EXPECT_EQ(models::TradeDoc::fromMap(QStringLiteral("po1"), po, models::TradeDocType::po).sentChannel, QStringLiteral("whatsapp"));
    cloud::QuerySpec spec;
    spec.collectionPath = conversation + QStringLiteral("/messages");
    const QList<cloud::local::StoredDoc> messages =
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { return b.documents().query(spec); });
    // Exactly one message: the refused free sending left none behind.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].data.value(QStringLiteral("templateName")), QStringLiteral("bon_commande"));
    EXPECT_EQ(messages[0].data.value(QStringLiteral("templateComponents")).toList().size(), 2);

    // Once the supplier has written, the PDF goes as a free document message.
    tradeMerge(conversation, {{QStringLiteral("windowExpiresAt"), QDateTime::currentDateTimeUtc().addSecs(3600)}});
    await(repository.sendPurchaseOrderWhatsapp(QStringLiteral("po1"), QStringLiteral("fr"), QString(), QStringLiteral("Merci")));
    const QList<cloud::local::StoredDoc> after =
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { return b.documents().query(spec); });
    ASSERT_EQ(after.size(), 2);
    // Found by type and not by position, as the query asks for no order. The earlier template
    // message is still in the same collection.
    const auto document = std::find_if(after.begin(), after.end(), [](const cloud::local::StoredDoc& d) {
        return d.data.value(QStringLiteral("type")) == QStringLiteral("document");
    });
    ASSERT_NE(document, after.end());
    EXPECT_EQ(document->data.value(QStringLiteral("mediaUrl")), po.value(QStringLiteral("pdfUrl")));
    EXPECT_EQ(document->data.value(QStringLiteral("fileName")), QStringLiteral("BC1734000001.pdf"));
}

TEST_F(TradeServerTest, RefusalsWriteNothing)
{
    configureMail(kTradeTestSender);
    // Mail is set up in both workspaces, so a refusal in t2 can't be blamed on a missing mail
    // account.
    configureMail(kTradeTestSender, QStringLiteral("t2"));
    tradeSeedDocuments();
    // The file belongs to t2 while proforma pf2 belongs to t1. The caller may read the document
    // but not send a file from the other workspace, which gives FAILED_PRECONDITION.
    const QString theirs = upload(QStringLiteral("tenants/t2/config/proformas/x.pdf"), "de t2");
    put(QStringLiteral("tenants/t1/proformas/pf2"), {{QStringLiteral("number"), QStringLiteral("PF2")}, {QStringLiteral("pdfUrl"), theirs}});
    const QVariantMap proforma{{QStringLiteral("tenantId"), QStringLiteral("t1")}, {QStringLiteral("docType"), QStringLiteral("proforma")},
                               {QStringLiteral("docId"), QStringLiteral("pf1")}, {QStringLiteral("to"), QStringLiteral("a@exemple.sn")},
                               {QStringLiteral("text"), QStringLiteral("Bonjour")}};
    const QVariantMap contract{{QStringLiteral("tenantId"), QStringLiteral("t1")}, {QStringLiteral("contractId"), QStringLiteral("c1")},
                               {QStringLiteral("to"), QStringLiteral("a@exemple.sn")}, {QStringLiteral("text"), QStringLiteral("Lien")}};
    const QVariantMap order{{QStringLiteral("tenantId"), QStringLiteral("t1")}, {QStringLiteral("docId"), QStringLiteral("po1")},
                            {QStringLiteral("text"), QStringLiteral("Merci")}};
    const auto with = [](QVariantMap data, const QString& key, const QVariant& value) {
        data.insert(key, value);
        return data;
    };
    struct Case {
        const char* what;
        QString tenant;
        QStringList rights;
        QString function;
        QVariantMap data;
        QString status;
    };
    const QStringList all{QStringLiteral("canProforma"), QStringLiteral("canContracts"), QStringLiteral("canPurchaseOrders")};
    // Rows with all rights isolate the argument checks; rows lacking one right isolate the
    // permission. For a user of t2, naming t1 is denied outright, whereas naming t2, or leaving
    // the workspace empty, looks the id up in t2 and finds nothing. A line break in the address
    // would otherwise start a Bcc header of its own, and "../pf1" would step out of the
    // collection's path.
    const QList<Case> cases{
        {"unknown type", "t1", all, "sendTradeDocEmail", with(proforma, "docType", "facture"), "INVALID_ARGUMENT"},
        {"malformed address", "t1", all, "sendTradeDocEmail", with(proforma, "to", "pas-une-adresse"), "INVALID_ARGUMENT"},
        {"header injection", "t1", all, "sendContractEmail", with(contract, "to", "a@exemple.sn\r\nBcc: b@x.io"), "INVALID_ARGUMENT"},
        {"identifier with a slash", "t1", all, "sendTradeDocEmail", with(proforma, "docId", "../pf1"), "INVALID_ARGUMENT"},
        {"contract without its message", "t1", all, "sendContractEmail", with(contract, "text", ""), "INVALID_ARGUMENT"},
        {"missing document", "t1", all, "sendContractEmail", with(contract, "contractId", "c9"), "NOT_FOUND"},
        {"another workspace's PDF", "t1", all, "sendTradeDocEmail", with(proforma, "docId", "pf2"), "FAILED_PRECONDITION"},
        {"agent without canProforma", "t1", {"canPurchaseOrders"}, "sendTradeDocEmail", proforma, "PERMISSION_DENIED"},
        {"agent without canContracts", "t1", {"canProforma"}, "sendContractEmail", contract, "PERMISSION_DENIED"},
        {"agent without canPurchaseOrders", "t1", {"canProforma"}, "sendPurchaseOrder", order, "PERMISSION_DENIED"},
        {"token of t2 naming t1", "t2", all, "sendTradeDocEmail", proforma, "PERMISSION_DENIED"},
        {"token of t2, t1's contract", "t2", all, "sendContractEmail", with(contract, "tenantId", "t2"), "NOT_FOUND"},
        {"token of t2, t1's order", "t2", all, "sendPurchaseOrder", with(order, "tenantId", QString()), "NOT_FOUND"},
    };
    for (const Case& c : cases) {
        // The role stays the same throughout, so the outcome depends on the workspace and the
        // rights given in the row.
        signInAs(QStringLiteral("commercial"), c.tenant, c.rights);
        EXPECT_EQ(refusal(c.function, c.data), c.status) << c.what;
    }
    // Checked once after the whole table: a single mail sent by some row would show here, even if
    // that row had also returned the expected status.
    EXPECT_TRUE(sentMails().isEmpty());
    EXPECT_FALSE(stored(QStringLiteral("tenants/t1/proformas/pf1"))->contains(QStringLiteral("sentAt")));
    EXPECT_FALSE(stored(QStringLiteral("tenants/t1/contracts/c1"))->contains(QStringLiteral("sentAt")));
}

} // namespace
} // namespace zerya::test
