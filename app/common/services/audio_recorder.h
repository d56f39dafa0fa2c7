#pragma once

// The microphone, for voice notes: AAC-LC at 128 kbit/s, 44.1 kHz, two
// channels, in an ".m4a" file. Behind an interface so that screens and
// their tests do not need a sound device.

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zerya::services {

// Why a recording can or cannot start.
enum class Microphone { Available, Refused, Missing };

// What the person is told when no recording can start: "Accès au micro
// refusé." or that no microphone was found; empty when one is available.
QString microphoneUnavailableText(Microphone state);

class AudioRecorder {
public:
    virtual ~AudioRecorder() = default;

    // Whether a microphone may be used.
    virtual QCoro::Task<bool> hasPermission() = 0;
    // Whether one is there and may be used; by default a refusal stands
    // for both.
    virtual QCoro::Task<Microphone> microphone();
    // Starts recording into `path` and completes once recording runs;
    // failures reach the caller.
    virtual QCoro::Task<void> start(QString path) = 0;
    // Stops; the file written, none when nothing was.
    virtual QCoro::Task<std::optional<QString>> stop() = 0;

    // What makes a new recorder; tests replace it.
    using Factory = std::function<std::unique_ptr<AudioRecorder>()>;
    static Factory& factory();
    static std::unique_ptr<AudioRecorder> create() { return factory()(); }
};

} // namespace zerya::services
