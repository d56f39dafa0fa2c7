// A team on several computers: two zerya-server programs over one Firestore
// project (the emulator) and two devices of one workspace, each opened as
// the application opens the remote backend, with its own data folder.

#include "base/values.h"
#include "common/cloud/callable_client.h"
#include "common/models/field_operation.h"
#include "operations/data/operation_repository.h"
#include "platform/cloud/cloud_services.h"
#include "platform/cloud/remote/grpc_firestore_rpc.h"
#include "platform/settings/app_settings.h"
#include "server/call_context.h"
#include "server/firestore_store.h"
#include "server/identity/identity_accounts.h"
#include "server/outbound/whatsapp_out.h"
#include "sync/data/firestore_chat_repository.h"
#include "platform/cloud/local/local_backend.h"
#include "platform/cloud/local/local_provisioning.h"
#include "server/store.h"
#include "tests/fixtures/auth_emulator.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/firestore_emulator.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

namespace zerya::test {
namespace {

// The emulators take the bearer token "owner" as an administrator's, which lets the test's own
// store write without being held by the access rules. It is a coroutine because the RPC client
// awaits its token.
QCoro::Task<QString> teamOwner()
{
    co_return QStringLiteral("owner");
}

// One zerya-server process on a free loopback port of its own.
class TeamServer {
public:
    // Port 0 lets the system pick a free port, so two servers can run side by side. The
    // constructor returns before the server listens; url() is what waits for it.
    explicit TeamServer(const QStringList& arguments)
    {
        m_process.setProgram(QStringLiteral(ZERYA_SERVER_PROGRAM));
        m_process.setArguments(arguments + QStringList{QStringLiteral("--port=0")});
        // Its settings are the arguments alone.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child would inherit the test's own environment, where a variable fills in for an
        // option that is not given. An emulator address left there would slip into a server meant
        // to run on its embedded store.
        for (const char* name : {"PORT", "ZERYA_PROJECT_ID", "FIRESTORE_EMULATOR_HOST", "FIREBASE_AUTH_EMULATOR_HOST",
                                 "GOOGLE_APPLICATION_CREDENTIALS", "ZERYA_SERVER_STORE", "ZERYA_SERVER_HOST"})
            env.remove(QString::fromLatin1(name));
        m_process.setProcessEnvironment(env);
        // Connected before start(), so the first lines are not missed. The log grows only while
        // the event loop runs, which is why url() and stop() wait on a condition rather than read
        // it once.
        QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] {
            m_log += QString::fromUtf8(m_process.readAllStandardError());
        });
        m_process.start();
    }
    // Ends a server that a failed assertion left running, waiting at most 30 seconds. After stop()
    // there is nothing left to do.
    ~TeamServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(30000);
        }
    }

    // The address it says it listens on, once it says it.
    QString url()
    {
        const QString lead = QStringLiteral("à l'écoute sur ");
        // The wait also ends when the process does, so a server that refuses its settings gives an
        // empty address at once, and the caller can print the log.
        waitUntil([&] { return m_log.contains(lead) || m_process.state() == QProcess::NotRunning; });
        const qsizetype at = m_log.indexOf(lead);
        return at < 0 ? QString() : m_log.mid(at + lead.size()).section(u'\n', 0, 0).trimmed();
    }
    // SIGTERM; whether it ended cleanly, saying so.
    bool stop()
    {
        m_process.terminate();
        waitUntil([&] { return m_process.state() == QProcess::NotRunning; });
        // Three things are asked: the process was not killed by the signal, it returned 0, and it
        // logged its own farewell. A server that did not handle the signal would fail the first.
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0 &&
               m_log.contains(QStringLiteral("arrêté"));
    }
    const QString& log() const { return m_log; }

private:
    QProcess m_process;
    QString m_log;
};

// The document as a device hears it live, once `test` holds.
std::optional<QVariantMap> seenBy(cloud::DocumentStore& documents, const QString& path,
                                  const std::function<bool(const QVariantMap&)>& test)
{
    // Declared before the subscription, whose callback refers to both variables, so they outlive
    // it.
    std::optional<QVariantMap> last;
    bool held = false;
    auto stream = documents.watchDocument(path, false);
    const Subscription subscription = stream.listen([&](const cloud::DocumentSnapshot& snapshot) {
        if (!snapshot.exists)
            return;
        last = snapshot.data;
        // Once the test has held it stays held, even if a later snapshot no longer passes. The
        // result is the latest snapshot heard, which may be newer than the one that passed. A
        // document that does not exist yet is passed over and the wait goes on.
        held = held || test(snapshot.data);
    });
    waitUntil([&] { return held; });
    return held ? last : std::nullopt;
}

// One computer of the team: its own data folder, the remote backend as the
// application opens it, its user signed in.
struct TeamDevice {
    // Must stay declared before the services: members are built in this order, and open() needs
    // the folder's path. It is also destroyed last, so the folder is removed after the services
    // that use it.
    QTemporaryDir folder;
    cloud::CloudServices cloud;
    QString uid;

    TeamDevice(const QString& email, const QString& password) : cloud(open(folder.path()))
    {
        uid = await(cloud.auth->signInWithEmailAndPassword(email, password)).uid;
    }

    // Static so that services can be opened with nobody signed in, as the sign-up test needs.
    static cloud::CloudServices open(const QString& dataFolder)
    {
        settings::AppSettings s;
        s.backend = settings::Backend::Firebase;
        s.dataFolder = dataFolder;
        s.projectId = authEmulatorProject();
        s.firestoreEmulatorHost = FirestoreEmulator::shared().host();
        s.authEmulatorHost = authEmulatorHost();
        // These tests store no files; a loopback address keeps any stray storage call on this
        // machine.
        s.storageEmulatorHost = QStringLiteral("127.0.0.1:1");
        return cloud::openCloud(s);
    }

    // The server is chosen at each call, so one device with one sign-in can speak to either of
    // them.
    QVariantMap call(const QString& host, const QString& function, const QVariantMap& data)
    {
        data::CallableClient client(host, cloud.auth);
        return await(client.call(function, data));
    }
    // The status of a refused call, empty when it went through.
    QString refusal(const QString& host, const QString& function, const QVariantMap& data)
    {
        // Only a refusal by the callable protocol becomes a status. Any other exception passes
        // through and fails the test.
        try {
            call(host, function, data);
        } catch (const data::CallableException& e) {
            return e.status();
        }
        return {};
    }
    std::optional<QVariantMap> seen(const QString& path, const std::function<bool(const QVariantMap&)>& test)
    {
        return seenBy(*cloud.documents, path, test);
    }
};

// Each test gets a fresh workspace with an administrator, an agent and one product in stock, and
// two servers with identical arguments. The servers share nothing but the Firestore project and
// the accounts, so whatever one knows of the other's work has gone through these.
class TeamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test's body from running, so a missing emulator is
        // reported here and not as a failed sign-in later.
        ASSERT_TRUE(FirestoreEmulator::shared().isRunning()) << FirestoreEmulator::shared().error().toStdString();
        ASSERT_FALSE(authEmulatorHost().isEmpty()) << "the authentication emulator does not run";
        // Twelve hexadecimal digits of a new UUID, as in "equipe-3f2a9c0b17de". The emulators are
        // shared and keep their data between tests, so the name is what separates one test's
        // documents and accounts from another's.
        tenant = QStringLiteral("equipe-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        // The store is handed a function that makes connections, not a connection. The transport
        // is insecure because the emulator speaks plain text. Through this store the test writes
        // and reads directly, without passing by either server.
        store = std::make_unique<server::FirestoreStore>([] {
            return std::make_unique<cloud::remote::GrpcFirestoreRpc>(
                authEmulatorProject(), FirestoreEmulator::shared().host(),
                cloud::remote::GrpcFirestoreRpc::Transport::Insecure, [] { return teamOwner(); });
        });
        server::IdentityToolkitOptions options;
        options.projectId = authEmulatorProject();
        options.address = server::identityToolkitEmulatorAddress(authEmulatorHost());
        options.bearer = [] { return std::optional<QString>(QStringLiteral("owner")); };
        accounts = std::make_unique<server::IdentityToolkitAccounts>(options);

        // Needs both the store and the accounts made above, since each member is an account and
        // two documents.
        admin = member(QStringLiteral("tenant_admin"), {});
        agent = member(QStringLiteral("agent"), {{"canRegisterSale", true}});
        // The figures the sale is checked against: 50 bags of cement in city c1, at 10 USD each.
        // The stock document's id joins the city and the product, "c1~p1".
        seed({{"tenants/" + tenant, {{"name", "Quincaillerie Kasaï"}, {"whatsapp", QVariantMap{{"phoneNumberId", "pn-1"}}}}},
              {"tenants/" + tenant + "/cities/c1", {{"name", "Gombe"}}},
              {"tenants/" + tenant + "/catalog/p1",
               {{"name", "Ciment"}, {"nature", "produit"}, {"devise", "USD"}, {"pv", 10.0}, {"active", true}}},
              {"tenants/" + tenant + "/automations/stock", {{"enabled", true}, {"blockSaleWithoutStock", false}}},
              {"tenants/" + tenant + "/stockLevels/c1~p1",
               {{"cityId", "c1"}, {"productId", "p1"}, {"productName", "Ciment"}, {"qteInit", 50.0}, {"qte", 50.0}}}});

        const QStringList common{QStringLiteral("--project-id=") + authEmulatorProject(),
                                 QStringLiteral("--firestore-emulator-host=") + FirestoreEmulator::shared().host(),
                                 QStringLiteral("--auth-emulator-host=") + authEmulatorHost()};
        // Both are started before either address is awaited, so their start-up times overlap.
        first = std::make_unique<TeamServer>(common);
        second = std::make_unique<TeamServer>(common);
        firstUrl = first->url();
        secondUrl = second->url();
        ASSERT_FALSE(firstUrl.isEmpty()) << first->log().toStdString();
        ASSERT_FALSE(secondUrl.isEmpty()) << second->log().toStdString();
    }

    struct Member {
        QString uid;
        QString email;
        QString password = QStringLiteral("Mot-de-passe-42");
    };

    // Creates the account, sets its claims, then writes its profile. The claims must be there
    // before the member signs in, because a token carries those of the moment it is issued. The
    // email holds the role and the workspace, so it is unique to the test.
    Member member(const QString& role, const QVariantMap& rights)
    {
        Member m;
        m.email = role + QLatin1Char('.') + tenant + QStringLiteral("@exemple.com");
        m.uid = accounts->createAccount(m.email, m.password, role);
        accounts->setCustomClaims(m.uid, {{"tenantId", tenant}, {"role", role}});
        QVariantMap profile{{"email", m.email}, {"displayName", role}, {"role", role}, {"tenantId", tenant}, {"cityId", "c1"}};
        // Merged last, so a right given here replaces a profile value of the same name.
        profile.insert(rights);
        // The same profile is written twice, at the top level and under the workspace.
        seed({{"users/" + m.uid, profile}, {"tenants/" + tenant + "/users/" + m.uid, profile}});
        return m;
    }

    // All the documents go in one commit, so a reader does not find half of them.
    void seed(const QList<QPair<QString, QVariantMap>>& docs)
    {
        QList<cloud::Write> writes;
        for (const auto& [path, data] : docs)
            writes.append(cloud::Write{cloud::WriteKind::Set, path, data});
        store->runSync([&](server::Store& s) { s.commit(writes); });
    }

    // Builds the request without sending it. The test can then choose the server and send the very
    // same map twice. The payment follows the quantity: 3 bags at 10 give 30 USD.
    QVariantMap saleRequest(const TeamDevice& device, const QString& iu, qint64 quantity)
    {
        models::OperationLine line;
        line.productId = QStringLiteral("p1");
        line.name = QStringLiteral("Ciment");
        line.nature = QStringLiteral("produit");
        line.pv = 10;
        line.qte = quantity;
        data::RegisterOptions options;
        options.iu = iu;
        options.payments = {{10.0 * double(quantity), QStringLiteral("USD")}};
        const data::OperationRepository repository(tenant, device.cloud.documents);
        return repository.registrationRequest({}, {}, QStringLiteral("USD"), models::OperationKind::sale, {line}, 0,
                                              10.0 * double(quantity), QStringLiteral("email"), options);
    }

    QString tenant;
    std::unique_ptr<server::FirestoreStore> store;
    std::unique_ptr<server::IdentityToolkitAccounts> accounts;
    Member admin;
    Member agent;
    // Declared after the store and the accounts, hence destroyed before them: the processes are
    // ended while the test's own connections still stand.
    std::unique_ptr<TeamServer> first;
    std::unique_ptr<TeamServer> second;
    QString firstUrl;
    QString secondUrl;
};

// One story in order, where each step relies on the one before: the sale brings the stock to 47,
// its replay must leave it there, and the last refusal comes after a sale that the same agent was
// allowed to make.
TEST_F(TeamTest, TwoDevicesOfOneWorkspaceWorkTogetherThroughTwoServers)
{
    TeamDevice desk(admin.email, admin.password);
    TeamDevice counter(agent.email, agent.password);

    // A client writes on WhatsApp: both computers see the conversation.
    const QString conversationId = store->runSync([&](server::Store& s) {
        // The message is written straight to the store, as if it had just come in; no server is
        // called. The id is handed back after the commit, so the devices look for a conversation
        // that is already written.
        server::ServerTransaction tx(s);
        const QString id = server::writeIncomingMessage(
            tx, server::IncomingMessage{tenant, QStringLiteral("243810000001"), QStringLiteral("Bonjour, avez-vous du ciment ?"),
                                        QStringLiteral("Mbuyi")});
        tx.commit();
        return id;
    });
    const QString conversation = QStringLiteral("tenants/%1/conversations/%2").arg(tenant, conversationId);
    // The preview is expected to carry the text of the message, so a word from it is enough to
    // know the conversation is the right one and is filled in.
    const auto hasPreview = [](const QVariantMap& c) {
        return values::text(c, QStringLiteral("lastMessagePreview")).contains(QStringLiteral("ciment"));
    };
    EXPECT_TRUE(desk.seen(conversation, hasPreview));
    EXPECT_TRUE(counter.seen(conversation, hasPreview));

    // A sale at the counter through the first server lowers the stock the desk sees.
    const QVariantMap request = saleRequest(counter, QStringLiteral("IU-EQUIPE-1"), 3);
    const QVariantMap sold = counter.call(firstUrl, QStringLiteral("registerOperation"), request);
    const QString level = QStringLiteral("tenants/%1/stockLevels/c1~p1").arg(tenant);
    // 50 bags less the 3 sold leaves 47. The desk hears it from its own live watch, though the
    // sale was made by another device.
    EXPECT_TRUE(desk.seen(level, [](const QVariantMap& l) { return values::number(l, QStringLiteral("qte")) == 47; }));

    // The same sale sent again through the other server, as a queue replays it:
    // the first answer, recorded once.
    const QVariantMap again = counter.call(secondUrl, QStringLiteral("registerOperation"), request);
    EXPECT_EQ(again.value(QStringLiteral("id")), sold.value(QStringLiteral("id")));
    // Matching ids alone would not rule out a second record, so the operations are counted in the
    // store, and the stock is read again: a sale applied twice would leave 44.
    const qint64 operations = store->runSync([&](server::Store& s) {
        cloud::QuerySpec spec;
        spec.collectionPath = QStringLiteral("tenants/%1/operations").arg(tenant);
        return s.count(spec);
    });
    EXPECT_EQ(operations, 1);
    EXPECT_EQ(values::number(store->runSync([&](server::Store& s) { return s.get(level); }).value_or(QVariantMap()),
                             QStringLiteral("qte")),
              47);

    // The desk takes the right away through the first server: the counter's
    // next sale, through the other, is refused, whatever its token says.
    desk.call(firstUrl, QStringLiteral("adminUpdateUser"), {{"uid", agent.uid}, {"canRegisterSale", false}});
    // A new sale with its own identifier, since a repeat of the first could be answered as a
    // replay. One bag is well within the 47 left, so stock is no reason to refuse it.
    EXPECT_EQ(counter.refusal(secondUrl, QStringLiteral("registerOperation"), saleRequest(counter, QStringLiteral("IU-EQUIPE-2"), 1)),
              QStringLiteral("PERMISSION_DENIED"));

    // Each server stops cleanly on its signal.
    EXPECT_TRUE(first->stop()) << first->log().toStdString();
    EXPECT_TRUE(second->stop()) << second->log().toStdString();
}

// A business opens its workspace on the project through a server, as the
// sign-up screen does: its administrator then signs in to it from any computer.
TEST_F(TeamTest, ABusinessOpensItsWorkspaceThroughAServer)
{
    // The fixture's workspace only lends its unique name here. The business gets a workspace of
    // its own, whose id is known from the server's answer.
    const QString email = QStringLiteral("patron.") + tenant + QStringLiteral("@exemple.com");
    const QString password = QStringLiteral("Mot-de-passe-43");
    QVariantMap signup{{"company", "Boulangerie " + tenant}, {"adminName", "Kabila"}, {"email", email}, {"password", password}};
    // A TeamDevice signs in as it is built, and this account does not exist yet, so the services
    // are opened alone and the call is made with no user.
    cloud::CloudServices anonymous = TeamDevice::open(QDir::tempPath() + QStringLiteral("/") + tenant);
    data::CallableClient client(secondUrl, anonymous.auth);
    const QVariantMap opened = await(client.call(QStringLiteral("signupTenant"), signup));
    const QString workspace = opened.value(QStringLiteral("tenantId")).toString();
    ASSERT_FALSE(workspace.isEmpty()) << QJsonDocument::fromVariant(opened).toJson().toStdString();
    // Read through the test's own store, so the workspace is known to be in the project and not
    // just in the answer.
    EXPECT_TRUE(store->runSync([&](server::Store& s) { return s.get(QStringLiteral("tenants/") + workspace); }));

    TeamDevice owner(email, password);
    // The forced refresh asks for a newly issued token, so the claims checked are those the
    // account holds now. They tie the new user to the new workspace as its administrator.
    const cloud::IdTokenResult token = await(owner.cloud.auth->getIdTokenResult(true));
    EXPECT_EQ(token.claims.value(QStringLiteral("tenantId")).toString(), workspace);
    EXPECT_EQ(token.claims.value(QStringLiteral("role")).toString(), QStringLiteral("tenant_admin"));
}

// The Firestore emulator does not report the writes of a collection group
// below the root to a Listen stream, so the servers over it never hear a
// reply written under its conversation: the reply's delivery marks are seen
// through two servers over one embedded data folder instead, through the
// same store interface.
TEST(TeamOnEmbeddedTest, AReplyFromOneDeviceIsSeenOnTheOtherWithTheMarksAServerGaveIt)
{
    // Declared first so that it is removed last, after the servers have ended and the devices are
    // gone.
    QTemporaryDir folder;
    // The servers are given the parent folder as their data directory, while the test opens
    // "local-cloud" inside it. The two must name the same store, or neither side would see the
    // other's writes.
    auto backend = cloud::local::LocalBackend::open(folder.filePath(QStringLiteral("local-cloud")));
    cloud::local::LocalProvisioning provisioning(backend);
    // The workspace and its users are written before the servers start, so they open a store that
    // is already filled.
    provisioning.createWorkspace(cloud::local::WorkspaceSpec{QStringLiteral("t1"), QStringLiteral("Quincaillerie Kasaï")});
    const QString password = QStringLiteral("Mot-de-passe-42");
    provisioning.createUser({QStringLiteral("t1"), QStringLiteral("admin@exemple.com"), password, QStringLiteral("Admin"),
                             QStringLiteral("tenant_admin"), {}});
    provisioning.createUser({QStringLiteral("t1"), QStringLiteral("agent@exemple.com"), password, QStringLiteral("Agent"),
                             QStringLiteral("agent"), {}});

    const QStringList embedded{QStringLiteral("--store=embedded"), QStringLiteral("--data-dir=") + folder.path()};
    TeamServer first(embedded);
    TeamServer second(embedded);
    ASSERT_FALSE(first.url().isEmpty()) << first.log().toStdString();
    ASSERT_FALSE(second.url().isEmpty()) << second.log().toStdString();

    // The devices work on the shared store directly and call no server; the servers learn of their
    // writes only through that store.
    CloudDevice desk(backend, QStringLiteral("bureau"));
    CloudDevice counter(backend, QStringLiteral("comptoir"));
    await(desk.auth->signInWithEmailAndPassword(QStringLiteral("admin@exemple.com"), password));
    await(counter.auth->signInWithEmailAndPassword(QStringLiteral("agent@exemple.com"), password));

    const QString conversationId = server::LocalStore(backend).runSync([](server::Store& s) {
        server::ServerTransaction tx(s);
        const QString id = server::writeIncomingMessage(
            tx, server::IncomingMessage{QStringLiteral("t1"), QStringLiteral("243810000001"),
                                        QStringLiteral("Bonjour, avez-vous du ciment ?"), QStringLiteral("Mbuyi")});
        tx.commit();
        return id;
    });
    data::FirestoreChatRepository chat(QStringLiteral("t1"), QStringLiteral("Admin"), desk.documents, desk.storage);
    const QString replyId = QStringLiteral("reponse-1");
    // The test picks the reply's id itself, so it knows the path to watch without searching the
    // conversation for it.
    await(chat.sendTextAs(conversationId, replyId, QStringLiteral("Oui, 50 sacs."), QDateTime::currentDateTimeUtc(),
                          std::nullopt, std::nullopt, std::nullopt));
    const QString path = QStringLiteral("tenants/t1/conversations/%1/messages/%2").arg(conversationId, replyId);
    // The reply exists as soon as the desk writes it, so waiting for the document alone would
    // prove nothing about the servers. The wait is for the status "delivered", and earlier states
    // are passed over.
    const std::optional<QVariantMap> reply = seenBy(*counter.documents, path, [](const QVariantMap& m) {
        return values::text(m, QStringLiteral("status")) == u"delivered";
    });
    // Either server may have taken the reply, so both logs are shown when the mark does not come.
    ASSERT_TRUE(reply) << first.log().toStdString() << second.log().toStdString();
    // The text must come through the status updates unchanged, and the "wamid." prefix shows that
    // the message was given an identifier on its way out.
    EXPECT_EQ(values::text(*reply, QStringLiteral("text")), QStringLiteral("Oui, 50 sacs."));
    EXPECT_TRUE(values::text(*reply, QStringLiteral("wamid")).startsWith(u"wamid."));
    EXPECT_TRUE(first.stop()) << first.log().toStdString();
    EXPECT_TRUE(second.stop()) << second.log().toStdString();
}

} // namespace
} // namespace zerya::test
