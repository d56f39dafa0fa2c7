/*
 * Checks that a workspace session takes its work with it when it ends: delayed steps, sync,
 * uploads, caches, printed images and what modules left in process-wide state. Two tests drive the
 * root view through real sign-ins and sign-outs; the other two build a session directly and call
 * end(). Hooks replaced for a test are static, so they are put back before the objects they point
 * to go away. Where the clock is virtual, time moves only through advance(), and drainEvents()
 * lets the work it woke run before results are read.
 */
#include "session/workspace_session.h"

#include "activity/state/performance_cache.h"
#include "activity/ui/performance_section.h"
#include "automations/register.h"
#include "automations/state/notification_sound_work.h"
#include "base/clock.h"
#include "base/stream.h"
#include "catalogue/data/workspace_lists.h"
#include "common/db/connection.h"
#include "common/documents/logo_cache.h"
#include "common/models/currency.h"
#include "common/models/payment_mode.h"
#include "common/services/notification_service.h"
#include "contracts/data/pending_contracts.h"
#include "inbox/state/chat_controller.h"
#include "inbox/state/inbox_work.h"
#include "inbox/state/template_sending.h"
#include "modules.h"
#include "platform/cloud/storage.h"
#include "platform/prefs/preferences.h"
#include "session/home_notices.h"
#include "shell/ui/zerya_app.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/loopback_site.h"
#include "store/app_database.h"
#include "sync/data/quick_reply_cache.h"
#include "sync/data/transferts.h"
#include "sync/sync_coordinator.h"
#include "sync/sync_work.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <condition_variable>
#include <functional>
#include <mutex>

using namespace zerya;

namespace {

// COUNT(*) gives a row even for an empty table, so the result is read without a test. It covers
// the whole table, whatever the workspace, so callers compare it with an earlier count.
qint64 outboxRows(db::AppDatabase& database)
{
    return test::await(database.connection().selectOne(QStringLiteral("SELECT COUNT(*) AS n FROM outbox"), {}))
        ->value(QStringLiteral("n"))
        .toLongLong();
}

// The modules' delayed steps, counted as they run.
struct CountedSteps {
    int sounds = 0;
    int emails = 0;
    int stages = 0;
    StreamController<data::NotificationSound> sound;
    StreamController<QList<session::EmailNotice>> inbox;
    // Member initialisers run before the constructor's body, so these three hold the hooks as they
    // were before the replacement.
    const automations::NotificationSoundWork::Source previousSound = automations::NotificationSoundWork::source();
    const state::InboxWork::DefaultStages previousStages = state::InboxWork::defaultStages();
    const session::NoticeFeed<QList<session::EmailNotice>, QString>::Watch previousInbox =
        session::emailNotices.provider();

    // Each hook counts its call and hands back something inert: a stream that stays silent or a
    // task that ends at once. The lambdas hold this, so the object must outlive every session that
    // could still call them.
    CountedSteps()
    {
        automations::NotificationSoundWork::source() = [this](const QString&) {
            ++sounds;
            return sound.stream();
        };
        session::emailNotices.provide([this](const QString&) {
            ++emails;
            return inbox.stream();
        });
        state::InboxWork::defaultStages() = [this](QString) -> QCoro::Task<void> {
            ++stages;
            co_return;
        };
    }
    // Left in place, the static hooks would call into a destroyed object from the next session
    // that starts.
    ~CountedSteps()
    {
        automations::NotificationSoundWork::source() = previousSound;
        state::InboxWork::defaultStages() = previousStages;
        session::emailNotices.provide(previousInbox);
    }
};

// An upload that only counts how often it was cancelled.
class SessionUploadTask final : public cloud::UploadTask {
public:
    int cancelled = 0;
    StreamController<cloud::TaskSnapshot> events;

    Stream<cloud::TaskSnapshot> snapshotEvents() override { return events.stream(); }
    // Always Running, so the upload never finishes by itself and cancel() is the only thing that
    // leaves a trace.
    cloud::TaskSnapshot snapshot() const override { return {cloud::TaskState::Running, 10, 100, QString()}; }
    bool pause() override { return true; }
    bool resume() override { return true; }
    bool cancel() override
    {
        // Counted instead of flagged, so that a second cancel of the same upload would show as 2.
        ++cancelled;
        return true;
    }
    QCoro::Task<cloud::TaskSnapshot> result() override { co_return snapshot(); }
};

// A contract attempt of `tenantId` left to resume, as the generator keeps it.
QJsonObject sessionPendingContract(const QString& tenantId, const QString& id)
{
    // The workspace appears only as the first part of the key, as in "t1\nc1\ntpl1"; the rest of
    // the entry does not say whose it is.
    return QJsonObject::fromVariantMap(
        {{"key", tenantId + QStringLiteral("\nc1\ntpl1")},
         {"id", id},
         {"createdAt", QStringLiteral("2026-03-01T10:00:00.000Z")},
         {"contract", QVariantMap{{"number", QStringLiteral("CT-") + id}, {"clientName", "Awa Diop"}}},
         {"filledJson", "{}"}});
}

// A workspace's images for its documents (logo, a worker's signature, the
// stamp), on a loopback site; "/lent/…" answers once released.
class SessionImages {
public:
    SessionImages()
    {
        // "/logo" leaves the first group empty and is answered at once; "/lent/signature_tardive"
        // fills it and waits. The body repeats the name, here "png:signature_tardive", so a test
        // can tell which image it got.
        m_site.server().Get(R"(/(lent/)?(\w+))", [this](const httplib::Request& request, httplib::Response& response) {
            if (request.matches[1].length() > 0) {
                std::unique_lock lock(m_mutex);
                // Blocks the server's thread, not the test's. The predicate lets a request that
                // arrives after release() pass straight through.
                m_released.wait(lock, [this] { return m_open; });
            }
            response.set_content("png:" + request.matches[2].str(), "image/png");
        });
        m_site.start();
    }
    // A test that stops early may leave a request waiting; it is let go here, before the members
    // are destroyed.
    ~SessionImages() { release(); }

    QString url(const char* name) const { return m_site.origin() + QLatin1Char('/') + QLatin1String(name); }
    QString slowUrl(const char* name) const { return m_site.origin() + QStringLiteral("/lent/") + QLatin1String(name); }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        // Notified outside the lock, so a woken handler does not have to wait for it again.
        m_released.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_open = false;
    // Declared last so that it is destroyed first, while the mutex and the condition its handler
    // uses still exist.
    test::LoopbackSite m_site;
};

class WorkspaceSessionTest : public test::ShellTest {
protected:
    void SetUp() override
    {
        test::ShellTest::SetUp();
        // Its work follows the workspace's notification sound.
        registerAutomations();
    }

    // The root view signed in as `user` until its home shows with a running sync.
    state::WorkspaceSession* signInTo(ui::ZeryaApp& app, const test::TestUser& user)
    {
        // The conditions are tested in this order so that sync() is never reached through a null
        // session. A timeout only records a failure and the function still returns, so callers
        // check the pointer themselves.
        cloud.device.signIn(user);
        EXPECT_TRUE(test::waitUntil([&] {
            return app.currentKey() == u"home" && app.session() && app.session()->sync().runningTenant().has_value();
        }));
        return app.session();
    }

    void signOut(ui::ZeryaApp& app)
    {
        // Returns once the login page shows. The old session may still be finishing then, which is
        // why the first test also waits for hasEnded().
        test::await(auth->signOut());
        EXPECT_TRUE(test::waitUntil([&] { return app.currentKey() == u"login"; }));
    }
};

// Signing out while each of the delayed steps (0.6, 1.5 and 3.5 s) or
// the sync's own (warm-up at 3 s, backfill from 6 s) is still to come, then
// back into the same workspace: only the new session's steps run, and what
// waits in the outbox is neither lost nor doubled.
TEST_F(WorkspaceSessionTest, SigningOutAndBackLeavesNothingOfTheOldSessionRunning)
{
    struct Case {
        qint64 signOutAt;
        int sounds, emails, stages; // runs of the first session before it ended
    };
    // Each row signs out between two steps. At 700 ms only the sound step (0.6 s) has run, at 1600
    // ms the e-mail step (1.5 s) too, at 3600 ms also the stages step (3.5 s); 6500 ms lies past
    // the start of the backfill and adds no count.
    const Case cases[] = {{0, 0, 0, 0}, {700, 1, 0, 0}, {1600, 1, 1, 0}, {3600, 1, 1, 1}, {6500, 1, 1, 1}};
    const test::TestUser user = cloud.createUser(QStringLiteral("tenant_admin"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signOutAt);
        // A new clock for each row, so no timer of one round can fire in the next.
        VirtualClock clock;
        ScopedClock scoped(clock);
        CountedSteps steps;
        makeControllers();
        {
            // Lives in an inner block because it holds bare pointers to the controllers, which are
            // destroyed right after it.
            ui::ZeryaApp app(nullptr, auth.get(), tenant.get(), theme.get());
            app.resize(1200, 800);
            app.QWidget::show();

            // Turns null if the session is deleted, so the checks after the sign-out accept a
            // session that is gone as well as one that has ended.
            QPointer<state::WorkspaceSession> first = signInTo(app, user);
            ASSERT_TRUE(first);
            // Rows of earlier rounds may still be there, so only the difference counts.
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
            // If the first session is already deleted its pointer is null, and this then checks
            // that there is a second one at all.
            ASSERT_NE(second, first.data());
            // 50 s of virtual time, far past every delay of either session. Draining after each
            // half second lets work that sets a further timer do so before the clock moves on.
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
        destroyControllers();
        test::drainEvents();
    }
}

// Signed out of one workspace and into another on the same device: none of
// the first one's images (its logo, a worker's signature) is printed for the
// second, not even one whose download ends after the sign-out.
TEST_F(WorkspaceSessionTest, TheNextWorkspaceDoesNotSeeTheFirstOnesImages)
{
    SessionImages images;
    const QString logo = images.url("logo");
    const QString signature = images.url("signature");
    // Held back until release(), so that this download can span the change of workspace.
    const QString late = images.slowUrl("signature_tardive");
    const test::TestUser first = cloud.createUser(QStringLiteral("tenant_admin"), QStringLiteral("t1"));
    const test::TestUser second = cloud.createUser(QStringLiteral("tenant_admin"), QStringLiteral("t2"));
    makeControllers();
    {
        ui::ZeryaApp app(nullptr, auth.get(), tenant.get(), theme.get());
        app.resize(1200, 800);
        app.QWidget::show();

        ASSERT_NE(signInTo(app, first), nullptr);
        for (const QString& url : {logo, signature}) {
            ASSERT_TRUE(test::await(documents::fetchLogo(url)).has_value());
            ASSERT_TRUE(documents::logoCached(url));
        }
        // The task runs from the call on and is deliberately not awaited: the request belongs to
        // the first workspace and is still open at the sign-out.
        QCoro::Task<std::optional<QByteArray>> downloading = documents::fetchLogo(late);

        signOut(app);
        state::WorkspaceSession* next = signInTo(app, second);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->tenantId(), QStringLiteral("t2"));
        // Released only with the second session in place. The late bytes must reach the caller
        // that asked for them without entering the cache the second workspace reads.
        images.release();
        EXPECT_EQ(test::await(std::move(downloading)), std::optional(QByteArray("png:signature_tardive")))
            << "the first workspace's document still gets it";
        for (const QString& url : {logo, signature, late})
            EXPECT_FALSE(documents::logoCached(url)) << url.toStdString();
        signOut(app);
    }
    destroyControllers();
    test::drainEvents();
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
    // Due at 100 ms, while end() comes before the clock has moved at all. Advancing by 1000 ms
    // would run it if its timer had survived.
    session.after(100, [&] { ++ran; });

    session.end();
    clock.advance(1000);
    test::drainEvents();
    EXPECT_EQ(ran, 0);
    EXPECT_FALSE(session.sync().runningTenant().has_value());
    EXPECT_FALSE(session.quickReplies().boundTenant().has_value());
    EXPECT_TRUE(session.uploads().interrompu());
    // After the end both calls are accepted quietly and do nothing: no tenant starts running, and
    // the callback due at 10 ms has not run after 100.
    session.startSync();
    session.after(10, [&] { ++ran; });
    clock.advance(100);
    EXPECT_FALSE(session.sync().runningTenant().has_value());
    EXPECT_EQ(ran, 0);
}

// Signing out while each module's work for the workspace is under way:
// nothing of it lives on in the process. One row per module that works for a
// workspace; a module without its row fails the test.
TEST_F(WorkspaceSessionTest, SigningOutMidWorkLeavesNothingOfAnyModule)
{
    VirtualClock clock;
    ScopedClock scoped(clock);
    const automations::NotificationSoundWork::Source previousSound = automations::NotificationSoundWork::source();
    StreamController<data::NotificationSound> sound;
    // Refers to a local stream, so the previous source has to be back before this test returns.
    automations::NotificationSoundWork::source() = [&sound](const QString&) { return sound.stream(); };
    const QString soundUrl = QStringLiteral("https://example.test/t1/son.mp3");
    auto upload = std::make_shared<SessionUploadTask>();
    auto lateUpload = std::make_shared<SessionUploadTask>();
    // Kept outside the rows because the section is created before end() and must still be on hand
    // after it.
    std::unique_ptr<ui::PerformanceSection> performance;
    // Weak, so that the test itself does not keep the list alive.
    std::weak_ptr<QList<state::SendableTemplate>> templatesOfT1;

    // All the underWay steps run first, then a single end(), then all the nothingLeft steps. The
    // modules therefore share one session and are all busy when it ends.
    struct Case {
        QString module;
        std::function<void(state::WorkspaceSession&)> underWay;
        std::function<void(state::WorkspaceSession&)> nothingLeft;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("sync"),
         [&](state::WorkspaceSession& s) {
             EXPECT_EQ(s.sync().runningTenant(), QStringLiteral("t1"));
             s.uploads().suivre(QStringLiteral("m1"), upload, 100);
             EXPECT_EQ(s.uploads().size(), 1);
         },
         [&](state::WorkspaceSession& s) {
             EXPECT_FALSE(s.sync().runningTenant().has_value());
             EXPECT_FALSE(s.quickReplies().boundTenant().has_value());
             EXPECT_EQ(upload->cancelled, 1);
             // An upload that got its task as the session ended stops at once.
             s.uploads().suivre(QStringLiteral("m2"), lateUpload, 100);
             EXPECT_EQ(lateUpload->cancelled, 1);
             // The late upload was cancelled and not kept either.
             EXPECT_EQ(s.uploads().size(), 0);
         }},
        {QStringLiteral("inbox"),
         [&](state::WorkspaceSession& s) {
             ASSERT_NE(s.chat(), nullptr);
             s.chat()->select(QStringLiteral("c1"));
             EXPECT_EQ(services::NotificationService::instance().activeConversationId(), QStringLiteral("c1"));
             // The template picker's calls, plugged in over this workspace's list.
             state::SendableTemplate own;
             own.name = QStringLiteral("relance_t1");
             own.status = QStringLiteral("APPROVED");
             auto listed = std::make_shared<QList<state::SendableTemplate>>(QList<state::SendableTemplate>{own});
             templatesOfT1 = listed;
             // Once this step returns, the lambda is the list's only strong holder, so the weak
             // pointer expires exactly when the session lets go of the call.
             state::InboxWork::of(&s)->templateSending().list = [listed]() -> QCoro::Task<QList<state::SendableTemplate>> {
                 co_return *listed;
             };
             EXPECT_EQ(test::await(state::approvedTemplates(state::TemplateSending::of(&s))).size(), 1);
         },
         [&](state::WorkspaceSession& s) {
             // Its conversation's notifications show again.
             EXPECT_FALSE(services::NotificationService::instance().activeConversationId().has_value());
             EXPECT_TRUE(templatesOfT1.expired()) << "the picker's calls went with the session";
             // The hook is still set after the end, but no longer with the call that held t1's
             // list.
             EXPECT_NE(state::TemplateSending::of(&s).list, nullptr);
         }},
        {QStringLiteral("automations"),
         [&](state::WorkspaceSession&) {
             // The work follows the sound only after its delay, so the clock has to pass it before
             // the value is sent.
             clock.advance(automations::NotificationSoundWork::kDelayMs);
             test::drainEvents();
             sound.add(data::NotificationSound{true, QStringLiteral("Son"), soundUrl});
             test::drainEvents();
             EXPECT_EQ(services::NotificationService::instance().soundUrl(), std::optional(soundUrl));
         },
         [&](state::WorkspaceSession&) {
             EXPECT_FALSE(services::NotificationService::instance().soundUrl().has_value());
             EXPECT_FALSE(services::NotificationService::instance().soundEnabled());
             // Sent again on the same stream: a subscription still alive would bring the sound
             // back.
             sound.add(data::NotificationSound{true, QStringLiteral("Son"), soundUrl});
             test::drainEvents();
             EXPECT_FALSE(services::NotificationService::instance().soundUrl().has_value()) << "no longer followed";
         }},
        {QStringLiteral("catalogue"),
         [](state::WorkspaceSession&) {
             // The workspace's own lists, as its load leaves them.
             models::Currency euro;
             euro.code = QStringLiteral("EUR");
             // Replaces a list shared by the whole process. If it were not reset at the end, the
             // next workspace would be left with the euro alone.
             models::Currency::setAll({euro});
         },
         [](state::WorkspaceSession&) {
             EXPECT_EQ(models::Currency::all(), models::Currency::builtIn());
             EXPECT_EQ(models::PaymentMode::all(), models::PaymentMode::builtIn());
             // A load begun before the end could still write after the reset, so the list is
             // checked again once none is running.
             ASSERT_TRUE(test::waitUntil([] { return data::WorkspaceLists::instance().running() == 0; }));
             EXPECT_EQ(models::Currency::all(), models::Currency::builtIn()) << "no load ends late to write";
         }},
        {QStringLiteral("contracts"),
         [](state::WorkspaceSession&) {
             // One stored value holds an attempt for each of two workspaces. Ending t1's session
             // has to remove k1 and leave k2.
             const QJsonArray pending = {sessionPendingContract(QStringLiteral("t1"), QStringLiteral("k1")),
                                         sessionPendingContract(QStringLiteral("t2"), QStringLiteral("k2"))};
             prefs::Preferences::instance().setValue(
                 QStringLiteral("contracts/pendingGenerations"),
                 QString::fromUtf8(QJsonDocument(pending).toJson(QJsonDocument::Compact)));
             EXPECT_EQ(data::PendingContracts(QStringLiteral("t1")).count(), 1);
         },
         [](state::WorkspaceSession&) {
             EXPECT_EQ(data::PendingContracts(QStringLiteral("t1")).count(), 0);
             EXPECT_EQ(data::PendingContracts(QStringLiteral("t2")).count(), 1) << "another workspace's";
         }},
        {QStringLiteral("activity"),
         [&](state::WorkspaceSession& s) {
             // The agents' performance of the month, counted here without a functions server.
             ui::PerformanceSection::Deps deps;
             deps.documents = cloud.documents();
             state::AppContext context;
             // The section reaches the session's cache through this context, so it must not
             // outlive the session.
             context.session = &s;
             performance = std::make_unique<ui::PerformanceSection>(QStringLiteral("t1"), context, deps);
             ASSERT_TRUE(test::waitUntil([&] { return performance->enCache(models::TargetPeriod::Mois); }));
             EXPECT_FALSE(state::ActivityWork::of(&s)->performance()->isEmpty()) << "the session's cache";
         },
         [&](state::WorkspaceSession& s) {
             EXPECT_TRUE(state::ActivityWork::of(&s)->performance()->isEmpty());
             // A section still on screen loads again and keeps nothing.
             performance->choisir(models::TargetPeriod::Semaine);
             // A load may count as a first one or as a refresh, so both flags have to be down
             // before the cache is checked.
             ASSERT_TRUE(test::waitUntil(
                 [&] { return !performance->enChargement() && !performance->enRafraichissement(); }));
             EXPECT_FALSE(performance->enCache(models::TargetPeriod::Semaine));
             EXPECT_TRUE(state::ActivityWork::of(&s)->performance()->isEmpty());
             // Destroyed here while the session still exists: the pointer is declared before the
             // session and would otherwise outlive it.
             performance.reset();
         }},
    };

    state::WorkspaceSession session({QStringLiteral("t1"), QStringLiteral("u1"), QStringLiteral("Awa"), false},
                                    database, applicationModules());
    session.startSync();
    // Checked in both directions: a module at work without a row fails here, and a row whose
    // module no longer works for the session fails in the next loop.
    for (const QString& module : session.workingModules()) {
        EXPECT_TRUE(std::any_of(cases.begin(), cases.end(), [&](const Case& c) { return c.module == module; }))
            << "no sign-out case for the module " << module.toStdString();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module.toStdString());
        EXPECT_TRUE(session.workingModules().contains(c.module));
        c.underWay(session);
    }
    // The session's own: the images its documents printed.
    SessionImages images;
    const QStringList printed = {images.url("logo"), images.url("signature"), images.url("cachet")};
    for (const QString& url : printed) {
        ASSERT_TRUE(test::await(documents::fetchLogo(url)).has_value()) << url.toStdString();
        EXPECT_TRUE(documents::logoCached(url));
    }
    // The one call under test; everything above is still in progress when it comes.
    session.end();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module.toStdString());
        c.nothingLeft(session);
    }
    for (const QString& url : printed)
        EXPECT_FALSE(documents::logoCached(url)) << url.toStdString();
    automations::NotificationSoundWork::source() = previousSound;
    // The attempt of t2 was meant to survive the session, so it is cleared by hand to keep it from
    // reaching another test.
    data::PendingContracts::forgetAll();
}

} // namespace
