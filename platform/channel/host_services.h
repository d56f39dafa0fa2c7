#pragma once

// What the host program hands to the application library at start. Both sides
// are built from this tree with the same Qt, so plain C++ pointers cross.

#include <QtGlobal>

class QMainWindow;

namespace zerya::channel {
class BinaryMessenger;
}

extern "C" {

#define ZERYA_HOST_ABI_VERSION 1u
// The library's one exported entry point: returns 0 once the application is
// in the window, ZERYA_APP_ALREADY_RUNNING when another process already runs
// on the same data folder (it was asked to show its window), anything else
// when it could not start.
#define ZERYA_APP_ENTRY_SYMBOL "zerya_app_start"
#define ZERYA_APP_ALREADY_RUNNING 3

struct ZeryaHostServices {
    quint32 abiVersion;                           // ZERYA_HOST_ABI_VERSION
    QMainWindow* window;                          // the one main window
    zerya::channel::BinaryMessenger* messenger;   // host channels, e.g. printing
};

typedef int (*ZeryaAppEntry)(const ZeryaHostServices* services);
}

namespace zerya::channel {
inline constexpr char kPrintChannel[] = "org.morvane.zerya/print";
}
