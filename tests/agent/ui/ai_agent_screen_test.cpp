/*
 * Opens the AI agent settings screen on a fixture store and functions server, works its controls
 * by object name and compares what ends up in the tenant document. Most tests follow one path:
 * store() writes aiConfig, open() builds the screen, the screen loads, controls are changed, and
 * saveNow() waits for the save before stored() reads the result back. The consumption card has its
 * own path, fed by the reply to aiUsageReport and announced by usageFinished. The screen is held
 * by a QPointer, so a test may delete it and open another one.
 */
#include "agent/ui/ai_agent_screen.h"

#include "agent/data/ai_agent_repository.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "platform/cloud/local/local_faults.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>

using namespace zerya;
using test::FakeFunctionsServer;
using test::waitUntil;
using ui::AiAgentScreen;

namespace {

const QString kAiAgentTestDoc = QStringLiteral("tenants/t1");

class AiAgentScreenTest : public ::testing::Test, protected test::SheetHost {
protected:
    AiAgentScreenTest()
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false); // the pictures show the real look
        admin = fixture.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(fixture.services(), {});
    }
    // The screen must go before resetCloudApp() and before the fixture members it uses. A test
    // that has already deleted it leaves the QPointer null, and deleting null does nothing.
    ~AiAgentScreenTest() override
    {
        fixture.faults()->clear();
        closeSheets();
        delete screen.data();
        cloud::resetCloudApp();
    }

    // Merges, so a second call in the same test replaces the keys it names and leaves the rest of
    // the tenant document in place.
    void store(const QVariantMap& aiConfig)
    {
        test::await(fixture.documents()->doc(kAiAgentTestDoc).set(QVariantMap{{"aiConfig", aiConfig}}, true));
    }
    // Asks for the server's copy, so a check does not rest on a locally cached one. A missing
    // aiConfig gives an empty map.
    QVariantMap stored()
    {
        const cloud::DocumentSnapshot snap =
            test::await(fixture.documents()->doc(kAiAgentTestDoc).get(cloud::Source::Server));
        return snap.data.value(QStringLiteral("aiConfig")).toMap();
    }

    // The defaults describe a user who is let in; the refusal test changes one of them at a time.
    // It returns without waiting for the load, which lets a test attach a spy or wait for a
    // failure instead.
    void open(const QString& role = QStringLiteral("tenant_admin"), bool whatsapp = true,
              const QString& tenantId = QStringLiteral("t1"))
    {
        AiAgentScreen::Deps deps;
        deps.user = models::AppUser(admin.uid, QStringLiteral("Zoé"), admin.email, tenantId, role);
        models::Tenant tenant;
        tenant.id = tenantId;
        tenant.modules.whatsapp = whatsapp;
        deps.tenant = tenant;
        deps.documents = fixture.documents();
        deps.client = data::CallableClient(functions.url(), nullptr);
        // Takes the place of real navigation: the name is recorded first, then onOpen, when set,
        // plays what happens in the opened screen. The caller's await lasts until that is over.
        deps.openScreen = [this](QWidget*, QString name) -> QCoro::Task<void> {
            opened << name;
            if (onOpen)
                co_await onOpen(name);
        };
        screen = new AiAgentScreen(std::move(deps), &host);
        screen->resize(host.size());
        screen->show();
    }
    // A failed ASSERT here leaves only this helper, not the test that called it.
    void openLoaded()
    {
        open();
        ASSERT_TRUE(waitUntil([&] { return screen->loaded(); }));
    }

    template<class T>
    T* find(const QString& name) const
    {
        return screen->findChild<T*>(name);
    }
    // Pending events are handled first, so that a change just made has reached the widgets.
    // Visibility is taken relative to the screen, and a widget that does not exist counts as not
    // shown.
    bool shown(const QString& name) const
    {
        test::drainEvents();
        QWidget* w = find<QWidget>(name);
        return w && w->isVisibleTo(screen);
    }
    // Saves and waits for the answer.
    bool saveNow()
    {
        // Attached before the click, so that a save ending at once would still be counted.
        QSignalSpy finished(screen.data(), &AiAgentScreen::saveFinished);
        find<QPushButton>("aiAgentSave")->click();
        EXPECT_TRUE(waitUntil([&] { return finished.count() > 0; }));
        // The signal's first argument tells success. On a timeout the list is empty and the result
        // is false, on top of the failed expectation.
        return !finished.isEmpty() && finished.first().first().toBool();
    }
    void click(const QString& name) { find<QCheckBox>(name)->click(); }

    test::CloudFixture fixture;
    test::TestUser admin;
    FakeFunctionsServer functions;
    QPointer<AiAgentScreen> screen;
    QStringList opened;
    // Empty unless a test sets it; openScreen then only records the name.
    std::function<QCoro::Task<void>(QString)> onOpen;
};

} // namespace

TEST_F(AiAgentScreenTest, RefusesWithoutTheRight)
{
    // The first two rows show that the role and the WhatsApp module are both needed, with the same
    // refusal for either. The third passes both and fails on the empty tenant id, which has its
    // own message.
    const struct {
        QString role;
        bool whatsapp;
        QString tenantId;
        QString shownName;
        QString text;
    } cases[] = {
        {"agent", true, "t1", "aiAgentRefused", "Accès refusé : réservé à l'administrateur."},
        {"tenant_admin", false, "t1", "aiAgentRefused", "Accès refusé : réservé à l'administrateur."},
        {"tenant_admin", true, "", "aiAgentNoWorkspace", "Aucune entreprise."},
    };
    for (const auto& c : cases) {
        open(c.role, c.whatsapp, c.tenantId);
        EXPECT_FALSE(screen->allowed());
        ASSERT_TRUE(shown(c.shownName)) << c.role.toStdString();
        EXPECT_EQ(find<QLabel>(c.shownName)->text(), c.text);
        // The button is not built at all here, unlike after a failed read, where it is only
        // hidden.
        EXPECT_EQ(find<QWidget>("aiAgentSave"), nullptr);
        delete screen.data();
    }
}

TEST_F(AiAgentScreenTest, EditsTheCopyAndSavesOnlyItsKeys)
{
    // learningEnabled and handoffDigest have no control touched in this test; they are stored so
    // that the end can check that a save leaves them alone.
    store({{"enabled", false},
           {"tone", "sobre"},
           {"replyDelaySeconds", 5},
           {"learningEnabled", false},
           {"handoffDigest", QVariantMap{{"hour", 18}}},
           {"tools", QVariantMap{{"entrepriseLookup", true}, {"entrepriseDomaines", QVariantMap{{"salaire", false}}}}}});
    openLoaded();
    EXPECT_EQ(find<QLineEdit>("aiAgentTone")->text(), QStringLiteral("sobre"));
    EXPECT_EQ(find<QLineEdit>("aiAgentDelay")->text(), QStringLiteral("5"));
    EXPECT_TRUE(shown("aiAgentDomains"));
    EXPECT_FALSE(find<QCheckBox>("aiAgentDomain_salaire")->isChecked());
    // stock has no stored value and still shows ticked: a domain missing from the map counts as
    // on, and only a stored false, as for salaire, unticks it.
    EXPECT_TRUE(find<QCheckBox>("aiAgentDomain_stock")->isChecked());

    // Agent off: its switches show their values and cannot change; the others can.
    const QStringList gated = {"aiAgentWhatsapp", "aiAgentMessenger", "aiAgentClientContext", "aiAgentClientHistory",
                               "aiAgentFollowUpCompose", "aiAgentSetStage", "aiAgentOrders", "aiAgentMissedCall"};
    for (const QString& name : gated)
        EXPECT_FALSE(find<QCheckBox>(name)->isEnabled()) << name.toStdString();
    for (const QString name : {"aiAgentEnabled", "aiAgentGreetOnce", "aiAgentNoPrice", "aiAgentCatalog",
                                "aiAgentWebPages", "aiAgentEntrepriseLookup"})
        EXPECT_TRUE(find<QCheckBox>(name)->isEnabled()) << name.toStdString();
    click("aiAgentEnabled");
    EXPECT_TRUE(find<QCheckBox>("aiAgentMessenger")->isEnabled());
    EXPECT_FALSE(find<QCheckBox>("aiAgentClientHistory")->isEnabled()); // needs the client record too
    click("aiAgentClientContext");
    EXPECT_TRUE(find<QCheckBox>("aiAgentClientHistory")->isEnabled());
    click("aiAgentClientHistory");
    click("aiAgentClientContext"); // off again: the purchases stay as they were
    EXPECT_TRUE(screen->working().clientHistory);
    find<QPushButton>("aiAgentLength_short")->click();
    find<QCheckBox>("aiAgentDomain_salaire")->click();
    find<QCheckBox>("aiAgentDomain_stock")->click();
    find<QCheckBox>("aiAgentDomain_stock")->click(); // off and on again: written true
    // The spaces around this text are deliberate input: unlike the tone and the objective, this
    // field is expected to be stored untrimmed.
    find<QPlainTextEdit>("aiAgentEntrepriseKnowledge")->setPlainText(QStringLiteral(" marge secrète "));

    // Typed texts count only at the save.
    find<QLineEdit>("aiAgentTone")->setText(QStringLiteral("  direct  "));
    find<QPlainTextEdit>("aiAgentObjective")->setPlainText(QStringLiteral(" Vendre "));
    find<QLineEdit>("aiAgentDelay")->setText(QStringLiteral(" 12 "));
    find<QLineEdit>("aiAgentFollowUpHours")->setText(QStringLiteral("36"));
    // The store still holds the old tone after all the edits above, so nothing is written before
    // the save button is used.
    EXPECT_EQ(stored().value("tone"), QVariant("sobre"));
    test::shootWidget(screen, QStringLiteral("ai-agent-settings"));
    // Extra pictures of the lower parts of the form, taken only when the variable is set. The
    // paste area is toggled twice, so the save below starts from the same form either way.
    if (!qEnvironmentVariableIsEmpty("ZERYA_TEST_SHOTS")) {
        find<QToolButton>("aiAgentPasteToggle")->click();
        QScrollBar* scroll = find<QScrollArea>("aiAgentForm")->verticalScrollBar();
        scroll->setValue(scroll->maximum() / 2);
        test::shootWidget(screen, QStringLiteral("ai-agent-settings-middle"));
        scroll->setValue(scroll->maximum());
        test::shootWidget(screen, QStringLiteral("ai-agent-settings-end"));
        find<QToolButton>("aiAgentPasteToggle")->click();
    }

    ASSERT_TRUE(saveNow());
    // Read straight after the save, while the bar of that save is the current one.
    EXPECT_EQ(ui::SnackBar::current(screen)->message(), QStringLiteral("Agent IA enregistré ✅"));
    const QVariantMap after = stored();
    EXPECT_EQ(after.value("enabled"), QVariant(true));
    EXPECT_EQ(after.value("clientHistory"), QVariant(true));
    EXPECT_EQ(after.value("clientContext"), QVariant(false));
    EXPECT_EQ(after.value("tone"), QVariant("direct"));
    EXPECT_EQ(after.value("objective"), QVariant("Vendre"));
    EXPECT_EQ(after.value("replyLength"), QVariant("short"));
    // Typed as " 12 ": the spaces are dropped and the number is stored.
    EXPECT_EQ(after.value("replyDelaySeconds").toInt(), 12);
    EXPECT_EQ(after.value("followUpAfterHours").toInt(), 36);
    EXPECT_EQ(after.value("entrepriseKnowledge"), QVariant(" marge secrète "));
    const QVariantMap domains = after.value("tools").toMap().value("entrepriseDomaines").toMap();
    // salaire was ticked once and went from false to true; stock was unticked and ticked again.
    // The whole map is compared, so writing a third domain would fail here.
    EXPECT_EQ(domains, (QVariantMap{{"salaire", true}, {"stock", true}})); // untouched domains are not written
    // The other writers' keys survive.
    EXPECT_EQ(after.value("learningEnabled"), QVariant(false));
    EXPECT_EQ(after.value("handoffDigest").toMap().value("hour").toInt(), 18);
}

TEST_F(AiAgentScreenTest, ARefusedDelayKeepsThePreviousOne)
{
    // A negative number and a word are turned down, and the stored 5 stays. 0 is a valid delay and
    // must not be mistaken for a missing value.
    const struct {
        QString typed;
        int saved;
    } cases[] = {{"-3", 5}, {"cinq", 5}, {"0", 0}};
    for (const auto& c : cases) {
        // Puts 5 back before each case, so that a result of 5 comes from this case and not from an
        // earlier save.
        store({{"replyDelaySeconds", 5}});
        openLoaded();
        find<QLineEdit>("aiAgentDelay")->setText(c.typed);
        ASSERT_TRUE(saveNow());
        EXPECT_EQ(stored().value("replyDelaySeconds").toInt(), c.saved) << c.typed.toStdString();
        // The field is rewritten as well: after "cinq" it shows 5, so what is seen matches what is
        // stored.
        EXPECT_EQ(find<QLineEdit>("aiAgentDelay")->text(), QString::number(c.saved));
        delete screen.data();
    }
}

TEST_F(AiAgentScreenTest, AFailedReadOffersARetryAndBlocksTheSave)
{
    store({{"tone", "sobre"}});
    // Replaces the map with plain text, a type the screen cannot read as settings; that is what
    // makes the load fail.
    test::await(fixture.documents()->doc(kAiAgentTestDoc).update({{"aiConfig", "pas une carte"}}));
    open();
    ASSERT_TRUE(waitUntil([&] { return screen->loadFailed(); }));
    ASSERT_TRUE(shown("aiAgentLoadFailure"));
    EXPECT_FALSE(find<QLabel>("aiAgentLoadFailureText")->text().isEmpty());
    EXPECT_FALSE(shown("aiAgentSave"));
    test::shootWidget(screen, QStringLiteral("ai-agent-read-failed"));
    // Nothing written over a record that could not be read.
    test::await(screen->save());
    EXPECT_EQ(stored().value("aiConfig"), QVariant());
    // Read without stored(), which converts aiConfig to a map and would turn this text into an
    // empty one.
    EXPECT_EQ(test::await(fixture.documents()->doc(kAiAgentTestDoc).get(cloud::Source::Server))
                  .data.value("aiConfig"),
              QVariant("pas une carte"));

    // The record is repaired from outside, then the retry has to bring the form back without the
    // screen being rebuilt.
    test::await(fixture.documents()->doc(kAiAgentTestDoc).update({{"aiConfig", QVariantMap{{"tone", "sobre"}}}}));
    find<QPushButton>("aiAgentLoadFailureRetry")->click();
    ASSERT_TRUE(waitUntil([&] { return screen->loaded(); }));
    EXPECT_FALSE(screen->loadFailed());
    EXPECT_TRUE(shown("aiAgentSave"));
    EXPECT_TRUE(find<QPushButton>("aiAgentSave")->isEnabled());
    EXPECT_EQ(find<QLineEdit>("aiAgentTone")->text(), QStringLiteral("sobre"));
}

TEST_F(AiAgentScreenTest, AFailedSaveSaysWhyAndKeepsTheEntries)
{
    openLoaded();
    click("aiAgentEnabled");
    find<QLineEdit>("aiAgentTone")->setText(QStringLiteral("direct"));
    // Refuses access to the tenant document only after the screen has loaded, so it is the save
    // that meets the error and not the first read.
    fixture.faults()->refuse(QStringLiteral("permission-denied"), kAiAgentTestDoc);
    EXPECT_FALSE(saveNow());
    ui::SnackBar* bar = ui::SnackBar::current(screen);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->kind(), ui::SnackKind::Failure);
    EXPECT_FALSE(bar->message().isEmpty());
    // The screen must leave its saving state on failure too, or the button would stay disabled and
    // the user could not try again.
    EXPECT_FALSE(screen->saving());
    EXPECT_TRUE(find<QPushButton>("aiAgentSave")->isEnabled());
    EXPECT_TRUE(screen->working().enabled);
    EXPECT_EQ(find<QLineEdit>("aiAgentTone")->text(), QStringLiteral("direct"));

    fixture.faults()->clear();
    // Nothing is typed again: the second save sends the entries that survived the first.
    ASSERT_TRUE(saveNow());
    EXPECT_EQ(stored().value("tone"), QVariant("direct"));
}

TEST_F(AiAgentScreenTest, ShowsTheMonthsConsumption)
{
    // Registered before open(), because the screen asks for the report by itself. The reply has
    // one channel with a known label and one, zzz, without.
    functions.on("aiUsageReport", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::ok(QVariantMap{
            {"usage", QVariantMap{{"periodKey", "2026-12"},
                                  {"calls", 42},
                                  {"costUsd", 1},
                                  {"inputTokens", 1000000},
                                  {"outputTokens", 200000},
                                  {"cacheReadTokens", 30000},
                                  {"cacheWriteTokens", 4567},
                                  {"byChannel", QVariantMap{{"whatsapp", QVariantMap{{"calls", 40}, {"costUsd", 0.004}}},
                                                            {"zzz", QVariantMap{{"calls", 2}, {"costUsd", 2.5}}}}}}},
            {"effectif", QVariantMap{{"model", "gpt-4o"}}},
        });
    });
    // 12345 letters with no heading: the text counts as a single section, and its length shows up
    // in both labels checked below.
    store({{"knowledgeText", QString(12345, QLatin1Char('a'))}});
    open();
    // The spy needs an existing screen, so it comes after open(); the signal arrives later, while
    // waitUntil() runs.
    QSignalSpy usage(screen.data(), &AiAgentScreen::usageFinished);
    ASSERT_TRUE(waitUntil([&] { return usage.count() > 0; }));
    ASSERT_TRUE(shown("aiAgentUsageCard"));
    QStringList rows;
    for (QWidget* row : find<QWidget>("aiAgentUsageCard")->findChildren<QWidget*>("aiAgentUsageRow"))
        rows << row->findChild<QLabel*>("aiAgentUsageLabel")->text() + " = " +
                    row->findChild<QLabel*>("aiAgentUsageValue")->text();
    // The token row adds the four counts: 1000000 + 200000 + 30000 + 4567 = 1234567. A channel's
    // number in brackets is its calls. A cost of 0.004 dollars is shown as 0,4 ¢, while 2.5 stays
    // in dollars, and an unknown channel appears under its own code.
    EXPECT_EQ(rows, (QStringList{"Coût estimé = 1,00 $", "Appels = 42", "Tokens = 1 234 567",
                                 "Réponses WhatsApp (40) = 0,4 ¢", "zzz (2) = 2,50 $"}));
    EXPECT_EQ(find<QLabel>("aiAgentUsageTitle")->text(), QStringLiteral("Consommation — 2026-12"));
    // The reply gives a model under effectif and none under parTenant, so the label adds that it
    // is the platform's default. The next test supplies both and gets no such note.
    EXPECT_EQ(find<QLabel>("aiAgentUsageModel")->text(), QStringLiteral("Modèle : gpt-4o (défaut de la plateforme)"));
    EXPECT_TRUE(find<QLabel>("aiAgentUsageKnowledge")->text().startsWith(
        QStringLiteral("Votre document de connaissance fait 12 345 caractères ;")));
    EXPECT_EQ(find<QLabel>("aiAgentKnowledgeSubtitle")->text(), QStringLiteral("1 section(s) · 12 345 caractères"));
    // Both follow the field as it is typed, saved or not.
    find<QPlainTextEdit>("aiAgentKnowledge")->setPlainText(QString());
    EXPECT_EQ(find<QLabel>("aiAgentKnowledgeSubtitle")->text(),
              QStringLiteral("Vide — l'agent ne sait rien de votre entreprise"));
    EXPECT_TRUE(find<QLabel>("aiAgentUsageKnowledge")->text().contains(QStringLiteral("fait 0 caractères")));
    // Emptying the knowledge field refreshed the labels from local text; the report itself was
    // fetched once.
    EXPECT_EQ(functions.callCount("aiUsageReport"), 1);
    test::shootWidget(screen, QStringLiteral("ai-agent-consumption"));
}

TEST_F(AiAgentScreenTest, AMonthWithoutCallsOrWithoutReport)
{
    functions.on("aiUsageReport", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::ok(
            QVariantMap{{"usage", QVariantMap{{"periodKey", "2026-12"}, {"calls", 0}}},
                        {"effectif", QVariantMap{{"model", "claude-sonnet-5"}}},
                        {"parTenant", QVariantMap{{"model", "claude-sonnet-5"}}}});
    });
    open();
    QSignalSpy usage(screen.data(), &AiAgentScreen::usageFinished);
    ASSERT_TRUE(waitUntil([&] { return usage.count() > 0; }));
    EXPECT_TRUE(shown("aiAgentUsageNone"));
    // With zero calls the card is still there, with its message and its model but not a single
    // row.
    EXPECT_EQ(find<QWidget>("aiAgentUsageCard")->findChildren<QWidget*>("aiAgentUsageRow").size(), 0);
    EXPECT_EQ(find<QLabel>("aiAgentUsageModel")->text(), QStringLiteral("Modèle : Sonnet 5 — intermédiaire"));
    delete screen.data();

    // Replaces the handler above, so the second screen receives an error instead of an empty
    // month.
    functions.on("aiUsageReport", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::error("INTERNAL", "Panne", 500);
    });
    open();
    QSignalSpy failed(screen.data(), &AiAgentScreen::usageFinished);
    ASSERT_TRUE(waitUntil([&] { return failed.count() > 0; }));
    // A failed report does not stop the settings from loading; the card is simply left out, and
    // usageFinished is still emitted.
    EXPECT_TRUE(screen->loaded());
    EXPECT_EQ(find<QWidget>("aiAgentUsageCard"), nullptr);
}

TEST_F(AiAgentScreenTest, TheKnowledgeEditorReloadsThePageLibraryDoesNot)
{
    store({{"knowledgeText", "Avant"}});
    openLoaded();
    // Plays the knowledge editor: it saves a new text through a repository of its own while the
    // screen waits. The page library gets no action, which leaves the reload as the difference to
    // be seen.
    onOpen = [this](QString name) -> QCoro::Task<void> {
        if (name == AiAgentScreen::kKnowledgeScreen) {
            const data::AiAgentRepository repository(QStringLiteral("t1"), fixture.documents());
            co_await repository.saveKnowledgeText(QStringLiteral("Après"));
        }
    };
    click("aiAgentMessenger"); // disabled while the agent is off: nothing changes
    // An unsaved change, used as a marker: it survives as long as the screen keeps its working
    // copy and disappears when that copy is read again.
    click("aiAgentCatalog");
    test::await(screen->openWebPages());
    EXPECT_TRUE(screen->working().catalogLookup); // kept after the page library

    // Attached after the first load and after the page library, so the load it counts is the one
    // that follows the knowledge editor.
    QSignalSpy reloaded(screen.data(), &AiAgentScreen::loadFinished);
    test::await(screen->openKnowledge());
    ASSERT_TRUE(waitUntil([&] { return reloaded.count() > 0 && screen->loaded(); }));
    EXPECT_EQ(opened, (QStringList{"AiWebPagesScreen", "KnowledgeScreen"}));
    EXPECT_FALSE(screen->working().catalogLookup); // unsaved changes give way to what is stored
    EXPECT_FALSE(screen->working().messenger);
    EXPECT_EQ(find<QPlainTextEdit>("aiAgentKnowledge")->toPlainText(), QStringLiteral("Après"));
}

// A whole document pasted with Markdown headings counts them as sections.
TEST_F(AiAgentScreenTest, APastedDocumentsMarkdownHeadingsAreItsSections)
{
    openLoaded();
    auto* field = find<QPlainTextEdit>("aiAgentKnowledge");
    // The headings sit at two levels and the first sentence stands before both. Pasting puts a
    // blank line ahead of each heading, drops the # signs and sets the title in capitals.
    QApplication::clipboard()->setText(QStringLiteral("Nous vendons des vélos.\n# Tarifs\nDix dollars.\n## Horaires\nLundi."));
    // paste() takes the widget's clipboard route, as a user's paste does; setPlainText() would go
    // round it.
    field->paste();
    EXPECT_EQ(field->toPlainText(),
              QStringLiteral("Nous vendons des vélos.\n\nTARIFS\nDix dollars.\n\nHORAIRES\nLundi."));
    // Three sections: the text before the first heading, then TARIFS, then HORAIRES.
    EXPECT_TRUE(find<QLabel>("aiAgentKnowledgeSubtitle")->text().startsWith(QStringLiteral("3 section(s)")));
}
