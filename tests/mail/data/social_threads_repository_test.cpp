/*
 * Tests SocialThreadsRepository: live lists of threads and messages, paging back through older
 * messages, and the calls that suggest, send or mark as read. Documents are written under
 * tenants/t1 and read back through streams or single pages, while the calls go to a fake functions
 * server that records them. Threads come newest first but messages oldest first, and the paging
 * test relies on that order to find its next cursor.
 */
#include "mail/data/social_threads_repository.h"

#include "base/errors.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::CallableClient;
using data::SocialThreadsRepository;
using models::FilSocial;
using models::MessageSocial;
using test::FakeFunctionsServer;
using Reply = FakeFunctionsServer::Reply;

namespace {

const QDateTime kStrT0(QDate(2026, 3, 7), QTime(9, 0), Qt::UTC);

// Works for any element type with an id, so threads and messages share it.
template<class T>
QStringList strIds(const QList<T>& list)
{
    QStringList out;
    for (const T& item : list)
        out << item.id;
    return out;
}

class SocialThreadsRepositoryTest : public ::testing::Test {
protected:
    SocialThreadsRepositoryTest() { fixture.signInAs(QStringLiteral("tenant_admin")); }

    void store(const QString& path, const QVariantMap& data)
    {
        test::await(fixture.documents()->doc(QStringLiteral("tenants/t1/") + path).set(data, false));
    }

    // The ids of the last list a stream delivered, once they are `expected`.
    template<class T>
    QStringList follow(Stream<QList<T>> stream, const QStringList& expected)
    {
        QStringList seen;
        const Subscription sub = stream.listen([&](const QList<T>& list) { seen = strIds(list); });
        // Waits for the expected ids, not for the first delivery, so an earlier list with
        // different content does not end the wait.
        test::waitUntil([&] { return seen == expected; });
        return seen;
    }

    // Goes through the requests in order and keeps the last match, so calls to other functions do
    // not interfere. The map is also empty if the function was never called; comparing with
    // non-empty arguments rules that out.
    QVariantMap lastArgs(const QString& function) const
    {
        QVariantMap out;
        for (const FakeFunctionsServer::Request& r : server.requests()) {
            if (r.function == function)
                out = r.data.toMap();
        }
        return out;
    }

    test::CloudFixture fixture;
    FakeFunctionsServer server;
    SocialThreadsRepository repository{QStringLiteral("t1"), fixture.documents(),
                                       CallableClient(server.url(), fixture.auth())};
};

} // namespace

TEST_F(SocialThreadsRepositoryTest, ThreadsComeNewestFirst)
{
    store("socialThreads/ancien", {{"nom", "Awa"}, {"dernierA", kStrT0}});
    store("socialThreads/recent", {{"nom", "Koffi"}, {"dernierA", kStrT0.addSecs(60)}, {"reseau", "instagram"}});
    // This thread has no name and is still listed. It is stored last but belongs in the middle, so
    // storage order cannot pass for the right order.
    store("socialThreads/milieu", {{"dernierA", kStrT0.addSecs(30)}, {"nonLus", 3}});
    EXPECT_EQ(follow(repository.watch(), {"recent", "milieu", "ancien"}), QStringList({"recent", "milieu", "ancien"}));
}

TEST_F(SocialThreadsRepositoryTest, AMalformedThreadReachesTheListenerAsAFailure)
{
    // A name of the wrong type is an error, unlike a missing one.
    store("socialThreads/f1", {{"nom", 12}, {"dernierA", kStrT0}});
    bool failed = false;
    bool delivered = false;
    const Subscription sub = repository.watch().listen([&](const QList<FilSocial>&) { delivered = true; },
                                                       [&](std::exception_ptr) { failed = true; });
    test::waitUntil([&] { return failed; });
    EXPECT_TRUE(failed);
    EXPECT_FALSE(delivered);
}

TEST_F(SocialThreadsRepositoryTest, MessagesComeOldestFirstAndPageBackAcrossEqualTimes)
{
    // 130 messages in runs of seven sharing one second: the live window
    // and each page end inside such runs.
    QStringList all;
    for (int i = 0; i < 130; ++i) {
        // Padding to three digits makes the text order of the ids match their numeric order, which
        // matters when times are equal and the id has to decide.
        const QString id = QStringLiteral("m%1").arg(i, 3, 10, QLatin1Char('0'));
        // Integer division gives seven messages the same second: m007 to m013 all fall on second
        // 1.
        store(QStringLiteral("socialThreads/f1/messages/") + id,
              {{"direction", i % 2 ? "outgoing" : "incoming"}, {"texte", id}, {"at", kStrT0.addSecs(i / 7)}});
        all << id;
    }
    // The live window holds the latest 120 of the 130 messages, m010 to m129. It starts inside the
    // run of second 1, leaving m007 to m009 outside with the same time as m010.
    const QStringList live = all.mid(10);
    EXPECT_EQ(follow(repository.watchMessages(QStringLiteral("f1")), live), live);

    QList<MessageSocial> loaded;
    // The cursor is the oldest message on screen, given by id and time. Here that is m010 at
    // second 1; time alone could not separate it from m007 to m009.
    MessageSocial oldest;
    oldest.id = live.first();
    oldest.at = kStrT0.addSecs(10 / 7);
    QStringList pages;
    for (;;) {
        const QList<MessageSocial> page = test::await(repository.messagesAvant(QStringLiteral("f1"), oldest));
        ASSERT_LE(page.size(), SocialThreadsRepository::kMessagesParPage);
        if (page.isEmpty())
            break;
        // A page is oldest first and precedes what is already loaded, so it goes in front, and its
        // first message becomes the next cursor.
        pages = strIds(page) + pages;
        oldest = page.first();
        // Ends the loop if the cursor stops advancing; with only 130 messages stored, correct
        // paging cannot reach 200.
        ASSERT_LT(pages.size(), 200) << "paging never ends";
    }
    EXPECT_EQ(pages, all.mid(0, 10));

    // A page of exactly the page size, then nothing more.
    MessageSocial last;
    last.id = all.last();
    last.at = kStrT0.addSecs(129 / 7);
    // Starting from m129 at second 18, the page holds the 60 messages before it, m069 to m128,
    // without the cursor itself.
    const QList<MessageSocial> page = test::await(repository.messagesAvant(QStringLiteral("f1"), last));
    EXPECT_EQ(strIds(page), all.mid(129 - 60, 60));
}

TEST_F(SocialThreadsRepositoryTest, CallsSendTheirArguments)
{
    server.on("suggererReponseMessage", [](const FakeFunctionsServer::Request&) {
        return Reply::ok(QVariantMap{{"ok", true}, {"texte", "Bonjour !"}});
    });
    server.on("marquerFilLu", [](const FakeFunctionsServer::Request&) { return Reply::ok(QVariantMap{}); });
    server.on("repondreMessage", [](const FakeFunctionsServer::Request&) { return Reply::ok(QVariantMap{}); });

    // A blank hint is dropped from the arguments, while the next call shows a real one being
    // trimmed.
    EXPECT_EQ(test::await(repository.suggerer(QStringLiteral("f1"), QStringLiteral("   "))), "Bonjour !");
    EXPECT_EQ(lastArgs("suggererReponseMessage"), (QVariantMap{{"filId", "f1"}}));
    test::await(repository.suggerer(QStringLiteral("f1"), QStringLiteral("  poli  ")));
    EXPECT_EQ(lastArgs("suggererReponseMessage"), (QVariantMap{{"filId", "f1"}, {"consigne", "poli"}}));

    test::await(repository.marquerLu(QStringLiteral("f2")));
    EXPECT_EQ(lastArgs("marquerFilLu"), (QVariantMap{{"filId", "f2"}}));
    test::await(repository.envoyer(QStringLiteral("f3"), QStringLiteral("Merci")));
    EXPECT_EQ(lastArgs("repondreMessage"), (QVariantMap{{"filId", "f3"}, {"message", "Merci"}}));
}

TEST_F(SocialThreadsRepositoryTest, ARefusedProposalFailsWithTheServersReason)
{
    // Only the boolean true under "ok" counts as acceptance: the text "true" and an empty answer
    // are both refusals, and without a reason they give the fixed text.
    const struct {
        QVariantMap reply;
        const char* message;
    } cases[] = {
        {{{"ok", false}, {"raison", "Quota atteint"}}, "Quota atteint"},
        {{{"ok", "true"}}, "aucune proposition"},
        {{}, "aucune proposition"},
    };
    for (const auto& c : cases) {
        // Copied so that the handler owns the value it returns.
        const QVariantMap reply = c.reply;
        server.on("suggererReponseMessage", [reply](const FakeFunctionsServer::Request&) { return Reply::ok(reply); });
        try {
            test::await(repository.suggerer(QStringLiteral("f1"), {}));
            // Non-fatal, so the loop goes on to the next row.
            ADD_FAILURE() << "no failure for " << c.message;
        } catch (const UserFacingError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
}
