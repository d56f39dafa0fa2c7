#pragma once

// The system save dialog: asks where to save a file and writes nothing.

#include <QString>

#include <optional>

namespace zerya::files {

class SaveDialog {
public:
    virtual ~SaveDialog() = default;
    // The chosen path, or none when the user cancels.
    virtual std::optional<QString> askSavePath(const QString& suggestedName) = 0;
};

// The dialog in use: the system's unless a test installed another.
SaveDialog& saveDialog();
// Null restores the system dialog. The caller keeps ownership.
void setSaveDialog(SaveDialog* dialog);

} // namespace zerya::files
