// The program's own start-up on the remote backend, against the emulators:
// the application is one device, the test process drives a second one (its
// own document store and cache on the same Firestore) to play the customer's
// side of the inbox.

#include "app_loader.h"
#include "main_window.h"

#include "platform/channel/binary_messenger.h"
#include "platform/channel/host_services.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"
#include "platform/cloud/remote/device_cache.h"
#include "platform/cloud/remote/grpc_firestore_rpc.h"
#include "platform/cloud/remote/remote_document_store.h"
#include "platform/cloud/remote_library.h"
#include "tests/fixtures/auth_emulator.h"
#include "tests/fixtures/firestore_emulator.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <dlfcn.h>

using namespace zerya;
using namespace zerya::cloud;
using zerya::test::await;

namespace {

const QString kRemoteTenant = QStringLiteral("boutique");
const QString kRemotePassword = QStringLiteral("secret-awa");
// Serves as the conversation's document id, as the contact's phone number and as the end of the
// conversation widget's object name.
const QString kRemoteConversation = QStringLiteral("221770000001");

// Token source of the second device's client. The Firestore emulator takes "owner" as an
// administrator's token and skips the security rules, so the test can write documents that a
// signed-in client might not be allowed to.
QCoro::Task<QString> emulatorOwnerToken()
{
    co_return QStringLiteral("owner");
}

// A POST to the Auth emulator's REST API; the reply's JSON object.
QJsonObject postToAuthEmulator(const QString& path, const QJsonObject& body, bool asOwner = false)
{
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(QStringLiteral("http://%1/identitytoolkit.googleapis.com/v1/%2")
                                     .arg(test::authEmulatorHost(), path))};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // Setting an account's custom claims is an administrator's call and needs the owner token;
    // signing up is an ordinary client call with a key.
    if (asOwner)
        request.setRawHeader("Authorization", "Bearer owner");
    QNetworkReply* reply = network.post(request, QJsonDocument(body).toJson());
    EXPECT_TRUE(test::waitUntil([&] { return reply->isFinished(); }));
    const QByteArray answer = reply->readAll();
    // Another status is recorded as a failure with the server's answer as its message, and the
    // function still returns what it could parse.
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200) << answer.data();
    reply->deleteLater();
    return QJsonDocument::fromJson(answer).object();
}

// "127.0.0.1:<port>" where nothing listens: the services the test has no
// emulator for stay on the machine.
QString deadLocalHost()
{
    // Port 0 lets the system choose a free port. The probe stops listening when the function
    // returns, which leaves the address without a listener. An empty string means that listening
    // failed.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return {};
    return QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
}

// Compares the whole text of visible labels; a hidden label, or a longer one that contains the
// text, does not count.
bool showsLabel(QWidget* root, const QString& text)
{
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->isVisible() && label->text() == text)
            return true;
    }
    return false;
}

// The shared object a function's code comes from.
const void* sharedObjectOf(const void* function)
{
    // dladdr fills in the base address of the loaded object that holds the function, so two
    // functions of one library give equal pointers. Its result is 0 when no object is found, and
    // null is returned then.
    Dl_info info{};
    return dladdr(function, &info) != 0 ? info.dli_fbase : nullptr;
}

} // namespace

// A workspace as the project's administration makes it: an account with its
// custom claims in the Auth emulator, the workspace's and user's documents in
// Firestore written by the second device. The device's own folders start
// empty.
class RemoteInboxFlows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp here, so the emulator steps below are not run and the test
        // is reported as skipped.
        if (test::authEmulatorHost().isEmpty())
            GTEST_SKIP() << "émulateur d'authentification non démarré : lancer ces tests par ctest";
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(firestore.start()) << firestore.error().toStdString();
        // Qt's test mode keeps them under $HOME/.qttest, whatever the XDG variables say.
        for (const char* folder : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            environment.set(folder, dir.filePath(QString::fromLatin1(folder)).toUtf8());
        QStandardPaths::setTestModeEnabled(true);
        // The preferences' folder is read once per process, before any test.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           dir.filePath(QStringLiteral("XDG_CONFIG_HOME")));

        auto rpc = std::make_shared<remote::GrpcFirestoreRpc>(test::authEmulatorProject(), firestore.host(),
                                                              remote::GrpcFirestoreRpc::Transport::Insecure,
                                                              &emulatorOwnerToken);
        // The second device has its own client and its own cache file. What it reads has therefore
        // passed through the Firestore server and not through the application's cache.
        deviceB = remote::RemoteDocumentStore::create(
            rpc, remote::DeviceCache::open(dir.filePath(QStringLiteral("device-b.sqlite"))));
        seedWorkspace();
    }

    // Stops the live query before the members are destroyed, the second device's store among them.
    void TearDown() override { deviceBListener.cancel(); }

    void seedWorkspace()
    {
        // A new address for each test: the Auth emulator keeps its accounts while it runs, so a
        // fixed address could already be taken.
        email = QStringLiteral("awa-%1@boutique.sn").arg(QUuid::createUuid().toString(QUuid::Id128).left(10));
        const QJsonObject account = postToAuthEmulator(
            QStringLiteral("accounts:signUp?key=emulateur"),
            {{"email", email}, {"password", kRemotePassword}, {"displayName", "Awa"}, {"returnSecureToken", true}});
        // localId is the account's uid. It names both user documents below and is the account to
        // which the claims are attached.
        uid = account.value(QStringLiteral("localId")).toString();
        ASSERT_FALSE(uid.isEmpty());
        const QJsonObject claims{{"tenantId", kRemoteTenant}, {"role", "tenant_admin"}};
        // The claims travel as JSON text inside the JSON body, hence the inner document. They are
        // set before the application signs in, so its first token already carries them.
        postToAuthEmulator(QStringLiteral("projects/%1/accounts:update").arg(test::authEmulatorProject()),
                           {{"localId", uid},
                            {"customAttributes", QString::fromUtf8(QJsonDocument(claims).toJson(QJsonDocument::Compact))}},
                           true);

        const QVariantMap profile{
            {"displayName", "Awa"},       {"email", email},
            {"role", "tenant_admin"},     {"tenantId", kRemoteTenant},
            {"createdAt", FieldValue::serverTimestamp()},
        };
        // A batch is written as a whole, so the workspace and both copies of the profile appear
        // together: one copy under users, the other under the workspace.
        WriteBatch batch = deviceB->batch();
        batch.set(deviceB->doc(QStringLiteral("tenants/") + kRemoteTenant),
                  {{"displayName", "Boutique Awa"},
                   {"brandColor", "#25D366"},
                   {"modules", QVariantMap{{"whatsapp", true}, {"email", false}}},
                   {"createdAt", FieldValue::serverTimestamp()}});
        batch.set(deviceB->doc(QStringLiteral("users/") + uid), profile);
        batch.set(deviceB->doc(QStringLiteral("tenants/%1/users/%2").arg(kRemoteTenant, uid)), profile);
        await(batch.commit());
    }

    // The application's library in the window, on the remote project, signed
    // in through its login screen.
    void startAndSignIn()
    {
        // The environment has to be complete before the library starts below, because its start-up
        // must find the remote backend, the project and the emulators' hosts there.
        environment.set("ZERYA_DATA_DIR", dir.filePath(QStringLiteral("data")).toUtf8());
        environment.set("ZERYA_BACKEND", "firebase");
        environment.set("ZERYA_PROJECT_ID", test::authEmulatorProject().toUtf8());
        environment.set("FIRESTORE_EMULATOR_HOST", firestore.host().toUtf8());
        environment.set("FIREBASE_AUTH_EMULATOR_HOST", test::authEmulatorHost().toUtf8());
        const QString nowhere = deadLocalHost();
        environment.set("FIREBASE_STORAGE_EMULATOR_HOST", nowhere.toUtf8());
        environment.set("ZERYA_FUNCTIONS_HOST", QStringLiteral("http://%1").arg(nowhere).toUtf8());

        const ZeryaHostServices services{ZERYA_HOST_ABI_VERSION, &window, &messenger};
        ASSERT_EQ(host::startApplicationLibrary(QStringLiteral(ZERYA_APP_LIBRARY_FILE), services).failure,
                  QString());
        // One copy of each library in the process: the ones the test links
        // are the ones the loader started and the application loaded for its
        // remote backend, so there is one cloud app and one device cache.
        QLibrary library(QStringLiteral(ZERYA_APP_LIBRARY_FILE));
        ASSERT_TRUE(library.load());
        // One symbol is resolved from the library file and the other is the function the test is
        // linked with. Equal base addresses mean a single loaded copy, and so a single set of
        // static data.
        EXPECT_EQ(sharedObjectOf(reinterpret_cast<const void*>(library.resolve(ZERYA_APP_ENTRY_SYMBOL))),
                  sharedObjectOf(reinterpret_cast<const void*>(&cloud::openCloud)));
        QLibrary remoteLibrary(cloud::remoteCloudLibraryFile());
        ASSERT_TRUE(remoteLibrary.load());
        EXPECT_EQ(sharedObjectOf(reinterpret_cast<const void*>(remoteLibrary.resolve("zerya_open_remote_cloud"))),
                  sharedObjectOf(reinterpret_cast<const void*>(&remote::DeviceCache::open)));

        window.resize(1400, 900);
        window.show();
        QLineEdit* field = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            // Looked up again at each poll, since the login screen is built some time after the
            // library has started.
            field = window.findChild<QLineEdit*>(QStringLiteral("emailField"));
            return field && field->isVisible();
        })) << "a new device asks to sign in";
        field->setText(email);
        window.findChild<QLineEdit*>(QStringLiteral("passwordField"))->setText(kRemotePassword);
        // Returns right after the click; the caller waits for the screen that follows.
        window.findChild<QPushButton*>(QStringLiteral("signInButton"))->click();
    }

    // Waits for exactly this many rows. Null after the time limit lets the caller stop on an
    // assertion with its own message.
    QListView* inboxWithRows(int rows)
    {
        QListView* inbox = nullptr;
        const bool shown = test::waitUntil([&] {
            inbox = window.findChild<QListView*>(QStringLiteral("inboxList"));
            return inbox && inbox->isVisible() && inbox->model() && inbox->model()->rowCount() == rows;
        });
        return shown ? inbox : nullptr;
    }

    // The customer's messages as the messaging webhook writes them: a
    // greeting, then the question the conversation's preview shows.
    void receiveIncomingMessages(const QString& greeting, const QString& question)
    {
        const QDateTime at = QDateTime::currentDateTimeUtc();
        const QString conv = QStringLiteral("tenants/%1/conversations/%2").arg(kRemoteTenant, kRemoteConversation);
        WriteBatch batch = deviceB->batch();
        // The reply window ends 20 hours from now, so it is open and the composer shows its text
        // field.
        batch.set(deviceB->doc(conv), {{"contactName", "Moussa Ndiaye"},
                                       {"phone", kRemoteConversation},
                                       {"lastMessagePreview", question},
                                       {"unreadCount", qint64(2)},
                                       {"lastMessageTime", at},
                                       {"windowExpiresAt", at.addSecs(3600 * 20)}});
        // The greeting is dated one minute before the question, which fixes their order in the
        // thread. The question shares its time with lastMessageTime and its text with the preview.
        const struct {
            const char* id;
            QString text;
            QDateTime at;
        } messages[] = {{"m1", greeting, at.addSecs(-60)}, {"m2", question, at}};
        for (const auto& m : messages) {
            batch.set(deviceB->doc(conv + QStringLiteral("/messages/") + QLatin1String(m.id)),
                      {{"direction", "incoming"},
                       {"type", "text"},
                       {"text", m.text},
                       {"status", "delivered"},
                       {"timestamp", m.at}});
        }
        await(batch.commit());
    }

    test::ScopedEnvironment environment;
    QTemporaryDir dir;
    test::FirestoreEmulator& firestore = test::FirestoreEmulator::shared();
    std::shared_ptr<remote::RemoteDocumentStore> deviceB;
    Subscription deviceBListener;
    QString email;
    QString uid;
    // The library receives pointers to the window and to the messenger, so both belong to the
    // fixture and last for the whole test.
    host::MainWindow window;
    channel::LocalMessenger messenger;
};

TEST_F(RemoteInboxFlows, AMessageFromTheOtherDeviceShowsLiveAndTheReplyReachesIt)
{
    startAndSignIn();
    // The empty inbox is awaited before the customer writes, so the conversation has to arrive
    // through the running live query and not with the first load.
    ASSERT_TRUE(test::waitUntil([&] {
        auto* empty = window.findChild<QLabel*>(QStringLiteral("inboxEmpty"));
        return empty && empty->isVisible();
    })) << "signed in on an empty inbox";

    receiveIncomingMessages(QStringLiteral("Bonjour, c'est Moussa."), QStringLiteral("Le colis est arrivé ?"));
    QListView* inbox = inboxWithRows(1);
    ASSERT_NE(inbox, nullptr) << "the conversation shows in the running inbox";
    const QModelIndex first = inbox->model()->index(0, 0);
    // The model has the row before the view has given it a place; a click sent earlier would miss
    // it.
    ASSERT_TRUE(test::waitUntil([&] { return inbox->visualRect(first).height() > 10; }));
    QTest::mouseClick(inbox->viewport(), Qt::LeftButton, {}, inbox->visualRect(first).center());

    QWidget* screen = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        screen = window.findChild<QWidget*>(QStringLiteral("conversation_") + kRemoteConversation);
        return screen && screen->isVisible();
    }));
    QWidget* thread = screen->findChild<QWidget*>(QStringLiteral("messageList"));
    ASSERT_NE(thread, nullptr);
    // The placeholder shows the preview at once; the greeting comes only
    // with the thread's live query.
    ASSERT_TRUE(test::waitUntil([&] {
        return showsLabel(thread, QStringLiteral("Bonjour, c'est Moussa."))
               && showsLabel(thread, QStringLiteral("Le colis est arrivé ?"));
    })) << "the thread shows the other device's messages";

    // The other device follows the conversation's messages.
    QStringList outgoing;
    // The callback receives the complete current result each time, so the list is cleared and
    // rebuilt; adding to it would count messages twice.
    deviceBListener = deviceB->collection(QStringLiteral("tenants/%1/conversations/%2/messages")
                                              .arg(kRemoteTenant, kRemoteConversation))
                          .snapshots()
                          .listen([&outgoing](const QuerySnapshot& snap) {
                              outgoing.clear();
                              for (const DocumentSnapshot& doc : snap.docs) {
                                  if (doc.data.value(QStringLiteral("direction")).toString() == u"outgoing")
                                      outgoing << doc.data.value(QStringLiteral("text")).toString();
                              }
                          });

    auto* field = screen->findChild<QPlainTextEdit*>(QStringLiteral("champMessage"));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->isVisible());
    field->setFocus();
    field->setPlainText(QStringLiteral("Oui, il vous attend en boutique."));
    QTest::keyClick(field, Qt::Key_Return);
    // Two separate proofs: the thread may show the reply from the device's own cache, while the
    // second device can see it only once the server has it.
    EXPECT_TRUE(test::waitUntil([&] { return showsLabel(thread, QStringLiteral("Oui, il vous attend en boutique.")); }))
        << "the thread shows the reply as sent";
    EXPECT_TRUE(test::waitUntil([&] { return outgoing.contains(QStringLiteral("Oui, il vous attend en boutique.")); }))
        << "the reply reaches the other device; it saw: " << outgoing.join(u'|').toStdString();
}
