#pragma once

// The system dialog that picks one existing file to open.

#include <QString>

class QWidget;

namespace zerya::files {

// The chosen path, empty when the user cancels. The dialog is a window of
// its own over `context`'s window, at a size where its lists can be read:
// made a child of a sheet, it would take the sheet's styles and width.
QString askOpenPath(QWidget* context, const QString& title, const QString& filter);

} // namespace zerya::files
