#include "ads/ui/ad_welcome_screen.h"

#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "platform/cloud/local/local_faults.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>

using namespace zerya;
using models::AdWelcome;
using test::waitUntil;
using ui::AdWelcomeScreen;

namespace {

// The t1 here has to match the tenant id that open() gives the screen. The same path serves for
// seeding rules, reading them back and refusing writes.
const QString kAdWelcomeCol = QStringLiteral("tenants/t1/adWelcomes");

class AdWelcomeScreenTest : public ::testing::Test, protected test::SheetHost {
protected:
    // Signing in comes first because admin.uid names the first user document. The three users
    // become the three entries of the agent list. Name and civility are separate fields, which
    // lets the tests tell "Mme Awa" in the list from the "Awa" that is stored.
    AdWelcomeScreenTest()
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false); // the pictures show the real look
        admin = fixture.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(fixture.services(), {});
        put("tenants/t1/users/" + admin.uid, {{"displayName", "Zoé"}, {"civility", "mme"}});
        put("tenants/t1/users/u-awa", {{"displayName", "Awa"}, {"civility", "mme"}});
        put("tenants/t1/users/u-paul", {{"displayName", "Paul"}, {"civility", "m"}});
    }
    // Undoes the set-up in reverse: faults are lifted, open sheets closed, the screen deleted, and
    // the installed cloud app reset last, once no screen remains to use it. Deleting a null
    // pointer does nothing, so a test that has already deleted its screen ends well too.
    ~AdWelcomeScreenTest() override
    {
        fixture.faults()->clear();
        closeSheets();
        delete screen.data();
        cloud::resetCloudApp();
    }

    void put(const QString& path, const QVariantMap& data)
    {
        test::await(fixture.documents()->doc(path).set(data));
    }
    // Asks the server source by name, so that the checks bear on what was really written and not
    // on a local copy.
    QList<cloud::DocumentSnapshot> stored()
    {
        return test::await(fixture.documents()->collection(kAdWelcomeCol).get(cloud::Source::Server)).docs;
    }

    // Opens the screen for tenant t1 and waits until both the rules and the agents are loaded,
    // since the sheet's agent list needs the second. The ASSERT leaves this helper alone: the test
    // that called it carries on after a failure.
    void open(const QString& role = QStringLiteral("tenant_admin"), bool whatsapp = true, bool wait = true)
    {
        AdWelcomeScreen::Deps deps;
        deps.user = models::AppUser(admin.uid, QStringLiteral("Zoé"), admin.email, QStringLiteral("t1"), role);
        models::Tenant tenant;
        tenant.id = QStringLiteral("t1");
        tenant.modules.whatsapp = whatsapp;
        deps.tenant = tenant;
        deps.documents = fixture.documents();
        // Records a call even when it brings no URL, so an empty list proves that no deletion was
        // asked for.
        deps.deleteMedia = [this](std::optional<QString> url) -> QCoro::Task<void> {
            deleted << url.value_or(QString());
            co_return;
        };
        // Answers with the next prepared time, or as a cancelled picker once none is left.
        deps.pickTime = [this](QWidget*, QTime initial) -> std::optional<QTime> {
            asked << initial;
            if (times.isEmpty())
                return std::nullopt;
            return times.takeFirst();
        };
        deps.editorHooks.pickFile = [](QWidget*, const QStringList&) {
            return std::optional<ui::AutoMessageForm::PickedFile>(
                ui::AutoMessageForm::PickedFile{QStringLiteral("photo.jpg"), QByteArray(10, 'x'), {}});
        };
        // The URL is the same for any upload, so new.jpg in a rule means its picture came through
        // this function, while old.jpg can come from seeded data alone.
        deps.editorHooks.upload = [this](QByteArray, QString, QString folder, QString, QString) -> QCoro::Task<QString> {
            uploadFolders << folder;
            co_return QStringLiteral("https://store/new.jpg");
        };
        screen = new AdWelcomeScreen(std::move(deps), &host);
        screen->resize(host.size());
        screen->show();
        if (wait) {
            ASSERT_TRUE(waitUntil([&] { return screen->loaded() && screen->agentsLoaded(); }));
        }
    }

    // Several rows carry the same object name and hidden widgets may linger, so this returns the
    // first match that shows, or null. For a row's control that means the one in the top row.
    // isVisibleTo asks about the widget within the screen, whatever the state of the window around
    // it.
    template<class T>
    T* visible(const QString& name) const
    {
        test::drainEvents(); // rebuilt rows show on the next turn of the event loop
        for (T* w : screen->findChildren<T*>(name))
            if (w->isVisibleTo(screen))
                return w;
        return nullptr;
    }
    // The texts come in the order the labels are found, which lets a test compare a whole list and
    // its order at once.
    QStringList texts(const QString& name) const
    {
        test::drainEvents();
        QStringList out;
        for (QLabel* label : screen->findChildren<QLabel*>(name))
            if (label->isVisibleTo(screen))
                out << label->text();
        return out;
    }
    // The sheet's content once shown, none when no sheet stands open.
    QWidget* form(bool wait = true)
    {
        // The sheet is a window of its own, so it is searched for among the top-level widgets, the
        // host left out. With wait set to false there is one look and no delay, which suits a
        // check that the same sheet still stands after a refusal.
        QWidget* found = nullptr;
        const auto look = [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!found && top != &host && top->isVisible())
                    found = top->findChild<QWidget*>("adWelcomeForm");
            return found != nullptr;
        };
        if (wait)
            waitUntil(look);
        else
            look();
        return found;
    }
    // Returns once the attempt is over, whether it was refused, failed or succeeded: saveAttempted
    // says nothing of the outcome. Callers then read the snack bar or wait for formClosed.
    void save(QWidget* sheet)
    {
        QSignalSpy attempted(screen.data(), &AdWelcomeScreen::saveAttempted);
        sheet->findChild<QPushButton*>("adWelcomeSave")->click();
        ASSERT_TRUE(waitUntil([&] { return attempted.count() > 0; }));
        test::drainEvents();
    }
    // The widget passed in matters: refusals and failures are read over the sheet, which stays
    // open, and the success message over the screen, the sheet being closed by then.
    static QString snackOver(const QWidget* w)
    {
        const ui::SnackBar* bar = ui::SnackBar::current(w);
        return bar ? bar->message() : QString();
    }
    static bool redSnackOver(const QWidget* w)
    {
        const ui::SnackBar* bar = ui::SnackBar::current(w);
        return bar && bar->kind() == ui::SnackKind::Failure;
    }

    test::CloudFixture fixture;
    test::TestUser admin;
    // A QPointer turns null when the screen is deleted, so the destructor can't delete it twice.
    QPointer<AdWelcomeScreen> screen;
    QStringList deleted;
    QStringList uploadFolders;
    // Prepared answers for the time picker, used from the front. The list below keeps the time
    // each picker started from, cancelled ones included.
    QList<QTime> times;
    QList<QTime> asked;
};

} // namespace

TEST_F(AdWelcomeScreenTest, WithoutTheRightTheScreenShowsOnlyItsRefusal)
{
    // Each case breaks one condition and keeps the other two: the role, the tenant's module, then
    // the workspace. The last has a message and a label of its own.
    const struct {
        const char* name;
        QString role;
        bool whatsapp;
        QString tenantId;
        QString shown;
    } cases[] = {
        {"agent", "agent", true, "t1", "Accès refusé : réservé à l'administrateur."},
        {"no_whatsapp", "tenant_admin", false, "t1", "Accès refusé : réservé à l'administrateur."},
        {"no_workspace", "tenant_admin", true, "", "Aucune entreprise."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built by hand instead of through open(), which sets the tenant to t1 and waits for a
        // load that a refused screen has no reason to finish.
        AdWelcomeScreen::Deps deps;
        deps.user = models::AppUser(admin.uid, "Zoé", admin.email, c.tenantId, c.role);
        models::Tenant tenant;
        tenant.modules.whatsapp = c.whatsapp;
        deps.tenant = tenant;
        deps.documents = fixture.documents();
        screen = new AdWelcomeScreen(std::move(deps), &host);
        screen->resize(host.size());
        screen->show();
        EXPECT_FALSE(screen->allowed());
        const QStringList shown = texts(c.tenantId.isEmpty() ? "adWelcomeNoWorkspace" : "adWelcomeRefused");
        EXPECT_EQ(shown, QStringList{c.shown});
        EXPECT_EQ(visible<QPushButton>("adWelcomeAdd"), nullptr);
        EXPECT_EQ(visible<QLabel>("adWelcomeIntro"), nullptr);
        test::shootWidget(screen, QStringLiteral("ad_welcome_refused_") + c.name);
        // Frees the screen before the next case builds its own on the same host.
        delete screen.data();
    }
}

TEST_F(AdWelcomeScreenTest, ANewAgentRuleIsCheckedInTheSheetThenWrittenWithItsWindow)
{
    open();
    EXPECT_EQ(texts("adWelcomeEmpty").size(), 1);
    visible<QPushButton>("adWelcomeAdd")->click();
    QWidget* sheet = form();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<QLabel*>("adWelcomeFormTitle")->text(), QStringLiteral("Nouvel accueil"));
    EXPECT_TRUE(sheet->findChild<QPushButton*>("adWelcomeScope_global")->isChecked());

    // Nothing to send: refused, the sheet stays.
    save(sheet);
    EXPECT_EQ(snackOver(sheet), QStringLiteral("Ajoutez un texte ou un média."));
    // Getting the same pointer back shows that the sheet was kept, not closed and opened again
    // with its fields lost.
    ASSERT_EQ(form(false), sheet);

    sheet->findChild<QPlainTextEdit*>("autoMessageText")->setPlainText(QStringLiteral("Bonjour, ici {agent}"));
    sheet->findChild<QPushButton*>("adWelcomeScope_agent")->click();
    EXPECT_EQ(sheet->findChild<QLabel*>("adWelcomeScopeHelp")->text(),
              QStringLiteral("La règle la plus précise l'emporte : agent, puis campagne, puis globale."));
    EXPECT_TRUE(sheet->findChild<QWidget*>("adWelcomeAgentBox")->isVisibleTo(sheet));
    EXPECT_FALSE(sheet->findChild<QWidget*>("adWelcomeCampaignBox")->isVisibleTo(sheet));
    // The text is valid now, so the refusal comes from the agent scope having no agent chosen.
    save(sheet);
    EXPECT_EQ(snackOver(sheet), QStringLiteral("Choisissez l'agent concerné par cette règle."));
    ASSERT_EQ(form(false), sheet) << "what was typed stays";
    EXPECT_EQ(sheet->findChild<QPlainTextEdit*>("autoMessageText")->toPlainText(),
              QStringLiteral("Bonjour, ici {agent}"));

    auto* agent = sheet->findChild<QComboBox*>("adWelcomeAgent");
    // Zoé, Awa and Paul: the signed-in admin is among the agents. No entry is preselected, so the
    // user has to make a choice.
    ASSERT_EQ(agent->count(), 3);
    EXPECT_EQ(agent->currentIndex(), -1);
    agent->setCurrentIndex(agent->findData(QStringLiteral("u-awa")));
    EXPECT_EQ(agent->currentText(), QStringLiteral("Mme Awa"));

    sheet->findChild<QCheckBox*>("adWelcomeHours")->click();
    // Two answers for two pickers, in the order of the clicks below. The 8:00 and 18:00 found in
    // asked are the bounds a new rule proposes.
    times = {QTime(22, 0), QTime(6, 0)};
    sheet->findChild<QPushButton*>("adWelcomeStart")->click();
    sheet->findChild<QPushButton*>("adWelcomeEnd")->click();
    EXPECT_EQ(asked, (QList<QTime>{QTime(8, 0), QTime(18, 0)}));
    EXPECT_EQ(sheet->findChild<QPushButton*>("adWelcomeStart")->text(), QStringLiteral("De 22:00"));
    EXPECT_EQ(sheet->findChild<QPushButton*>("adWelcomeEnd")->text(), QStringLiteral("à 06:00"));
    test::shootWidget(ui::ZeryaSheet::of(sheet), QStringLiteral("ad_welcome_sheet"));
    if (auto* scroll = ui::ZeryaSheet::of(sheet)->findChild<QScrollArea*>()) {
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        test::shootWidget(ui::ZeryaSheet::of(sheet), QStringLiteral("ad_welcome_sheet_end"));
    }

    // Created before saving, as the sheet may close before save() returns.
    QSignalSpy closed(screen.data(), &AdWelcomeScreen::formClosed);
    save(sheet);
    ASSERT_TRUE(waitUntil([&] { return closed.count() > 0; }));
    EXPECT_EQ(snackOver(screen), QStringLiteral("Accueil enregistré ✅"));
    const QList<cloud::DocumentSnapshot> docs = stored();
    ASSERT_EQ(docs.size(), 1);
    const AdWelcome rule = AdWelcome::fromMap(docs[0].id, docs[0].data);
    EXPECT_EQ(rule.scope, AdWelcome::kAgent);
    EXPECT_EQ(rule.agentUid, QStringLiteral("u-awa"));
    EXPECT_EQ(rule.agentName, QStringLiteral("Awa")) << "the display name, without civility";
    // Times are stored as minutes since midnight: 22:00 gives 1320 and 06:00 gives 360. A start
    // later than the end is accepted and kept as it is, the window running over midnight.
    EXPECT_EQ(rule.startMinutes, 22 * 60);
    EXPECT_EQ(rule.endMinutes, 6 * 60);
    EXPECT_TRUE(rule.hoursEnabled);
    EXPECT_TRUE(rule.enabled);
    EXPECT_EQ(rule.priority, 0);

    // The list catches up with the store a little after the sheet closes, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return texts("adWelcomeTitle") == QStringList{"Agent : Awa"}; }));
    EXPECT_EQ(texts("adWelcomeHoursLine"), QStringList{QStringLiteral("🕐 22:00 → 06:00")});
}

TEST_F(AdWelcomeScreenTest, AFailedWriteShowsItsTextInRedAndKeepsTheSheet)
{
    open();
    visible<QPushButton>("adWelcomeAdd")->click();
    QWidget* sheet = form();
    ASSERT_NE(sheet, nullptr);
    // A picture alone is enough content, so this sheet can be saved without text. The fake file is
    // uploaded right here, before any attempt to save.
    test::await(sheet->findChild<ui::AutoMessageForm*>()->pickMedia(models::AutoMediaType::Image));
    EXPECT_EQ(uploadFolders, QStringList{"adwelcome"});

    // Set after the upload, and on the rules' collection, so that the write of the rule is what
    // fails.
    fixture.faults()->refuse(QStringLiteral("permission-denied"), kAdWelcomeCol);
    save(sheet);
    ASSERT_TRUE(waitUntil([&] { return redSnackOver(sheet); }));
    EXPECT_FALSE(snackOver(sheet).isEmpty());
    EXPECT_NE(snackOver(sheet), QStringLiteral("Accueil enregistré ✅"));
    ASSERT_EQ(form(false), sheet) << "the sheet stays open with what was chosen";
    // The button has to come back after a failure, or the user could not try again.
    EXPECT_TRUE(sheet->findChild<QPushButton*>("adWelcomeSave")->isEnabled());

    fixture.faults()->clear();
    QSignalSpy closed(screen.data(), &AdWelcomeScreen::formClosed);
    // Saves the same sheet again with no new pick. One document in the end means that the failed
    // attempt left none behind.
    save(sheet);
    ASSERT_TRUE(waitUntil([&] { return closed.count() > 0; }));
    const QList<cloud::DocumentSnapshot> docs = stored();
    ASSERT_EQ(docs.size(), 1);
    const AdWelcome rule = AdWelcome::fromMap(docs[0].id, docs[0].data);
    EXPECT_TRUE(rule.isGlobal());
    EXPECT_EQ(rule.content.mediaUrl, QStringLiteral("https://store/new.jpg"));
    EXPECT_FALSE(rule.hoursEnabled);
    // The uploaded file must outlive the failed write, because the second attempt stores its URL.
    EXPECT_TRUE(deleted.isEmpty());
}

TEST_F(AdWelcomeScreenTest, RowsSwitchEditReplaceTheirPictureAndDelete)
{
    // Written before the other rule but with priority 2 against 1, so the titles below prove that
    // rows follow the priority. The bounds read as 1290 = 21 × 60 + 30, shown 21:30, and 435 = 7 ×
    // 60 + 15, shown 07:15.
    put(kAdWelcomeCol + "/late", {{"text", "Bonsoir"}, {"priority", 2}, {"scope", "campaign"}, {"matchKeyword", "boutique"},
                                  {"hours", QVariantMap{{"enabled", true}, {"startMinutes", 1290}, {"endMinutes", 435}}}});
    // Has no scope and counts as global, "Tous les leads pub". It has no hours either, so the list
    // shows a single hours line for two rows.
    put(kAdWelcomeCol + "/first", {{"text", "Bonjour"}, {"priority", 1}, {"mediaType", "image"},
                                   {"mediaUrl", "https://store/old.jpg"}});
    open();
    ASSERT_TRUE(waitUntil([&] { return texts("adWelcomeTitle").size() == 2; }));
    EXPECT_EQ(texts("adWelcomeTitle"), (QStringList{"Tous les leads pub", "Pub « boutique »"}));
    EXPECT_EQ(texts("adWelcomeHoursLine"), QStringList{"🕐 21:30 → 07:15"});
    test::shootWidget(screen, QStringLiteral("ad_welcome_list"));

    // The switch writes at once.
    {
        QSignalSpy written(screen.data(), &AdWelcomeScreen::writeFinished);
        // The first switch that shows belongs to the top row, the rule "first" with priority 1.
        visible<QCheckBox>("adWelcomeEnabled")->click();
        ASSERT_TRUE(waitUntil([&] { return written.count() > 0; }));
        EXPECT_FALSE(test::await(fixture.documents()->doc(kAdWelcomeCol + "/first").get()).data.value("enabled").toBool());
    }

    // A campaign rule turned global keeps its match; the replaced picture goes after the write.
    screen->openForm(screen->rules().at(1));
    QWidget* sheet = form();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<QLabel*>("adWelcomeFormTitle")->text(), QStringLiteral("Modifier l'accueil"));
    EXPECT_EQ(sheet->findChild<QLineEdit*>("adWelcomeKeyword")->text(), QStringLiteral("boutique"));
    sheet->findChild<QPushButton*>("adWelcomeScope_global")->click();
    QSignalSpy closed(screen.data(), &AdWelcomeScreen::formClosed);
    save(sheet);
    ASSERT_TRUE(waitUntil([&] { return closed.count() > 0; }));
    QVariantMap late = test::await(fixture.documents()->doc(kAdWelcomeCol + "/late").get()).data;
    EXPECT_EQ(late.value("scope"), QVariant("global"));
    // The keyword no longer counts for a global rule, yet it is written back, as is the priority.
    // Editing must not drop fields that the chosen scope leaves aside.
    EXPECT_EQ(late.value("matchKeyword"), QVariant("boutique"));
    EXPECT_EQ(late.value("priority"), QVariant(qint64(2)));
    EXPECT_TRUE(deleted.isEmpty()) << "no picture was replaced";

    screen->openForm(screen->rules().at(0));
    sheet = form();
    ASSERT_NE(sheet, nullptr);
    test::await(sheet->findChild<ui::AutoMessageForm*>()->pickMedia(models::AutoMediaType::Image));
    // The spy already holds the close of the sheet before. Without clearing it, the wait below
    // would end at once and the checks would run too early.
    closed.clear();
    save(sheet);
    ASSERT_TRUE(waitUntil([&] { return closed.count() > 0; }));
    // The old file goes once the rule points to the new one, so a stored rule doesn't refer to a
    // deleted picture.
    EXPECT_EQ(deleted, QStringList{"https://store/old.jpg"});

    // Deleting asks first, in red, then drops the document and its file.
    deleted.clear();
    QSignalSpy written(screen.data(), &AdWelcomeScreen::writeFinished);
    // Returns with the dialog still open, which is why the test can look for it and press its
    // button. The document goes after that press.
    screen->confirmDelete(screen->rules().at(0));
    QDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "adWelcomeDeleteDialog" && top->isVisible())
                dialog = qobject_cast<QDialog*>(top);
        return dialog != nullptr;
    }));
    EXPECT_TRUE(dialog->findChildren<QLabel*>().size() > 0);
    dialog->findChild<QPushButton*>("adWelcomeDeleteConfirm")->click();
    ASSERT_TRUE(waitUntil([&] { return written.count() > 0; }));
    EXPECT_FALSE(test::await(fixture.documents()->doc(kAdWelcomeCol + "/first").get()).exists);
    // The file dropped is new.jpg, so the rule handed to confirmDelete already carried the picture
    // saved a moment ago.
    EXPECT_EQ(deleted, QStringList{"https://store/new.jpg"});
}

TEST_F(AdWelcomeScreenTest, AnAgentNoLongerInTheTeamShowsNoneAndStaysWhenSaved)
{
    // No user document exists for u-gone, so the row's title can take its name from the rule
    // alone.
    put(kAdWelcomeCol + "/gone", {{"text", "Bonjour"}, {"priority", 0}, {"scope", "agent"}, {"agentUid", "u-gone"}, {"agentName", "Léa"}});
    open();
    ASSERT_TRUE(waitUntil([&] { return texts("adWelcomeTitle") == QStringList{"Agent : Léa"}; }));
    screen->openForm(screen->rules().at(0));
    QWidget* sheet = form();
    ASSERT_NE(sheet, nullptr);
    // An empty choice looks the same as in a new rule, where saving is refused. Here the rule
    // already has an agent, so the save goes through and keeps the stored uid and name instead of
    // wiping them.
    EXPECT_EQ(sheet->findChild<QComboBox*>("adWelcomeAgent")->currentIndex(), -1);
    QSignalSpy closed(screen.data(), &AdWelcomeScreen::formClosed);
    save(sheet);
    ASSERT_TRUE(waitUntil([&] { return closed.count() > 0; }));
    const QVariantMap doc = test::await(fixture.documents()->doc(kAdWelcomeCol + "/gone").get()).data;
    EXPECT_EQ(doc.value("agentUid"), QVariant("u-gone"));
    EXPECT_EQ(doc.value("agentName"), QVariant("Léa"));
}
