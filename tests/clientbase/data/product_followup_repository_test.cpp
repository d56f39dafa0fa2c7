/*
 * Checks the follow-up of a product's buyers, on the server side and on the document side. The
 * call tests compare the exact payload sent to a fake functions server, the way replies are read,
 * and the conversion of failures into the repository's own exception. Users without the right must
 * be stopped before anything is sent. The document tests store marks in a local cloud, then check
 * which ones are delivered for a product and how the report counts them, including when the read
 * fails or reaches its cap.
 */
#include "clientbase/data/product_followup_repository.h"

#include "platform/cloud/local/document_server.h"
#include "platform/cloud/local/local_faults.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/fixtures/forwarding_store.h"
#include "tests/support/stream_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::FollowupException;
using data::ProductFollowupRepository;
using test::await;
using test::FakeFunctionsServer;
using Reply = FakeFunctionsServer::Reply;

namespace {

// The right and the role are separate arguments because either one can open the calls: an
// administrator passes without the right.
models::AppUser pfrUser(bool right, const QString& role = QStringLiteral("agent"))
{
    models::AppUser user(QStringLiteral("u1"), QStringLiteral("Awa"), QStringLiteral("awa@kin.cd"),
                         QStringLiteral("t1"), role);
    user.canProductFollowup = right;
    return user;
}

// The document store is null, so this repository suits only tests that go through the functions
// server.
ProductFollowupRepository pfrRepository(const FakeFunctionsServer& server, bool right = true)
{
    return ProductFollowupRepository(QStringLiteral("t1"), pfrUser(right), nullptr,
                                     data::CallableClient(server.url(), nullptr));
}

// Every read fails, from the server and from the cache alike.
class PfrFailingReads final : public test::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;
    QCoro::Task<cloud::QuerySnapshot> runQuery(cloud::QuerySpec, cloud::Source) override
    {
        throw std::runtime_error("lecture impossible");
        // Never reached, but it makes the function a coroutine. Without it the exception would
        // leave the call itself instead of being held by the task until it is awaited.
        co_return {};
    }
};

// The failure's message, "" when the task succeeded.
template<class T>
QString pfrEchec(QCoro::Task<T>&& task)
{
    // Only the repository's own exception is turned into text. Any other type escapes and fails
    // the test, which is how a raw network or format error would be noticed.
    try {
        await(std::move(task));
    } catch (const FollowupException& e) {
        return e.message();
    }
    return {};
}

} // namespace

// The JSON body is an object: its keys travel as a set, so each payload is
// checked for exactly its keys and values (no workspace among them).
TEST(ProductFollowupRepositoryArgs, EachCallSendsExactlyItsKeys)
{
    FakeFunctionsServer server;
    // An empty reply is enough for the three functions, since this test looks at what is sent and
    // not at what comes back.
    for (const char* f : {"productBuyers", "markProductFollowup", "completeImportedSale"})
        server.on(f, [](const FakeFunctionsServer::Request&) { return Reply::ok(QVariantMap{}); });
    const ProductFollowupRepository repo = pfrRepository(server);

    // The values differ from one field to the next, so two fields swapped in the payload would
    // show.
    data::NoteSuivi note;
    note.clientName = "Awa";
    note.conversationId = "c1";
    note.etat = "ok";
    note.jalon = "J+3";
    note.jourAchat = "2026-12-26";
    note.note = "Tout roule";
    note.productId = "p1";
    note.productName = "Caisse";
    note.type = "appel";
    data::VenteACompleter vente;
    vente.adresse = "Av. du Port 4";
    vente.email = "a@b.cd";
    vente.entreprise = "Pharma";
    vente.idmClient = "D-1";
    vente.jourAchat = "2026-12-26";
    vente.operationId = "o1";
    vente.telAppel = "243810000002";
    vente.telWhatsapp = "243810000001";

    struct Case {
        const char* what;
        // Run later, inside the loop, and reads note and vente by reference, so both must keep
        // their values until then.
        std::function<void()> run;
        QVariantMap sent;
    };
    // In the buyer cases, an empty branch drops the "city" key altogether, while includeUnlinked
    // and firstOnly are sent as true whatever the arguments.
    const Case cases[] = {
        {"buyers of every branch", [&] { await(repo.acheteurs("p1", 3, false, "")); },
         {{"productId", "p1"}, {"days", 3}, {"sinceMode", false}, {"includeUnlinked", true}, {"firstOnly", true}}},
        {"buyers of one branch, since", [&] { await(repo.acheteurs("p1", 10, true, "Gombe")); },
         {{"productId", "p1"},
          {"days", 10},
          {"sinceMode", true},
          {"includeUnlinked", true},
          {"firstOnly", true},
          {"city", "Gombe"}}},
        {"a mark", [&] { await(repo.noter(note)); },
         {{"conversationId", "c1"},
          {"productId", "p1"},
          {"productName", "Caisse"},
          {"etat", "ok"},
          {"type", "appel"},
          {"note", "Tout roule"},
          {"jalon", "J+3"},
          {"jourAchat", "2026-12-26"},
          {"clientName", "Awa"}}},
        {"a withdrawal", [&] {
             // Works on a copy so that the shared note stays complete. The three emptied fields
             // must still be sent as "", unlike the empty city above: the payload states the
             // withdrawal instead of omitting it.
             data::NoteSuivi retrait = note;
             retrait.etat = retrait.type = retrait.note = "";
             await(repo.noter(retrait));
         },
         {{"conversationId", "c1"},
          {"productId", "p1"},
          {"productName", "Caisse"},
          {"etat", ""},
          {"type", ""},
          {"note", ""},
          {"jalon", "J+3"},
          {"jourAchat", "2026-12-26"},
          {"clientName", "Awa"}}},
        {"a sale completed", [&] { await(repo.completerVente(vente)); },
         {{"operationId", "o1"},
          {"entreprise", "Pharma"},
          {"telWhatsapp", "243810000001"},
          {"telAppel", "243810000002"},
          {"email", "a@b.cd"},
          {"adresse", "Av. du Port 4"},
          {"idmClient", "D-1"},
          {"jourAchat", "2026-12-26"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Forgets the previous case's request, so that exactly one call can be expected below.
        server.clear();
        c.run();
        const QList<FakeFunctionsServer::Request> calls = server.requests();
        ASSERT_EQ(calls.size(), 1);
        // Comparing whole maps catches an extra key as well as a missing one.
        EXPECT_EQ(calls[0].data.toMap(), c.sent);
    }
}

TEST(ProductFollowupRepositoryReplies, ReadsTheBuyersAndTheLinkedClient)
{
    FakeFunctionsServer server;
    QVariant buyers;
    // The handler reads buyers while the test changes it between calls, so both sides take this
    // lock.
    std::mutex lock;
    server.on("productBuyers", [&](const FakeFunctionsServer::Request&) {
        const std::lock_guard guard(lock);
        return Reply::ok(QVariantMap{{"buyers", buyers}});
    });
    server.on("completeImportedSale",
              [](const FakeFunctionsServer::Request&) { return Reply::ok(QVariantMap{{"conversationId", "c9"}}); });
    const ProductFollowupRepository repo = pfrRepository(server);
    // The lock is released before the call is awaited. Held any longer, it would block the
    // handler, which needs it to build the reply being waited for.
    auto lire = [&](QVariant b) {
        {
            const std::lock_guard guard(lock);
            buyers = std::move(b);
        }
        return await(repo.acheteurs("p1", 0, false, ""));
    };

    // An absent list and a value of another type both mean no buyers, not a failure.
    EXPECT_TRUE(lire(QVariant()).isEmpty()) << "no list";
    EXPECT_TRUE(lire("personne").isEmpty()) << "not a list";
    const QList<models::AcheteurProduit> two =
        lire(QVariantList{QVariantMap{{"name", "Awa"}}, "pas une carte", 4, QVariantMap{{"name", "Bola"}}});
    // Of the four entries, the text and the number are dropped and the two maps are kept.
    ASSERT_EQ(two.size(), 2) << "what is not a map is skipped, in order";
    EXPECT_EQ(two[0].name, "Awa");
    EXPECT_EQ(two[1].name, "Bola");

    {
        const std::lock_guard guard(lock);
        // The second entry is a map, so it is not skipped, but its quantity is text and cannot be
        // read. One such entry fails the whole list with the fixed sentence, even though the first
        // buyer is valid.
        buyers = QVariantList{QVariantMap{{"name", "Awa"}}, QVariantMap{{"qte", "deux"}}};
    }
    EXPECT_EQ(pfrEchec(repo.acheteurs("p1", 0, false, "")), "Liste indisponible. Vérifiez votre réseau.")
        << "no partial list";

    // The result is the conversation named in the reply. The empty sale shows that the repository
    // sends it without checking its fields.
    EXPECT_EQ(await(repo.completerVente({})), "c9");
}

TEST(ProductFollowupRepositoryReplies, FailuresBecomeTheRepositorysOwn)
{
    FakeFunctionsServer server;
    server.on("markProductFollowup", [](const FakeFunctionsServer::Request&) {
        return Reply::error("NOT_FOUND", "Ce client est introuvable.", 404);
    });
    // The bodies here and in the next handler are not the JSON a function returns, so they hold no
    // sentence to pass on. The test asks only for the right exception type and a message that is
    // not empty.
    server.on("completeImportedSale",
              [](const FakeFunctionsServer::Request&) { return Reply::raw(502, "<html>Bad gateway</html>"); });
    server.on("productBuyers", [](const FakeFunctionsServer::Request&) { return Reply::raw(500, "oups"); });
    const ProductFollowupRepository repo = pfrRepository(server);

    EXPECT_EQ(pfrEchec(repo.noter({})), "Ce client est introuvable.") << "the server's sentence";
    EXPECT_FALSE(pfrEchec(repo.completerVente({})).isEmpty());
    EXPECT_FALSE(pfrEchec(repo.acheteurs("p1", 0, false, "")).isEmpty());

    // Without the right nothing is sent.
    server.clear();
    const ProductFollowupRepository refused = pfrRepository(server, false);
    const QString refus = ProductFollowupRepository::refusDroit();
    EXPECT_EQ(pfrEchec(refused.acheteurs("p1", 0, false, "")), refus);
    EXPECT_EQ(pfrEchec(refused.noter({})), refus);
    EXPECT_EQ(pfrEchec(refused.completerVente({})), refus);
    EXPECT_EQ(server.requests().size(), 0);
    // Having no user at all is refused with the same sentence as lacking the right.
    const ProductFollowupRepository nobody(QStringLiteral("t1"), std::nullopt, nullptr,
                                           data::CallableClient(server.url(), nullptr));
    EXPECT_EQ(pfrEchec(nobody.noter({})), refus);
    // The administrator lacks the right but is let through: the call reaches the handler, which
    // answers that the client cannot be found. The error therefore differs from the refusal.
    const ProductFollowupRepository admin(QStringLiteral("t1"), pfrUser(false, QStringLiteral("tenant_admin")), nullptr,
                                          data::CallableClient(server.url(), nullptr));
    EXPECT_NE(pfrEchec(admin.noter({})), refus);
}

TEST(ProductFollowupRepositorySuivis, DeliversTheProductsKnownMarks)
{
    test::CloudFixture cloud;
    cloud.signInAs(QStringLiteral("tenant_admin"));
    // Document ids have the form conversation__product, and the marks delivered below are keyed by
    // that id.
    const auto put = [&](const QString& id, const QVariantMap& data) {
        await(cloud.documents()->doc(QStringLiteral("tenants/t1/productFollowups/") + id).set(data));
    };
    // Only this mark survives. The second has an unknown state, which its open flag does not make
    // up for, the third has an empty state, and the fourth belongs to another product.
    put("c1__p1", {{"productId", "p1"}, {"etat", "injoignable"}, {"conversationId", "c1"}});
    put("c2__p1", {{"productId", "p1"}, {"etat", "plus tard"}, {"ouvert", true}});
    put("c3__p1", {{"productId", "p1"}, {"etat", ""}});
    put("c1__p2", {{"productId", "p2"}, {"etat", "ok"}});
    const ProductFollowupRepository repo(QStringLiteral("t1"), pfrUser(true), cloud.documents());
    const QMap<QString, models::SuiviProduit> marks = test::firstValue(repo.suivis(QStringLiteral("p1")));
    ASSERT_EQ(marks.keys(), QStringList{"c1__p1"});
    EXPECT_EQ(marks.value("c1__p1").etat, models::EtatSuivi::injoignable);
    EXPECT_EQ(marks.value("c1__p1").conversationId, "c1");
}

TEST(ProductFollowupRepositoryRapport, CountsOpenMarksAndTheNotesOfThePeriod)
{
    test::CloudFixture cloud;
    cloud.signInAs(QStringLiteral("tenant_admin"));
    // The period includes its start and excludes its end: a mark dated exactly at the start is
    // counted, one dated exactly at the end is not.
    const QDateTime start(QDate(2026, 12, 1), QTime(0, 0));
    const QDateTime end(QDate(2026, 12, 8), QTime(0, 0));
    const QDateTime inside = start.addDays(2);
    struct Doc {
        const char* id;
        QVariantMap data;
        // Expected results are kept beside the data, so a new document updates the totals by
        // itself.
        bool open;
        bool inPeriod;
    };
    // The totals are 3 open (a, c, e), 3 in the period (a, b, d) and 2 of those by u1 (a, d). In e
    // the state is unknown but the flag is true, so it is open. In f the flag is text and does not
    // count. In g the state is a number, which discards the document even though its flag and date
    // would fit.
    const QList<Doc> docs = {
        {"a", {{"etat", "pas_demarre"}, {"at", inside.toUTC().toString(Qt::ISODateWithMs)}, {"byUid", "u1"}}, true, true},
        {"b", {{"etat", "ok"}, {"at", inside}, {"byUid", "u2"}}, false, true}, // a timestamp counts too
        {"c", {{"etat", "difficulte"}, {"at", end.toUTC().toString(Qt::ISODate)}, {"byUid", "u1"}}, true, false},
        {"d", {{"etat", "abandon"}, {"at", start}, {"byUid", "u1"}}, false, true},
        {"e", {{"etat", "ancien"}, {"ouvert", true}, {"at", "pas une date"}}, true, false},
        {"f", {{"ouvert", "true"}, {"at", 12}}, false, false},
        {"g", {{"etat", 3}, {"ouvert", true}, {"at", inside}, {"byUid", "u1"}}, false, false}, // skipped
    };
    int open = 0, inPeriod = 0, ofU1 = 0;
    for (const Doc& d : docs) {
        await(cloud.documents()->doc(QStringLiteral("tenants/t1/productFollowups/") + d.id).set(d.data));
        open += d.open;
        inPeriod += d.inPeriod;
        ofU1 += d.inPeriod && d.data.value("byUid") == "u1";
    }
    // The report is read without a user, so it does not depend on the follow-up right.
    const ProductFollowupRepository repo(QStringLiteral("t1"), std::nullopt, cloud.documents());

    // An empty author means the notes of everyone.
    const data::ChiffresSuivi all = await(repo.chiffresRapport(start, end, QString()));
    EXPECT_EQ(all.aRevoir, open);
    EXPECT_EQ(all.notesSurPeriode, inPeriod);
    EXPECT_FALSE(all.echec);
    EXPECT_FALSE(all.plafonne);
    // The author narrows the notes of the period only; the open marks stay at 3.
    const data::ChiffresSuivi u1 = await(repo.chiffresRapport(start, end, QStringLiteral("u1")));
    EXPECT_EQ(u1.aRevoir, open) << "the same for every agent";
    EXPECT_EQ(u1.notesSurPeriode, ofU1);

    // A failed read is told apart from an empty collection.
    const auto broken = std::make_shared<PfrFailingReads>(cloud.documents());
    const ProductFollowupRepository offline(QStringLiteral("t1"), std::nullopt, broken);
    // The failure is returned in the result instead of being thrown, so a caller has to look at
    // echec before trusting a zero.
    const data::ChiffresSuivi failed = await(offline.chiffresRapport(start, end, QString()));
    EXPECT_TRUE(failed.echec);
    EXPECT_EQ(failed.aRevoir, 0);
}

TEST(ProductFollowupRepositoryRapport, SaysWhenTheReadReachedItsCap)
{
    test::CloudFixture cloud;
    cloud.signInAs(QStringLiteral("tenant_admin"));
    // Five documents more than the cap, each in an open state, so the count shows where the read
    // stopped.
    QList<cloud::Write> writes;
    for (int i = 0; i < data::kMaxSuivisLus + 5; ++i)
        writes.append(cloud::Write{cloud::WriteKind::Set, QStringLiteral("tenants/t1/productFollowups/m%1").arg(i),
                                   {{"etat", "injoignable"}}});
    cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commitUnbounded(writes); });
    const ProductFollowupRepository repo(QStringLiteral("t1"), std::nullopt, cloud.documents());
    // The two moments are nearly the same and the marks carry no date, which does not matter: open
    // marks are counted whatever the period.
    const data::ChiffresSuivi c = await(repo.chiffresRapport(QDateTime::currentDateTime(), QDateTime::currentDateTime(), {}));
    // The count is the cap itself, not cap + 5, so with plafonne set it is a minimum and not the
    // real total.
    EXPECT_EQ(c.aRevoir, data::kMaxSuivisLus);
    EXPECT_TRUE(c.plafonne);
}
