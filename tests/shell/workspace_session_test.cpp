/*
 * Checks that a workspace session takes its timers, its sync and its bindings down with it when it
 * ends. One test drives the root view through a sign-in, a sign-out and a second sign-in; the
 * other ends a bare session by hand. Delays pass only when the virtual clock is advanced, and in
 * the first test a drain of events follows each advance so that due steps have run before they are
 * counted. The shell's steps are seen through hooks on a shared object, which counters fill for
 * one case at a time.
 */
#include "shell/state/workspace_session.h"

#include "base/clock.h"
#include "base/stream.h"
#include "common/db/connection.h"
#include "shell/state/home_shell_work.h"
#include "shell/ui/zerya_app.h"
#include "shell_fixture.h"
#include "store/app_database.h"
#include "sync/data/quick_reply_cache.h"
#include "sync/data/transferts.h"
#include "sync/sync_coordinator.h"

#include <QPointer>

using namespace zerya;

namespace {

qint64 outboxRows(db::AppDatabase& database)
{
    // COUNT(*) without GROUP BY gives one row even for an empty table, so the result can be
    // dereferenced. It counts every workspace's rows, which is why callers compare with an earlier
    // count.
    return test::await(database.connection().selectOne(QStringLiteral("SELECT COUNT(*) AS n FROM outbox"), {}))
        ->value(QStringLiteral("n"))
        .toLongLong();
}

// The shell's delayed steps, counted as they run.
struct CountedSteps {
    int sounds = 0;
    int emails = 0;
    int stages = 0;
    StreamController<ui::SoundNotice> sound;
    StreamController<QList<ui::EmailNotice>> inbox;

    // The hooks capture this object, so it must stay where it is while they are set. The two
    // streams never emit here: a step counts as run when it asks for its stream.
    CountedSteps()
    {
        auto& work = ui::HomeShellWork::instance();
        work.watchSound = [this](const QString&) {
            ++sounds;
            return sound.stream();
        };
        work.watchInbox = [this](const QString&) {
            ++emails;
            return inbox.stream();
        };
        // The body never suspends, so the count has gone up by the time the call returns.
        work.ensureDefaultStages = [this](QString) -> QCoro::Task<void> {
            ++stages;
            co_return;
        };
    }
    // Empties the hooks, or the shared object would keep calling into a destroyed counter during
    // the next case.
    ~CountedSteps()
    {
        auto& work = ui::HomeShellWork::instance();
        work.watchSound = {};
        work.watchInbox = {};
        work.ensureDefaultStages = {};
    }
};

class WorkspaceSessionTest : public test::ShellTest {
protected:
    // The root view signed in as `user` until its home shows with a running sync.
    state::WorkspaceSession* signInTo(ui::ZeryaApp& app, const test::TestUser& user)
    {
        cloud.device.signIn(user);
        EXPECT_TRUE(test::waitUntil([&] {
            // The session is tested for null before its sync is asked, and a running tenant is
            // required so that the caller's delays are measured on a started session.
            return app.currentKey() == u"home" && app.session() && app.session()->sync().runningTenant().has_value();
        }));
        return app.session();
    }

    void signOut(ui::ZeryaApp& app)
    {
        test::await(auth->signOut());
        EXPECT_TRUE(test::waitUntil([&] { return app.currentKey() == u"login"; }));
    }
};

// Signing out while each of the shell's delayed steps (0.6, 1.5 and 3.5 s) or
// the sync's own (warm-up at 3 s, backfill from 6 s) is still to come, then
// back into the same workspace: only the new session's steps run, and what
// waits in the outbox is neither lost nor doubled.
TEST_F(WorkspaceSessionTest, SigningOutAndBackLeavesNothingOfTheOldSessionRunning)
{
    struct Case {
        qint64 signOutAt;
        int sounds, emails, stages; // runs of the first session before it ended
    };
    // At 700 ms only the 0.6 s step is due, at 1600 ms the 1.5 s one as well, and at 3600 ms all
    // three; 6500 ms adds no shell step but lies past the start of the backfill.
    const Case cases[] = {{0, 0, 0, 0}, {700, 1, 0, 0}, {1600, 1, 1, 0}, {3600, 1, 1, 1}, {6500, 1, 1, 1}};
    const test::TestUser user = cloud.createUser(QStringLiteral("tenant_admin"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signOutAt);
        VirtualClock clock;
        ScopedClock scoped(clock);
        CountedSteps steps;
        makeControllers();
        {
            ui::ZeryaApp app(nullptr, auth.get(), tenant.get(), theme.get());
            app.resize(1200, 800);
            app.QWidget::show();

            // Guarded, because signing out may delete the session: the later checks accept either
            // a null pointer or a session that says it has ended.
            QPointer<state::WorkspaceSession> first = signInTo(app, user);
            ASSERT_TRUE(first);
            const qint64 rowsBefore = outboxRows(*database);
            ASSERT_TRUE(test::await(first->sync().enqueueArgent(QStringLiteral("register_payment"), {{"paid", 10}})));
            clock.advance(c.signOutAt);
            test::drainEvents();
            EXPECT_EQ(steps.sounds, c.sounds);
            EXPECT_EQ(steps.emails, c.emails);
            EXPECT_EQ(steps.stages, c.stages);

            signOut(app);
            ASSERT_TRUE(test::waitUntil([&] { return !first || first->hasEnded(); }));
            EXPECT_TRUE(!first || !first->sync().runningTenant().has_value());

            state::WorkspaceSession* second = signInTo(app, user);
            ASSERT_NE(second, first.data());
            // Fifty seconds in half-second steps, so that a timer started by one step can still
            // fall due in a later one.
            for (int i = 0; i < 100; ++i) {
                clock.advance(500);
                test::drainEvents();
            }
            // The new session's steps ran once each; none of the old one's ran late.
            EXPECT_EQ(steps.sounds, c.sounds + 1);
            EXPECT_EQ(steps.emails, c.emails + 1);
            EXPECT_EQ(steps.stages, c.stages + 1);
            EXPECT_EQ(outboxRows(*database), rowsBefore + 1);
            signOut(app);
        }
        // The controllers go, and what they left queued runs, while this case's clock and counters
        // still exist.
        destroyControllers();
        test::drainEvents();
    }
}

TEST_F(WorkspaceSessionTest, EndingStopsTheSyncTheCacheAndTheUploadsAndRefusesNewWork)
{
    VirtualClock clock;
    ScopedClock scoped(clock);
    state::WorkspaceSession session({QStringLiteral("t1"), QStringLiteral("u1"), QStringLiteral("Awa"), false},
                                    database);
    ASSERT_NE(session.chat(), nullptr);
    session.startSync();
    EXPECT_EQ(session.sync().runningTenant(), QStringLiteral("t1"));
    EXPECT_EQ(session.quickReplies().boundTenant(), QStringLiteral("t1"));
    int ran = 0;
    session.after(100, [&] { ++ran; });

    session.end();
    // Ten times the delay of the pending callback, so a timer that survived the end would have
    // fired.
    clock.advance(1000);
    test::drainEvents();
    EXPECT_EQ(ran, 0);
    EXPECT_FALSE(session.sync().runningTenant().has_value());
    EXPECT_FALSE(session.quickReplies().boundTenant().has_value());
    EXPECT_TRUE(session.uploads().interrompu());
    // An ended session stays ended: starting the sync again binds no tenant, and a new delayed
    // call is dropped.
    session.startSync();
    session.after(10, [&] { ++ran; });
    clock.advance(100);
    EXPECT_FALSE(session.sync().runningTenant().has_value());
    EXPECT_EQ(ran, 0);
}

} // namespace
