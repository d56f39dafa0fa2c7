#pragma once

// "Show in folder": opens the file manager on a file's folder, the file
// selected when the file manager can do it.

#include <QString>

#include <qcoro/qcorotask.h>

namespace zerya::files {

class FileRevealer {
public:
    virtual ~FileRevealer() = default;
    // True when a file manager was opened on the file.
    virtual QCoro::Task<bool> reveal(QString path) = 0;
};

// The revealer in use: the system's unless a test installed another.
FileRevealer& fileRevealer();
// Null restores the system one. The caller keeps ownership.
void setFileRevealer(FileRevealer* revealer);

} // namespace zerya::files
