/*
 * Drives the notification service through fakes that stand in for the desktop, the download cache
 * and the sound player. Each fake records what it was asked, and the tests read those records back
 * after calling the service. The fixture wires the fakes together with a virtual clock, so the
 * delay between two sounds is stepped by hand rather than waited for. Desktop tests call init()
 * first, because a message sent before it shows nothing. The last test covers the free functions
 * that hand pushed data to an installed ingestion callback.
 */
#include "common/services/notification_service.h"

#include "base/clock.h"
#include "base/completion.h"
#include "platform/media/download_cache.h"
#include "platform/media/sound_player.h"
#include "platform/notify/desktop_notifier.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QUrl>

#include <map>
#include <stdexcept>

using namespace zerya;
using namespace zerya::services;

namespace {

// Keeps what the service shows and the click handler it registers, so a test can play the user's
// part.
class FakeNotifier final : public notify::DesktopNotifier {
public:
    // Counts calls rather than keeping a flag, so that a second initialization would be noticed.
    int initializations = 0;
    ClickHandler onClick;
    QList<notify::Notification> shown;
    bool failing = false;

    void initialize(ClickHandler handler) override
    {
        ++initializations;
        onClick = std::move(handler);
    }
    void show(const notify::Notification& n) override
    {
        // The throw comes before the append, so a failed notification leaves no trace in `shown`.
        if (failing)
            throw std::runtime_error("bus indisponible");
        shown << n;
    }
    // The user clicks the last notification shown.
    void clickLast() { onClick(shown.last().payload); }
};

// Held through a shared pointer because the service gets its player as a unique_ptr: the test
// can't reach the player itself, but it can read the log.
struct PlayerLog {
    QStringList calls; // "stop", "play <url>"
    // Raised by the fixture's factory, not by the player: 0 means that no player was ever asked
    // for.
    int made = 0;
};

class FakePlayer final : public media::SoundPlayer {
public:
    explicit FakePlayer(std::shared_ptr<PlayerLog> log) : m_log(std::move(log)) {}
    void stop() override { m_log->calls << QStringLiteral("stop"); }
    void play(const QUrl& source) override { m_log->calls << QStringLiteral("play ") + source.toString(); }

private:
    std::shared_ptr<PlayerLog> m_log;
};

// Answers from a table; a URL listed in `held` waits until released.
class FakeCache final : public media::DownloadCache {
public:
    // A URL missing from this table makes the download throw; one mapped to nullopt is answered as
    // having no copy.
    std::map<QString, std::optional<QString>> copies;
    std::map<QString, std::shared_ptr<Completion>> held;
    QStringList asked;

    // The URL is taken by value because the coroutine may be suspended on a held download and
    // still needs it for the lookup that follows.
    QCoro::Task<std::optional<QString>> localCopy(QString url) override
    {
        // Noted before any wait or failure, so `asked` also counts downloads that are pending or
        // that fail.
        asked << url;
        if (auto it = held.find(url); it != held.end())
            co_await Completion::wait(it->second);
        if (auto it = copies.find(url); it != copies.end())
            co_return it->second;
        throw std::runtime_error("téléchargement impossible");
    }
};

// Members are built in the order they are declared, whatever the initializer list says. The
// service comes last, so its fakes and the clock are in place when it is built and are still there
// when it is destroyed.
class NotificationServiceTest : public ::testing::Test {
protected:
    NotificationServiceTest()
        : notifier(std::make_shared<FakeNotifier>()), cache(std::make_shared<FakeCache>()),
          log(std::make_shared<PlayerLog>()), clockScope(clock),
          service(notifier, cache, [log = log] {
              ++log->made;
              return std::make_unique<FakePlayer>(log);
          })
    {
    }

    std::shared_ptr<FakeNotifier> notifier;
    std::shared_ptr<FakeCache> cache;
    std::shared_ptr<PlayerLog> log;
    VirtualClock clock;
    ScopedClock clockScope;
    NotificationService service;
};

// Before init() a message is dropped, not queued: the list is still empty and nothing checks for
// it later. A second init() and a sign-in then leave the count of initializations at 1.
TEST_F(NotificationServiceTest, NothingIsShownBeforeInitAndInitActsOnce)
{
    service.notifyDesktopMessage(QStringLiteral("Bonjour"), QStringLiteral("Awa"), QStringLiteral("c1"));
    EXPECT_TRUE(notifier->shown.isEmpty());

    test::await(service.init());
    test::await(service.init());
    test::await(service.onSignedIn());
    EXPECT_EQ(notifier->initializations, 1);
    EXPECT_TRUE(service.isInitialized());

    // Nothing catches around the next call, so an exception escaping from the service would fail
    // the test.
    notifier->failing = true;
    service.notifyDesktopOperation(QStringLiteral("x"), QStringLiteral("op1"), QStringLiteral("y")); // swallowed
}

// The open conversation silences its own messages and assignments, while operations go through
// whatever their id.
TEST_F(NotificationServiceTest, MessagesAssignmentsAndOperationsAsTheUserSeesThem)
{
    test::await(service.init());
    service.setActiveConversationId(QStringLiteral("ouverte"));

    service.notifyDesktopMessage(QStringLiteral("Vu"), QStringLiteral("Awa"), QStringLiteral("ouverte"));
    service.notifyDesktopAssignment(QStringLiteral("Awa"), QStringLiteral("ouverte"));
    EXPECT_TRUE(notifier->shown.isEmpty());

    // With no sender name the title falls back to the application's own.
    service.notifyDesktopMessage(QStringLiteral("Bonjour"), QString(), QStringLiteral("c1"));
    service.notifyDesktopAssignment(QStringLiteral("+221770000000"), QStringLiteral("c1"));
    // The operation id equals the open conversation's id on purpose: it names another kind of
    // thing and must not be filtered.
    service.notifyDesktopOperation(QStringLiteral("5 000 XOF encaissés"), QStringLiteral("ouverte"),
                                   QStringLiteral("Encaissement"));
    ASSERT_EQ(notifier->shown.size(), 3);

    const auto& message = notifier->shown[0];
    EXPECT_EQ(message.title, QStringLiteral("Zerya Business"));
    EXPECT_EQ(message.body, QStringLiteral("Bonjour"));
    EXPECT_EQ(message.payload, QStringLiteral("c1"));
    EXPECT_EQ(message.id, NotificationService::notificationId(QStringLiteral("c1")));

    const auto& assignment = notifier->shown[1];
    EXPECT_EQ(assignment.title, QStringLiteral("Nouveau client à suivre"));
    EXPECT_EQ(assignment.body, QStringLiteral("+221770000000 vous a été assigné."));
    EXPECT_EQ(assignment.payload, QStringLiteral("c1"));
    // The "asg_" and "op_" prefixes give an assignment or an operation another id than a message
    // about the same key, so neither replaces the other on the desktop.
    EXPECT_EQ(assignment.id, NotificationService::notificationId(QStringLiteral("asg_c1")));

    const auto& operation = notifier->shown[2];
    EXPECT_EQ(operation.title, QStringLiteral("Encaissement"));
    // An empty payload is what later tells a click that there is no conversation to open.
    EXPECT_TRUE(operation.payload.isEmpty());
    EXPECT_EQ(operation.id, NotificationService::notificationId(QStringLiteral("op_ouverte")));

    for (const auto& n : notifier->shown)
        EXPECT_GE(n.id, 0);
    EXPECT_NE(message.id, assignment.id);
}

TEST_F(NotificationServiceTest, ClickingANotificationAsksToOpenItsConversation)
{
    test::await(service.init());
    // The spy is set up after init(), so its count covers the clicks and the reset alone.
    QSignalSpy changed(&service, &NotificationService::pendingConversationIdChanged);

    service.notifyDesktopOperation(QStringLiteral("Nouvel e-mail"), QStringLiteral("m1"), QStringLiteral("E-mail"));
    notifier->clickLast();
    // The operation carried no payload, so the click changes nothing and emits no signal.
    EXPECT_EQ(service.pendingConversationId(), std::nullopt);
    EXPECT_EQ(changed.count(), 0);

    service.notifyDesktopAssignment(QStringLiteral("Awa"), QStringLiteral("c7"));
    notifier->clickLast();
    EXPECT_EQ(service.pendingConversationId(), std::optional<QString>(QStringLiteral("c7")));
    EXPECT_EQ(changed.count(), 1);

    // Clearing the request is a change too, hence the second signal.
    service.setPendingConversationId(std::nullopt); // served by the home shell
    EXPECT_EQ(changed.count(), 2);
}

// The three requests fall at 0, 500 and 1300 ms on the virtual clock. The second is too close to
// the first and is dropped; the third is measured from the first, the last one that played.
TEST_F(NotificationServiceTest, SoundPlaysAtMostOncePerInterval)
{
    const QString url = QStringLiteral("https://exemple.com/son.mp3");
    cache->copies[url] = QStringLiteral("/cache/son.mp3");
    test::await(service.configureSound(true, url));
    EXPECT_EQ(service.soundLocalCopy(), std::optional<QString>(QStringLiteral("/cache/son.mp3")));

    service.playIncomingSound();
    clock.advance(500);
    service.playIncomingSound(); // 0.5 s later: nothing
    clock.advance(800);
    service.playIncomingSound(); // 1.3 s after the first
    // Playing isn't awaited by the caller, so pending events are run before the log is read.
    test::drainEvents();
    const QString play = QStringLiteral("play ") + QUrl::fromLocalFile(QStringLiteral("/cache/son.mp3")).toString();
    // Two sounds give four entries: the player is stopped before each play, so a sound still
    // running is cut and restarted.
    EXPECT_EQ(log->calls, (QStringList{QStringLiteral("stop"), play, QStringLiteral("stop"), play}));
    // The player is created once and reused for the second sound.
    EXPECT_EQ(log->made, 1);
}

// Turning the sound off drops the URL and its local copy even though the same URL is passed again.
// No player is made for a silent request.
TEST_F(NotificationServiceTest, DisabledSoundForgetsItsSourceAndStaysSilent)
{
    const QString url = QStringLiteral("https://exemple.com/son.mp3");
    cache->copies[url] = QStringLiteral("/cache/son.mp3");
    test::await(service.configureSound(true, url));
    test::await(service.configureSound(false, url));
    EXPECT_FALSE(service.soundUrl().has_value());
    EXPECT_FALSE(service.soundLocalCopy().has_value());

    service.playIncomingSound();
    test::drainEvents();
    EXPECT_TRUE(log->calls.isEmpty());
    EXPECT_EQ(log->made, 0);
}

TEST_F(NotificationServiceTest, SoundIsFetchedOnceAndPlayedFromItsUrlWhenTheDownloadFails)
{
    const QString good = QStringLiteral("https://exemple.com/a.mp3");
    cache->copies[good] = QStringLiteral("/cache/a.mp3");
    test::await(service.configureSound(true, good));
    // Configuring the same URL again reuses the copy already found, so the cache sees one request.
    test::await(service.configureSound(true, good));
    EXPECT_EQ(cache->asked, QStringList{good});

    // This URL has no entry in `copies`, so the fake throws. The service keeps the URL without a
    // local copy and plays from the address itself.
    const QString broken = QStringLiteral("https://exemple.com/absent.mp3");
    test::await(service.configureSound(true, broken));
    EXPECT_EQ(service.soundUrl(), std::optional<QString>(broken));
    EXPECT_FALSE(service.soundLocalCopy().has_value());
    service.playIncomingSound();
    test::drainEvents();
    EXPECT_EQ(log->calls.last(), QStringLiteral("play ") + broken);
}

// The slow download is asked for first and finishes last. Its answer must be thrown away, or the
// older sound would replace the one chosen after it.
TEST_F(NotificationServiceTest, ALateDownloadDoesNotOverrideANewerSound)
{
    const QString slow = QStringLiteral("https://exemple.com/lent.mp3");
    const QString quick = QStringLiteral("https://exemple.com/rapide.mp3");
    cache->copies[slow] = QStringLiteral("/cache/lent.mp3");
    cache->copies[quick] = QStringLiteral("/cache/rapide.mp3");
    auto release = std::make_shared<Completion>();
    cache->held[slow] = release;

    // A QCoro task starts running when it is called, so this one is already waiting on the held
    // download when the quick sound is configured.
    QCoro::Task<void> first = service.configureSound(true, slow);
    test::await(service.configureSound(true, quick));
    release->finish();
    test::await(std::move(first));
    EXPECT_EQ(service.soundUrl(), std::optional<QString>(quick));
    EXPECT_EQ(service.soundLocalCopy(), std::optional<QString>(QStringLiteral("/cache/rapide.mp3")));
}

TEST_F(NotificationServiceTest, SignOutDetachesOnlyAHeldToken)
{
    QStringList detached;
    bool failing = false;
    // `detached` and `failing` are captured by reference, so changing `failing` later alters the
    // behaviour of the callback already installed.
    service.setTokenUnregister([&](QString token) -> QCoro::Task<void> {
        detached << token;
        if (failing)
            throw std::runtime_error("unavailable");
        co_return;
    });

    // No token has been set yet, so there is nothing to detach and the callback isn't called.
    test::await(service.onSignedOut());
    EXPECT_TRUE(detached.isEmpty());

    service.setPushToken(QStringLiteral("jeton-1"));
    failing = true;
    test::await(service.onSignedOut()); // the failure stays inside
    EXPECT_EQ(detached, QStringList{QStringLiteral("jeton-1")});
    // The token is forgotten even though detaching it failed, which is why the next sign-out
    // doesn't try again.
    EXPECT_FALSE(service.pushToken().has_value());
    test::await(service.onSignedOut());
    EXPECT_EQ(detached.size(), 1);
}

TEST(PushBackgroundHandler, HandsTheDataToTheIngestionAndSwallowsItsFailure)
{
    test::await(firebaseMessagingBackgroundHandler({})); // nothing installed

    QVariantMap received;
    setPushIngestion([&received](QVariantMap data) -> QCoro::Task<void> {
        received = data;
        throw std::runtime_error("base verrouillée");
        // Unreachable, but it makes the lambda a coroutine: the exception is then stored in the
        // task and not thrown at the call.
        co_return;
    });
    QVariantMap data;
    data.insert(QStringLiteral("type"), QStringLiteral("message"));
    test::await(firebaseMessagingBackgroundHandler(data));
    EXPECT_EQ(received, data);
    // The installed callback refers to a local of this test, so it is removed before that local
    // goes away.
    setPushIngestion({});
}

} // namespace
