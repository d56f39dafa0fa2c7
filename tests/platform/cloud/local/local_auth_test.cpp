/*
 * Accounts, sessions, tokens and password rules of the local sign-in service are exercised against
 * a backend whose clock and faults the tests control. The fixture creates two accounts through the
 * admin side; a test then acts as a device and compares the returned user, error code or token
 * with what is expected. Accounts live in the backend, which several service objects may share,
 * while a session belongs to a device name. Tasks are run to their end by blocking helpers that
 * turn a coroutine's exception back into an ordinary one.
 */
#include "platform/cloud/local/local_auth.h"

#include "base/clock.h"
#include "base/log.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/local/local_backend.h"
#include "platform/cloud/local/local_faults.h"
#include "platform/sqlite/sqlite.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QPasswordDigestor>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <ostream>

using namespace zerya;
using namespace zerya::cloud;
using namespace zerya::cloud::local;
using zerya::test::drainEvents;

// GoogleTest finds this by argument-dependent lookup, so it has to stand in QString's own
// namespace, the global one. Failed comparisons then show readable text.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace zerya::cloud {
// Placed in zerya::cloud for the same lookup. The fourth field is not printed, so two users that
// differ only there look alike in a failure message.
static void PrintTo(const AuthUser& user, std::ostream* os)
{
    *os << "AuthUser{" << user.uid.toStdString() << ", " << user.email.toStdString() << ", "
        << user.displayName.toStdString() << "}";
}
} // namespace zerya::cloud

namespace {

// Hashing at full strength would make every test slow; the count is stored
// with each hash, so any count exercises the same code.
constexpr int kIterations = 64;
constexpr qint64 kMinute = 60 * 1000;

const QString kAlice = QStringLiteral("alice@exemple.fr");
const QString kAlicePassword = QStringLiteral("Sésame-ouvre-toi");
const QString kBob = QStringLiteral("bob@exemple.fr");
const QString kBobPassword = QStringLiteral("bob-secret");

// QCoro::waitFor never returns when the task throws (QCoro 0.8): the
// exception is caught in a wrapper and rethrown here.
template<class T>
QCoro::Task<> settle(QCoro::Task<T> task, std::optional<T>& result, std::exception_ptr& error)
{
    // On failure result stays empty, on success error stays null. Both refer to locals of run(),
    // which stay alive because run() blocks until this coroutine has ended.
    try {
        result = co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
}

// Separate overload for tasks without a value, since std::optional<void> cannot exist.
QCoro::Task<> settle(QCoro::Task<> task, std::exception_ptr& error)
{
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
}

// Blocks until the task has ended, with the event loop running meanwhile, then returns its value
// or throws its exception in the caller. That lets codeOf() and the tests treat asynchronous calls
// as plain ones.
template<class T>
T run(QCoro::Task<T> task)
{
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor(settle(std::move(task), error));
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        QCoro::waitFor(settle(std::move(task), result, error));
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

// The code of the AuthException thrown by call, or "" when it succeeds.
QString codeOf(const std::function<void()>& call)
{
    // Another type of exception is not caught and fails the test, rather than being mistaken for a
    // refusal.
    try {
        call();
    } catch (const AuthException& e) {
        return e.code();
    }
    return {};
}

// Each test starts with a new in-memory backend that holds Alice and Bob, and with nobody signed
// in. Members are destroyed in reverse order, so auth goes before the backend, the faults and the
// clock.
class LocalAuthTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        backend = LocalBackend::inMemory(dir.filePath(QStringLiteral("storage")));
        // The third argument names the device: another LocalAuth on the same backend finds this
        // one's session only if it is given the same name.
        auth = std::make_unique<LocalAuth>(backend, faults, QStringLiteral("poste-1"), kIterations);
        aliceUid = auth->admin().createAccount(kAlice, kAlicePassword, QStringLiteral("Alice"));
        bobUid = auth->admin().createAccount(kBob, kBobPassword, QStringLiteral("Bob"));
    }

    AuthUser signIn(const QString& email, const QString& password)
    {
        return run(auth->signInWithEmailAndPassword(email, password));
    }
    QString signInCode(const QString& email, const QString& password)
    {
        // A success is a real sign-in: it changes the current user and ends a streak of wrong
        // passwords.
        return codeOf([&] { signIn(email, password); });
    }
    IdTokenResult tokenResult(bool force = false) { return run(auth->getIdTokenResult(force)); }

    VirtualClock clock;
    // Has to be declared after clock, which it puts in force for the life of the fixture. Time
    // then moves only when a test advances it.
    ScopedClock scopedClock{clock};
    QTemporaryDir dir;
    std::shared_ptr<LocalBackend> backend;
    std::shared_ptr<DeviceFaults> faults = std::make_shared<DeviceFaults>();
    std::unique_ptr<LocalAuth> auth;
    QString aliceUid;
    QString bobUid;
};

TEST_F(LocalAuthTest, CreateSignsInAndAccountsSignInCaseInsensitively)
{
    const AuthUser created =
        run(auth->createUserWithEmailAndPassword(QStringLiteral("  Chloe@Exemple.FR "), "chloe-123"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{28}$")).match(created.uid).hasMatch())
        << created.uid.toStdString();
    EXPECT_EQ(created.email, "chloe@exemple.fr");
    EXPECT_EQ(auth->currentUser(), created);
    EXPECT_EQ(auth->admin().accountByEmail(QStringLiteral("CHLOE@exemple.fr")), created);

    const AuthUser alice = signIn(QStringLiteral(" ALICE@Exemple.fr"), kAlicePassword);
    EXPECT_EQ(alice, (AuthUser{aliceUid, kAlice, QStringLiteral("Alice"), {}}));
    EXPECT_EQ(auth->currentUser(), alice);

    // Accounts are the server's: another device signs into the same account.
    LocalAuth other(backend, {}, QStringLiteral("poste-2"), kIterations);
    EXPECT_EQ(run(other.signInWithEmailAndPassword(QStringLiteral("chloe@exemple.fr"), "chloe-123")).uid,
              created.uid);

    QStringList emails;
    for (const AuthUser& user : auth->admin().listAccounts())
        emails << user.email;
    // Creation order and alphabetical order give the same list here, so this does not tell which
    // one listAccounts() follows.
    EXPECT_EQ(emails, (QStringList{kAlice, kBob, "chloe@exemple.fr"}));
}

TEST_F(LocalAuthTest, RefusalsCarryTheirCodes)
{
    auth->admin().setDisabled(bobUid, true);
    struct Case {
        const char* name;
        std::function<void(LocalAuth&)> call;
        const char* code;
    };
    // The returned lambda captures by value because email and password are gone once the builder
    // returns.
    auto signInWith = [](QString email, QString password) {
        return [=](LocalAuth& a) { run(a.signInWithEmailAndPassword(email, password)); };
    };
    auto create = [](QString email, QString password) {
        return [=](LocalAuth& a) { run(a.createUserWithEmailAndPassword(email, password)); };
    };
    auto reset = [](QString email) {
        return [=](LocalAuth& a) { run(a.sendPasswordResetEmail(email)); };
    };
    // Some rows fix the order of the checks. A disabled account answers wrong-password to a bad
    // password, so the password is judged before the flag. Length is counted in characters: five
    // accented letters take ten bytes in UTF-8 and are still too short. The last row really
    // creates its account, so it comes after the rows that are refused for the same address. Alice
    // gets two wrong passwords and Bob one, below the five that block an account.
    const Case cases[] = {
        {"unknown e-mail", signInWith("inconnu@exemple.fr", kAlicePassword), "user-not-found"},
        {"wrong password", signInWith(kAlice, "pas-le-bon"), "wrong-password"},
        {"password case matters", signInWith(kAlice, kAlicePassword.toUpper()), "wrong-password"},
        {"disabled, right password", signInWith(kBob, kBobPassword), "user-disabled"},
        {"disabled, wrong password", signInWith(kBob, "pas-le-bon"), "wrong-password"},
        {"blank e-mail", signInWith("   ", kAlicePassword), "invalid-email"},
        {"no @", signInWith("alice.exemple.fr", kAlicePassword), "invalid-email"},
        {"nothing before @", signInWith("@exemple.fr", kAlicePassword), "invalid-email"},
        {"nothing after @", create("alice@", "123456"), "invalid-email"},
        {"two @", create("alice@exemple@fr", "123456"), "invalid-email"},
        {"blank inside", create("ali ce@exemple.fr", "123456"), "invalid-email"},
        {"five characters", create("chloe@exemple.fr", "12345"), "weak-password"},
        {"five characters, accented", create("chloe@exemple.fr", "éééèè"), "weak-password"},
        {"e-mail taken, other case", create(" ALICE@exemple.FR", "123456"), "email-already-in-use"},
        {"reset, unknown e-mail", reset("inconnu@exemple.fr"), "user-not-found"},
        {"reset, malformed e-mail", reset("inconnu"), "invalid-email"},
        {"token signed out", [](LocalAuth& a) { run(a.getIdToken()); }, "no-current-user"},
        {"rename signed out", [](LocalAuth& a) { run(a.updateDisplayName("X")); }, "no-current-user"},
        {"password signed out", [](LocalAuth& a) { run(a.updatePassword("123456")); }, "no-current-user"},
        {"six characters is enough", create("chloe@exemple.fr", "123456"), ""},
    };
    for (const Case& c : cases) {
        // Keeps a row from inheriting the session of an earlier one; the signed-out rows rely on
        // it.
        run(auth->signOut());
        EXPECT_EQ(codeOf([&] { c.call(*auth); }), c.code) << c.name;
    }
    // Alice, Bob and the account of the last row.
    EXPECT_EQ(auth->admin().listAccounts().size(), 3) << "a refused sign-up creates nothing";
}

TEST_F(LocalAuthTest, PasswordIsKeptOnlyAsASaltedHash)
{
    QStringList lines;
    // The sink outlives this statement and keeps a reference to lines, so it has to be removed
    // before lines goes out of scope.
    logging::setSink([&](const QString& line) { lines << line; });
    QTemporaryDir folder;
    const QString password = QStringLiteral("Mot-de-passe-très-secret");
    {
        // On disk, unlike the fixture's backend, so that the bytes can be read back. This scope
        // closes the device and the database before the reading starts.
        auto fileBackend = LocalBackend::open(folder.path());
        LocalAuth device(fileBackend, {}, QStringLiteral("poste-1"), kIterations);
        const QString first = run(device.createUserWithEmailAndPassword("a@exemple.fr", password)).uid;
        // One account comes from sign-up and one from the admin side, with the same password, so
        // hashing and salting are checked on both paths.
        const QString second = device.admin().createAccount("b@exemple.fr", password);
        run(device.sendPasswordResetEmail("a@exemple.fr"));

        struct Stored {
            QByteArray hash, salt;
            qint64 iterations = 0;
        };
        const auto rows = fileBackend->runSync([&](LocalBackend& b) {
            auto select = b.database().prepare(QStringLiteral(
                "SELECT password_hash, password_salt, password_iterations FROM auth_accounts WHERE uid IN (?, ?)"));
            // Parameters are numbered from 1, columns from 0. Without ORDER BY the rows may come
            // in either order, and the checks below do not depend on it.
            select.bindText(1, first).bindText(2, second);
            QList<Stored> out;
            while (select.step())
                out.append({select.columnBlob(0), select.columnBlob(1), select.columnInt(2)});
            return out;
        });
        QList<QByteArray> hashes, salts;
        for (const Stored& row : rows) {
            hashes << row.hash;
            salts << row.salt;
            EXPECT_EQ(row.iterations, kIterations);
            // Derives the key again with the row's own salt: 32 bytes of PBKDF2 with SHA-256 over
            // the UTF-8 form of the password.
            EXPECT_EQ(row.hash, QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(),
                                                                   salts.last(), kIterations, 32));
        }
        ASSERT_EQ(hashes.size(), 2);
        EXPECT_EQ(salts[0].size(), 16);
        EXPECT_NE(salts[0], salts[1]);
        EXPECT_NE(hashes[0], hashes[1]) << "same password, different salts";
        lines << run(device.getIdToken()); // the token must not appear in the log either
    }
    logging::setSink(nullptr);

    // Every byte the backend wrote, journal included.
    QByteArray stored;
    for (const QString& name : QDir(folder.path()).entryList(QDir::Files)) {
        QFile file(QDir(folder.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        stored += file.readAll();
    }
    // Without any bytes the searches below would pass while checking nothing.
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_FALSE(stored.contains(password.toUtf8()));
    // The same search for the UTF-16 form, two bytes per code unit, in case text was written as
    // QString holds it in memory.
    EXPECT_FALSE(stored.contains(QByteArray(reinterpret_cast<const char*>(password.utf16()), password.size() * 2)));

    // Takes off the token appended last, which requires that no line was logged after it.
    const QString token = lines.takeLast();
    EXPECT_FALSE(lines.filter(QStringLiteral("[AUTH]")).isEmpty());
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains(password)) << line.toStdString();
        // Section 2 onwards of "header.payload.signature" is the signature, without which the rest
        // of a token does not verify.
        EXPECT_FALSE(line.contains(token.section('.', 2))) << line.toStdString();
    }
}

TEST_F(LocalAuthTest, TokenCarriesClaimsAndItsSignatureHolds)
{
    auth->admin().setCustomClaims(aliceUid, {{"tenantId", "atelier-7"}, {"role", "admin"}});
    signIn(kAlice, kAlicePassword);
    const IdTokenResult result = tokenResult();

    // The clock stands still between the sign-in and these checks, so the times can be compared
    // exactly.
    const qint64 nowSeconds = clock.now().toSecsSinceEpoch();
    EXPECT_EQ(result.claims.value("uid").toString(), aliceUid);
    EXPECT_EQ(result.claims.value("email").toString(), kAlice);
    EXPECT_EQ(result.claims.value("tenantId").toString(), "atelier-7");
    EXPECT_EQ(result.claims.value("role").toString(), "admin");
    EXPECT_EQ(result.claims.value("iat").toLongLong(), nowSeconds);
    EXPECT_EQ(result.claims.value("exp").toLongLong(), nowSeconds + 3600);
    EXPECT_EQ(result.issuedAt, clock.now());
    EXPECT_EQ(result.expirationTime, clock.now().addSecs(3600));
    EXPECT_EQ(auth->verifyIdToken(result.token), result.claims);

    // Compact form, checked by hand with the backend's key.
    const QStringList parts = result.token.split('.');
    ASSERT_EQ(parts.size(), 3);
    const auto decode = [](const QString& part) {
        return QByteArray::fromBase64(part.toLatin1(), QByteArray::Base64UrlEncoding);
    };
    EXPECT_EQ(QJsonDocument::fromJson(decode(parts[0])).object().value("alg").toString(), "HS256");
    // The signature covers the encoded text "header.payload", not the decoded bytes.
    EXPECT_EQ(decode(parts[2]), QMessageAuthenticationCode::hash((parts[0] + '.' + parts[1]).toLatin1(),
                                                                 backend->secret("auth-token-key"),
                                                                 QCryptographicHash::Sha256));

    // Tampered tokens.
    QJsonObject promoted = QJsonDocument::fromJson(decode(parts[1])).object();
    // A changed claim under the old signature: the two must no longer match.
    promoted["tenantId"] = "atelier-8";
    const QString forgedPayload = QString::fromLatin1(
        QJsonDocument(promoted).toJson(QJsonDocument::Compact).toBase64(QByteArray::Base64UrlEncoding |
                                                                       QByteArray::OmitTrailingEquals));
    QString flipped = result.token;
    // Without padding, 32 signature bytes take 43 characters, and the last one carries only 4
    // useful bits out of 6. Changing that one could decode to the same bytes; changing the one
    // before it cannot.
    flipped[flipped.size() - 2] = flipped[flipped.size() - 2] == 'A' ? 'B' : 'A';
    auto strangerBackend = LocalBackend::inMemory(dir.filePath(QStringLiteral("ailleurs")));
    LocalAuth stranger(strangerBackend, {}, QStringLiteral("poste-1"), kIterations);
    const QString forged[] = {
        parts[0] + '.' + forgedPayload + '.' + parts[2],
        flipped,
        parts[0] + '.' + parts[1],
        result.token + ".x",
        QString(),
    };
    for (const QString& token : forged)
        EXPECT_EQ(auth->verifyIdToken(token), std::nullopt) << token.toStdString();
    EXPECT_EQ(stranger.verifyIdToken(result.token), std::nullopt) << "each data folder has its own key";

    // Expiry, one hour after issue.
    clock.advance(3600 * 1000 - 1000);
    // The token still holds 3599 seconds after issue; one second later the time equals exp and it
    // is refused.
    EXPECT_TRUE(auth->verifyIdToken(result.token).has_value());
    clock.advance(1000);
    EXPECT_EQ(auth->verifyIdToken(result.token), std::nullopt);
}

TEST_F(LocalAuthTest, CachedTokenUntilFiveMinutesBeforeExpiryOrForced)
{
    signIn(kAlice, kAlicePassword);
    const IdTokenResult first = tokenResult();

    // After 54 minutes 59 seconds, 301 of the 3600 seconds are left, so the cached token is
    // returned.
    clock.advance(55 * kMinute - 1000);
    EXPECT_EQ(tokenResult().token, first.token) << "still more than five minutes to live";
    // The cached token needs no server.
    faults->setUnreachable(true);
    EXPECT_EQ(run(auth->getIdToken()), first.token);
    EXPECT_EQ(codeOf([&] { tokenResult(true); }), "network-request-failed");
    faults->setUnreachable(false);

    // Exactly 300 seconds are left now, which already counts as too few.
    clock.advance(1000);
    const IdTokenResult renewed = tokenResult();
    EXPECT_NE(renewed.token, first.token);
    EXPECT_EQ(renewed.issuedAt, clock.now());
    EXPECT_TRUE(auth->verifyIdToken(renewed.token).has_value());

    // Claims set after sign-in show after a forced refresh only.
    auth->admin().setCustomClaims(aliceUid, {{"tenantId", "atelier-7"}, {"role", "vendeur"}});
    // Moves the time so that issuedAt tells the forced token from the renewed one. The unforced
    // call still answers from the cache, without the new role.
    clock.advance(1000);
    EXPECT_FALSE(tokenResult().claims.contains("role"));
    const IdTokenResult forced = tokenResult(true);
    EXPECT_EQ(forced.claims.value("role").toString(), "vendeur");
    EXPECT_EQ(forced.issuedAt, clock.now());
    EXPECT_EQ(run(auth->getIdToken()), forced.token);
}

TEST_F(LocalAuthTest, RefreshSignsOutAnAccountThatCanNoLongerHoldASession)
{
    struct Case {
        const char* name;
        std::function<void(LocalAuthAdmin&, const QString&)> change;
        const char* code;
    };
    const Case cases[] = {
        {"disabled", [](LocalAuthAdmin& a, const QString& uid) { a.setDisabled(uid, true); }, "user-disabled"},
        {"deleted", [](LocalAuthAdmin& a, const QString& uid) { a.deleteAccount(uid); }, "user-not-found"},
    };
    for (const Case& c : cases) {
        const QString uid = auth->admin().createAccount(QStringLiteral("%1@exemple.fr").arg(c.name), "123456");
        run(auth->signInWithEmailAndPassword(QStringLiteral("%1@exemple.fr").arg(c.name), "123456"));
        // Made on the accounts, not through the device's session: the device learns of it from the
        // forced refresh that follows.
        c.change(auth->admin(), uid);
        EXPECT_EQ(codeOf([&] { tokenResult(true); }), c.code) << c.name;
        EXPECT_EQ(auth->currentUser(), std::nullopt) << c.name;
        // A new object for the same device reads the stored session, so this shows that it was
        // erased there too and not just in memory.
        EXPECT_EQ(LocalAuth(backend, {}, QStringLiteral("poste-1"), kIterations).currentUser(), std::nullopt)
            << c.name;
    }
}

TEST_F(LocalAuthTest, FiveWrongPasswordsBlockTheAccountForFifteenMinutes)
{
    for (int i = 0; i < 5; ++i) {
        // The failures fall at minutes 0, 1, 2, 3 and 4, and the clock stands at minute 5 when the
        // loop ends.
        EXPECT_EQ(signInCode(kAlice, "pas-le-bon"), "wrong-password") << i;
        clock.advance(kMinute);
    }
    // The right password is refused as well: the block wins over the password check.
    EXPECT_EQ(signInCode(kAlice, kAlicePassword), "too-many-requests");
    EXPECT_EQ(signInCode(kAlice, "pas-le-bon"), "too-many-requests");
    EXPECT_EQ(signInCode(kBob, kBobPassword), "") << "other accounts are not blocked";

    clock.advance(10 * kMinute - 1); // just short of 15 minutes after the first failure
    EXPECT_EQ(signInCode(kAlice, kAlicePassword), "too-many-requests");
    // Minute 15 to the millisecond lifts the block. Time runs from the first failure: neither the
    // last one, at minute 4, nor the refused attempts since have prolonged it.
    clock.advance(1);
    EXPECT_EQ(signInCode(kAlice, kAlicePassword), "");

    // A success ends the streak; so does the end of its 15 minutes.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(signInCode(kAlice, "pas-le-bon"), "wrong-password");
    // Without a new start here, the second wrong password of the next loop would be the sixth in a
    // row and get too-many-requests.
    EXPECT_EQ(signInCode(kAlice, kAlicePassword), "");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(signInCode(kAlice, "pas-le-bon"), "wrong-password");
    // The four failures before are now too old. If they still counted, the next one would be the
    // fifth and the right password after it would be refused.
    clock.advance(15 * kMinute);
    EXPECT_EQ(signInCode(kAlice, "pas-le-bon"), "wrong-password");
    EXPECT_EQ(signInCode(kAlice, kAlicePassword), "");
}

TEST_F(LocalAuthTest, PasswordChangeNeedsARecentSignIn)
{
    signIn(kAlice, kAlicePassword);
    clock.advance(5 * kMinute);
    EXPECT_EQ(codeOf([&] { run(auth->updatePassword("12345")); }), "weak-password");
    run(auth->updatePassword("nouveau-1")); // exactly five minutes: still recent
    clock.advance(1);
    // One millisecond past the limit. The change of password just made did not count as a new
    // sign-in.
    EXPECT_EQ(codeOf([&] { run(auth->updatePassword("nouveau-2")); }), "requires-recent-login");

    EXPECT_EQ(codeOf([&] { run(auth->reauthenticate(kAlice, kAlicePassword)); }), "wrong-password")
        << "the password has changed";
    // Bob's credentials are right, but the signed-in user is Alice, and reauthenticating cannot
    // switch accounts.
    EXPECT_EQ(codeOf([&] { run(auth->reauthenticate(kBob, kBobPassword)); }), "invalid-credential");
    run(auth->reauthenticate(QStringLiteral("Alice@Exemple.fr"), "nouveau-1"));
    // Counted from the reauthentication, five minutes is again the last moment allowed.
    clock.advance(5 * kMinute);
    run(auth->updatePassword("nouveau-2"));

    EXPECT_EQ(signInCode(kAlice, "nouveau-1"), "wrong-password");
    EXPECT_EQ(signInCode(kAlice, "nouveau-2"), "");
}

TEST_F(LocalAuthTest, SignedInUserSurvivesOnTheSameDataFolder)
{
    QTemporaryDir folder;
    AuthUser alice;
    QString token;
    {
        // Leaving this block closes the backend, so what the next block finds has come from the
        // folder.
        auto fileBackend = LocalBackend::open(folder.path());
        LocalAuth device(fileBackend, {}, QStringLiteral("poste-1"), kIterations);
        alice = run(device.createUserWithEmailAndPassword(kAlice, kAlicePassword));
        token = run(device.getIdToken());
    }
    {
        auto fileBackend = LocalBackend::open(folder.path());
        LocalAuth device(fileBackend, {}, QStringLiteral("poste-1"), kIterations);
        EXPECT_EQ(device.currentUser(), alice);
        EXPECT_TRUE(device.verifyIdToken(token).has_value()) << "the signing key is kept with the data";
        EXPECT_EQ(run(device.getIdTokenResult()).claims.value("uid").toString(), alice.uid);
        EXPECT_EQ(LocalAuth(fileBackend, {}, QStringLiteral("poste-2"), kIterations).currentUser(), std::nullopt)
            << "sessions are per device";
        // Looked for again after another reopening, which shows that the sign-out is written to
        // the folder as well.
        run(device.signOut());
    }
    auto fileBackend = LocalBackend::open(folder.path());
    EXPECT_EQ(LocalAuth(fileBackend, {}, QStringLiteral("poste-1"), kIterations).currentUser(), std::nullopt);
}

TEST_F(LocalAuthTest, AuthStateChangesSendsTheCurrentStateThenEachChangeOfUser)
{
    std::vector<std::optional<AuthUser>> seen;
    Subscription sub = auth->authStateChanges().listen([&](const std::optional<AuthUser>& u) { seen.push_back(u); });
    EXPECT_TRUE(seen.empty()) << "delivery waits for the event loop";
    drainEvents();
    ASSERT_EQ(seen, (std::vector<std::optional<AuthUser>>{std::nullopt}));

    // Nothing is delivered until the drain below, so the changes queue up and their order is
    // checked at once. Alice's entry keeps the name she had at sign-in, although she is renamed
    // before delivery; the rename itself sends no event.
    const AuthUser alice = signIn(kAlice, kAlicePassword);
    signIn(kAlice, kAlicePassword); // same user: no change
    run(auth->updateDisplayName(QStringLiteral("Alice Martin")));
    EXPECT_EQ(auth->currentUser()->displayName, "Alice Martin");
    EXPECT_EQ(auth->admin().account(aliceUid)->displayName, "Alice Martin");
    const AuthUser bob = signIn(kBob, kBobPassword);
    run(auth->signOut());
    run(auth->signOut()); // already signed out: no change
    drainEvents();
    EXPECT_EQ(seen, (std::vector<std::optional<AuthUser>>{std::nullopt, alice, bob, std::nullopt}));

    // A later listener starts from the state at the time it listens.
    signIn(kBob, kBobPassword);
    drainEvents();
    std::vector<std::optional<AuthUser>> late;
    // Bob is the user when listening starts. The sign-out comes before the first delivery, yet bob
    // is still sent first.
    Subscription lateSub =
        auth->authStateChanges().listen([&](const std::optional<AuthUser>& u) { late.push_back(u); });
    sub.cancel();
    run(auth->signOut());
    drainEvents();
    EXPECT_EQ(late, (std::vector<std::optional<AuthUser>>{bob, std::nullopt}));
    EXPECT_EQ(seen.size(), 5u) << "the cancelled listener heard the sign-in only";
}

TEST_F(LocalAuthTest, UnreachableServerFailsEveryCallThatNeedsIt)
{
    signIn(kAlice, kAlicePassword);
    faults->setUnreachable(true);
    // Alice signed in before the server went away, so no-current-user cannot hide the network
    // error in the calls that need a session.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"sign in", [&] { signIn(kBob, kBobPassword); }},
        {"sign up", [&] { run(auth->createUserWithEmailAndPassword("chloe@exemple.fr", "123456")); }},
        {"forced token", [&] { run(auth->getIdToken(true)); }},
        {"reauthenticate", [&] { run(auth->reauthenticate(kAlice, kAlicePassword)); }},
        {"password", [&] { run(auth->updatePassword("nouveau-1")); }},
        {"display name", [&] { run(auth->updateDisplayName("Alice M.")); }},
        {"reset", [&] { run(auth->sendPasswordResetEmail(kAlice)); }},
    };
    for (const auto& [name, call] : calls)
        EXPECT_EQ(codeOf(call), "network-request-failed") << name;
    // The failed calls must not have changed anything halfway: same user, old name, no new
    // account.
    EXPECT_EQ(auth->currentUser()->uid, aliceUid);
    EXPECT_EQ(auth->currentUser()->displayName, "Alice");
    EXPECT_EQ(auth->admin().accountByEmail("chloe@exemple.fr"), std::nullopt);

    run(auth->signOut()); // local: works offline
    EXPECT_EQ(auth->currentUser(), std::nullopt);
    faults->setUnreachable(false);
    EXPECT_EQ(signIn(kBob, kBobPassword).uid, bobUid);
}

TEST_F(LocalAuthTest, PasswordResetIsRecordedAndNoSecretIsLogged)
{
    QStringList lines;
    logging::setSink([&](const QString& line) { lines << line; });
    run(auth->sendPasswordResetEmail(QStringLiteral(" Alice@Exemple.FR")));
    logging::setSink(nullptr);

    // The request shows as a row in this table, with the normalised address and the time in
    // milliseconds.
    const auto resets = backend->runSync([](LocalBackend& b) {
        auto select = b.database().prepare(QStringLiteral("SELECT email, requested_at FROM auth_password_resets"));
        QList<QPair<QString, qint64>> rows;
        while (select.step())
            rows.append({select.columnText(0), select.columnInt(1)});
        return rows;
    });
    ASSERT_EQ(resets.size(), 1);
    EXPECT_EQ(resets[0].first, kAlice);
    EXPECT_EQ(resets[0].second, clock.nowMs());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("[AUTH] ")) << lines[0].toStdString();
    EXPECT_FALSE(lines[0].contains(kAlicePassword));
}

TEST_F(LocalAuthTest, AdminClaimsRefuseReservedNames)
{
    auth->admin().setCustomClaims(aliceUid, {{"tenantId", "atelier-7"}, {"role", "admin"}});
    EXPECT_EQ(auth->admin().customClaims(aliceUid), (QVariantMap{{"tenantId", "atelier-7"}, {"role", "admin"}}));
    // The token fills in these claims itself, so a custom value of the same name would collide
    // with them.
    for (const char* reserved : {"uid", "email", "iat", "exp"}) {
        EXPECT_EQ(codeOf([&] { auth->admin().setCustomClaims(aliceUid, {{reserved, "x"}}); }), "invalid-argument")
            << reserved;
    }
    EXPECT_EQ(codeOf([&] { auth->admin().setCustomClaims("absent", {}); }), "user-not-found");
    // The refused calls have left the earlier claims as they were.
    EXPECT_EQ(auth->admin().customClaims(aliceUid).value("role").toString(), "admin");
}

} // namespace
