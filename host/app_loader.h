#pragma once

#include <QString>

#include <functional>

struct ZeryaHostServices;

namespace zerya::host {

// Where the host looks for libzerya_app.so: $ZERYA_APP_LIBRARY, else next to
// the program.
QString applicationLibraryPath();

struct LibraryStart {
    QString failure;            // empty on success, else a French message
    bool alreadyRunning = false; // another process holds the data folder
};

// While the library loads, on another thread, the UI thread runs
// `whileLoading` with a test telling when the library is there.
using WhileLoading = std::function<void(const std::function<bool()>& loaded)>;

// Loads the library (it stays loaded for the life of the process) and calls
// its entry point on the calling thread.
LibraryStart startApplicationLibrary(const QString& path, const ZeryaHostServices& services,
                                     const WhileLoading& whileLoading = {});

} // namespace zerya::host
