#pragma once

// What libzerya_media.so, the only code linking Qt Multimedia, gives through
// its one C entry point. libzerya_app.so opens it from beside itself at the
// first sound, player, recording or camera (media_library.cpp), so that the
// start loads neither Qt Multimedia nor the codecs and sound server client it
// brings.

#include "platform/media/camera_feed.h"
#include "platform/media/media_playback.h"
#include "platform/media/sound_player.h"

#include <functional>
#include <memory>

namespace zerya::media {

struct MediaFunctions {
    std::unique_ptr<SoundPlayer> (*makeSoundPlayer)();
    std::unique_ptr<CameraFeed> (*startCameraFeed)(std::function<bool()> wanted,
                                                   std::function<void(const QImage&)> take);
    std::unique_ptr<MediaPlayback> (*makeMediaPlayback)();
    std::unique_ptr<VoiceRecording> (*makeVoiceRecording)();
    bool (*hasAudioInput)();
};

} // namespace zerya::media

extern "C" const zerya::media::MediaFunctions* zerya_media_functions();
