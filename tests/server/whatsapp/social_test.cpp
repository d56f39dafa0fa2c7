/*
 * Checks who may mark social network threads and comments as read, what the marking touches, and
 * who may read the mirrored collections. The first two tests go through the server's calls and
 * look at the stored documents afterwards; the last one queries and writes from separate signed-in
 * devices, where the access rules decide. They share the documents put in SetUp, whose four
 * comment copies differ just enough to show which ones a call reaches.
 */
#include "tests/server/server_fixture.h"

#include "mail/data/social_threads_repository.h"
#include "platform/cloud/cloud_error.h"

namespace zerya::test {
namespace {

class SocialServerTest : public ServerTest {
protected:
    // Three of the copies carry comment id c1: d1 names no network, d2 is on facebook and d3 on
    // instagram. d4 belongs to another comment and must stay untouched by calls about c1. The
    // thread starts at 4 unread so that a reset to 0 can be seen.
    void SetUp() override
    {
        ServerTest::SetUp();
        makeTwoWorkspaces();
        put("tenants/t1/socialThreads/f1", {{"nom", "Awa"}, {"nonLus", 4}});
        put("tenants/t1/socialComments/d1", {{"commentId", "c1"}, {"lu", false}});
        put("tenants/t1/socialComments/d2", {{"commentId", "c1"}, {"reseau", "facebook"}, {"lu", false}});
        put("tenants/t1/socialComments/d3", {{"commentId", "c1"}, {"reseau", "instagram"}, {"lu", false}});
        put("tenants/t1/socialComments/d4", {{"commentId", "c2"}, {"lu", false}});
        put("tenants/t1/socialPosts/p1", {{"message", "Soldes"}});
    }

    bool lu(const QString& doc) { return stored(QStringLiteral("tenants/t1/socialComments/") + doc)->value("lu").toBool(); }
    qint64 nonLus() { return stored(QStringLiteral("tenants/t1/socialThreads/f1"))->value("nonLus").toLongLong(); }
};

TEST_F(SocialServerTest, MarkingReadNeedsTheCommentsRight)
{
    const QStringList comments{QStringLiteral("canComments")};
    // The cases with the right, or with an administrator, get past the permission check and fail
    // on the argument itself. An id with a slash is refused as malformed, not looked up as a
    // deeper path, and a network alone does not say which comment is meant.
    const struct {
        const char* what;
        QString role;
        QStringList rights;
        QString function;
        QVariantMap data;
        QString status;
    } cases[] = {
        {"a thread, no right", "agent", {}, "marquerFilLu", {{"filId", "f1"}}, "PERMISSION_DENIED"},
        {"a comment, no right", "agent", {}, "marquerCommentaireLu", {{"commentId", "c1"}}, "PERMISSION_DENIED"},
        {"a missing thread", "tenant_admin", {}, "marquerFilLu", {{"filId", "f9"}}, "NOT_FOUND"},
        {"a thread id with a slash", "tenant_admin", {}, "marquerFilLu", {{"filId", "f1/messages/m"}},
         "INVALID_ARGUMENT"},
        {"a missing comment", "agent", comments, "marquerCommentaireLu", {{"commentId", "c9"}}, "NOT_FOUND"},
        {"no comment named", "agent", comments, "marquerCommentaireLu", {{"reseau", "facebook"}}, "INVALID_ARGUMENT"},
    };
    for (const auto& c : cases) {
        signInAs(c.role, QStringLiteral("t1"), c.rights);
        EXPECT_EQ(refusal(c.function, c.data), c.status) << c.what;
    }
    // The two cases without the right name documents that do exist, so these values would have
    // changed if the refusal had come after the write.
    EXPECT_EQ(nonLus(), 4);
    EXPECT_FALSE(lu(QStringLiteral("d1")));
}

TEST_F(SocialServerTest, AThreadAndEveryCopyOfACommentOnItsNetworkAreMarkedRead)
{
    signInAs(QStringLiteral("agent"), QStringLiteral("t1"), {QStringLiteral("canComments")});
    data::SocialThreadsRepository threads(QStringLiteral("t1"));
    await(threads.marquerLu(QStringLiteral("f1")));
    EXPECT_EQ(nonLus(), 0);

    // Naming facebook marks d2, and also d1, whose network is unknown. d3 has the same comment id
    // but another network, so it waits for the instagram call below.
    call(QStringLiteral("marquerCommentaireLu"), {{"commentId", "c1"}, {"reseau", "facebook"}});
    EXPECT_TRUE(lu(QStringLiteral("d1"))); // stored without its network
    EXPECT_TRUE(lu(QStringLiteral("d2")));
    EXPECT_FALSE(lu(QStringLiteral("d3")));
    EXPECT_FALSE(lu(QStringLiteral("d4")));

    signInAs(QStringLiteral("tenant_admin"));
    call(QStringLiteral("marquerCommentaireLu"), {{"commentId", "c1"}, {"reseau", "instagram"}});
    EXPECT_TRUE(lu(QStringLiteral("d3")));
}

TEST_F(SocialServerTest, OnlyHoldersOfTheCommentsRightReadTheMirroredNetworks)
{
    // Each account gets its own device, so the four stay signed in side by side and the cases can
    // switch between them by name. The map owns the devices and keeps them alive until the test
    // ends.
    std::map<QString, std::unique_ptr<CloudDevice>> devices;
    const auto device = [&](const char* name, const QString& role, const QString& tenant, const QStringList& rights) {
        const TestUser user = cloud.createUser(role, tenant, rights);
        devices[QString::fromLatin1(name)] = cloud.addDevice();
        devices[QString::fromLatin1(name)]->signIn(user);
    };
    device("admin", QStringLiteral("tenant_admin"), QStringLiteral("t1"), {});
    device("droit", QStringLiteral("agent"), QStringLiteral("t1"), {QStringLiteral("canComments")});
    device("agent", QStringLiteral("agent"), QStringLiteral("t1"), {});
    device("autre", QStringLiteral("tenant_admin"), QStringLiteral("t2"), {});

    // Without a write, the path is a collection and is queried on the server, so that the rules
    // answer and not a local copy. With one, the path is a document and the fields are merged into
    // it. The result is the error code, or empty when allowed.
    const auto attempt = [&](const QString& who, const QString& path, std::optional<QVariantMap> write) -> QString {
        cloud::local::LocalDocumentStore& store = *devices.at(who)->documents;
        try {
            if (write) {
                await(store.commit({cloud::Write{cloud::WriteKind::Merge, path, *write}}));
            } else {
                cloud::QuerySpec spec;
                spec.collectionPath = path;
                await(store.runQuery(spec, cloud::Source::Server));
            }
        } catch (const cloud::FirestoreException& e) {
            return e.code();
        }
        return {};
    };
    const QString refused = QStringLiteral("permission-denied");
    const QVariantMap lu{{"lu", true}};
    // Reading is open to t1's administrator and to holders of canComments, but not to a plain
    // member or to the administrator of t2. The last two rows use accounts that may read, which
    // shows that reading does not bring writing: marking as read has to go through the server's
    // calls.
    const struct {
        const char* what;
        QString who;
        QString path;
        std::optional<QVariantMap> write;
        QString expected;
    } cases[] = {
        {"an administrator reads threads", "admin", "tenants/t1/socialThreads", std::nullopt, ""},
        {"the right reads comments", "droit", "tenants/t1/socialComments", std::nullopt, ""},
        {"the right reads posts", "droit", "tenants/t1/socialPosts", std::nullopt, ""},
        {"the right reads messages", "droit", "tenants/t1/socialThreads/f1/messages", std::nullopt, ""},
        {"a plain member reads no thread", "agent", "tenants/t1/socialThreads", std::nullopt, refused},
        {"nor comments", "agent", "tenants/t1/socialComments", std::nullopt, refused},
        {"nor posts", "agent", "tenants/t1/socialPosts", std::nullopt, refused},
        {"another workspace's administrator", "autre", "tenants/t1/socialComments", std::nullopt, refused},
        {"nobody writes a comment", "admin", "tenants/t1/socialComments/d1", lu, refused},
        {"nor a thread", "droit", "tenants/t1/socialThreads/f1", QVariantMap{{"nonLus", 0}}, refused},
    };
    for (const auto& c : cases)
        EXPECT_EQ(attempt(c.who, c.path, c.write), c.expected) << c.what;
}

} // namespace
} // namespace zerya::test
