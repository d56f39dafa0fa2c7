#pragma once

#include <QString>

struct ZeryaHostServices;

namespace zerya::host {

// Where the host looks for libzerya_app.so: $ZERYA_APP_LIBRARY, else next to
// the program.
QString applicationLibraryPath();

struct LibraryStart {
    QString failure;            // empty on success, else a French message
    bool alreadyRunning = false; // another process holds the data folder
};

// Loads the library (it stays loaded for the life of the process) and calls
// its entry point.
LibraryStart startApplicationLibrary(const QString& path, const ZeryaHostServices& services);

} // namespace zerya::host
