/*
 * Exercises the callables that delete a field operation, mark it delivered, send its receipt and
 * attach its invoice. Each success test seeds documents, acts as a signed-in user mostly through
 * OperationRepository, then checks both the reply and what is left in the store, the message list
 * or the sent mails. Where an action must count only once, it is repeated and the earlier stored
 * state or mail count must hold. The refusal tests drive tables of bad requests through refusal()
 * and then confirm that the seeded documents were left alone. Documents must be seeded before the
 * call, and the signed-in user decides which rights apply.
 */
#include "tests/server/server_fixture.h"

#include "base/clock.h"
#include "common/models/field_operation.h"
#include "mail/data/email_repository.h"
#include "operations/data/operation_repository.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>

namespace zerya::test {
namespace {

// Adds to ServerTest the paths, sample documents and reader shared by the tests below. The sample
// values are tied together: the sale belongs to agent1 and is one hour old, which is what
// opActRead() looks for.
class OperationActionsTest : public ServerTest {
protected:
    // The base set-up runs first, then the workspaces are made, because the tests address both t1
    // and t2 and the cross-tenant rows need a real second one.
    void SetUp() override
    {
        ServerTest::SetUp();
        makeTwoWorkspaces();
    }

    // Builds the document path, so op1 gives tenants/t1/operations/op1. Passing t2 gives a twin
    // with the same id in the other workspace, used to show that one tenant's call doesn't touch
    // the other's document.
    static QString opActPath(const QString& id, const QString& tenant = QStringLiteral("t1"))
    {
        return QStringLiteral("tenants/%1/operations/%2").arg(tenant, id);
    }
    static QString opActEntryPath(const QString& id, const QString& tenant = QStringLiteral("t1"))
    {
        return QStringLiteral("tenants/%1/cashEntries/%2").arg(tenant, id);
    }

    // A paid sale of 2 units at 20 USD, hence 40 for both paid and due. Keys in extra replace the
    // defaults or add to them. The base has no delivered, source, crmSynced, client or invoiceUrl
    // key, so a test that depends on one must pass it.
    static QVariantMap opActDoc(const QVariantMap& extra = {})
    {
        QVariantMap doc{
            {QStringLiteral("kind"), QStringLiteral("sale")},
            {QStringLiteral("phone"), QStringLiteral("243810000001")},
            {QStringLiteral("conversationId"), QStringLiteral("243810000001")},
            {QStringLiteral("contactName"), QStringLiteral("Mado")},
            {QStringLiteral("devise"), QStringLiteral("USD")},
            {QStringLiteral("paid"), 40.0},
            {QStringLiteral("due"), 40.0},
            {QStringLiteral("invoiceNumber"), QStringLiteral("F1700000000")},
            {QStringLiteral("iu"), QStringLiteral("IU1")},
            {QStringLiteral("userUid"), QStringLiteral("agent1")},
            {QStringLiteral("userName"), QStringLiteral("Agent")},
            {QStringLiteral("city"), QStringLiteral("Gombe")},
            {QStringLiteral("lines"),
             QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("Routeur")},
                                      {QStringLiteral("nature"), QStringLiteral("produit")},
                                      {QStringLiteral("pv"), 20.0},
                                      {QStringLiteral("qte"), 2},
                                      {QStringLiteral("devise"), QStringLiteral("USD")}}}},
            {QStringLiteral("createdAt"), zerya::now().toUTC().addSecs(-3600)},
        };
        // insert() overwrites an existing key, so {iu: IU2} changes only that field. A key can be
        // blanked this way but not removed.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            doc.insert(it.key(), it.value());
        return doc;
    }

    // A cash entry tied to its sale by operationId. operationIu is IU1 whatever the operation, so
    // in the deletion test c2 carries op1's iu while pointing to op2; it must survive op1's
    // deletion, which shows that operationId decides.
    static QVariantMap opActSaleEntry(const QString& operationId)
    {
        return QVariantMap{{QStringLiteral("kind"), QStringLiteral("vente")},
                           {QStringLiteral("city"), QStringLiteral("Gombe")},
                           {QStringLiteral("amountIn"), 40.0},
                           {QStringLiteral("deviseIn"), QStringLiteral("USD")},
                           {QStringLiteral("operationId"), operationId},
                           {QStringLiteral("operationIu"), QStringLiteral("IU1")},
                           {QStringLiteral("at"), zerya::now().toUTC().addSecs(-3600)}};
    }

    // The agent's operations of the day, as the application reads them.
    QList<models::FieldOperation> opActRead()
    {
        const data::OperationRepository repo(QStringLiteral("t1"));
        // Read once so that both bounds come from the same instant. The range runs from one day
        // back to one day ahead, and a sale created an hour ago falls inside it.
        const QDateTime now = zerya::now();
        return await(repo.fetchForAgent(QStringLiteral("agent1"), now.addDays(-1), now.addDays(1))).operations;
    }

    void opActConnectWhatsapp()
    {
        // Starts from the stored tenant document so that its other fields are written back along
        // with the whatsapp entry.
        QVariantMap tenant = stored(QStringLiteral("tenants/t1")).value_or(QVariantMap());
        tenant.insert(QStringLiteral("whatsapp"), QVariantMap{{QStringLiteral("wabaId"), QStringLiteral("waba-1")}});
        put(QStringLiteral("tenants/t1"), tenant);
    }
};

TEST_F(OperationActionsTest, AdministratorDeletesASaleWithItsCashEntriesOnce)
{
    const TestUser admin = signInAs(QStringLiteral("tenant_admin"));
    seed({{opActPath(QStringLiteral("op1")), opActDoc()},
          {opActPath(QStringLiteral("op2")), opActDoc({{QStringLiteral("iu"), QStringLiteral("IU2")}})},
          {opActEntryPath(QStringLiteral("c1")), opActSaleEntry(QStringLiteral("op1"))},
          {opActEntryPath(QStringLiteral("c2")), opActSaleEntry(QStringLiteral("op2"))}});
    // Confirms that both sales are visible beforehand; otherwise a single remaining sale later
    // would not prove a deletion.
    ASSERT_EQ(opActRead().size(), 2);

    data::OperationRepository repo(QStringLiteral("t1"));
    repo.setAdministrateur(true);
    await(repo.deleteOperation(QStringLiteral("op1")));

    const QList<models::FieldOperation> left = opActRead();
    // Has to be an ASSERT, since first() on an empty list is invalid.
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first().id, "op2");
    EXPECT_FALSE(stored(opActEntryPath(QStringLiteral("c1"))).has_value());
    EXPECT_TRUE(stored(opActEntryPath(QStringLiteral("c2"))).has_value());
    // The removed entry leaves a trace under its own id. With value_or, a missing trace becomes an
    // empty map and fails the comparison instead of dereferencing an empty optional.
    const QVariantMap entryTrace = stored(QStringLiteral("tenants/t1/cashEntriesDeleted/c1")).value_or(QVariantMap());
    EXPECT_EQ(entryTrace.value("operationId").toString(), "op1");
    const QVariantMap trace = stored(QStringLiteral("tenants/t1/operationsDeleted/op1")).value_or(QVariantMap());
    EXPECT_EQ(trace.value("deletedByUid").toString(), admin.uid);
    EXPECT_EQ(trace.value("operation").toMap().value("iu").toString(), "IU1");

    // Deleting again answers as the first time and writes nothing.
    const QVariantMap before = trace;
    // Called directly rather than through the repository so the raw reply can be inspected.
    // cashEntriesRemoved is still 1 although c1 is already gone from the live entries, so the
    // answer can't come from counting them again.
    const QVariantMap again = call(QStringLiteral("deleteOperation"), {{"tenantId", "t1"}, {"operationId", "op1"}});
    EXPECT_TRUE(again.value("deleted").toBool());
    EXPECT_EQ(again.value("cashEntriesRemoved").toInt(), 1);
    // Compares the whole trace, so any field rewritten by the second call would show up.
    EXPECT_EQ(stored(QStringLiteral("tenants/t1/operationsDeleted/op1")).value_or(QVariantMap()), before);
}

TEST_F(OperationActionsTest, DeletionRefusals)
{
    // Each operation in t1 stands for one case: op1 is an ordinary sale, dosra is imported, synced
    // is flagged as already in the CRM. The op1 in t2 is there to reveal a mix-up between tenants.
    seed({{opActPath(QStringLiteral("op1")), opActDoc()},
          {opActPath(QStringLiteral("dosra")), opActDoc({{QStringLiteral("source"), QStringLiteral("import_dosra")}})},
          {opActPath(QStringLiteral("synced")), opActDoc({{QStringLiteral("crmSynced"), true}})},
          {opActPath(QStringLiteral("op1"), QStringLiteral("t2")), opActDoc()}});
    // role and tenant describe who signs in, while data["tenantId"] is the workspace being
    // targeted. They differ only in the cross-tenant row.
    struct Case {
        const char* role;
        const char* tenant;
        QVariantMap data;
        const char* status;
    };
    // "a/b" is refused as an argument because the slash would add a segment to the document path,
    // whereas "ghost" is a well-formed id with no document behind it. The last two rows aim at an
    // existing, deletable op1, so only the caller's role or tenant can explain the refusal.
    const QList<Case> cases{
        {"tenant_admin", "t1", {{"tenantId", "t1"}, {"operationId", "a/b"}}, "INVALID_ARGUMENT"},
        {"tenant_admin", "t1", {{"tenantId", "t1"}}, "INVALID_ARGUMENT"},
        {"tenant_admin", "t1", {{"tenantId", "t1"}, {"operationId", "ghost"}}, "NOT_FOUND"},
        {"tenant_admin", "t1", {{"tenantId", "t1"}, {"operationId", "dosra"}}, "FAILED_PRECONDITION"},
        {"tenant_admin", "t1", {{"tenantId", "t1"}, {"operationId", "synced"}}, "UNAVAILABLE"},
        {"agent", "t1", {{"tenantId", "t1"}, {"operationId", "op1"}}, "PERMISSION_DENIED"},
        {"tenant_admin", "t2", {{"tenantId", "t1"}, {"operationId", "op1"}}, "PERMISSION_DENIED"},
    };
    for (const Case& c : cases) {
        // Signs in again for each row because the caller changes from row to row.
        signInAs(QString::fromLatin1(c.role), QString::fromLatin1(c.tenant));
        EXPECT_EQ(refusal(QStringLiteral("deleteOperation"), c.data), QString::fromLatin1(c.status))
            << c.role << " " << c.tenant << " " << c.data.value("operationId").toString().toStdString();
    }
    // A refusal must have no side effect: every seeded operation is still there once all rows have
    // run, including synced, whose row ended in UNAVAILABLE.
    for (const char* id : {"op1", "dosra", "synced"})
        EXPECT_TRUE(stored(opActPath(QString::fromLatin1(id))).has_value()) << id;
    EXPECT_TRUE(stored(opActPath(QStringLiteral("op1"), QStringLiteral("t2"))).has_value());
}

TEST_F(OperationActionsTest, DeliveryIsMarkedOnceAndReadBackByTheApplication)
{
    const TestUser agent = signInAs(QStringLiteral("agent"));
    // delivered is set to false explicitly, as the base document has no such key; the next line
    // checks that this reads as awaiting delivery.
    seed({{opActPath(QStringLiteral("op1")), opActDoc({{QStringLiteral("delivered"), false}})}});
    ASSERT_TRUE(opActRead().value(0).awaitingDelivery());

    const data::OperationRepository repo(QStringLiteral("t1"));
    await(repo.markDelivered(QStringLiteral("op1")));

    // value(0) returns a default-constructed operation when the list is empty, so a failed read
    // shows as a failed expectation rather than a crash.
    const models::FieldOperation op = opActRead().value(0);
    EXPECT_TRUE(op.delivered);
    EXPECT_FALSE(op.awaitingDelivery());
    EXPECT_TRUE(op.deliveredAt.has_value());
    // Keeps the raw stored document, not the model, so the later comparison covers every stored
    // field, the delivery time and the uid included.
    const QVariantMap first = stored(opActPath(QStringLiteral("op1"))).value_or(QVariantMap());
    EXPECT_EQ(first.value("deliveredByUid").toString(), agent.uid);

    // Delivering again answers the same and leaves the first delivery's time.
    const QVariantMap again =
        call(QStringLiteral("markOperationDelivered"), {{"tenantId", "t1"}, {"operationId", "op1"}});
    EXPECT_TRUE(again.value("delivered").toBool());
    EXPECT_EQ(stored(opActPath(QStringLiteral("op1"))).value_or(QVariantMap()), first);
}

TEST_F(OperationActionsTest, DeliveryRefusals)
{
    seed({{opActPath(QStringLiteral("op1")), opActDoc({{QStringLiteral("delivered"), false}})},
          {opActPath(QStringLiteral("op1"), QStringLiteral("t2")), opActDoc({{QStringLiteral("delivered"), false}})}});
    struct Case {
        const char* role;
        const char* tenant;
        QVariantMap data;
        const char* status;
    };
    // The last row names an operation that exists in both workspaces, so the refusal comes from
    // the caller's tenant and not from a missing document.
    const QList<Case> cases{
        {"agent", "t1", {{"tenantId", "t1"}, {"operationId", "a/b"}}, "INVALID_ARGUMENT"},
        {"agent", "t1", {{"tenantId", "t1"}, {"operationId", "ghost"}}, "NOT_FOUND"},
        {"agent", "t2", {{"tenantId", "t1"}, {"operationId", "op1"}}, "PERMISSION_DENIED"},
    };
    for (const Case& c : cases) {
        signInAs(QString::fromLatin1(c.role), QString::fromLatin1(c.tenant));
        EXPECT_EQ(refusal(QStringLiteral("markOperationDelivered"), c.data), QString::fromLatin1(c.status))
            << c.role << " " << c.tenant;
    }
    // toBool() also gives false for an absent field; what matters here is that no row turned the
    // flag on in either workspace.
    EXPECT_FALSE(stored(opActPath(QStringLiteral("op1"))).value_or(QVariantMap()).value("delivered").toBool());
    EXPECT_FALSE(stored(opActPath(QStringLiteral("op1"), QStringLiteral("t2")))
                     .value_or(QVariantMap())
                     .value("delivered")
                     .toBool());
}

TEST_F(OperationActionsTest, ReceiptGoesOnWhatsappFreelyInTheWindowAndByTheDeclaredTemplateAfter)
{
    // Precondition for both WhatsApp sends below.
    opActConnectWhatsapp();
    // op1's conversation has a window open for one more hour, so free text is allowed. op2 has no
    // conversation seeded and therefore no open window, which calls for a template. The automation
    // names that template by name and language, matching the fields of tp1 rather than its
    // document id.
    seed({{opActPath(QStringLiteral("op1")), opActDoc()},
          {opActPath(QStringLiteral("op2")), opActDoc({{QStringLiteral("phone"), QStringLiteral("+243 810 000 002")},
                                                       {QStringLiteral("conversationId"), QString()}})},
          {conversationPath(QStringLiteral("243810000001")),
           {{QStringLiteral("windowExpiresAt"), zerya::now().toUTC().addSecs(3600)}}},
          {QStringLiteral("tenants/t1/automations/invoice"),
           {{QStringLiteral("receiptTemplate"), QStringLiteral("recu_vente")},
            {QStringLiteral("receiptTemplateLang"), QStringLiteral("fr")}}},
          {QStringLiteral("tenants/t1/templates/tp1"),
           {{QStringLiteral("name"), QStringLiteral("recu_vente")},
            {QStringLiteral("language"), QStringLiteral("fr")},
            {QStringLiteral("status"), QStringLiteral("APPROVED")},
            {QStringLiteral("components"),
             QVariantList{QVariantMap{{QStringLiteral("type"), QStringLiteral("BODY")},
                                      {QStringLiteral("text"), QStringLiteral("Bonjour {{1}}, votre reçu {{2}}.")}}}}}}});
    signInAs(QStringLiteral("agent"));
    const data::OperationRepository repo(QStringLiteral("t1"));

    // "auto" leaves the choice of channel to the server, which takes WhatsApp here.
    const data::ReceiptDelivery free = await(repo.sendReceipt(QStringLiteral("op1"), QStringLiteral("auto")));
    EXPECT_EQ(free.channel, "whatsapp");
    EXPECT_FALSE(free.viaTemplate);
    const QList<QVariantMap> first = messagesOf(QStringLiteral("243810000001"));
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first.first().value("type").toString(), "text");
    // The line total is quantity times unit price, 2 × 20.0, printed as 40 without decimals.
    EXPECT_TRUE(first.first().value("text").toString().contains(QStringLiteral("2 × Routeur : 40 USD")));

    const data::ReceiptDelivery templated = await(repo.sendReceipt(QStringLiteral("op2"), QStringLiteral("whatsapp")));
    EXPECT_TRUE(templated.viaTemplate);
    // The seeded phone was "+243 810 000 002", yet the message is filed under the bare digits, so
    // the number is normalised before use.
    const QList<QVariantMap> second = messagesOf(QStringLiteral("243810000002"));
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second.first().value("templateName").toString(), "recu_vente");
    // The parameters follow the placeholders in the template body: {{1}} takes the contact name
    // and {{2}} the invoice number.
    EXPECT_EQ(second.first().value("templateParams").toStringList(), (QStringList{"Mado", "F1700000000"}));

    // Without a declared template, a client out of the window gets a sentence, not silence.
    put(QStringLiteral("tenants/t1/automations/invoice"), {});
    // The send has to throw; reaching ADD_FAILURE means it went through. The message must mention
    // the 24 h limit so that the user learns the reason.
    try {
        await(repo.sendReceipt(QStringLiteral("op2"), QStringLiteral("whatsapp")));
        ADD_FAILURE() << "reçu envoyé hors fenêtre sans modèle";
    } catch (const data::CallableException& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("24 h"))) << e.message().toStdString();
    }
    // The one message is the templated one from before, so the refused send left nothing in the
    // conversation.
    EXPECT_EQ(messagesOf(QStringLiteral("243810000002")).size(), 1);
}

TEST_F(OperationActionsTest, AttachedInvoiceIsKeptAndMailedOnce)
{
    configureMail(QStringLiteral("vente@boutique-amani.com"));
    const QByteArray pdf("%PDF-1.4 facture");
    const auto upload = cloud.storage()->putData(QStringLiteral("tenants/t1/config/invoices/F1.pdf"), pdf,
                                                 QStringLiteral("application/pdf"));
    // The upload has to finish before a download URL is requested for the same path.
    await(upload->result());
    const QString url = await(cloud.storage()->downloadUrl(QStringLiteral("tenants/t1/config/invoices/F1.pdf")));
    // With phone and conversation id blanked, the client's e-mail address is the remaining way to
    // reach them.
    seed({{opActPath(QStringLiteral("op1")),
           opActDoc({{QStringLiteral("phone"), QString()},
                     {QStringLiteral("conversationId"), QString()},
                     {QStringLiteral("client"), QVariantMap{{QStringLiteral("email"), QStringLiteral("mado@client.cd")},
                                                            {QStringLiteral("entreprise"), QStringLiteral("Mado SARL")}}}})}});
    signInAs(QStringLiteral("agent"));
    const data::OperationRepository repo(QStringLiteral("t1"));

    // One call does two things: it stores the URL on the operation and sends the receipt with the
    // PDF attached. The reply reports the channel used.
    const QVariantMap reply = await(repo.attachInvoice(QStringLiteral("op1"), url));
    EXPECT_EQ(reply.value("channel").toString(), "email");
    EXPECT_TRUE(reply.value("withInvoice").toBool());
    EXPECT_EQ(opActRead().value(0).invoiceUrl.value_or(QString()), url);
    QList<QByteArray> mails = sentMails();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_TRUE(mails.first().contains("mado@client.cd"));
    // The attachment's MIME type appears in the raw mail, which shows that the file itself was
    // sent.
    EXPECT_TRUE(mails.first().contains("application/pdf"));

    // The same invoice again: same answer, no second mail.
    const QVariantMap again = await(repo.attachInvoice(QStringLiteral("op1"), url));
    EXPECT_EQ(again.value("channel").toString(), "email");
    EXPECT_TRUE(again.value("withInvoice").toBool());
    EXPECT_EQ(sentMails().size(), 1);

    // A receipt asked for explicitly goes again, as a copy.
    const data::ReceiptDelivery copy = await(repo.sendReceipt(QStringLiteral("op1"), QStringLiteral("auto")));
    EXPECT_EQ(copy.channel, "email");
    EXPECT_TRUE(copy.withInvoice);
    EXPECT_EQ(sentMails().size(), 2);
}

TEST_F(OperationActionsTest, ReceiptAndInvoiceRefusals)
{
    // op1 in t1 has neither a phone nor a client e-mail, so no channel can reach the client.
    seed({{opActPath(QStringLiteral("op1")), opActDoc({{QStringLiteral("phone"), QString()},
                                                       {QStringLiteral("conversationId"), QString()}})},
          {opActPath(QStringLiteral("op1"), QStringLiteral("t2")), opActDoc()}});
    // The callable is named per row because both share the same kinds of refusal.
    struct Case {
        const char* function;
        const char* tenant;
        QVariantMap data;
        const char* status;
    };
    // "sms" is an invalid argument because it isn't a known channel, while "email" and "auto" are
    // valid but fail on the state of op1, which has no way to be reached. For invoices, a missing
    // URL and the ftp and file schemes are refused as arguments. The cross-tenant row uses an
    // https URL so that its refusal comes from the tenant.
    const QList<Case> cases{
        {"sendOperationReceipt", "t1", {{"tenantId", "t1"}, {"operationId", "op1"}, {"channel", "sms"}}, "INVALID_ARGUMENT"},
        {"sendOperationReceipt", "t1", {{"tenantId", "t1"}, {"operationId", "a/b"}}, "INVALID_ARGUMENT"},
        {"sendOperationReceipt", "t1", {{"tenantId", "t1"}, {"operationId", "ghost"}}, "NOT_FOUND"},
        {"sendOperationReceipt", "t1", {{"tenantId", "t1"}, {"operationId", "op1"}, {"channel", "email"}}, "FAILED_PRECONDITION"},
        {"sendOperationReceipt", "t1", {{"tenantId", "t1"}, {"operationId", "op1"}, {"channel", "auto"}}, "FAILED_PRECONDITION"},
        {"sendOperationReceipt", "t2", {{"tenantId", "t1"}, {"operationId", "op1"}}, "PERMISSION_DENIED"},
        {"attachOperationInvoice", "t1", {{"tenantId", "t1"}, {"operationId", "op1"}}, "INVALID_ARGUMENT"},
        {"attachOperationInvoice", "t1", {{"tenantId", "t1"}, {"operationId", "op1"}, {"invoiceUrl", "ftp://x/f.pdf"}}, "INVALID_ARGUMENT"},
        {"attachOperationInvoice", "t1", {{"tenantId", "t1"}, {"operationId", "op1"}, {"invoiceUrl", "file:///etc/passwd"}}, "INVALID_ARGUMENT"},
        {"attachOperationInvoice", "t2", {{"tenantId", "t1"}, {"operationId", "op1"}, {"invoiceUrl", "https://x.cd/f.pdf"}}, "PERMISSION_DENIED"},
    };
    for (const Case& c : cases) {
        signInAs(QStringLiteral("agent"), QString::fromLatin1(c.tenant));
        EXPECT_EQ(refusal(QString::fromLatin1(c.function), c.data), QString::fromLatin1(c.status))
            << c.function << " " << c.tenant << " " << c.data.value("channel").toString().toStdString()
            << c.data.value("invoiceUrl").toString().toStdString();
    }
    // The base document has no invoiceUrl, so the key being absent means that no row stored one,
    // in either workspace.
    EXPECT_FALSE(stored(opActPath(QStringLiteral("op1"))).value_or(QVariantMap()).contains("invoiceUrl"));
    EXPECT_FALSE(stored(opActPath(QStringLiteral("op1"), QStringLiteral("t2"))).value_or(QVariantMap()).contains("invoiceUrl"));
    EXPECT_TRUE(sentMails().isEmpty());
}

} // namespace
} // namespace zerya::test
