#pragma once

// Inside libzerya_media.so: the Qt Multimedia side of each piece, which
// media_playback_qt.cpp hands out through zerya_media_functions.

#include "platform/media/camera_feed.h"
#include "platform/media/media_playback.h"
#include "platform/media/sound_player.h"

#include <functional>
#include <memory>

namespace zerya::media::qt {

std::unique_ptr<SoundPlayer> makeSoundPlayer();
std::unique_ptr<CameraFeed> startCameraFeed(std::function<bool()> wanted, std::function<void(const QImage&)> take);

} // namespace zerya::media::qt
