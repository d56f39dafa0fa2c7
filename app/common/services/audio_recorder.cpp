#include "common/services/audio_recorder.h"

#include "base/errors.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QUrl>

#include <qcoro/qcorosignal.h>

#include <chrono>

namespace zerya::services {

namespace {

using namespace std::chrono_literals;

class QtAudioRecorder final : public AudioRecorder {
public:
    QtAudioRecorder()
    {
        m_session.setAudioInput(&m_input);
        m_session.setRecorder(&m_recorder);
        QMediaFormat format(QMediaFormat::Mpeg4Audio);
        format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
        m_recorder.setMediaFormat(format);
        m_recorder.setAudioBitRate(128'000);
        m_recorder.setAudioSampleRate(44'100);
        m_recorder.setAudioChannelCount(2);
        m_recorder.setEncodingMode(QMediaRecorder::ConstantBitRateEncoding);
    }

    QCoro::Task<bool> hasPermission() override { co_return !QMediaDevices::defaultAudioInput().isNull(); }

    // Qt asks no permission on the desktop: without an input device there
    // is simply no microphone.
    QCoro::Task<Microphone> microphone() override
    {
        co_return QMediaDevices::defaultAudioInput().isNull() ? Microphone::Missing : Microphone::Available;
    }

    QCoro::Task<void> start(QString path) override
    {
        m_recorder.setOutputLocation(QUrl::fromLocalFile(path));
        m_recorder.record();
        while (m_recorder.recorderState() != QMediaRecorder::RecordingState) {
            if (m_recorder.error() != QMediaRecorder::NoError)
                throw UserFacingError(m_recorder.errorString());
            const auto changed = co_await qCoro(&m_recorder, &QMediaRecorder::recorderStateChanged, 5s);
            if (!changed && m_recorder.recorderState() != QMediaRecorder::RecordingState)
                throw UserFacingError(QStringLiteral("le micro ne répond pas"));
        }
    }

    QCoro::Task<std::optional<QString>> stop() override
    {
        if (m_recorder.recorderState() != QMediaRecorder::StoppedState) {
            m_recorder.stop();
            while (m_recorder.recorderState() != QMediaRecorder::StoppedState) {
                if (!co_await qCoro(&m_recorder, &QMediaRecorder::recorderStateChanged, 5s))
                    break;
            }
        }
        const QUrl written = m_recorder.actualLocation();
        if (written.isEmpty() || !written.isLocalFile())
            co_return std::nullopt;
        co_return written.toLocalFile();
    }

private:
    QMediaCaptureSession m_session;
    QAudioInput m_input;
    QMediaRecorder m_recorder;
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
    static Factory make = [] { return std::unique_ptr<AudioRecorder>(new QtAudioRecorder); };
    return make;
}

} // namespace zerya::services
