// The contact recording flows without their sheet: files read off the UI
// thread, and the saves through the functions server of the test.

#include "inbox/state/add_contacts_controller.h"

#include "base/completion.h"
#include "base/guarded_await.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/held_file.h"
#include "tests/support/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace zerya;
using state::inbox::AddContactsCalls;
using state::inbox::AddContactsController;
using state::inbox::ContactsCallOutcome;
using state::inbox::PickedContactsFile;
using test::FakeFunctionsServer;
using Reply = FakeFunctionsServer::Reply;

namespace {

const QByteArray kThreeRows = "Numéro WhatsApp;Nom\n243810000001;Ada\n;Sans numéro\n12;Court\n";

class AddContactsFlows : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("agent"));
        AddContactsCalls calls;
        calls.functions = data::CallableClient(server.url(), cloud.auth());
        calls.stored = [this](QStringList ids) -> QCoro::Task<void> {
            stored << ids;
            if (holdStored) {
                held = std::make_shared<Completion>();
                co_await Completion::wait(held);
            }
        };
        flows = new AddContactsController(calls);
    }
    void TearDown() override { delete flows.data(); }

    test::CloudFixture cloud;
    FakeFunctionsServer server;
    QPointer<AddContactsController> flows;
    QList<QStringList> stored;
    bool holdStored = false;
    std::shared_ptr<Completion> held;
};

} // namespace

// A file's contacts, those without a valid number while they are kept; the
// save sends them, waits for the new ones on the device and says how it went.
TEST_F(AddContactsFlows, FileSaveSendsTheContactsAndWaitsForThemOnTheDevice)
{
    EXPECT_EQ(test::await(flows->readFile(PickedContactsFile{"clients.csv", kThreeRows, {}})), QString());
    EXPECT_EQ(flows->fileName(), "clients.csv");
    EXPECT_EQ(flows->contacts().size(), 3);
    flows->setKeepInvalid(false);
    EXPECT_EQ(flows->contacts().size(), 1);

    server.on("importContacts", [](const FakeFunctionsServer::Request&) {
        return Reply::ok(QVariantMap{{"created", 1}, {"updated", 0}});
    });
    const ContactsCallOutcome saved = test::await(flows->saveFile(false, QStringLiteral("Client")));
    EXPECT_TRUE(saved.ok);
    EXPECT_EQ(saved.text, "1 ajouté(s), 0 mis à jour ✅");
    const QVariantMap sent = server.requests().last().data.toMap();
    EXPECT_EQ(sent.value("contacts").toList().size(), 1);
    EXPECT_EQ(sent.value("keepInvalid"), false);
    EXPECT_EQ(sent.value("assignStage"), "Client");
    EXPECT_EQ(stored, QList<QStringList>{{"243810000001"}});

    server.on("importContacts", [](const FakeFunctionsServer::Request&) {
        return Reply::error("FAILED_PRECONDITION", "Quota atteint.", 400);
    });
    const ContactsCallOutcome refused = test::await(flows->saveFile(false, QString()));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.text, "Échec : Quota atteint.");
    EXPECT_FALSE(flows->saving());
}

// The sheet closes while the save waits for the device: the flow ends there.
TEST_F(AddContactsFlows, ASaveEndsWithItsController)
{
    server.on("importContacts", [](const FakeFunctionsServer::Request&) {
        return Reply::ok(QVariantMap{{"created", 1}, {"updated", 0}});
    });
    holdStored = true;
    state::inbox::TypedContact typed;
    typed.digits = QStringLiteral("243810000001");
    typed.name = QStringLiteral("Ada");
    auto saving = flows->saveTyped(typed);
    ASSERT_TRUE(test::waitUntil([&] { return held != nullptr; }));
    EXPECT_TRUE(flows->saving());
    delete flows.data();
    held->finish();
    EXPECT_THROW(test::await(std::move(saving)), OwnerGone);
}

// A picked file is read on a worker thread: a held one lets the test's event
// loop run and hand it over. One that is gone says so.
TEST_F(AddContactsFlows, PickedFilesAreReadOffTheUiThread)
{
    QTemporaryDir dir;
    test::HeldFile file(dir.filePath(QStringLiteral("clients.csv")));
    ASSERT_TRUE(file.made());
    auto reading = flows->readFile(PickedContactsFile{"clients.csv", {}, file.path()});
    EXPECT_TRUE(flows->reading());
    ASSERT_TRUE(file.release(kThreeRows));
    EXPECT_EQ(test::await(std::move(reading)), QString());
    EXPECT_EQ(flows->contacts().size(), 3);

    const QString gone = dir.filePath(QStringLiteral("absent.csv"));
    EXPECT_EQ(test::await(flows->readFile(PickedContactsFile{"absent.csv", {}, gone})),
              "Impossible d'ouvrir « absent.csv » : vérifiez que le fichier existe toujours et que vous avez le droit "
              "de le lire.");
    EXPECT_TRUE(flows->contacts().isEmpty()) << "the previous file is let go";
    EXPECT_TRUE(flows->fileName().isEmpty());
}
