/*
 * Records a voice note in a sheet and hands its bytes back to the caller.
 * AudioRecorderSheet::record shows the sheet and awaits the value it is popped with;
 * AudioRecorderBody drives the recorder and pops the sheet through close(). Two flags hold the
 * state: m_recording decides what the main button does, and m_busy locks both buttons while a
 * recording is stopped and read. Each change to a flag is followed by refresh(), which redraws the
 * whole body from them, unless the sheet is about to close.
 */
#include "widgets/sheets/audio_recorder_sheet.h"

#include "base/clock.h"
#include "base/guarded_await.h"
#include "common/services/audio_recorder.h"
#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/formatters.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

namespace zerya::ui {

namespace {
// The running time, read from afar: larger than the type scale.
constexpr int kRecorderClockSize = 26;
} // namespace

AudioRecorderBody::AudioRecorderBody(QWidget* parent)
    : QWidget(parent), m_recorder(services::AudioRecorder::create())
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::xl);
    column->setSpacing(0);
    column->setSizeConstraint(QLayout::SetMinimumSize);

    auto* title = new QLabel(QStringLiteral("Enregistrer un message vocal"), this);
    title->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: bold;").arg(theme::text::subtitle));
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addSpacing(theme::space::l);
    m_mic = new QLabel(this);
    m_mic->setObjectName(QStringLiteral("recorderMic"));
    column->addWidget(m_mic, 0, Qt::AlignHCenter);
    column->addSpacing(theme::space::s);
    m_time = new QLabel(this);
    m_time->setObjectName(QStringLiteral("recorderElapsed"));
    m_time->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 300;").arg(kRecorderClockSize));
    column->addWidget(m_time, 0, Qt::AlignHCenter);
    column->addSpacing(theme::space::xl);

    auto* row = new QHBoxLayout;
    m_cancel = new QPushButton(QStringLiteral("Annuler"), this);
    m_cancel->setObjectName(QStringLiteral("recorderCancel"));
    m_cancel->setFlat(true);
    m_main = new QPushButton(this);
    m_main->setObjectName(QStringLiteral("recorderMain"));
    row->addStretch();
    row->addWidget(m_cancel);
    row->addStretch();
    row->addWidget(m_main);
    row->addStretch();
    column->addLayout(row);

    // The click handlers start coroutines and go on only while the body exists; the body is also
    // the context of each QCoro::connect.
    QPointer<AudioRecorderBody> self(this);
    connect(m_cancel, &QPushButton::clicked, this, [self] {
        if (self)
            QCoro::connect(self->cancel(), self.data(), [] {});
    });
    connect(m_main, &QPushButton::clicked, this, [self] {
        if (!self)
            return;
        // One button serves both steps: m_recording, read at the moment of the click, chooses
        // between finishing and starting.
        if (self->m_recording)
            QCoro::connect(self->stopAndValidate(), self.data(), [] {});
        else
            QCoro::connect(self->start(), self.data(), [] {});
    });
    refresh();
}

AudioRecorderBody::~AudioRecorderBody()
{
    m_tick.cancel();
}

// Redraws icon, time and buttons from m_recording, m_busy and m_elapsed alone, so it can be called
// after any change, in any state.
void AudioRecorderBody::refresh()
{
    const QColor red = theme::brandRed();
    m_mic->setPixmap(ui::icons::icon(m_recording ? QStringLiteral("mic") : QStringLiteral("mic_none"),
                                     m_recording ? red : QColor(Qt::gray), 56)
                         .pixmap(56, 56));
    m_time->setText(ui::formatDuration(std::chrono::seconds(m_elapsed)));
    if (m_recording) {
        m_main->setText(QStringLiteral("Terminer"));
        m_main->setIcon(m_busy ? QIcon(ui::ProgressRing::frame(18, 2, Qt::white, 0))
                               : ui::icons::icon(QStringLiteral("stop"), Qt::white, 18));
        // Clears the red style set in the idle state, which would otherwise stay on the button.
        m_main->setStyleSheet({});
    } else {
        m_main->setText(QStringLiteral("Démarrer"));
        m_main->setIcon(ui::icons::icon(QStringLiteral("fiber_manual_record"), Qt::white, 18));
        m_main->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: %2px; "
                                             "padding: 8px 16px; }")
                                  .arg(red.name())
                                  .arg(theme::radius::s));
    }
    m_cancel->setEnabled(!m_busy);
    m_main->setEnabled(!m_busy);
}

// Pops the enclosing sheet with the recording, or with an invalid QVariant that record() turns
// into nullopt. Without an enclosing sheet it does nothing.
void AudioRecorderBody::close(std::optional<RecordedAudio> recorded)
{
    if (ui::ZeryaSheet* sheet = ui::ZeryaSheet::of(this))
        sheet->pop(recorded ? QVariant::fromValue(*recorded) : QVariant());
}

// Asks for the microphone, starts the recorder on a new temporary file, then starts the clock. The
// state changes only after the recorder has started, so an unavailable microphone or a failed
// start leaves the body idle.
QCoro::Task<void> AudioRecorderBody::start()
{
    if (m_recording || m_busy)
        co_return;
    services::AudioRecorder* recorder = m_recorder.get();
    const services::Microphone microphone = co_await guarded(this, recorder->microphone());
    if (microphone != services::Microphone::Available) {
        ui::SnackBar::showMessage(this, services::microphoneUnavailableText(microphone), ui::SnackKind::Info, 4000);
        co_return;
    }
    // The current time in milliseconds goes into the name, so that successive recordings get files
    // of their own.
    const QString path = QDir::temp().filePath(QStringLiteral("adwelcome_%1.m4a").arg(Clock::current().nowMs()));
    if (!co_await attempt(this, recorder->start(path)))
        co_return; // the sheet stays idle
    // Kept as the fallback for stopAndValidate(), in case stop() gives no path.
    m_path = path;
    QPointer<AudioRecorderBody> self(this);
    m_elapsed = 0;
    // One tick per 1000 ms, so m_elapsed counts whole seconds; it is reset just before, as an
    // earlier attempt may have left a count.
    m_tick = Clock::current().periodic(1000, [self] {
        if (!self)
            return;
        ++self->m_elapsed;
        self->refresh();
    });
    m_recording = true;
    refresh();
}

// Stops the recorder, finds the file, reads it and closes the sheet with its bytes. On success
// m_busy stays set, since the sheet is closing; each early exit after this point clears it so the
// buttons work again.
QCoro::Task<void> AudioRecorderBody::stopAndValidate()
{
    if (!m_recording || m_busy)
        co_return;
    // Set before the first co_await: a second call arriving while stop() is pending returns at the
    // test above.
    m_busy = true;
    refresh();
    // The count is frozen before the wait, so time spent stopping and reading is not added to the
    // duration.
    m_tick.cancel();
    std::optional<QString> path = co_await guarded(this, m_recorder->stop());
    // The recorder's own path comes first, then the one given to start(); with neither there is
    // nothing to read.
    if (!path || path->isEmpty())
        path = m_path.isEmpty() ? std::nullopt : std::optional<QString>(m_path);
    if (!path) {
        m_busy = false;
        refresh();
        co_return;
    }
    // Read on the thread pool: a long recording, or a slow disk, must not hold the window.
    Attempt<QByteArray> read = co_await attempt(this, services::lireFichier(*path));
    if (!read) {
        // Nothing to hand back: the sheet stays, its cross and "Annuler" usable.
        m_busy = false;
        // The recorder has been stopped, so the main button must offer a new start. m_elapsed
        // keeps its last value until start() resets it.
        m_recording = false;
        refresh();
        ui::SnackBar::showMessage(this, QStringLiteral("Enregistrement illisible, réessayez."), ui::SnackKind::Failure,
                                  4000);
        co_return;
    }
    // The duration comes from the ticks and not from the file: 7 ticks give 7000 ms, even if 7.8
    // seconds were recorded.
    close(RecordedAudio{std::move(*read), m_elapsed * 1000, QStringLiteral("audio/mp4")});
}

// Closes without a result. An idle body closes at once; a running recording is stopped first, so
// the recorder is not left running behind a closed sheet.
QCoro::Task<void> AudioRecorderBody::cancel()
{
    m_tick.cancel();
    if (m_recording)
        co_await guarded(this, m_recorder->stop()); // the file stays where it is
    close(std::nullopt);
}

QCoro::Task<std::optional<RecordedAudio>> AudioRecorderSheet::record(QWidget* context)
{
    ui::SheetOptions options;
    options.useSafeArea = true;
    options.isDismissible = false;
    options.enableDrag = false;
    ui::SheetBuilder build = [](ui::ZeryaSheet& sheet) -> QWidget* { return new AudioRecorderBody(&sheet); };
    const QVariant value = co_await ui::showZeryaSheet(context, std::move(build), options);
    // close(std::nullopt) pops an invalid QVariant, which cannot convert, so a cancelled sheet
    // ends here.
    if (!value.canConvert<RecordedAudio>())
        co_return std::nullopt;
    co_return value.value<RecordedAudio>();
}

} // namespace zerya::ui
