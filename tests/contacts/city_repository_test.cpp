/*
 * Checks that saving or removing a branch also refreshes a mirror: the lists of branch names,
 * relationCities and cashCities, kept in the user profiles of the people assigned to it. Tests
 * save branches through the repository, then read the profiles straight from the server. The
 * branch write comes first and decides success; a failed mirror is only logged and returned in a
 * MirrorReport. Several tests add a second device, because a mirror computed from a partial cache
 * would erase branches written elsewhere.
 */
#include "contacts/city_repository.h"

#include "base/values.h"
#include "common/models/record_reading.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_error.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/forwarding_store.h"
#include "tests/fixtures/log_capture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::CityRepository;
using models::City;
using models::CityAgent;
using test::await;

namespace {

CityAgent person(const QString& uid)
{
    return CityAgent{uid, QStringLiteral("Nom ") + uid, std::nullopt, std::nullopt};
}

// An empty id stands for a new branch, which save() then names itself.
City branch(const QString& id, const QString& name, const QStringList& relations, const QStringList& cashiers = {})
{
    City c;
    c.id = id;
    c.name = name;
    for (const QString& uid : relations)
        c.relations << person(uid);
    for (const QString& uid : cashiers)
        c.cashiers << person(uid);
    return c;
}

class CityRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    }
    void TearDown() override { cloud::resetCloudApp(); }

    CityRepository repository() const { return CityRepository("t1", cloud.documents()); }

    cloud::DocumentSnapshot read(const QString& path)
    {
        // Reads from the server, so an assertion cannot be satisfied by a value that only this
        // device's cache holds.
        return await(cloud.documents()->doc("tenants/t1/" + path).get(cloud::Source::Server));
    }
    QStringList relationCities(const QString& uid) { return values::asStringList(read("users/" + uid).get("relationCities")); }
    QStringList cashCities(const QString& uid) { return values::asStringList(read("users/" + uid).get("cashCities")); }
    // Names in the order fetch() returns them, exactly as stored.
    QStringList names()
    {
        QStringList out;
        for (const City& c : await(repository().fetch()))
            out << c.name;
        return out;
    }

    test::CloudFixture cloud;
};

} // namespace

TEST_F(CityRepositoryTest, RelationListsFollowNameOrderAndEdits)
{
    const auto r = repository();
    // The last two arguments of save() are the relation officers and the cashiers the branch had
    // before this edit; both are empty for a first save.
    await(r.save(branch("c2", "Lubumbashi", {"u1", "u2"}), {}, {}));
    await(r.save(branch("c1", " Goma ", {"u1"}), {}, {}));
    await(r.save(branch("c3", "   ", {"u1"}), {}, {}));
    EXPECT_EQ(relationCities("u1"), (QStringList{"Goma", "Lubumbashi"})) << "trimmed, in name order, blank skipped";
    EXPECT_EQ(relationCities("u2"), QStringList{"Lubumbashi"});
    EXPECT_EQ(cashCities("u1"), QStringList{});
    // Only the mirror trims and skips blank names. The branches keep theirs as typed, and the
    // leading spaces sort them first.
    EXPECT_EQ(names(), (QStringList{"   ", " Goma ", "Lubumbashi"}));

    // Removing u2 from the branch clears it from u2's profile: the previous
    // officers are part of the users rewritten.
    await(r.save(branch("c2", "Lubumbashi", {"u1"}), {"u1", "u2"}, {}));
    EXPECT_EQ(relationCities("u2"), QStringList{});
    EXPECT_TRUE(read("users/u2").exists);
    EXPECT_EQ(relationCities("u1"), (QStringList{"Goma", "Lubumbashi"}));
}

TEST_F(CityRepositoryTest, CashierMovedInTwoSavesKeepsOnlyTheSecondBranch)
{
    const auto r = repository();
    await(cloud.documents()->doc("tenants/t1/users/k1").set({{"displayName", "Kiki"}}));
    await(r.save(branch("a", "Aba", {}, {"k1"}), {}, {}));
    EXPECT_EQ(cashCities("k1"), QStringList{"Aba"});

    // k1 is no longer in the branch, so only the third argument tells save() to rewrite that
    // profile. Without it, cashCities would still hold "Aba" and the second save would be the one
    // to correct it.
    await(r.save(branch("a", "Aba", {}, {}), {}, {"k1"}));
    await(r.save(branch("b", "Bunia", {}, {"k1"}), {}, {}));
    EXPECT_EQ(cashCities("k1"), QStringList{"Bunia"});
    EXPECT_EQ(read("users/k1").get("displayName"), QVariant("Kiki")) << "other profile keys stay";
}

TEST_F(CityRepositoryTest, NewBranchGetsRoundRobinZeroOnce)
{
    const auto r = repository();
    await(r.save(branch("", "Goma", {}), {}, {}));
    const QList<City> all = await(r.fetch());
    ASSERT_EQ(all.size(), 1);
    ASSERT_FALSE(all[0].id.isEmpty());
    EXPECT_EQ(read("cities/" + all[0].id).get("rr").toLongLong(), 0);

    // The last argument asks for a merge, so only rr changes. It moves the counter off its
    // starting value to show that a later save leaves it at 5.
    await(cloud.documents()->doc("tenants/t1/cities/" + all[0].id).set({{"rr", 5}}, true));
    City edited = all[0];
    edited.keywords = {"Vente"};
    await(r.save(edited, {}, {}));
    const auto stored = read("cities/" + all[0].id);
    EXPECT_EQ(stored.get("rr").toLongLong(), 5);
    // Keywords are stored in lower case: "Vente" becomes "vente".
    EXPECT_EQ(stored.get("keywords").toList(), QVariantList{"vente"});
}

TEST_F(CityRepositoryTest, DeleteRefreshesTheStoredPeopleEvenWhenUnreadable)
{
    const auto r = repository();
    await(r.save(branch("a", "Aba", {"u1"}, {"k1"}), {}, {}));
    await(r.save(branch("b", "Bunia", {"u1"}), {}, {}));
    // The caller passes only the id, so the people to refresh come from the stored document. u1
    // keeps "Bunia" from the other branch, while k1 has no branch left.
    await(r.remove("a"));
    EXPECT_FALSE(read("cities/a").exists);
    EXPECT_EQ(relationCities("u1"), QStringList{"Bunia"});
    EXPECT_EQ(cashCities("k1"), QStringList{});

    // A document whose uid lists cannot be read is still deleted; no profile changes.
    await(cloud.documents()->doc("tenants/t1/cities/b").set({{"relationUids", "u1"}}, true));
    // With text where the uid list should be, nobody can be identified, so u1 goes on listing
    // "Bunia" after that branch is gone.
    await(r.remove("b"));
    EXPECT_FALSE(read("cities/b").exists);
    EXPECT_EQ(relationCities("u1"), QStringList{"Bunia"});

    // Removing a branch that does not exist must complete without an exception.
    await(r.remove("missing"));
}

TEST_F(CityRepositoryTest, MirrorFailureIsLoggedAndReportedNotThrown)
{
    test::LogCapture log;
    // Saved while writes still work, so that u9 has a list whose survival can be checked after the
    // failed removal.
    EXPECT_TRUE(await(repository().save(branch("z", "Zongo", {"u9"}), {}, {})).ok());
    // Only the profiles refuse access; branch documents can still be written and deleted, which
    // isolates the mirror step.
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/users"));
    const data::MirrorReport saved = await(repository().save(branch("a", "Aba", {"u1"}), {}, {}));
    EXPECT_TRUE(read("cities/a").exists);
    EXPECT_FALSE(saved.ok());
    EXPECT_EQ(log.linesWith(QStringLiteral("Miroir des désignations : ") + saved.failure).size(), 1);

    const data::MirrorReport removed = await(repository().remove("z"));
    EXPECT_FALSE(read("cities/z").exists);
    EXPECT_FALSE(removed.ok());
    // Lifted before the profile is read, as the refusal covers its path.
    cloud.faults()->clear();
    EXPECT_EQ(relationCities("u9"), QStringList{"Zongo"}) << "the profile keeps its previous list";

    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/cities"));
    // When the branch itself cannot be written the save throws, unlike a mirror failure, which is
    // only reported.
    EXPECT_ANY_THROW(await(repository().save(branch("b", "Bunia", {"u1"}), {}, {})));
}

// Branches written from another computer are not in this device's cache:
// the mirror must still count them.
TEST_F(CityRepositoryTest, MirrorReadsEveryBranchFromTheServer)
{
    const test::TestUser other = cloud.createUser(QStringLiteral("tenant_admin"));
    const auto elsewhere = cloud.addDevice();
    elsewhere->signIn(other);
    const auto r = repository();
    await(r.save(branch("b", "Bunia", {}), {}, {}));
    // Fills this device's cache while it knows only Bunia, which makes the cache incomplete once
    // the other device writes Aba.
    await(r.fetch());
    // Written as a raw document, so no mirror runs on that side: "Aba" can reach u1's profile only
    // through the save below.
    await(elsewhere->documents->doc("tenants/t1/cities/a").set(branch("a", "Aba", {"u1"}).toMap()));

    EXPECT_TRUE(await(r.save(branch("b", "Bunia", {"u1"}), {}, {})).ok());
    EXPECT_EQ(relationCities("u1"), (QStringList{"Aba", "Bunia"}));
}

namespace {

// A device whose reads of the branches cannot reach the server: its
// default reads get the cache, as the safe reads do offline or after their
// deadline; with `serverDown`, reads from the server fail.
class CityCacheOnlyStore final : public test::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;
    bool serverDown = false;

    // Default reads are sent to the cache and explicit server reads pass through, so the test can
    // tell which source the mirror asked for. This is a plain function and not a coroutine: the
    // exception leaves the call itself, before a task exists.
    QCoro::Task<cloud::QuerySnapshot> runQuery(cloud::QuerySpec query, cloud::Source source) override
    {
        if (source == cloud::Source::Server && serverDown)
            throw cloud::FirestoreException(QStringLiteral("unavailable"), QStringLiteral("serveur injoignable"));
        return ForwardingStore::runQuery(std::move(query),
                                         source == cloud::Source::Default ? cloud::Source::Cache : source);
    }
};

} // namespace

// The cache lacks the branch another computer gave u1: a mirror built from
// it would take that branch from u1's profile.
TEST_F(CityRepositoryTest, MirrorNeverRewritesProfilesFromTheCache)
{
    // otherId is the branch the second device saves and ownId the one this device saves; uid is
    // assigned to both in turn.
    struct MirrorCase {
        const char* name;
        bool serverDown;
        QString uid, otherId, otherName, ownId, ownName;
    };
    const test::TestUser other = cloud.createUser(QStringLiteral("tenant_admin"));
    const auto elsewhere = cloud.addDevice();
    elsewhere->signIn(other);
    const auto store = std::make_shared<CityCacheOnlyStore>(cloud.documents());
    const CityRepository r("t1", store);
    // The two cases use different people and branches, so the profile left by the first cannot
    // influence the second.
    for (const MirrorCase& c : {MirrorCase{"cache answers the default reads", false, "u1", "a", "Aba", "b", "Bunia"},
                                MirrorCase{"server down", true, "v1", "c", "Cana", "d", "Dilolo"}}) {
        SCOPED_TRACE(c.name);
        // The set-up saves need the server, so it is reachable again at the start of each pass.
        store->serverDown = false;
        await(r.save(branch(c.ownId, c.ownName, {}), {}, {}));
        await(r.fetch());
        await(CityRepository("t1", elsewhere->documents).save(branch(c.otherId, c.otherName, {c.uid}), {}, {}));
        ASSERT_EQ(relationCities(c.uid), QStringList{c.otherName});

        store->serverDown = c.serverDown;
        // In the first case this device's cache holds only Bunia, so a mirror built from it would
        // write ["Bunia"]; the expected ["Aba", "Bunia"] needs a server read. In the second case
        // that read fails and the profile must stay at ["Cana"].
        const data::MirrorReport report = await(r.save(branch(c.ownId, c.ownName, {c.uid}), {}, {}));
        EXPECT_EQ(read("cities/" + c.ownId).get("relationUids").toList(), QVariantList{c.uid}) << "the branch is saved";
        if (c.serverDown) {
            EXPECT_FALSE(report.ok());
            EXPECT_TRUE(report.failure.startsWith(QStringLiteral("le serveur n'a pas pu être lu")))
                << report.failure.toStdString();
            EXPECT_EQ(relationCities(c.uid), QStringList{c.otherName}) << "no profile rewritten";
        } else {
            EXPECT_TRUE(report.ok());
            EXPECT_EQ(relationCities(c.uid), (QStringList{c.otherName, c.ownName}));
        }
    }
}

TEST_F(CityRepositoryTest, UnreadableBranchFailsFetchAndGivesWatchErrors)
{
    const auto r = repository();
    await(r.save(branch("a", "Aba", {}), {}, {}));
    // Text in utcOffsetHours makes this one branch unreadable, and fetch() then fails as a whole
    // instead of skipping it.
    await(cloud.documents()->doc("tenants/t1/cities/b").set({{"name", "Bunia"}, {"utcOffsetHours", "deux"}}));
    EXPECT_THROW(await(r.fetch()), models::FormatError);

    QList<QStringList> lists;
    int errors = 0;
    Subscription sub = r.watch().listen(
        [&](const QList<City>& all) {
            QStringList n;
            for (const City& c : all)
                n << c.name;
            lists << n;
        },
        [&](std::exception_ptr) { ++errors; });
    // The error must not end the watch: the same subscription has to deliver the list once the
    // document is repaired.
    ASSERT_TRUE(test::waitUntil([&] { return errors == 1; }));
    await(cloud.documents()->doc("tenants/t1/cities/b").set({{"utcOffsetHours", 2}}, true));
    ASSERT_TRUE(test::waitUntil([&] { return !lists.isEmpty(); }));
    EXPECT_EQ(lists.last(), (QStringList{"Aba", "Bunia"}));
}

TEST_F(CityRepositoryTest, BranchIdentifiersThatNameAnotherDocumentAreRefusedBeforeAnyWrite)
{
    const auto r = repository();
    // Joined to "tenants/t1/cities/", "a/b" gives five segments, which is a collection path;
    // "a/b/c" gives six, a valid document path but one nested below another branch; "/" leaves
    // empty segments.
    for (const QString& id : {QStringLiteral("a/b"), QStringLiteral("a/b/c"), QStringLiteral("/")}) {
        SCOPED_TRACE(id.toStdString());
        // u1 and k1 are assigned now and u2 was before, so all three profiles would be written if
        // the id were checked too late.
        EXPECT_THROW(await(r.save(branch(id, "Aba", {"u1"}, {"k1"}), {"u2"}, {})), cloud::CloudException);
        EXPECT_THROW(await(r.remove(id)), cloud::CloudException);
    }
    // An empty id is refused here, although save() accepts it as a new branch.
    EXPECT_THROW(await(r.remove(QString())), cloud::CloudException);
    EXPECT_TRUE(await(r.fetch()).isEmpty());
    EXPECT_FALSE(read("cities/a/b/c").exists);
    for (const char* uid : {"u1", "u2", "k1"})
        EXPECT_FALSE(read(QStringLiteral("users/") + QLatin1String(uid)).exists) << "no mirror written";
}
