#pragma once

// A camera's pictures, for reading a code off a screen: the back camera when
// there is one, else the default one. Behind an interface so that a page
// that reads codes does not hold the media classes themselves.

#include <QImage>

#include <functional>
#include <memory>

namespace zerya::media {

class CameraFeed {
public:
    // Stops the camera; no picture is handed over afterwards.
    virtual ~CameraFeed() = default;
    // The torch on when it was off, off when it was on; nothing when the
    // camera is not running or has none.
    virtual void toggleTorch() = 0;
};

// Starts the camera. Each picture is handed to `take` on the calling
// thread, when `wanted` says so: a picture nobody reads is not converted.
// Null when the system has no camera.
std::unique_ptr<CameraFeed> startCameraFeed(std::function<bool()> wanted, std::function<void(const QImage&)> take);

} // namespace zerya::media
