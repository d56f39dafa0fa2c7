#include "server/identity/accounts.h"
#include "server/identity/identity_accounts.h"

#include "platform/cloud/cloud_error.h"
#include "platform/cloud/local/local_auth.h"
#include "platform/cloud/local/local_backend.h"
#include "tests/fixtures/auth_emulator.h"
#include "tests/fixtures/log_capture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUuid>

#include <httplib.h>

#include <functional>
#include <mutex>
#include <thread>

using namespace zerya;
using namespace zerya::server;

namespace {

const QString kAccountsPassword = QStringLiteral("Mot-de-passe-1");

// Each test its own addresses: the emulator keeps the accounts of every run.
QString accountsEmail(const char* who)
{
    return QStringLiteral("%1-%2@exemple.fr")
        .arg(QLatin1StringView(who), QUuid::createUuid().toString(QUuid::WithoutBraces).left(12));
}

// The code of the AuthException `call` throws; "" when it throws none.
QString accountsFailure(const std::function<void()>& call)
{
    try {
        call();
    } catch (const cloud::AuthException& e) {
        EXPECT_FALSE(e.message().isEmpty()) << qPrintable(e.code());
        return e.code();
    }
    return {};
}

// The embedded backend's accounts; a password is tried as the device's
// credentials check tries it.
class LocalKind {
public:
    static QString skipReason() { return {}; }

    std::unique_ptr<Accounts> make() { return std::make_unique<LocalAccounts>(m_backend, 1); }

    bool opens(const QString& email, const QString& password)
    {
        cloud::local::LocalAuth auth(m_backend, {}, QStringLiteral("poste"), 1);
        try {
            test::await(auth.verifyCredentials(email, password));
            return true;
        } catch (const cloud::AuthException&) {
            return false;
        }
    }

private:
    QTemporaryDir m_dir;
    std::shared_ptr<cloud::local::LocalBackend> m_backend =
        cloud::local::LocalBackend::inMemory(m_dir.filePath(QStringLiteral("storage")));
};

// Firebase Auth's admin API on the emulator CTest starts, with its owner's
// access; a password is tried by a sign-in on its public API.
class IdentityKind {
public:
    static QString skipReason()
    {
        return test::authEmulatorHost().isEmpty()
                   ? QStringLiteral("émulateur d'authentification non démarré : lancer ces tests par ctest")
                   : QString();
    }

    std::unique_ptr<Accounts> make()
    {
        IdentityToolkitOptions options;
        options.projectId = test::authEmulatorProject();
        options.address = identityToolkitEmulatorAddress(m_host);
        options.bearer = [] { return std::optional<QString>(QStringLiteral("owner")); };
        // A net against a hung emulator, not a measure of its speed.
        options.timeoutSeconds = 60;
        return std::make_unique<IdentityToolkitAccounts>(options);
    }

    bool opens(const QString& email, const QString& password)
    {
        httplib::Client client("http://" + m_host.toStdString());
        client.set_read_timeout(60, 0);
        const QJsonObject body{{QStringLiteral("email"), email},
                               {QStringLiteral("password"), password},
                               {QStringLiteral("returnSecureToken"), true}};
        const auto answer =
            client.Post("/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=cle-de-test",
                        QJsonDocument(body).toJson().toStdString(), "application/json");
        EXPECT_TRUE(answer) << "émulateur injoignable";
        return answer && answer->status == 200;
    }

private:
    QString m_host = test::authEmulatorHost();
};

template<class Kind>
class AccountsBehaviour : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const QString why = Kind::skipReason(); !why.isEmpty())
            GTEST_SKIP() << qPrintable(why);
        accounts = kind.make();
    }

    QString create(const QString& email, const QString& displayName = {})
    {
        return accounts->createAccount(email, kAccountsPassword, displayName);
    }

    Kind kind;
    std::unique_ptr<Accounts> accounts;
};

class AccountsKindName {
public:
    template<class T>
    static std::string GetName(int)
    {
        return std::is_same_v<T, LocalKind> ? "Local" : "IdentityToolkit";
    }
};

using AccountsKinds = ::testing::Types<LocalKind, IdentityKind>;
TYPED_TEST_SUITE(AccountsBehaviour, AccountsKinds, AccountsKindName);

TYPED_TEST(AccountsBehaviour, CreatedAccountIsKeptUnderItsAddressInLowerCase)
{
    const QString email = accountsEmail("alice");
    const QString uid = this->create(QStringLiteral("  ") + email.toUpper() + QStringLiteral(" "),
                                     QStringLiteral("Alice Martin"));
    ASSERT_FALSE(uid.isEmpty());

    const cloud::AuthUser expected{uid, email, QStringLiteral("Alice Martin"), QString()};
    EXPECT_EQ(this->accounts->account(uid), expected);
    EXPECT_EQ(this->accounts->accountByEmail(email), expected);
    EXPECT_FALSE(this->accounts->isDisabled(uid));
    EXPECT_EQ(this->accounts->customClaims(uid), QVariantMap());
    // Known and enabled: claims, even none, not "nobody".
    EXPECT_EQ(this->accounts->currentClaims(uid), std::optional<QVariantMap>(QVariantMap()));
    EXPECT_TRUE(this->kind.opens(email, kAccountsPassword));
}

TYPED_TEST(AccountsBehaviour, CreationRefusals)
{
    const QString taken = accountsEmail("prise");
    const QString takenUid = this->create(taken);
    const QString free = accountsEmail("libre");
    const struct {
        const char* what;
        QString email;
        QString password;
        const char* code;
    } cases[] = {
        {"sans arobase", QStringLiteral("alice.exemple.fr"), kAccountsPassword, "invalid-email"},
        {"rien après l'arobase", QStringLiteral("alice@"), kAccountsPassword, "invalid-email"},
        {"un blanc dedans", QStringLiteral("ali ce@exemple.fr"), kAccountsPassword, "invalid-email"},
        {"deux arobases", QStringLiteral("a@b@exemple.fr"), kAccountsPassword, "invalid-email"},
        {"mot de passe de 5 caractères", free, QStringLiteral("12345"), "weak-password"},
        {"adresse prise, autre casse", taken.toUpper(), kAccountsPassword, "email-already-in-use"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(accountsFailure([&] { this->accounts->createAccount(c.email, c.password, {}); }),
                  QLatin1StringView(c.code));
    }
    // Nothing half made, and the account in place untouched.
    EXPECT_FALSE(this->accounts->accountByEmail(free));
    EXPECT_EQ(this->accounts->accountByEmail(taken).value().uid, takenUid);
    EXPECT_TRUE(this->kind.opens(taken, kAccountsPassword));
}

TYPED_TEST(AccountsBehaviour, ClaimsAreReplacedWhole)
{
    const QString uid = this->create(accountsEmail("bruno"));
    const QVariantMap first{{QStringLiteral("tenantId"), QStringLiteral("t1")},
                            {QStringLiteral("role"), QStringLiteral("agent")},
                            {QStringLiteral("rights"), QVariantMap{{QStringLiteral("canHr"), true}}},
                            {QStringLiteral("level"), qint64(3)}};
    this->accounts->setCustomClaims(uid, first);
    EXPECT_EQ(this->accounts->customClaims(uid), first);
    EXPECT_EQ(this->accounts->currentClaims(uid), first);

    // Demoted to another workspace: what the first claims had and these do not is gone.
    const QVariantMap second{{QStringLiteral("tenantId"), QStringLiteral("t2")},
                             {QStringLiteral("role"), QStringLiteral("tenant_admin")}};
    this->accounts->setCustomClaims(uid, second);
    EXPECT_EQ(this->accounts->customClaims(uid), second);
    EXPECT_EQ(this->accounts->currentClaims(uid), second);

    this->accounts->setCustomClaims(uid, {});
    EXPECT_EQ(this->accounts->currentClaims(uid), std::optional<QVariantMap>(QVariantMap()));
}

TYPED_TEST(AccountsBehaviour, ReservedClaimNamesAreRefused)
{
    const QString uid = this->create(accountsEmail("carla"));
    const QVariantMap held{{QStringLiteral("tenantId"), QStringLiteral("t1")},
                           {QStringLiteral("role"), QStringLiteral("agent")}};
    this->accounts->setCustomClaims(uid, held);
    for (const char* name : {"uid", "email", "iat", "exp"}) {
        SCOPED_TRACE(name);
        QVariantMap claims = held;
        claims.insert(QString::fromLatin1(name), QStringLiteral("x"));
        EXPECT_EQ(accountsFailure([&] { this->accounts->setCustomClaims(uid, claims); }),
                  QStringLiteral("invalid-argument"));
    }
    EXPECT_EQ(this->accounts->customClaims(uid), held);
}

TYPED_TEST(AccountsBehaviour, DisabledAccountHasNoCurrentClaims)
{
    const QString email = accountsEmail("denis");
    const QString uid = this->create(email);
    const QVariantMap claims{{QStringLiteral("tenantId"), QStringLiteral("t1")},
                             {QStringLiteral("role"), QStringLiteral("tenant_admin")}};
    this->accounts->setCustomClaims(uid, claims);

    this->accounts->setDisabled(uid, true);
    EXPECT_TRUE(this->accounts->isDisabled(uid));
    EXPECT_FALSE(this->accounts->currentClaims(uid));
    EXPECT_FALSE(this->kind.opens(email, kAccountsPassword));
    // Still there for its administrators, claims kept.
    EXPECT_EQ(this->accounts->account(uid).value().email, email);
    EXPECT_EQ(this->accounts->customClaims(uid), claims);
    EXPECT_EQ(accountsFailure([&] { this->accounts->setPassword(uid, QStringLiteral("Nouveau-mot-2")); }),
              QStringLiteral("user-disabled"));

    this->accounts->setDisabled(uid, false);
    EXPECT_FALSE(this->accounts->isDisabled(uid));
    EXPECT_EQ(this->accounts->currentClaims(uid), claims);
    EXPECT_TRUE(this->kind.opens(email, kAccountsPassword));
}

TYPED_TEST(AccountsBehaviour, PasswordChange)
{
    const QString email = accountsEmail("emma");
    const QString uid = this->create(email);
    EXPECT_EQ(accountsFailure([&] { this->accounts->setPassword(uid, QStringLiteral("12345")); }),
              QStringLiteral("weak-password"));
    EXPECT_TRUE(this->kind.opens(email, kAccountsPassword));

    const QString changed = QStringLiteral("Nouveau-mot-2");
    this->accounts->setPassword(uid, changed);
    EXPECT_TRUE(this->kind.opens(email, changed));
    EXPECT_FALSE(this->kind.opens(email, kAccountsPassword));
}

TYPED_TEST(AccountsBehaviour, DeletedAccountIsUnknown)
{
    const QString email = accountsEmail("fabien");
    const QString uid = this->create(email);
    this->accounts->setCustomClaims(uid, {{QStringLiteral("tenantId"), QStringLiteral("t1")}});
    this->accounts->deleteAccount(uid);

    EXPECT_FALSE(this->accounts->account(uid));
    EXPECT_FALSE(this->accounts->accountByEmail(email));
    EXPECT_FALSE(this->accounts->isDisabled(uid));
    EXPECT_FALSE(this->kind.opens(email, kAccountsPassword));

    Accounts& a = *this->accounts;
    const QString never = QStringLiteral("inconnu") + QUuid::createUuid().toString(QUuid::Id128).left(20);
    for (const QString& unknown : {uid, never, QString()}) {
        SCOPED_TRACE(qPrintable(unknown));
        EXPECT_FALSE(a.currentClaims(unknown));
        const struct {
            const char* what;
            std::function<void()> call;
        } calls[] = {
            {"claims", [&] { a.setCustomClaims(unknown, {{QStringLiteral("role"), QStringLiteral("agent")}}); }},
            {"disabled", [&] { a.setDisabled(unknown, true); }},
            {"password", [&] { a.setPassword(unknown, QStringLiteral("Nouveau-mot-2")); }},
            {"deletion", [&] { a.deleteAccount(unknown); }},
            {"claims read", [&] { a.customClaims(unknown); }},
        };
        for (const auto& c : calls) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(accountsFailure(c.call), QStringLiteral("user-not-found"));
        }
    }

    // The address is free again, for a new account.
    const QString again = this->create(email);
    EXPECT_NE(again, uid);
    EXPECT_EQ(this->accounts->accountByEmail(email).value().uid, again);
}

TYPED_TEST(AccountsBehaviour, LookupByEmail)
{
    const QString gael = accountsEmail("gael");
    const QString hana = accountsEmail("hana");
    const QString gaelUid = this->create(gael, QStringLiteral("Gaël"));
    const QString hanaUid = this->create(hana);

    EXPECT_EQ(this->accounts->accountByEmail(QStringLiteral(" ") + gael.toUpper()).value().uid, gaelUid);
    EXPECT_EQ(this->accounts->accountByEmail(gael).value().displayName, QStringLiteral("Gaël"));
    EXPECT_EQ(this->accounts->accountByEmail(hana).value().uid, hanaUid);
    EXPECT_FALSE(this->accounts->accountByEmail(accountsEmail("personne")));
    EXPECT_FALSE(this->accounts->accountByEmail(QStringLiteral("pas-une-adresse")));
    EXPECT_FALSE(this->accounts->accountByEmail(QString()));
}

// ----------------------------------------------------------------------------
// What only a service across the network does.

// A loopback port nobody listens on.
quint16 accountsClosedPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

TEST(IdentityToolkitAccounts, ServiceOutOfReachIsUnavailableAndNothingSecretIsLogged)
{
    const QString emulator = test::authEmulatorHost();
    const quint16 closed = accountsClosedPort();
    ASSERT_NE(closed, 0);
    const QString secretToken = QStringLiteral("jeton-secret-7f3a");
    const QString secretPassword = QStringLiteral("Secret-mot-9c1d");

    const struct {
        const char* what;
        QString host;
        std::optional<QString> bearer;
    } cases[] = {
        {"personne n'écoute", QStringLiteral("127.0.0.1:%1").arg(closed), secretToken},
        {"aucun jeton d'accès", emulator, std::nullopt},
        {"jeton refusé", emulator, secretToken},
    };
    test::LogCapture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.host.isEmpty())
            continue; // the emulator's cases, outside ctest
        int asked = 0;
        IdentityToolkitOptions options;
        options.projectId = test::authEmulatorProject();
        options.address = identityToolkitEmulatorAddress(c.host);
        options.bearer = [&asked, bearer = c.bearer] {
            ++asked;
            return bearer;
        };
        options.timeoutSeconds = 60;
        IdentityToolkitAccounts accounts(options);

        EXPECT_EQ(accountsFailure([&] { accounts.createAccount(accountsEmail("ines"), secretPassword); }),
                  QStringLiteral("unavailable"));
        // Neither "nobody" nor a stale answer: the call cannot be judged.
        EXPECT_EQ(accountsFailure([&] { accounts.currentClaims(QStringLiteral("uid-quelconque")); }),
                  QStringLiteral("unavailable"));
        EXPECT_EQ(accountsFailure([&] { accounts.setPassword(QStringLiteral("uid-quelconque"), secretPassword); }),
                  QStringLiteral("unavailable"));
        // The bearer is asked at each request, so a renewed token is the one sent.
        EXPECT_EQ(asked, 3);
    }
    ASSERT_FALSE(log.lines().isEmpty());
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains(secretToken)) << qPrintable(line);
        EXPECT_FALSE(line.contains(secretPassword)) << qPrintable(line);
    }
}

TEST(IdentityToolkitAccounts, AnswersAreReadAsTheServiceMeansThem)
{
    struct Seen {
        std::string path;
        std::string authorization;
        std::string body;
    };
    std::mutex mutex;
    Seen seen;
    int status = 200;
    std::string answer;
    httplib::Server server;
    server.Post(R"(.*)", [&](const httplib::Request& req, httplib::Response& res) {
        const std::lock_guard lock(mutex);
        seen = {req.path, req.get_header_value("Authorization"), req.body};
        res.status = status;
        res.set_content(answer, "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.listen_after_bind(); });

    IdentityToolkitOptions options;
    options.projectId = QStringLiteral("projet-zerya");
    options.address = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    options.bearer = [] { return std::optional<QString>(QStringLiteral("ya29.jeton")); };
    options.timeoutSeconds = 60;
    IdentityToolkitAccounts accounts(options);
    const auto claimsNow = [&]() -> QString {
        return accountsFailure([&] { accounts.currentClaims(QStringLiteral("uid-1")); });
    };

    const struct {
        const char* what;
        int status;
        const char* answer;
        const char* code; // of currentClaims' failure, "" for none
    } cases[] = {
        {"un compte", 200, R"({"users":[{"localId":"uid-1","customAttributes":"{\"role\":\"agent\"}"}]})", ""},
        {"aucun compte", 200, R"({"kind":"identitytoolkit#GetAccountInfoResponse"})", ""},
        {"compte inconnu refusé", 400, R"({"error":{"code":400,"message":"USER_NOT_FOUND"}})", ""},
        {"service en panne", 503, R"({"error":{"code":503,"message":"BACKEND_ERROR"}})", "unavailable"},
        {"trop de demandes", 429, R"({"error":{"code":429,"message":"QUOTA_EXCEEDED"}})", "unavailable"},
        {"accès du serveur refusé", 403, R"({"error":{"code":403,"message":"PERMISSION_DENIED"}})", "unavailable"},
        {"page d'un intermédiaire", 200, "<html>portail</html>", "unavailable"},
        {"refus inconnu", 400, R"({"error":{"code":400,"message":"NEW_RULE : x"}})", "internal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            const std::lock_guard lock(mutex);
            status = c.status;
            answer = c.answer;
        }
        EXPECT_EQ(claimsNow(), QLatin1StringView(c.code));
    }

    {
        const std::lock_guard lock(mutex);
        status = 200;
        answer = R"({"users":[{"localId":"uid-1","customAttributes":"{\"role\":\"agent\"}"}]})";
    }
    EXPECT_EQ(accounts.currentClaims(QStringLiteral("uid-1")),
              (QVariantMap{{QStringLiteral("role"), QStringLiteral("agent")}}));
    {
        const std::lock_guard lock(mutex);
        EXPECT_EQ(seen.path, "/v1/projects/projet-zerya/accounts:lookup");
        EXPECT_EQ(seen.authorization, "Bearer ya29.jeton");
        EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(seen.body)).object(),
                  (QJsonObject{{QStringLiteral("localId"), QJsonArray{QStringLiteral("uid-1")}}}));
    }
    server.stop();
    serving.join();
}

TEST(IdentityToolkitAccounts, ClaimsFirebaseKeepsAreRefusedBeforeSending)
{
    // No service behind the address: a refusal that asked it would say "unavailable".
    IdentityToolkitOptions options;
    options.projectId = QStringLiteral("demo-zerya");
    options.address = identityToolkitEmulatorAddress(QStringLiteral("127.0.0.1:%1").arg(accountsClosedPort()));
    options.bearer = [] { return std::optional<QString>(QStringLiteral("owner")); };
    IdentityToolkitAccounts accounts(options);
    const struct {
        const char* what;
        QVariantMap claims;
    } cases[] = {
        {"sub", {{QStringLiteral("sub"), QStringLiteral("autre")}}},
        {"firebase", {{QStringLiteral("firebase"), QVariantMap()}}},
        {"plus de 1000 caractères", {{QStringLiteral("note"), QString(1000, QLatin1Char('x'))}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(accountsFailure([&] { accounts.setCustomClaims(QStringLiteral("uid-quelconque"), c.claims); }),
                  QStringLiteral("invalid-argument"));
    }
    EXPECT_EQ(accountsFailure([&] { accounts.createAccount(QStringLiteral("pas-une-adresse"), kAccountsPassword); }),
              QStringLiteral("invalid-email"));
}

} // namespace
