/*
 * Drives the missed-call reply screen through its own widgets and compares what it shows with what
 * reaches the document store of a local cloud fixture. A test seeds documents, opens the screen,
 * clicks or fills the form, then waits for the end-of-write signal before it reads the store back.
 * Picking, uploading and deleting files go through lambdas that return fixed values or record
 * their arguments, so the tests can check when an old file is deleted. A fault set on a path makes
 * a write fail on demand.
 */
#include "automations/ui/missed_call_screen.h"

#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "platform/cloud/local/local_faults.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

using namespace zerya;
using test::waitUntil;
using ui::MissedCallScreen;

namespace {

// The default message, the mode and the on/off flag share this document. An agent's own message
// lives below it, at "/agents/" plus the user id.
const QString kMissedDoc = QStringLiteral("tenants/t1/automations/missedCall");

// SheetHost is a base and not a member, so the host window exists before the constructor body runs
// and is destroyed after the members declared below.
class MissedCallScreenTest : public ::testing::Test, protected test::SheetHost {
protected:
    MissedCallScreenTest()
    {
        admin = fixture.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(fixture.services(), {});
        // The admin's own user document is merged so that fields it may already hold stay.
        // Together the two users give the agent list one capitalised and one lower-case name,
        // which the ordering check needs.
        put("tenants/t1/users/" + admin.uid, {{"displayName", "Zoé"}}, true);
        put("tenants/t1/users/u-awa", {{"displayName", "awa"}});
    }
    ~MissedCallScreenTest() override
    {
        // Faults go first so that none is left in force during teardown. Open forms are closed
        // while their screen still exists, and the screen is deleted before the cloud app is
        // reset.
        fixture.faults()->clear();
        closeSheets();
        delete screen.data();
        cloud::resetCloudApp();
    }

    // Replaces the whole document unless merge is set, and returns once the write is done, so a
    // test can open the screen right after it.
    void put(const QString& path, const QVariantMap& data, bool merge = false)
    {
        test::await(fixture.documents()->doc(path).set(data, merge));
    }
    // Reads the store and not the screen's own copy. The tests take an empty map to mean that
    // there is no document.
    QVariantMap stored(const QString& path) { return test::await(fixture.documents()->doc(path).get()).data; }

    // Builds the screen on tenant t1 and returns once its first data has arrived. Seed documents
    // before calling it when a test needs them in that first load.
    void open(bool canEdit = true)
    {
        MissedCallScreen::Deps deps;
        deps.tenantId = QStringLiteral("t1");
        deps.canEdit = canEdit;
        deps.documents = fixture.documents();
        // A null URL is recorded as an empty string, so even a deletion without a file would leave
        // an entry and fail the isEmpty() checks on the list.
        deps.deleteMedia = [this](std::optional<QString> url) -> QCoro::Task<void> {
            deleted << url.value_or(QString());
            co_return;
        };
        // The pick succeeds at once with ten bytes in memory, so no system file dialog opens
        // during a test.
        deps.editorHooks.pickFile = [](QWidget*, const QStringList&) {
            return std::optional<ui::AutoMessageForm::PickedFile>(
                ui::AutoMessageForm::PickedFile{QStringLiteral("photo.jpg"), QByteArray(10, 'x'), {}});
        };
        deps.editorHooks.upload = [this](QByteArray, QString, QString folder, QString, QString) -> QCoro::Task<QString> {
            uploadFolders << folder;
            co_return QStringLiteral("https://store/new");
        };
        screen = new MissedCallScreen(std::move(deps), &host);
        screen->resize(host.size());
        screen->show();
        // settings() must become set even on an empty store, because the first test opens without
        // any document. A timeout here marks the test as failed but leaves only this helper, not
        // the test body.
        ASSERT_TRUE(waitUntil([&] { return screen->settings() && screen->membersLoaded() && screen->agentsLoaded(); }));
    }

    // Finds the first child of that name that is not hidden inside the screen. The name alone is
    // not enough, since rows that are hidden or about to be replaced can carry the same one. Gives
    // null when there is none.
    template<class T>
    T* visible(const QString& name) const
    {
        test::drainEvents(); // rebuilt rows show on the next turn of the event loop
        for (T* w : screen->findChildren<T*>(name))
            if (w->isVisibleTo(screen))
                return w;
        return nullptr;
    }
    // An absent label and an empty one both give an empty string, so the text can be polled while
    // rows are being rebuilt.
    QString text(const QString& name) const
    {
        QLabel* label = visible<QLabel>(name);
        return label ? label->text() : QString();
    }
    // The form opens in a top-level window of its own, not under the screen, so the search goes
    // through the application's windows and skips the host. Gives null if no form appears before
    // the wait ends.
    QWidget* form()
    {
        QWidget* found = nullptr;
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!found && top != &host && top->isVisible())
                    found = top->findChild<QWidget*>("missedCallForm");
            return found != nullptr;
        });
        return found;
    }
    // Runs a screen action and waits for its write to end.
    template<class Action>
    void andWait(Action action)
    {
        // The spy is created before the action runs, because a write that ends during the action
        // would otherwise go unseen and the wait would time out.
        QSignalSpy finished(screen.data(), &MissedCallScreen::writeFinished);
        action();
        ASSERT_TRUE(waitUntil([&] { return finished.count() > 0; }));
    }
    // Opens the form (none: the default message), sets its text, saves.
    void saveMessage(std::optional<QString> uid, const QString& body, bool pickImage = false,
                     std::function<void(QWidget*)> more = {})
    {
        screen->openForm(uid);
        QWidget* sheet = form();
        ASSERT_NE(sheet, nullptr);
        // Null and empty differ here: QString() leaves the form's current text alone, while an
        // empty literal clears it, which is how the refusal of an empty message is reached.
        if (!body.isNull())
            sheet->findChild<QPlainTextEdit*>("autoMessageText")->setPlainText(body);
        // The pick is awaited so that the new image is in the form before Save is clicked.
        if (pickImage)
            test::await(sheet->findChild<ui::AutoMessageForm*>()->pickMedia(models::AutoMediaType::Image));
        // Extra edits and checks run last, when the text and image are set but nothing has been
        // saved yet.
        if (more)
            more(sheet);
        andWait([&] { sheet->findChild<QPushButton*>("missedCallFormSave")->click(); });
    }
    QString snack() const
    {
        const ui::SnackBar* bar = ui::SnackBar::current(screen.data());
        return bar ? bar->message() : QString();
    }

    test::CloudFixture fixture;
    test::TestUser admin;
    // A QPointer turns null when the screen is destroyed, which keeps the delete in the destructor
    // harmless if a test has already removed it.
    QPointer<MissedCallScreen> screen;
    QStringList deleted;
    QStringList uploadFolders;
};

TEST_F(MissedCallScreenTest, WithoutADocumentTheReplyIsOffGlobalAndUnconfigured)
{
    open();
    EXPECT_FALSE(visible<QCheckBox>("missedCallEnabled")->isChecked());
    EXPECT_TRUE(visible<QPushButton>("missedCallMode_global")->isChecked());
    EXPECT_EQ(text("missedCallDefaultTitle"), QStringLiteral("Message envoyé"));
    EXPECT_EQ(text("missedCallDefaultPreview"), QStringLiteral("(vide) — appuyez pour configurer"));
    EXPECT_EQ(visible<QPushButton>("missedCallDeleteAll"), nullptr);

    // Switching on without a message is refused, yet writeFinished is still emitted. The helper
    // depends on that: a refusal without the signal would time out.
    andWait([&] { visible<QCheckBox>("missedCallEnabled")->click(); });
    EXPECT_EQ(snack(), QStringLiteral("Configurez d'abord le message à envoyer."));
    // The click has already ticked the box, so finding it unticked shows that the screen put the
    // old state back.
    EXPECT_FALSE(visible<QCheckBox>("missedCallEnabled")->isChecked());
    EXPECT_TRUE(stored(kMissedDoc).isEmpty());
}

// The first default message turns the reply on by itself. Later saves must keep the user's choice,
// so the flag is switched off between two saves and read again after the second.
TEST_F(MissedCallScreenTest, AFirstDefaultMessageSwitchesOnAndOneSwitchedOffStaysOff)
{
    open();
    saveMessage(std::nullopt, QStringLiteral("Rappelez-nous au 0800"));
    EXPECT_EQ(snack(), QStringLiteral("Message enregistré ✅"));
    EXPECT_EQ(stored(kMissedDoc).value("text").toString(), QStringLiteral("Rappelez-nous au 0800"));
    EXPECT_TRUE(stored(kMissedDoc).value("enabled").toBool());
    ASSERT_TRUE(waitUntil([&] { return text("missedCallDefaultPreview") == "« Rappelez-nous au 0800 »"; }));

    andWait([&] { visible<QCheckBox>("missedCallEnabled")->click(); });
    // The write has ended, but the screen's own copy may lag behind it. Waiting for that copy
    // makes the next save start from the switched-off state.
    ASSERT_TRUE(waitUntil([&] { return screen->settings() && !screen->settings()->enabled; }));
    saveMessage(std::nullopt, QStringLiteral("Rappel"));
    EXPECT_EQ(stored(kMissedDoc).value("text").toString(), QStringLiteral("Rappel"));
    EXPECT_FALSE(stored(kMissedDoc).value("enabled").toBool());

    // An invalid message is refused before anything is written.
    saveMessage(std::nullopt, QStringLiteral(""));
    EXPECT_EQ(snack(), QStringLiteral("Ajoutez un texte ou un média."));
    EXPECT_EQ(stored(kMissedDoc).value("text").toString(), QStringLiteral("Rappel"));
    test::shootWidget(screen, QStringLiteral("missed_call_screen"));
}

// Follows one agent's message from the mode switch to its removal, and checks that the default
// message is not written along the way.
TEST_F(MissedCallScreenTest, PerAgentMessagesCarryTheBranchAndSwitchBackOn)
{
    open();
    andWait([&] { visible<QPushButton>("missedCallMode_agent")->click(); });
    EXPECT_EQ(stored(kMissedDoc).value("mode").toString(), QStringLiteral("agent"));
    // The default message's title depends on the mode: "Message envoyé" in global mode, "Message
    // par défaut" once agents can have their own.
    ASSERT_TRUE(waitUntil([&] { return text("missedCallDefaultTitle") == QStringLiteral("Message par défaut"); }));
    ASSERT_EQ(screen->findChildren<QWidget*>("missedCallAgent").size(), 2);
    QStringList initials;
    for (QLabel* l : screen->findChildren<QLabel*>("missedCallAgentInitial"))
        initials << l->text();
    // "awa" comes before "Zoé", so the order ignores case: by character code 'Z' (90) would
    // precede 'a' (97). The initial is also shown in upper case.
    EXPECT_EQ(initials, (QStringList{"A", "Z"}));

    // This message is stored switched off. Saving it through the form must turn it on again,
    // unlike the default message, which keeps its flag.
    put(kMissedDoc + "/agents/u-awa", {{"text", "Ancien"}, {"enabled", false}});
    saveMessage(QStringLiteral("u-awa"), QStringLiteral("Appelez Lubumbashi au 0990"), false, [](QWidget* sheet) {
        EXPECT_EQ(sheet->findChild<QLabel*>("missedCallFormTitle")->text(), QStringLiteral("Message pour awa"));
        auto* country = sheet->findChild<QComboBox*>("missedCallCountry");
        EXPECT_EQ(country->currentText(), QStringLiteral("République démocratique du Congo"));
        EXPECT_EQ(country->count(), 193);
        // The spaces around the city are deliberate: the stored value is expected to be
        // "Lubumbashi", trimmed.
        sheet->findChild<QLineEdit*>("missedCallVille")->setText(QStringLiteral("  Lubumbashi "));
        sheet->findChild<QLineEdit*>("missedCallProvince")->setText(QStringLiteral("Haut-Katanga"));
        sheet->findChild<QLineEdit*>("missedCallIdSuc")->setText(QStringLiteral("12"));
    });
    const QVariantMap agent = stored(kMissedDoc + "/agents/u-awa");
    EXPECT_EQ(agent.value("text").toString(), QStringLiteral("Appelez Lubumbashi au 0990"));
    EXPECT_EQ(agent.value("pays").toString(), QStringLiteral("République démocratique du Congo"));
    EXPECT_EQ(agent.value("ville").toString(), QStringLiteral("Lubumbashi"));
    EXPECT_EQ(agent.value("idSuc").toString(), QStringLiteral("12"));
    EXPECT_TRUE(agent.value("enabled").toBool());
    EXPECT_FALSE(stored(kMissedDoc).contains("text")); // the default message is untouched
    ASSERT_TRUE(waitUntil([&] { return text("missedCallAgentMessage") == "« Appelez Lubumbashi au 0990 »"; }));
    EXPECT_TRUE(text("missedCallAgentBranch").startsWith(QStringLiteral("📍 Lubumbashi")));

    // Removing one agent's message goes straight to the write, without a dialog. Deleting the
    // whole configuration asks first.
    andWait([&] { visible<QToolButton>("missedCallAgentRemove")->click(); });
    EXPECT_TRUE(stored(kMissedDoc + "/agents/u-awa").isEmpty());
}

// Saves three times: with the media untouched, with a new image and a refused write, then with a
// new image and a write that succeeds. The old URL may be recorded as deleted only after the
// third.
TEST_F(MissedCallScreenTest, ThePreviousFileGoesOnlyAfterASuccessfulSaveThatReplacedIt)
{
    put(kMissedDoc, {{"text", "Voici"}, {"mediaType", "image"}, {"mediaUrl", "https://store/old"}, {"enabled", true}});
    open();

    saveMessage(std::nullopt, QString()); // untouched media
    EXPECT_TRUE(deleted.isEmpty());

    // The fault stays in force until clear(), so it is lifted before the last save. During the
    // refused save the stored document still points at the old file, and deleting that file would
    // break the message.
    fixture.faults()->refuse(QStringLiteral("permission-denied"), kMissedDoc);
    saveMessage(std::nullopt, QString(), true);
    EXPECT_EQ(snack(), QStringLiteral("Le message n'a pas pu être enregistré. Réessayez."));
    EXPECT_EQ(ui::SnackBar::current(screen.data())->kind(), ui::SnackKind::Failure);
    EXPECT_TRUE(deleted.isEmpty());
    fixture.faults()->clear();

    saveMessage(std::nullopt, QString(), true);
    EXPECT_EQ(uploadFolders.value(0), QStringLiteral("missedcall"));
    EXPECT_EQ(stored(kMissedDoc).value("mediaUrl").toString(), QStringLiteral("https://store/new"));
    EXPECT_EQ(deleted, QStringList{"https://store/old"});
}

TEST_F(MissedCallScreenTest, DeletingTheConfigurationClearsEverythingAndItsFile)
{
    put(kMissedDoc, {{"text", "Voici"}, {"mediaType", "image"}, {"mediaUrl", "https://store/old"}, {"enabled", true},
                     {"mode", "agent"}});
    put(kMissedDoc + "/agents/u-awa", {{"text", "Le mien"}});
    open();
    ASSERT_TRUE(waitUntil([&] { return text("missedCallAgentMessage") == "« Le mien »"; }));
    // This click only opens the confirmation and writes nothing, so it stays outside andWait. The
    // write starts with the confirm button.
    visible<QPushButton>("missedCallDeleteAll")->click();
    QDialog* ask = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "missedCallDeleteDialog" && top->isVisible())
                ask = qobject_cast<QDialog*>(top);
        return ask != nullptr;
    }));
    andWait([&] { ask->findChild<QPushButton*>("missedCallDeleteConfirm")->click(); });
    EXPECT_TRUE(stored(kMissedDoc).isEmpty());
    EXPECT_TRUE(stored(kMissedDoc + "/agents/u-awa").isEmpty());
    // The agent's message has no media, so the default message's file is the only one expected
    // here.
    EXPECT_EQ(deleted, QStringList{"https://store/old"});
    // The mode was stored in the deleted document, so the screen falls back to global mode and its
    // title changes back from "Message par défaut".
    ASSERT_TRUE(waitUntil([&] { return text("missedCallDefaultTitle") == QStringLiteral("Message envoyé"); }));
    EXPECT_FALSE(visible<QCheckBox>("missedCallEnabled")->isChecked());
}

// The signed-in account is still an administrator. Only canEdit is false, so the test exercises
// the screen's own checks and not a refusal by the store.
TEST_F(MissedCallScreenTest, ANonAdministratorOnlyReads)
{
    put(kMissedDoc, {{"text", "Voici"}, {"enabled", true}});
    open(false);
    EXPECT_EQ(text("missedCallReadOnly"), QStringLiteral("Seuls les administrateurs peuvent modifier ces réglages."));
    EXPECT_FALSE(visible<QCheckBox>("missedCallEnabled")->isEnabled());
    EXPECT_FALSE(visible<QPushButton>("missedCallMode_agent")->isEnabled());
    EXPECT_EQ(visible<QPushButton>("missedCallDeleteAll"), nullptr);
    // Calls the method directly, past the disabled controls, because openForm has to refuse by
    // itself as well.
    screen->openForm(std::nullopt);
    test::drainEvents();
    // An absence cannot be waited for with waitUntil, so pending events are run once and then each
    // window is searched.
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_EQ(top->findChild<QWidget*>("missedCallForm"), nullptr);
}

} // namespace
