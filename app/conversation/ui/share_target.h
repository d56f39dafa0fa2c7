#pragma once

// Where the system's share sheet is reached; each answers false when it
// could not share. Unset entries count as unavailable (the desktop has no
// share sheet of its own); tests and platforms that have one set them.

#include <QRect>
#include <QString>

#include <functional>

namespace zerya::conversation {

struct ShareTarget {
    std::function<bool(const QString& path, const QString& mimeType, const QString& name, QRect anchor)> file;
    std::function<bool(const QString& text, QRect anchor)> text;
    static ShareTarget& current();
};

} // namespace zerya::conversation
