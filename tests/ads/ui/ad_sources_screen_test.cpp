/*
 * Exercises the screen that lists received ads and lets an administrator attach, rename, open or
 * copy them. A fake functions server answers the listing and the attachment calls and keeps the
 * requests, so a test can compare what was sent with what the screen displays. The usual path is
 * to register the answers, open the screen, act on one card, then wait until the screen is no
 * longer busy before judging the calls. An attachment is made of a trial call followed by a real
 * one, with a question in between when the trial counts contacts to move. Sheets and dialogs are
 * separate windows, hence one lookup inside the cards and another across the top-level widgets.
 */
#include "ads/ui/ad_sources_screen.h"

#include "common/theme/zerya_theme.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/widget_shots.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/in_app_browser.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>

using namespace zerya;
using test::FakeFunctionsServer;
using ui::AdSourcesScreen;
using ui::SnackBar;
using ui::SnackKind;

namespace {

using Reply = FakeFunctionsServer::Reply;

// Ads built with the defaults share their headline and body, which makes two of them look-alikes.
// insert() replaces an existing key, so an entry of `more` wins over the default.
QVariantMap adScreenAd(const QString& id, const QVariantMap& more = {})
{
    QVariantMap ad{{"sourceId", id}, {"headline", "Promo rentrée"}, {"body", "Écrivez-nous sur WhatsApp"},
                   {"count", 3}, {"routed", 0}};
    for (auto it = more.begin(); it != more.end(); ++it)
        ad.insert(it.key(), it.value());
    return ad;
}

QVariantMap adScreenSources(const QVariantList& sources)
{
    // The order is used by pickBranch: row 0 is Kolwezi, c1.
    const QVariantList cities{QVariantMap{{"id", "c1"}, {"name", "Kolwezi"}, {"agents", 2}},
                              QVariantMap{{"id", "c2"}, {"name", "Likasi"}, {"agents", 0}}};
    return {{"sources", sources}, {"cities", cities}};
}

// Holds the servers and the screen for one test. Answers have to be registered before open(),
// which waits for the first load; widgets are looked up again for each use, since the cards are
// renewed when the ads are reloaded or filtered.
class AdSourcesScreenTest : public ::testing::Test {
protected:
    AdSourcesScreenTest() : admin(cloud.signInAs(QStringLiteral("tenant_admin")))
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
    }

    ~AdSourcesScreenTest() override
    {
        // The opener is static, so it would survive the test, and the one set in the link test
        // refers to a list on that test's stack.
        ui::InAppBrowser::setOpener(nullptr);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible())
                dialog->reject();
        // Destroyed by hand while the cloud and the server still exist; draining then lets pending
        // work end inside the test.
        screen.reset();
        test::drainEvents();
    }

    // Called again, it takes the place of the previous answer, which is how a test goes from a
    // failing service to a working one.
    void serve(const QVariantList& sources)
    {
        const QVariantMap reply = adScreenSources(sources);
        server.on(QStringLiteral("adSources"), [reply](const auto&) { return Reply::ok(reply); });
    }

    // The trial counts `trialRouted`; the real attachment answers 3 routed, 2 assigned.
    void serveAttach(int trialRouted)
    {
        server.on(QStringLiteral("attachAdSource"), [trialRouted](const FakeFunctionsServer::Request& r) {
            // The real call carries no dryRun key. A missing key reads as an invalid QVariant,
            // whose toBool() is false, so it falls through to the second answer.
            if (r.data.toMap().value(QStringLiteral("dryRun")).toBool())
                return Reply::ok(QVariantMap{{"routed", trialRouted}, {"city", "Kolwezi"}});
            return Reply::ok(QVariantMap{{"routed", 3}, {"assigned", 2}});
        });
    }

    void open(const QString& role = QStringLiteral("tenant_admin"))
    {
        AdSourcesScreen::Deps deps;
        // The role changes the model given to the screen and nothing else; the account signed in
        // stays the administrator.
        deps.user = models::AppUser(admin.uid, QStringLiteral("Patron"), admin.email, admin.tenantId, role);
        deps.documents = cloud.documents();
        deps.client = data::CallableClient(server.url(), cloud.auth());
        screen = std::make_unique<AdSourcesScreen>(std::move(deps));
        screen->resize(700, 900);
        screen->show();
        // A refused screen sends no request, so there is no load whose end could be awaited.
        if (screen->allowed()) {
            ASSERT_TRUE(test::waitUntil([&] { return !screen->loading(); }));
        }
    }

    // Finds a widget by name within the card whose sourceId property matches, as the same names
    // recur in the other cards. Gives null when no card has this id or the card lacks the widget,
    // so callers that dereference at once rely on both being there.
    template<class W = QWidget>
    W* inCard(const QString& id, const QString& name) const
    {
        for (QWidget* c : screen->findChildren<QWidget*>(QStringLiteral("adSourceCard")))
            if (c->property("sourceId").toString() == id)
                return c->findChild<W*>(name);
        return nullptr;
    }

    // Waits for a widget of this name in a visible window other than the screen. The window itself
    // may be the match, otherwise its children are searched; a window with the right name but
    // another type counts as no match. Null once the wait runs out.
    template<class W = QWidget>
    W* shown(const QString& name) const
    {
        W* found = nullptr;
        test::waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && top != screen.get())
                    if (W* w = top->objectName() == name ? qobject_cast<W*>(top) : top->findChild<W*>(name))
                        found = w;
            return found != nullptr;
        });
        return found;
    }

    // Opens the branch sheet of the ad and taps one of its rows.
    void pickBranch(const QString& id, const QString& row, int index = 0, const QString& shot = {})
    {
        // Opens the sheet from the card's own button, which must exist: the result is not checked.
        inCard<QPushButton>(id, QStringLiteral("adSourceAttach"))->click();
        ASSERT_NE(shown(QStringLiteral("adCitySheet")), nullptr);
        // The picture is taken before the tap, while the sheet is still up.
        if (!shot.isEmpty())
            test::shootWidget(shown(QStringLiteral("adCitySheet"))->window(), shot);
        QList<ui::TapFrame*> rows = shown(QStringLiteral("adCitySheet"))->findChildren<ui::TapFrame*>(row);
        // Checked before indexing, since a row that is missing would be read out of bounds.
        ASSERT_GT(rows.size(), index);
        QTest::mouseClick(rows[index], Qt::LeftButton);
    }

    // Looks once and does not wait, so a false answer means something only after the flow that
    // could have opened the dialog has ended. The callers first wait for busyId() to empty.
    bool dialogShown(const QString& name) const
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == name && top->isVisible())
                return true;
        return false;
    }

    SnackBar* snack() const { return SnackBar::current(screen.get()); }

    // Keeps the payloads in the order the server lists its requests: for one attachment, the trial
    // comes first and the real call second.
    QList<QVariantMap> attachCalls() const
    {
        QList<QVariantMap> calls;
        for (const FakeFunctionsServer::Request& r : server.requests())
            if (r.function == QLatin1String("attachAdSource"))
                calls << r.data.toMap();
        return calls;
    }

    // The cloud is declared before admin, which is initialised by signing in to it.
    test::CloudFixture cloud;
    FakeFunctionsServer server;
    test::TestUser admin;
    std::unique_ptr<AdSourcesScreen> screen;
};

} // namespace

TEST_F(AdSourcesScreenTest, OnlyAnAdministratorSeesTheAds)
{
    // An answer is ready even though the screen must not ask for it: a count of 0 then shows that
    // the request was not sent, and the drain leaves a stray one time to show up.
    serve({adScreenAd("a1")});
    open(QStringLiteral("agent"));
    test::drainEvents();
    auto* refused = screen->findChild<QLabel*>(QStringLiteral("adSourcesRefused"));
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->text(), QStringLiteral("Accès refusé : réservé à l'administrateur."));
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("adSourcesList")), nullptr);
    EXPECT_EQ(server.callCount(QStringLiteral("adSources")), 0);
    test::shootWidget(screen.get(), QStringLiteral("ad_sources_refused"));
}

TEST_F(AdSourcesScreenTest, LookAlikesWarnAndTheSearchNarrowsTheCards)
{
    // a1 and a2 keep the default headline and body, which raises the look-alike warning. a2 has a
    // branch and 2 of its 3 contacts routed, hence "2/3" and a button that says "Changer". a3 has
    // a single contact, for the singular badge, and a body too long for its card.
    serve({adScreenAd("a1"), adScreenAd("a2", {{"city", "Kolwezi"}, {"routed", 2}, {"sourceUrl", "https://fb.me/x"}}),
           adScreenAd("a3", {{"name", "Vidéo boutique — Kolwezi"},
                             {"count", 1},
                             {"body", "Ligne un\nLigne deux\nLigne trois " + QString("très longue ").repeated(40)}})});
    open();
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("adSourcesSosies")), nullptr);
    EXPECT_EQ(inCard<QLabel>("a2", QStringLiteral("adSourceBranch"))->text(), QStringLiteral("Kolwezi · 2/3 rattaché(s)"));
    EXPECT_EQ(inCard<QLabel>("a3", QStringLiteral("adSourceBadge"))->text(), QStringLiteral("1 contact"));
    EXPECT_EQ(inCard<QPushButton>("a2", QStringLiteral("adSourceAttach"))->text(), QStringLiteral("Changer"));
    const QString body = inCard<QLabel>("a3", QStringLiteral("adSourceBody"))->text();
    // The body has three lines, the last made of 40 repeats. A single line break left and a
    // closing ellipsis mean that it was cut to two lines.
    EXPECT_EQ(body.count(u'\n'), 1) << body.toStdString();
    EXPECT_TRUE(body.endsWith(QStringLiteral("…"))) << body.toStdString();
    test::shootWidget(screen.get(), QStringLiteral("ad_sources_list"));

    auto* search = screen->findChild<QLineEdit*>();
    ASSERT_NE(search, nullptr);
    // The spaces and the capitals must not matter. a2 matches by its branch and a3 by its name,
    // while a1 contains the word nowhere, so two cards remain.
    QTest::keyClicks(search, QStringLiteral(" KOLWEZI "));
    EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("adSourceCard")).size(), 2);
    search->clear();
    QTest::keyClicks(search, QStringLiteral("zzz"));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("adSourcesNoMatch"))->text(),
              QStringLiteral("Aucune publicité ne correspond à « zzz »."));
}

TEST_F(AdSourcesScreenTest, NoAdShowsTheEmptyStateWithoutSearch)
{
    serve({});
    open();
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("adSourcesEmpty")), nullptr);
    // The search field is still built when there are no ads; it is hidden, so its absence cannot
    // be tested by a null lookup.
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("adSourcesSearch"))->isVisible());
    test::shootWidget(screen.get(), QStringLiteral("ad_sources_empty"));
}

TEST_F(AdSourcesScreenTest, ATrialWithoutContactsAttachesWithoutAsking)
{
    serve({adScreenAd("a1")});
    serveAttach(0);
    open();
    pickBranch("a1", QStringLiteral("adCityRow"));
    // The second call is recorded by the server before the screen has dealt with the reply, so the
    // wait also covers busyId(), which empties at the end.
    ASSERT_TRUE(test::waitUntil([&] { return attachCalls().size() == 2 && screen->busyId().isEmpty(); }));
    EXPECT_FALSE(dialogShown(QStringLiteral("adAttachDialog")));
    EXPECT_EQ(attachCalls()[0], (QVariantMap{{"sourceId", "a1"}, {"cityId", "c1"}, {"dryRun", true}}));
    EXPECT_EQ(attachCalls()[1], (QVariantMap{{"sourceId", "a1"}, {"cityId", "c1"}}));
    // One listing comes from opening the screen, the other from the reload that follows a
    // successful attachment.
    EXPECT_EQ(server.callCount(QStringLiteral("adSources")), 2);
}

TEST_F(AdSourcesScreenTest, CaughtUpContactsAreAskedForFirst)
{
    serve({adScreenAd("a1")});
    serveAttach(4);
    open();

    pickBranch("a1", QStringLiteral("adCityRow"), 0, QStringLiteral("ad_sources_branch_sheet"));
    ASSERT_NE(shown<QDialog>(QStringLiteral("adAttachDialog")), nullptr);
    test::shootWidget(shown<QDialog>(QStringLiteral("adAttachDialog")), QStringLiteral("ad_sources_question"));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("Rattacher 4 contact(s) ?"));
    EXPECT_TRUE(shown<QLabel>(QStringLiteral("adAttachText"))->text().contains(QStringLiteral("rattachés à Kolwezi,")));
    // The ad stays busy while the question is open, so an empty busyId() marks the end of the
    // whole flow, whichever answer is given.
    EXPECT_EQ(screen->busyId(), QStringLiteral("a1"));
    shown<QPushButton>(QStringLiteral("adAttachCancel"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return screen->busyId().isEmpty(); }));
    // Just the trial went out: cancelling stops before the real call.
    EXPECT_EQ(attachCalls().size(), 1);

    pickBranch("a1", QStringLiteral("adCityRow"));
    shown<QPushButton>(QStringLiteral("adAttachConfirm"))->click();
    // The count goes on from the cancelled round: 1 trial, then another trial and the real call,
    // which makes 3 and puts the real one at index 2.
    ASSERT_TRUE(test::waitUntil([&] { return attachCalls().size() == 3 && screen->busyId().isEmpty(); }));
    EXPECT_EQ(attachCalls()[2], (QVariantMap{{"sourceId", "a1"}, {"cityId", "c1"}}));
    ASSERT_NE(snack(), nullptr);
    EXPECT_EQ(snack()->kind(), SnackKind::Success);
    // The figures are those of the real reply, 3 and 2, and not the 4 announced by the trial.
    EXPECT_EQ(snack()->message(), QStringLiteral("3 contact(s) rattaché(s) · 2 confié(s) à un agent"));
}

TEST_F(AdSourcesScreenTest, DetachingNeverAsks)
{
    serve({adScreenAd("a1", {{"city", "Kolwezi"}})});
    // The trial would report 5 contacts, enough for a question when attaching, so the missing
    // dialog is due to the detachment itself.
    serveAttach(5);
    open();
    pickBranch("a1", QStringLiteral("adDetachRow"));
    ASSERT_TRUE(test::waitUntil([&] { return attachCalls().size() == 2 && screen->busyId().isEmpty(); }));
    EXPECT_FALSE(dialogShown(QStringLiteral("adAttachDialog")));
    // An empty cityId stands for a detachment. The trial comes first here too, which is why the
    // real call is at index 1.
    EXPECT_EQ(attachCalls()[1], (QVariantMap{{"sourceId", "a1"}, {"cityId", ""}}));
    ASSERT_NE(snack(), nullptr);
    EXPECT_EQ(snack()->message(), QStringLiteral("Publicité détachée."));
}

TEST_F(AdSourcesScreenTest, FailuresShowTheirText)
{
    // Registered before open(), whose wait ends on a failed load as well, since it watches
    // loading() and not the number of ads.
    server.on(QStringLiteral("adSources"), [](const auto&) {
        return Reply::error(QStringLiteral("UNAVAILABLE"), QStringLiteral("Service indisponible."), 503);
    });
    open();
    auto* error = screen->findChild<QLabel*>(QStringLiteral("adSourcesErrorText"));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->text().contains(QStringLiteral("Service indisponible."))) << error->text().toStdString();

    // Pulling again reads again; then a refused attachment says why, in red.
    serve({adScreenAd("a1")});
    screen->findChild<QPushButton*>(QStringLiteral("adSourcesRefresh"))->click();
    // Tests the number of ads too: right after the click, loading() could still be false from the
    // failed load.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->loading() && screen->sources().size() == 1; }));
    // Refuses the trial as well as the real call, so the flow stops at its first request.
    server.on(QStringLiteral("attachAdSource"), [](const auto&) {
        return Reply::error(QStringLiteral("PERMISSION_DENIED"), QStringLiteral("Rattachement refusé."), 403);
    });
    pickBranch("a1", QStringLiteral("adCityRow"));
    ASSERT_TRUE(test::waitUntil([&] { return snack() && snack()->kind() == SnackKind::Failure; }));
    EXPECT_TRUE(snack()->message().contains(QStringLiteral("Rattachement refusé."))) << snack()->message().toStdString();
    EXPECT_TRUE(test::waitUntil([&] { return screen->busyId().isEmpty(); }));
    // The failed load and the refresh make 2; a refused attachment does not reload the list.
    EXPECT_EQ(server.callCount(QStringLiteral("adSources")), 2);
}

TEST_F(AdSourcesScreenTest, OnlyWebLinksOpenAndBothTextsCopy)
{
    QList<QUrl> opened;
    // Records the links in place of opening them. The list is captured by reference, which is why
    // the fixture removes this opener at the end.
    ui::InAppBrowser::setOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    serve({adScreenAd("web", {{"sourceUrl", "https://fb.me/ad1"}}),
           adScreenAd("odd", {{"sourceUrl", "javascript:alert(1)"}, {"body", "Autre"}})});
    open();

    // The scheme is neither http nor https: the click ends in a failure bar and the opener is not
    // reached.
    QTest::mouseClick(inCard("odd", QStringLiteral("adSourceLink")), Qt::LeftButton);
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_NE(snack(), nullptr);
    EXPECT_EQ(snack()->kind(), SnackKind::Failure);

    QTest::mouseClick(inCard("web", QStringLiteral("adSourceLink")), Qt::LeftButton);
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://fb.me/ad1"))});

    // Copying is open to a link that cannot be opened: the right button takes the text as it is,
    // without the check made on a left click.
    QTest::mouseClick(inCard("odd", QStringLiteral("adSourceLink")), Qt::RightButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("javascript:alert(1)"));
    EXPECT_EQ(snack()->message(), QStringLiteral("Lien copié"));
    QTest::mouseClick(inCard("web", QStringLiteral("adSourceIdRow")), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("web"));
    EXPECT_EQ(snack()->message(), QStringLiteral("Identifiant copié"));
    // Still the one link from the left click on "web": neither copy opened anything.
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(AdSourcesScreenTest, NamingAnAdWritesItsRecordAndReloads)
{
    serve({adScreenAd("a1")});
    open();
    inCard<QToolButton>("a1", QStringLiteral("adSourceRename"))->click();
    auto* dialog = shown<QDialog>(QStringLiteral("adRenameDialog"));
    ASSERT_NE(dialog, nullptr);
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("adRenameField"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("Nommer cette publicité"));
    // The ad has no name yet, so there is nothing to remove and the button is absent.
    EXPECT_EQ(dialog->findChild<QWidget*>(QStringLiteral("adRenameRemove")), nullptr);
    // The spaces at both ends are there to be trimmed: the bar quotes "Vidéo Kolwezi" without
    // them. Return confirms in place of the button.
    field->setText(QStringLiteral("  Vidéo Kolwezi "));
    QTest::keyClick(field, Qt::Key_Return);
    // The second listing shows that the screen read the ads again after the write, the first being
    // that of open().
    ASSERT_TRUE(test::waitUntil([&] {
        return server.callCount(QStringLiteral("adSources")) == 2 && screen->busyId().isEmpty();
    }));
    ASSERT_NE(snack(), nullptr);
    EXPECT_EQ(snack()->message(), QStringLiteral("Publicité nommée « Vidéo Kolwezi »"));
    // A separate repository on the same documents reads the record back. It holds a name alone:
    // naming an ad does not declare a campaign.
    data::AdCampaignRepository repository(admin.tenantId, cloud.documents());
    EXPECT_TRUE(test::await(repository.estNomSeul(QStringLiteral("a1"))));
}
