/*
 * Saves campaign drafts to a temporary preferences file and checks what comes back: the content,
 * the order of the list, the separation between workspaces, replacement and removal. The fixture
 * redirects the preferences before each test and releases them afterwards.
 */
#include "campaigns/data/campaign_draft_store.h"

#include "platform/prefs/preferences.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using zerya::data::CampaignDraft;
using zerya::data::CampaignDraftStore;

namespace {

class DraftStoreTest : public ::testing::Test {
protected:
    void SetUp() override { zerya::prefs::Preferences::useFile(dir.filePath("prefs.ini")); }
    void TearDown() override { zerya::prefs::Preferences::useFile({}); }

    // The texts carry outer spaces, accents, quotes and a line break, so storage that trims or
    // re-encodes them fails the equality check.
    static CampaignDraft draftOf(const QString& id, qint64 savedMs)
    {
        CampaignDraft d;
        d.campaignId = id;
        d.channel = "whatsapp";
        d.stages = {"Devis", "Gagné"};
        d.city = "Gombe";
        d.minDays = " 7 ";
        d.templateName = "promo_mai";
        d.subject = "Soldes « été »";
        d.body = "Bonjour {nom},\nà bientôt";
        d.headerImageUrl = "https://img.example/a.png";
        d.batchSize = "200";
        d.remaining = 350;
        d.sentSoFar = 200;
        d.savedAt = QDateTime::fromMSecsSinceEpoch(savedMs, Qt::UTC);
        return d;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(DraftStoreTest, ADraftComesBackWholePerWorkspaceUntilRemoved)
{
    const CampaignDraftStore t1("t1");
    const CampaignDraft older = draftOf("camp/1", 1000);
    const CampaignDraft newer = draftOf("w9", 2000);
    t1.save(older);
    t1.save(newer);
    EXPECT_EQ(t1.load("camp/1"), older) << "an id with a slash is no settings group";
    // The older draft was saved first, yet the one with savedAt 2000 leads, so the list runs from
    // newest to oldest.
    EXPECT_EQ(t1.list(), (QList<CampaignDraft>{newer, older}));
    EXPECT_FALSE(CampaignDraftStore("t2").contains("w9"));

    CampaignDraft later = newer;
    later.remaining = 150;
    later.sentSoFar = 400;
    // Saving under a known id replaces the draft, so the list stays at two.
    t1.save(later);
    EXPECT_EQ(t1.load("w9")->sentSoFar, 400);
    EXPECT_EQ(t1.list().size(), 2);

    t1.remove("w9");
    // Removing an unknown id does nothing and leaves the other draft in place.
    t1.remove("inconnu");
    EXPECT_FALSE(t1.contains("w9"));
    EXPECT_TRUE(t1.contains("camp/1"));
    t1.save(CampaignDraft{}); // no id: nothing to resume by
    EXPECT_EQ(t1.list().size(), 1);
}
