/*
 * Exercises SocialCommentsRepository along its two paths: live lists built from documents stored
 * under tenants/t1, and callable functions answered by a fake server. The list tests write
 * documents first, then listen and wait, since snapshots arrive asynchronously. The call tests
 * await one operation and then look at the last request received. The signed-in fixture supplies
 * both the document store and the auth object used by the calls.
 */
#include "mail/data/social_comments_repository.h"

#include "base/errors.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::CallableClient;
using data::SocialCommentsRepository;
using models::CommentaireSocial;
using models::PublicationSociale;
using test::FakeFunctionsServer;
using Reply = FakeFunctionsServer::Reply;

namespace {

// A fixed UTC instant; the tests order documents by offsets from it, so neither the clock nor the
// local time zone matters.
const QDateTime kScrT0(QDate(2026, 3, 7), QTime(9, 0), Qt::UTC);

class SocialCommentsRepositoryTest : public ::testing::Test {
protected:
    SocialCommentsRepositoryTest()
    {
        // The members are already built when this body runs, so the sign-in happens after the
        // repository is constructed but before any test body.
        fixture.signInAs(QStringLiteral("tenant_admin"));
        // Empty answers are enough for marquerLu and repondre, whose tests only check what was
        // sent. Tests that use suggerer register their own reply.
        for (const char* name : {"marquerCommentaireLu", "repondreCommentaire"})
            server.on(name, [](const FakeFunctionsServer::Request&) { return Reply::ok(QVariantMap{}); });
    }

    // Takes a path relative to the tenant and awaits the write, so the document is stored before
    // the next statement runs.
    void store(const QString& path, const QVariantMap& data)
    {
        test::await(fixture.documents()->doc(QStringLiteral("tenants/t1/") + path).set(data, false));
    }

    // Needs at least one recorded request, since constLast() on an empty list is invalid. Call it
    // after awaiting an operation.
    QVariantMap lastArgs() const { return server.requests().constLast().data.toMap(); }

    // The repository is built from this fixture and the server, so it has to be declared after
    // both.
    test::CloudFixture fixture;
    FakeFunctionsServer server;
    SocialCommentsRepository repository{QStringLiteral("t1"), fixture.documents(),
                                        CallableClient(server.url(), fixture.auth())};
};

} // namespace

TEST_F(SocialCommentsRepositoryTest, CommentsAndPostsComeNewestFirst)
{
    // One commentId is a number and the other is text; both must come out as strings. The older
    // document is written first, so insertion order would give the wrong result.
    store("socialComments/d1", {{"commentId", 111}, {"recuA", kScrT0}});
    store("socialComments/d2", {{"commentId", "222"}, {"recuA", kScrT0.addSecs(60)}});
    store("socialPosts/p1", {{"message", "Soldes"}, {"dernierCommentaireA", kScrT0}});
    store("socialPosts/p2", {{"message", "Nouveautés"}, {"dernierCommentaireA", kScrT0.addSecs(5)}});

    QStringList comments;
    QStringList posts;
    // The subscription is kept in a variable so that it lives through the wait. Each delivery is a
    // complete list, so the listener clears what it collected before.
    const Subscription a = repository.watch().listen([&](const QList<CommentaireSocial>& list) {
        comments.clear();
        for (const CommentaireSocial& c : list)
            comments << c.commentId;
    });
    const Subscription b = repository.watchPublications().listen([&](const QList<PublicationSociale>& list) {
        posts.clear();
        for (const PublicationSociale& p : list)
            posts << p.id;
    });
    // The two streams deliver independently, so wait until both lists are complete before
    // comparing their order.
    test::waitUntil([&] { return comments.size() == 2 && posts.size() == 2; });
    EXPECT_EQ(comments, QStringList({"222", "111"}));
    EXPECT_EQ(posts, QStringList({"p2", "p1"}));
}

TEST_F(SocialCommentsRepositoryTest, AMalformedPostFailsTheWholeSnapshot)
{
    store("socialPosts/p1", {{"message", "ok"}, {"dernierCommentaireA", kScrT0}});
    // nonLus holds a word where a number is expected. The valid p1 is not delivered on its own:
    // one bad document turns the snapshot into an error.
    store("socialPosts/p2", {{"nonLus", "deux"}, {"dernierCommentaireA", kScrT0}});
    bool failed = false;
    bool delivered = false;
    const Subscription sub = repository.watchPublications().listen(
        [&](const QList<PublicationSociale>&) { delivered = true; }, [&](std::exception_ptr) { failed = true; });
    test::waitUntil([&] { return failed; });
    EXPECT_TRUE(failed);
    EXPECT_FALSE(delivered);
}

TEST_F(SocialCommentsRepositoryTest, CallsNameTheCommentOnItsNetwork)
{
    // The numeric id 4455 must be sent as the string "4455", and a comment with no network is sent
    // as "facebook".
    const CommentaireSocial sansReseau = CommentaireSocial::fromMap({{"commentId", 4455}});
    test::await(repository.marquerLu(sansReseau));
    EXPECT_EQ(lastArgs(), (QVariantMap{{"reseau", "facebook"}, {"commentId", "4455"}}));

    CommentaireSocial insta = sansReseau;
    insta.reseau = QStringLiteral("instagram");
    // A reply is sent exactly as typed, spaces included, unlike the hint given to suggerer below.
    test::await(repository.repondre(insta, QStringLiteral("  Merci ! "), true));
    EXPECT_EQ(lastArgs(), (QVariantMap{{"reseau", "instagram"},
                                       {"commentId", "4455"},
                                       {"message", "  Merci ! "},
                                       {"prive", true}}));

    server.on("suggererReponseCommentaire", [](const FakeFunctionsServer::Request&) {
        return Reply::ok(QVariantMap{{"ok", true}, {"texte", "Avec plaisir"}});
    });
    // A hint made only of whitespace is left out: the arguments have no "consigne" key, not an
    // empty one. The next call shows that other hints are trimmed, " court " becoming "court".
    EXPECT_EQ(test::await(repository.suggerer(sansReseau, QStringLiteral("  \t "), false)), "Avec plaisir");
    EXPECT_EQ(lastArgs(), (QVariantMap{{"reseau", "facebook"}, {"commentId", "4455"}, {"prive", false}}));
    test::await(repository.suggerer(sansReseau, QStringLiteral(" court "), true));
    EXPECT_EQ(lastArgs().value("consigne"), "court");
}

TEST_F(SocialCommentsRepositoryTest, ARefusedProposalReadsExceptionThenTheReason)
{
    // The first row carries a reason from the server; the second has none and falls back to a
    // fixed text.
    const struct {
        QVariantMap reply;
        const char* text;
    } cases[] = {
        {{{"ok", false}, {"raison", "Commentaire supprimé"}}, "Exception: Commentaire supprimé"},
        {{{"ok", false}}, "Exception: aucune proposition"},
    };
    for (const auto& c : cases) {
        const QVariantMap reply = c.reply;
        server.on("suggererReponseCommentaire",
                  [reply](const FakeFunctionsServer::Request&) { return Reply::ok(reply); });
        try {
            // A default comment is enough here, because only the answer decides the outcome.
            test::await(repository.suggerer(CommentaireSocial(), {}, false));
            // Records a failure without leaving the test, so the remaining rows still run.
            ADD_FAILURE() << "no failure for " << c.text;
        } catch (...) {
            EXPECT_EQ(failureText(std::current_exception()), QString::fromUtf8(c.text));
        }
    }
}
