/*
 * Checks RestAuth from the outside: a test calls it, waits for the coroutine, then looks at the
 * user, the token store, the record on disk and the stream of auth states. One test covers the
 * mapping of server messages to codes alone, the offline fixture points RestAuth at a dead port,
 * and the emulator fixture runs real requests against a local server. Both fixtures keep the
 * folder and the secret store outside the RestAuth object, so building a second one over them
 * plays the part of an application restart. Tests of restoration write the record and the token
 * first, because the constructor already has to know the stored user.
 */
#include "platform/cloud/remote/rest_auth.h"

#include "platform/cloud/cloud_error.h"
#include "platform/secrets/secret_store.h"
#include "tests/fixtures/auth_emulator.h"
#include "tests/fixtures/log_capture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

using namespace zerya;
using namespace zerya::cloud;
using namespace zerya::cloud::remote;
using zerya::test::await;

namespace {

// The accented letters make the password and the key non-ASCII, so an account created with this
// password is recognised at sign-in only if both requests encode it the same way.
const QString kRestPassword = QStringLiteral("Sésame-ouvre-toi");
const QString kRestApiKey = QStringLiteral("AIza-clé-de-test-0042");

// The code of the AuthException a task ends with; empty when it succeeds.
template<class T>
QString restFailureCode(QCoro::Task<T>&& task)
{
    // An exception of another type is not caught here and fails the test. Success gives an empty
    // string, so a comparison with an expected code also fails when a call that should be refused
    // goes through.
    try {
        await(std::move(task));
    } catch (const AuthException& e) {
        return e.code();
    }
    return {};
}

QString uniqueEmail(const char* who)
{
    return QStringLiteral("%1-%2@exemple.fr")
        .arg(QLatin1StringView(who), QUuid::createUuid().toString(QUuid::WithoutBraces).left(12));
}

// Plants half of a stored session; the refresh token goes into the secret store separately. It
// must run before the RestAuth that should find it is built. The QFile destructor closes the file,
// so the content is on disk when this returns. ASSERT_TRUE needs a function returning void.
void writeUserRecord(const QString& folder, const QString& uid, const QString& email)
{
    QFile file(QDir(folder).filePath(QStringLiteral("auth_user.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("uid"), uid}, {QStringLiteral("email"), email}}).toJson());
}

// Every value the auth state stream sends, in order.
struct AuthStates {
    // The callback holds this object's address, so an instance must stay where it was built,
    // neither copied nor moved.
    explicit AuthStates(Auth& auth)
        : subscription(auth.authStateChanges().listen([this](const std::optional<AuthUser>& u) { seen.push_back(u); }))
    {
    }
    // Declared before the subscription on purpose: members are built in this order and destroyed
    // in reverse, so the vector exists whenever the callback can push into it.
    std::vector<std::optional<AuthUser>> seen;
    Subscription subscription;
};

} // namespace

TEST(RestAuthErrors, ServerMessagesGiveTheirCodes)
{
    // Besides plain names, the table holds three edge cases: a name followed by " : " and an
    // explanation, which must still give weak-password, then a name without a code of its own and
    // an empty message, which both fall back to internal.
    const struct {
        const char* server;
        const char* code;
    } cases[] = {
        {"EMAIL_NOT_FOUND", "user-not-found"},
        {"USER_NOT_FOUND", "user-not-found"},
        {"INVALID_PASSWORD", "wrong-password"},
        {"INVALID_LOGIN_CREDENTIALS", "invalid-credential"},
        {"USER_DISABLED", "user-disabled"},
        {"EMAIL_EXISTS", "email-already-in-use"},
        {"WEAK_PASSWORD : Password should be at least 6 characters", "weak-password"},
        {"TOO_MANY_ATTEMPTS_TRY_LATER", "too-many-requests"},
        {"INVALID_EMAIL", "invalid-email"},
        {"CREDENTIAL_TOO_OLD_LOGIN_AGAIN", "requires-recent-login"},
        {"TOKEN_EXPIRED", "invalid-credential"},
        {"INVALID_REFRESH_TOKEN", "invalid-credential"},
        {"OPERATION_NOT_ALLOWED", "internal"},
        {"", "internal"},
    };
    for (const auto& c : cases) {
        const AuthException e = authErrorFromRest(QString::fromLatin1(c.server));
        EXPECT_EQ(e.code(), QString::fromLatin1(c.code)) << c.server;
        EXPECT_EQ(e.service(), QStringLiteral("firebase_auth")) << c.server;
        // French for the user, never the server's English explanation.
        EXPECT_FALSE(e.message().isEmpty()) << c.server;
        EXPECT_FALSE(e.message().contains(QStringLiteral("Password should"))) << c.server;
    }
}

// Without a server: a port where nothing listens.
class RestAuthOffline : public ::testing::Test {
protected:
    // Port 0 lets the system pick a free port. It must be read while the probe still listens; the
    // probe closes when SetUp returns, and connections to that port are then refused.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        deadHost = QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
    }

    // Each call gives a new instance over the same folder and store, so it sees whatever the
    // previous one left behind.
    std::unique_ptr<RestAuth> makeAuth()
    {
        RestAuthOptions options{kRestApiKey, QStringLiteral("demo-zerya"), deadHost, folder.path()};
        return std::make_unique<RestAuth>(options, secrets);
    }

    QTemporaryDir folder;
    QString deadHost;
    // Shared with the RestAuth under test, which lets a test plant a token beforehand and inspect
    // the store afterwards.
    std::shared_ptr<secrets::MemorySecretStore> secrets = std::make_shared<secrets::MemorySecretStore>();
};

TEST_F(RestAuthOffline, StoredUserStaysSignedInWhenTheServerCannotBeReached)
{
    writeUserRecord(folder.path(), QStringLiteral("uid-1"), QStringLiteral("alice@exemple.fr"));
    // The key is computed from the project name by a static function, so the token can be stored
    // before any instance exists.
    await(secrets->write(RestAuth::secretKeyFor(QStringLiteral("demo-zerya")), QStringLiteral("jeton-conservé")));
    auto auth = makeAuth();
    // Known before any answer: the application starts offline.
    ASSERT_TRUE(auth->currentUser());
    EXPECT_EQ(auth->currentUser()->uid, QStringLiteral("uid-1"));

    // Restoration has to finish without throwing even though no server answers. Being unreachable
    // is not a refusal: the user and the stored token must both outlive it.
    await(auth->restored());
    // Only a refresh token was planted, so an ID token has to come from the server, and the call
    // reports the network failure instead of a missing user.
    EXPECT_EQ(restFailureCode(auth->getIdToken()), QStringLiteral("network-request-failed"));
    ASSERT_TRUE(auth->currentUser());
    EXPECT_TRUE(secrets->contains(auth->secretKey()));
    EXPECT_EQ(restFailureCode(auth->signInWithEmailAndPassword(QStringLiteral("alice@exemple.fr"), kRestPassword)),
              QStringLiteral("network-request-failed"));

    // Signing out needs no server.
    AuthStates states(*auth);
    await(auth->signOut());
    EXPECT_FALSE(auth->currentUser());
    EXPECT_FALSE(secrets->contains(auth->secretKey()));
    // Waits for both values, signed in then signed out. The assertion is fatal because the lines
    // below index the vector.
    ASSERT_TRUE(zerya::test::waitUntil([&] { return states.seen.size() == 2; }));
    EXPECT_TRUE(states.seen[0].has_value());
    EXPECT_FALSE(states.seen[1].has_value());
    // A new instance finds nobody either, so signing out also cleared what was stored and not just
    // the state in memory.
    EXPECT_FALSE(makeAuth()->currentUser());
}

TEST_F(RestAuthOffline, RecordWithoutItsTokenIsSignedOut)
{
    writeUserRecord(folder.path(), QStringLiteral("uid-1"), QStringLiteral("alice@exemple.fr"));
    auto auth = makeAuth();
    await(auth->restored());
    EXPECT_FALSE(auth->currentUser());
    // The code is no-current-user and not network-request-failed: without a token the session is
    // dropped locally, before any request matters.
    EXPECT_EQ(restFailureCode(auth->getIdToken()), QStringLiteral("no-current-user"));
    EXPECT_FALSE(QFile::exists(QDir(folder.path()).filePath(QStringLiteral("auth_user.json"))));
}

// Against the authentication emulator that CTest starts once for these tests.
class RestAuthEmulator : public ::testing::Test {
protected:
    // Without an emulator address the skip leaves SetUp at once and the test body does not run, so
    // the tests count as skipped, not failed.
    void SetUp() override
    {
        host = zerya::test::authEmulatorHost();
        if (host.isEmpty())
            GTEST_SKIP() << "émulateur d'authentification non démarré : lancer ces tests par ctest";
        ASSERT_TRUE(folder.isValid());
    }

    // A test may pass its own network manager to observe the requests. It must then outlive the
    // returned object, so declare it first.
    std::unique_ptr<RestAuth> makeAuth(QNetworkAccessManager* network = nullptr)
    {
        RestAuthOptions options{kRestApiKey, zerya::test::authEmulatorProject(), host,
                                folder.path()};
        return std::make_unique<RestAuth>(options, secrets, network);
    }

    // As the server's administration does: custom claims of an account.
    void setCustomClaims(const QString& uid, const QJsonObject& claims)
    {
        // A separate manager keeps this request out of the count a test takes on its own manager.
        // The change happens on the server alone: tokens already issued keep their old claims
        // until a refresh.
        QNetworkAccessManager network;
        const QString url = QStringLiteral("http://%1/identitytoolkit.googleapis.com/v1/projects/%2/accounts:update")
                                .arg(host, zerya::test::authEmulatorProject());
        QNetworkRequest request{QUrl(url)};
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        // The emulator accepts the word "owner" as an administrator's credential.
        request.setRawHeader("Authorization", "Bearer owner");
        // The server expects the claims as JSON text inside the JSON body, so they are serialised
        // twice: {"role":"admin"} travels as the string "{\"role\":\"admin\"}".
        const QString attributes = QString::fromUtf8(QJsonDocument(claims).toJson(QJsonDocument::Compact));
        const QJsonObject body{{QStringLiteral("localId"), uid}, {QStringLiteral("customAttributes"), attributes}};
        QNetworkReply* reply = network.post(request, QJsonDocument(body).toJson());
        ASSERT_TRUE(zerya::test::waitUntil([&] { return reply->isFinished(); }));
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200) << reply->readAll().data();
        reply->deleteLater();
    }

    QString host;
    QTemporaryDir folder;
    std::shared_ptr<secrets::MemorySecretStore> secrets = std::make_shared<secrets::MemorySecretStore>();
};

TEST_F(RestAuthEmulator, SignUpThenSignIn)
{
    auto auth = makeAuth();
    await(auth->restored());
    // Listening starts once restoration is over, so the first value is the settled signed-out
    // state.
    AuthStates states(*auth);
    const QString email = uniqueEmail("alice");

    const AuthUser created = await(auth->createUserWithEmailAndPassword(email, kRestPassword));
    EXPECT_FALSE(created.uid.isEmpty());
    EXPECT_EQ(created.email, email);
    EXPECT_EQ(auth->currentUser(), created);
    EXPECT_FALSE(await(auth->getIdToken()).isEmpty());

    await(auth->signOut());
    const AuthUser signedIn = await(auth->signInWithEmailAndPassword(email, kRestPassword));
    EXPECT_EQ(signedIn.uid, created.uid);
    EXPECT_EQ(auth->currentUser(), signedIn);

    // Exactly four values: signed out, created, signed out, signed in. Fetching an ID token in
    // between must add none.
    ASSERT_TRUE(zerya::test::waitUntil([&] { return states.seen.size() == 4; }));
    EXPECT_FALSE(states.seen[0].has_value()); // the state when listening began
    EXPECT_EQ(states.seen[1], created);
    EXPECT_FALSE(states.seen[2].has_value());
    EXPECT_EQ(states.seen[3], signedIn);
}

TEST_F(RestAuthEmulator, RefusalsGiveTheirCodes)
{
    auto auth = makeAuth();
    const QString existing = uniqueEmail("bob");
    await(auth->createUserWithEmailAndPassword(existing, kRestPassword));
    // Creating the account also signs it in. Without this sign-out, the check after each case that
    // nobody is signed in would fail.
    await(auth->signOut());

    const struct {
        const char* what;
        bool signUp;
        QString email;
        QString password;
        const char* code;
    } cases[] = {
        {"mauvais mot de passe", false, existing, QStringLiteral("pas-le-bon"), "wrong-password"},
        {"compte inconnu", false, uniqueEmail("personne"), kRestPassword, "user-not-found"},
        {"adresse déjà utilisée", true, existing, kRestPassword, "email-already-in-use"},
        {"mot de passe faible", true, uniqueEmail("carole"), QStringLiteral("12345"), "weak-password"},
        {"adresse mal formée", true, QStringLiteral("pas-une-adresse"), kRestPassword, "invalid-email"},
    };
    for (const auto& c : cases) {
        // Only the chosen branch is evaluated, so each case starts a single request. The cases
        // share one instance, and each refusal must leave it signed out for the next.
        const QString code = c.signUp ? restFailureCode(auth->createUserWithEmailAndPassword(c.email, c.password))
                                      : restFailureCode(auth->signInWithEmailAndPassword(c.email, c.password));
        EXPECT_EQ(code, QString::fromLatin1(c.code)) << c.what;
        EXPECT_FALSE(auth->currentUser()) << c.what;
    }
}

TEST_F(RestAuthEmulator, CredentialsAreCheckedWithoutTouchingTheSession)
{
    auto auth = makeAuth();
    const QString manager = uniqueEmail("responsable");
    const AuthUser checked = await(auth->createUserWithEmailAndPassword(manager, kRestPassword));
    // The claims are set before the check so that the token it obtains carries them.
    setCustomClaims(checked.uid, QJsonObject{{QStringLiteral("tenantId"), QStringLiteral("t1")},
                                             {QStringLiteral("role"), QStringLiteral("tenant_admin")}});
    await(auth->signOut());
    const AuthUser station = await(auth->createUserWithEmailAndPassword(uniqueEmail("poste"), kRestPassword));
    // Token and stored secret are noted before the checks and compared after one accepted and one
    // refused attempt, since either could overwrite the session.
    const QString stationToken = await(auth->getIdToken());
    const std::optional<QString> stored = await(secrets->read(auth->secretKey()));

    const VerifiedCredentials verified = await(auth->verifyCredentials(manager, kRestPassword));
    EXPECT_EQ(verified.uid, checked.uid);
    EXPECT_EQ(verified.claims.value(QStringLiteral("tenantId")), QStringLiteral("t1"));
    EXPECT_EQ(verified.claims.value(QStringLiteral("role")), QStringLiteral("tenant_admin"));
    EXPECT_EQ(restFailureCode(auth->verifyCredentials(manager, QStringLiteral("pas-le-bon"))),
              QStringLiteral("wrong-password"));

    // The station stays signed in, with its own tokens.
    EXPECT_EQ(auth->currentUser(), station);
    EXPECT_EQ(await(auth->getIdToken()), stationToken);
    EXPECT_EQ(await(secrets->read(auth->secretKey())), stored);
}

TEST_F(RestAuthEmulator, ForcedRefreshBringsNewCustomClaims)
{
    auto auth = makeAuth();
    const AuthUser user = await(auth->createUserWithEmailAndPassword(uniqueEmail("dora"), kRestPassword));
    const IdTokenResult first = await(auth->getIdTokenResult());
    EXPECT_FALSE(first.claims.contains(QStringLiteral("tenantId")));
    EXPECT_GT(first.expirationTime, first.issuedAt);

    setCustomClaims(user.uid, QJsonObject{{QStringLiteral("tenantId"), QStringLiteral("t1")},
                                          {QStringLiteral("role"), QStringLiteral("admin")}});
    // The cached token is still good for most of an hour.
    EXPECT_EQ(await(auth->getIdToken()), first.token);

    // Passing true skips the cached token. The new one must then replace it in the cache, which
    // the last line of the test verifies with an unforced call.
    const IdTokenResult refreshed = await(auth->getIdTokenResult(true));
    EXPECT_NE(refreshed.token, first.token);
    EXPECT_EQ(refreshed.claims.value(QStringLiteral("tenantId")).toString(), QStringLiteral("t1"));
    EXPECT_EQ(refreshed.claims.value(QStringLiteral("role")).toString(), QStringLiteral("admin"));
    EXPECT_EQ(await(auth->getIdToken()), refreshed.token);
}

TEST_F(RestAuthEmulator, ConcurrentRefreshesShareOneRequest)
{
    QNetworkAccessManager network;
    auto auth = makeAuth(&network);
    await(auth->createUserWithEmailAndPassword(uniqueEmail("emile"), kRestPassword));
    int requests = 0;
    // Connected after the sign-up, so that request is not counted.
    QObject::connect(&network, &QNetworkAccessManager::finished, [&] { ++requests; });

    std::optional<QString> a, b;
    // The closures are named variables because a coroutine reaches its captures through the
    // closure object, which must still exist when the coroutine resumes.
    auto first = [&]() -> QCoro::Task<void> { a = co_await auth->getIdToken(true); };
    auto second = [&]() -> QCoro::Task<void> { b = co_await auth->getIdToken(true); };
    auto taskA = first();
    // QCoro tasks start running when called, so the second refresh begins while the first still
    // waits for its reply. It has to join that request: two separate ones would bring the count to
    // 2.
    auto taskB = second();
    ASSERT_TRUE(zerya::test::waitUntil([&] { return a && b; }));
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(requests, 1);
}

TEST_F(RestAuthEmulator, PasswordChangeThenReauthentication)
{
    auto auth = makeAuth();
    const QString email = uniqueEmail("fanny");
    const QString other = uniqueEmail("gaston");
    // Created first, so that the next sign-up replaces it as the current user.
    await(auth->createUserWithEmailAndPassword(other, kRestPassword));
    const AuthUser user = await(auth->createUserWithEmailAndPassword(email, kRestPassword));

    const QString newPassword = QStringLiteral("nouveau-sésame");
    await(auth->updatePassword(newPassword));
    EXPECT_EQ(restFailureCode(auth->reauthenticate(email, kRestPassword)), QStringLiteral("wrong-password"));
    // The password is right for this account, but the account is not the one signed in; hence
    // invalid-credential, where a bad password gives wrong-password.
    EXPECT_EQ(restFailureCode(auth->reauthenticate(other, kRestPassword)), QStringLiteral("invalid-credential"));
    await(auth->reauthenticate(email, newPassword));
    EXPECT_EQ(auth->currentUser(), user);
    // The tokens the change and the reauthentication gave still refresh.
    EXPECT_FALSE(await(auth->getIdToken(true)).isEmpty());
    EXPECT_EQ(restFailureCode(auth->updatePassword(QStringLiteral("123"))), QStringLiteral("weak-password"));
}

TEST_F(RestAuthEmulator, DisplayNameAndResetEmail)
{
    auto auth = makeAuth();
    const QString email = uniqueEmail("hugo");
    await(auth->createUserWithEmailAndPassword(email, kRestPassword));
    AuthStates states(*auth);
    await(auth->updateDisplayName(QStringLiteral("Hugo Lefèvre")));
    EXPECT_EQ(auth->currentUser()->displayName, QStringLiteral("Hugo Lefèvre"));

    // The server has it: a sign-in on another device reads it back.
    QTemporaryDir otherFolder;
    // Its own folder and store share nothing with the first instance, so the name can only come
    // from the server.
    RestAuth other({kRestApiKey, zerya::test::authEmulatorProject(), host, otherFolder.path()},
                   std::make_shared<secrets::MemorySecretStore>());
    EXPECT_EQ(await(other.signInWithEmailAndPassword(email, kRestPassword)).displayName,
              QStringLiteral("Hugo Lefèvre"));

    await(auth->sendPasswordResetEmail(email));
    EXPECT_EQ(restFailureCode(auth->sendPasswordResetEmail(uniqueEmail("inconnu"))), QStringLiteral("user-not-found"));
    // Waiting for a condition cannot show that nothing more arrives, so pending events are
    // processed first. The single value left is the one sent when listening began.
    zerya::test::drainEvents();
    EXPECT_EQ(states.seen.size(), 1u); // same user: no new state
}

TEST_F(RestAuthEmulator, UserSurvivesARestartUntilSignOut)
{
    zerya::test::LogCapture logs;
    const QString email = uniqueEmail("ines");
    AuthUser user;
    {
        // The inner scope destroys the first instance without signing out, as closing the
        // application would.
        auto auth = makeAuth();
        user = await(auth->createUserWithEmailAndPassword(email, kRestPassword));
        await(auth->updateDisplayName(QStringLiteral("Inès")));
    }
    auto restarted = makeAuth();
    // The value returned at sign-up predates the name change, so the expected copy is brought up
    // to date by hand.
    user.displayName = QStringLiteral("Inès");
    EXPECT_EQ(restarted->currentUser(), user);
    await(restarted->restored());
    EXPECT_EQ(restarted->currentUser(), user);
    const IdTokenResult token = await(restarted->getIdTokenResult());
    EXPECT_EQ(token.claims.value(QStringLiteral("user_id")).toString(), user.uid);

    // Read before signing out, which erases it; the value is needed below to search the record and
    // the log.
    const std::optional<QString> refreshToken = await(secrets->read(restarted->secretKey()));
    ASSERT_TRUE(refreshToken);
    QFile record(QDir(folder.path()).filePath(QStringLiteral("auth_user.json")));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    EXPECT_FALSE(record.readAll().contains(refreshToken->toUtf8()));
    await(restarted->signOut());
    EXPECT_EQ(secrets->size(), 0);
    EXPECT_FALSE(makeAuth()->currentUser());

    // The secrets never reach the log, nor the record on disk.
    EXPECT_FALSE(logs.lines().isEmpty());
    EXPECT_TRUE(logs.linesWith(*refreshToken).isEmpty());
    EXPECT_TRUE(logs.linesWith(kRestApiKey).isEmpty());
}

TEST_F(RestAuthEmulator, RefusedTokenSignsOutOnRestart)
{
    // Locally this looks like the session that survives offline: a record and a token. The
    // difference is that a server answers here and refuses the token, so both the user and the
    // secret must go.
    writeUserRecord(folder.path(), QStringLiteral("uid-effacé"), QStringLiteral("jules@exemple.fr"));
    const QString key = RestAuth::secretKeyFor(zerya::test::authEmulatorProject());
    await(secrets->write(key, QStringLiteral("jeton-révoqué")));
    auto auth = makeAuth();
    // Listening starts before restoration ends, so the sign-out it causes arrives as the second
    // value.
    AuthStates states(*auth);
    await(auth->restored());
    EXPECT_FALSE(auth->currentUser());
    EXPECT_EQ(secrets->size(), 0);
    ASSERT_TRUE(zerya::test::waitUntil([&] { return states.seen.size() == 2; }));
    EXPECT_FALSE(states.seen[1].has_value());
}
