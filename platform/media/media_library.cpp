/*
 * Opens the media library on first use and forwards each factory call to its function table. When
 * the table is absent, sounds fall back to a silent player, the other factories return null and
 * the audio input query answers false.
 */
#include "platform/media/media_library.h"

#include "base/native_library.h"
#include "platform/paths/standard_paths.h"

namespace zerya::media {

namespace {

const MediaFunctions* loaded()
{
    // A static initialiser runs once, even with several threads calling, and its result is kept:
    // after a failed load, null is returned until the process ends.
    static const MediaFunctions* const functions = []() -> const MediaFunctions* {
        NativeLibrary library(paths::besideApplicationLibrary(QStringLiteral("libzerya_media.so")));
        const auto entry = library.function<const MediaFunctions*()>("zerya_media_functions");
        return entry ? entry() : nullptr;
    }();
    return functions;
}

// Without the library no sound is heard, as on a machine without an output.
class SilentSoundPlayer final : public SoundPlayer {
public:
    void stop() override {}
    void play(const QUrl&) override {}
};

} // namespace

std::unique_ptr<SoundPlayer> makeSoundPlayer()
{
    const MediaFunctions* media = loaded();
    return media ? media->makeSoundPlayer() : std::make_unique<SilentSoundPlayer>();
}

std::unique_ptr<CameraFeed> startCameraFeed(std::function<bool()> wanted, std::function<void(const QImage&)> take)
{
    const MediaFunctions* media = loaded();
    // Null has two causes here that callers cannot tell apart: no library or no camera.
    return media ? media->startCameraFeed(std::move(wanted), std::move(take)) : nullptr;
}

std::unique_ptr<MediaPlayback> makeMediaPlayback()
{
    const MediaFunctions* media = loaded();
    return media ? media->makeMediaPlayback() : nullptr;
}

std::unique_ptr<VoiceRecording> makeVoiceRecording()
{
    const MediaFunctions* media = loaded();
    return media ? media->makeVoiceRecording() : nullptr;
}

bool hasAudioInput()
{
    const MediaFunctions* media = loaded();
    return media && media->hasAudioInput();
}

} // namespace zerya::media
