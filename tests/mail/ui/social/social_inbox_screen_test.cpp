/*
 * Drives the social inbox screen against an in-process cloud, a fake functions server and a
 * virtual clock, then checks what its widgets show. Thread and comment documents are stored
 * through the cloud fixture, the screen is opened on the same cloud, and its rows, chips, tab
 * counts and snack bars are read back by object name. Stored data reaches the widgets later, so
 * checks on it poll first, while checks on typing and clicks follow at once. Time moves only
 * through the clock, which makes ages and snack bar lifetimes exact.
 */
#include "mail/ui/social/social_inbox_screen.h"

#include "base/clock.h"
#include "common/theme/zerya_theme.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/basics/elided_label.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <future>

using namespace zerya;
using test::await;
using test::FakeFunctionsServer;
using test::waitUntil;
using ui::SnackBar;
using ui::SocialInboxScreen;

namespace {

using Reply = FakeFunctionsServer::Reply;

// Owns the fakes and one screen at a time. The screen has no parent widget, so a test that opens a
// second one must delete the first itself.
class SocialInboxScreenTest : public ::testing::Test {
protected:
    SocialInboxScreenTest() : admin(cloud.signInAs(QStringLiteral("tenant_admin")))
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
    }

    ~SocialInboxScreenTest() override
    {
        // Goes first because the screen uses the cloud, the server and this fixture's callback,
        // all destroyed after this body. When the test has already deleted the screen, the
        // QPointer is null and the delete does nothing. Draining then handles events still queued
        // while the fakes are alive.
        delete screen;
        test::drainEvents();
    }

    // Negative values lie in the past. Counting from the virtual clock keeps the ages exact:
    // at(-120) shows as "2 min" however slowly the test runs.
    QDateTime at(qint64 secondsFromNow) const { return clock.now().addSecs(secondsFromNow); }

    // Returns once the write is done, not once an open screen has shown it, so wait on the screen
    // afterwards. Writing an id again replaces the whole document: leaving out nonLus brings a
    // thread back to zero unread.
    void fil(const QString& id, QVariantMap data)
    {
        await(cloud.documents()->doc("tenants/t1/socialThreads/" + id).set(data));
    }

    void commentaire(const QString& id, QVariantMap data)
    {
        await(cloud.documents()->doc("tenants/t1/socialComments/" + id).set(data));
    }

    // Three threads: 2 unread waiting for a reply, none unread and answered,
    // 5 unread whose window closed.
    void troisFils()
    {
        fil("a", {{"nom", "Awa Diallo"}, {"dernierMessage", "Bonjour, le prix ?"}, {"dernierA", at(-120)},
                  {"nonLus", 2}, {"fenetreExpireA", at(3600)}});
        fil("b", {{"nom", "Jean"}, {"dernierMessage", "Merci"}, {"dernierA", at(-7200)}, {"nonLus", 0},
                  {"repondu", true}, {"dernierEntrant", false}, {"fenetreExpireA", at(3600)},
                  {"reponduAilleurs", true}});
        // No fenetreExpireA at all counts as a closed window, and no nom gives the generic title.
        fil("c", {{"reseau", "instagram"}, {"dernierMessage", "Vous livrez ?"}, {"dernierA", at(-3 * 86400)},
                  {"nonLus", 5}, {"repondu", true}});
    }

    // Shows the screen at once, since isVisible checks and mouse clicks need a shown widget. It
    // does not wait for data.
    void open(models::AppUser user)
    {
        SocialInboxScreen::Deps deps;
        deps.user = std::move(user);
        deps.documents = cloud.documents();
        deps.client = data::CallableClient(server.url(), cloud.auth());
        // Stands in for opening a conversation: only the id is recorded, for the test to compare.
        // The lambda holds this, so the screen must not outlive the fixture.
        deps.ouvrirFil = [this](const models::FilSocial& f) { ouverts << f.id; };
        screen = new SocialInboxScreen(std::move(deps));
        screen->resize(900, 700);
        screen->show();
    }

    void openAsAdmin()
    {
        open(models::AppUser(admin.uid, QStringLiteral("Patron"), admin.email, QStringLiteral("t1"),
                             QStringLiteral("tenant_admin")));
    }

    // Polls because the list arrives after open returns. A timeout ends this helper only, not the
    // calling test, so later failures in the same test may stem from it.
    void waitForRows(int count)
    {
        ASSERT_TRUE(waitUntil([&] { return rows().size() == count; })) << rows().size();
    }

    QList<QWidget*> rows() const
    {
        QList<QWidget*> out;
        // A row taken out of the layout can stay a child of the screen for a while, and
        // findChildren would still return it. Requiring a filId and a place in the parent's layout
        // counts just the rows in the current list.
        for (QWidget* w : screen->findChildren<QWidget*>(QStringLiteral("socialFilLigne")))
            if (!w->property("filId").isNull() && w->parentWidget() && w->parentWidget()->layout()
                && w->parentWidget()->layout()->indexOf(w) >= 0)
                out << w;
        return out;
    }

    // Null when the thread is not listed. labelIn accepts that null, but a direct findChild on the
    // result does not.
    QWidget* row(const QString& id) const
    {
        for (QWidget* w : rows())
            if (w->property("filId").toString() == id)
                return w;
        return nullptr;
    }

    static QString labelIn(QWidget* in, const QString& name)
    {
        auto* label = in ? in->findChild<QLabel*>(name) : nullptr;
        return label && !label->isHidden() ? label->text() : QStringLiteral("<none>");
    }

    QPushButton* chip(models::FiltreFil filtre) const
    {
        for (QPushButton* b : screen->findChildren<QPushButton*>(QStringLiteral("socialFiltre")))
            if (b->property("filtre").toInt() == static_cast<int>(filtre))
                return b;
        return nullptr;
    }

    QString noMatch() const
    {
        // isVisible, unlike isHidden, also requires every ancestor to be shown, so the text counts
        // only when the user could see it.
        auto* label = screen->findChild<QLabel*>(QStringLiteral("socialFilsAucun"));
        return label && label->isVisible() ? label->text() : QString();
    }

    // Sends real key presses, which add to the text already there. Clear the field before typing
    // another search.
    void type(const QString& text)
    {
        QTest::keyClicks(screen->findChild<QLineEdit*>(QStringLiteral("zeryaSearchInput")), text);
    }

    // An empty result means that no bar is showing, which is how the tests see that one has
    // expired.
    QString snack() const
    {
        SnackBar* bar = SnackBar::current(screen);
        return bar ? bar->message() : QString();
    }

    // Goes through the action, as a user would, and returns without waiting for the server.
    // Calling retrouverLesNoms directly gives something to await instead.
    void recover()
    {
        screen->findChild<QAction*>(QStringLiteral("socialRetrouverLesNoms"))->trigger();
    }

    // Declaration order matters: scopedClock refers to clock, and admin is signed in through
    // cloud, so each must come after what it uses.
    VirtualClock clock;
    ScopedClock scopedClock{clock};
    test::CloudFixture cloud;
    test::TestUser admin;
    FakeFunctionsServer server;
    QPointer<SocialInboxScreen> screen;
    QStringList ouverts;
};

} // namespace

TEST_F(SocialInboxScreenTest, CountsTheUnreadInTheTabTheChipsAndTheRows)
{
    troisFils();
    // Only k1 counts as pending. The others are each ruled out by one flag: already read, written
    // by us, or deleted.
    commentaire("k1", {{"message", "Prix ?"}, {"recuA", at(-60)}});
    commentaire("k2", {{"message", "Lu"}, {"recuA", at(-60)}, {"lu", true}});
    commentaire("k3", {{"message", "Nous"}, {"recuA", at(-60)}, {"deNous", true}});
    commentaire("k4", {{"message", "Effacé"}, {"recuA", at(-60)}, {"supprime", true}});
    openAsAdmin();
    waitForRows(3);

    // The tab adds up messages, 2 + 0 + 5 = 7, while the unread chip below counts threads, a and
    // c, hence 2.
    EXPECT_EQ(labelIn(screen, "socialOngletMessagesCompte"), "7");
    ASSERT_TRUE(waitUntil([&] { return screen->commentairesEnAttente() == 1; }));
    EXPECT_EQ(labelIn(screen, "socialOngletCommentairesCompte"), "1");
    EXPECT_EQ(chip(models::FiltreFil::tous)->text(), QStringLiteral("Tous · 3"));
    EXPECT_EQ(chip(models::FiltreFil::nonLus)->text(), QStringLiteral("Non lus · 2"));
    EXPECT_EQ(chip(models::FiltreFil::aRepondre)->text(), QStringLiteral("À répondre · 1"));
    EXPECT_TRUE(chip(models::FiltreFil::tous)->isChecked());

    // Newest first, each unread row with its own count.
    QStringList order;
    for (QWidget* r : rows())
        order << r->property("filId").toString();
    EXPECT_EQ(order, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(labelIn(row("a"), "socialFilNonLus"), "2");
    EXPECT_EQ(labelIn(row("b"), "socialFilNonLus"), "<none>");
    EXPECT_EQ(labelIn(row("c"), "socialFilNonLus"), "5");
    EXPECT_EQ(labelIn(row("a"), "socialFilAge"), "2 min");
    EXPECT_EQ(labelIn(row("c"), "socialFilAge"), "3 j");
    // The "Vous : " prefix comes from dernierEntrant being false on b: the last message was ours.
    EXPECT_EQ(row("b")->findChild<ui::ElidedLabel*>("socialFilApercu")->text(), QStringLiteral("Vous : Merci"));

    QTest::mouseClick(row("b"), Qt::LeftButton);
    EXPECT_EQ(ouverts, QStringList{"b"});
    test::shootWidget(screen, QStringLiteral("social-inbox"));
}

TEST_F(SocialInboxScreenTest, TheThirdLineTellsAClosedWindowAndAnAnswerMadeElsewhere)
{
    troisFils();
    // The window closed one second ago, against one hour left for a and b, so d tests an expiry
    // date that is past rather than absent.
    fil("d", {{"nom", "Zoé"}, {"dernierA", at(-10)}, {"fenetreExpireA", at(-1)}, {"reponduAilleurs", true},
              {"photo", "javascript:alert(1)"}});
    // Overwrites the b stored by troisFils to give it a picture, so the list holds four rows, not
    // five.
    fil("b", {{"nom", "Jean"}, {"dernierA", at(-7200)}, {"fenetreExpireA", at(3600)}, {"reponduAilleurs", true},
              {"photo", "http://127.0.0.1:9/jean.jpg"}});
    openAsAdmin();
    waitForRows(4);
    // Only an address that may be fetched reaches the picture cache.
    EXPECT_EQ(row("d")->findChild<QWidget*>("socialFilAvatar")->property("photo").toString(), "");
    EXPECT_EQ(row("b")->findChild<QWidget*>("socialFilAvatar")->property("photo").toString(),
              "http://127.0.0.1:9/jean.jpg");
    struct Case {
        const char* id;
        const char* fermee;
        const char* ailleurs;
    };
    const Case cases[] = {
        {"a", "<none>", "<none>"},
        {"b", "<none>", "répondu hors Zerya"},
        {"c", "fenêtre fermée", "<none>"},
        {"d", "fenêtre fermée", "répondu hors Zerya"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(labelIn(row(c.id), "socialFilFenetreFermee"), QString::fromUtf8(c.fermee));
        EXPECT_EQ(labelIn(row(c.id), "socialFilReponduAilleurs"), QString::fromUtf8(c.ailleurs));
    }
    // A nameless Instagram thread: the generic title, the Instagram mark.
    EXPECT_EQ(row("c")->findChild<ui::ElidedLabel*>("socialFilTitre")->text(), QStringLiteral("Contact Messenger"));
    EXPECT_EQ(row("c")->findChild<QWidget*>("socialFilAvatar")->property("reseau").toString(), "instagram");
    // Thread a stores no reseau, and facebook is the default.
    EXPECT_EQ(row("a")->findChild<QWidget*>("socialFilAvatar")->property("reseau").toString(), "facebook");
}

TEST_F(SocialInboxScreenTest, SearchAndFiltersTellWhyNothingShows)
{
    troisFils();
    openAsAdmin();
    waitForRows(3);

    type(QStringLiteral("zzz"));
    // No wait here: filtering happens as the keys arrive, without going back to the cloud.
    EXPECT_EQ(rows().size(), 0);
    EXPECT_EQ(noMatch(), QStringLiteral("Aucune conversation ne correspond à « zzz »."));
    // Counts stay those of the whole list.
    EXPECT_EQ(chip(models::FiltreFil::tous)->text(), QStringLiteral("Tous · 3"));
    auto* clear = screen->findChild<QToolButton*>(QStringLiteral("zeryaSearchClear"));
    ASSERT_TRUE(clear->isVisible());
    QTest::mouseClick(clear, Qt::LeftButton);
    waitForRows(3);

    // Matches "Awa Diallo", so the search ignores case.
    type(QStringLiteral("AWA"));
    waitForRows(1);
    EXPECT_NE(row("a"), nullptr);
    QTest::mouseClick(clear, Qt::LeftButton);
    waitForRows(3);

    // Everything answered, everything read.
    fil("a", {{"nom", "Awa Diallo"}, {"dernierA", at(-120)}, {"repondu", true}});
    fil("c", {{"reseau", "instagram"}, {"dernierA", at(-3 * 86400)}, {"repondu", true}});
    // The total falls from 7 to 0 only when both rewrites have arrived, so the chips are clicked
    // on the final list.
    ASSERT_TRUE(waitUntil([&] { return screen->nonLusMessages() == 0; }));
    QTest::mouseClick(chip(models::FiltreFil::aRepondre), Qt::LeftButton);
    EXPECT_EQ(noMatch(), QStringLiteral("Rien n'attend de réponse."));
    EXPECT_TRUE(chip(models::FiltreFil::aRepondre)->isChecked());
    EXPECT_TRUE(chip(models::FiltreFil::aRepondre)->font().bold());
    EXPECT_FALSE(chip(models::FiltreFil::tous)->isChecked());
    QTest::mouseClick(chip(models::FiltreFil::nonLus), Qt::LeftButton);
    EXPECT_EQ(noMatch(), QStringLiteral("Tout est lu."));
    // At zero the chip drops its number, and the tab count is hidden rather than showing 0.
    EXPECT_EQ(chip(models::FiltreFil::nonLus)->text(), QStringLiteral("Non lus"));
    EXPECT_EQ(labelIn(screen, "socialOngletMessagesCompte"), "<none>");
}

TEST_F(SocialInboxScreenTest, AnEmptyInboxAndARefusedUser)
{
    openAsAdmin();
    auto* etat = screen->findChild<QStackedWidget*>(QStringLiteral("socialFilsEtat"));
    ASSERT_TRUE(waitUntil([&] { return etat->currentWidget()->objectName() == "socialFilsVide"; }));
    EXPECT_EQ(labelIn(screen, "socialFilsVideTitre"), QStringLiteral("Aucun message privé"));
    test::shootWidget(screen, QStringLiteral("social-inbox-empty"));
    // The loop opens its own screens, and open would overwrite this pointer without freeing the
    // screen.
    delete screen;

    struct Case {
        const char* role;
        const char* tenant;
        bool canComments;
        bool acces;
    };
    // The two agent rows differ only in canComments, which alone decides their access.
    const Case cases[] = {
        {"agent", "t1", false, false},
        {"agent", "t1", true, true},
        {"tenant_admin", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        models::AppUser user(admin.uid, QStringLiteral("Awa"), admin.email, QString::fromLatin1(c.tenant),
                             QString::fromLatin1(c.role));
        user.canComments = c.canComments;
        open(user);
        EXPECT_EQ(labelIn(screen, "socialInboxSansAcces") != "<none>", !c.acces);
        // Without access the tab bar is not built at all, rather than hidden.
        EXPECT_EQ(screen->findChild<QTabBar*>(QStringLiteral("socialInboxOnglets")) != nullptr, c.acces);
        delete screen;
    }
}

TEST_F(SocialInboxScreenTest, AFailingListShowsTheProgressAgainUntilTheNextList)
{
    troisFils();
    openAsAdmin();
    waitForRows(3);
    auto* etat = screen->findChild<QStackedWidget*>(QStringLiteral("socialFilsEtat"));
    // A stored count that is not a number fails the whole list.
    fil("e", {{"nom", "Ida"}, {"dernierA", at(-5)}, {"nonLus", "trois"}});
    // One bad document among four is enough to go back to page 0 and hide the tab count, even
    // though the other three are still valid.
    ASSERT_TRUE(waitUntil([&] { return etat->currentIndex() == 0; }));
    EXPECT_EQ(labelIn(screen, "socialOngletMessagesCompte"), "<none>");
    // Correcting the document is enough to bring the list back on the same screen, with no
    // reopening. The count becomes 2 + 0 + 5 + 1 = 8.
    fil("e", {{"nom", "Ida"}, {"dernierA", at(-5)}, {"nonLus", 1}});
    waitForRows(4);
    EXPECT_EQ(etat->currentIndex(), 2);
    EXPECT_EQ(labelIn(screen, "socialOngletMessagesCompte"), "8");
}

TEST_F(SocialInboxScreenTest, NameRecoveryRunsOnceAndTellsWhatItFound)
{
    // Holds back the reply so that the running state and the first snack bar can be checked before
    // any result. The future is shared because the handler captures a copy, which a plain
    // std::future does not allow.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    server.on("retrouverLesNoms", [released](const FakeFunctionsServer::Request&) {
        released.wait();
        return Reply::ok(QVariantMap{{"trouves", 3}, {"manques", 2}, {"total", 9}, {"raison", "Compte privé"}});
    });
    openAsAdmin();
    recover();
    // Triggered while the first search is still running, so it must be ignored; the call count of
    // 1 below proves it.
    recover();
    EXPECT_TRUE(screen->rechercheDeNomsEnCours());
    EXPECT_EQ(snack(), QStringLiteral("Recherche des noms chez Meta…"));
    // The progress bar lasts exactly 2000 on the clock: still there at 1999, gone one step later.
    // It expires even though the search is still running.
    clock.advance(1999);
    EXPECT_EQ(snack(), QStringLiteral("Recherche des noms chez Meta…"));
    clock.advance(1);
    EXPECT_EQ(snack(), QString());
    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return !screen->rechercheDeNomsEnCours(); }));
    EXPECT_EQ(server.callCount("retrouverLesNoms"), 1);
    // The server's raison follows the counts after a blank line. This bar stays for 10000, longer
    // than the progress one.
    EXPECT_EQ(snack(), QStringLiteral("3 nom(s) retrouvé(s), 2 sans nom.\n\nCompte privé"));
    clock.advance(9999);
    EXPECT_FALSE(snack().isEmpty());
    clock.advance(1);
    EXPECT_EQ(snack(), QString());

    server.on("retrouverLesNoms", [](const FakeFunctionsServer::Request&) {
        // Nothing found and nothing missed means there was no name to look for, so a fixed
        // sentence replaces the counts and lasts 4000.
        return Reply::ok(QVariantMap{{"trouves", 0}, {"manques", 0}, {"total", 4}});
    });
    await(screen->retrouverLesNoms());
    EXPECT_EQ(snack(), QStringLiteral("Toutes les conversations portent déjà un nom."));
    clock.advance(3999);
    EXPECT_FALSE(snack().isEmpty());
    clock.advance(1);
    EXPECT_EQ(snack(), QString());
}

TEST_F(SocialInboxScreenTest, ARecoveryFailureDropsTheBracketedCodeAndCanBeTriedAgain)
{
    struct Case {
        const char* server;
        const char* shown;
    };
    // The code is dropped only when it is a complete bracketed prefix. A lone closing bracket has
    // no opening one, so that message is kept whole, as is one without brackets.
    const Case cases[] = {
        {"[GraphMethodException] Jeton expiré", "Jeton expiré"},
        {"] Jeton expiré", "] Jeton expiré"},
        {"Quota atteint", "Quota atteint"},
    };
    openAsAdmin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        const QString message = QString::fromUtf8(c.server);
        server.on("retrouverLesNoms", [message](const FakeFunctionsServer::Request&) {
            return Reply::error(QStringLiteral("FAILED_PRECONDITION"), message, 400);
        });
        await(screen->retrouverLesNoms());
        // The running flag must fall after a failure too, otherwise the next round's search would
        // be ignored and its message never shown.
        EXPECT_FALSE(screen->rechercheDeNomsEnCours());
        EXPECT_EQ(snack(), QString::fromUtf8(c.shown));
        EXPECT_EQ(SnackBar::current(screen)->kind(), ui::SnackKind::Failure);
    }
}
