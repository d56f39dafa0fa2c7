/*
 * Checks the campaign list screen against a fake cloud: records are written under one tenant, and
 * the tests wait until the screen has turned them into cards. The fixture signs a user in,
 * installs the cloud app and replaces the page opener, so a click that would open another page is
 * only recorded. Tests build the screen with open(), with or without a repository, then read it
 * back through the object names of its child widgets. The texts on a card are also checked through
 * static functions that need no screen, and the last test goes through the name registry instead
 * of the fixture.
 */
#include "campaigns/ui/campaign_screen.h"

#include "campaigns/register.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "platform/settings/app_settings.h"
#include "session/section_registry.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/pages/zerya_app_bar.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

using namespace zerya;
using test::await;
using test::waitUntil;
using ui::CampaignCard;
using ui::CampaignScreen;

namespace {

// Has no explicit time zone, so it is local time and the expected hour stays 14h07 whatever zone
// the tests run in.
const QDateTime kHistoryLaunch(QDate(2026, 3, 5), QTime(14, 7));

// What one call to the page opener asked for. The parent widget is not kept.
struct HistoryOpenedPage {
    QString screen;
    QVariantMap params;
    bool showBack = false;
};

class CampaignScreenTest : public ::testing::Test {
protected:
    CampaignScreenTest()
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
        // Returning null means no page is built. The lambda holds this, so it must be taken out
        // again before the fixture dies.
        ui::setPageOpener([this](const QString& screen, const ui::ScreenArgs& args, QWidget*) -> QWidget* {
            opened.append({screen, args.params, args.showBack});
            return nullptr;
        });
    }
    // The order matters: the screen goes while the cloud services it was given still exist, then
    // the opener that points into this fixture. Pending events are drained before the cloud app is
    // reset, so that queued work does not run after it is gone.
    ~CampaignScreenTest() override
    {
        screen.reset();
        ui::setPageOpener(nullptr);
        test::drainEvents();
        cloud::resetCloudApp();
    }

    // Returns once the store has taken the write. The screen hears of it separately, so callers
    // still have to wait for the cards.
    void put(const QString& id, const QVariantMap& data) const
    {
        await(cloud.documents()->doc(QStringLiteral("tenants/t1/campaigns/") + id).set(data));
    }
    void remove(const QString& id) const
    {
        await(cloud.documents()->doc(QStringLiteral("tenants/t1/campaigns/") + id).remove());
    }

    // Without a workspace the repository stays unset in deps, which is how the screen is told
    // there is no company.
    void open(bool withWorkspace = true)
    {
        CampaignScreen::Deps deps;
        if (withWorkspace)
            deps.repository.emplace(QStringLiteral("t1"), cloud.documents());
        screen = std::make_unique<CampaignScreen>(std::move(deps));
        screen->resize(480, 800);
        screen->show();
    }

    // Looks only inside the current page of the stack, because the other pages may still hold
    // labels from an earlier state. An empty result means there is no stack or no page yet.
    QString shownPage() const
    {
        auto* stack = screen->findChild<QStackedWidget*>();
        if (!stack || !stack->currentWidget())
            return {};
        QWidget* page = stack->currentWidget();
        if (page->findChild<QLabel*>(QStringLiteral("campaignsError")))
            return QStringLiteral("error");
        if (page->findChild<QLabel*>(QStringLiteral("campaignsEmpty")))
            return QStringLiteral("empty");
        if (page->findChild<QWidget*>(QStringLiteral("campaignsList")))
            return QStringLiteral("list");
        // findChild() searches descendants, not the page itself, so a page with none of the
        // markers inside is reported by its own name. That also makes a failed comparison
        // readable.
        return page->objectName();
    }
    // The "<absent>" text keeps a missing label apart from one that exists but is empty.
    QString labelText(QWidget* in, const char* name) const
    {
        auto* label = in->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<absent>");
    }
    // Keeps the order of cards(), so it can be used to check the sorting.
    QStringList cardIds() const
    {
        QStringList ids;
        for (CampaignCard* card : screen->cards())
            ids << card->campaign().id;
        return ids;
    }
    // Null when no card has this id. The tests wait for the expected number of cards before they
    // use the result.
    CampaignCard* card(const QString& id) const
    {
        for (CampaignCard* c : screen->cards())
            if (c->campaign().id == id)
                return c;
        return nullptr;
    }

    test::CloudFixture cloud;
    std::unique_ptr<CampaignScreen> screen;
    QList<HistoryOpenedPage> opened;
};

// Turns each chip into text such as "Envoyés=10", so one comparison covers labels, values and
// order.
QStringList statLabels(const QList<CampaignCard::Stat>& stats)
{
    QStringList out;
    for (const auto& s : stats)
        out << s.label + "=" + s.value;
    return out;
}

} // namespace

// WhatsApp keeps its four base chips even at zero, while reactions, failures and the read rate
// appear only when there is something to show. E-mail has no delivered or read chip, and the 4
// reactions in its record give none either.
TEST(CampaignCardStats, EachChannelShowsItsOwnChips)
{
    // The read rate is taken over delivered, not sent: 2 of 3 is 66.67, shown as 67 %, where 2 of
    // 4 sent would give 50. 1 of 8 is exactly 12.5 and must become 13, which rounding to the even
    // number would miss. With nothing delivered there is nothing to divide by, so the chip is left
    // out.
    const struct {
        const char* name;
        QVariantMap data;
        QStringList chips;
    } cases[] = {
        {"WhatsApp, nothing delivered: no read rate",
         {{"channel", "whatsapp"}, {"recipients", 12}, {"sent", 10}},
         {"Ciblés=12", "Envoyés=10", "Délivrés=0", "Lus=0"}},
        {"WhatsApp, 2 read of 3 delivered, with reactions and failures",
         {{"channel", "whatsapp"}, {"recipients", 5}, {"sent", 4}, {"delivered", 3}, {"read", 2}, {"reactions", 1},
          {"failed", 1}},
         {"Ciblés=5", "Envoyés=4", "Délivrés=3", "Lus=2", "Réactions=1", "Échecs=1", "Taux de lecture=67 %"}},
        {"a half rounds away from zero",
         {{"channel", "whatsapp"}, {"delivered", 8}, {"read", 1}},
         {"Ciblés=0", "Envoyés=0", "Délivrés=8", "Lus=1", "Taux de lecture=13 %"}},
        {"e-mail without skipped contacts",
         {{"channel", "email"}, {"recipients", 7}, {"sent", 7}, {"reactions", 4}},
         {"Ciblés=7", "Envoyés=7"}},
        {"e-mail with contacts lacking an address",
         {{"channel", "email"}, {"recipients", 9}, {"sent", 6}, {"noEmail", 3}, {"failed", 2}},
         {"Ciblés=9", "Envoyés=6", "Sans e-mail=3", "Échecs=2"}},
    };
    // Counts left out of the map read as zero, which is why the third case expects "Ciblés=0".
    for (const auto& c : cases)
        EXPECT_EQ(statLabels(CampaignCard::stats(models::Campaign::fromMap("c", c.data))), c.chips) << c.name;

    EXPECT_EQ(CampaignCard::dateText(kHistoryLaunch), "05/03 14h07");
    EXPECT_EQ(CampaignCard::remainingText(models::Campaign::fromMap("c", {{"remaining", 0}})), "");
    EXPECT_EQ(CampaignCard::remainingText(models::Campaign::fromMap("c", {{"remaining", 40}})),
              "En cours — 40 destinataire(s) restant(s).");
}

TEST_F(CampaignScreenTest, TheListFollowsTheRecordsNewestFirst)
{
    open();
    // The store answers later, through the event loop, so the page cannot be checked right after
    // open().
    ASSERT_TRUE(waitUntil([&] { return shownPage() == "empty"; }));
    EXPECT_EQ(labelText(screen.get(), "campaignsEmpty"),
              "Aucune campagne pour le moment.\nAppuyez sur « Nouvelle » pour en préparer une : chaque diffusion "
              "apparaîtra ici avec ses statistiques.");
    auto* bar = screen->findChild<ui::ZeryaAppBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->title(), "Campagnes");
    EXPECT_FALSE(bar->showBack());

    put("old", {{"channel", "email"}, {"subject", "Soldes"}, {"audience", ""}, {"at", kHistoryLaunch}});
    // Two days after 5 March gives "07/03" and puts this card first.
    put("new",
        {{"channel", "whatsapp"}, {"templateName", "promo_mars"}, {"audience", "Étape Prospect"}, {"byName", "Ali"},
         {"recipients", 100}, {"remaining", 40}, {"at", kHistoryLaunch.addDays(2)}});
    // Waits for both cards, since the list page may already be up with only the first one.
    ASSERT_TRUE(waitUntil([&] { return screen->cards().size() == 2; }));
    EXPECT_EQ(shownPage(), "list");
    EXPECT_EQ(cardIds(), (QStringList{"new", "old"}));

    CampaignCard* fresh = card("new");
    // The title is the template name for WhatsApp and the subject for e-mail. A record with
    // neither falls back to "Campagne", as the undated card below shows.
    EXPECT_EQ(labelText(fresh, "campaignTitle"), "promo_mars");
    EXPECT_EQ(labelText(fresh, "campaignDate"), "07/03 14h07");
    EXPECT_EQ(labelText(fresh, "campaignAudience"), "Audience : Étape Prospect · par Ali");
    EXPECT_EQ(labelText(fresh, "campaignRemaining"), "En cours — 40 destinataire(s) restant(s).");
    CampaignCard* email = card("old");
    EXPECT_EQ(labelText(email, "campaignTitle"), "Soldes");
    // An empty audience becomes a dash, and without byName the "par" part is dropped.
    EXPECT_EQ(labelText(email, "campaignAudience"), "Audience : —");
    EXPECT_EQ(labelText(email, "campaignRemaining"), "<absent>");
    // Built directly, without screen or store. A missing date leaves out the whole label instead
    // of showing an empty one.
    CampaignCard undated(models::Campaign::fromMap("u", {{"channel", "whatsapp"}}));
    EXPECT_EQ(labelText(&undated, "campaignDate"), "<absent>");
    EXPECT_EQ(labelText(&undated, "campaignTitle"), "Campagne");

    // Deleted on the server: back to the empty text.
    for (const char* id : {"old", "new"})
        remove(id);
    ASSERT_TRUE(waitUntil([&] { return shownPage() == "empty"; }));
}

TEST_F(CampaignScreenTest, AnUnreadableRecordShowsTheFailureInPlaceOfTheList)
{
    // A list where a number is expected makes the record unreadable. It is written before open(),
    // so the first load already meets it.
    put("bad", {{"channel", "whatsapp"}, {"failed", QVariantList{1}}, {"at", kHistoryLaunch}});
    open();
    ASSERT_TRUE(waitUntil([&] { return shownPage() == "error"; }));
    EXPECT_EQ(labelText(screen.get(), "campaignsError"),
              "Suivi illisible : Fiche illisible : « failed » devrait être un nombre.");
}

TEST_F(CampaignScreenTest, CardsOpenTheDetailAndResumeOnlyUnfinishedCampaigns)
{
    // The remaining count decides on the resume button: 0 gives none, 12 gives one.
    put("done", {{"channel", "email"}, {"subject", "Fini"}, {"remaining", 0}, {"at", kHistoryLaunch}});
    put("running", {{"channel", "whatsapp"}, {"templateName", "relance"}, {"remaining", 12}, {"at", kHistoryLaunch.addSecs(60)}});
    open();
    ASSERT_TRUE(waitUntil([&] { return screen->cards().size() == 2; }));

    EXPECT_EQ(card("done")->findChild<QPushButton*>("resumeButton"), nullptr);
    auto* resume = card("running")->findChild<QPushButton*>("resumeButton");
    ASSERT_NE(resume, nullptr);
    EXPECT_EQ(resume->text(), "Reprendre l'envoi");
    resume->click();
    ASSERT_EQ(opened.size(), 1) << "the button does not also open the detail";
    EXPECT_EQ(opened[0].screen, "CampaignComposerScreen");
    // Comparing the whole map shows that the composer receives the id and nothing else.
    EXPECT_EQ(opened[0].params, (QVariantMap{{"resumeCampaignId", "running"}}));
    EXPECT_TRUE(opened[0].showBack);

    // Calls the tap handler directly instead of sending mouse events.
    card("done")->onTap();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1].screen, "CampaignDetailScreen");
    EXPECT_EQ(opened[1].params.value("campaignId").toString(), "done");
    const QVariant handed = opened[1].params.value("campaign");
    // Checked before value(), which would return a default campaign on a type mismatch and show up
    // only as an empty subject.
    ASSERT_EQ(handed.metaType(), QMetaType::fromType<models::Campaign>());
    EXPECT_EQ(handed.value<models::Campaign>().subject, "Fini");

    auto* fresh = screen->findChild<QPushButton*>("newCampaignButton");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->text(), "Nouvelle");
    fresh->click();
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[2].screen, "CampaignComposerScreen");
    EXPECT_TRUE(opened[2].params.isEmpty()) << "nothing filled in";
}

TEST_F(CampaignScreenTest, WithoutAWorkspaceItSaysSo)
{
    open(false);
    // No wait is needed: without a repository there is nothing to load, so the text is there as
    // soon as the screen is built.
    EXPECT_EQ(labelText(screen.get(), "campaignsNoWorkspace"), "Aucune entreprise.");
    EXPECT_EQ(screen->findChild<QPushButton*>("newCampaignButton"), nullptr);
}

TEST(CampaignRegistration, TheSectionAndTheDetailAreRegisteredByName)
{
    // Fills the registry by name, so it has to run before the lookups below.
    registerCampaigns();
    ASSERT_TRUE(ui::hasScreen("CampaignScreen"));
    ASSERT_TRUE(ui::hasScreen("CampaignDetailScreen"));
    ui::ScreenArgs args; // a home-shell section: no back arrow, nobody signed in here
    std::unique_ptr<QWidget> section(ui::createScreen("CampaignScreen", args));
    // createScreen() returns a plain QWidget, so the cast proves that the name leads to the right
    // class.
    ASSERT_NE(qobject_cast<CampaignScreen*>(section.get()), nullptr);
    EXPECT_FALSE(section->findChild<ui::ZeryaAppBar*>()->showBack());
    // The same text as with open(false): without a signed-in user the registered screen has no
    // workspace either.
    EXPECT_EQ(section->findChild<QLabel*>("campaignsNoWorkspace")->text(), "Aucune entreprise.");
}
