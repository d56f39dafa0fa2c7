/*
 * Runs the audio recorder sheet against a fake recorder and a virtual clock. The fixture swaps the
 * process-wide recorder factory, opens the sheet through AudioRecorderSheet::record() and keeps
 * the pending task, which ends with a recording or with nothing once the sheet closes. Tests steer
 * the fake and read its calls through a shared Log. They cover a normal recording, the ways of
 * closing without one, a refused or missing microphone, and slow or failing reads of the file.
 */
#include "widgets/sheets/audio_recorder_sheet.h"

#include "base/clock.h"
#include "common/services/audio_recorder.h"
#include "tests/support/held_file.h"
#include "tests/support/test_support.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

using namespace zerya;
using namespace zerya::ui;
using test::await;
using test::waitUntil;

namespace {

// The recorder is created by the factory and belongs to the code under test, so its settings and
// its record of calls live in a shared Log that the test can still read once the recorder is gone.
class SheetFakeRecorder final : public services::AudioRecorder {
public:
    struct Log {
        bool allowed = true;
        bool missing = false; // no microphone at all
        QStringList started;
        int stops = 0;
        // What stop() gives; none: the sheet falls back to the path it kept.
        std::optional<QString> stopped;
    };
    explicit SheetFakeRecorder(std::shared_ptr<Log> log) : m_log(std::move(log)) {}
    QCoro::Task<bool> hasPermission() override { co_return m_log->allowed; }
    QCoro::Task<services::Microphone> microphone() override
    {
        if (m_log->missing)
            co_return services::Microphone::Missing;
        // With a microphone present the base class gives the answer, so allowed = false ends as a
        // refusal rather than as a missing device.
        co_return co_await AudioRecorder::microphone();
    }
    QCoro::Task<void> start(QString path) override
    {
        // Writes a real file because the sheet reads the recording back from disk. The QFile is
        // destroyed, and so flushed and closed, before the awaiting caller resumes.
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("aac-frames");
        m_log->started << path;
        co_return;
    }
    QCoro::Task<std::optional<QString>> stop() override
    {
        ++m_log->stops;
        co_return m_log->stopped;
    }

private:
    std::shared_ptr<Log> m_log;
};

class AudioRecorderSheetTest : public ::testing::Test {
protected:
    QTemporaryDir temp;
    QByteArray previousTemp;
    void SetUp() override
    {
        // Recordings are named after the virtual clock, which every test
        // process starts at the same time: each test keeps its own folder.
        previousTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp.path().toUtf8());
        previous = services::AudioRecorder::factory();
        // Captures a copy of the shared pointer rather than the fixture, so a recorder made here
        // keeps its Log alive by itself.
        services::AudioRecorder::factory() = [log = log] { return std::make_unique<SheetFakeRecorder>(log); };
        host.resize(700, 600);
        host.show();
    }
    void TearDown() override
    {
        for (const QString& path : log->started)
            QFile::remove(path);
        services::AudioRecorder::factory() = previous;
        // A null array means the variable was not set at all; it is then removed again instead of
        // being left behind as an empty value.
        if (previousTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", previousTemp);
    }
    // Starts record() and leaves it pending in recording, then waits for the sheet's body to turn
    // up in a visible window other than host. The search runs only while body is null, so a test
    // that opens a second sheet must clear body first or it would keep the old pointer.
    void open()
    {
        recording.emplace(AudioRecorderSheet::record(&host));
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!body && top != &host && top->isVisible())
                    body = top->findChild<AudioRecorderBody*>();
            return body != nullptr;
        });
        ASSERT_NE(body, nullptr);
    }
    QPushButton* button(const char* name) const { return body->findChild<QPushButton*>(QString::fromLatin1(name)); }
    QString elapsed() const { return body->findChild<QLabel*>(QStringLiteral("recorderElapsed"))->text(); }

    VirtualClock clock;
    ScopedClock scope{clock};
    std::shared_ptr<SheetFakeRecorder::Log> log = std::make_shared<SheetFakeRecorder::Log>();
    services::AudioRecorder::Factory previous;
    QWidget host;
    // Optional because each open() puts a new task in it; a test moves the task out to await the
    // result.
    std::optional<QCoro::Task<std::optional<RecordedAudio>>> recording;
    AudioRecorderBody* body = nullptr;
};

} // namespace

TEST_F(AudioRecorderSheetTest, RecordsThreeTicksAndReturnsTheFile)
{
    open();
    const ui::ZeryaSheet* sheet = ui::ZeryaSheet::of(body);
    // With outside clicks and dragging turned off, a recording cannot be lost by a stray gesture.
    EXPECT_FALSE(sheet->options().isDismissible);
    EXPECT_FALSE(sheet->options().enableDrag);
    EXPECT_TRUE(sheet->options().closeButton);
    EXPECT_EQ(button("recorderMain")->text(), QStringLiteral("Démarrer"));
    EXPECT_EQ(elapsed(), QStringLiteral("0:00"));

    button("recorderMain")->click();
    // The click only launches the start, which finishes later, so the state is waited for.
    ASSERT_TRUE(waitUntil([&] { return body->recording(); }));
    ASSERT_EQ(log->started.size(), 1);
    EXPECT_TRUE(log->started[0].contains(QStringLiteral("adwelcome_")));
    EXPECT_TRUE(log->started[0].endsWith(QStringLiteral(".m4a")));
    EXPECT_EQ(button("recorderMain")->text(), QStringLiteral("Terminer"));

    // Virtual time makes the result exact: 3000 ms reads as 0:03 and comes back as durationMs
    // 3000.
    clock.advance(3000);
    EXPECT_EQ(elapsed(), QStringLiteral("0:03"));
    button("recorderMain")->click();
    const std::optional<RecordedAudio> recorded = await(std::move(*recording));
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->durationMs, 3000);
    EXPECT_EQ(recorded->mimeType, QStringLiteral("audio/mp4"));
    EXPECT_EQ(recorded->bytes, QByteArray("aac-frames"));
    EXPECT_EQ(log->stops, 1);
}

TEST_F(AudioRecorderSheetTest, CancelAndCrossCloseWithoutARecording)
{
    open();
    button("recorderCancel")->click();
    EXPECT_EQ(await(std::move(*recording)), std::nullopt);
    EXPECT_EQ(log->stops, 0) << "nothing was recording";

    body = nullptr;
    open();
    // Awaited directly instead of clicking, so the recording is surely running before the clock
    // moves.
    await(body->start());
    clock.advance(2000);
    button("recorderCancel")->click();
    EXPECT_EQ(await(std::move(*recording)), std::nullopt);
    EXPECT_EQ(log->stops, 1) << "a running recording is stopped first";
    EXPECT_TRUE(QFile::exists(log->started.last())) << "the file stays where it is";

    body = nullptr;
    open();
    ui::ZeryaSheet::dropFocusAndPop(body);
    EXPECT_EQ(await(std::move(*recording)), std::nullopt);
}

TEST_F(AudioRecorderSheetTest, RefusedMicrophoneKeepsTheSheetIdle)
{
    const struct {
        bool missing;
        QString said;
    } cases[] = {
        {false, QStringLiteral("Accès au micro refusé.")},
        // A computer without any microphone is told so, not refused.
        {true, QStringLiteral("Aucun micro trouvé sur cet appareil.")},
    };
    for (const auto& c : cases) {
        // Permission is denied in both rows, so the second one shows that a missing microphone
        // takes priority over a refusal.
        log->allowed = false;
        log->missing = c.missing;
        recording.reset();
        body = nullptr;
        open();
        await(body->start());
        EXPECT_FALSE(body->recording());
        EXPECT_TRUE(log->started.isEmpty());
        auto* bar = ui::SnackBar::current(body);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->message(), c.said);
        EXPECT_TRUE(ui::ZeryaSheet::of(body)->isVisible());
        // The refusal leaves the sheet open and its task pending; without closing it here the
        // await below would never finish.
        ui::ZeryaSheet::dropFocusAndPop(body);
        EXPECT_EQ(await(std::move(*recording)), std::nullopt);
    }
}

TEST_F(AudioRecorderSheetTest, TheRecordingIsReadOffTheWindowThread)
{
    // A recording whose reading waits for the test: read on the window's
    // thread, it would hold the test in the click for good.
    test::HeldFile held(temp.filePath(QStringLiteral("held.m4a")));
    ASSERT_TRUE(held.made());
    // stop() now names this file, so the sheet reads it and not the one start() wrote.
    log->stopped = held.path();
    open();
    await(body->start());
    clock.advance(2000);
    button("recorderMain")->click();
    // Getting here while the read is still held back shows that the window's thread stayed free.
    // Both buttons must be off meanwhile, so that a second click cannot interfere.
    ASSERT_TRUE(waitUntil([&] { return body->busy(); }));
    EXPECT_FALSE(button("recorderMain")->isEnabled());
    EXPECT_FALSE(button("recorderCancel")->isEnabled());
    ASSERT_TRUE(held.release(QByteArray("held-frames")));
    const std::optional<RecordedAudio> recorded = await(std::move(*recording));
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->bytes, QByteArray("held-frames"));
    // The clock does not move during the held read, so the duration is the recorded time alone.
    EXPECT_EQ(recorded->durationMs, 2000);
}

TEST_F(AudioRecorderSheetTest, AnUnreadableRecordingLeavesTheSheetOpen)
{
    // A path that is never created, so the read after the stop fails.
    log->stopped = temp.filePath(QStringLiteral("gone.m4a"));
    open();
    await(body->start());
    await(body->stopAndValidate());
    EXPECT_FALSE(body->busy());
    // The failed recording is over but the sheet stays usable: not busy, not recording, and with
    // Cancel enabled.
    EXPECT_FALSE(body->recording());
    auto* bar = ui::SnackBar::current(body);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->message(), QStringLiteral("Enregistrement illisible, réessayez."));
    EXPECT_TRUE(ui::ZeryaSheet::of(body)->isVisible());
    EXPECT_TRUE(button("recorderCancel")->isEnabled());
    ui::ZeryaSheet::dropFocusAndPop(body);
    EXPECT_EQ(await(std::move(*recording)), std::nullopt);
}
