/*
 * Drives the campaign routing screen through its widgets and compares the result with what the
 * document store holds. The fixture signs a tenant administrator in, seeds two members and two
 * stages under tenants/t1, and puts the screen in a host window. Tests then find widgets by object
 * name, click or type, and read the rules back straight from the store. Screen updates, sheets and
 * snack bars can arrive later, so most checks poll with waitUntil or await the task that openForm
 * returns. Both refusals and failures are covered: missing rights, an incomplete rule, an
 * unreadable collection and a refused write.
 */
#include "ads/ui/campaign_routing_screen.h"

#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/forwarding_store.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace zerya;
using test::waitUntil;
using ui::CampaignRoutingScreen;

namespace {

// The stages cannot be read, neither from the server nor from the cache.
class RoutingUnreadableStages final : public test::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;

    // The source is not looked at, so a retry against the cache fails like the server read.
    // Because the body is a coroutine, the throw is carried by the returned task and reaches the
    // caller when it awaits it. Queries whose path does not end in /stages go to the wrapped
    // store, so members and rules stay readable.
    QCoro::Task<cloud::QuerySnapshot> runQuery(cloud::QuerySpec query, cloud::Source source) override
    {
        if (query.collectionPath.endsWith(QStringLiteral("/stages")))
            throw std::runtime_error("permission-denied: étapes");
        co_return co_await inner().runQuery(std::move(query), source);
    }
};

// The host window and closeSheets() come from the SheetHost base, which is destroyed after the
// members declared here. The destructor therefore has to tear the screen down itself.
class CampaignRoutingScreenTest : public ::testing::Test, protected test::SheetHost {
protected:
    CampaignRoutingScreenTest()
    {
        // Sign-in comes first because the administrator's uid is part of the first seeded path.
        admin = fixture.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(fixture.services(), {});
        // Merged, so that fields the user document may already hold survive the added name; the
        // other seeds are written whole.
        put("tenants/t1/users/" + admin.uid, {{"displayName", "Zoé Admin"}}, true);
        put("tenants/t1/users/u-awa", {{"displayName", "Awa"}});
        // Stage s2 is written before s1, so a list that merely followed the order of writing would
        // fail the stage checks.
        put("tenants/t1/stages/s2", {{"name", "Devis"}, {"order", 2}});
        put("tenants/t1/stages/s1", {{"name", "Nouveau"}, {"order", 1}});
    }
    ~CampaignRoutingScreenTest() override
    {
        // The order matters: sheets go first, then the screen, then the installed cloud app they
        // may still use. Left to its parent, the screen would be deleted with the host, after the
        // fixture and its store are gone. A test that already deleted the screen leaves the
        // QPointer null, and deleting null does nothing.
        closeSheets();
        delete screen.data();
        cloud::resetCloudApp();
    }

    // Blocks until the write is done, so a seed is in the store before the screen opens.
    void put(const QString& path, const QVariantMap& data, bool merge = false)
    {
        test::await(fixture.documents()->doc(path).set(data, merge));
    }
    QList<cloud::DocumentSnapshot> rules()
    {
        // Reads the collection without going through the screen, so a check on it proves what was
        // stored rather than what is displayed.
        return test::await(fixture.documents()->collection("tenants/t1/campaignRules").get()).docs;
    }

    // The role belongs to this model alone: asking for "agent" changes what the screen is told,
    // while the fixture stays signed in as tenant_admin.
    models::AppUser user(const QString& role = QStringLiteral("tenant_admin")) const
    {
        return models::AppUser(admin.uid, QStringLiteral("Zoé"), admin.email, QStringLiteral("t1"), role);
    }
    static models::Tenant workspace(bool whatsapp = true)
    {
        models::Tenant t;
        t.id = QStringLiteral("t1");
        t.modules.whatsapp = whatsapp;
        return t;
    }

    // Builds the screen as a child of the host and remembers it in the QPointer. Pass waitLoaded
    // as false for a screen that is expected to show just a message. The documents argument lets a
    // test slip in a store that fails.
    CampaignRoutingScreen* open(std::optional<models::AppUser> who, std::optional<models::Tenant> tenant = workspace(),
                                bool waitLoaded = true, std::shared_ptr<cloud::DocumentStore> documents = nullptr)
    {
        CampaignRoutingScreen::Deps deps;
        deps.user = std::move(who);
        deps.tenant = std::move(tenant);
        deps.documents = std::move(documents);
        screen = new CampaignRoutingScreen(std::move(deps), &host);
        screen->resize(host.size());
        screen->show();
        if (waitLoaded) {
            // EXPECT rather than ASSERT, since ASSERT needs a function returning void. After a
            // timeout the test goes on with a screen that has not loaded.
            EXPECT_TRUE(waitUntil([&] { return screen->loaded(); }));
        }
        return screen;
    }

    // Searches all descendants, and gives null when no widget has both the name and the type.
    // Tests use that null to show that a control was not built.
    template<class T>
    T* child(const QString& name) const
    {
        return screen->findChild<T*>(name);
    }
    // The sheet lives in its own top-level window, so it is looked for among the application's
    // windows and not under the screen. Returns null if none becomes visible before waitUntil
    // gives up, so callers assert on the result before using it.
    QWidget* form()
    {
        QWidget* found = nullptr;
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!found && top != &host && top->isVisible())
                    found = top->findChild<QWidget*>(QStringLiteral("campaignRoutingForm"));
            return found != nullptr;
        });
        return found;
    }
    static void pick(QComboBox* box, const QString& text)
    {
        const int index = box->findText(text);
        // findText gives -1 for a missing entry. The assertion then leaves pick() but not the
        // calling test, which continues with the box unchanged.
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        // Qt emits activated for a choice made by the user, not for setCurrentIndex, so it is sent
        // by hand to reach code listening to either signal.
        emit box->activated(index);
    }
    static QStringList items(const QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    // Accepts null, so a caller can pass the result of a failed lookup.
    static const ui::SnackBar* snackOn(const QWidget* w) { return w ? ui::SnackBar::current(w) : nullptr; }
    QString snack() const
    {
        const ui::SnackBar* bar = snackOn(&host);
        return bar ? bar->message() : QString();
    }
    // Gives one "title | action" string per visible rule row, in child order, so comparing the
    // whole list checks the order as well. The underscore in the prefix matters: without it, the
    // title and action labels inside a row would match too.
    QStringList rowTexts() const
    {
        QStringList texts;
        for (QWidget* row : screen->findChildren<QWidget*>())
            if (row->objectName().startsWith(QStringLiteral("campaignRoutingRule_")) && row->isVisibleTo(screen))
                texts << row->findChild<QLabel*>(QStringLiteral("campaignRoutingRuleTitle"))->text() + QStringLiteral(" | ")
                             + row->findChild<QLabel*>(QStringLiteral("campaignRoutingRuleAction"))->text();
        return texts;
    }

    test::CloudFixture fixture;
    test::TestUser admin;
    // Goes null as soon as the screen is deleted, whether by a test, the destructor or its parent.
    QPointer<CampaignRoutingScreen> screen;
};

TEST_F(CampaignRoutingScreenTest, WithoutWorkspaceOrTheRightShowsOnlyAMessage)
{
    const QString denied = QStringLiteral("Accès refusé : réservé à l'administrateur.");
    // Having no user gives its own message even though a workspace is present. The other three
    // share the refusal text: a wrong role, a module switched off, and a tenant that is absent.
    const struct {
        const char* why;
        std::optional<models::AppUser> who;
        std::optional<models::Tenant> tenant;
        QString text;
    } cases[] = {
        {"nobody", std::nullopt, workspace(), QStringLiteral("Aucune entreprise.")},
        {"an agent", user(QStringLiteral("agent")), workspace(), denied},
        {"WhatsApp off", user(), workspace(false), denied},
        {"workspace not read", user(), std::nullopt, denied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        open(c.who, c.tenant, false);
        EXPECT_EQ(child<QLabel>("campaignRoutingMessage")->text(), c.text);
        EXPECT_EQ(child<QWidget>("campaignRoutingAdd"), nullptr);
        EXPECT_EQ(child<QWidget>("campaignRoutingIntro"), nullptr);
        if (QString(c.why) == "an agent")
            test::shootWidget(screen, "campaign-routing-refused");
        // Removed before the next case; otherwise the host would gather several screens, one on
        // top of the other.
        delete screen.data();
    }
}

TEST_F(CampaignRoutingScreenTest, RowsFollowTheStoreInPriorityOrder)
{
    // Written as b, a, c while the priorities are 1, 0, 2, so the order of writing cannot pass for
    // the expected one.
    put("tenants/t1/campaignRules/b", {{"priority", 1}, {"keyword", "soldes"}, {"stage", "Devis"}});
    put("tenants/t1/campaignRules/a",
        {{"priority", 0}, {"sourceId", "1203"}, {"keyword", "promo"}, {"agentName", "Awa"}, {"stage", "Devis"}});
    put("tenants/t1/campaignRules/c", {{"priority", 2}, {"enabled", false}});
    open(user());
    ASSERT_TRUE(waitUntil([&] { return rowTexts().size() == 3; }));
    // Rule a holds both an identifier and a keyword, and its title shows the identifier. Rule c
    // has neither criterion nor action, which gives the catch-all title and the "no action" text.
    EXPECT_EQ(rowTexts(), (QStringList{"Pub #1203 | → Awa   📈 Devis", "Mot-clé « soldes » | 📈 Devis",
                                       "Toute publicité | (aucune action)"}));
    EXPECT_FALSE(child<QWidget>("campaignRoutingRule_c")->findChild<QCheckBox*>("campaignRoutingRuleEnabled")->isChecked());
    // Awa comes first although the administrator was seeded first.
    EXPECT_EQ(screen->members(), (QList<data::TeamMember>{{"Awa", "u-awa"}, {"Zoé Admin", admin.uid}}));
    EXPECT_EQ(screen->stageNames(), (QStringList{"Nouveau", "Devis"}));
    test::shootWidget(screen, "campaign-routing-list");

    child<QWidget>("campaignRoutingRule_c")->findChild<QCheckBox*>("campaignRoutingRuleEnabled")->click();
    // Still three documents, with c now enabled: the click must update the existing rule and not
    // add another.
    EXPECT_TRUE(waitUntil([&] { return rules().size() == 3 && test::await(fixture.documents()
                                                                   ->doc("tenants/t1/campaignRules/c")
                                                                   .get())
                                                          .data.value("enabled")
                                                          .toBool(); }));
}

TEST_F(CampaignRoutingScreenTest, ANewRuleIsSavedFromTheSheet)
{
    open(user());
    ASSERT_TRUE(waitUntil([&] { return child<QLabel>("campaignRoutingEmpty") != nullptr; }));
    child<QPushButton>("campaignRoutingAdd")->click();
    QWidget* sheet = form();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<QLabel*>("campaignRoutingFormTitle")->text(), QStringLiteral("Nouvelle règle"));
    // A new rule starts in the mode that matches any advertisement, which needs no text, so the
    // text field is hidden.
    EXPECT_TRUE(sheet->findChild<QPushButton*>("campaignRoutingMode_all")->isChecked());
    auto* text = sheet->findChild<QLineEdit*>("campaignRoutingFormText");
    EXPECT_FALSE(text->isVisibleTo(sheet));
    auto* agent = sheet->findChild<QComboBox*>("campaignRoutingFormAgent");
    auto* stage = sheet->findChild<QComboBox*>("campaignRoutingFormStage");
    // The first entry of both boxes stands for no choice, which lets a rule carry an agent without
    // a stage or the reverse.
    EXPECT_EQ(items(agent), (QStringList{"(Aucun — étape seule)", "Awa", "Zoé Admin"}));
    EXPECT_EQ(items(stage), (QStringList{"— Aucune —", "Nouveau", "Devis"}));

    sheet->findChild<QPushButton*>("campaignRoutingMode_keyword")->click();
    EXPECT_TRUE(text->isVisibleTo(sheet));
    EXPECT_EQ(sheet->findChild<QLabel*>("campaignRoutingFormTextLabel")->text(), QStringLiteral("Mot-clé du titre/texte"));
    // The surrounding spaces are deliberate: they must survive the mode changes below, yet the
    // stored keyword is "promo".
    text->setText(QStringLiteral("  promo  "));
    sheet->findChild<QPushButton*>("campaignRoutingMode_sourceId")->click();
    EXPECT_EQ(sheet->findChild<QLabel*>("campaignRoutingFormTextLabel")->text(), QStringLiteral("Id de la pub"));
    EXPECT_EQ(text->text(), QStringLiteral("  promo  ")) << "changing the mode keeps the typed text";
    sheet->findChild<QPushButton*>("campaignRoutingMode_keyword")->click();
    pick(agent, QStringLiteral("Zoé Admin"));
    pick(stage, QStringLiteral("Devis"));
    test::shootWidget(sheet->window(), "campaign-routing-sheet");
    sheet->findChild<QPushButton*>("campaignRoutingFormSave")->click();

    ASSERT_TRUE(waitUntil([&] { return snack() == QStringLiteral("Règle enregistrée ✅"); }));
    const auto docs = rules();
    ASSERT_EQ(docs.size(), 1);
    // The mode at the time of saving decides which criterion is kept: the text was also shown
    // under the identifier mode, yet sourceId is stored empty. The agent is stored by uid and by
    // name, and the first rule of an empty collection gets priority 0.
    EXPECT_EQ(docs[0].data, (QVariantMap{{"sourceId", ""},
                                         {"keyword", "promo"},
                                         {"agentUid", admin.uid},
                                         {"agentName", "Zoé Admin"},
                                         {"stage", "Devis"},
                                         {"priority", qint64(0)},
                                         {"enabled", true}}));
    EXPECT_TRUE(waitUntil([&] { return rowTexts() == QStringList{"Mot-clé « promo » | → Zoé Admin   📈 Devis"}; }));
}

TEST_F(CampaignRoutingScreenTest, ARefusedRuleKeepsTheSheetOpenWithWhatWasTyped)
{
    open(user());
    // Opened directly rather than by the button, so that the test holds the task and can wait for
    // the end of the editing. The task must not be awaited yet, because it needs the clicks below
    // to finish.
    QCoro::Task<void> editing = screen->openForm(std::nullopt);
    QWidget* sheet = form();
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QPushButton*>("campaignRoutingMode_sourceId")->click();
    sheet->findChild<QLineEdit*>("campaignRoutingFormText")->setText(QStringLiteral(" 1203 "));
    sheet->findChild<QPushButton*>("campaignRoutingFormSave")->click();
    test::drainEvents();

    // The refusal is looked for on the sheet, not on the host, since the sheet stays open in
    // front.
    const ui::SnackBar* refusal = snackOn(sheet);
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->message(), QStringLiteral("Choisissez un agent ou une étape."));
    EXPECT_EQ(refusal->kind(), ui::SnackKind::Failure);
    EXPECT_TRUE(sheet->isVisible());
    // The text keeps its spaces on screen: trimming applies to the saved value, not to the field.
    EXPECT_EQ(sheet->findChild<QLineEdit*>("campaignRoutingFormText")->text(), QStringLiteral(" 1203 "));
    EXPECT_TRUE(sheet->findChild<QPushButton*>("campaignRoutingMode_sourceId")->isChecked());
    test::shootWidget(sheet->window(), "campaign-routing-sheet-refused");
    EXPECT_TRUE(rules().isEmpty());

    // A stage alone is enough to complete the rule, and the agent uid is then stored as an empty
    // string.
    pick(sheet->findChild<QComboBox*>("campaignRoutingFormStage"), QStringLiteral("Nouveau"));
    sheet->findChild<QPushButton*>("campaignRoutingFormSave")->click();
    test::await(std::move(editing));
    const auto docs = rules();
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs[0].data.value("sourceId"), QVariant("1203"));
    EXPECT_EQ(docs[0].data.value("stage"), QVariant("Nouveau"));
    EXPECT_EQ(docs[0].data.value("agentUid"), QVariant(""));
}

TEST_F(CampaignRoutingScreenTest, EditingKeepsThePriorityAndWhatTheListsNoLongerHold)
{
    // Neither u-gone nor "Ancienne" is among the seeded members and stages, and both criteria are
    // filled so that the choice of mode can be seen.
    const QVariantMap kept{{"sourceId", "1203"}, {"keyword", "promo"},  {"agentUid", "u-gone"}, {"agentName", "Parti"},
                           {"stage", "Ancienne"}, {"priority", qint64(7)}, {"enabled", false}};
    put("tenants/t1/campaignRules/r", kept);
    open(user());
    QCoro::Task<void> editing = screen->openForm(models::CampaignRule::fromMap("r", kept));
    QWidget* sheet = form();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<QLabel*>("campaignRoutingFormTitle")->text(), QStringLiteral("Modifier la règle"));
    EXPECT_TRUE(sheet->findChild<QPushButton*>("campaignRoutingMode_sourceId")->isChecked());
    EXPECT_EQ(sheet->findChild<QLineEdit*>("campaignRoutingFormText")->text(), QStringLiteral("1203"));
    // The two boxes treat a vanished value differently: the agent is still offered by name, while
    // the stage box falls back to its empty entry. Saving without touching that box must
    // nevertheless leave "Ancienne" in the store, as the final comparison requires.
    EXPECT_EQ(sheet->findChild<QComboBox*>("campaignRoutingFormAgent")->currentText(), QStringLiteral("Parti"));
    EXPECT_EQ(sheet->findChild<QComboBox*>("campaignRoutingFormStage")->currentText(), QStringLiteral("— Aucune —"));
    EXPECT_FALSE(sheet->findChild<QCheckBox*>("campaignRoutingFormActive")->isChecked());
    sheet->findChild<QPushButton*>("campaignRoutingFormSave")->click();
    test::await(std::move(editing));

    QVariantMap expected = kept;
    expected.insert("keyword", "");
    EXPECT_EQ(rules()[0].data, expected) << "saved from the identifier mode, the keyword is emptied";
}

TEST_F(CampaignRoutingScreenTest, FailedWritesAndReadsShowTheirTextInRed)
{
    const QVariantMap stored{{"priority", 0}, {"keyword", "promo"}, {"stage", "Devis"}, {"enabled", true}};
    put("tenants/t1/campaignRules/r", stored);
    open(user(), workspace(), true, std::make_shared<RoutingUnreadableStages>(fixture.documents()));
    const ui::SnackBar* bar = snackOn(&host);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->kind(), ui::SnackKind::Failure);
    EXPECT_EQ(bar->message(), QStringLiteral("Échec : permission-denied: étapes"));
    // The members could have been read, as the store fails on stages alone; the two lists are
    // filled together or not at all.
    EXPECT_TRUE(screen->members().isEmpty()) << "a failed read leaves both lists empty";
    EXPECT_TRUE(screen->stageNames().isEmpty());

    // Installed after the seeding write, which goes to the same collection.
    fixture.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/campaignRules"));
    ASSERT_TRUE(waitUntil([&] { return child<QWidget>("campaignRoutingRule_r") != nullptr; }));
    QCoro::Task<void> editing = screen->openForm(models::CampaignRule::fromMap("r", stored));
    QWidget* sheet = form();
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QPushButton*>("campaignRoutingFormSave")->click();
    // The task ends even though the write is refused. This failure is shown on the host, unlike an
    // incomplete rule, whose message appears on the sheet.
    test::await(std::move(editing));
    bar = snackOn(&host);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->kind(), ui::SnackKind::Failure);
    EXPECT_NE(bar->message(), QStringLiteral("Règle enregistrée ✅"));
    EXPECT_TRUE(bar->message().contains(QStringLiteral("permission-denied"))) << bar->message().toStdString();

    auto* toggle = child<QWidget>("campaignRoutingRule_r")->findChild<QCheckBox*>("campaignRoutingRuleEnabled");
    // Clears the previous message, so that the next failure found can come from the toggle alone.
    ui::SnackBar::current(&host)->dismiss();
    toggle->click();
    ASSERT_TRUE(waitUntil([&] { return snackOn(&host) && snackOn(&host)->kind() == ui::SnackKind::Failure; }));
    fixture.faults()->clear();
    // The click unticked the box but the store still holds true, so the display has to return to
    // ticked. The row is looked up again on each poll, because the widget may have been replaced
    // meanwhile.
    EXPECT_TRUE(waitUntil([&] {
        auto* row = child<QWidget>("campaignRoutingRule_r");
        auto* shown = row ? row->findChild<QCheckBox*>("campaignRoutingRuleEnabled") : nullptr;
        return shown && shown->isChecked();
    }));
}

TEST_F(CampaignRoutingScreenTest, DeletingAsksFirst)
{
    put("tenants/t1/campaignRules/r", {{"priority", 0}, {"keyword", "promo"}, {"stage", "Devis"}});
    open(user());
    ASSERT_TRUE(waitUntil([&] { return child<QWidget>("campaignRoutingRule_r") != nullptr; }));
    const auto remove = [&] {
        child<QWidget>("campaignRoutingRule_r")->findChild<QAbstractButton*>("campaignRoutingRuleDelete")->click();
    };
    const auto dialog = [&] {
        QDialog* found = nullptr;
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == "campaignRoutingDeleteDialog" && top->isVisible())
                    found = qobject_cast<QDialog*>(top);
            return found != nullptr;
        });
        return found;
    };
    remove();
    QDialog* asked = dialog();
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->findChild<QLabel*>("campaignRoutingDeleteText")->text(),
              QStringLiteral("Supprimer la règle « Mot-clé « promo » » ?"));
    asked->findChild<QPushButton*>("campaignRoutingDeleteCancel")->click();
    test::drainEvents();
    // Cancelling must leave the rule stored; the second round confirms and waits for the
    // collection to become empty.
    EXPECT_EQ(rules().size(), 1);

    remove();
    dialog()->findChild<QPushButton*>("campaignRoutingDeleteConfirm")->click();
    EXPECT_TRUE(waitUntil([&] { return rules().isEmpty(); }));
}

} // namespace
