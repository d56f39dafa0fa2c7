/*
 * Drives a CampaignComposer from loading its lists to sending the last batch, with ComposerWorld
 * giving the server's answers and recording the calls. The order the tests follow is load, choose
 * an audience, settle it, wait for the count, then send. A campaign with recipients left keeps its
 * id and a stored draft between batches, and holds on to its audience until the user agrees to a
 * new one. The other tests cover a refused load and a composer destroyed while a call is out.
 */
#include "campaigns/state/campaign_composer.h"

#include "base/completion.h"
#include "base/guarded_await.h"
#include "campaigns/data/campaign_draft_store.h"
#include "tests/campaigns/composer_world.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>
#include <optional>

using namespace zerya;
using state::CampaignComposer;
using test::await;
using test::ComposerWorld;

namespace {

class CampaignComposerTest : public ::testing::Test {
protected:
    // Services left empty let the calls reach the world's answers; a test fills in just the one it
    // wants to control.
    std::unique_ptr<CampaignComposer> make(CampaignComposer::Services services = {})
    {
        return std::make_unique<CampaignComposer>(QStringLiteral("t1"), QStringLiteral("Awa"), std::move(services));
    }
    // Waits for the count the last change asked for.
    static void settled(const CampaignComposer& c)
    {
        test::waitUntil([&c] { return !c.counting(); });
    }

    ComposerWorld world;
};

// The batch size is passed as text, as typed; left empty, the message names no size.
CampaignComposer::Message message(const QString& subject, const QString& batch = {})
{
    CampaignComposer::Message m;
    m.subject = subject;
    m.body = QStringLiteral("Bonjour {nom}");
    m.batchText = batch;
    return m;
}

QStringList stageNames(const CampaignComposer& c)
{
    QStringList out;
    for (const models::SaleStage& s : c.stages())
        out << s.name;
    return out;
}

} // namespace

// The lists, the count of the chosen audience and two batches of one
// campaign; another audience under way is asked about, and "Annuler" gives
// the campaign's own back.
TEST_F(CampaignComposerTest, LoadsCountsAndSendsACampaignBatchAfterBatch)
{
    // Answers are used in order: 300 sent with 120 left, then 120 sent with none left, which ends
    // the campaign.
    world.answerInTurn("sendEmailCampaign",
                       {QVariantMap{{"id", "camp1"}, {"sent", 300}, {"remaining", 120}},
                        QVariantMap{{"id", "camp1"}, {"sent", 120}, {"remaining", 0}, {"noEmail", 2}}});
    auto c = make();
    QSignalSpy lists(c.get(), &CampaignComposer::listsLoaded);
    EXPECT_TRUE(c->loading());
    await(c->load(true));
    EXPECT_FALSE(c->loading());
    EXPECT_EQ(lists.count(), 1);
    EXPECT_EQ(stageNames(*c), (QStringList{"Nouveau", "Devis", "Gagné"}));
    ASSERT_EQ(c->templates().size(), 2) << "approved only";
    EXPECT_EQ(c->branches(), (QStringList{"Gombe", "Limete"}));
    ASSERT_EQ(c->senders().size(), 2);
    EXPECT_EQ(c->sender(), c->senders().first());
    EXPECT_FALSE(c->error().has_value());

    c->setStage(QStringLiteral("Devis"), true);
    // The first bound becomes minDaysOld 7 in the count request; the second is left open.
    c->setDays(QStringLiteral("7"), QString());
    // No campaign is under way yet, so the new audience is accepted without a question and its
    // count starts at once.
    EXPECT_EQ(c->settleAudience(), CampaignComposer::Settling::settled);
    EXPECT_TRUE(c->counting());
    settled(*c);
    ASSERT_TRUE(c->count().has_value());
    EXPECT_EQ(c->count()->net, 48);
    const QVariantMap counted = world.calls("countConversations").last();
    EXPECT_EQ(counted.value("stages").toStringList(), QStringList{"Devis"});
    EXPECT_EQ(counted.value("minDaysOld").toInt(), 7);

    std::optional<state::CampaignSending::Issue> finished;
    bool finishedByEmail = false;
    QObject::connect(c.get(), &CampaignComposer::finished, c.get(),
                     [&](const state::CampaignSending::Issue& issue, bool email) {
                         finished = issue;
                         finishedByEmail = email;
                     });
    await(c->send(message("Soldes", "300")));
    EXPECT_EQ(c->campaign().campaignId(), "camp1");
    EXPECT_EQ(c->campaign().remaining(), 120);
    // A store built here for the same tenant finds the draft, so it was saved outside the composer
    // and can serve a later resume.
    EXPECT_TRUE(data::CampaignDraftStore("t1").contains("camp1"));
    // With 120 recipients left, the batch succeeded but the campaign is not finished.
    EXPECT_FALSE(finished.has_value());

    // Another audience while the campaign is under way: asked, and refused.
    c->setStage(QStringLiteral("Gagné"), true);
    // The audience now holds Devis and Gagné while camp1 still has 120 to reach, so settling asks
    // instead of switching.
    EXPECT_EQ(c->settleAudience(), CampaignComposer::Settling::ask);
    EXPECT_TRUE(c->asking());
    await(c->send(message("Soldes")));
    EXPECT_EQ(world.calls("sendEmailCampaign").size(), 1) << "no batch while the choice is asked";
    // Refusing the new campaign drops Gagné from the selection and leaves camp1 to go on.
    EXPECT_TRUE(c->answerNewCampaign(false));
    EXPECT_FALSE(c->asking());
    EXPECT_EQ(c->selectedStages(), QStringList{"Devis"});
    // Lets any count started by the restored audience end before the next batch.
    settled(*c);

    await(c->send(message("Soldes")));
    const QVariantMap second = world.calls("sendEmailCampaign").last();
    EXPECT_EQ(second.value("campaignId"), "camp1");
    EXPECT_EQ(second.value("stages").toStringList(), QStringList{"Devis"});
    ASSERT_TRUE(finished.has_value());
    EXPECT_TRUE(finishedByEmail);
    // The total adds both batches, 300 + 120 = 420, not just the last one.
    EXPECT_EQ(CampaignComposer::doneText(*finished, finishedByEmail),
              "Campagne envoyée à 420 destinataire(s). 2 contact(s) sans adresse e-mail.");
    EXPECT_FALSE(c->campaign().underWay());
    EXPECT_FALSE(data::CampaignDraftStore("t1").contains("camp1"));
}

// The stages or templates unread: said, and nothing is shown as read; the
// load again once the server answers.
TEST_F(CampaignComposerTest, AFailedLoadIsToldAndCanRunAgain)
{
    world.refuse("listTemplates", "Compte WhatsApp non relié.");
    auto c = make();
    await(c->load(true));
    EXPECT_FALSE(c->loading());
    EXPECT_TRUE(c->loadFailed());
    EXPECT_EQ(c->error(), "Compte WhatsApp non relié.");
    // The refusal was for the templates, yet the stages stay empty too: a load that fails in part
    // shows none of it.
    EXPECT_TRUE(c->stages().isEmpty());

    // Without the WhatsApp module the templates are not asked for at all.
    auto withoutWhatsapp = make();
    // The refusal is still in place, so this load could not succeed if it asked for the templates.
    await(withoutWhatsapp->load(false));
    EXPECT_FALSE(withoutWhatsapp->loadFailed());
    EXPECT_EQ(withoutWhatsapp->stages().size(), 3);

    // Lifts the refusal with a single approved template, hence the size of 1 expected after the
    // reload.
    world.answer("listTemplates", QVariantMap{{"templates", QVariantList{ComposerWorld::approved("promo_mai", "Bonjour")}}});
    QSignalSpy changed(c.get(), &CampaignComposer::changed);
    // Kept without awaiting, to check that loading is set and the old error cleared before the
    // answer arrives.
    QCoro::Task<void> again = c->reload(true);
    EXPECT_TRUE(c->loading());
    EXPECT_FALSE(c->error().has_value());
    EXPECT_GE(changed.count(), 1) << "the spinner shows at once";
    await(std::move(again));
    EXPECT_FALSE(c->loadFailed());
    EXPECT_EQ(c->templates().size(), 1);
    EXPECT_EQ(c->stages().size(), 3);
}

// Destroyed while its call is out (the screen closed): the flow ends there,
// reaching nothing, and a batch's answer keeps nothing for a resume.
TEST_F(CampaignComposerTest, DestroyedWhileWaitingTheFlowEndsAsOwnerGone)
{
    auto hold = std::make_shared<Completion>();
    CampaignComposer::Services services;
    services.sendEmail = [hold](data::EmailCampaignRequest) -> QCoro::Task<data::EmailCampaignBatch> {
        // Copied into the coroutine's frame, since the lambda and its capture may be destroyed
        // with the composer while the call is suspended.
        const std::shared_ptr<Completion> wait = hold;
        co_await Completion::wait(wait);
        data::EmailCampaignBatch batch;
        batch.id = QStringLiteral("camp9");
        batch.sent = 300;
        // Recipients left over would normally make the composer save a draft, as camp1 did, so the
        // missing camp9 draft below proves something.
        batch.remaining = 100;
        co_return batch;
    };
    auto c = make(services);
    await(c->load(true));
    c->setAll(true);
    c->settleAudience();
    settled(*c);
    QCoro::Task<void> sending = c->send(message("Soldes"));
    // Makes sure the call is really out; otherwise the reset would not test an interrupted send.
    ASSERT_TRUE(c->campaign().sending());
    // Destroyed before the hold is finished, so the batch's answer comes back to a flow without an
    // owner.
    c.reset();
    hold->finish();
    EXPECT_THROW(await(std::move(sending)), OwnerGone);
    EXPECT_FALSE(data::CampaignDraftStore("t1").contains("camp9"));

    auto loading = make();
    // The same rule for a load: it is started, its composer goes, and awaiting the task rethrows
    // OwnerGone.
    QCoro::Task<void> load = loading->load(true);
    loading.reset();
    EXPECT_THROW(await(std::move(load)), OwnerGone);
}
