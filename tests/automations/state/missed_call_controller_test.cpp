/*
 * Drives the missed-call controller against a test document store and checks what it writes, what
 * it signals and which media files it has deleted. A test stores documents first, then make()
 * builds the controller, attaches the signal spies and waits until settings, agents and members
 * have arrived. Calls are awaited, after which the test reads the store directly through stored(),
 * or waits for the controller's own copy to follow. Deleted files are not really removed: the
 * callback given to the controller notes their address in a list that the tests compare.
 */
#include "automations/state/missed_call_controller.h"

#include "base/guarded_await.h"
#include "platform/cloud/document_store.h"
#include "platform/cloud/local/local_faults.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <functional>
#include <memory>

using namespace zerya;
using automations::MissedCallController;
using models::AgentBranch;
using models::AutoMessageContent;
using test::waitUntil;

namespace {

// Each agent's own message lies below this document, at "/agents/" plus the uid.
const QString kSettingsDoc = QStringLiteral("tenants/t1/automations/missedCall");

// Builds a reply from the empty content. The media type is set together with the address, so the
// two never disagree.
AutoMessageContent missedReply(const QString& text, std::optional<QString> mediaUrl = std::nullopt)
{
    AutoMessageContent content = AutoMessageContent::empty();
    content.text = text;
    if (mediaUrl) {
        content.mediaType = models::AutoMediaType::Image;
        content.mediaUrl = mediaUrl;
    }
    return content;
}

class MissedCallControllerTest : public ::testing::Test {
protected:
    MissedCallControllerTest()
    {
        // The administrator's document is merged so that fields already in it stay. The other
        // member is written whole.
        const test::TestUser admin = fixture.signInAs(QStringLiteral("tenant_admin"));
        put("tenants/t1/users/" + admin.uid, {{"displayName", "Zoé"}}, true);
        put("tenants/t1/users/u-awa", {{"displayName", "awa"}});
    }
    ~MissedCallControllerTest() override
    {
        // Members are destroyed in reverse order, which would take `deleted` away before the
        // controller whose callback appends to it. Dropping the controller first keeps the list
        // and the store in place while it ends.
        controller.reset();
        fixture.faults()->clear();
    }

    void put(const QString& path, const QVariantMap& data, bool merge = false)
    {
        test::await(fixture.documents()->doc(path).set(data, merge));
    }
    QVariantMap stored(const QString& path) { return test::await(fixture.documents()->doc(path).get()).data; }

    // Started, with the settings, the agents and the members in.
    void make(bool canEdit = true)
    {
        controller = std::make_unique<MissedCallController>(
            QStringLiteral("t1"), fixture.documents(), canEdit, [this](std::optional<QString> url) -> QCoro::Task<void> {
                // A missing address is noted as an empty string, so a call without a file would
                // still make the list non-empty and fail the isEmpty() checks.
                deleted << url.value_or(QString());
                co_return;
            });
        // The spies are attached before start(), so signals sent during loading are recorded too.
        failures = std::make_unique<QSignalSpy>(controller.get(), &MissedCallController::failed);
        finished = std::make_unique<QSignalSpy>(controller.get(), &MissedCallController::writeFinished);
        changed = std::make_unique<QSignalSpy>(controller.get(), &MissedCallController::changed);
        controller->start();
        ASSERT_TRUE(waitUntil([&] {
            return controller->settings() && controller->agentsLoaded() && controller->membersLoaded();
        }));
        // Loading sends `changed` as well. Clearing it here lets a test count just the redraws its
        // own calls cause, while the other two spies keep what they have recorded.
        changed->clear();
    }
    QString lastFailure() const { return failures->isEmpty() ? QString() : failures->constLast().at(0).toString(); }
    // The settings as the controller last heard them.
    bool heardEnabled(bool on)
    {
        // A finished write does not mean the controller has heard of it, so this waits on its copy
        // instead of the store.
        return waitUntil([&] { return controller->settings() && controller->settings()->enabled == on; });
    }

    test::CloudFixture fixture;
    std::unique_ptr<MissedCallController> controller;
    std::unique_ptr<QSignalSpy> failures;
    std::unique_ptr<QSignalSpy> finished;
    std::unique_ptr<QSignalSpy> changed;
    QStringList deleted;
};

TEST_F(MissedCallControllerTest, TheSheetOpensOnWhatIsStoredForTheDefaultOrAMember)
{
    put(kSettingsDoc, {{"text", "Rappelez-nous"}, {"enabled", true}});
    put(kSettingsDoc + "/agents/u-awa", {{"text", "Appelez Goma"}, {"ville", "Goma"}, {"pays", "Rwanda"}});
    make();
    QStringList names;
    for (const automations::MissedCallMember& m : controller->members())
        names << m.name;
    // Sorted without regard to case: by character code the capital Z would come before the small
    // a.
    EXPECT_EQ(names, (QStringList{"awa", "Zoé"}));

    const MissedCallController::MessageStart fallback = controller->messageStart(std::nullopt);
    EXPECT_EQ(fallback.content.text, QStringLiteral("Rappelez-nous"));
    EXPECT_TRUE(fallback.agentName.isEmpty());

    const MissedCallController::MessageStart awa = controller->messageStart(QStringLiteral("u-awa"));
    EXPECT_EQ(awa.agentName, QStringLiteral("awa"));
    EXPECT_EQ(awa.content.text, QStringLiteral("Appelez Goma"));
    EXPECT_EQ(awa.branch.ville, QStringLiteral("Goma"));
    EXPECT_EQ(awa.branch.pays, QStringLiteral("Rwanda"));

    // A member without a message of their own starts from nothing, not from the default.
    const MissedCallController::MessageStart zoe = controller->messageStart(controller->members().at(1).uid);
    EXPECT_EQ(zoe.agentName, QStringLiteral("Zoé"));
    EXPECT_FALSE(zoe.content.isValid());
    EXPECT_TRUE(zoe.branch.isEmpty());
}

TEST_F(MissedCallControllerTest, TheSwitchWaitsForAValidMessageWhichSwitchesItOnTheFirstTimeOnly)
{
    make();
    test::await(controller->setEnabled(true));
    EXPECT_EQ(lastFailure(), QStringLiteral("Configurez d'abord le message à envoyer."));
    // The control has already moved under the user's finger, so a refusal must send `changed` to
    // have it drawn again from the stored state.
    EXPECT_EQ(changed->count(), 1); // the switch goes back off
    EXPECT_EQ(finished->count(), 1);
    // The refusal comes before any write, so not even an empty settings document is created.
    EXPECT_TRUE(stored(kSettingsDoc).isEmpty());

    QSignalSpy saved(controller.get(), &MissedCallController::messageSaved);
    // The second argument is the message as it was before, the third the new one. Without a uid
    // the call is about the default message.
    test::await(controller->saveMessage(std::nullopt, AutoMessageContent::empty(), missedReply("Rappel"), {}));
    EXPECT_EQ(saved.count(), 1);
    EXPECT_TRUE(stored(kSettingsDoc).value("enabled").toBool());
    // The controller must know that the settings now exist and are on before the next calls, which
    // depend on that state.
    ASSERT_TRUE(heardEnabled(true));

    test::await(controller->setEnabled(false));
    ASSERT_TRUE(heardEnabled(false));
    // The switch was turned off by hand in between. A later save changes the text and must leave
    // it off.
    test::await(controller->saveMessage(std::nullopt, missedReply("Rappel"), missedReply("Rappel au 0800"), {}));
    EXPECT_EQ(stored(kSettingsDoc).value("text").toString(), QStringLiteral("Rappel au 0800"));
    EXPECT_FALSE(stored(kSettingsDoc).value("enabled").toBool());
    EXPECT_EQ(saved.count(), 2);
    EXPECT_EQ(failures->count(), 1);
    // One per call, refused or not: two uses of the switch and two saves. Only the first of these
    // four failed.
    EXPECT_EQ(finished->count(), 4);
}

TEST_F(MissedCallControllerTest, AnInvalidMessageIsRefusedBeforeAnythingIsWritten)
{
    put(kSettingsDoc, {{"text", "Voici"}, {"enabled", true}});
    make();
    AutoMessageContent buttons = missedReply("Choisissez");
    buttons.kind = models::AutoMessageKind::Buttons;
    // One option made of spaces counts as no option at all.
    buttons.buttons = {QStringLiteral("  ")};
    struct Case {
        const char* label;
        AutoMessageContent content;
        QString message;
    };
    const Case cases[] = {
        {"nothing", missedReply("   "), QStringLiteral("Ajoutez un texte ou un média.")},
        {"buttons without an option", buttons,
         QStringLiteral("Un message à boutons ou à liste exige un texte et au moins une option.")},
    };
    int writes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::await(controller->saveMessage(std::nullopt, missedReply("Voici"), c.content, {}));
        EXPECT_EQ(lastFailure(), c.message);
        // A refused save still reports that it has ended, so a caller waiting on `writeFinished`
        // is not left hanging.
        EXPECT_EQ(finished->count(), ++writes);
    }
    EXPECT_EQ(stored(kSettingsDoc).value("text").toString(), QStringLiteral("Voici"));
}

TEST_F(MissedCallControllerTest, TheReplacedFileGoesOnlyOnceTheSaveWentThrough)
{
    put(kSettingsDoc, {{"text", "Voici"}, {"mediaType", "image"}, {"mediaUrl", "https://store/old"}, {"enabled", true}});
    make();
    // The earlier content is taken from the controller as the sheet would get it. Its address is
    // what tells the save which file is being replaced.
    const AutoMessageContent before = controller->messageStart(std::nullopt).content;
    ASSERT_EQ(before.mediaUrl, QStringLiteral("https://store/old"));

    test::await(controller->saveMessage(std::nullopt, before, missedReply("Voilà", QStringLiteral("https://store/old")), {}));
    EXPECT_TRUE(deleted.isEmpty()); // the same file

    // The new address differs this time, but the write is refused. The old file is still the one
    // the stored message points to, so deleting it now would leave a message without its image.
    fixture.faults()->refuse(QStringLiteral("permission-denied"), kSettingsDoc);
    test::await(controller->saveMessage(std::nullopt, before, missedReply("Voilà", QStringLiteral("https://store/new")), {}));
    EXPECT_EQ(lastFailure(), QStringLiteral("Le message n'a pas pu être enregistré. Réessayez."));
    EXPECT_TRUE(deleted.isEmpty());
    fixture.faults()->clear();

    // Same call with the fault lifted: the document now names the new file, and after that the old
    // one goes.
    test::await(controller->saveMessage(std::nullopt, before, missedReply("Voilà", QStringLiteral("https://store/new")), {}));
    EXPECT_EQ(stored(kSettingsDoc).value("mediaUrl").toString(), QStringLiteral("https://store/new"));
    EXPECT_EQ(deleted, QStringList{"https://store/old"});
    // The refused save counts too: same file, refusal, success.
    EXPECT_EQ(finished->count(), 3);
}

TEST_F(MissedCallControllerTest, AnAgentsMessageCarriesTheBranchAndTakesItsFileAway)
{
    make();
    test::await(controller->chooseMode(QStringLiteral("agent")));
    EXPECT_EQ(stored(kSettingsDoc).value("mode").toString(), QStringLiteral("agent"));

    AgentBranch branch;
    branch.pays = QStringLiteral("République démocratique du Congo");
    branch.ville = QStringLiteral("Lubumbashi");
    branch.idSuc = QStringLiteral("12");
    // With a uid the message goes into the agent's own document, and the branch fields are stored
    // beside the text at the same level.
    test::await(controller->saveMessage(QStringLiteral("u-awa"), AutoMessageContent::empty(),
                                        missedReply("Appelez-nous", QStringLiteral("https://store/awa")), branch));
    QVariantMap agent = stored(kSettingsDoc + "/agents/u-awa");
    EXPECT_EQ(agent.value("text").toString(), QStringLiteral("Appelez-nous"));
    EXPECT_EQ(agent.value("ville").toString(), QStringLiteral("Lubumbashi"));
    EXPECT_EQ(agent.value("idSuc").toString(), QStringLiteral("12"));
    EXPECT_TRUE(agent.value("enabled").toBool());
    // The settings document does exist by now, since the mode was written to it, so the absence of
    // the text key is what is checked.
    EXPECT_FALSE(stored(kSettingsDoc).contains("text")); // the default message is untouched

    test::await(controller->setAgentEnabled(QStringLiteral("u-awa"), false));
    EXPECT_FALSE(stored(kSettingsDoc + "/agents/u-awa").value("enabled").toBool());
    // removeAgent() gets a uid and no content, so the caller does not tell it which file to
    // delete. The agent has to be in the controller's list first.
    ASSERT_TRUE(waitUntil([&] { return controller->agents().contains(QStringLiteral("u-awa")); }));

    test::await(controller->removeAgent(QStringLiteral("u-awa")));
    EXPECT_TRUE(stored(kSettingsDoc + "/agents/u-awa").isEmpty());
    EXPECT_EQ(deleted, QStringList{"https://store/awa"});
    EXPECT_EQ(failures->count(), 0);
    EXPECT_EQ(finished->count(), 4);
}

TEST_F(MissedCallControllerTest, EachRefusedWriteIsToldAndTheStoredStateComesBack)
{
    put(kSettingsDoc, {{"text", "Voici"}, {"mediaType", "image"}, {"mediaUrl", "https://store/old"}, {"enabled", true}});
    put(kSettingsDoc + "/agents/u-awa", {{"text", "Le mien"}, {"mediaType", "image"}, {"mediaUrl", "https://store/awa"}});
    make();
    ASSERT_TRUE(waitUntil([&] { return controller->agents().contains(QStringLiteral("u-awa")); }));
    struct Case {
        const char* label;
        // Each write is held as a function, so it starts inside the loop, once the fault is set
        // and `changed` has been cleared.
        std::function<QCoro::Task<void>()> write;
        QString message;
        bool redraws; // the control shows what is stored again
    };
    const Case cases[] = {
        {"switch", [&] { return controller->setEnabled(false); },
         QStringLiteral("La réponse automatique n'a pas pu être modifiée. Réessayez."), true},
        {"mode", [&] { return controller->chooseMode(QStringLiteral("agent")); },
         QStringLiteral("Le mode n'a pas pu être enregistré. Réessayez."), true},
        {"agent's switch", [&] { return controller->setAgentEnabled(QStringLiteral("u-awa"), false); },
         QStringLiteral("Le message de l'agent n'a pas pu être modifié. Réessayez."), true},
        {"agent's removal", [&] { return controller->removeAgent(QStringLiteral("u-awa")); },
         QStringLiteral("Le message de l'agent n'a pas pu être retiré. Réessayez."), false},
        {"everything", [&] { return controller->deleteAll(); },
         QStringLiteral("La configuration n'a pas pu être supprimée. Réessayez."), false},
    };
    // The fault is set on the settings document, and the cases on an agent's document below it are
    // expected to be refused as well.
    fixture.faults()->refuse(QStringLiteral("permission-denied"), kSettingsDoc);
    int writes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        changed->clear();
        test::await(c.write());
        EXPECT_EQ(lastFailure(), c.message);
        EXPECT_EQ(failures->count(), ++writes);
        EXPECT_EQ(finished->count(), writes);
        // `changed` is cleared for each case while the other spies add up. The three controls that
        // hold a state must be redrawn; a refused removal or deletion has no moved control to put
        // back.
        EXPECT_EQ(changed->count() > 0, c.redraws);
    }
    fixture.faults()->clear();
    // The refused removal and the refused full deletion both concern messages with a file, and
    // neither file may go while its document remains.
    EXPECT_TRUE(deleted.isEmpty());
    EXPECT_TRUE(stored(kSettingsDoc).value("enabled").toBool());
    EXPECT_EQ(stored(kSettingsDoc + "/agents/u-awa").value("text").toString(), QStringLiteral("Le mien"));
}

TEST_F(MissedCallControllerTest, ADeletionUnderWayTakesTheFileEvenOnceTheControllerIsGone)
{
    put(kSettingsDoc, {{"text", "Voici"}, {"mediaType", "image"}, {"mediaUrl", "https://store/old"}, {"enabled", true}});
    put(kSettingsDoc + "/agents/u-awa", {{"text", "Le mien"}});
    make();
    bool gone = false;
    // The captures live in the lambda object, not in the coroutine's frame, so it needs a name
    // that outlives the suspended call. A temporary would leave the references dangling on
    // resumption.
    auto run = [&]() -> QCoro::Task<void> {
        try {
            co_await controller->deleteAll();
        } catch (const OwnerGone&) {
            gone = true;
        }
    };
    // A QCoro task starts running at once and returns at its first suspension, so the deletion is
    // already under way when the controller is destroyed next.
    QCoro::Task<void> deleting = run();
    controller.reset();
    ASSERT_TRUE(waitUntil([&] { return gone; }));
    // Nothing waits for the file separately: it must be gone by the time the caller receives
    // OwnerGone. The callback can still append, because the list belongs to the fixture and not to
    // the controller.
    EXPECT_EQ(deleted, QStringList{"https://store/old"});
    EXPECT_TRUE(stored(kSettingsDoc).isEmpty());
    EXPECT_TRUE(stored(kSettingsDoc + "/agents/u-awa").isEmpty());
}

TEST_F(MissedCallControllerTest, ANonAdministratorWritesNothing)
{
    put(kSettingsDoc, {{"text", "Voici"}, {"mediaUrl", "https://store/old"}, {"mediaType", "image"}, {"enabled", true}});
    // Editing is refused through the flag given to the controller. The signed-in user remains an
    // administrator, so the store is not what stops these writes.
    make(false);
    test::await(controller->setEnabled(false));
    test::await(controller->chooseMode(QStringLiteral("agent")));
    test::await(controller->saveMessage(std::nullopt, missedReply("Voici"), missedReply("Autre"), {}));
    test::await(controller->removeAgent(QStringLiteral("u-awa")));
    test::await(controller->deleteAll());
    // Unlike a refused save, a call without the right to edit does not even signal its end.
    EXPECT_EQ(finished->count(), 0);
    EXPECT_EQ(stored(kSettingsDoc).value("text").toString(), QStringLiteral("Voici"));
    EXPECT_EQ(stored(kSettingsDoc).value("mode").toString(), QString());
    EXPECT_TRUE(deleted.isEmpty());

    // Without a workspace nothing is read either.
    MissedCallController none(QString(), fixture.documents(), true, {});
    // An empty tenant id means no workspace. start() and deleteAll() must both return without
    // settings ever appearing.
    none.start();
    EXPECT_FALSE(none.hasWorkspace());
    test::await(none.deleteAll());
    EXPECT_FALSE(none.settings().has_value());
}

} // namespace
