#pragma once

// Whether Qt Multimedia can build a player on this machine. Its GStreamer
// backend crashes while building a player when elements it links are not
// installed, so they are looked up first, once per process.

#include <optional>

namespace zerya::media {

// True when the elements a player needs are all there, or when GStreamer
// itself is absent (Qt then has no backend that could crash).
bool canPlayMedia();

// Tests: force the answer (none: look it up).
void setCanPlayMediaForTests(std::optional<bool> answer);

} // namespace zerya::media
