/*
 * Shows the AI lessons screen over a fixture store and functions server, and checks its lists, its
 * cards and its learning switch. Lessons are written under the tenant, open() waits until each
 * list has left its first page, and act() clicks a card's button and waits for the action to end.
 * Decisions go out as function calls, whereas a lesson changes list only when its document does,
 * so tests that need the move write the document themselves. The switch is different: it writes
 * straight to the tenant document and follows it.
 */
#include "agent/ui/ai_lessons_screen.h"

#include "common/theme/zerya_theme.h"
#include "session/section_registry.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

using namespace zerya;
using models::StatutLecon;
using test::FakeFunctionsServer;
using ui::AiLessonsScreen;
using ui::SnackBar;
using ui::SnackKind;

namespace {

using AiLessonsReply = FakeFunctionsServer::Reply;

class AiLessonsScreenTest : public ::testing::Test {
protected:
    // Both functions accept by default, with an empty reply; a test that wants a refusal registers
    // its own handler over this one.
    AiLessonsScreenTest() : admin(cloud.signInAs(QStringLiteral("tenant_admin")))
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        server.on(QStringLiteral("aiLessonDecide"), [](const auto&) { return AiLessonsReply::ok(QVariantMap()); });
        server.on(QStringLiteral("aiLessonRemove"), [](const auto&) { return AiLessonsReply::ok(QVariantMap()); });
    }

    // Runs before the members are destroyed, so the screen goes and the events it left behind are
    // handled while the store and the server still exist.
    ~AiLessonsScreenTest() override
    {
        screen.reset();
        test::drainEvents();
    }

    // A lesson of the case at Kolwezi; each one newer than the last.
    void put(const QString& id, const QVariantMap& more = {})
    {
        QVariantMap data{{"status", "pending"},
                         {"contactName", "Awa Kasongo"},
                         {"phone", "+243990000001"},
                         {"city", "Kolwezi"},
                         {"question", "Vous livrez à Likasi ?"},
                         {"reponseIa", "Oui, livraison gratuite partout."},
                         {"reponseHumaine", "La livraison à Likasi coûte 5 $, offerte dès 50 $."},
                         {"corrigePar", "Jean"},
                         {"regle", "Donner le prix de livraison hors de Kolwezi."},
                         {"createdAt", QDateTime(QDate(2026, 3, 1), QTime(8, 0)).addSecs(60 * ++m_lessons)}};
        // Last, so that a test's own values replace the defaults of the same name, createdAt
        // included.
        for (auto it = more.begin(); it != more.end(); ++it)
            data.insert(it.key(), it.value());
        test::await(cloud.documents()->doc(QStringLiteral("tenants/t1/aiLessons/") + id).set(data));
    }

    void open(const QString& role = QStringLiteral("tenant_admin"), bool whatsapp = true,
              const QString& tenantId = QStringLiteral("t1"))
    {
        AiLessonsScreen::Deps deps;
        deps.user = models::AppUser(admin.uid, QStringLiteral("Patron"), admin.email, tenantId, role);
        models::Tenant tenant;
        tenant.id = tenantId;
        tenant.modules.whatsapp = whatsapp;
        deps.tenant = tenant;
        deps.documents = cloud.documents();
        deps.client = data::CallableClient(server.url(), cloud.auth());
        // The new screen is built before the assignment destroys the previous one, so for a moment
        // a test that opens several has two alive.
        screen = std::make_unique<AiLessonsScreen>(std::move(deps));
        screen->resize(900, 900);
        screen->show();
        // A refused screen is not waited for: the wait reads the lists through list() and would
        // have nothing to look at.
        if (screen->allowed()) {
            // Each list shows its lessons, its empty state or its failure.
            ASSERT_TRUE(test::waitUntil([&] {
                // Page 0 is what a list shows until it has an answer, so a single list still on it
                // keeps the wait going.
                for (StatutLecon statut : models::statut_lecon::kTous)
                    if (list(statut)->currentIndex() == 0)
                        return false;
                return true;
            }));
        }
    }

    // The object name is the prefix followed by the state's code, so it changes whenever that code
    // does.
    QStackedWidget* list(StatutLecon statut) const
    {
        return screen->findChild<QStackedWidget*>(QStringLiteral("aiLessons") + models::statut_lecon::code(statut));
    }

    // Searches the cards of all the lists, so a lesson is found whichever tab it is in. Cards
    // share one object name and are told apart by their lessonId property.
    QWidget* card(const QString& id) const
    {
        for (QWidget* c : screen->findChildren<QWidget*>(QStringLiteral("aiLessonCard")))
            if (c->property("lessonId").toString() == id)
                return c;
        return nullptr;
    }

    template<class W = QWidget>
    W* inCard(const QString& id, const QString& name) const
    {
        // The result is null when the card is missing as well as when the card lacks that child,
        // so a test expecting null needs another check that the card is there.
        QWidget* c = card(id);
        return c ? c->findChild<W*>(name) : nullptr;
    }

    // Keeps the screen's order, as the tests check the order too.
    QStringList shownIds(StatutLecon statut) const
    {
        QStringList ids;
        for (const models::AiLesson& l : screen->lessons(statut))
            ids << l.id;
        return ids;
    }

    // Clicks a card's button and waits for its action to end.
    void act(const QString& id, const QString& button)
    {
        // wait() only sees emissions made after it starts, so this relies on the action ending
        // after click() has returned. A failed ASSERT leaves this helper but not the calling test.
        QSignalSpy finished(screen.get(), &AiLessonsScreen::actionFinished);
        auto* b = inCard<QPushButton>(id, button);
        ASSERT_NE(b, nullptr) << button.toStdString();
        b->click();
        ASSERT_TRUE(finished.wait(test::patienceMs()));
    }

    SnackBar* snack() const { return SnackBar::current(screen.get()); }

    QVariantMap storedConfig()
    {
        const auto snap = test::await(cloud.documents()->doc(QStringLiteral("tenants/t1")).get());
        return snap.data.value(QStringLiteral("aiConfig")).toMap();
    }

    // The screen is declared after the store and the server it uses. admin comes after cloud
    // because it is signed in through it.
    test::CloudFixture cloud;
    FakeFunctionsServer server;
    test::TestUser admin;
    std::unique_ptr<AiLessonsScreen> screen;
    int m_lessons = 0;
};

} // namespace

TEST_F(AiLessonsScreenTest, OnlyAnAdministratorWithWhatsappOpensIt)
{
    put("l1");
    struct Case {
        const char* role;
        bool whatsapp;
        bool allowed;
    };
    // Each refused row lacks one of the two conditions: the first the role, the second the module.
    const Case cases[] = {
        {"agent", true, false},
        {"tenant_admin", false, false},
        {"tenant_admin", true, true},
    };
    for (const Case& c : cases) {
        open(QString::fromLatin1(c.role), c.whatsapp);
        EXPECT_EQ(screen->allowed(), c.allowed) << c.role << c.whatsapp;
        auto* refused = screen->findChild<QLabel*>(QStringLiteral("aiLessonsRefused"));
        EXPECT_EQ(refused != nullptr, !c.allowed);
        // The lesson is in the store in all three cases, so its absence comes from the refusal and
        // not from an empty list.
        EXPECT_EQ(card(QStringLiteral("l1")) != nullptr, c.allowed);
        if (refused) {
            EXPECT_EQ(refused->text(), QStringLiteral("Accès refusé : réservé à l'administrateur."));
            test::shootWidget(screen.get(), QStringLiteral("ai_lessons_refused"));
        }
    }
}

TEST_F(AiLessonsScreenTest, EachTabShowsItsLessons)
{
    // l1 is built from the awkward values: a name made only of spaces, which makes the title fall
    // back to the phone number, and an empty question, whose block is then left out.
    put("l1", {{"contactName", "   "}, {"question", ""}, {"pourLEquipe", true}});
    put("l2");
    put("r1", {{"status", "retenue"}, {"decidedBy", "Marie"},
               {"decidedAt", QDateTime(QDate(2026, 3, 5), QTime(10, 0))}});
    put("r2", {{"status", "retenue"}});
    put("u1", {{"status", "archivee"}});
    open();

    // Newest first: l2 was written a minute after l1, and r2 a minute after r1.
    EXPECT_EQ(shownIds(StatutLecon::enAttente), (QStringList{"l2", "l1"}));
    EXPECT_EQ(shownIds(StatutLecon::retenue), (QStringList{"r2", "r1"}));
    EXPECT_EQ(card(QStringLiteral("u1")), nullptr) << "a lesson of no known state shows nowhere";

    EXPECT_EQ(inCard<QLabel>("l1", "aiLessonTitle")->text(), QStringLiteral("+243990000001"));
    EXPECT_EQ(inCard<QLabel>("l2", "aiLessonTitle")->text(), QStringLiteral("Awa Kasongo"));
    EXPECT_EQ(inCard<QLabel>("l1", "aiLessonCity")->text(), QStringLiteral("Kolwezi"));
    EXPECT_EQ(inCard("l1", "aiLessonQuestion"), nullptr);
    EXPECT_NE(inCard("l2", "aiLessonQuestion"), nullptr);
    EXPECT_EQ(inCard<QLabel>("l2", "aiLessonHumanLabel")->text(), QStringLiteral("VOUS AVEZ RÉPONDU — JEAN"));
    EXPECT_EQ(inCard<QPlainTextEdit>("l2", "aiLessonRule")->toPlainText(),
              QStringLiteral("Donner le prix de livraison hors de Kolwezi."));
    EXPECT_NE(inCard("l1", "aiLessonManuel"), nullptr) << "a lesson for the staff offers the manual";
    EXPECT_EQ(inCard("l2", "aiLessonManuel"), nullptr);
    // Without pourLEquipe there is no choice of destination on the card.
    EXPECT_EQ(inCard("l2", "aiLessonWhere"), nullptr);

    EXPECT_EQ(inCard<QLabel>("r1", "aiLessonDecision")->text(), QStringLiteral("Retenue par Marie le 05/03/2026"));
    // r2 has neither decidedBy nor decidedAt, so the line naming who decided is left out instead
    // of being shown half empty.
    EXPECT_EQ(inCard("r2", "aiLessonDecision"), nullptr);
    // Once retained, the rule is a plain label; on a pending card it sits in an editable field.
    EXPECT_EQ(inCard<QLabel>("r2", "aiLessonRuleText")->text(),
              QStringLiteral("Donner le prix de livraison hors de Kolwezi."));
    EXPECT_NE(inCard("r1", "aiLessonRetirer"), nullptr);
    EXPECT_EQ(inCard("r1", "aiLessonRetenir"), nullptr);

    QStackedWidget* setAside = list(StatutLecon::ignoree);
    EXPECT_EQ(setAside->currentWidget()->findChild<QLabel*>(QStringLiteral("aiLessonsEmptyText"))->text(),
              QStringLiteral("Rien d'écarté."));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("aiLessonsBannerTitle"))->text(),
              QStringLiteral("L'agent relève ses erreurs"));
    // The test stores no learningEnabled value, and the switch is on: a missing key means that
    // learning is active.
    EXPECT_TRUE(screen->findChild<ui::ToggleSwitch*>(QStringLiteral("aiLessonsSwitch"))->isChecked());

    auto* tabs = screen->findChild<QTabBar*>(QStringLiteral("aiLessonsTabs"));
    auto* pages = screen->findChild<QStackedWidget*>(QStringLiteral("aiLessonsPages"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("À examiner"));
    test::shootWidget(screen.get(), QStringLiteral("ai_lessons_pending"));
    tabs->setCurrentIndex(1);
    // The tab bar and the pages are separate widgets, so this checks that choosing a tab turns the
    // page.
    EXPECT_EQ(pages->currentIndex(), 1);
    test::shootWidget(screen.get(), QStringLiteral("ai_lessons_retained"));
    tabs->setCurrentIndex(2);
    test::shootWidget(screen.get(), QStringLiteral("ai_lessons_empty"));
}

TEST_F(AiLessonsScreenTest, DecisionsSendTheirExactArguments)
{
    struct Case {
        const char* id;
        QVariantMap lesson;
        const char* chip; // clicked first when set
        QString typed;    // the rule field's new text when set
        const char* button;
        const char* function;
        QVariantMap args;
        QString snack;
    };
    // What is sent depends on the card. Retaining a staff lesson adds cible, manuel once that chip
    // is clicked and connaissance otherwise, while a lesson not marked for the staff has no cible
    // at all. Setting aside sends neither rule nor cible, even with the manual chip chosen, and
    // removing sends the id alone.
    const Case cases[] = {
        {"staffManual", {{"pourLEquipe", true}}, "aiLessonManuel", "  Facturer la livraison hors de Kolwezi.  ",
         "aiLessonRetenir", "aiLessonDecide",
         {{"lessonId", "staffManual"}, {"decision", "retenir"}, {"regle", "Facturer la livraison hors de Kolwezi."},
          {"cible", "manuel"}},
         "Précision ajoutée au manuel de procédures."},
        {"staffKnowledge", {{"pourLEquipe", true}}, nullptr, {}, "aiLessonRetenir", "aiLessonDecide",
         {{"lessonId", "staffKnowledge"}, {"decision", "retenir"},
          {"regle", "Donner le prix de livraison hors de Kolwezi."}, {"cible", "connaissance"}},
         "Consigne retenue. L'agent la suit dès son prochain message."},
        {"client", {{"regle", "  "}}, nullptr, {}, "aiLessonRetenir", "aiLessonDecide",
         {{"lessonId", "client"}, {"decision", "retenir"}, {"regle", ""}},
         "Consigne retenue. L'agent la suit dès son prochain message."},
        {"setAside", {{"pourLEquipe", true}}, "aiLessonManuel", {}, "aiLessonEcarter", "aiLessonDecide",
         {{"lessonId", "setAside"}, {"decision", "ignorer"}}, "Correction écartée."},
        {"kept", {{"status", "retenue"}}, nullptr, {}, "aiLessonRetirer", "aiLessonRemove",
         {{"lessonId", "kept"}}, "Consigne retirée du document."},
    };
    // All lessons are stored before the screen opens, so every case works on a screen that also
    // holds the others' cards.
    for (const Case& c : cases)
        put(QString::fromLatin1(c.id), c.lesson);
    open();
    test::shootWidget(screen.get(), QStringLiteral("ai_lessons_staff_choice"));
    for (const Case& c : cases) {
        const QString id = QString::fromLatin1(c.id);
        // Drops the requests of the previous case, so that the count of one below concerns this
        // case alone.
        server.clear();
        if (c.chip)
            inCard<QPushButton>(id, QString::fromLatin1(c.chip))->click();
        if (!c.typed.isEmpty())
            inCard<QPlainTextEdit>(id, QStringLiteral("aiLessonRule"))->setPlainText(c.typed);
        act(id, QString::fromLatin1(c.button));
        const QList<FakeFunctionsServer::Request> requests = server.requests();
        ASSERT_EQ(requests.size(), 1) << c.id;
        EXPECT_EQ(requests[0].function, QString::fromLatin1(c.function)) << c.id;
        // Whole maps are compared, so an extra argument fails as well as a wrong one. The typed
        // rule has lost its outer spaces, and the rule of the client case, only spaces, is sent as
        // an empty string.
        EXPECT_EQ(requests[0].data.toMap(), c.args) << c.id;
        ASSERT_NE(snack(), nullptr) << c.id;
        EXPECT_EQ(snack()->kind(), SnackKind::Success) << c.id;
        EXPECT_EQ(snack()->message(), c.snack) << c.id;
        // The server accepted but no document changed, so the lesson is still listed. Keeping its
        // button disabled prevents a second decision during that interval.
        EXPECT_FALSE(inCard<QPushButton>(id, QString::fromLatin1(c.button))->isEnabled())
            << c.id << ": busy until the lesson leaves the list";
    }
}

TEST_F(AiLessonsScreenTest, AFailedDecisionShowsTheRefusalAndFreesTheCard)
{
    // Replaces the accepting handler of the fixture. The message given here is the one expected in
    // the snack bar, word for word.
    server.on(QStringLiteral("aiLessonDecide"), [](const auto&) {
        return AiLessonsReply::error(QStringLiteral("PERMISSION_DENIED"),
                                     QStringLiteral("Seul un administrateur peut trancher."), 403);
    });
    put("l1");
    open();
    inCard<QPlainTextEdit>("l1", "aiLessonRule")->setPlainText(QStringLiteral("Ma consigne"));
    act(QStringLiteral("l1"), QStringLiteral("aiLessonRetenir"));
    ASSERT_NE(snack(), nullptr);
    EXPECT_EQ(snack()->kind(), SnackKind::Failure);
    EXPECT_EQ(snack()->message(), QStringLiteral("Seul un administrateur peut trancher."));
    // Unlike after a success, both buttons come back, since the lesson is still to be decided.
    EXPECT_TRUE(inCard<QPushButton>("l1", "aiLessonRetenir")->isEnabled());
    EXPECT_TRUE(inCard<QPushButton>("l1", "aiLessonEcarter")->isEnabled());
    EXPECT_EQ(inCard<QPlainTextEdit>("l1", "aiLessonRule")->toPlainText(), QStringLiteral("Ma consigne"));
    test::shootWidget(screen.get(), QStringLiteral("ai_lessons_refused_decision"));
}

TEST_F(AiLessonsScreenTest, ACardKeepsTheStateOfItsOwnLesson)
{
    // Written first, so it is listed below newer: when the card above leaves, this one moves up
    // and could wrongly take over what that card held.
    put("older", {{"pourLEquipe", true}, {"regle", "Règle de la seconde"}});
    put("newer", {{"pourLEquipe", true}});
    open();
    ASSERT_EQ(shownIds(StatutLecon::enAttente), (QStringList{"newer", "older"}));
    inCard<QPlainTextEdit>("older", "aiLessonRule")->setPlainText(QStringLiteral("Tapé avant"));
    // newer is set to the manual and then made busy, while older receives only typed text. The
    // checks after the move look for any of this passing from one to the other.
    inCard<QPushButton>("newer", "aiLessonManuel")->click();
    act(QStringLiteral("newer"), QStringLiteral("aiLessonRetenir"));

    // The cloud retains it: it leaves the pending list for the retained one.
    test::await(cloud.documents()->doc(QStringLiteral("tenants/t1/aiLessons/newer"))
                    .set(QVariantMap{{"status", "retenue"}}, true));
    // Waits for both lists together, since one may be refreshed before the other.
    ASSERT_TRUE(test::waitUntil([&] {
        return shownIds(StatutLecon::enAttente) == QStringList{"older"} &&
               shownIds(StatutLecon::retenue) == QStringList{"newer"};
    }));
    EXPECT_EQ(inCard<QPlainTextEdit>("older", "aiLessonRule")->toPlainText(), QStringLiteral("Tapé avant"));
    EXPECT_TRUE(inCard<QPushButton>("older", "aiLessonRetenir")->isEnabled());
    // Still on its own choice: the manual chip was clicked on newer, not here.
    EXPECT_TRUE(inCard<QPushButton>("older", "aiLessonConnaissance")->isChecked());
    EXPECT_TRUE(inCard<QPushButton>("newer", "aiLessonRetirer")->isEnabled()) << "a new card in its new tab";

    // A new lesson above it starts from its own rule; the text typed below stays.
    test::await(cloud.documents()->doc(QStringLiteral("tenants/t1/aiLessons/x"))
                    .set(QVariantMap{{"status", "pending"}, {"regle", "Une autre"},
                                     {"createdAt", QDateTime(QDate(2026, 4, 1), QTime(8, 0))}}));
    // Dated 1 April, x is newer than any lesson written by put(), so it is inserted at the top and
    // pushes older down again.
    ASSERT_TRUE(test::waitUntil([&] { return shownIds(StatutLecon::enAttente) == QStringList({"x", "older"}); }));
    EXPECT_EQ(inCard<QPlainTextEdit>("x", "aiLessonRule")->toPlainText(), QStringLiteral("Une autre"));
    EXPECT_EQ(inCard<QPlainTextEdit>("older", "aiLessonRule")->toPlainText(), QStringLiteral("Tapé avant"));
}

TEST_F(AiLessonsScreenTest, TheSwitchWritesItsKeyAndFollowsTheDocument)
{
    // Stores a setting unrelated to the switch, to show later that writing the switch leaves it in
    // place.
    test::await(cloud.documents()->doc(QStringLiteral("tenants/t1")).set(
        QVariantMap{{"aiConfig", QVariantMap{{"tone", "sec"}}}}, true));
    open();
    auto* toggle = screen->findChild<ui::ToggleSwitch*>(QStringLiteral("aiLessonsSwitch"));
    auto* title = screen->findChild<QLabel*>(QStringLiteral("aiLessonsBannerTitle"));
    // Waits until the value has really been read; before that, an on state would not show what a
    // missing key means.
    ASSERT_TRUE(test::waitUntil([&] { return screen->actifRead(); }));
    EXPECT_TRUE(screen->actif()) << "no stored key: on";
    QSignalSpy written(screen.get(), &AiLessonsScreen::switchWritten);
    toggle->click();
    ASSERT_TRUE(written.wait(test::patienceMs()));
    // The end of the write and the arrival of the changed document are two separate events, so
    // each is waited for.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->actif(); }));
    EXPECT_EQ(title->text(), QStringLiteral("L'agent ne relève plus rien"));
    EXPECT_FALSE(toggle->isChecked());
    // Compared as a whole: the write added its one key, and tone is still there.
    EXPECT_EQ(storedConfig(), (QVariantMap{{"tone", "sec"}, {"learningEnabled", false}}));
    test::shootWidget(screen.get(), QStringLiteral("ai_lessons_switched_off"));

    // Switched on again from elsewhere: the banner follows.
    test::await(cloud.documents()->doc(QStringLiteral("tenants/t1")).update(
        QVariantMap{{"aiConfig.learningEnabled", true}}));
    ASSERT_TRUE(test::waitUntil([&] { return screen->actif(); }));
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(title->text(), QStringLiteral("L'agent relève ses erreurs"));
}

TEST_F(AiLessonsScreenTest, AFailedSwitchWriteShowsTheStoredValue)
{
    // A workspace without a document: the write fails, nothing is stored.
    open(QStringLiteral("tenant_admin"), true, QStringLiteral("t9"));
    auto* toggle = screen->findChild<ui::ToggleSwitch*>(QStringLiteral("aiLessonsSwitch"));
    ASSERT_TRUE(test::waitUntil([&] { return screen->actifRead(); }));
    QSignalSpy written(screen.get(), &AiLessonsScreen::switchWritten);
    toggle->click();
    ASSERT_TRUE(written.wait(test::patienceMs()));
    // The click had turned the switch off. When the write fails it goes back to on, the value for
    // a missing key.
    EXPECT_TRUE(toggle->isChecked());
    // No message accompanies this failure: the switch going back is what the user sees.
    EXPECT_EQ(SnackBar::current(screen.get()), nullptr);
}

TEST_F(AiLessonsScreenTest, AnUnreadableLessonFailsItsList)
{
    // A number where a text is expected makes the lesson unreadable. Its whole list then shows the
    // failure page instead of quietly leaving one lesson out.
    put("bad", {{"contactName", 3}});
    put("kept", {{"status", "retenue"}});
    open();
    QStackedWidget* pending = list(StatutLecon::enAttente);
    EXPECT_EQ(pending->currentWidget()->objectName(), QStringLiteral("aiLessonsFailure"));
    EXPECT_EQ(pending->currentWidget()->findChild<QLabel*>(QStringLiteral("aiLessonsFailureTitle"))->text(),
              QStringLiteral("La liste ne descend pas."));
    EXPECT_FALSE(pending->currentWidget()->findChild<QLabel*>(QStringLiteral("aiLessonsFailureError"))->text().isEmpty());
    test::shootWidget(screen.get(), QStringLiteral("ai_lessons_failure"));
    EXPECT_NE(card(QStringLiteral("kept")), nullptr) << "the other lists stand";
}

TEST_F(AiLessonsScreenTest, TheHelpButtonOpensTheLearningHelp)
{
    int opened = 0;
    // The registry outlives the test and this opener holds a reference to the local counter, so
    // the entry has to be replaced before the function returns.
    ui::registerSheet(QStringLiteral("AiLearningHelpSheet"), [&opened](QWidget*, const ui::ScreenArgs&) -> QCoro::Task<void> {
        ++opened;
        co_return;
    });
    open();
    screen->findChild<QToolButton*>(QStringLiteral("aiLessonsHelp"))->click();
    EXPECT_TRUE(test::waitUntil([&] { return opened == 1; }));
    // An empty opener takes the place of the lambda, whose reference to opened ends with this
    // test.
    ui::registerSheet(QStringLiteral("AiLearningHelpSheet"), ui::SheetOpener());
}
