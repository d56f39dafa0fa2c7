/*
 * Records voice notes through Qt Multimedia behind the AudioRecorder interface, and words the
 * reason when no microphone can be used. Callers get a recorder from the factory, then await start
 * and stop, which turn the recorder's state signals into coroutine waits. The recording object can
 * be null, so the methods test it before use.
 */
#include "common/services/audio_recorder.h"

#include "base/errors.h"
#include "platform/media/media_playback.h"

#include <QUrl>

#include <qcoro/qcorosignal.h>

#include <chrono>

namespace zerya::services {

namespace {

using namespace std::chrono_literals;

using media::VoiceRecording;

// Qt Multimedia's recorder, from libzerya_media.so; without that library
// there is no microphone, as on a machine without an input.
class QtAudioRecorder final : public AudioRecorder {
public:
    QtAudioRecorder() : m_recording(media::makeVoiceRecording()) {}

    QCoro::Task<bool> hasPermission() override { co_return m_recording && media::hasAudioInput(); }

    // Qt asks no permission on the desktop: without an input device there
    // is simply no microphone.
    QCoro::Task<Microphone> microphone() override
    {
        co_return m_recording && media::hasAudioInput() ? Microphone::Available : Microphone::Missing;
    }

    QCoro::Task<void> start(QString path) override
    {
        if (!m_recording)
            throw UserFacingError(QStringLiteral("le micro ne répond pas"));
        VoiceRecording* recording = m_recording.get();
        recording->record(QUrl::fromLocalFile(path));
        // The state is tested before the first wait, since record() may have switched it already,
        // and again after each signal, since a change can lead to a state other than Recording.
        while (recording->state() != VoiceRecording::State::Recording) {
            if (recording->failed())
                throw UserFacingError(recording->errorText());
            const auto changed = co_await qCoro(recording, &VoiceRecording::stateChanged, 5s);
            // An empty result means five seconds passed without a signal. The state is read once
            // more so that a recorder that did start is not reported as silent.
            if (!changed && recording->state() != VoiceRecording::State::Recording)
                throw UserFacingError(QStringLiteral("le micro ne répond pas"));
        }
    }

    QCoro::Task<std::optional<QString>> stop() override
    {
        if (!m_recording)
            co_return std::nullopt;
        VoiceRecording* recording = m_recording.get();
        if (recording->state() != VoiceRecording::State::Stopped) {
            recording->stop();
            while (recording->state() != VoiceRecording::State::Stopped) {
                // Here five silent seconds end the wait without an error, and the location is read
                // as it stands.
                if (!co_await qCoro(recording, &VoiceRecording::stateChanged, 5s))
                    break;
            }
        }
        // The path comes from the recorder itself, not from what start was given.
        const QUrl written = recording->actualLocation();
        if (written.isEmpty() || !written.isLocalFile())
            co_return std::nullopt;
        co_return written.toLocalFile();
    }

private:
    std::unique_ptr<VoiceRecording> m_recording;
};

} // namespace

QString microphoneUnavailableText(Microphone state)
{
    switch (state) {
    case Microphone::Refused:
        return QStringLiteral("Accès au micro refusé.");
    case Microphone::Missing:
        return QStringLiteral("Aucun micro trouvé sur cet appareil.");
    case Microphone::Available:
        break;
    }
    return {};
}

QCoro::Task<Microphone> AudioRecorder::microphone()
{
    co_return co_await hasPermission() ? Microphone::Available : Microphone::Refused;
}

AudioRecorder::Factory& AudioRecorder::factory()
{
    // Handed out by reference: assigning to factory() changes what later create() calls build.
    static Factory make = [] { return std::unique_ptr<AudioRecorder>(new QtAudioRecorder); };
    return make;
}

} // namespace zerya::services
