/*
 * Checks the follow-up of products sold: marking how a client is getting on, and attaching a
 * client to an imported sale that has none. Calls go through the product follow-up repository, or
 * by function name where a test needs a raw refusal, and the outcome is read from the store.
 * Client c1 and product p1 are the common thread: a mark lives in one document keyed by both, and
 * its history goes into the client's notes. The account appears twice, as the signed-in token and
 * as the AppUser given to the repository, and a test has to keep the two in step.
 */
#include "tests/server/server_fixture.h"

#include "base/clock.h"
#include "clientbase/data/product_followup_repository.h"
#include "tests/support/stream_support.h"

namespace zerya::test {
namespace {

// Adds to the server fixture one client of t1, and helpers that build a mark, seed a sale and read
// a client's notes.
class ProductFollowupFunctionsTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        makeTwoWorkspaces();
        // c1 must exist for every test, since marking an unknown client is refused as NOT_FOUND.
        // t2 gets no such client.
        seed({{conversationPath(QStringLiteral("c1")), {{"contactName", "Awa"}, {"phone", "243810000001"}}}});
    }

    // The signed-in account as the screens hand it to the repository.
    data::ProductFollowupRepository repository(const TestUser& user, const QString& role,
                                               const QStringList& rights = {})
    {
        // This is the application's view of the account. It grants nothing on the server, where
        // the token from signInAs decides. Of the rights passed, only canProductFollowup is
        // copied.
        models::AppUser app(user.uid, QStringLiteral("Awa"), user.email, QStringLiteral("t1"), role);
        app.canProductFollowup = rights.contains(QStringLiteral("canProductFollowup"));
        return data::ProductFollowupRepository(QStringLiteral("t1"), app);
    }

    // A full mark for c1 and p1. An empty etat means withdrawal, and the note and type are then
    // left empty too.
    static data::NoteSuivi mark(const QString& etat)
    {
        data::NoteSuivi n;
        n.clientName = QStringLiteral("Awa");
        n.conversationId = QStringLiteral("c1");
        n.etat = etat;
        n.jalon = QStringLiteral("J+3");
        n.jourAchat = QStringLiteral("2026-12-26");
        n.note = etat.isEmpty() ? QString() : QStringLiteral("Ils attendent la formation");
        n.productId = QStringLiteral("p1");
        n.productName = QStringLiteral("Caisse tactile");
        n.type = etat.isEmpty() ? QString() : QStringLiteral("appel");
        return n;
    }

    // A sale of p1 at `at`, with or without a client file.
    void sale(const QString& id, const QString& conversationId, const QDateTime& at,
              const QString& tenant = QStringLiteral("t1"))
    {
        // The line carries p1 and a quantity of 2, which the list of buyers must hand back.
        const QVariantMap line{{"productId", "p1"}, {"name", "Caisse tactile"}, {"qte", 2}, {"pv", 10.0}};
        // contactName is empty on purpose: the buyer's name then has to come from "entreprise" in
        // the client map. An empty conversationId stands for a sale with no client file.
        seed({{QStringLiteral("tenants/%1/operations/%2").arg(tenant, id),
               {{"kind", "sale"},
                {"conversationId", conversationId},
                {"contactName", ""},
                {"city", "Gombe"},
                {"lines", QVariantList{line}},
                {"client", QVariantMap{{"entreprise", "Pharmacie Lumière"}, {"idmClient", "D-77"}}},
                {"createdAt", at}}}});
    }

    QList<QVariantMap> notesOf(const QString& conversationId)
    {
        // Queries the local store on the backend itself, past the repository and the rights of the
        // signed-in account. The query sets no order, so a test should index into the result only
        // when it holds a single note.
        return cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
            cloud::QuerySpec spec;
            spec.collectionPath = conversationPath(conversationId) + QStringLiteral("/notes");
            QList<QVariantMap> out;
            for (const cloud::local::StoredDoc& d : b.documents().query(spec))
                out << d.data;
            return out;
        });
    }
};

TEST_F(ProductFollowupFunctionsTest, RightsComeFromTheToken)
{
    // Valid arguments shared by several cases, so that what changes between those cases is the
    // account.
    const QVariantMap markArgs{{"conversationId", "c1"}, {"productId", "p1"}, {"etat", "ok"}};
    const QVariantMap saleArgs{{"operationId", "o1"}, {"telWhatsapp", "243810000009"}};
    struct Case {
        const char* what;
        const char* role;
        const char* tenant;
        QStringList rights;
        const char* function;
        QVariantMap args;
        const char* status;
    };
    // The presence role is refused even with the right in its token. Naming t1 from a t2 token
    // gives PERMISSION_DENIED, while leaving the workspace out gives NOT_FOUND, because the client
    // is then looked for in t2. An empty status in the last case means that the call is accepted.
    const Case cases[] = {
        {"an agent without the right", "agent", "t1", {}, "markProductFollowup", markArgs, "PERMISSION_DENIED"},
        {"an agent without the right", "agent", "t1", {}, "completeImportedSale", saleArgs, "PERMISSION_DENIED"},
        {"the clock-in station", "presence", "t1", {"canProductFollowup"}, "markProductFollowup", markArgs,
         "PERMISSION_DENIED"},
        {"another workspace named", "tenant_admin", "t2", {}, "markProductFollowup",
         QVariantMap{{"tenantId", "t1"}, {"conversationId", "c1"}, {"productId", "p1"}, {"etat", "ok"}},
         "PERMISSION_DENIED"},
        // A token of t2 reaches only t2's clients, whatever the arguments say.
        {"t2 marking t1's client", "tenant_admin", "t2", {}, "markProductFollowup", markArgs, "NOT_FOUND"},
        {"t2 completing t1's sale", "tenant_admin", "t2", {}, "completeImportedSale", saleArgs, "NOT_FOUND"},
        {"an unknown state", "agent", "t1", {"canProductFollowup"}, "markProductFollowup",
         QVariantMap{{"conversationId", "c1"}, {"productId", "p1"}, {"etat", "peut-être"}}, "INVALID_ARGUMENT"},
        {"a path as client", "agent", "t1", {"canProductFollowup"}, "markProductFollowup",
         QVariantMap{{"conversationId", "c1/notes"}, {"productId", "p1"}, {"etat", "ok"}}, "INVALID_ARGUMENT"},
        {"an unknown client", "agent", "t1", {"canProductFollowup"}, "markProductFollowup",
         QVariantMap{{"conversationId", "c404"}, {"productId", "p1"}, {"etat", "ok"}}, "NOT_FOUND"},
        {"the right is enough", "agent", "t1", {"canProductFollowup"}, "markProductFollowup", markArgs, ""},
    };
    // The sale has to exist before the loop: otherwise t2's NOT_FOUND would prove nothing about
    // the separation of workspaces.
    sale(QStringLiteral("o1"), QString(), zerya::now().toUTC());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        signInAs(QString::fromLatin1(c.role), QString::fromLatin1(c.tenant), c.rights);
        EXPECT_EQ(refusal(QString::fromLatin1(c.function), c.args), QString::fromLatin1(c.status));
    }
    EXPECT_EQ(stored(QStringLiteral("tenants/t1/operations/o1"))->value("conversationId").toString(), "")
        << "no refused call attached the sale";
    // Ten cases run and one is accepted. A second note would mean that a refused call had written
    // before refusing.
    EXPECT_EQ(notesOf(QStringLiteral("c1")).size(), 1) << "only the allowed mark wrote a note";
}

TEST_F(ProductFollowupFunctionsTest, AMarkIsWrittenThenWithdrawn)
{
    // The returned user is kept because its uid is expected both on the mark and as the author of
    // the note.
    const TestUser user = signInAs(QStringLiteral("agent"), QStringLiteral("t1"), {QStringLiteral("canProductFollowup")});
    const data::ProductFollowupRepository repo = repository(user, QStringLiteral("agent"), {"canProductFollowup"});
    // The id joins the conversation and the product with two underscores. Marking the same pair
    // again therefore lands on the same document.
    const QString path = QStringLiteral("tenants/t1/productFollowups/c1__p1");

    await(repo.noter(mark(QStringLiteral("pas_demarre"))));
    const std::optional<QVariantMap> written = stored(path);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->value("etat"), "pas_demarre");
    // "ouvert" is derived from the state: true for "pas_demarre" here, false once the state is
    // "ok" further down.
    EXPECT_EQ(written->value("ouvert"), true);
    EXPECT_EQ(written->value("byUid"), user.uid);
    EXPECT_EQ(written->value("productId"), "p1");
    EXPECT_EQ(written->value("conversationId"), "c1");
    EXPECT_EQ(written->value("jourAchat"), "2026-12-26");
    EXPECT_EQ(written->value("note"), "Ils attendent la formation");
    EXPECT_FALSE(written->contains("tenantId"));
    EXPECT_TRUE(QDateTime::fromString(written->value("at").toString(), Qt::ISODateWithMs).isValid());

    // The live map the screen reads sees it.
    const auto suivis = firstValue(repo.suivis(QStringLiteral("p1")));
    ASSERT_EQ(suivis.keys(), QStringList{"c1__p1"});
    EXPECT_EQ(suivis.value("c1__p1").etat, models::EtatSuivi::pasDemarre);

    // The client's internal notes keep what was said.
    const QList<QVariantMap> notes = notesOf(QStringLiteral("c1"));
    ASSERT_EQ(notes.size(), 1);
    // The note has the state's readable label, not the code "pas_demarre" that the mark stores.
    EXPECT_TRUE(notes[0].value("text").toString().contains(QStringLiteral("Pas encore démarré")));
    EXPECT_TRUE(notes[0].value("text").toString().contains(QStringLiteral("Ils attendent la formation")));
    EXPECT_EQ(notes[0].value("authorUid"), user.uid);

    // A new state replaces the mark; an empty one withdraws it.
    await(repo.noter(mark(QStringLiteral("ok"))));
    EXPECT_EQ(stored(path)->value("ouvert"), false);
    await(repo.noter(mark(QString())));
    EXPECT_FALSE(stored(path).has_value());
    // Three calls, two notes: one for "pas_demarre" and one for "ok". The notes outlive the mark,
    // which is gone by now.
    EXPECT_EQ(notesOf(QStringLiteral("c1")).size(), 2) << "a withdrawal writes no note";
}

TEST_F(ProductFollowupFunctionsTest, ASaleWithoutClientIsListedThenCompletedOnce)
{
    sale(QStringLiteral("o1"), QString(), zerya::now().toUTC());
    const TestUser user = signInAs(QStringLiteral("agent"), QStringLiteral("t1"), {QStringLiteral("canProductFollowup")});
    const data::ProductFollowupRepository repo = repository(user, QStringLiteral("agent"), {"canProductFollowup"});

    const QList<models::AcheteurProduit> before = await(repo.acheteurs(QStringLiteral("p1"), 0, false, QString()));
    // Asserted first because the lines below index into the list.
    ASSERT_EQ(before.size(), 1);
    EXPECT_EQ(before[0].conversationId, "") << "sales without a client file come back too";
    EXPECT_EQ(before[0].operationId, "o1");
    EXPECT_EQ(before[0].name, "Pharmacie Lumière");
    EXPECT_EQ(before[0].idmClient, "D-77");
    EXPECT_EQ(before[0].qte, 2);
    EXPECT_TRUE(before[0].boughtAt.has_value());
    // The sale was made in Gombe, so filtering on another city must leave nothing.
    EXPECT_TRUE(await(repo.acheteurs(QStringLiteral("p1"), 0, false, QStringLiteral("Limete"))).isEmpty());

    data::VenteACompleter vente;
    vente.operationId = QStringLiteral("o1");
    vente.entreprise = QStringLiteral("Pharmacie Lumière");
    vente.telWhatsapp = QStringLiteral("+243 810 000 009");
    vente.idmClient = QStringLiteral("D-77");
    // The number is reduced to its digits, "+243 810 000 009" becoming "243810000009", and that
    // string is also the id of the client file created for the sale.
    EXPECT_EQ(await(repo.completerVente(vente)), "243810000009");
    EXPECT_EQ(stored(conversationPath(QStringLiteral("243810000009")))->value("contactName"), "Pharmacie Lumière");

    // Sent again, even with another number: the sale keeps its client.
    vente.telWhatsapp = QStringLiteral("243810000010");
    // The sale already has a client, so the second call answers with the first id and ignores the
    // new number. No file may be created for that number either.
    EXPECT_EQ(await(repo.completerVente(vente)), "243810000009");
    EXPECT_FALSE(stored(conversationPath(QStringLiteral("243810000010"))).has_value());

    const QList<models::AcheteurProduit> after = await(repo.acheteurs(QStringLiteral("p1"), 0, true, QString()));
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].conversationId, "243810000009");
    // The key built on the application's side has to have the same form as the id of a mark
    // document, or a buyer's mark would not be found.
    EXPECT_EQ(after[0].cleSuivi(QStringLiteral("p1")), "243810000009__p1");
}

TEST_F(ProductFollowupFunctionsTest, CompletingNeedsANumber)
{
    sale(QStringLiteral("o1"), QString(), zerya::now().toUTC());
    const TestUser user = signInAs(QStringLiteral("tenant_admin"));
    // No right is passed: an administrator is meant to get as far as the check of the number
    // without canProductFollowup.
    const data::ProductFollowupRepository repo = repository(user, QStringLiteral("tenant_admin"));
    data::VenteACompleter vente;
    vente.operationId = QStringLiteral("o1");
    try {
        // The sale is named but no number is filled in. The refusal comes as a FollowupException
        // whose text can be shown as it is; FAIL() is reached only if the call goes through.
        await(repo.completerVente(vente));
        FAIL() << "no refusal";
    } catch (const data::FollowupException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Indiquez un numéro WhatsApp ou d'appel valide."));
    }
    // The sale must still be without a client, so it can be completed later with a valid number.
    EXPECT_EQ(stored(QStringLiteral("tenants/t1/operations/o1"))->value("conversationId").toString(), "");
}

} // namespace
} // namespace zerya::test
