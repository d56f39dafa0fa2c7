// The sending of a campaign without its composer: batch after batch under
// the id the server gives, by e-mail and through a template, the choices
// kept on this computer while recipients remain and removed after the last
// batch, a failed batch sent again under the same id, a resumed campaign,
// and the owner gone while a batch is out.

#include "campaigns/state/campaign_sending.h"

#include "base/completion.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "platform/prefs/preferences.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

using namespace zerya;
using state::CampaignSending;

namespace {

// The server's answers, one per batch (the last one again once they run
// out), for either channel; what each batch carried is recorded.
struct CampaignBatches {
    // Filled by position in the tests: {300, 120, "camp1"} is 300 sent with 120 left, and {0, 0,
    // {}, true} is a batch that throws.
    struct Answer {
        int sent = 0;
        int remaining = 0;
        std::optional<QString> id;
        bool fails = false;
    };
    QList<Answer> answers;
    QList<std::optional<QString>> idsSent;
    QStringList channels;
    // Null lets a batch answer at once; when set, each batch stays out until finish() is called on
    // it.
    std::shared_ptr<Completion> hold;

    // Needs at least one answer in the list. With two answers, the first call takes the first
    // away, and the second call returns the other without removing it, so a third call would get
    // that one again.
    Answer next(const QString& channel, std::optional<QString> id)
    {
        channels.append(channel);
        idsSent.append(std::move(id));
        return answers.size() > 1 ? answers.takeFirst() : answers.first();
    }
    CampaignSending::SendEmail email()
    {
        // The lambda keeps a pointer to this object, so the batches must outlive the calls made
        // through it.
        return [this](data::EmailCampaignRequest request) -> QCoro::Task<data::EmailCampaignBatch> {
            EXPECT_EQ(request.subject, "Soldes");
            // The call is recorded before the wait, so a test can count batches that are still
            // out.
            const Answer a = next(QStringLiteral("email"), request.campaignId);
            // Copied into the coroutine's own frame before it suspends. After the wait only locals
            // are used, never the captured pointer, so the body can finish even if the lambda's
            // holder was destroyed meanwhile.
            const std::shared_ptr<Completion> wait = hold;
            if (wait)
                co_await Completion::wait(wait);
            if (a.fails)
                throw UserFacingError(QStringLiteral("Quota d'envoi atteint."));
            data::EmailCampaignBatch b;
            b.sent = a.sent;
            b.remaining = a.remaining;
            b.id = a.id;
            // The same two figures come with every e-mail batch; a broadcast batch has neither.
            b.noEmail = 2;
            b.failed = 1;
            co_return b;
        };
    }
    CampaignSending::Broadcast broadcast()
    {
        return [this](QString, QString, QString, QString name,
                      data::BroadcastOptions options) -> QCoro::Task<data::BroadcastBatch> {
            EXPECT_EQ(name, "promo_mai");
            const Answer a = next(QStringLiteral("whatsapp"), options.campaignId);
            const std::shared_ptr<Completion> wait = hold;
            if (wait)
                co_await Completion::wait(wait);
            if (a.fails)
                throw UserFacingError(QStringLiteral("Quota d'envoi atteint."));
            // The order differs from Answer: the id comes first here.
            co_return data::BroadcastBatch{a.id, a.sent, a.remaining};
        };
    }
};

class CampaignSendingTest : public ::testing::Test {
protected:
    // The members exist before this body runs, so the directory is there to hold the file. The
    // destructor's body in turn runs before the members go, so the preferences leave the file
    // before its directory is removed.
    CampaignSendingTest() { prefs::Preferences::useFile(prefsDir.filePath(QStringLiteral("prefs.ini"))); }
    ~CampaignSendingTest() override { prefs::Preferences::useFile({}); }

    std::unique_ptr<CampaignSending> sending()
    {
        return std::make_unique<CampaignSending>(QStringLiteral("t1"), batches.email(), batches.broadcast());
    }
    // Neither a campaign id nor any figures are set here: the id seen by the server and the counts
    // in the kept draft come from the sender itself.
    static CampaignSending::Batch batch(const QString& channel)
    {
        CampaignSending::Batch b;
        if (channel == u"email") {
            data::EmailCampaignRequest request;
            request.subject = QStringLiteral("Soldes");
            b.email = request;
        } else {
            b.whatsapp.name = QStringLiteral("promo_mai");
        }
        b.draft.channel = channel;
        b.draft.stages = QStringList{QStringLiteral("Devis")};
        b.draft.subject = QStringLiteral("Soldes");
        return b;
    }
    static CampaignSending::Issue run(CampaignSending& s, const QString& channel)
    {
        return test::await(s.send(batch(channel)));
    }
    // Reads through a store of its own, so a draft found here was really written and is not just
    // remembered by the sender.
    static std::optional<data::CampaignDraft> kept(const QString& id)
    {
        return data::CampaignDraftStore(QStringLiteral("t1")).load(id);
    }

    QTemporaryDir prefsDir;
    CampaignBatches batches;
};

} // namespace

TEST_F(CampaignSendingTest, BatchesGoOnUnderTheServersIdUntilNoneRemain)
{
    for (const QString& channel : {QStringLiteral("email"), QStringLiteral("whatsapp")}) {
        SCOPED_TRACE(channel.toStdString());
        // Emptied in place for each channel, so the ids and channels recorded in the first round
        // don't count in the second.
        batches = {};
        batches.answers = {{300, 120, QStringLiteral("camp1")}, {120, 0, QStringLiteral("camp1")}};
        auto s = sending();

        const CampaignSending::Issue first = run(*s, channel);
        EXPECT_EQ(first.fin, CampaignSending::Fin::enCours);
        // The total covers the whole campaign so far, not one batch: 300 now, then 300 + 120 = 420
        // after the second.
        EXPECT_EQ(first.total, 300);
        EXPECT_TRUE(s->underWay());
        EXPECT_EQ(s->campaignId(), "camp1");
        EXPECT_EQ(s->remaining(), 120);
        EXPECT_EQ(s->sentSoFar(), 300);
        const std::optional<data::CampaignDraft> draft = kept(QStringLiteral("camp1"));
        ASSERT_TRUE(draft) << "kept for a later resume";
        EXPECT_EQ(draft->channel, channel);
        EXPECT_EQ(draft->stages, QStringList{"Devis"});
        EXPECT_EQ(draft->subject, "Soldes");
        EXPECT_EQ(draft->remaining, 120);
        EXPECT_EQ(draft->sentSoFar, 300);
        EXPECT_TRUE(draft->savedAt.isValid());

        const CampaignSending::Issue last = run(*s, channel);
        EXPECT_EQ(last.fin, CampaignSending::Fin::terminee);
        EXPECT_EQ(last.total, 420);
        if (channel == u"email") {
            // Both batches reported 2 and 1, and the result is still 2 and 1: unlike the total,
            // these figures are not added up.
            EXPECT_EQ(last.noEmail, 2);
            EXPECT_EQ(last.failed, 1);
        }
        // The first batch goes without an id because the server has yet to name the campaign; the
        // second carries the name it gave.
        EXPECT_EQ(batches.idsSent, (QList<std::optional<QString>>{std::nullopt, QStringLiteral("camp1")}));
        EXPECT_EQ(batches.channels, QStringList(2, channel));
        EXPECT_FALSE(kept(QStringLiteral("camp1"))) << "a finished campaign leaves nothing behind";
        EXPECT_FALSE(s->underWay());
        EXPECT_FALSE(s->campaignId());
        EXPECT_EQ(s->sentSoFar(), 0);
    }
}

// A batch that fails midway changes nothing: the same batch goes again under
// the same id, and the totals add up as if it had not failed.
TEST_F(CampaignSendingTest, AFailedBatchKeepsTheCampaignAndGoesAgainUnderItsId)
{
    // The failing answer sits between two good ones: 300 sent, then an error, then the 200 that
    // remained.
    batches.answers = {{300, 200, QStringLiteral("camp1")}, {0, 0, {}, true}, {200, 0, QStringLiteral("camp1")}};
    auto s = sending();
    ASSERT_EQ(run(*s, QStringLiteral("email")).fin, CampaignSending::Fin::enCours);
    const std::optional<data::CampaignDraft> before = kept(QStringLiteral("camp1"));

    const CampaignSending::Issue failed = run(*s, QStringLiteral("email"));
    EXPECT_EQ(failed.fin, CampaignSending::Fin::echec);
    EXPECT_EQ(errorText(failed.echec), "Quota d'envoi atteint.");
    EXPECT_FALSE(s->sending());
    EXPECT_EQ(s->campaignId(), "camp1");
    EXPECT_EQ(s->remaining(), 200);
    EXPECT_EQ(s->sentSoFar(), 300);
    // The whole draft is compared, so a failed batch must not rewrite it.
    EXPECT_EQ(kept(QStringLiteral("camp1")), before);

    const CampaignSending::Issue again = run(*s, QStringLiteral("email"));
    EXPECT_EQ(again.fin, CampaignSending::Fin::terminee);
    EXPECT_EQ(again.total, 500);
    // The first batch, sent without an id, is left out; what remains is the failed attempt and its
    // repeat, both under camp1.
    EXPECT_EQ(batches.idsSent.mid(1), (QList<std::optional<QString>>{QStringLiteral("camp1"), QStringLiteral("camp1")}));
}

TEST_F(CampaignSendingTest, AResumedCampaignGoesOnAndANewOneStartsFromTheFirstRecipients)
{
    // A single answer serves both runs below, since the last one is never taken away.
    batches.answers = {{100, 50, QStringLiteral("camp7")}};
    auto s = sending();
    data::CampaignDraft draft;
    draft.campaignId = QStringLiteral("camp7");
    draft.remaining = 150;
    draft.sentSoFar = 200;
    s->resume(draft);
    EXPECT_TRUE(s->underWay());
    // 200 sent before the resume plus 100 in this batch make 300; 50 remain, so the draft is kept
    // with the new figure.
    EXPECT_EQ(run(*s, QStringLiteral("whatsapp")).total, 300);
    EXPECT_EQ(kept(QStringLiteral("camp7"))->sentSoFar, 300);

    // This is the sender's own reset(), not the pointer's: the object lives on and forgets its
    // campaign, so the next batch carries no id.
    s->reset();
    EXPECT_FALSE(s->underWay());
    run(*s, QStringLiteral("whatsapp"));
    EXPECT_EQ(batches.idsSent, (QList<std::optional<QString>>{QStringLiteral("camp7"), std::nullopt}));
}

// The last batch of a campaign whose answer names no id still removes what
// this computer kept of it.
TEST_F(CampaignSendingTest, TheLastBatchRemovesTheKeptChoicesEvenWithoutAnId)
{
    for (const QString& channel : {QStringLiteral("email"), QStringLiteral("whatsapp")}) {
        SCOPED_TRACE(channel.toStdString());
        batches = {};
        // The id comes only with the first answer, so the sender has to remove the draft under the
        // id it remembered.
        batches.answers = {{10, 5, QStringLiteral("camp2")}, {5, 0, std::nullopt}};
        auto s = sending();
        run(*s, channel);
        ASSERT_TRUE(kept(QStringLiteral("camp2")));
        EXPECT_EQ(run(*s, channel).fin, CampaignSending::Fin::terminee);
        EXPECT_FALSE(kept(QStringLiteral("camp2")));
    }
}

TEST_F(CampaignSendingTest, ASecondPressWhileABatchIsOutSendsNothing)
{
    batches.answers = {{10, 0, QStringLiteral("camp3")}};
    batches.hold = std::make_shared<Completion>();
    auto s = sending();
    // The task runs up to its wait before send() returns, which is why sending() can be checked on
    // the next line.
    QCoro::Task<CampaignSending::Issue> out = s->send(batch(QStringLiteral("email")));
    EXPECT_TRUE(s->sending());
    const CampaignSending::Issue second = run(*s, QStringLiteral("email"));
    EXPECT_EQ(second.fin, CampaignSending::Fin::echec);
    // A refused press is a failure without an error, which sets it apart from a failed batch,
    // where the error is filled in.
    EXPECT_FALSE(second.echec);
    EXPECT_EQ(batches.idsSent.size(), 1);
    batches.hold->finish();
    EXPECT_EQ(test::await(std::move(out)).fin, CampaignSending::Fin::terminee);
}

// The composer closed, or the session ended, while a batch is out: the
// send ends there and nothing is written for the workspace.
TEST_F(CampaignSendingTest, GoneWhileABatchIsOutItWritesNothing)
{
    // With 120 remaining, this answer would leave a draft behind if the sender were still there,
    // so finding none has a meaning.
    batches.answers = {{300, 120, QStringLiteral("camp4")}};
    batches.hold = std::make_shared<Completion>();
    auto s = sending();
    QCoro::Task<CampaignSending::Issue> out = s->send(batch(QStringLiteral("whatsapp")));
    // Here the pointer is reset and the sender destroyed; the task is a separate local and can
    // still be awaited.
    s.reset();
    batches.hold->finish();
    EXPECT_THROW(test::await(std::move(out)), OwnerGone);
    EXPECT_FALSE(kept(QStringLiteral("camp4")));
}
