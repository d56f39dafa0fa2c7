/*
 * Exercises the voice message widget from download to playback, sharing and saving. The widget
 * fetches its file into the cache and falls back to the URL for playing, while a fake player
 * records requests and the test sends the player's reports through the stored listener. The
 * widget's state follows those reports, so each toggle is paired with the report a real player
 * would make. The player factory, share target and save dialog are process-wide and are put back
 * after each test.
 */
#include "conversation/ui/audio_message.h"

#include "conversation/data/media_cache.h"
#include "platform/files/save_dialog.h"
#include "tests/conversation/media_server.h"
#include "tests/fixtures/recording_save_dialog.h"
#include "tests/support/test_support.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>

using namespace zerya;
using namespace zerya::conversation;
using test::waitUntil;

namespace {

// What the player was asked, and a way to make it report.
struct AudioPlayerLog {
    QList<QUrl> played;
    int pauses = 0;
    QList<qint64> seeks;
    int released = 0;
    // Set by the widget; calling its functions is how a test plays the part of the audio backend.
    AudioPlayback::Listener listener;
};

class FakeAudioPlayback final : public AudioPlayback {
public:
    explicit FakeAudioPlayback(std::shared_ptr<AudioPlayerLog> log) : m_log(std::move(log)) {}
    // Clears the listener so that no callback into the closing widget remains, and counts the
    // release for the test to read.
    ~FakeAudioPlayback() override
    {
        m_log->listener = {};
        ++m_log->released;
    }
    void setListener(Listener listener) override { m_log->listener = std::move(listener); }
    void play(const QUrl& source) override { m_log->played << source; }
    void pause() override { ++m_log->pauses; }
    void seek(qint64 ms) override { m_log->seeks << ms; }

private:
    std::shared_ptr<AudioPlayerLog> m_log;
};

using AudioSaveDialog = test::RecordingSaveDialog;

class AudioMessageTest : public ::testing::Test {
protected:
    // The factory is replaced before a widget is made, since widgets get their player from it. The
    // host is shown because a child counts as visible only when its parents are.
    void SetUp() override
    {
        previous = AudioPlayback::factory();
        AudioPlayback::factory() = [log = log] { return std::make_unique<FakeAudioPlayback>(log); };
        host.resize(500, 200);
        host.show();
    }
    void TearDown() override
    {
        AudioPlayback::factory() = previous;
        ShareTarget::current() = {};
        files::setSaveDialog(nullptr);
    }
    // A child added to a host already on screen stays hidden until shown. The host owns the
    // widget, unless a test deletes it earlier.
    AudioMessage* note(const QString& path, std::optional<qint64> size = {}, std::optional<qint64> durationMs = {})
    {
        auto* made = new AudioMessage(server.url(path), Qt::black, size, durationMs, &host, &cache);
        made->show();
        return made;
    }
    QString snack() const
    {
        auto* bar = ui::SnackBar::current(&host);
        return bar ? bar->message() : QString();
    }

    test::MediaServer server;
    QTemporaryDir dir;
    MediaCache cache{dir.path()};
    std::shared_ptr<AudioPlayerLog> log = std::make_shared<AudioPlayerLog>();
    AudioPlayback::Factory previous;
    // Declared last and so destroyed first, taking the remaining messages with it while the cache
    // and the server still exist.
    QWidget host;
};

} // namespace

TEST_F(AudioMessageTest, PlaysPausesSeeksAndStartsOverAfterTheEnd)
{
    AudioMessage* player = note(QStringLiteral("voice.m4a"));
    EXPECT_FALSE(player->source());
    EXPECT_TRUE(player->playButton()->isHidden() || !player->playButton()->isVisible());
    player->toggle(); // nothing to play yet
    EXPECT_TRUE(log->played.isEmpty());

    ASSERT_TRUE(waitUntil([&] { return player->source().has_value(); }));
    const QUrl local = QUrl::fromLocalFile(cache.pathFor(server.url(QStringLiteral("voice.m4a"))));
    EXPECT_EQ(*player->source(), local);
    EXPECT_FALSE(player->progress());
    EXPECT_TRUE(player->playButton()->isVisible());
    EXPECT_FALSE(player->slider()->isEnabled()) << "no length yet";
    EXPECT_EQ(player->metaLine(), QStringLiteral("🎤 Message vocal"));

    // The fake only records play(); the widget learns that sound is running from the reports that
    // follow.
    player->toggle();
    EXPECT_EQ(log->played, QList<QUrl>{local});
    log->listener.state(AudioPlayerState::Playing);
    log->listener.duration(65000);
    log->listener.position(5000);
    EXPECT_EQ(player->playButton()->toolTip(), QStringLiteral("Pause"));
    EXPECT_TRUE(player->slider()->isEnabled());
    EXPECT_EQ(player->slider()->maximum(), 65000);
    EXPECT_EQ(player->slider()->value(), 5000);
    // 5000 ms over 65000 ms reads as 0:05 / 1:05.
    EXPECT_EQ(player->metaLine(), QStringLiteral("0:05 / 1:05"));

    // Emitted by hand as a drag would do. The slider's range is in milliseconds, so the value goes
    // to seek() as it is.
    emit player->slider()->sliderMoved(30000);
    EXPECT_EQ(log->seeks, QList<qint64>{30000});

    player->toggle();
    EXPECT_EQ(log->pauses, 1);
    log->listener.state(AudioPlayerState::Paused);
    EXPECT_EQ(player->playButton()->toolTip(), QStringLiteral("Lire"));

    // Resuming goes through play() again with the same source, which makes this the second
    // recorded play.
    player->toggle();
    log->listener.state(AudioPlayerState::Playing);
    log->listener.position(65000);
    // The end brings the position back to 0 and keeps the known length.
    log->listener.ended();
    EXPECT_EQ(player->playerState(), AudioPlayerState::Stopped);
    EXPECT_EQ(player->positionMs(), 0);
    EXPECT_EQ(player->metaLine(), QStringLiteral("0:00 / 1:05"));
    player->toggle();
    // The first play, the one after the pause and this one.
    EXPECT_EQ(log->played.size(), 3) << "the next tap plays the same source from the start";

    // A player error leaves the play control ready for another try.
    log->listener.state(AudioPlayerState::Playing);
    log->listener.failed(QStringLiteral("décodage"));
    EXPECT_EQ(player->playerState(), AudioPlayerState::Stopped);
    EXPECT_EQ(player->playButton()->toolTip(), QStringLiteral("Lire"));

    delete player;
    EXPECT_EQ(log->released, 1);
}

TEST_F(AudioMessageTest, StreamsTheUrlWhenTheDownloadFails)
{
    AudioMessage* player = note(QStringLiteral("absent"));
    ASSERT_TRUE(waitUntil([&] { return player->source().has_value(); }));
    // The failed download leaves the message playable, with the remote address as its source.
    EXPECT_EQ(*player->source(), server.url(QStringLiteral("absent")));
    EXPECT_TRUE(player->playButton()->isVisible());
    player->toggle();
    EXPECT_EQ(log->played, QList<QUrl>{server.url(QStringLiteral("absent"))});
    EXPECT_TRUE(snack().isEmpty()) << "the failed download is not shown";
}

TEST_F(AudioMessageTest, InformationLineAndTextHelpers)
{
    struct Case {
        std::optional<qint64> size;
        std::optional<qint64> durationMs;
        QString line;
        bool sliderEnabled;
    };
    // A size or length of 0 is treated as unknown. Sizes are divided by 1024 or 1,048,576:
    // 1,536,000 bytes give 1.46, shown as 1,5 Mo. Minutes wrap at 60, so 75 minutes read 15:00. A
    // known length enables the slider before anything has played.
    const Case cases[] = {
        {std::nullopt, std::nullopt, QStringLiteral("🎤 Message vocal"), false},
        {0, 0, QStringLiteral("🎤 Message vocal"), false},
        {2048, std::nullopt, QStringLiteral("🎤 Message vocal  ·  2,0 Ko"), false},
        {std::nullopt, 75 * 60 * 1000, QStringLiteral("0:00 / 15:00"), true},
        {1536000, 65000, QStringLiteral("0:00 / 1:05  ·  1,5 Mo"), true},
    };
    for (const Case& c : cases) {
        AudioMessage* player = note(QStringLiteral("flux"), c.size, c.durationMs);
        EXPECT_EQ(player->metaLine(), c.line);
        EXPECT_EQ(player->slider()->isEnabled(), c.sliderEnabled) << c.line.toStdString();
        delete player;
    }
    // 3725 seconds are 1 h 2 min 5 s, and the hour is not shown.
    EXPECT_EQ(AudioMessage::fmt((3600 + 2 * 60 + 5) * 1000), QStringLiteral("2:05"));
    EXPECT_EQ(AudioMessage::nomParDefaut(QDateTime(QDate(2025, 3, 7), QTime(9, 5))),
              QStringLiteral("vocal-2025-03-07-0905.m4a"));
}

TEST_F(AudioMessageTest, SharesTheFileAsMp4ThenTheUrlThenSaysItCannot)
{
    struct Shared {
        QString path, mime, name, text;
    } shared;
    bool fileWorks = true;
    bool textWorks = true;
    // Each target fills every field of `shared`, so what an earlier share left behind cannot pass
    // for the result of the next one. A refusal leaves it untouched.
    ShareTarget::current().file = [&](const QString& path, const QString& mime, const QString& name, QRect) {
        if (fileWorks)
            shared = {path, mime, name, {}};
        return fileWorks;
    };
    ShareTarget::current().text = [&](const QString& text, QRect) {
        if (textWorks)
            shared = {{}, {}, {}, text};
        return textWorks;
    };
    AudioMessage* player = note(QStringLiteral("voice.m4a"));

    test::await(player->share());
    EXPECT_EQ(shared.path, cache.pathFor(server.url(QStringLiteral("voice.m4a"))));
    EXPECT_EQ(shared.mime, QStringLiteral("audio/mp4"));
    // A fixed name, not the "voice.m4a" of the URL.
    EXPECT_EQ(shared.name, QStringLiteral("audio.m4a"));

    fileWorks = false;
    test::await(player->share());
    // With the file refused, the address is shared as text, and the user is told nothing since
    // sharing still worked.
    EXPECT_EQ(shared.text, server.url(QStringLiteral("voice.m4a")).toString());
    EXPECT_TRUE(snack().isEmpty());

    textWorks = false;
    test::await(player->share());
    EXPECT_EQ(snack(), QStringLiteral("Partage indisponible sur cet appareil."));
}

TEST_F(AudioMessageTest, SavesUnderASafeNameOrSaysTheFileIsMissing)
{
    AudioSaveDialog dialog;
    files::setSaveDialog(&dialog);
    dialog.answer = dir.filePath(QStringLiteral("saved.m4a"));

    // The folder part is dropped and the last segment decoded: %09 is a tab and disappears, %20
    // becomes a space.
    AudioMessage* player = note(QStringLiteral("dossier/voix%09du%20client.m4a"));
    test::await(player->enregistrer());
    ASSERT_EQ(dialog.suggested.size(), 1);
    EXPECT_EQ(dialog.suggested[0], QStringLiteral("voixdu client.m4a")) << "control characters dropped";
    QFile saved(*dialog.answer);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.size(), test::MediaServer::kPhotoSize);
    EXPECT_TRUE(snack().startsWith(QStringLiteral("Vocal"))) << snack().toStdString();

    // Nothing like a file name in the URL: the dated name, with the real type.
    test::await(note(QStringLiteral("flux"))->enregistrer());
    ASSERT_EQ(dialog.suggested.size(), 2);
    EXPECT_TRUE(dialog.suggested[1].startsWith(QStringLiteral("vocal-"))) << dialog.suggested[1].toStdString();
    EXPECT_TRUE(dialog.suggested[1].endsWith(QStringLiteral(".m4a")));

    AudioMessage* missing = note(QStringLiteral("absent"));
    test::await(missing->enregistrer());
    EXPECT_EQ(snack(), QStringLiteral("Enregistrement impossible : fichier introuvable."));
    // Still two: without a file the dialog is not opened.
    EXPECT_EQ(dialog.suggested.size(), 2);
}

TEST_F(AudioMessageTest, ClosedWhileTheFileComesNothingFollows)
{
    AudioSaveDialog dialog;
    files::setSaveDialog(&dialog);
    dialog.answer = dir.filePath(QStringLiteral("saved.m4a"));
    int shares = 0;
    // Counts the call and accepts it, so one share through either target would show in the total.
    ShareTarget::current().file = [&](const QString&, const QString&, const QString&, QRect) { return ++shares > 0; };
    ShareTarget::current().text = [&](const QString&, QRect) { return ++shares > 0; };
    using Step = QCoro::Task<void> (AudioMessage::*)();
    // The two steps use different names, so the second cannot find the first one's file in the
    // cache and its request count starts at zero.
    const QList<std::pair<std::string, Step>> steps{{"retenu-enregistrer.m4a", &AudioMessage::enregistrer},
                                                     {"retenu-partager.m4a", &AudioMessage::share}};
    for (const auto& [path, step] : steps) {
        server.hold();
        AudioMessage* player = note(QString::fromStdString(path));
        bool ended = false;
        // The task is kept in a variable while it runs, and `ended` tells when the coroutine has
        // reached its end.
        QCoro::Task<void> running = test::awaitToTheEnd((player->*step)(), &ended);
        ASSERT_TRUE(waitUntil([&] { return server.count(path) > 0; }));
        // Deleted while the server still holds the reply, so the step resumes only after its
        // widget is gone. It must finish all the same, without touching the dialog or the share
        // targets.
        delete player;
        server.release();
        ASSERT_TRUE(waitUntil([&] { return ended; }));
        // Lets late events run before the counts are read, since something that follows afterwards
        // would otherwise be missed.
        test::drainEvents();
    }
    EXPECT_TRUE(dialog.suggested.isEmpty()) << "no save asked for a closed message";
    EXPECT_EQ(shares, 0);
}
