/*
 * Runs the automation screen against the document store of a cloud fixture and checks both what
 * the widgets show and what is really stored. A test seeds documents with put(), opens the screen,
 * acts on child widgets found by object name, then reads the store back with automation() or
 * rules(). Clicks return nothing to wait for, so their outcome is polled through the snack bar or
 * the widgets, while the rule form and media picks return tasks that are awaited. The cloud app is
 * installed globally for each test, so the screen has to be gone before it is reset.
 */
#include "automations/ui/automation_screen.h"

#include "automations/models/automation_config.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <qcoro/qcorosignal.h>

using namespace zerya;
using models::KeywordRule;
using test::waitUntil;
using ui::AutomationScreen;

namespace {

// One message covers both refusals: no usable keyword, or neither a complete reply nor a stage.
const QString kRefused = QStringLiteral("Ajoutez au moins un mot-clé, puis une réponse ou une étape.");

class AutomationScreenTest : public ::testing::Test, protected test::SheetHost {
protected:
    AutomationScreenTest()
    {
        admin = fixture.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(fixture.services(), {});
        // The workspace's only stage. Rules refer to it by its name, "Client", and not by its
        // document id.
        put("tenants/t1/stages/s1", {{"name", "Client"}, {"order", 0}});
    }
    // Takes things down in the reverse order of their use: open sheets, then the screen, then the
    // global cloud app they work with. Deleting the screen does nothing if the test has already
    // done so.
    ~AutomationScreenTest() override
    {
        closeSheets();
        delete screen.data();
        cloud::resetCloudApp();
    }

    // Blocks until the write is done, so the data is in place before the next step of the test.
    void put(const QString& path, const QVariantMap& data, bool merge = false)
    {
        test::await(fixture.documents()->doc(path).set(data, merge));
    }
    // Reads the stored settings, not the screen's copy. Without an automation field the result is
    // an empty map, which lets a test check that nothing was written.
    QVariantMap automation()
    {
        return test::await(fixture.documents()->doc("tenants/t1").get()).data.value("automation").toMap();
    }
    QList<cloud::DocumentSnapshot> rules()
    {
        return test::await(fixture.documents()->collection("tenants/t1/keywordRules").get()).docs;
    }

    // Describes the signed-in account with a role and tenant of the test's choice. The sign-in
    // itself stays that of the admin, so a test with another role shows how the screen treats the
    // user object it receives.
    models::AppUser user(const QString& role = QStringLiteral("tenant_admin"), const QString& tenant = "t1") const
    {
        return models::AppUser(admin.uid, QStringLiteral("Zoé"), admin.email, tenant, role);
    }

    // Opens the screen for the given user and, unless told otherwise, waits until it reports its
    // data as loaded. A screen without a workspace shows just a message and is opened without that
    // wait.
    AutomationScreen* open(std::optional<models::AppUser> who, bool waitLoaded = true)
    {
        AutomationScreen::Deps deps;
        deps.user = std::move(who);
        deps.companyName = QStringLiteral("Brevlo");
        // Queued times are handed out in order, and an empty queue stands for a dismissed time
        // dialog.
        deps.pickTime = [this](QWidget*, QTime) -> std::optional<QTime> {
            if (picks.isEmpty())
                return std::nullopt;
            return picks.takeFirst();
        };
        // Gives the message editors a picker that returns a 10 byte image at once, an upload the
        // test can hold back, and a deletion that does nothing.
        deps.editorServices = [this](ui::AutoMessageForm::Options& options) {
            options.pickFile = [](QWidget*, const QStringList&) {
                return std::optional<ui::AutoMessageForm::PickedFile>(
                    ui::AutoMessageForm::PickedFile{QStringLiteral("a.jpg"), QByteArray(10, 'x'), {}});
            };
            // The flag is read once, when the upload starts. Clearing it later does not free an
            // upload that is already waiting; only triggering the release action does.
            options.upload = [this](QByteArray, QString, QString, QString, QString) -> QCoro::Task<QString> {
                // Held until the test lets the upload finish.
                if (holdUploads)
                    co_await qCoro(&release, &QAction::triggered);
                co_return QStringLiteral("https://store/a.jpg");
            };
            options.deleteMedia = [](std::optional<QString>) -> QCoro::Task<void> { co_return; };
        };
        screen = new AutomationScreen(std::move(deps), &host);
        screen->resize(host.size());
        screen->show();
        if (waitLoaded) {
            // EXPECT is used because the ASSERT macros return without a value and cannot be used
            // in a function that returns the screen.
            EXPECT_TRUE(waitUntil([&] { return screen->loaded(); }));
        }
        return screen;
    }

    // Looks a widget up by object name, in the whole screen unless a container is given. Names
    // repeat between the two message sections and between rule cards, so those need the container.
    // A null container falls back to the whole screen, so check that a card or sheet exists before
    // passing it.
    template<class T>
    T* child(const QString& name, QWidget* in = nullptr) const
    {
        return (in ? in : screen.data())->findChild<T*>(name);
    }
    // The rule sheet shown now that the test has not yet marked as seen.
    QWidget* ruleSheet()
    {
        QWidget* found = nullptr;
        waitUntil([&] {
            // A sheet lives in a top-level window of its own, outside the screen, so every visible
            // window except the host is searched.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!found && top != &host && top->isVisible())
                    if (auto* form = top->findChild<QWidget*>("automationRuleForm"); form && !form->property("seen").toBool())
                        found = form;
            return found != nullptr;
        });
        // The mark makes the next call skip this form, so a test can tell a reopened sheet from
        // the one it has just submitted.
        if (found)
            found->setProperty("seen", true);
        return found;
    }
    ui::SnackBar* snack() const { return ui::SnackBar::current(&host); }
    // Also false while there is no snack bar, so it can be polled right after a click.
    bool snackSays(const QString& text) const { return snack() && snack()->message() == text; }

    test::CloudFixture fixture;
    test::TestUser admin;
    // Becomes null by itself when a test deletes the screen, which keeps the destructor from
    // deleting it twice.
    QPointer<AutomationScreen> screen;
    QList<QTime> picks;
    bool holdUploads = false;
    // Used purely as a signal source: a held upload waits for its triggered signal.
    QAction release;
};

// Without a tenant the screen shows its message and no save button. With a role other than admin
// everything is displayed, but the switches, editors and buttons are disabled.
TEST_F(AutomationScreenTest, WithoutWorkspaceOnlySaysSoAndOthersThanAdminsReadOnly)
{
    open(user(QStringLiteral("tenant_admin"), QString()), false);
    EXPECT_EQ(child<QLabel>("automationMessage")->text(), QStringLiteral("Aucune entreprise."));
    EXPECT_EQ(child<QWidget>("automationSave"), nullptr);
    delete screen.data();

    put("tenants/t1/keywordRules/r", {{"keywords", QStringList{"prix"}}, {"replyText", "Nos prix"}, {"enabled", true}});
    open(user(QStringLiteral("agent")));
    EXPECT_NE(child<QLabel>("automationReadOnly"), nullptr);
    EXPECT_FALSE(child<QPushButton>("automationSave")->isEnabled());
    EXPECT_FALSE(child<QWidget>("automationWelcome")->isEnabled());
    EXPECT_FALSE(child<QWidget>("automationAway")->isEnabled());
    EXPECT_FALSE(child<QToolButton>("automationAddRule")->isEnabled());
    // The rule's card has to be there before its switch and delete button can be looked up inside
    // it.
    ASSERT_TRUE(waitUntil([&] { return child<QWidget>("automationRule_r") != nullptr; }));
    EXPECT_FALSE(child<QCheckBox>("automationRuleEnabled", child<QWidget>("automationRule_r"))->isEnabled());
    EXPECT_FALSE(child<QToolButton>("automationRuleDelete", child<QWidget>("automationRule_r"))->isEnabled());
}

// An empty day list means every day, so all seven chips are checked when nothing is stored. Edits
// change only the screen's copy until the save.
TEST_F(AutomationScreenTest, DayChipsAndHoursChangeOnlyWhatIsSaved)
{
    put("tenants/t1", {{"automation", QVariantMap{{"hoursEnabled", true}}}}, true);
    open(user());
    auto chip = [&](int day) { return child<QPushButton>(QStringLiteral("automationDay_") + QString::number(day)); };
    auto allChecked = [&] {
        for (int day = 1; day <= 7; ++day)
            if (!chip(day)->isChecked())
                return false;
        return true;
    };
    EXPECT_TRUE(screen->config().days.isEmpty());
    EXPECT_TRUE(allChecked());

    // Unchecking a chip while the list is empty first has to spell out all seven days: 1 to 7
    // without 3 leaves 1, 2, 4, 5, 6, 7.
    chip(3)->click();
    EXPECT_EQ(screen->config().days, (QList<int>{1, 2, 4, 5, 6, 7}));
    EXPECT_FALSE(chip(3)->isChecked());
    for (int day : {1, 2, 4, 5, 6})
        chip(day)->click();
    EXPECT_EQ(screen->config().days, (QList<int>{7}));
    // Unchecking the last remaining day empties the list, and an empty list again reads as every
    // day, so all the chips come back checked.
    chip(7)->click();
    EXPECT_TRUE(screen->config().days.isEmpty());
    EXPECT_TRUE(allChecked());
    // Starting from every day once more, this leaves 1, 2, 3, 4, 6 and 7, the list expected in the
    // store below.
    chip(5)->click();

    // A single time is queued: the start button uses it and the end button finds the queue empty,
    // so the closing time keeps its 18h00.
    picks = {QTime(9, 30)};
    child<QPushButton>("automationStart")->click();
    child<QPushButton>("automationEnd")->click(); // dismissed
    EXPECT_EQ(child<QPushButton>("automationStart")->text(), QStringLiteral("Ouv. : 09h30"));
    EXPECT_EQ(child<QPushButton>("automationEnd")->text(), QStringLiteral("Ferm. : 18h00"));
    EXPECT_FALSE(automation().contains("days")); // nothing written before the save

    child<QPushButton>("automationSave")->click();
    ASSERT_TRUE(waitUntil([&] { return snackSays(QStringLiteral("Réglages enregistrés ✅")); }));
    const models::AutomationConfig stored = models::AutomationConfig::fromMap(automation());
    EXPECT_EQ(stored.days, (QList<int>{1, 2, 3, 4, 6, 7}));
    // Times are stored as minutes since midnight: 9 * 60 + 30 = 570 for the start, and 18 * 60 =
    // 1080 for the untouched end.
    EXPECT_EQ(stored.startMinutes, 570);
    EXPECT_EQ(stored.endMinutes, 1080);
    test::shootWidget(screen, QStringLiteral("automation_screen"));
}

TEST_F(AutomationScreenTest, FallbackNamesAreSavedTrimmedWithTheSwitches)
{
    open(user());
    // Both message sections contain widgets with the same names, so each lookup is limited to its
    // own section.
    QWidget* welcome = child<QWidget>("automationWelcome");
    child<QCheckBox>("automationMessageEnabled", welcome)->click();
    child<QLineEdit>("automationFallback", welcome)->setText(QStringLiteral("  l'équipe Awa  "));
    child<QLineEdit>("automationFallback", child<QWidget>("automationAway"))->setText(QStringLiteral(" Bola"));
    child<QPlainTextEdit>("autoMessageText", welcome)->setPlainText(QStringLiteral("Bonjour {client}"));
    // The switch has been clicked but not saved, so the store still has no enabled welcome
    // message.
    EXPECT_FALSE(automation().value("welcomeEnabled").toBool());

    child<QPushButton>("automationSave")->click();
    ASSERT_TRUE(waitUntil([&] { return snackSays(QStringLiteral("Réglages enregistrés ✅")); }));
    const models::AutomationConfig stored = models::AutomationConfig::fromMap(automation());
    EXPECT_TRUE(stored.welcomeEnabled);
    // Outer spaces are dropped on saving, while the space inside the name stays.
    EXPECT_EQ(stored.welcomeFallbackAgent, QStringLiteral("l'équipe Awa"));
    EXPECT_EQ(stored.awayFallbackAgent, QStringLiteral("Bola"));
    EXPECT_EQ(stored.welcome.text, QStringLiteral("Bonjour {client}"));
}

// An upload running in either editor blocks the shared save button, since saving then would store
// the settings without the new media.
TEST_F(AutomationScreenTest, SaveWaitsForAnUploadOfEitherEditor)
{
    open(user());
    auto* save = child<QPushButton>("automationSave");
    for (const char* section : {"automationWelcome", "automationAway"}) {
        SCOPED_TRACE(section);
        holdUploads = true;
        auto* editor = child<ui::AutoMessageForm>("autoMessageForm", child<QWidget>(section));
        // The task is started but not awaited yet: its upload stays suspended, which gives the
        // test time to look at the save button.
        QCoro::Task<void> uploading = editor->pickMedia(models::AutoMediaType::Image);
        ASSERT_TRUE(waitUntil([&] { return editor->isUploading(); }));
        EXPECT_FALSE(save->isEnabled());
        // The flag only concerns later uploads; the trigger on the next line resumes the one that
        // is waiting.
        holdUploads = false;
        release.trigger();
        // Waits for the editor to finish its own work after the upload, since the button is
        // enabled again only once the editor is no longer busy.
        test::await(std::move(uploading));
        EXPECT_TRUE(save->isEnabled());
    }
}

// A rule needs at least one keyword, plus a complete reply or a stage. An acceptable form is
// written and closes; any other is reopened with what was typed and writes nothing.
TEST_F(AutomationScreenTest, TheRuleFormWritesOnlyAcceptableRulesAndReopensTheOthers)
{
    enum class Reply { None, Text, BlankButtons };
    struct Case {
        const char* name;
        QString keywords;
        Reply reply;
        QString stage;
        QStringList stored; // empty: refused
        QString meta;
    };
    // Keywords are split at commas and trimmed, and blank parts are dropped: " facture,, solde ,"
    // gives "facture" and "solde", while " , " gives none. The second refused case has a valid
    // reply and stage, so the keywords alone decide it.
    const Case cases[] = {
        {"stage only", QStringLiteral(" facture,, solde ,"), Reply::None, QStringLiteral("Client"),
         {"facture", "solde"}, QStringLiteral("contient · 📈 Client")},
        {"reply only", QStringLiteral("prix"), Reply::Text, {}, {"prix"}, QStringLiteral("contient")},
        {"buttons without titles", QStringLiteral("menu"), Reply::BlankButtons, {}, {}, {}},
        {"blank keywords", QStringLiteral(" , "), Reply::Text, QStringLiteral("Client"), {}, {}},
    };
    open(user());
    ASSERT_EQ(screen->stages().size(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rules left by the previous case are removed, so each case can expect exactly one stored
        // rule or none.
        for (const cloud::DocumentSnapshot& doc : rules())
            test::await(fixture.documents()->doc("tenants/t1/keywordRules/" + doc.id).remove());
        // The task stays pending while the sheet is open. The test keeps it, fills in the sheet,
        // and awaits it only after saving or closing.
        QCoro::Task<void> editing = screen->openRuleForm(std::nullopt);
        QWidget* sheet = ruleSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(child<QLabel>("automationRuleFormTitle", sheet)->text(), QStringLiteral("Nouvelle règle"));
        child<QLineEdit>("automationRuleKeywords", sheet)->setText(c.keywords);
        if (c.reply == Reply::BlankButtons)
            child<QAbstractButton>("autoMessageKind_buttons", sheet)->click();
        // The buttons case gets a text too, so the missing button titles are the only reason for
        // its refusal.
        if (c.reply != Reply::None)
            child<QPlainTextEdit>("autoMessageText", sheet)->setPlainText(QStringLiteral("Nos prix"));
        if (!c.stage.isEmpty()) {
            auto* combo = child<QComboBox>("stageFieldCombo", sheet);
            const int index = combo->findData(c.stage);
            ASSERT_GE(index, 0);
            combo->setCurrentIndex(index);
            // setCurrentIndex() does not emit activated(), which Qt sends only when a user picks
            // an item, so the test emits it to have the choice taken into account.
            emit combo->activated(index);
        }
        child<QPushButton>("automationRuleSave", sheet)->click();

        if (c.stored.isEmpty()) {
            // The submitted form is already marked as seen, so this waits for the reopened one.
            // The same editing task is still running behind it.
            QWidget* again = ruleSheet();
            ASSERT_NE(again, nullptr);
            EXPECT_TRUE(snackSays(kRefused));
            EXPECT_EQ(snack()->kind(), ui::SnackKind::Failure);
            EXPECT_EQ(child<QLineEdit>("automationRuleKeywords", again)->text(), c.keywords);
            EXPECT_EQ(child<QPlainTextEdit>("autoMessageText", again)->toPlainText(), QStringLiteral("Nos prix"));
            closeSheets(); // closing writes nothing
            test::await(std::move(editing));
            EXPECT_TRUE(rules().isEmpty());
            continue;
        }
        test::await(std::move(editing));
        EXPECT_TRUE(snackSays(QStringLiteral("Règle enregistrée ✅")));
        const auto docs = rules();
        ASSERT_EQ(docs.size(), 1);
        const KeywordRule stored = KeywordRule::fromMap(docs[0].id, docs[0].data);
        EXPECT_EQ(stored.keywords, c.stored);
        EXPECT_EQ(stored.applyStage, c.stage);
        // A rule without a stage is stored without the field at all, rather than with an empty
        // value.
        EXPECT_EQ(docs[0].data.contains("applyStage"), !c.stage.isEmpty());
        ASSERT_TRUE(waitUntil([&] { return child<QWidget>("automationRule_" + docs[0].id) != nullptr; }));
        QWidget* card = child<QWidget>("automationRule_" + docs[0].id);
        EXPECT_EQ(child<QLabel>("automationRuleTitle", card)->text(), c.stored.join(", "));
        EXPECT_EQ(child<QLabel>("automationRuleMeta", card)->text(), c.meta);
    }
}

// A refused write must show its own message as a failure, leave the save button usable and change
// nothing in the store.
TEST_F(AutomationScreenTest, FailedWritesSayItInRed)
{
    put("tenants/t1/keywordRules/r", {{"keywords", QStringList{"prix"}}, {"replyText", "Nos prix"}, {"enabled", true}});
    struct Case {
        const char* name;
        QString refusedPath;
        std::function<void()> act;
        QString message;
    };
    // The lambdas look their widgets up when they are called, so they act on the screen opened for
    // their own case and not on an earlier, deleted one.
    const Case cases[] = {
        {"messages", QStringLiteral("tenants/t1"), [&] { child<QPushButton>("automationSave")->click(); },
         QStringLiteral("Les messages n'ont pas pu être enregistrés. Vérifiez la connexion puis réessayez.")},
        {"switch", QStringLiteral("tenants/t1/keywordRules/r"),
         [&] { child<QCheckBox>("automationRuleEnabled", child<QWidget>("automationRule_r"))->click(); },
         QStringLiteral("La règle n'a pas pu être modifiée. Réessayez.")},
        {"deletion", QStringLiteral("tenants/t1/keywordRules/r"),
         [&] { child<QToolButton>("automationRuleDelete", child<QWidget>("automationRule_r"))->click(); },
         QStringLiteral("La règle n'a pas pu être supprimée. Réessayez.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(user());
        ASSERT_TRUE(waitUntil([&] { return child<QWidget>("automationRule_r") != nullptr; }));
        // The fault is set only once the rule's card is shown, so that it hits the write under
        // test and not the loading.
        fixture.faults()->refuse(QStringLiteral("permission-denied"), c.refusedPath);
        c.act();
        ASSERT_TRUE(waitUntil([&] { return snackSays(c.message); }));
        EXPECT_EQ(snack()->kind(), ui::SnackKind::Failure);
        fixture.faults()->clear();
        EXPECT_TRUE(child<QPushButton>("automationSave")->isEnabled());
        delete screen.data();
    }
    // Read from the store after the faults are lifted: the rule is still there and still enabled,
    // so neither the switch nor the deletion got through.
    EXPECT_EQ(rules().size(), 1);
    EXPECT_TRUE(rules().at(0).data.value("enabled").toBool());
}

// Here the form is acceptable but the store refuses it. Unlike a refused form, the sheet is not
// reopened: the task ends after the message.
TEST_F(AutomationScreenTest, AFailedRuleWriteSaysItInRed)
{
    open(user());
    // A new rule has no known document path yet, so the fault is placed on the collection.
    fixture.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/keywordRules"));
    QCoro::Task<void> editing = screen->openRuleForm(std::nullopt);
    QWidget* sheet = ruleSheet();
    ASSERT_NE(sheet, nullptr);
    child<QLineEdit>("automationRuleKeywords", sheet)->setText(QStringLiteral("prix"));
    child<QPlainTextEdit>("autoMessageText", sheet)->setPlainText(QStringLiteral("Nos prix"));
    child<QPushButton>("automationRuleSave", sheet)->click();
    test::await(std::move(editing));
    EXPECT_TRUE(snackSays(QStringLiteral("La règle n'a pas pu être enregistrée. Réessayez.")));
    EXPECT_EQ(snack()->kind(), ui::SnackKind::Failure);
    fixture.faults()->clear();
    EXPECT_TRUE(rules().isEmpty());
}

} // namespace
