/*
 * Checks how a reading split over several documents is put back together, how it is followed live,
 * and which users may ask the server to refresh it or record an action. The first tests call the
 * static functions with hand-driven piece reads, so no cloud is involved. The fixture tests seed
 * documents in a local backend and read them through the repository, where the head document's
 * count decides which pieces belong to the reading. The call tests add a fake functions server and
 * use its request log to prove what was sent and what was refused beforehand.
 */
#include "clientbase/data/mrr_repository.h"

#include "base/completion.h"
#include "common/models/record_reading.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/local/document_server.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/stream_support.h"

#include <gtest/gtest.h>

#include <map>

using namespace zerya;
using data::MrrException;
using data::MrrRepository;
using test::await;
using test::FakeFunctionsServer;
using Reply = FakeFunctionsServer::Reply;

namespace {

// Pieces whose reads end when the test says, in any order.
struct MrtPieces {
    // An index absent from this map reads as a missing document, which is not the same as a piece
    // with no files in it.
    std::map<int, std::optional<QVariantMap>> data;
    // One completion for each index asked, put there by lire. Finishing it lets that read go on to
    // its result.
    std::map<int, std::shared_ptr<Completion>> ends;
    // Indexes in the order they were requested, noted before the read suspends, so it tells what
    // was asked even if nothing has ended.
    QList<int> asked;
    // -1 matches no piece, so no read fails unless a test picks an index.
    int failing = -1;

    // The lambda keeps a raw pointer to this struct, so the struct must outlive the reading that
    // uses it.
    MrrRepository::LecteurMorceau lecteur()
    {
        return [this](int i) { return lire(i); };
    }
    QCoro::Task<std::optional<QVariantMap>> lire(int i)
    {
        // A QCoro task runs at once up to its first suspension, so the index and its completion
        // are both registered by the time the call returns.
        asked << i;
        // Shared between the map and the suspended read, since the test finishes it from outside
        // the coroutine.
        auto end = std::make_shared<Completion>();
        ends[i] = end;
        co_await Completion::wait(end);
        // Thrown after the wait, so a failing read is in flight like the others and fails when the
        // test decides.
        if (i == failing)
            throw std::runtime_error("lecture du morceau impossible");
        // The count is checked first because operator[] would insert an empty map and turn a
        // missing piece into an existing one.
        co_return data.count(i) ? data[i] : std::nullopt;
    }
};

QVariantMap mrtPiece(const QStringList& noms)
{
    QVariantList fiches;
    for (const QString& nom : noms)
        fiches << QVariantMap{{"nom", nom}};
    return {{"fiches", fiches}};
}

// Keeps the snapshot's order, which is what the tests on piece order compare.
QStringList mrtNoms(const models::ParcSnapshot& s)
{
    QStringList out;
    for (const models::ParcFiche& f : s.fiches)
        out << f.nom;
    return out;
}

// The role and the parcUsage flag are set apart because the two calls depend on different ones:
// refreshing on the role, marking on the flag.
models::AppUser mrtUser(const QString& role, bool parcUsage, const QString& tenant = QStringLiteral("op"))
{
    models::AppUser user(QStringLiteral("u1"), QStringLiteral("Awa"), QStringLiteral("awa@kin.cd"), tenant, role);
    user.canParcUsage = parcUsage;
    return user;
}

} // namespace

TEST(MrrRepositoryLireMorceaux, PiecesInOrderWhateverOrderTheyEnd)
{
    MrtPieces pieces;
    pieces.data[0] = mrtPiece({"A", "B"});
    pieces.data[2] = mrtPiece({"C"});
    // Piece 1 is missing; the last piece ends first.
    QCoro::Task<models::ParcSnapshot> lecture =
        MrrRepository::lireMorceaux(QVariantMap{{"morceaux", 3}, {"dosraClients", 9}}, pieces.lecteur());
    // Besides proving that the reads run in parallel, this wait protects the lines below: ends[2]
    // on an index not yet asked would insert a null pointer and then dereference it.
    ASSERT_TRUE(test::waitUntil([&] { return pieces.ends.size() == 3; })); // all in flight at once
    pieces.ends[2]->finish();
    pieces.ends[1]->finish();
    pieces.ends[0]->finish();
    const models::ParcSnapshot s = await(std::move(lecture));
    // Piece 0 gives A and B, piece 1 gives nothing and piece 2 gives C. The result follows the
    // index although the reads ended as 2, 1, 0, and the gap neither fails the reading nor stops
    // it.
    EXPECT_EQ(mrtNoms(s), (QStringList{"A", "B", "C"}));
    // This figure is given by the head alone; no piece carries it.
    EXPECT_EQ(s.dosraClients, 9);
}

TEST(MrrRepositoryLireMorceaux, WhatTheHeadAnnounces)
{
    struct Case {
        const char* name;
        std::optional<QVariantMap> tete;
        QList<int> asked;
        QStringList noms;
    };
    // Without a head, or with a count that is absent or zero, no piece is asked for. A count of
    // 2.9 is cut to 2, so pieces 0 and 1 are read.
    const Case cases[] = {
        {"no head", std::nullopt, {}, {}},
        {"no count", QVariantMap{}, {}, {}},
        {"zero", QVariantMap{{"morceaux", 0}}, {}, {}},
        {"truncated", QVariantMap{{"morceaux", 2.9}}, {0, 1}, {"A", "B"}},
    };
    for (const Case& c : cases) {
        MrtPieces pieces;
        pieces.data[0] = mrtPiece({"A"});
        pieces.data[1] = mrtPiece({"B"});
        // One piece more than the largest count above, so that rounding 2.9 up to 3 would show as
        // an extra C.
        pieces.data[2] = mrtPiece({"C"});
        QCoro::Task<models::ParcSnapshot> lecture = MrrRepository::lireMorceaux(c.tete, pieces.lecteur());
        // There is no wait before this loop: it relies on the reads having started when
        // lireMorceaux returned. In the first three cases the map is empty and nothing needs
        // finishing.
        for (const auto& [i, end] : pieces.ends)
            end->finish();
        const models::ParcSnapshot s = await(std::move(lecture));
        EXPECT_EQ(pieces.asked, c.asked) << c.name;
        EXPECT_EQ(mrtNoms(s), c.noms) << c.name;
    }
}

TEST(MrrRepositoryLireMorceaux, AFailedReadOrAWrongKindFailsTheReading)
{
    {
        MrtPieces pieces;
        // Piece 0 throws while piece 1 merely comes back missing, so the exception can only come
        // from the failed read.
        pieces.failing = 0;
        QCoro::Task<models::ParcSnapshot> lecture =
            MrrRepository::lireMorceaux(QVariantMap{{"morceaux", 2}}, pieces.lecteur());
        ASSERT_TRUE(test::waitUntil([&] { return pieces.ends.size() == 2; }));
        pieces.ends[0]->finish();
        pieces.ends[1]->finish();
        EXPECT_THROW(await(std::move(lecture)), std::runtime_error);
    }
    {
        MrtPieces pieces;
        // The text "3" is not converted to a number. The head is rejected before any piece is
        // requested, as the empty list below confirms.
        EXPECT_THROW(await(MrrRepository::lireMorceaux(QVariantMap{{"morceaux", "3"}}, pieces.lecteur())),
                     models::FormatError);
        EXPECT_TRUE(pieces.asked.isEmpty());
    }
    {
        // Text where the list of files is due.
        MrtPieces pieces;
        pieces.data[0] = QVariantMap{{"fiches", "A, B"}};
        QCoro::Task<models::ParcSnapshot> lecture =
            MrrRepository::lireMorceaux(QVariantMap{{"morceaux", 1}}, pieces.lecteur());
        ASSERT_TRUE(test::waitUntil([&] { return pieces.ends.size() == 1; }));
        pieces.ends[0]->finish();
        EXPECT_THROW(await(std::move(lecture)), models::FormatError);
    }
}

TEST(MrrRepositoryResume, TheSummaryOfANewReading)
{
    // Absent counts read as 0, and 120.8 is cut to 120. An erreurDosra entry switches to the
    // partial sentence, which gives the payments and the reason but leaves out the number of
    // files. A count given as text is an error, not a zero.
    EXPECT_EQ(MrrRepository::resume({}), "Relevé à jour : 0 paiement(s), 0 fiche(s).");
    EXPECT_EQ(MrrRepository::resume({{"fiches", 120.8}, {"paiements", 44}}),
              "Relevé à jour : 44 paiement(s), 120 fiche(s).");
    EXPECT_EQ(MrrRepository::resume({{"fiches", 3}, {"paiements", 2}, {"erreurDosra", "délai"}}),
              "Relevé partiel : 2 paiement(s), Dosra indisponible (délai).");
    EXPECT_THROW(MrrRepository::resume({{"fiches", "3"}}), models::FormatError);
}

// Signs in an administrator of the workspace "op" on a local cloud, and gives the tests a way to
// seed documents and build repositories over them.
class MrrRepositoryCloud : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud::installCloudApp(fixture.services(), settings::AppSettings{});
        fixture.signInAs(QStringLiteral("tenant_admin"), QStringLiteral("op"));
    }
    // The app is installed globally in SetUp, so it must be taken down before the next test
    // installs its own.
    void TearDown() override { cloud::resetCloudApp(); }

    // Names are relative to the workspace's analytics collection, and the documents of one call go
    // in a single commit. The writes go to the backend directly, not through the repository being
    // tested.
    void seed(const QList<QPair<QString, QVariantMap>>& docs)
    {
        QList<cloud::Write> writes;
        for (const auto& [name, data] : docs)
            writes.append(cloud::Write{cloud::WriteKind::Set, QStringLiteral("tenants/op/analytics/") + name, data});
        fixture.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commitUnbounded(writes); });
    }

    // The first "op" is the workspace of the repository and the second is the operator's, so they
    // match here. Reading needs neither a user nor a client, hence the defaults.
    MrrRepository repository(std::optional<models::AppUser> user = std::nullopt, data::CallableClient client = {})
    {
        return MrrRepository(QStringLiteral("op"), std::move(user), QStringLiteral("op"), fixture.documents(),
                             std::move(client));
    }

    test::CloudFixture fixture;
};

TEST_F(MrrRepositoryCloud, LiveReadingFollowsTheHead)
{
    // parc_2 exists, but a count of 2 covers only parc_0 and parc_1, so its file must stay out of
    // the first value.
    seed({{"parc", {{"morceaux", 2}, {"releveA", "2025-06-15T02:00:00Z"}}},
          {"parc_0", mrtPiece({"A"})},
          {"parc_1", mrtPiece({"B"})},
          {"parc_2", mrtPiece({"hors relevé"})}});
    const MrrRepository repo = repository();
    // Declared before the subscription so that it is destroyed after it: the listener writes to
    // this list by reference.
    QList<models::ParcSnapshot> recus;
    Subscription sub = repo.watchParc().listen([&](const models::ParcSnapshot& s) { recus << s; });
    ASSERT_TRUE(test::waitUntil([&] { return recus.size() == 1; }));
    EXPECT_EQ(mrtNoms(recus[0]), (QStringList{"A", "B"}));

    // Only the head is written again. Raising the count to 3 is enough to bring in parc_2, which
    // has been there from the start.
    seed({{"parc", {{"morceaux", 3}}}});
    ASSERT_TRUE(test::waitUntil([&] { return recus.size() == 2; }));
    EXPECT_EQ(mrtNoms(recus[1]), (QStringList{"A", "B", "hors relevé"}));

    // The one-time read and the live stream must agree on the same documents.
    const models::ParcSnapshot once = await(repo.parc());
    EXPECT_EQ(once, recus[1]);
}

TEST_F(MrrRepositoryCloud, AMalformedHeadIsAnErrorAndTheStreamGoesOn)
{
    // The count is text, so the reading fails although its piece is well formed.
    seed({{"parc", {{"morceaux", "deux"}}}, {"parc_0", mrtPiece({"A"})}});
    const MrrRepository repo = repository();
    int erreurs = 0;
    QList<models::ParcSnapshot> recus;
    Subscription sub = repo.watchParc().listen([&](const models::ParcSnapshot& s) { recus << s; },
                                               [&](std::exception_ptr) { ++erreurs; });
    ASSERT_TRUE(test::waitUntil([&] { return erreurs == 1; }));
    // Correcting the head must yield a value on the same subscription, which shows that the error
    // did not end the stream.
    seed({{"parc", {{"morceaux", 1}}}});
    ASSERT_TRUE(test::waitUntil([&] { return recus.size() == 1; }));
    EXPECT_EQ(mrtNoms(recus[0]), QStringList{"A"});
}

TEST_F(MrrRepositoryCloud, NoDocumentsMeanEmptyValues)
{
    const MrrRepository repo = repository();
    EXPECT_EQ(await(repo.parc()), models::ParcSnapshot::vide());
    EXPECT_EQ(test::firstValue(repo.watchMrr()), models::MrrReport());
    EXPECT_TRUE(test::firstValue(repo.watchOutreach()).isEmpty());

    // The actions are stored as a map keyed by conversation, and that key is how the result is
    // looked up below.
    seed({{"parc_outreach", {{"actions", QVariantMap{{"c1", QVariantMap{{"type", "visite"}}}}}}},
          {"mrr", {{"paiements", 12}}}});
    EXPECT_EQ(test::firstValue(repo.watchMrr()).paiements, 12);
    EXPECT_EQ(test::firstValue(repo.watchOutreach()).value("c1").type, "visite");
}

TEST_F(MrrRepositoryCloud, CallsNeedTheirRightInTheOperatorsWorkspace)
{
    FakeFunctionsServer server;
    server.on("refreshParcSnapshot", [](const auto&) { return Reply::ok(QVariantMap{}); });
    server.on("markParcOutreach", [](const auto&) { return Reply::ok(QVariantMap{}); });
    const data::CallableClient client(server.url(), nullptr);

    // An agent with the flag may mark but not refresh; the flag does not stand in for the
    // administrator role.
    const MrrRepository agent = repository(mrtUser("agent", true), client);
    EXPECT_TRUE(agent.peutMarquer());
    EXPECT_FALSE(agent.peutRafraichir());
    EXPECT_THROW(await(agent.rafraichir()), MrrException);
    await(agent.marquerAction("c1", "Rappeler lundi", "appel"));

    const MrrRepository sansDroit = repository(mrtUser("agent", false), client);
    EXPECT_THROW(await(sansDroit.marquerAction("c1", "", "appel")), MrrException);
    // An administrator who also has the flag is still refused both calls, because the workspace
    // "t2" is not the operator's.
    const MrrRepository ailleurs =
        MrrRepository("t2", mrtUser("tenant_admin", true, "t2"), QStringLiteral("op"), fixture.documents(), client);
    EXPECT_FALSE(ailleurs.peutRafraichir());
    EXPECT_FALSE(ailleurs.peutMarquer());
    EXPECT_FALSE(repository(std::nullopt, client).peutMarquer());

    // The reverse of the agent: the role allows refreshing without the flag. The server's empty
    // reply becomes the summary with both counts at 0.
    const MrrRepository admin = repository(mrtUser("tenant_admin", false), client);
    EXPECT_EQ(await(admin.rafraichir()), "Relevé à jour : 0 paiement(s), 0 fiche(s).");

    const QList<FakeFunctionsServer::Request> requests = server.requests();
    // Of the four calls awaited above, the two refused ones must leave no trace here. What remains
    // is the agent's mark, then the administrator's refresh.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].function, "markParcOutreach");
    EXPECT_EQ(requests[0].data.toMap(),
              (QVariantMap{{"conversationId", "c1"}, {"type", "appel"}, {"note", "Rappeler lundi"}}));
    EXPECT_EQ(requests[1].data.toMap(), QVariantMap());
}

TEST_F(MrrRepositoryCloud, FailuresKeepTheServersMessageElseAFixedOne)
{
    FakeFunctionsServer server;
    const data::CallableClient client(server.url(), nullptr);
    const MrrRepository admin = repository(mrtUser("tenant_admin", true), client);
    // Returns a placeholder when nothing is thrown, so an unexpected success fails the comparison.
    // An exception of another type passes through and fails the test.
    const auto message = [](auto&& task) {
        try {
            await(std::move(task));
        } catch (const MrrException& e) {
            return e.message();
        }
        return QStringLiteral("(aucune erreur)");
    };
    server.on("refreshParcSnapshot",
              [](const auto&) { return Reply::error("unavailable", "Dosra ne répond pas.", 503); });
    server.on("markParcOutreach",
              [](const auto&) { return Reply::error("permission-denied", "Droit refusé.", 403); });
    EXPECT_EQ(message(admin.rafraichir()), "Dosra ne répond pas.");
    EXPECT_EQ(message(admin.marquerAction("c1", "", "")), "Droit refusé.");

    // The call itself succeeds, but its count is text. The caller still gets an MrrException with
    // the fixed sentence, not the format error that resume throws when called directly.
    server.on("refreshParcSnapshot", [](const auto&) { return Reply::ok(QVariantMap{{"paiements", "douze"}}); });
    EXPECT_EQ(message(admin.rafraichir()), "Rafraîchissement impossible. Réessayez.");
}
