/*
 * Exercises the trade repository against a test document store and a fake functions server, both
 * provided by the base fixture. Tests write through the repository, then read the stored documents
 * directly under tenants/t1 or inspect the arguments the server received. Repository calls return
 * tasks that are awaited one by one, so each step sees the result of the one before. The live list
 * is the exception: it is updated by a subscription and has to be waited for.
 */
#include "tests/trade/trade_world.h"

#include "base/stream.h"
#include "platform/cloud/document_store.h"

#include <gtest/gtest.h>

using namespace zerya;
using test::await;
using models::TradeDoc;
using models::TradeDocType;
using test::FakeFunctionsServer;

namespace {

class TradeRepositoryTest : public ::testing::Test, protected test::TradeWorld {
protected:
    // Has no id, which is what makes saveDoc() create a document; a test that wants an update sets
    // the id afterwards.
    static TradeDoc sample(TradeDocType type, const QString& number)
    {
        TradeDoc d;
        d.type = type;
        d.number = number;
        d.partyName = "Kin Bureau";
        models::TradeLine l;
        l.name = "Rame";
        l.price = 5;
        l.qte = 2;
        d.lines = {l};
        return d;
    }
};

TEST_F(TradeRepositoryTest, SaveCreatesThenMergesAndWatchListsNewestFirst)
{
    const data::TradeRepository repo = repository();
    const QString first = await(repo.saveDoc(sample(TradeDocType::po, "BC1")));
    // The second is created a millisecond later at least: within one, the
    // server's times tie and the order falls to the documents' ids.
    const qint64 firstAt = QDateTime::currentMSecsSinceEpoch();
    while (QDateTime::currentMSecsSinceEpoch() == firstAt) {
    }
    const QString second = await(repo.saveDoc(sample(TradeDocType::po, "BC2")));
    EXPECT_NE(first, second);
    // Built afresh with the id of the first document, so saving it must update that document and
    // return the same id.
    TradeDoc edited = sample(TradeDocType::po, "BC1");
    edited.id = first;
    edited.note = "urgent";
    EXPECT_EQ(await(repo.saveDoc(edited)), first);
    // These two calls write their own fields after the edit. The list below must show them
    // together with the edited note, so no step may erase what another stored.
    await(repo.attachPdf(TradeDocType::po, first, "https://x/a.pdf"));
    await(repo.markSent(TradeDocType::po, first));

    const auto stored = docs("tenants/t1/purchaseOrders");
    ASSERT_EQ(stored.size(), 2);
    // The document type selects the collection, so purchase orders must leave the proformas
    // untouched.
    EXPECT_TRUE(docs("tenants/t1/proformas").isEmpty());

    QList<TradeDoc> seen;
    // The subscription is declared after the list its callback fills, so it is destroyed first and
    // cannot write to a dead list. Each update replaces the whole list.
    Subscription sub = repo.watchDocs(TradeDocType::po).listen([&](const QList<TradeDoc>& d) { seen = d; });
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[0].number, "BC2");
    EXPECT_EQ(seen[1].note, "urgent");
    EXPECT_EQ(seen[1].pdfUrl, "https://x/a.pdf");
    EXPECT_EQ(seen[1].sentChannel, "whatsapp");
    EXPECT_TRUE(seen[1].sentAt);

    // The same subscription must report the deletion, without a new watch.
    await(repo.deleteDoc(TradeDocType::po, second));
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 1; }));
}

TEST_F(TradeRepositoryTest, CreateWithADrawnIdResumesTheSameDocument)
{
    const data::TradeRepository repo = repository();
    TradeDoc doc = sample(TradeDocType::proforma, "PF100");
    // The id is drawn before anything is stored, which lets a retry name the same document instead
    // of creating a second one.
    doc.id = repo.newDocId(TradeDocType::proforma);
    await(repo.createDoc(doc));
    const QVariant createdAt =
        await(cloud.documents()->doc("tenants/t1/proformas/" + doc.id).get()).data.value("createdAt");
    // Without this check, two missing stamps would compare equal at the end and the test would
    // prove nothing.
    ASSERT_TRUE(createdAt.isValid());
    // The retry of the same creation: one document, its first stamp kept.
    doc.note = "second attempt";
    await(repo.createDoc(doc));
    const auto stored = docs("tenants/t1/proformas");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].data.value("number").toString(), "PF100");
    EXPECT_EQ(stored[0].data.value("note").toString(), "second attempt");
    EXPECT_EQ(stored[0].data.value("createdAt"), createdAt);
}

TEST_F(TradeRepositoryTest, SuppliersCreateUpdateAndKeepTheirStamp)
{
    const data::TradeRepository repo = repository();
    await(repo.saveSupplier({"", "Zeta", "243", "", "", ""}));
    await(repo.saveSupplier({"", "Alpha", "", "", "", ""}));
    await(repo.saveSupplier({"", "Alpha", "", "", "", ""}));
    QList<models::Supplier> all = await(repo.fetchSuppliers());
    ASSERT_EQ(all.size(), 3) << "an empty identifier always creates";
    // The list comes back ordered by name: "Zeta" was saved first and is last.
    EXPECT_EQ(all[0].name, "Alpha");
    EXPECT_EQ(all[2].name, "Zeta");
    const QString id = all[2].id;
    const QVariant stamp = await(cloud.documents()->doc("tenants/t1/suppliers/" + id).get()).data.value("createdAt");
    // Only the outer spaces are removed: " +243 81 000 " is stored as "+243 81 000". The creation
    // stamp read just before must survive the update.
    await(repo.saveSupplier({id, " Zeta SARL ", " +243 81 000 ", "", "", ""}));
    const auto snap = await(cloud.documents()->doc("tenants/t1/suppliers/" + id).get());
    EXPECT_EQ(snap.data.value("name").toString(), "Zeta SARL");
    EXPECT_EQ(snap.data.value("phone").toString(), "+243 81 000");
    EXPECT_EQ(snap.data.value("createdAt"), stamp);
    await(repo.deleteSupplier(id));
    EXPECT_EQ(await(repo.fetchSuppliers()).size(), 2);
}

TEST_F(TradeRepositoryTest, PathLikeIdentifiersAreRefused)
{
    const data::TradeRepository repo = repository();
    // A slash separates the segments of a document path, so an id containing one would address
    // something other than a document of the expected collection. The refusal is an exception, for
    // reads as well as deletions.
    EXPECT_THROW(await(repo.deleteDoc(TradeDocType::po, "x/../../users/u1")), data::TradeException);
    EXPECT_THROW(await(repo.conversationWindowOpen("a/b")), data::TradeException);
}

TEST_F(TradeRepositoryTest, CloudFunctionsGetTheirArgumentsAndFailuresTheirMessage)
{
    server.on("sendTradeDocEmail", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::ok(QVariantMap{});
    });
    server.on("sendPurchaseOrder", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::error("FAILED_PRECONDITION", "Numéro du fournisseur absent.", 400);
    });
    const data::TradeRepository repo = repository();
    await(repo.sendDocEmail("d1", "Bonjour", "a@b.cd", TradeDocType::proforma));
    // value(0) gives an empty default when nothing was recorded, so a missing call fails the
    // comparison instead of reading past the end.
    const QVariantMap sent = server.requests().value(0).data.toMap();
    EXPECT_EQ(sent, (QVariantMap{{"tenantId", "t1"}, {"docType", "proforma"}, {"docId", "d1"}, {"to", "a@b.cd"},
                                 {"text", "Bonjour"}}));
    try {
        // The arguments are document id, template language, template name and text. An empty
        // template name is still sent as such.
        await(repo.sendPurchaseOrderWhatsapp("d2", "fr", "", "Merci"));
        FAIL() << "expected a failure";
    } catch (const data::TradeException& e) {
        // The server's own message must come through unchanged.
        EXPECT_EQ(e.message(), "Numéro du fournisseur absent.");
    }
    // The refused call was recorded as well, so it is the second request.
    const QVariantMap po = server.requests().value(1).data.toMap();
    EXPECT_EQ(po, (QVariantMap{{"tenantId", "t1"}, {"docId", "d2"}, {"text", "Merci"}, {"templateName", ""},
                               {"templateLang", "fr"}}));
}

TEST_F(TradeRepositoryTest, ConversationWindowFollowsItsExpiry)
{
    const data::TradeRepository repo = repository();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // An hour on either side of now keeps the result independent of how long the test runs.
    put("tenants/t1/conversations/open", {{"windowExpiresAt", now.addSecs(3600)}});
    put("tenants/t1/conversations/closed", {{"windowExpiresAt", now.addSecs(-3600)}});
    put("tenants/t1/conversations/never", {{"contactName", "X"}});
    EXPECT_EQ(await(repo.conversationWindowOpen("open")), std::optional<bool>(true));
    EXPECT_EQ(await(repo.conversationWindowOpen("closed")), std::optional<bool>(false));
    // A conversation without an expiry counts as closed, whereas one that does not exist gives no
    // answer at all. Callers can thus tell the two apart.
    EXPECT_EQ(await(repo.conversationWindowOpen("never")), std::optional<bool>(false));
    EXPECT_EQ(await(repo.conversationWindowOpen("missing")), std::nullopt);
}

} // namespace
