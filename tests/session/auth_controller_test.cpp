/*
 * Runs the session controller against a fixture cloud and a throwaway preferences file, from
 * sign-in or a cached profile through to sign-out or a dead session. Cached keys, claims and
 * faults that must count at start-up are set before make(), because the constructor already opens
 * a cached session. Most outcomes arrive asynchronously, so tests await the returned task or spin
 * with waitUntil before reading the status. The tests about delays put a virtual clock in place
 * before the controller exists, so that its timers are set on that clock.
 */
#include "session/auth_controller.h"

#include "base/clock.h"
#include "platform/cloud/document_store.h"
#include "platform/prefs/preferences.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zerya;
using state::AuthController;
using state::AuthStatus;

namespace {

// Members are destroyed in reverse order, so the controller goes before the cloud whose services
// it holds, and the directory goes last.
class AuthControllerTest : public ::testing::Test {
protected:
    // The preferences are shared by the whole process: without a file of its own, a test could
    // start from the profile another one cached.
    void SetUp() override { prefs::Preferences::useFile(prefsDir.filePath(QStringLiteral("prefs.ini"))); }
    void TearDown() override
    {
        // The controller goes first, while the preferences it writes to still point at this test's
        // file.
        controller.reset();
        prefs::Preferences::useFile({});
    }

    prefs::Preferences& prefs() { return prefs::Preferences::instance(); }

    // Writes the keys a session is restored from. Name, e-mail and bar stay unset, so a restored
    // user gets the default name.
    void cacheProfile(const QString& uid, const QString& tenant, const QString& role = QStringLiteral("agent"))
    {
        prefs().setValue(QStringLiteral("auth_uid"), uid);
        prefs().setValue(QStringLiteral("auth_tenant"), tenant);
        prefs().setValue(QStringLiteral("auth_role"), role);
    }

    // Replaces any earlier controller; the reference holds until the next make() or TearDown.
    AuthController& make(bool cloudKnowsEverySession = false)
    {
        AuthController::Deps deps;
        // Decides what a missing cloud account means for a cached session: with false it goes on
        // from the device, with true it ends at the login.
        deps.cloudKnowsEverySession = cloudKnowsEverySession;
        deps.auth = cloud.auth();
        deps.documents = cloud.documents();
        auto documents = cloud.documents();
        deps.followDocument = [documents](const QString& path) { return documents->watchDocument(path, false); };
        controller = std::make_unique<AuthController>(deps);
        return *controller;
    }

    QTemporaryDir prefsDir;
    test::CloudFixture cloud;
    std::unique_ptr<AuthController> controller;
};

TEST_F(AuthControllerTest, SignInOpensAConfirmedSessionFromTheClaimsAndCachesIt)
{
    const test::TestUser user = cloud.createUser(QStringLiteral("tenant_admin"));
    AuthController& auth = make();
    // The status starts undecided. Waiting here makes sure the start-up check is over and cannot
    // overwrite SigningIn below.
    ASSERT_TRUE(test::waitUntil([&] { return auth.status() == AuthStatus::SignedOut; }));

    // The spaces around the address are dropped, or it would match no account. The task is kept
    // instead of awaited so that SigningIn, set before the call returns, can be observed.
    auto signIn = auth.signIn(QStringLiteral("  ") + user.email + QStringLiteral(" "), user.password);
    EXPECT_EQ(auth.status(), AuthStatus::SigningIn);
    test::await(std::move(signIn));
    ASSERT_TRUE(test::waitUntil([&] { return auth.status() == AuthStatus::SignedIn; }));

    EXPECT_TRUE(auth.sessionConfirmee());
    EXPECT_EQ(auth.user()->uid, user.uid);
    EXPECT_EQ(auth.user()->tenantId, QStringLiteral("t1"));
    EXPECT_TRUE(auth.user()->isAdmin());
    EXPECT_EQ(prefs().text(QStringLiteral("auth_uid")), user.uid);
    EXPECT_EQ(prefs().text(QStringLiteral("auth_tenant")), QStringLiteral("t1"));
    EXPECT_EQ(prefs().text(QStringLiteral("auth_role")), QStringLiteral("tenant_admin"));

    // Sign-out forgets everything the device cached.
    auth.retenirLaBarre({QStringLiteral("chat"), QStringLiteral("reglages")});
    test::await(auth.signOut());
    // Both sides are checked: the cloud has no current user, and once late events are drained the
    // controller has not reopened anything.
    ASSERT_TRUE(test::waitUntil([&] { return !cloud.auth()->currentUser(); }));
    test::drainEvents();
    EXPECT_EQ(auth.status(), AuthStatus::SignedOut);
    EXPECT_FALSE(auth.user().has_value());
    EXPECT_TRUE(auth.barre().isEmpty());
    // A uid and workspace left behind would open a session at the next start for someone who
    // signed out.
    for (const char* key : {"auth_uid", "auth_tenant", "auth_role", "auth_name", "auth_email", "auth_barre"})
        EXPECT_FALSE(prefs().contains(QString::fromLatin1(key))) << key;
}

TEST_F(AuthControllerTest, RefusedSignInsShareOneMessage)
{
    const test::TestUser user = cloud.createUser(QStringLiteral("agent"));
    AuthController& auth = make();
    ASSERT_TRUE(test::waitUntil([&] { return auth.status() == AuthStatus::SignedOut; }));

    test::await(auth.signIn(user.email, QStringLiteral("mauvais-mot")));
    EXPECT_EQ(auth.status(), AuthStatus::SignedOut);
    // Copied now, because the second attempt sets the error again. A wrong password and an unknown
    // address must read the same.
    const auto wrongPassword = auth.error();
    test::await(auth.signIn(QStringLiteral("personne@nulle.part"), QStringLiteral("peu-importe")));
    EXPECT_EQ(auth.error(), wrongPassword);
    EXPECT_EQ(auth.error(), QStringLiteral("Email ou mot de passe incorrect."));
}

TEST_F(AuthControllerTest, CachedProfileOpensTheSessionBeforeTheCloudAnswers)
{
    // This account exists only in the preferences, so every value checked below can come only from
    // the device.
    cacheProfile(QStringLiteral("u-cache"), QStringLiteral("t9"), QStringLiteral("commercial"));
    prefs().setValue(QStringLiteral("auth_barre"), QStringList{QStringLiteral("chat"), QStringLiteral("reglages")});
    AuthController& auth = make();

    // Opened in the constructor, from the device alone.
    EXPECT_EQ(auth.status(), AuthStatus::SignedIn);
    EXPECT_FALSE(auth.sessionConfirmee());
    // No name was cached, hence the default one.
    EXPECT_EQ(auth.user()->displayName, QStringLiteral("Agent"));
    EXPECT_EQ(auth.user()->role, QStringLiteral("commercial"));
    EXPECT_EQ(auth.barre(), (QStringList{QStringLiteral("chat"), QStringLiteral("reglages")}));

    // No cloud account: the session goes on from the device.
    test::drainEvents();
    EXPECT_EQ(auth.status(), AuthStatus::SignedIn);
}

// On the embedded backend the sign-in lives in the data folder: a session
// cached on the device that it does not hold goes back to the login.
TEST_F(AuthControllerTest, ACachedSessionTheEmbeddedBackendDoesNotHoldGoesToTheLogin)
{
    cacheProfile(QStringLiteral("u-other"), QStringLiteral("t9"), QStringLiteral("tenant_admin"));
    AuthController& auth = make(true);
    ASSERT_TRUE(test::waitUntil([&] { return auth.status() == AuthStatus::SignedOut; }));
    EXPECT_FALSE(auth.user().has_value());
    EXPECT_EQ(auth.error().value_or(QString()),
              QStringLiteral("Ce dossier de données ne connaît pas votre session : reconnectez-vous — vos données "
                             "restent en place."));
    EXPECT_FALSE(prefs().contains(QStringLiteral("auth_uid"))) << "the stale profile is forgotten";
}

TEST_F(AuthControllerTest, CachedProfileWithoutWorkspaceIsIgnored)
{
    cacheProfile(QStringLiteral("u1"), QString());
    AuthController& auth = make();
    // Checked straight after construction, when a usable cache would already have given SignedIn:
    // a uid without a workspace is not enough.
    EXPECT_NE(auth.status(), AuthStatus::SignedIn);
    ASSERT_TRUE(test::waitUntil([&] { return auth.status() == AuthStatus::SignedOut; }));
}

TEST_F(AuthControllerTest, WorkspaceComesFromTheUserDocumentWhenClaimsHaveNone)
{
    const test::TestUser user = cloud.createUser(QStringLiteral("technicien"));
    // With the claims emptied, both the workspace and the role have to come from the documents
    // written for the account.
    cloud.device.auth->admin().setCustomClaims(user.uid, {});
    AuthController& auth = make();
    // Signs in on the cloud directly, not through auth.signIn(), so the controller has to notice
    // the account by itself.
    cloud.device.signIn(user);
    ASSERT_TRUE(test::waitUntil([&] { return auth.status() == AuthStatus::SignedIn; }));
    EXPECT_EQ(auth.user()->tenantId, QStringLiteral("t1"));
    EXPECT_EQ(auth.user()->role, QStringLiteral("technicien"));
}

TEST_F(AuthControllerTest, AccountWithoutWorkspaceOnTheServerIsSignedOut)
{
    const test::TestUser user = cloud.createUser(QStringLiteral("agent"));
    cloud.device.auth->admin().setCustomClaims(user.uid, {});
    // Without the merge flag this replaces the whole document: only the address is left, and
    // neither source names a workspace.
    test::await(cloud.documents()->doc(QStringLiteral("users/") + user.uid).set({{"email", user.email}}));
    AuthController& auth = make();
    cloud.device.signIn(user);
    // SignedOut alone could already be true before the account is looked at, so the error is
    // awaited with it.
    ASSERT_TRUE(test::waitUntil([&] { return auth.error().has_value() && auth.status() == AuthStatus::SignedOut; }));
    EXPECT_EQ(auth.error(),
              QStringLiteral("Ce compte n'est rattaché à aucune entreprise. Contactez votre administrateur."));
    EXPECT_FALSE(cloud.auth()->currentUser().has_value());
}

TEST_F(AuthControllerTest, UnresolvedSessionRetriesWithGrowingDelays)
{
    // The delay doubles from 2 s and stops at 16 s: attempt 4 gives 16000, and attempt 9 still
    // gives 16000 where plain doubling would give 512000.
    for (auto [attempt, ms] : std::initializer_list<std::pair<int, qint64>>{{1, 2000}, {2, 4000}, {3, 8000}, {4, 16000}, {9, 16000}})
        EXPECT_EQ(AuthController::resolutionDelayMs(attempt), ms) << attempt;

    const test::TestUser user = cloud.createUser(QStringLiteral("agent"));
    cloud.device.auth->admin().setCustomClaims(user.uid, {});
    cloud.device.signIn(user);
    // Cut after the sign-in but before make(): the account is known, while its workspace, absent
    // from the claims, sits in a document that cannot be read.
    cloud.faults()->setUnreachable(true);

    VirtualClock clock;
    ScopedClock scoped(clock);
    AuthController& auth = make();
    // A pending timer shows that the first attempt failed and the retry is set. Advancing earlier
    // would move the clock before there was anything to fire.
    ASSERT_TRUE(test::waitUntil([&] { return clock.pendingTimers() > 0; }));
    EXPECT_EQ(auth.status(), AuthStatus::Unknown);

    // The network comes back: the next attempt, 2 s later, opens the session.
    cloud.faults()->setUnreachable(false);
    // One millisecond short of the 2000 ms delay, to show that the retry does not come early.
    clock.advance(1999);
    test::drainEvents();
    EXPECT_EQ(auth.status(), AuthStatus::Unknown);
    clock.advance(1);
    ASSERT_TRUE(test::waitUntil([&] { return auth.status() == AuthStatus::SignedIn; }));
    EXPECT_EQ(auth.user()->tenantId, QStringLiteral("t1"));
}

TEST_F(AuthControllerTest, DeadSessionEndsAfterEightRefusalsOverTwentyFiveSeconds)
{
    struct Case {
        bool cloudAccount;
        qint64 elapsed;
        int refusals;
        bool user;
        bool dead;
    };
    // Only the first row meets all the conditions: no cloud account, 25000 ms, 8 refusals and a
    // user. Each other row breaks one of them, such as 24999 ms or 7 refusals; the last has no
    // user to sign out, however long it lasted.
    for (const Case& c : {Case{false, 25000, 8, true, true}, Case{true, 25000, 8, true, false},
                          Case{false, 24999, 8, true, false}, Case{false, 25000, 7, true, false},
                          Case{false, 60000, 20, false, false}})
        EXPECT_EQ(AuthController::sessionMorte(c.cloudAccount, c.elapsed, c.refusals, c.user), c.dead);

    VirtualClock clock;
    ScopedClock scoped(clock);
    cacheProfile(QStringLiteral("u-gone"), QStringLiteral("t1"));
    AuthController& auth = make();
    ASSERT_EQ(auth.status(), AuthStatus::SignedIn);
    // Refusals one to seven fall at 0, 10, … 60 ms. After the seventh (i == 6) the clock jumps
    // 25000 ms, so the eighth falls at 25060 ms, the first moment when both limits are met.
    for (int i = 0; i < 8; ++i) {
        test::await(auth.onServerRefusal());
        clock.advance(i == 6 ? 25000 : 10);
    }
    // The eighth refusal came more than 25 s after the first.
    EXPECT_EQ(auth.status(), AuthStatus::SignedOut);
    EXPECT_EQ(auth.error(),
              QStringLiteral("Votre session a expiré sur cet appareil. Reconnectez-vous — vos données restent en place."));
    EXPECT_FALSE(prefs().contains(QStringLiteral("auth_uid")));
}

TEST_F(AuthControllerTest, ProfileDocumentUpdatesRightsButNeverTheRole)
{
    const test::TestUser user = cloud.createUser(QStringLiteral("agent"));
    AuthController& auth = make();
    cloud.device.signIn(user);
    ASSERT_TRUE(test::waitUntil([&] { return auth.status() == AuthStatus::SignedIn; }));

    const QString path = QStringLiteral("tenants/t1/users/") + user.uid;
    // One merged write carries a right, a padded name and a higher role. The right and the trimmed
    // name are taken; the role is not, so a profile document cannot promote its user.
    test::await(cloud.documents()->doc(path).set(
        {{"displayName", " Awa "}, {"role", "tenant_admin"}, {"canHr", true}}, true));
    ASSERT_TRUE(test::waitUntil([&] { return auth.user()->canHr; }));
    EXPECT_EQ(auth.user()->displayName, QStringLiteral("Awa"));
    EXPECT_EQ(auth.user()->role, QStringLiteral("agent"));

    QStringList namesAtChanges; // the name each change carried
    // Declared after the list, so it is destroyed first and disconnects the slot before the list
    // goes.
    QObject scope;
    QObject::connect(&auth, &AuthController::changed, &scope, [&] { namesAtChanges << auth.user()->displayName; });
    test::await(cloud.documents()->doc(path).set({{"lastSeenAt", QDateTime::currentDateTimeUtc()}}, true));
    // A change that counts, after it: once it is seen, the activity was seen before it.
    test::await(cloud.documents()->doc(path).set({{"displayName", "Bea"}}, true));
    ASSERT_TRUE(test::waitUntil([&] { return auth.user()->displayName == u"Bea"; }));
    ASSERT_FALSE(namesAtChanges.isEmpty());
    // A signal for the activity write would have carried the name still held at that moment, Awa.
    EXPECT_FALSE(namesAtChanges.contains(QStringLiteral("Awa"))) << "the activity alone changed nothing";
}

TEST_F(AuthControllerTest, PartUtileDropsActivityAndFlattensCollections)
{
    // Activity entries are dropped, lists are joined with a bar, and maps become key=value pairs
    // in key order, so {a: 1, b: x} gives "a=1|b=x". The plain boolean passes unchanged.
    const QVariantMap summary = AuthController::partUtile({
        {"createdAt", 1},
        {"fcmTokens", QVariantList{"a"}},
        {"seen", QDateTime::currentDateTimeUtc()},
        {"tabs", QVariantList{"chat", "clients"}},
        {"limits", QVariantMap{{"a", 1}, {"b", "x"}}},
        {"canHr", true},
    });
    EXPECT_EQ(summary, (QVariantMap{{"tabs", "chat|clients"}, {"limits", "a=1|b=x"}, {"canHr", true}}));
}

TEST_F(AuthControllerTest, AccountOperationsAnswerInFrench)
{
    AuthController& auth = make();
    const test::TestUser user = cloud.createUser(QStringLiteral("agent"));

    // Each operation answers with an optional message, where nullopt means there is nothing to
    // report.
    EXPECT_EQ(test::await(auth.sendPasswordReset(QStringLiteral("sans-arobase"))),
              QStringLiteral("Saisissez une adresse email valide."));
    // Never tells whether an account exists.
    EXPECT_EQ(test::await(auth.sendPasswordReset(QStringLiteral("inconnu@nulle.part"))), std::nullopt);
    EXPECT_EQ(test::await(auth.updatePassword(QStringLiteral("x"), QStringLiteral("abcdef"))),
              QStringLiteral("Non connecté."));
    EXPECT_EQ(test::await(auth.updateDisplayName(QStringLiteral("  "))), QStringLiteral("Le nom ne peut pas être vide."));

    cloud.device.signIn(user);
    // The current password is right and the new one has five characters, so length is the only
    // reason to refuse.
    EXPECT_EQ(test::await(auth.updatePassword(user.password, QStringLiteral("abcde"))),
              QStringLiteral("Le nouveau mot de passe doit faire 6 caractères minimum."));
    // Six characters pass the length rule, which leaves the current password as the reason.
    EXPECT_EQ(test::await(auth.updatePassword(QStringLiteral("faux-mot"), QStringLiteral("abcdef"))),
              QStringLiteral("Mot de passe actuel incorrect."));
    // Comes last because it changes the password the earlier checks rely on.
    EXPECT_EQ(test::await(auth.updatePassword(user.password, QStringLiteral("nouveau-mot"))), std::nullopt);
}

TEST_F(AuthControllerTest, RememberedBarIsWrittenOnlyWhenItChanges)
{
    AuthController& auth = make();
    const QStringList bar{QStringLiteral("chat"), QStringLiteral("reglages")};
    auth.retenirLaBarre(bar);
    EXPECT_EQ(prefs().textList(QStringLiteral("auth_barre")), bar);
    // Removed behind the controller's back, so that any write would show by bringing the key back.
    prefs().remove(QStringLiteral("auth_barre"));
    auth.retenirLaBarre(bar); // same keys, same order: nothing written
    EXPECT_FALSE(prefs().contains(QStringLiteral("auth_barre")));
    // The same keys in another order count as a change.
    auth.retenirLaBarre({QStringLiteral("reglages"), QStringLiteral("chat")});
    EXPECT_TRUE(prefs().contains(QStringLiteral("auth_barre")));
    // An empty bar does not replace the remembered one, which keeps its two keys.
    auth.retenirLaBarre({});
    EXPECT_EQ(auth.barre().size(), 2);
}

} // namespace
